# Saving an OpenGL window's picture as a PNG, for the tools that shoot windows under Xvfb.
add_library(halvane_gl_screenshot STATIC ${CMAKE_CURRENT_LIST_DIR}/gl_screenshot.cpp)
target_include_directories(halvane_gl_screenshot PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(halvane_gl_screenshot PUBLIC SDL3::SDL3 SDL3_image::SDL3_image OpenGL::GL)
halvane_warnings(halvane_gl_screenshot)
