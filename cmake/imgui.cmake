# Dear ImGui compiled as a project target, so every file of the build shares one imconfig.
add_library(imgui STATIC
  ${HALVANE_IMGUI_DIR}/imgui.cpp
  ${HALVANE_IMGUI_DIR}/imgui_draw.cpp
  ${HALVANE_IMGUI_DIR}/imgui_tables.cpp
  ${HALVANE_IMGUI_DIR}/imgui_widgets.cpp
  ${HALVANE_IMGUI_DIR}/imgui_demo.cpp
  ${HALVANE_IMGUI_DIR}/misc/cpp/imgui_stdlib.cpp)
target_include_directories(imgui SYSTEM PUBLIC
  ${HALVANE_IMGUI_DIR} ${HALVANE_IMGUI_DIR}/misc/cpp ${CMAKE_CURRENT_LIST_DIR}/imgui)
target_compile_definitions(imgui PUBLIC IMGUI_USER_CONFIG="halvane_imconfig.h")
if(HALVANE_IMGUI_ITEM_HOOKS)
  target_compile_definitions(imgui PUBLIC IMGUI_ENABLE_TEST_ENGINE)
  target_sources(imgui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/imgui/item_hooks.cpp)
endif()

# SDL3 platform backend, shared by both renderer backends below.
add_library(imgui_backend_sdl3 STATIC ${HALVANE_IMGUI_DIR}/backends/imgui_impl_sdl3.cpp)
target_include_directories(imgui_backend_sdl3 SYSTEM PUBLIC ${HALVANE_IMGUI_DIR}/backends)
target_link_libraries(imgui_backend_sdl3 PUBLIC imgui SDL3::SDL3)

# SDL3 with the OpenGL3 renderer: the launcher's window.
add_library(imgui_backends STATIC ${HALVANE_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
target_link_libraries(imgui_backends PUBLIC imgui_backend_sdl3 ${CMAKE_DL_LIBS})

# SDL3 with SDL's own renderer: the update program's small window.
add_library(imgui_backend_sdlrenderer STATIC ${HALVANE_IMGUI_DIR}/backends/imgui_impl_sdlrenderer3.cpp)
target_link_libraries(imgui_backend_sdlrenderer PUBLIC imgui_backend_sdl3)
