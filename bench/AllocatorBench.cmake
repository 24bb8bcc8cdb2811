# The engine's allocation entry points against the system heap and two
# general-purpose allocators. mimalloc and jemalloc are loaded at run time
# with local symbol binding, so they never replace this process's heap.
korva_bench(AllocatorBench ${CMAKE_SOURCE_DIR}/bench/AllocatorBench.cpp LIBS korva_core ${CMAKE_DL_LIBS})
