# Tests of the shared routines of the core (included from tests/CMakeLists.txt).
foreach(t rutines nif)
    korveld_test(core_${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${t}.cpp LIBS korveld_core)
endforeach()
