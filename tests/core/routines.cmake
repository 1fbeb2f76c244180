# Tests of the core's own routines and windows (included from tests/CMakeLists.txt).
foreach(t rutines nif configuracio ppal)
    korveld_test(core_${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${t}.cpp LIBS korveld_core GUI)
endforeach()
