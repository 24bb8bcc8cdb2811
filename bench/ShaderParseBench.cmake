korva_bench(ShaderParseBench ${CMAKE_SOURCE_DIR}/bench/ShaderParseBench.cpp LIBS korva_shaders)
