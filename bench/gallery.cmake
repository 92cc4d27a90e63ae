# The animation gallery with every group and widget open: its own work per frame in the headless harness,
# against an empty harness frame measured in the same run.
if(TARGET halvane_imgui_harness AND TARGET halvane_anim_demo)
  add_executable(gallery_bench ${CMAKE_CURRENT_LIST_DIR}/gallery_bench.cpp)
  target_link_libraries(gallery_bench PRIVATE halvane_anim_demo halvane_imgui_harness benchmark::benchmark)
  target_include_directories(gallery_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  halvane_warnings(gallery_bench)
endif()
