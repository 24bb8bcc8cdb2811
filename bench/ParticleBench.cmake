korva_bench(ParticleBench ${CMAKE_SOURCE_DIR}/bench/ParticleBench.cpp LIBS korva_particles korva_databuilder)
