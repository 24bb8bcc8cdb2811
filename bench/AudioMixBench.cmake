# The audio kit's mixer against OpenAL Soft's loopback device on the same
# clips (32 and 100 moving 3D voices), and the kit's resampler against
# libsoxr by THD+N at ratio 1.5.
pkg_check_modules(OPENAL IMPORTED_TARGET openal)
pkg_check_modules(SOXR IMPORTED_TARGET soxr)
if(OPENAL_FOUND AND SOXR_FOUND)
  korva_bench(AudioMixBench ${CMAKE_SOURCE_DIR}/bench/AudioMixBench.cpp LIBS korva_audiokit PkgConfig::OPENAL PkgConfig::SOXR)
endif()
