# The animation engine's benchmarks (tweens, a 100,000-tween frame, clip update, path morphing, noise, text over
# 1,000 glyphs and the font atlas under an animated font scale).
add_executable(anim_bench ${CMAKE_CURRENT_LIST_DIR}/anim_bench.cpp)
target_link_libraries(anim_bench PRIVATE halvane_anim benchmark::benchmark)
halvane_warnings(anim_bench)
