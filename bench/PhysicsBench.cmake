korva_bench(PhysicsBench ${CMAKE_SOURCE_DIR}/bench/PhysicsBench.cpp LIBS korva_physics_kit)
