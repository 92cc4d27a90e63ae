# The launcher's start-up against the bare SDL3 + OpenGL + Dear ImGui program (window_smoke): time to the
# first presented frame, resident memory after 5 s, CPU use while idle in low-power mode, and CPU use of
# the shown window while still against the same window redrawing freely; then the idle CPU use of each
# main screen, the hovered grid and the tray, and the profile page's frame rate with and without focus. Needs the
# test build (window_smoke, the fake back end) and an X display (xvfb-run).
if(TARGET window_smoke AND TARGET halvane_fake_backend)
  find_package(X11 REQUIRED)
  # The launcher's entry code for the idle measurements: gone to the tray after its tenth frame
  # (app_startup_probe), shown and redrawing at full rate (app_redraw_probe), shown and still
  # (app_still_probe), and on a chosen screen (app_screen_probe).
  foreach(probe startup:tray redraw:redraw still:shown screen:screen)
    string(REPLACE ":" ";" parts ${probe})
    list(GET parts 0 name)
    list(GET parts 1 mode)
    add_executable(app_${name}_probe ${CMAKE_CURRENT_LIST_DIR}/app_startup_probe.cpp)
    target_link_libraries(app_${name}_probe PRIVATE halvane_app)
    target_compile_definitions(app_${name}_probe PRIVATE HALVANE_PROBE_MODE="${mode}")
    halvane_warnings(app_${name}_probe)
  endforeach()

  add_executable(app_startup_bench ${CMAKE_CURRENT_LIST_DIR}/app_startup.cpp ${PROJECT_SOURCE_DIR}/tests/app/x11_window.cpp)
  target_include_directories(app_startup_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
  target_link_libraries(app_startup_bench PRIVATE halvane_platform halvane_fake_backend halvane_test_support
    SDL3_image::SDL3_image SDL3::SDL3 X11::X11)
  target_compile_definitions(app_startup_bench PRIVATE
    HALVANE_LAUNCHER_PROGRAM="$<TARGET_FILE:HalvaneLauncher>"
    HALVANE_PRIVATE_RUNTIME_PROGRAM="$<TARGET_FILE:halvane-private-runtime>"
    HALVANE_PROBE_PROGRAM="$<TARGET_FILE:app_startup_probe>"
    HALVANE_REDRAW_PROBE_PROGRAM="$<TARGET_FILE:app_redraw_probe>"
    HALVANE_STILL_PROBE_PROGRAM="$<TARGET_FILE:app_still_probe>"
    HALVANE_SCREEN_PROBE_PROGRAM="$<TARGET_FILE:app_screen_probe>"
    HALVANE_SMOKE_PROGRAM="$<TARGET_FILE:window_smoke>"
    HALVANE_FAKE_BACKEND_PROGRAM="$<TARGET_FILE:halvane-fake-backend>"
    HALVANE_ICON_FONT="${HALVANE_ICON_FONT}"
    HALVANE_STAGE_DATA_DIR="${HALVANE_STAGE_DIR}/kzlsystem")
  add_dependencies(app_startup_bench HalvaneLauncher halvane-private-runtime app_startup_probe app_redraw_probe app_still_probe
    app_screen_probe window_smoke halvane-fake-backend
    halvane_language_packs halvane_default_avatar_picture)
  halvane_warnings(app_startup_bench)
endif()
