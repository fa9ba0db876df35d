# Start-up and latency of the real window; include()d from bench/CMakeLists.txt.
add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_link_libraries(bare_window PRIVATE virelda_first_paint)
# The same plain program made to load the sound libraries the real one loads at start.
add_executable(bare_with_sound ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_link_options(bare_with_sound PRIVATE "LINKER:--no-as-needed")
target_link_libraries(bare_with_sound PRIVATE virelda_first_paint PkgConfig::OPENAL PkgConfig::SNDFILE)
# The program's controls built plainly from the window's design: the start-up reference.
# It links the design and the first paint's report alone, and so loads Qt alone.
add_executable(plain_form ${CMAKE_CURRENT_LIST_DIR}/plain_form.cpp)
target_link_libraries(plain_form PRIVATE virelda_first_paint virelda_form)
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp ${CMAKE_CURRENT_LIST_DIR}/child.h)
target_compile_definitions(bench_startup PRIVATE
    VIRELDA_PROGRAM="$<TARGET_FILE:virelda>"
    VIRELDA_PLAIN_FORM="$<TARGET_FILE:plain_form>"
    VIRELDA_BARE_WINDOW="$<TARGET_FILE:bare_window>"
    VIRELDA_BARE_WITH_SOUND="$<TARGET_FILE:bare_with_sound>")
add_dependencies(bench_startup virelda plain_form bare_window bare_with_sound)
add_executable(bench_latency ${CMAKE_CURRENT_LIST_DIR}/bench_latency.cpp ${CMAKE_CURRENT_LIST_DIR}/child.h ${CMAKE_CURRENT_LIST_DIR}/latency_probe.h)
target_compile_definitions(bench_latency PRIVATE
    VIRELDA_BIN_DIR="${VIRELDA_BIN_DIR}"
    VIRELDA_RAW_OPENAL="$<TARGET_FILE:raw_openal>")
target_link_libraries(bench_latency PRIVATE virelda_window virelda_sound_levels)
add_dependencies(bench_latency raw_openal blip_wav)
# That the start-up benchmark runs and prints its figures: two pairs, offscreen, nothing judged.
if(BUILD_TESTING)
    add_test(NAME bench_startup_prints COMMAND bench_startup 2)
    set_tests_properties(bench_startup_prints PROPERTIES
        LABELS unit
        TIMEOUT 120
        PASS_REGULAR_EXPRESSION "\\| start to first paint \\| [0-9.]+ ms \\| [0-9.]+ ms \\| [0-9.]+ \\| [0-9.]+ to [0-9.]+ \\| [0-9.]+ to [0-9.]+ \\|.*\\| peak memory at first paint \\| [0-9.]+ MB"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${VIRELDA_TEST_HOME};XDG_CONFIG_HOME=${VIRELDA_TEST_HOME}/config;XDG_RUNTIME_DIR=${VIRELDA_TEST_HOME}/runtime;ALSOFT_CONF=/dev/null;ALSOFT_DRIVERS=null")
endif()
# How long the window stops answering while a SOFA file becomes its HRTF data set.
add_executable(bench_hrtf_choice ${CMAKE_CURRENT_LIST_DIR}/bench_hrtf_choice.cpp ${CMAKE_CURRENT_LIST_DIR}/child.h ${CMAKE_CURRENT_LIST_DIR}/goal.h)
target_compile_definitions(bench_hrtf_choice PRIVATE
    VIRELDA_BIN_DIR="${VIRELDA_BIN_DIR}" VIRELDA_SOFA_DIR="${VIRELDA_SOFA_DIR}")
target_link_libraries(bench_hrtf_choice PRIVATE virelda_window virelda_sound_levels)
add_dependencies(bench_hrtf_choice blip_wav sofa_files)
# An access key against a click, to the first sound.
add_executable(bench_keys ${CMAKE_CURRENT_LIST_DIR}/bench_keys.cpp ${CMAKE_CURRENT_LIST_DIR}/child.h)
target_compile_definitions(bench_keys PRIVATE VIRELDA_BIN_DIR="${VIRELDA_BIN_DIR}")
target_link_libraries(bench_keys PRIVATE virelda_window virelda_sound_levels Qt6::Test)
add_dependencies(bench_keys blip_wav)
# CPU of Initialise in the window against the same scene in plain OpenAL Soft calls.
add_executable(bench_initialise_cpu ${CMAKE_CURRENT_LIST_DIR}/bench_initialise_cpu.cpp ${CMAKE_CURRENT_LIST_DIR}/child.h)
target_compile_definitions(bench_initialise_cpu PRIVATE
    VIRELDA_BIN_DIR="${VIRELDA_BIN_DIR}"
    VIRELDA_RAW_OPENAL="$<TARGET_FILE:raw_openal>")
target_link_libraries(bench_initialise_cpu PRIVATE virelda_window virelda_sound_levels)
add_dependencies(bench_initialise_cpu raw_openal blip_wav)
