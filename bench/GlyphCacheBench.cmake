korva_bench(GlyphCacheBench ${CMAKE_SOURCE_DIR}/bench/GlyphCacheBench.cpp LIBS korva_geometry korva_databuilder)
