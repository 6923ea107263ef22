r8_add_bench(bench_md5 RATIOS SOURCES ${CMAKE_CURRENT_LIST_DIR}/md5.cpp LIBS r8_network OpenSSL::Crypto)
