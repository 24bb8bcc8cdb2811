#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"

// Builds one contiguous block of plain structures linked by self-relative
// offsets: each structure is laid out at its alignment after the previous
// one, and each link holds the distance from the link's own position to its
// target, so the block can be copied or loaded without fixing up addresses.
class BlobWriter
{
public:
    // Build target of the running device's own memory layout.
    static constexpr int32_t kNativeTarget = -2;

    // Where a written link points, kept so that a duplicate target can be
    // merged afterwards.
    struct LinkInfo
    {
        uint32_t fieldPosition;
        uint32_t target;
        uint32_t sizeBefore;
    };
    static constexpr uint32_t kNullLinkInfo = 0xFFFFF;

    BlobWriter(dynamic_array<uint8_t>& output, int32_t buildTarget);

    void Push(uint32_t size, const void* source, uint32_t alignment);
    void Pop();
    // Copies plain bytes into the current structure at its cursor.
    void WriteBytes(const void* data, uint32_t size);
    LinkInfo WriteLink(bool nonNull, uint32_t alignment);
    void MergeDuplicate(const LinkInfo& info, uint32_t step);

    bool IsNativeTarget() const { return m_BuildTarget == kNativeTarget; }
    bool ShouldPushNext() const { return m_PushNext; }
    void SetMergeDuplicates(bool merge) { m_MergeDuplicates = merge; }
    void SetSwap(bool swap) { m_Swap = swap; }
    bool HasWideLinks() const { return m_WideLinks; }
    uint32_t GetLinkSize() const { return (m_WideLinks ? 8u : 4u) + (IsNativeTarget() ? 4u : 0u); }

private:
    struct Context
    {
        uint32_t start;
        uint32_t cursor;
        const void* source;
        uint32_t size;
    };
    void WriteLinkValue(uint32_t position, int64_t value);
    static uint32_t RoundUp(size_t value, uint32_t alignment)
    {
        return uint32_t((value + alignment - 1) & ~size_t(alignment - 1));
    }

    dynamic_array<uint8_t>& m_Output;
    int32_t m_BuildTarget;
    bool m_PushNext = true;
    bool m_MergeDuplicates = false;
    bool m_WideLinks;
    bool m_Swap = false;
    std::vector<Context> m_Stack;
};
