# Start-up and latency of the real window; include()d from bench/CMakeLists.txt.
add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp ${CMAKE_CURRENT_LIST_DIR}/first_paint.h)
target_link_libraries(bare_window PRIVATE Qt6::Widgets)
# The same plain program made to load the sound libraries the real one loads at start.
add_executable(bare_with_sound ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp ${CMAKE_CURRENT_LIST_DIR}/first_paint.h)
target_link_options(bare_with_sound PRIVATE "LINKER:--no-as-needed")
target_link_libraries(bare_with_sound PRIVATE Qt6::Widgets PkgConfig::OPENAL PkgConfig::SNDFILE)
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp ${CMAKE_CURRENT_LIST_DIR}/first_paint.h ${CMAKE_CURRENT_LIST_DIR}/goal.h)
target_link_libraries(bench_startup PRIVATE virelda_window)
target_compile_definitions(bench_startup PRIVATE
    VIRELDA_BARE_WINDOW="$<TARGET_FILE:bare_window>"
    VIRELDA_BARE_WITH_SOUND="$<TARGET_FILE:bare_with_sound>")
add_dependencies(bench_startup bare_window bare_with_sound)
add_executable(bench_latency ${CMAKE_CURRENT_LIST_DIR}/bench_latency.cpp ${CMAKE_CURRENT_LIST_DIR}/child.h ${CMAKE_CURRENT_LIST_DIR}/latency_probe.h)
target_compile_definitions(bench_latency PRIVATE
    VIRELDA_BIN_DIR="${VIRELDA_BIN_DIR}"
    VIRELDA_RAW_OPENAL="$<TARGET_FILE:raw_openal>")
target_link_libraries(bench_latency PRIVATE virelda_window)
add_dependencies(bench_latency raw_openal blip_wav)
