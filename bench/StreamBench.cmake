# LZMA decoding of a 10 MB bundle body against liblzma's decoder and the
# lzmp tool, and the CRC-32 against zlib's.
find_package(LibLZMA REQUIRED)
find_package(ZLIB REQUIRED)
korva_bench(StreamBench ${CMAKE_SOURCE_DIR}/bench/StreamBench.cpp
  LIBS korva_databuilder korva_player LibLZMA::LibLZMA ZLIB::ZLIB)
