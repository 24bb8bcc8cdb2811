#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "Runtime/Animation/MuscleClip.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Kinvora/ConstantTransfer.h"

using namespace kinvora;
using namespace kinvora::memory;

namespace
{
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& a)
{
    return std::vector<uint8_t>(a.begin(), a.end());
}

template <class T> std::vector<uint8_t> WriteConstant(T& root, Allocator& allocator)
{
    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0);
    TransferConstant(root, "Base", writer, &allocator);
    return std::vector<uint8_t>(cache.GetData(), cache.GetData() + cache.GetPosition());
}

TEST(KinvoraMemory, ChainedAllocatorBlocksFollowTheirRules)
{
    ChainedAllocator chain(4096);
    // The first allocation, even of 0 bytes, starts the first block.
    void* first = chain.Allocate(0, 4);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, chain.GetCurrentBegin());
    EXPECT_EQ(4096u, chain.GetCurrentCapacity());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(first) % 16);
    // A request larger than the block size on a full block gets a block of
    // exactly that size.
    chain.Allocate(4000, 4);
    void* big = chain.Allocate(10000, 16);
    ASSERT_NE(nullptr, big);
    EXPECT_EQ(10000u, chain.GetCurrentCapacity());
    EXPECT_EQ(2, chain.GetBlockCount());
    chain.Deallocate(big); // does nothing; the block stays usable
    std::memset(big, 0xAB, 10000);
    chain.Reset();
    EXPECT_EQ(0, chain.GetBlockCount());
    chain.Allocate(8, 4);
    EXPECT_EQ(4096u, chain.GetCurrentCapacity());
}

TEST(KinvoraMemory, ReserveSizesTheFirstBlockExactly)
{
    ChainedAllocator empty(4096);
    EXPECT_EQ(nullptr, empty.Reserve(0));
    ASSERT_NE(nullptr, empty.Reserve(1000));
    EXPECT_EQ(1000u, empty.GetCurrentCapacity());
    ChainedAllocator used(4096);
    used.Allocate(16, 16);
    used.Reserve(1000);
    EXPECT_EQ(4096u, used.GetCurrentCapacity());
    EXPECT_EQ(2, used.GetBlockCount());
}

TEST(KinvoraMemory, InPlaceAllocatorRefusesWhatDoesNotFit)
{
    alignas(16) uint8_t buffer[64];
    InPlaceAllocator place(buffer, sizeof buffer);
    EXPECT_EQ(buffer, place.Allocate(10, 4));
    EXPECT_EQ(buffer + 16, place.Allocate(16, 16));
    EXPECT_EQ(nullptr, place.Allocate(40, 4));
    EXPECT_EQ(32u, place.GetUsed());
    EXPECT_EQ(buffer + 32, place.Allocate(32, 4));
}

TEST(KinvoraMemory, ArraysWhoseByteSizeOverflowsAreRefused)
{
    ChainedAllocator chain(4096);
    EXPECT_EQ(nullptr, ConstructArray<ValueConstant>(chain, 0x20000000u, 4));
    EXPECT_EQ(nullptr, ConstructArray<ValueConstant>(chain, 0, 4));
    EXPECT_EQ(0, chain.GetBlockCount());
}

struct LinkPair
{
    OffsetPtr<int32_t> link;
    int32_t target = 0;
};

TEST(KinvoraLinks, OffsetsAreRelativeToTheLink)
{
    LinkPair a;
    a.target = 7;
    ASSERT_TRUE(a.link.Set(&a.target));
    EXPECT_EQ(8, a.link.GetOffset());
    // Copied together with its target, the link finds the copy.
    LinkPair b;
    std::memcpy(&b, &a, sizeof a);
    b.target = 9;
    EXPECT_EQ(&b.target, b.link.Get());
    // Copied alone it keeps the distance from its new place.
    int32_t words[4] = {};
    OffsetPtr<int32_t>* alone = reinterpret_cast<OffsetPtr<int32_t>*>(&words[0]);
    *alone = a.link;
    EXPECT_EQ(&words[2], alone->Get());
    alone->Set(nullptr);
    EXPECT_TRUE(alone->IsNull());
    EXPECT_EQ(nullptr, alone->Get());
}

TEST(KinvoraLayout, StructuresHaveTheirNaturalOffsets)
{
    EXPECT_EQ(0u, offsetof(ClipMuscleConstant, m_DeltaPose));
    EXPECT_EQ(832u, offsetof(ClipMuscleConstant, m_StartX));
    EXPECT_EQ(1072u, offsetof(ClipMuscleConstant, m_AverageSpeed));
    EXPECT_EQ(1088u, offsetof(ClipMuscleConstant, m_Clip));
    EXPECT_EQ(1096u, offsetof(ClipMuscleConstant, m_StartTime));
    EXPECT_EQ(1120u, offsetof(ClipMuscleConstant, m_IndexArray));
    EXPECT_EQ(1656u, offsetof(ClipMuscleConstant, m_ValueArrayDeltaCount));
    EXPECT_EQ(1668u, offsetof(ClipMuscleConstant, m_Mirror));
    EXPECT_EQ(16u, offsetof(Clip, m_DenseClip));
    EXPECT_EQ(44u, offsetof(Clip, m_ConstantClip));
    EXPECT_EQ(56u, offsetof(Clip, m_Binding));
    EXPECT_EQ(4u, offsetof(ValueArrayConstant, m_ValueArray));
}

// A value array of two values: the root (count, link), then the elements at
// the next multiple of 4; the link holds the distance from its own offset
// word and a zero second word. Written by hand from the layout rules.
TEST(KinvoraBlob, GoldenBytesOfACopiedValueArray)
{
    ChainedAllocator chain(4096);
    ValueArrayConstant* values = AllocateValueArrayConstant(chain, 4);
    ASSERT_NE(nullptr, values);
    values->m_Count = 2;
    ValueConstant* elements = AllocateValueConstantArray(chain, 2, 4);
    ASSERT_NE(nullptr, elements);
    EXPECT_EQ(10u, elements[1].m_Type);
    elements[0] = {0x11, 0x22, 3, 0};
    elements[1] = {0x44, 0x55, 6, 1};
    values->m_ValueArray.Set(elements);

    dynamic_array<uint8_t> bytes;
    BlobBytes(*values, bytes);
    const std::vector<uint8_t> golden = {
        0x02, 0, 0, 0, 0x08, 0, 0, 0, 0,    0, 0, 0,                // count 2, offset 8 (12 - 4), cache 0
        0x11, 0, 0, 0, 0x22, 0, 0, 0, 0x03, 0, 0, 0, 0x00, 0, 0, 0, // value 0
        0x44, 0, 0, 0, 0x55, 0, 0, 0, 0x06, 0, 0, 0, 0x01, 0, 0, 0, // value 1
    };
    EXPECT_EQ(golden, Bytes(bytes));

    // The copy is one block that stays valid wherever its bytes go.
    uint32_t size = 0;
    ValueArrayConstant* copy = BlobCopy(*values, chain, &size);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(44u, size);
    std::vector<uint8_t> moved(reinterpret_cast<uint8_t*>(copy), reinterpret_cast<uint8_t*>(copy) + size);
    auto* relocated = reinterpret_cast<ValueArrayConstant*>(moved.data());
    EXPECT_EQ(0x44u, relocated->m_ValueArray[1].m_ID);
}

// A clip with an empty array keeps offset 0 there, and the block is the sum
// of the aligned parts: Clip 64 bytes, then the binding (12 bytes).
TEST(KinvoraBlob, EmptyArraysWriteOffsetZero)
{
    ChainedAllocator chain(4096);
    // Links reach only within 32-bit distances, so a constant lives in its
    // allocator's memory, never on the stack.
    Clip& clip = *Construct<Clip>(chain, 4);
    ValueArrayConstant* binding = AllocateValueArrayConstant(chain, 4);
    ASSERT_TRUE(clip.m_Binding.Set(binding));
    dynamic_array<uint8_t> bytes;
    BlobBytes(clip, bytes);
    ASSERT_EQ(76u, bytes.size());
    int32_t streamedOffset, bindingOffset;
    std::memcpy(&streamedOffset, bytes.data() + 4, 4);
    std::memcpy(&bindingOffset, bytes.data() + 56, 4);
    EXPECT_EQ(0, streamedOffset);
    EXPECT_EQ(8, bindingOffset);
}

TEST(KinvoraStream, DefaultMuscleClipRoundTripsAndMissingPointeesMaterialise)
{
    ChainedAllocator writerChain(4096);
    ClipMuscleConstant* muscle = CreateClipMuscleConstant(writerChain, 16);
    ASSERT_NE(nullptr, muscle);
    EXPECT_TRUE(muscle->m_Clip.IsNull());
    std::vector<uint8_t> first = WriteConstant(*muscle, writerChain);
    EXPECT_FALSE(muscle->m_Clip.IsNull()); // written with a default Clip
    std::vector<uint8_t> second = WriteConstant(*muscle, writerChain);
    EXPECT_EQ(first, second);

    ChainedAllocator readerChain(4096);
    ClipMuscleConstant* read = CreateClipMuscleConstant(readerChain, 16);
    CachedReader cache(first.data(), first.size());
    BinaryStreamReader reader(cache, 0);
    TransferConstant(*read, "Base", reader, &readerChain);
    EXPECT_FALSE(cache.HasFailed());
    EXPECT_EQ(first.size(), cache.GetPosition());
    EXPECT_EQ(1.0f, read->m_StopTime);
    EXPECT_TRUE(read->m_KeepOriginalPositionY);
    EXPECT_EQ(-1, read->m_IndexArray[133]);
    EXPECT_EQ(0u, read->m_ValueArrayDeltaCount);
    EXPECT_TRUE(read->m_ValueArrayDelta.IsNull());
    ASSERT_NE(nullptr, read->m_Clip.Get());
    EXPECT_EQ(0u, GetClipCurveCount(*read->m_Clip.Get()));
    ASSERT_NE(nullptr, read->m_Clip->m_Binding.Get());
    EXPECT_EQ(0u, read->m_Clip->m_Binding->m_Count);
}

// Damaged counts: a negative count, and one larger than the bytes left,
// mark the stream bad and leave the array empty instead of allocating.
TEST(KinvoraStream, CountsThatDoNotFitTheStreamAreRefused)
{
    for (int32_t count : {-1, 1000000, int32_t(0x7FFFFFFF)})
    {
        std::vector<uint8_t> bytes(4 + 16);
        std::memcpy(bytes.data(), &count, 4);
        ChainedAllocator chain(4096);
        ValueArrayConstant values;
        CachedReader cache(bytes.data(), bytes.size());
        BinaryStreamReader reader(cache, 0);
        TransferConstant(values, "Base", reader, &chain);
        EXPECT_TRUE(cache.HasFailed()) << count;
        EXPECT_EQ(0u, values.m_Count) << count;
        EXPECT_TRUE(values.m_ValueArray.IsNull()) << count;
        EXPECT_EQ(0, chain.GetBlockCount()) << count;
    }
}

// A stored static vector longer than its capacity keeps 134 entries and the
// stream stays in step; a stored loop flag of 3 reads as 1.
TEST(KinvoraStream, StaticVectorSurplusIsDroppedAndLoopFlagMasked)
{
    ChainedAllocator chain(4096);
    ClipMuscleConstant* muscle = CreateClipMuscleConstant(chain, 16);
    std::vector<uint8_t> bytes = WriteConstant(*muscle, chain);
    // Find the index array's count (134) followed by 134 entries of -1 and
    // insert two more entries.
    const int32_t capacity = 134;
    size_t at = 0;
    for (size_t i = 0; i + 8 <= bytes.size(); i += 4)
    {
        int32_t v, next;
        std::memcpy(&v, &bytes[i], 4);
        std::memcpy(&next, &bytes[i + 4], 4);
        if (v == capacity && next == -1)
        {
            at = i;
            break;
        }
    }
    ASSERT_NE(0u, at);
    int32_t longer = 136;
    std::memcpy(&bytes[at], &longer, 4);
    int32_t extra[2] = {5, 6};
    bytes.insert(bytes.begin() + at + 4 + 134 * 4, reinterpret_cast<uint8_t*>(extra),
                 reinterpret_cast<uint8_t*>(extra) + 8);
    // The ten bools are the last bytes before the final padding: loop time
    // is the second one.
    size_t bools = bytes.size() - 12;
    bytes[bools + 1] = 3;

    ChainedAllocator readChain(4096);
    ClipMuscleConstant* read = CreateClipMuscleConstant(readChain, 16);
    CachedReader cache(bytes.data(), bytes.size());
    BinaryStreamReader reader(cache, 0);
    TransferConstant(*read, "Base", reader, &readChain);
    EXPECT_FALSE(cache.HasFailed());
    EXPECT_EQ(-1, read->m_IndexArray[133]);
    EXPECT_TRUE(read->m_LoopTime);
    EXPECT_TRUE(read->m_KeepOriginalPositionY);
    EXPECT_EQ(bytes.size(), cache.GetPosition());
}

TEST(KinvoraStream, DescribePassNamesTheMuscleClipTree)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    ClipMuscleConstant prototype;
    TransferConstant(prototype, "m_MuscleClip", builder, nullptr);
    const TypeTree& root = tree;
    EXPECT_STREQ("ClipMuscleConstant", root.m_Type.c_str());
    std::vector<std::string> names;
    for (const TypeTree& child : root.m_Children)
        names.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    ASSERT_GE(names.size(), 10u);
    EXPECT_EQ("m_DeltaPose:HumanPose", names[0]);
    EXPECT_EQ("m_StartX:xform", names[1]);
    EXPECT_EQ("m_Clip:OffsetPtr", names[7]);
    EXPECT_EQ("m_IndexArray:staticvector", names[14]);
    EXPECT_EQ("m_ValueArrayDelta:vector", names[15]);
    EXPECT_EQ("m_HeightFromFeet:bool", names.back());
}
} // namespace
