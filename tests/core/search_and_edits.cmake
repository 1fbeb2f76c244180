# The search dialogs, the numeric and date edit, and the calendar with its date dialog.
foreach(t busca buscal dbnum calendar)
    korveld_test(core_${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${t}.cpp
                 LIBS korveld_core korveld_sql korveld_dictionary Qt6::Test GUI)
endforeach()
