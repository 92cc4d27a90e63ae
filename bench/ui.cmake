# The launcher screens' own work per frame, in a Dear ImGui context with no window (needs the test build's
# headless harness).
if(TARGET halvane_imgui_harness)
  add_executable(ui_bench ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp)
  target_link_libraries(ui_bench PRIVATE halvane_ui halvane_imgui_harness benchmark::benchmark)
  target_compile_definitions(ui_bench PRIVATE HALVANE_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  halvane_warnings(ui_bench)
endif()
