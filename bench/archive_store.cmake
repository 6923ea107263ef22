r8_add_bench(bench_archive_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_store.cpp LIBS r8_files)
