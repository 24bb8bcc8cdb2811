/*
 * Pins down how view ids are written as bits, read back and printed, and how the allocator hands
 * them out in batches. An id is either a scene id with a level prefix or an allocated number, and
 * the smallest form that fits is written. The allocator tests use batches of 50, where batch n
 * starts at n times 50. A server grants batches and records their owners, while a client adds the
 * batches it was given and works out how many more to request.
 */
#include <gtest/gtest.h>

#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Networking/NetworkViewIDAllocator.h"
#include "Tests/Networking/NetworkTestBits.h"

namespace
{
NetworkViewID SceneID(uint32_t number, uint32_t prefix)
{
    NetworkViewID id = NetworkViewID::Scene(number);
    id.m_LevelPrefix = prefix;
    return id;
}
} // namespace

TEST(NetworkViewIDEncoding, FormsAndTheirBits)
{
    // The sizes sit on the limits of each form. In 16 bits a scene id has 4 bits of prefix and 10
    // of number, so 1023 with prefix 15 fits and 1024 or prefix 16 does not. In 32 bits the split
    // is 15 and 14. Allocated ids get 14 bits, then 29.
    struct Case
    {
        NetworkViewID id;
        const char* bits; // full bits, or empty to check only the size
        size_t size;
    } cases[] = {
        {SceneID(5, 0), "0000000000010100", 16},
        {SceneID(1023, 15), "", 16},
        {SceneID(1024, 0), "", 32},
        {SceneID(5, 16), "", 32},
        {SceneID(16383, 32767), "", 32},
        {NetworkViewID::Allocated(16383), "", 16},
        {NetworkViewID::Allocated(16384), "", 32},
        {NetworkViewID::Allocated(536870911u), "", 32},
        // Kind bit 1, then 14-bit field of 3: the byte 0x03, then the low 6
        // bits of 0x00.
        {NetworkViewID::Allocated(3), "0100000011000000", 16},
    };
    for (const Case& c : cases)
    {
        NetKit::BitStream stream;
        ASSERT_TRUE(c.id.Write(stream)) << c.id.ToString();
        EXPECT_EQ(c.size, stream.GetNumberOfBitsUsed()) << c.id.ToString();
        if (*c.bits)
        {
            EXPECT_EQ(c.bits, StreamBits(stream)) << c.id.ToString();
        }
        NetworkViewID back;
        ASSERT_TRUE(back.Read(stream)) << c.id.ToString();
        EXPECT_EQ(c.id, back) << c.id.ToString() << " read as " << back.ToString();
        // Reading must use up exactly what was written, or whatever follows the id in a message
        // would be read from the wrong place.
        EXPECT_EQ(0u, stream.GetNumberOfUnreadBits());
    }
}

TEST(NetworkViewIDEncoding, IdsWithoutAnEncodingAreRefused)
{
    // Each id is one past a 32-bit form limit: number 16384 needs 15 bits, prefix 32768 needs 16,
    // and 536870912 is 2 to the 29th. Refusal comes before a bit is written, so the stream stays
    // unchanged.
    for (const NetworkViewID& id : {SceneID(16384, 0), SceneID(1, 32768), NetworkViewID::Allocated(536870912u)})
    {
        NetKit::BitStream stream;
        EXPECT_FALSE(id.Write(stream)) << id.ToString();
        EXPECT_EQ(0u, stream.GetNumberOfBitsUsed());
    }
}

TEST(NetworkViewIDEncoding, ShortAndLongFormsOnRead)
{
    // 15 bits: nothing is consumed.
    NetKit::BitStream fifteen = StreamFromBits(std::string(15, '0'));
    // Starting from a real id shows that a failed read resets it to the unassigned id instead of
    // leaving the old value.
    NetworkViewID id = NetworkViewID::Allocated(9);
    EXPECT_FALSE(id.Read(fifteen));
    EXPECT_EQ(NetworkViewID(), id);
    EXPECT_EQ(0u, fifteen.GetReadOffset());

    // The 64-bit form: three bits consumed, the id of the kind bit's kind.
    NetKit::BitStream allocated = StreamFromBits("111" + std::string(61, '1'));
    ASSERT_TRUE(id.Read(allocated));
    EXPECT_EQ(NetworkViewID::Allocated(0), id);
    EXPECT_EQ(3u, allocated.GetReadOffset());
    NetKit::BitStream scene = StreamFromBits("110" + std::string(61, '1'));
    ASSERT_TRUE(id.Read(scene));
    EXPECT_EQ(NetworkViewID::Scene(0), id);

    // A long form with too few bits after its prefix: the prefix stays read.
    NetKit::BitStream cut = StreamFromBits("10" + std::string(20, '1'));
    EXPECT_FALSE(id.Read(cut));
    EXPECT_EQ(NetworkViewID(), id);
    EXPECT_EQ(2u, cut.GetReadOffset());
}

TEST(NetworkViewIDText, SceneAllocatedAndUnassigned)
{
    EXPECT_EQ("SceneID: 7 Level Prefix: 3", SceneID(7, 3).ToString());
    EXPECT_EQ("AllocatedID: 42", NetworkViewID::Allocated(42).ToString());
    // The unassigned id is allocated number 0, which is why it prints like one and why the
    // allocator must not hand out 0.
    EXPECT_EQ("AllocatedID: 0", NetworkViewID().ToString());
    EXPECT_NE(NetworkViewID::Scene(1), NetworkViewID::Allocated(1));
}

TEST(NetworkViewIDAllocator, ServerBatchesSkipZeroAndRunInOrder)
{
    NetworkViewIDAllocator allocator;
    allocator.Reset(50, 100, 0, -1);
    // Granting records the owner and returns the batch number; adding is what makes its ids
    // available to take. Batch 0 yields 49 ids, 1 to 49.
    allocator.AddServerBatch(allocator.GrantBatch(0));
    EXPECT_EQ(NetworkViewID::Allocated(1), allocator.TakeViewID());
    for (int i = 2; i < 50; ++i)
        EXPECT_EQ((uint32_t)i, allocator.TakeViewID().m_ID);
    // An empty pool returns the unassigned id, so callers can tell that no id was left.
    EXPECT_EQ(NetworkViewID(), allocator.TakeViewID());
    allocator.AddServerBatch(3);
    EXPECT_EQ(150u, allocator.TakeViewID().m_ID);
    for (int i = 151; i < 200; ++i)
        allocator.TakeViewID();
    EXPECT_EQ(NetworkViewID(), allocator.TakeViewID());
}

TEST(NetworkViewIDAllocator, BatchesToRequestKeepsTheMinimum)
{
    // available -> batches, with minimum 100 and size 50.
    const std::pair<int, int> cases[] = {{0, 2}, {49, 2}, {50, 1}, {99, 1}, {100, 0}};
    for (const auto& c : cases)
    {
        // Two client batches (100 numbers), then ids taken down to the
        // wanted count.
        NetworkViewIDAllocator allocator;
        allocator.Reset(50, 100, 0, 1);
        // Batches 4 and 5 cover 200 to 299, so there is no zero to skip and exactly 100 ids are
        // available.
        allocator.AddClientBatch(4);
        allocator.AddClientBatch(5);
        for (int taken = 0; taken < 100 - c.first; ++taken)
            allocator.TakeViewID();
        EXPECT_EQ(c.second, allocator.BatchesToRequest()) << c.first << " available";
    }
    // Each outstanding request counts as a whole batch.
    NetworkViewIDAllocator pending;
    pending.Reset(50, 100, 0, 1);
    pending.AddPendingBatches(1);
    EXPECT_EQ(1, pending.BatchesToRequest());
}

TEST(NetworkViewIDAllocator, OwnersOnServerAndClient)
{
    NetworkViewIDAllocator server;
    server.Reset(50, 100, 0, -1);
    server.AddServerBatch(server.GrantBatch(0));
    server.GrantBatch(1);
    server.GrantBatch(2);
    EXPECT_EQ(0, server.OwnerOf(NetworkViewID::Allocated(10)));
    EXPECT_EQ(1, server.OwnerOf(NetworkViewID::Allocated(50)));
    EXPECT_EQ(2, server.OwnerOf(NetworkViewID::Allocated(149)));
    // Three batches were granted, covering numbers up to 149, so 150 has no owner and gives -1.
    EXPECT_EQ(-1, server.OwnerOf(NetworkViewID::Allocated(150)));
    EXPECT_EQ(0, server.OwnerOf(SceneID(3, 9)));

    NetworkViewIDAllocator client;
    client.Reset(50, 100, 0, 2);
    // A client gives -1 for a number whose batch it has not been told about; once batch 2 is
    // added, 100 to 149 belong to player 2.
    EXPECT_EQ(-1, client.OwnerOf(NetworkViewID::Allocated(100)));
    client.AddClientBatch(2);
    EXPECT_EQ(2, client.OwnerOf(NetworkViewID::Allocated(100)));
    EXPECT_EQ(0, client.OwnerOf(NetworkViewID::Allocated(10)));
    EXPECT_EQ(0, client.OwnerOf(SceneID(1, 4)));
    EXPECT_EQ(100u, client.TakeViewID().m_ID);
}
