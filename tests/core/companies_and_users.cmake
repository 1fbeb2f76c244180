# Tests of the companies (opening, creation, sharing, deletion), the copy between companies, the
# login and the users forms (included from tests/CMakeLists.txt).
foreach(t empreses afdades login users)
    korveld_test(core_${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${t}.cpp
                 LIBS korveld_core korveld_sql korveld_setup Qt6::Test GUI)
endforeach()
