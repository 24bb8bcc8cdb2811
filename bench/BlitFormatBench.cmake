# Pixel-format conversion and resampling loops of the image blitter against a
# plain per-pixel reference that decodes and re-encodes every channel.
korva_bench(BlitFormatBench ${CMAKE_SOURCE_DIR}/bench/BlitFormatBench.cpp LIBS korva_gfxdevice)
