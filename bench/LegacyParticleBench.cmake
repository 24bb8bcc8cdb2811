# The legacy particle pipeline on 10k particles: emission by the ellipsoid
# emitter, one animator step and the billboard quads, each against a floor
# that only touches the same bytes (a copy of the particles, a plain
# per-particle move, a fill of the vertex buffer).
korva_bench(LegacyParticleBench ${CMAKE_SOURCE_DIR}/bench/LegacyParticleBench.cpp LIBS korva_legacy_particles korva_databuilder korva_camera korva_player korva_core)
