# Muscle clip sampling (streamed frames walked forward, and restarted after a
# rewind) against a binary-search evaluation of the same curves; blending
# four legacy states of 500 values against evaluating one state's values.
korva_bench(AnimationBench ${CMAKE_SOURCE_DIR}/bench/AnimationBench.cpp LIBS korva_animation korva_kinvora korva_core)
