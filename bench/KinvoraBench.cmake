# The animator's evaluation core: streamed clip sampling forward and after a
# rewind against a binary-search evaluation of the same cubic segments;
# blending 4 value arrays of 500 values and a 60-node global pose against
# Eigen (the peer, when installed); one leg's limb IK.
find_package(Eigen3 QUIET NO_MODULE)
korva_bench(KinvoraBench ${CMAKE_SOURCE_DIR}/bench/KinvoraBench.cpp LIBS korva_kinvora korva_core)
if(TARGET Eigen3::Eigen)
  target_link_libraries(KinvoraBench PRIVATE Eigen3::Eigen)
  target_compile_definitions(KinvoraBench PRIVATE KORVA_BENCH_EIGEN=1)
endif()
