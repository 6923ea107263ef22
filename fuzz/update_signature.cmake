r8_add_fuzzer(update_signature SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_signature.cpp LIBS r8_system)
r8_fuzzer_cleans_up(update_signature)
