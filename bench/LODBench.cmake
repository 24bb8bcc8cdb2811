# LOD selection for 10k groups (one camera's masks and fades) against a bare
# loop computing the same screen sizes (the floor).
korva_bench(LODBench ${CMAKE_SOURCE_DIR}/bench/LODBench.cpp LIBS korva_camera korva_textures korva_player korva_platform korva_core)
