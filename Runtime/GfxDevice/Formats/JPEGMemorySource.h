#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

// Makes the decompress record read its encoded bytes from memory. The source
// record is allocated from the record's permanent pool on first use. When the
// data runs out the decoder gets the library's premature-end warning and a
// fake end-of-image marker, so a truncated image decodes as far as its data
// goes and never reads past the buffer.
void SetJPEGMemorySource(j_decompress_ptr info, const unsigned char* data, size_t size);
