# The headless Dear ImGui harness: UI logic tested frame by frame with no window and no GPU.
if(NOT HALVANE_IMGUI_ITEM_HOOKS)
  message(FATAL_ERROR "The test suite needs Dear ImGui's item hooks: configure with -DHALVANE_IMGUI_ITEM_HOOKS=ON")
endif()
add_library(halvane_imgui_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/imgui_harness.cpp)
target_link_libraries(halvane_imgui_harness PUBLIC imgui halvane_test_support)
halvane_warnings(halvane_imgui_harness)

halvane_test_suite(imgui_harness_tests LABEL support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/harness_test.cpp
  LIBS halvane_imgui_harness)
