/*
 * Lays out structures in one growing byte array, with a stack that tracks each open structure's
 * start and write cursor. Push reserves space at the end, WriteBytes and WriteLink fill the top
 * structure, and Pop returns to its parent. WriteLink predicts where its target will go, so the
 * matching Push must come next, with the same alignment.
 */
#include "Runtime/Core/Serialize/BlobWriter.h"

#include <cstring>

BlobWriter::BlobWriter(dynamic_array<uint8_t>& output, int32_t buildTarget)
    : m_Output(output), m_BuildTarget(buildTarget),
      m_WideLinks(buildTarget == 19 || buildTarget == 22 || buildTarget == 24 || buildTarget == 25)
{
}

void BlobWriter::Push(uint32_t size, const void* source, uint32_t alignment)
{
    // Alignment must be a power of two, with zero taken as 1: a 10-byte output aligned to 8 starts
    // the structure at 16.
    uint32_t position = RoundUp(m_Output.size(), alignment ? alignment : 1);
    m_Stack.push_back({position, 0, source, size});
    m_Output.resize(size_t(position) + size, 0);
    m_PushNext = false;
}

void BlobWriter::Pop()
{
    if (!m_Stack.empty())
        m_Stack.pop_back();
}

void BlobWriter::WriteBytes(const void* data, uint32_t size)
{
    if (m_Stack.empty())
        return;
    Context& top = m_Stack.back();
    size_t at = size_t(top.start) + top.cursor;
    if (at + size > m_Output.size())
        m_Output.resize(at + size, 0);
    std::memcpy(m_Output.data() + at, data, size);
    top.cursor += size;
}

void BlobWriter::WriteLinkValue(uint32_t position, int64_t value)
{
    if (position + (m_WideLinks ? 8u : 4u) > m_Output.size())
        m_Output.resize(position + (m_WideLinks ? 8u : 4u), 0);
    if (m_WideLinks)
    {
        uint32_t low = uint32_t(uint64_t(value));
        uint32_t high = uint32_t(uint64_t(value) >> 32);
        if (m_Swap)
        {
            // Swapping the halves as well as their bytes reverses all eight bytes.
            uint32_t swappedLow = __builtin_bswap32(high);
            high = __builtin_bswap32(low);
            low = swappedLow;
        }
        std::memcpy(m_Output.data() + position, &low, 4);
        std::memcpy(m_Output.data() + position + 4, &high, 4);
    }
    else
    {
        uint32_t word = uint32_t(int32_t(value));
        if (m_Swap)
            word = __builtin_bswap32(word);
        std::memcpy(m_Output.data() + position, &word, 4);
    }
}

BlobWriter::LinkInfo BlobWriter::WriteLink(bool nonNull, uint32_t alignment)
{
    m_PushNext = nonNull;
    LinkInfo info = {kNullLinkInfo, kNullLinkInfo, kNullLinkInfo};
    if (m_Stack.empty())
        return info;
    Context& top = m_Stack.back();
    // Taken before alignment padding, so a merge removes the padding too.
    uint32_t sizeBefore = uint32_t(m_Output.size());
    uint32_t target = RoundUp(m_Output.size(), alignment ? alignment : 1);
    uint32_t field = top.start + top.cursor;
    // With the field at 8, 20 bytes of output and alignment 8, the target is 24 and the link
    // stores 16. Zero marks null.
    WriteLinkValue(field, nonNull ? int64_t(target) - int64_t(field) : 0);
    if (nonNull)
        info = {field, target, sizeBefore};
    top.cursor += GetLinkSize();
    return info;
}

void BlobWriter::MergeDuplicate(const LinkInfo& info, uint32_t step)
{
    if (!m_MergeDuplicates || info.target == kNullLinkInfo || step == 0 || info.target > m_Output.size())
        return;
    // The target is taken to run to the output's end, so merge before appending anything else.
    uint32_t length = uint32_t(m_Output.size()) - info.target;
    if (length == 0)
        return;
    const uint8_t* written = m_Output.data() + info.target;
    // Candidates end at or before the target, so a match never overlaps the bytes being dropped.
    for (uint32_t candidate = 0; candidate + length <= info.target; candidate += step)
    {
        if (std::memcmp(m_Output.data() + candidate, written, length) != 0)
            continue;
        WriteLinkValue(info.fieldPosition, int64_t(candidate) - int64_t(info.fieldPosition));
        m_Output.resize(info.sizeBefore);
        return;
    }
}
