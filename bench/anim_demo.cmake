# The demo window's stress-test section at 10,000 and 100,000 tweens in the headless Dear ImGui harness, against
# the engine's own tween frame of the same size measured in the same run. Needs the test build (the harness).
if(TARGET halvane_anim_demo AND TARGET halvane_imgui_harness)
  add_executable(anim_demo_bench ${CMAKE_CURRENT_LIST_DIR}/anim_demo_bench.cpp)
  target_link_libraries(anim_demo_bench PRIVATE halvane_anim_demo halvane_imgui_harness benchmark::benchmark)
  halvane_warnings(anim_demo_bench)
endif()
