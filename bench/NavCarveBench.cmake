# Carving one tile with 1, 8 and 32 obstacles against Clipper's polygon
# difference of the same outlines (the floor; it makes outlines, not a
# linked tile).
pkg_check_modules(POLYCLIPPING QUIET IMPORTED_TARGET polyclipping)
if(POLYCLIPPING_FOUND)
  korva_bench(NavCarveBench ${CMAKE_SOURCE_DIR}/bench/NavCarveBench.cpp LIBS korva_navigation korva_core PkgConfig::POLYCLIPPING)
endif()
