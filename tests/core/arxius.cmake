# Numbering, stock and the shared table holder.
korveld_test(core_arxius SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_arxius.cpp LIBS korveld_core korveld_dictionary GUI)
korveld_test(core_taules SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_taules.cpp LIBS korveld_core)
