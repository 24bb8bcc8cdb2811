# Serialised files: reading 100,000 small objects against mmap and memcpy of
# the same bytes, and a level load of 10,000 objects.
korva_bench(SerializeBench ${CMAKE_SOURCE_DIR}/bench/SerializeBench.cpp LIBS korva_databuilder korva_player korva_core)
