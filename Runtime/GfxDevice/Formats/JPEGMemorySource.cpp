/*
 * Feeds a JPEG decompressor from one memory block through the library's source-manager callbacks.
 * The whole block is announced at the start, so a refill request means that the data has run out.
 */
#include "Runtime/GfxDevice/Formats/JPEGMemorySource.h"

#include <jerror.h>

namespace
{
// The library's source manager first, then the two bytes of the fake
// end-of-image marker.
struct MemorySource
{
    // Must stay the first member: the library holds a pointer to the manager, and FillInputBuffer
    // casts it back to the whole record.
    jpeg_source_mgr manager;
    JOCTET endOfImage[2];
};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr info)
{
    MemorySource* source = reinterpret_cast<MemorySource*>(info->src);
    info->err->msg_code = JWRN_JPEG_EOF;
    (*info->err->emit_message)(reinterpret_cast<j_common_ptr>(info), -1);
    source->endOfImage[0] = 0xFF;
    source->endOfImage[1] = JPEG_EOI;
    source->manager.next_input_byte = source->endOfImage;
    source->manager.bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    size_t n = (size_t)count;
    while (n > source->bytes_in_buffer)
    {
        // With 10 bytes left, a skip of 13 leaves 3, then 1 after a two-byte fake marker, and ends
        // one byte into the next marker.
        n -= source->bytes_in_buffer;
        FillInputBuffer(info);
    }
    source->next_input_byte += n;
    source->bytes_in_buffer -= n;
}

void TermSource(j_decompress_ptr) {}
} // namespace

void SetJPEGMemorySource(j_decompress_ptr info, const unsigned char* data, size_t size)
{
    // A later image reuses the record, so an existing src must have been allocated here too.
    if (!info->src)
        info->src = static_cast<jpeg_source_mgr*>((*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info),
                                                                             JPOOL_PERMANENT, sizeof(MemorySource)));
    jpeg_source_mgr* source = info->src;
    source->init_source = &InitSource;
    source->fill_input_buffer = &FillInputBuffer;
    source->skip_input_data = &SkipInputData;
    source->resync_to_restart = &jpeg_resync_to_restart;
    source->term_source = &TermSource;
    source->next_input_byte = data;
    source->bytes_in_buffer = size;
}
