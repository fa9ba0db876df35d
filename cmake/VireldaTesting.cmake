# virelda_add_test(NAME SOURCES ... LIBS ...): one Qt Test executable, run by CTest with no
# display (Qt's offscreen platform) and no user configuration of Qt or OpenAL Soft leaking in.
# Each folder of tests/ labels its tests (unit, reliability, e2e) with its LABELS property, so
# `ctest -L unit` picks one kind.
set(VIRELDA_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${VIRELDA_TEST_HOME}/config ${VIRELDA_TEST_HOME}/runtime)
file(CHMOD ${VIRELDA_TEST_HOME}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(virelda_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${VIRELDA_TEST_HOME};XDG_CONFIG_HOME=${VIRELDA_TEST_HOME}/config;XDG_RUNTIME_DIR=${VIRELDA_TEST_HOME}/runtime;ALSOFT_CONF=/dev/null;ALSOFT_DRIVERS=null;VIRELDA_BIN_DIR=${VIRELDA_BIN_DIR};${ARG_ENVIRONMENT}")
endfunction()

# virelda_add_scaled_test(NAME): runs an existing test again at a device pixel ratio of 2.
function(virelda_add_scaled_test name)
    get_test_property(${name} ENVIRONMENT environment)
    add_test(NAME ${name}_scaled COMMAND ${name})
    set_tests_properties(${name}_scaled PROPERTIES
        TIMEOUT 300 ENVIRONMENT "${environment};QT_SCALE_FACTOR=2")
endfunction()
