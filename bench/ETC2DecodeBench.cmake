# The ETC2 software decode per megapixel (RGB, punch-through and RGBA/EAC)
# against Mesa's own decode of the same blocks at upload on an ES 3 context.
korva_bench(ETC2DecodeBench ${CMAKE_SOURCE_DIR}/bench/ETC2DecodeBench.cpp LIBS korva_textures korva_platform korva_core)
