# The terrain engine: patch selection, balancing and listing for one camera
# over a 513 x 513 terrain, and one detail patch rebuilt, each beside its
# floor; and a walking camera's frames of patches drawn on the real device.
# The terrain is made as the terrain tests make theirs.
korva_bench(TerrainBench ${CMAKE_SOURCE_DIR}/bench/TerrainBench.cpp LIBS korva_shell korva_terrain korva_camera
  korva_shaders korva_physics korva_physics_kit korva_geometry korva_textures korva_player korva_platform korva_core)
target_sources(TerrainBench PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Terrain/TerrainTestSupport.cpp)
