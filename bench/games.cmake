# The game library's benchmarks: ScanGames over 1,000 manifests, unpacking a 512 MiB update package
# against the unzip program, and the image cache's steady state (the fixtures come with the test build).
if(TARGET halvane_fake_backend AND TARGET halvane_games)
  add_executable(games_bench ${CMAKE_CURRENT_LIST_DIR}/games_bench.cpp)
  target_link_libraries(games_bench PRIVATE halvane_games halvane_fake_backend benchmark::benchmark)
  halvane_warnings(games_bench)
endif()
