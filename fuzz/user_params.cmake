r8_add_fuzzer(user_params SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_params.cpp LIBS r8_framework)
