# The launcher's start-up against the bare SDL3 + OpenGL + Dear ImGui program (window_smoke): time to the
# first presented frame, resident memory after 5 s, and CPU use while idle in low-power mode. Needs the
# test build (window_smoke, the fake back end) and an X display (xvfb-run).
if(TARGET window_smoke AND TARGET halvane_fake_backend)
  find_package(X11 REQUIRED)
  # The launcher's entry code that goes to the tray after its tenth frame, for the idle measurement.
  add_executable(app_startup_probe ${CMAKE_CURRENT_LIST_DIR}/app_startup_probe.cpp)
  target_link_libraries(app_startup_probe PRIVATE halvane_app)
  halvane_warnings(app_startup_probe)

  add_executable(app_startup_bench ${CMAKE_CURRENT_LIST_DIR}/app_startup.cpp ${PROJECT_SOURCE_DIR}/tests/app/x11_window.cpp)
  target_include_directories(app_startup_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
  target_link_libraries(app_startup_bench PRIVATE halvane_platform halvane_fake_backend halvane_test_support
    SDL3_image::SDL3_image SDL3::SDL3 X11::X11)
  target_compile_definitions(app_startup_bench PRIVATE
    HALVANE_LAUNCHER_PROGRAM="$<TARGET_FILE:HalvaneLauncher>"
    HALVANE_PROBE_PROGRAM="$<TARGET_FILE:app_startup_probe>"
    HALVANE_SMOKE_PROGRAM="$<TARGET_FILE:window_smoke>"
    HALVANE_ICON_FONT="${HALVANE_ICON_FONT}")
  add_dependencies(app_startup_bench HalvaneLauncher app_startup_probe window_smoke)
  halvane_warnings(app_startup_bench)
endif()
