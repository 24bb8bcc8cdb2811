# Math kernels: matrix products against glm, skinning against the scalar
# forms. glm is header-only and used by this benchmark alone.
korva_bench(MathBench ${CMAKE_SOURCE_DIR}/bench/MathBench.cpp LIBS korva_core)
