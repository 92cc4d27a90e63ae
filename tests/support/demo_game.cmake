# The demo catalogue's native game (a small C program that loads libOskelAPI.so from its own folder).
add_executable(halvane_demo_game ${CMAKE_CURRENT_LIST_DIR}/demo_game/demo_game.c)
set_target_properties(halvane_demo_game PROPERTIES OUTPUT_NAME demo_game)
target_link_libraries(halvane_demo_game PRIVATE ${CMAKE_DL_LIBS})
target_compile_options(halvane_demo_game PRIVATE -Wall -Wextra)
