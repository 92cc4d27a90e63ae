# halvane-private-runtime (private_runtime.cpp): a test program, or a launcher a test starts, with its own
# /tmp/halvane-<uid>. Built without sanitizers: their runtimes start a thread before main, and a process
# with threads cannot enter a namespace of its own.
add_executable(halvane-private-runtime ${CMAKE_CURRENT_LIST_DIR}/private_runtime.cpp)
set_target_properties(halvane-private-runtime PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "")
halvane_warnings(halvane-private-runtime)
