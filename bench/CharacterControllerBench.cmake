korva_bench(CharacterControllerBench ${CMAKE_SOURCE_DIR}/bench/CharacterControllerBench.cpp LIBS korva_physics_kit)
