# Window smoke tests: real windows with OpenGL 3.3 core under a display (Xvfb when there is no screen).
# Included from tests/CMakeLists.txt, so paths go through CMAKE_CURRENT_LIST_DIR.

# The bare SDL3 + OpenGL + Dear ImGui program; also the reference the start-up benchmarks compare against.
add_executable(window_smoke ${CMAKE_CURRENT_LIST_DIR}/window_smoke.cpp)
target_link_libraries(window_smoke PRIVATE halvane_gl_window)
halvane_warnings(window_smoke)

add_test(NAME window_smoke
  COMMAND window_smoke --icon-font ${HALVANE_ICON_FONT}
          --screenshot ${CMAKE_BINARY_DIR}/screenshots/window_smoke.png --frames 5)
set_tests_properties(window_smoke PROPERTIES
  LABELS "window;smoke"
  ENVIRONMENT "${HALVANE_WINDOW_TEST_ENV}"
  TIMEOUT 60
  # (windows of tests running side by side would overlap each other's screenshots)
  RESOURCE_LOCK x11_display)

# The viewer of the animation engine's windows opens the demo window in a real window and saves a frame.
if(TARGET anim_viewer)
  add_test(NAME anim_viewer_demo
    COMMAND anim_viewer --window demo --frames 30 --click 99,153@5
            --screenshot ${CMAKE_BINARY_DIR}/screenshots/anim_viewer_demo.png)
  set_tests_properties(anim_viewer_demo PROPERTIES
    LABELS "window;smoke" ENVIRONMENT "${HALVANE_WINDOW_TEST_ENV}" TIMEOUT 60 RESOURCE_LOCK x11_display)
endif()

# The documentation window placed at the top-left corner, every page opened with "Open All".
if(TARGET anim_viewer)
  add_test(NAME anim_viewer_docs
    COMMAND anim_viewer --window docs --ini ${CMAKE_CURRENT_SOURCE_DIR}/smoke/anim_viewer_docs.ini --frames 60
            --click 38,70@5 --screenshot ${CMAKE_BINARY_DIR}/screenshots/anim_viewer_docs.png)
  set_tests_properties(anim_viewer_docs PROPERTIES
    LABELS "window;smoke" ENVIRONMENT "${HALVANE_WINDOW_TEST_ENV}" TIMEOUT 60 RESOURCE_LOCK x11_display)
endif()
