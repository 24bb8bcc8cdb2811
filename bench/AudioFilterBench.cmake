# A script audio filter's cost per block of 1,024 frames (the behaviour's
# OnAudioFilterRead reached through its kit unit, the pinned array and the
# runtime) against a native unit of the same gain, and the floor of the
# same voice without a unit.
korva_bench(AudioFilterBench ${CMAKE_SOURCE_DIR}/bench/AudioFilterBench.cpp LIBS korva_shell korva_audiokit)
add_dependencies(AudioFilterBench managed_KorvaEngine managed_BenchScripts)
target_compile_definitions(AudioFilterBench PRIVATE
  KORVA_MANAGED_DIR="${KORVA_MANAGED_DIR}"
  BENCH_SCRIPTS_DLL="${CMAKE_BINARY_DIR}/bench/BenchScripts.dll")
