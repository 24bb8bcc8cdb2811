# Applying a pass whose material sheet did not change (programs, fixed-function
# state and state objects through the pass state) against the device's own
# state-cache hits for the same state objects (the floor).
korva_bench(ShaderPassBench ${CMAKE_SOURCE_DIR}/bench/ShaderPassBench.cpp LIBS korva_shaders korva_platform)
