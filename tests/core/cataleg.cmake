# Error log, catalogues and reindexing, the relation check, preferences and numbering windows.
korveld_test(core_cataleg SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cataleg.cpp
             LIBS korveld_core korveld_setup korveld_dictionary GUI TIMEOUT 600)
