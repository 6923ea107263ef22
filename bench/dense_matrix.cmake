find_package(Eigen3 QUIET NO_MODULE)
if(Eigen3_FOUND)
  r8_add_bench(bench_dense_matrix SOURCES ${CMAKE_CURRENT_LIST_DIR}/dense_matrix.cpp LIBS r8_matrix Eigen3::Eigen)
endif()
