# The animation engine's benchmarks (tween cost per channel, a 100,000-tween frame, clip update).
add_executable(anim_bench ${CMAKE_CURRENT_LIST_DIR}/anim_bench.cpp)
target_link_libraries(anim_bench PRIVATE halvane_anim benchmark::benchmark)
halvane_warnings(anim_bench)
