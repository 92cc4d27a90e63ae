# DownloadFile of a 256 MiB file from the fake back end against the curl program, and the progress
# callback's cost (the fake back end comes with the test build).
if(TARGET halvane_fake_backend)
  add_executable(online_download_bench ${CMAKE_CURRENT_LIST_DIR}/online_download.cpp)
  target_link_libraries(online_download_bench PRIVATE halvane_online halvane_fake_backend benchmark::benchmark)
  halvane_warnings(online_download_bench)
endif()
