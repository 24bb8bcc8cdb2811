# The goods shop opening in the player: the kit's shop with its product list
# shown as 30 items with pictures, against the same grid of 30 items without
# a product list (the floor).
korva_bench(ShopsBench ${CMAKE_SOURCE_DIR}/bench/ShopsBench.cpp)
target_compile_definitions(ShopsBench PRIVATE KORVA_PLAYER_PATH="$<TARGET_FILE:KorvaPlayer>"
  KORVA_SAMPLE_BUNDLE="${KORVA_SAMPLE_BUNDLE}" KORVA_DATA_BUILDER_EXE="$<TARGET_FILE:KorvaDataBuilder>"
  KORVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  SHOPS_PROBE_DLL="${CMAKE_BINARY_DIR}/Tests/Shell/ShopsScripts/ShopsProbe.dll")
add_dependencies(ShopsBench KorvaPlayer korva_sample_bundle KorvaDataBuilder managed_ShellShopsProbe)
set_tests_properties(bench.ShopsBench PROPERTIES ENVIRONMENT MESA_GLES_VERSION_OVERRIDE=2.0)
