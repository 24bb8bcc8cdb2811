#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Network/NetBitStream.h"
#include "Runtime/Networking/BitStreamSerializer.h"
#include "Tests/Networking/NetworkTestBits.h"

TEST(NetKitBitStream, NarrowFieldsBigEndianNumbersAndUnalignedRoundTrips)
{
    NetKit::BitStream field;
    field.WriteField(0x2A5, 10);
    EXPECT_EQ("1010010110", StreamBits(field));

    NetKit::BitStream number;
    number.WriteUInt32(258);
    EXPECT_EQ("00000000000000000000000100000010", StreamBits(number));

    // Values at every bit offset read back as written.
    for (int offset = 0; offset < 8; ++offset)
    {
        NetKit::BitStream stream;
        for (int i = 0; i < offset; ++i)
            stream.Write1();
        stream.WriteUInt16(0xBEEF);
        stream.WriteField(0x1ABC, 13);
        stream.WriteDouble(-2.5);
        stream.IgnoreBits(offset);
        uint16_t a = 0;
        uint32_t b = 0;
        double c = 0;
        ASSERT_TRUE(stream.ReadUInt16(a));
        ASSERT_TRUE(stream.ReadField(b, 13));
        ASSERT_TRUE(stream.ReadDouble(c));
        EXPECT_EQ(0xBEEF, a) << offset;
        EXPECT_EQ(0x1ABCu, b) << offset;
        EXPECT_EQ(-2.5, c) << offset;
    }
}

TEST(NetKitBitStream, WritesOfEveryLengthAtEveryOffsetAppendTheirBitsAndNothingElse)
{
    // The layout rule spelled out bit by bit: whole bytes highest bit first,
    // then the low (count mod 8) bits of the next byte, highest first.
    const uint8_t source[12] = {0xA5, 0x3C, 0xFF, 0x01, 0x80, 0x7E, 0xC3, 0x5A, 0x96, 0x0F, 0xF0, 0x69};
    auto expectedBits = [&](size_t count) {
        std::string bits;
        for (size_t i = 0; i < count / 8 * 8; ++i)
            bits += (source[i / 8] & (0x80 >> (i % 8))) ? '1' : '0';
        for (int b = int(count % 8) - 1; b >= 0; --b)
            bits += (source[count / 8] >> b) & 1 ? '1' : '0';
        return bits;
    };
    for (int offset = 0; offset < 8; ++offset)
        for (size_t count = 0; count <= 90; ++count)
        {
            const std::string prefix = std::string(size_t(offset), '1');
            NetKit::BitStream stream = StreamFromBits(prefix);
            stream.WriteBits(source, count);
            stream.Write1();
            stream.WriteUInt8(0x81);
            const std::string expected = prefix + expectedBits(count) + "1" + "10000001";
            ASSERT_EQ(expected, StreamBits(stream)) << "offset " << offset << ", count " << count;
            // The bits past the last one written in its byte are zero.
            const size_t used = stream.GetNumberOfBitsUsed();
            if (used % 8)
                EXPECT_EQ(0, stream.GetData()[used / 8] & (0xFF >> (used % 8)));
        }
    // A stream made from received bytes takes further writes after them.
    const uint8_t received[3] = {0x12, 0x34, 0x56};
    NetKit::BitStream appended(received, 3);
    appended.Write1();
    appended.WriteUInt32(0x89ABCDEF);
    EXPECT_EQ("000100100011010001010110" "1" "10001001101010111100110111101111", StreamBits(appended));
    EXPECT_EQ(8u, appended.GetNumberOfBytesUsed());
}

TEST(NetKitBitStream, AWriteCursorAppendsTheSameBitsAsTheStreamsOwnWrites)
{
    // A run of mixed widths from every starting offset, within the room the
    // cursor reserved and past it (the cursor grows the buffer), then the
    // stream's own writes carry on after the run.
    for (int offset = 0; offset < 8; ++offset)
        for (size_t reserved : {size_t(0), size_t(40), size_t(200), size_t(1000)})
        {
            const std::string prefix = std::string(size_t(offset), '1');
            NetKit::BitStream expected = StreamFromBits(prefix);
            NetKit::BitStream written = StreamFromBits(prefix);
            {
                NetKit::BitStream::Writer writer(written, reserved);
                for (uint32_t i = 0; i < 9; ++i)
                {
                    writer.WriteUInt32(0x89ABCDEFu ^ (i * 0x01010101u));
                    writer.WriteUInt8(uint8_t(0xA5 + i));
                    writer.WriteUInt16(uint16_t(0xBEEF - i));
                    writer.WriteFloat(-2.5f * float(i));
                    expected.WriteUInt32(0x89ABCDEFu ^ (i * 0x01010101u));
                    expected.WriteUInt8(uint8_t(0xA5 + i));
                    expected.WriteUInt16(uint16_t(0xBEEF - i));
                    expected.WriteFloat(-2.5f * float(i));
                }
            }
            written.Write1();
            expected.Write1();
            written.WriteUInt8(0x81);
            expected.WriteUInt8(0x81);
            ASSERT_EQ(StreamBits(expected), StreamBits(written)) << "offset " << offset << ", reserved " << reserved;
            const size_t used = written.GetNumberOfBitsUsed();
            EXPECT_EQ(0, written.GetData()[used / 8] & (0xFF >> (used % 8)));
        }
}

// A run write appends the bits of the single writes of its values, from
// every starting offset and at every length, and the stream's own writes
// carry on after it.
TEST(NetKitBitStream, ARunOfValuesAppendsTheBitsOfItsSingleWrites)
{
    std::vector<uint32_t> ints;
    std::vector<float> floats;
    for (uint32_t i = 0; i < 70; ++i)
    {
        ints.push_back(0xF1E2D3C4u ^ (i * 0x9E3779B9u));
        floats.push_back(-1.75f * float(i) + 0.125f);
    }
    for (int offset = 0; offset < 8; ++offset)
        for (size_t count : {size_t(0), size_t(1), size_t(2), size_t(13), size_t(70)})
        {
            const std::string prefix = std::string(size_t(offset), '1');
            NetKit::BitStream expected = StreamFromBits(prefix);
            NetKit::BitStream written = StreamFromBits(prefix);
            for (size_t i = 0; i < count; ++i)
                expected.WriteUInt32(ints[i]);
            for (size_t i = 0; i < count; ++i)
                expected.WriteFloat(floats[i]);
            written.WriteUInt32s(ints.data(), count);
            written.WriteFloats(floats.data(), count);
            written.Write1();
            expected.Write1();
            written.WriteUInt16(0x8001);
            expected.WriteUInt16(0x8001);
            ASSERT_EQ(StreamBits(expected), StreamBits(written)) << "offset " << offset << ", count " << count;
            const size_t used = written.GetNumberOfBitsUsed();
            EXPECT_EQ(0, written.GetData()[used / 8] & (0xFF >> (used % 8)));
        }
}

// The serializer's plain writes go through a cursor it keeps across calls.
// Mixed at random with every other access to its stream (the stream's own
// writes of each kind, a write cursor, runs, appends from and into other
// streams, reads, a Reset, copies, moves and assignments of the stream, and
// a second serializer on it), they leave the same bytes, bit counts and
// read results at every step as the stream's plain writes of the same
// values do.
TEST(BitStreamSerializer, PlainWritesMixedWithEveryOtherAccessMatchTheStreamsOwnWrites)
{
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int sequence = 0; sequence < 300; ++sequence)
    {
        NetKit::BitStream held, plain;
        for (int i = 0; i < int(next() % 8); ++i) // every starting offset
        {
            held.Write1();
            plain.Write1();
        }
        BitStreamSerializer serializer(held, false), other(held, false);
        bool wrote = false;
        for (int step = 0; step < 60; ++step)
        {
            const uint32_t value = next() * 2654435761u;
            float number;
            std::memcpy(&number, &value, 4);
            const unsigned op = next() % 16;
            const int repeat = 1 + int(next() % 6);
            for (int r = 0; r < repeat; ++r)
                switch (op)
                {
                case 0:
                case 1:
                case 2:
                {
                    int v = int(value + uint32_t(r));
                    serializer.Serialize(v);
                    plain.WriteUInt32(uint32_t(v));
                    wrote = true;
                    break;
                }
                case 3:
                {
                    float f = number + float(r);
                    serializer.Serialize(f, 0.5f);
                    plain.WriteFloat(f);
                    wrote = true;
                    break;
                }
                case 4:
                {
                    int v = int(value ^ uint32_t(r)); // another serializer's cursor on the same stream
                    other.Serialize(v);
                    plain.WriteUInt32(uint32_t(v));
                    break;
                }
                case 5:
                    held.WriteBit(value & (1u << r));
                    plain.WriteBit(value & (1u << r));
                    break;
                case 6:
                    held.WriteUInt8(uint8_t(value >> r));
                    plain.WriteUInt8(uint8_t(value >> r));
                    held.WriteUInt16(uint16_t(value));
                    plain.WriteUInt16(uint16_t(value));
                    held.WriteUInt64(uint64_t(value) << r);
                    plain.WriteUInt64(uint64_t(value) << r);
                    break;
                case 7:
                    held.WriteField(value, 1 + value % 31);
                    plain.WriteField(value, 1 + value % 31);
                    held.WriteBytes(&value, size_t(r % 5));
                    plain.WriteBytes(&value, size_t(r % 5));
                    break;
                case 8:
                {
                    const uint32_t run[3] = {value, ~value, value >> r};
                    held.WriteUInt32s(run, size_t(r % 4));
                    plain.WriteUInt32s(run, size_t(r % 4));
                    break;
                }
                case 9:
                {
                    NetKit::BitStream::Writer writer(held, 8);
                    writer.WriteUInt16(uint16_t(value));
                    writer.WriteUInt32(value + uint32_t(r));
                    plain.WriteUInt16(uint16_t(value));
                    plain.WriteUInt32(value + uint32_t(r));
                    break;
                }
                case 10:
                {
                    const NetKit::BitStream source = StreamFromBits(std::string(size_t(r), '1') + "0");
                    held.WriteFrom(source);
                    plain.WriteFrom(source);
                    NetKit::BitStream a = StreamFromBits("10110"), b = StreamFromBits("10110");
                    a.ReadInto(held, size_t(r % 5));
                    b.ReadInto(plain, size_t(r % 5));
                    break;
                }
                case 11:
                {
                    // Reads move only the read offset; both streams read alike.
                    uint32_t a = 0, b = 0;
                    held.SetReadOffset(value % (held.GetNumberOfBitsUsed() + 1));
                    plain.SetReadOffset(value % (plain.GetNumberOfBitsUsed() + 1));
                    EXPECT_EQ(held.ReadUInt32(a), plain.ReadUInt32(b));
                    EXPECT_EQ(a, b);
                    break;
                }
                case 12:
                    if (r == 0 && next() % 4 == 0)
                    {
                        held.Reset();
                        plain.Reset();
                    }
                    break;
                case 13:
                {
                    // Assigned a longer copy of itself: a new buffer.
                    NetKit::BitStream copy = held;
                    copy.Write1();
                    held = copy;
                    plain.Write1();
                    break;
                }
                case 14:
                {
                    // Moved out and back: the same buffer, a stale cursor.
                    // A write to the stream moved from in between leaves
                    // the moved stream's buffer alone.
                    NetKit::BitStream moved = std::move(held);
                    int v = int(value);
                    serializer.Serialize(v);
                    held = std::move(moved);
                    break;
                }
                default:
                {
                    // A copy taken mid-run is the stream as it stands, and
                    // writes to it leave the stream alone.
                    NetKit::BitStream copy = held;
                    ASSERT_EQ(StreamBits(copy), StreamBits(plain));
                    copy.WriteUInt32(value);
                    break;
                }
                }
            ASSERT_EQ(held.GetNumberOfBitsUsed(), plain.GetNumberOfBitsUsed()) << sequence << " step " << step;
            ASSERT_EQ(StreamBits(held), StreamBits(plain)) << sequence << " step " << step << " op " << op;
            const size_t used = held.GetNumberOfBitsUsed();
            if (used > 0) // a Reset stream has no buffer until its next write
                ASSERT_EQ(0, held.GetData()[used / 8] & (0xFF >> (used % 8))) << "bits past the end stay zero";
        }
        // Every plain write is a change, the held ones too.
        EXPECT_EQ(serializer.HasChanged(), wrote) << sequence;
    }
}

// A stream grows its buffer without clearing it and a Reset keeps it, so
// a write must never let the buffer's earlier bytes show: every bit it skips
// over or leaves past its end reads as zero. Writes of each kind at random
// offsets go to a stream whose buffer held ones (a Reset after 0xFF bytes,
// of sizes below and past the growth steps) and to one made from 0xFF
// bytes, and both hold exactly the bits written.
TEST(NetKitBitStream, ABufferThatHeldOtherBytesShowsNoneOfThem)
{
    uint32_t seed = 777;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto bitsOf = [](uint64_t value, int count) {
        std::string bits;
        for (int i = count - 1; i >= 0; --i)
            bits += (value >> i) & 1 ? '1' : '0';
        return bits;
    };
    const std::vector<uint8_t> ones(70000, 0xFF);
    for (size_t before : {size_t(3), size_t(200), size_t(5000), size_t(70000)})
        for (int sequence = 0; sequence < 10; ++sequence)
        {
            NetKit::BitStream reused;
            reused.WriteBytes(ones.data(), before);
            reused.Reset();
            NetKit::BitStream made(ones.data(), before % 61 + 1);
            NetKit::BitStream* streams[2] = {&reused, &made};
            std::string expected[2] = {"", StreamBits(made)};
            BitStreamSerializer serializers[2] = {BitStreamSerializer(reused, false), BitStreamSerializer(made, false)};
            for (int step = 0; step < 150; ++step)
            {
                const uint32_t value = next() * 2654435761u;
                const unsigned op = next() % 7;
                const int count = 1 + int(next() % 24);
                for (int k = 0; k < 2; ++k)
                {
                    NetKit::BitStream& stream = *streams[k];
                    std::string& bits = expected[k];
                    switch (op)
                    {
                    case 0:
                        for (int i = 0; i < count; ++i)
                            stream.Write0();
                        bits += std::string(size_t(count), '0');
                        break;
                    case 1:
                        stream.Write1();
                        bits += "1";
                        break;
                    case 2:
                        stream.WriteUInt8(uint8_t(value));
                        stream.WriteUInt16(uint16_t(value >> 8));
                        bits += bitsOf(uint8_t(value), 8) + bitsOf(uint16_t(value >> 8), 16);
                        break;
                    case 3:
                        for (int i = 0; i < count; ++i)
                        {
                            int v = int(value + uint32_t(i));
                            serializers[k].Serialize(v);
                            bits += bitsOf(uint32_t(v), 32);
                        }
                        break;
                    case 4:
                    {
                        std::vector<uint32_t> run(static_cast<size_t>(count));
                        for (int i = 0; i < count; ++i)
                        {
                            run[size_t(i)] = value ^ uint32_t(i * 0x01010101);
                            bits += bitsOf(run[size_t(i)], 32);
                        }
                        stream.WriteUInt32s(run.data(), run.size());
                        break;
                    }
                    case 5:
                    {
                        NetKit::BitStream::Writer writer(stream, 8);
                        for (int i = 0; i < count; ++i)
                        {
                            writer.WriteUInt16(uint16_t(value >> i));
                            bits += bitsOf(uint16_t(value >> i), 16);
                        }
                        break;
                    }
                    default:
                        stream.WriteBytes(ones.data(), size_t(count));
                        bits += std::string(size_t(count) * 8, '1');
                        break;
                    }
                    ASSERT_EQ(bits, StreamBits(stream)) << before << " " << sequence << " step " << step << " op " << op;
                    const size_t used = stream.GetNumberOfBitsUsed();
                    ASSERT_EQ(0, stream.GetData()[used / 8] & (0xFF >> (used % 8))) << "bits past the end stay zero";
                }
            }
        }
}

TEST(NetKitBitStream, ReadsNeverPassTheEnd)
{
    NetKit::BitStream stream = StreamFromBits("1011");
    uint8_t byte = 0x77;
    uint32_t word = 5;
    EXPECT_FALSE(stream.ReadUInt8(byte));
    EXPECT_FALSE(stream.ReadUInt32(word));
    EXPECT_EQ(0x77, byte);
    EXPECT_EQ(0u, stream.GetReadOffset());
    uint32_t four = 0;
    EXPECT_TRUE(stream.ReadField(four, 4));
    EXPECT_EQ(0xBu, four);
    bool bit;
    EXPECT_FALSE(stream.ReadBit(bit));
}

TEST(NetKitStringCompressor, LimitAndDamagedCounts)
{
    NetKit::StringCompressor& compressor = NetKit::StringCompressor::Instance();
    NetKit::BitStream stream;
    compressor.EncodeString("h\xC3\xA9llo", 4096, stream);
    compressor.EncodeString(std::string(5000, 'x'), 4096, stream);
    std::string text;
    ASSERT_TRUE(compressor.DecodeString(text, 4096, stream));
    EXPECT_EQ("h\xC3\xA9llo", text);
    ASSERT_TRUE(compressor.DecodeString(text, 4096, stream));
    EXPECT_EQ(std::string(4095, 'x'), text);

    // A count larger than the limit, or than the bits left, fails and reads
    // nothing.
    NetKit::BitStream big;
    big.WriteUInt16(5000);
    big.Write1();
    EXPECT_FALSE(compressor.DecodeString(text, 4096, big));
    EXPECT_EQ("", text);
    EXPECT_EQ(0u, big.GetReadOffset());
    NetKit::BitStream cut;
    cut.WriteUInt16(10);
    cut.Write1();
    cut.WriteUInt8('a');
    EXPECT_FALSE(compressor.DecodeString(text, 4096, cut));
}

namespace
{
// One routine serialises every kind both ways, as state code does.
struct BitStreamTestValues
{
    bool b = false;
    char c = 0;
    short s = 0;
    int i = 0;
    float f = 0;
    Vector3f v{0, 0, 0};
    Quaternionf q{0, 0, 0, 0};
    NetworkViewID id;
    std::string text;
    uint8_t bytes[3] = {0, 0, 0};

    void Serialize(BitStreamSerializer& serializer)
    {
        serializer.Serialize(b);
        serializer.Serialize(c);
        serializer.Serialize(s);
        serializer.Serialize(i);
        serializer.Serialize(f, 0.1f);
        serializer.Serialize(v, 0.1f);
        serializer.Serialize(q, 0.1f);
        serializer.Serialize(id);
        serializer.Serialize(text);
        serializer.Serialize(bytes, 3);
    }
};
} // namespace

TEST(BitStreamSerializer, PlainValuesRoundTrip)
{
    NetKit::BitStream stream;
    BitStreamTestValues sent;
    sent.b = true;
    sent.c = 'q';
    sent.s = -3;
    sent.i = 258;
    sent.f = 1.5f;
    sent.v = Vector3f{1, 2, 3};
    sent.q = Quaternionf{0, 0, 0, 1};
    sent.id = NetworkViewID::Allocated(77);
    sent.text = "player %s";
    sent.bytes[2] = 3;
    {
        BitStreamSerializer writer(stream, false);
        sent.Serialize(writer);
        EXPECT_TRUE(writer.HasChanged());
    }
    BitStreamTestValues got;
    BitStreamSerializer reader(stream, true);
    got.Serialize(reader);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(sent.b, got.b);
    EXPECT_EQ(sent.c, got.c);
    EXPECT_EQ(sent.s, got.s);
    EXPECT_EQ(sent.i, got.i);
    EXPECT_EQ(sent.f, got.f);
    EXPECT_EQ(3.0f, got.v.z);
    EXPECT_EQ(1.0f, got.q.w);
    EXPECT_EQ(sent.id, got.id);
    EXPECT_EQ(sent.text, got.text);
    EXPECT_EQ(3, got.bytes[2]);
    // Past the end: the variable keeps its value and the pass is not ok.
    int more = 9;
    reader.Serialize(more);
    EXPECT_EQ(9, more);
    EXPECT_FALSE(reader.IsOk());
}

namespace
{
std::vector<uint8_t> IntBaseline(int value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

std::vector<uint8_t> FloatBaseline(float value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}
} // namespace

TEST(BitStreamSerializer, DeltaAgainstTheBaseline)
{
    const std::vector<uint8_t> seven = IntBaseline(7);
    {
        NetKit::BitStream stream;
        std::vector<uint8_t> next;
        BitStreamSerializer writer(stream, &next, seven.data(), seven.size(), false);
        int value = 7;
        writer.Serialize(value);
        EXPECT_EQ("0", StreamBits(stream));
        EXPECT_FALSE(writer.HasChanged());
        EXPECT_EQ(seven, next);
    }
    {
        NetKit::BitStream stream;
        std::vector<uint8_t> next;
        BitStreamSerializer writer(stream, &next, seven.data(), seven.size(), false);
        int value = 8;
        writer.Serialize(value);
        EXPECT_EQ("100000000000000000000000000001000", StreamBits(stream));
        EXPECT_TRUE(writer.HasChanged());
        EXPECT_EQ(IntBaseline(8), next);
    }
    // Floats: a drift inside maxDelta records the old value; once the total
    // reaches it the value goes out. maxDelta 0 sends even an equal value.
    const std::vector<uint8_t> one = FloatBaseline(1.0f);
    struct Case
    {
        float value, maxDelta;
        const char* firstBit;
        float recorded;
    } cases[] = {
        {1.005f, 0.01f, "0", 1.0f}, {1.011f, 0.01f, "1", 1.011f}, {1.0f, 0.0f, "1", 1.0f}, {NAN, 0.01f, "1", NAN}};
    for (const Case& c : cases)
    {
        NetKit::BitStream stream;
        std::vector<uint8_t> next;
        BitStreamSerializer writer(stream, &next, one.data(), one.size(), false);
        float value = c.value;
        writer.Serialize(value, c.maxDelta);
        EXPECT_EQ(c.firstBit, StreamBits(stream).substr(0, 1)) << c.value;
        float recorded;
        std::memcpy(&recorded, next.data(), 4);
        if (std::isnan(c.recorded))
        {
            EXPECT_TRUE(std::isnan(recorded));
        }
        else
        {
            EXPECT_EQ(c.recorded, recorded) << c.value;
        }
    }
    // A bool costs its one bit even when unchanged, without a change.
    const std::vector<uint8_t> trueByte = {1};
    NetKit::BitStream stream;
    std::vector<uint8_t> next;
    BitStreamSerializer writer(stream, &next, trueByte.data(), 1, false);
    bool flag = true;
    writer.Serialize(flag);
    EXPECT_EQ("1", StreamBits(stream));
    EXPECT_FALSE(writer.HasChanged());
}

// A run through the serializer is the values one by one in every mode:
// plain and delta-coded writes send the same bits, reads fill the run.
TEST(BitStreamSerializer, ARunIsItsValuesOneByOne)
{
    int ints[5] = {7, -1, 0, 123456789, 7};
    float floats[4] = {1.0f, -0.5f, 3.25f, 1.0f};
    const std::vector<uint8_t> baseline = [] {
        std::vector<uint8_t> bytes;
        for (int v : {7, 0, 0, 123456789, 8})
            bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
        for (float v : {1.0f, 0.0f, 3.25f, 1.0f})
            bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
        return bytes;
    }();
    for (bool delta : {false, true})
    {
        NetKit::BitStream byRun, byValue;
        byRun.Write1(); // unaligned
        byValue.Write1();
        std::vector<uint8_t> runNext, valueNext;
        BitStreamSerializer run(byRun, delta ? &runNext : nullptr, baseline.data(), baseline.size(), false);
        BitStreamSerializer single(byValue, delta ? &valueNext : nullptr, baseline.data(), baseline.size(), false);
        run.Serialize(ints, 5);
        run.Serialize(floats, 4, 0.01f);
        for (int& v : ints)
            single.Serialize(v);
        for (float& v : floats)
            single.Serialize(v, 0.01f);
        EXPECT_EQ(StreamBits(byValue), StreamBits(byRun)) << delta;
        EXPECT_EQ(valueNext, runNext) << delta;
        EXPECT_TRUE(run.HasChanged()) << delta;

        byRun.SetReadOffset(1);
        int readInts[5] = {};
        float readFloats[4] = {};
        std::vector<uint8_t> readNext;
        BitStreamSerializer reader(byRun, delta ? &readNext : nullptr, baseline.data(), baseline.size(), true);
        reader.Serialize(readInts, 5);
        reader.Serialize(readFloats, 4, 0.01f);
        EXPECT_TRUE(reader.IsOk()) << delta;
        EXPECT_EQ(0, std::memcmp(ints, readInts, sizeof(ints))) << delta;
        EXPECT_EQ(0, std::memcmp(floats, readFloats, sizeof(floats))) << delta;
    }
    // An empty run sends nothing and is no change.
    NetKit::BitStream empty;
    BitStreamSerializer writer(empty, false);
    writer.Serialize(ints, 0);
    writer.Serialize(floats, 0, 0.01f);
    EXPECT_EQ(0u, empty.GetNumberOfBitsUsed());
    EXPECT_FALSE(writer.HasChanged());
}

// A view's state in one call sends and reads the very bits, and records the
// very baseline, of its parts one by one, for a transform and a body alike.
TEST(BitStreamSerializer, AViewsStateIsItsPartsOneByOne)
{
    const std::vector<uint8_t> baseline = []
    {
        std::vector<uint8_t> bytes;
        // Unchanged, within and beyond each part's difference.
        for (float v : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 2.0f, 0.0f, 0.0f, 9.0f})
            bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
        return bytes;
    }();
    for (int parts : {3, 4})
        for (bool delta : {false, true})
        {
            Vector3f a(1.0f, 2.000001f, 3.5f), b(1.0f, 1.0f, 2.0f), c(0.0f, -4.0f, 9.0f);
            Quaternionf q(0.0f, 0.00005f, 0.5f, 0.9f);
            NetKit::BitStream byState, byPart;
            byState.Write1(); // unaligned
            byPart.Write1();
            std::vector<uint8_t> stateNext, partNext;
            BitStreamSerializer state(byState, delta ? &stateNext : nullptr, baseline.data(), baseline.size(), false);
            BitStreamSerializer single(byPart, delta ? &partNext : nullptr, baseline.data(), baseline.size(), false);
            if (parts == 3)
                state.SerializeState(a, q, b, 0.00001f, 0.0001f);
            else
                state.SerializeState(a, q, b, c, 0.00001f, 0.0001f);
            single.Serialize(a, 0.00001f);
            single.Serialize(q, 0.0001f);
            single.Serialize(b, 0.00001f);
            if (parts == 4)
                single.Serialize(c, 0.00001f);
            EXPECT_EQ(StreamBits(byPart), StreamBits(byState)) << parts << delta;
            EXPECT_EQ(partNext, stateNext) << parts << delta;
            EXPECT_EQ(single.HasChanged(), state.HasChanged()) << parts << delta;

            byState.SetReadOffset(1);
            Vector3f ra, rb, rc;
            Quaternionf rq;
            std::vector<uint8_t> readNext;
            BitStreamSerializer reader(byState, delta ? &readNext : nullptr, baseline.data(), baseline.size(), true);
            if (parts == 3)
                reader.SerializeState(ra, rq, rb, 0.00001f, 0.0001f);
            else
                reader.SerializeState(ra, rq, rb, rc, 0.00001f, 0.0001f);
            EXPECT_TRUE(reader.IsOk()) << parts << delta;
            EXPECT_EQ(0u, byState.GetNumberOfUnreadBits()) << parts << delta;
            EXPECT_EQ(stateNext, readNext) << parts << delta;
            // Without a baseline the values come back whole; with one, what
            // the writer recorded.
            const Vector3f wantA = delta ? Vector3f(1.0f, 2.0f, 3.5f) : a;
            EXPECT_EQ(wantA.x, ra.x);
            EXPECT_EQ(wantA.y, ra.y) << parts << delta;
            EXPECT_EQ(a.z, ra.z);
            EXPECT_EQ(delta ? 0.0f : q.y, rq.y) << parts << delta;
            EXPECT_EQ(q.w, rq.w);
            EXPECT_EQ(b.z, rb.z);
            if (parts == 4)
            {
                EXPECT_EQ(c.y, rc.y);
            }
        }
    // A body's state read from a stream that runs short is not ok.
    NetKit::BitStream shortStream;
    shortStream.WriteFloat(1.0f);
    BitStreamSerializer reader(shortStream, true);
    Vector3f a, b, c;
    Quaternionf q;
    reader.SerializeState(a, q, b, c, 0.00001f, 0.0001f);
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(1.0f, a.x);
}

TEST(BitStreamSerializer, DeltaReadingAndStrings)
{
    // Writer and reader keep the same baselines pass after pass.
    std::vector<uint8_t> sendBase, receiveBase;
    const int values[] = {5, 5, 6, 6, -1};
    const std::string texts[] = {"a", "a", "a", "bc", "bc"};
    for (int pass = 0; pass < 5; ++pass)
    {
        NetKit::BitStream stream;
        std::vector<uint8_t> sendNext, receiveNext;
        int value = values[pass];
        std::string text = texts[pass];
        BitStreamSerializer writer(stream, &sendNext, sendBase.data(), sendBase.size(), false);
        writer.Serialize(value);
        writer.Serialize(text);
        if (pass == 1)
        {
            EXPECT_EQ("00", StreamBits(stream)); // both unchanged: one bit each
        }
        int got = 0;
        std::string gotText;
        BitStreamSerializer reader(stream, &receiveNext, receiveBase.data(), receiveBase.size(), true);
        reader.Serialize(got);
        reader.Serialize(gotText);
        EXPECT_TRUE(reader.IsOk());
        EXPECT_EQ(values[pass], got) << pass;
        EXPECT_EQ(texts[pass], gotText) << pass;
        EXPECT_EQ(sendNext, receiveNext) << pass;
        sendBase = sendNext;
        receiveBase = receiveNext;
    }
    // No flag bit left: the baseline value, and the pass is not ok.
    const std::vector<uint8_t> seven = IntBaseline(7);
    NetKit::BitStream empty;
    std::vector<uint8_t> next;
    BitStreamSerializer reader(empty, &next, seven.data(), seven.size(), true);
    int value = 0;
    reader.Serialize(value);
    EXPECT_EQ(7, value);
    EXPECT_FALSE(reader.IsOk());
}
