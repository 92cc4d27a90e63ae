# The fake back end: an HTTP server on 127.0.0.1 for tests (library; https too, with certificates made at
# run time), the demo catalogue it serves for `make run` and end-to-end checks, and the standalone program
# around both.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

add_library(halvane_fake_backend STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fake_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/demo_catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_certificates.cpp)
target_link_libraries(halvane_fake_backend
  PUBLIC halvane_test_support nlohmann_json::nlohmann_json Threads::Threads
  PRIVATE PkgConfig::HTTPLIB ZLIB::ZLIB OpenSSL::SSL OpenSSL::Crypto)
# The demo back end offers exactly the built-in versions, so nothing updates.
target_compile_definitions(halvane_fake_backend PRIVATE
  HALVANE_DEMO_LAUNCHER_VERSION="${HALVANE_LAUNCHER_VERSION}"
  HALVANE_DEMO_UPDATER_VERSION="${HALVANE_UPDATER_VERSION}"
  HALVANE_DEMO_GAME_PROGRAM="$<TARGET_FILE:halvane_demo_game>"
  HALVANE_DEMO_GAME_API_LIBRARY="$<TARGET_FILE:OskelAPI>")
add_dependencies(halvane_fake_backend halvane_demo_game OskelAPI)
halvane_warnings(halvane_fake_backend)

add_executable(halvane-fake-backend ${CMAKE_CURRENT_LIST_DIR}/fake_backend_main.cpp)
target_link_libraries(halvane-fake-backend PRIVATE halvane_fake_backend)
halvane_warnings(halvane-fake-backend)

halvane_test_suite(fake_backend_tests LABEL support
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fake_backend_test.cpp
  LIBS halvane_fake_backend CURL::libcurl PkgConfig::MINIZIP13 ZLIB::ZLIB)
target_compile_definitions(fake_backend_tests PRIVATE
  HALVANE_FAKE_BACKEND_PROGRAM="$<TARGET_FILE:halvane-fake-backend>")
add_dependencies(fake_backend_tests halvane-fake-backend)
