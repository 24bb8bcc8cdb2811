# The polygon tessellator on a 100-point outline, a 10,000-point convex
# contour and a 10,000-point self-intersecting one, against two floors: the
# sort of the same points that the sweep's queue needs, and a fan over the
# convex contour, which writes the same number of triangles.
korva_bench(TessellatorBench ${CMAKE_SOURCE_DIR}/bench/TessellatorBench.cpp LIBS korva_geometry)
