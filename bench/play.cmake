# Playing: cloud-save packing and upload, and download and unpacking, of a 200 MiB save folder of 2,000
# files against zip -r + curl and curl + unzip on the same data; and LaunchGame to the demo game's first
# instruction against starting the same program directly.
if(TARGET halvane_fake_backend AND TARGET halvane_games)
  add_executable(cloud_save_bench ${CMAKE_CURRENT_LIST_DIR}/cloud_save_bench.cpp)
  target_link_libraries(cloud_save_bench PRIVATE halvane_online halvane_fake_backend benchmark::benchmark)
  halvane_warnings(cloud_save_bench)

  add_executable(game_launch_bench ${CMAKE_CURRENT_LIST_DIR}/game_launch_bench.cpp)
  target_link_libraries(game_launch_bench PRIVATE halvane_games halvane_fake_backend benchmark::benchmark)
  target_compile_definitions(game_launch_bench PRIVATE HALVANE_DEMO_GAME_PROGRAM="$<TARGET_FILE:halvane_demo_game>"
    HALVANE_DEMO_GAME_API_LIBRARY="$<TARGET_FILE:OskelAPI>")
  add_dependencies(game_launch_bench halvane_demo_game OskelAPI)
  halvane_warnings(game_launch_bench)
endif()
