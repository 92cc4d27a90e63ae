# The demo back end's online routes join the fake back end's library.
target_sources(halvane_fake_backend PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fake_routes_online.cpp)
