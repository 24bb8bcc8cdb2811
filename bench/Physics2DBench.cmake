# The 2D physics module against raw Box2D on the same worlds: a box pyramid
# stepped through the player's fixed-step hook, ray and circle queries over
# 10,000 colliders, and a concave outline rebuilt into fixtures.
korva_bench(Physics2DBench ${CMAKE_SOURCE_DIR}/bench/Physics2DBench.cpp LIBS korva_physics2d korva_geometry korva_player korva_core)
