# A renderer's property block refilled and hashed, and a material setter on a
# property that no state reads, each against its floor.
korva_bench(MaterialBench ${CMAKE_SOURCE_DIR}/bench/MaterialBench.cpp LIBS korva_shaders korva_platform)
