# korveld_test(NAME SOURCES a.cpp b.cpp LIBS lib... [TIMEOUT s] [GUI])
# One GoogleTest executable run by CTest as one test, with a time-out.
# GUI tests run on the offscreen platform. Every source gets tests/common/printers.h first.
function(korveld_test name)
    cmake_parse_arguments(KT "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT KT_TIMEOUT)
        set(KT_TIMEOUT 300)
    endif()
    add_executable(${name} ${KT_SOURCES})
    target_link_libraries(${name} PRIVATE ${KT_LIBS} GTest::gtest GTest::gtest_main)
    # One way of printing texts and engine values in failure messages, for every test folder.
    target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/common/printers.h)
    target_compile_definitions(${name} PRIVATE
        KORVELD_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
        KORVELD_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    set(env "ASAN_OPTIONS=detect_leaks=0")
    if(KT_GUI)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${KT_TIMEOUT} ENVIRONMENT "${env}")
endfunction()
