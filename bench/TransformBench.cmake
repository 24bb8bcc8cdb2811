# Transform world matrices: the cached hierarchy against an uncached walk up
# the father chain and against glm for the same products.
korva_bench(TransformBench ${CMAKE_SOURCE_DIR}/bench/TransformBench.cpp LIBS korva_core)
