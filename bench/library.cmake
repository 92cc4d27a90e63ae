# The library screens with 1,000 installed games with images, in the headless Dear ImGui context: one frame
# of the launcher window with the list and the grid, and with the list and a game page, against the same
# window showing an empty section (the difference is the library screens' own work).
if(TARGET halvane_imgui_harness AND TARGET halvane_fake_backend)
  add_executable(library_bench ${CMAKE_CURRENT_LIST_DIR}/library_bench.cpp)
  target_link_libraries(library_bench PRIVATE halvane_ui halvane_imgui_harness halvane_fake_backend halvane_test_support
    benchmark::benchmark)
  target_compile_definitions(library_bench PRIVATE HALVANE_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  halvane_warnings(library_bench)
endif()

# The real window's frame time with the same library (needs an X display: xvfb-run).
if(TARGET halvane_app AND TARGET halvane_fake_backend)
  add_executable(library_window_bench ${CMAKE_CURRENT_LIST_DIR}/library_window_bench.cpp)
  target_include_directories(library_window_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
  target_link_libraries(library_window_bench PRIVATE halvane_app halvane_fake_backend halvane_test_support
    benchmark::benchmark)
  target_compile_definitions(library_window_bench PRIVATE HALVANE_STAGE_DATA_DIR="${HALVANE_STAGE_DIR}/kzlsystem")
  add_dependencies(library_window_bench HalvaneLauncher)
  halvane_warnings(library_window_bench)
endif()
