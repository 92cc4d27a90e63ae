# The real window's longest main-thread stretch while the fake back end holds back the game images
# (needs an X display: xvfb-run).
if(TARGET halvane_app AND TARGET halvane_fake_backend)
  add_executable(image_stall_bench ${CMAKE_CURRENT_LIST_DIR}/image_stall_bench.cpp)
  target_include_directories(image_stall_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
  target_link_libraries(image_stall_bench PRIVATE halvane_app halvane_fake_backend halvane_test_support
    benchmark::benchmark)
  target_compile_definitions(image_stall_bench PRIVATE HALVANE_STAGE_DATA_DIR="${HALVANE_STAGE_DIR}/kzlsystem")
  add_dependencies(image_stall_bench HalvaneLauncher)
  halvane_warnings(image_stall_bench)
endif()
