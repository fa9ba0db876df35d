# Time of one scene view redraw; include()d from bench/CMakeLists.txt.
add_executable(bench_view ${CMAKE_CURRENT_LIST_DIR}/bench_view.cpp ${CMAKE_CURRENT_LIST_DIR}/child.h ${CMAKE_CURRENT_LIST_DIR}/goal.h)
target_link_libraries(bench_view PRIVATE virelda_view)
