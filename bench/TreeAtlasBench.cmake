# The tree billboard atlas refresh on the real device: the images of four
# tree prototypes drawn again after the viewing camera turned, against the
# floor of the atlas camera's clear of the whole texture alone.
korva_bench(TreeAtlasBench ${CMAKE_SOURCE_DIR}/bench/TreeAtlasBench.cpp LIBS korva_shell korva_terrain korva_camera
  korva_shaders korva_physics korva_physics_kit korva_geometry korva_textures korva_player korva_platform korva_core)
target_sources(TreeAtlasBench PRIVATE ${CMAKE_SOURCE_DIR}/Tests/Terrain/TerrainTestSupport.cpp)
