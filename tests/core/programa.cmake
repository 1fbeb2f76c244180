# The main block run in-process on a laid-out installation.
korveld_test(core_programa SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_programa.cpp LIBS korveld_core korveld_setup GUI
             TIMEOUT 600)
