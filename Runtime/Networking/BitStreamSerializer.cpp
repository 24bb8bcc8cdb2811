/*
 * Codes values into or out of a bit stream, with one call serving both directions. A call either
 * writes plainly, reads plainly or, when a new-baseline vector was given, codes the value against
 * the record at the same place in the previous baseline. Both ends must make the same calls in the
 * same order, since neither the stream nor the baseline carries names or types. m_Pass holds the
 * positions in both baselines and the changed and ok flags, which add up over the calls of a pass.
 */
#include "Runtime/Networking/BitStreamSerializer.h"

#include <cstring>

#include "Platform/Network/NetBitStream.h"

// Reads back what RecordString wrote: a 4-byte length, then that many bytes. A length of zero,
// which is also what an exhausted baseline gives, yields an empty string.
std::string BitStreamSerializer::Pass::TakeBaselineString()
{
    const int32_t length = TakeBaseline<int32_t>();
    if (length <= 0)
        return std::string();
    const size_t start = baselineRead;
    // The position moves before the bounds test, so after a text that runs over the end later
    // reads are past the end too and give zero or empty values. With a baseline of 10 bytes and a
    // length of 8 read at 0, start is 4, 4 + 8 is 12, and the result is empty.
    baselineRead += (size_t)length;
    if (start + (size_t)length > baselineSize)
        return std::string();
    return std::string((const char*)baseline + start, (size_t)length);
}

// Growing keeps the bytes recorded so far but may move them, so Record asks for the data pointer
// only after this call.
void BitStreamSerializer::Pass::GrowRecord(std::vector<uint8_t>& record, size_t size)
{
    record.resize(size);
}

void BitStreamSerializer::Pass::RecordString(const std::string& value)
{
    const int32_t length = (int32_t)value.size();
    Record(&length, 4);
    Record(value.data(), value.size());
}

// A bool has no separate changed bit: the value is a single bit itself, so it is sent in every
// pass and the baseline only decides whether the pass counts as changed.
void BitStreamSerializer::Serialize(bool& value)
{
    uint8_t previous = 0;
    // Taken when reading as well, although the reader has no use for it, so that the next value
    // finds its own record one byte further on.
    if (m_Pass.newBaseline)
        previous = m_Pass.TakeBaseline<uint8_t>();
    if (m_Pass.isReading)
    {
        bool bit = false;
        if (m_Stream.ReadBit(bit))
            value = bit;
        else
            m_Pass.ok = false;
    }
    else
    {
        m_Stream.WriteBit(value);
        // Without a baseline every write is a change.
        if (!m_Pass.newBaseline || (previous != 0) != value)
            m_Pass.changed = true;
    }
    const uint8_t record = value ? 1 : 0;
    m_Pass.Record(&record, 1);
}

// Travels as an unsigned byte and is cast back, so the bits survive: where char is signed, -1 goes
// out as 255 and comes back as -1.
void BitStreamSerializer::Serialize(char& value)
{
    m_Pass.SerializeValue(
        m_Stream, value, [](char a, char b) { return a == b; },
        [](NetKit::BitStream& stream, char v) { stream.WriteUInt8((uint8_t)v); },
        [](NetKit::BitStream& stream, char& v)
        {
            uint8_t b;
            if (!stream.ReadUInt8(b))
                return false;
            v = (char)b;
            return true;
        });
}

// The same round trip in 16 bits: -2 is written as 65534 and the cast on the reading side makes it
// -2 again.
void BitStreamSerializer::Serialize(short& value)
{
    m_Pass.SerializeValue(
        m_Stream, value, [](short a, short b) { return a == b; },
        [](NetKit::BitStream& stream, short v) { stream.WriteUInt16((uint16_t)v); },
        [](NetKit::BitStream& stream, short& v)
        {
            uint16_t b;
            if (!stream.ReadUInt16(b))
                return false;
            v = (short)b;
            return true;
        });
}

void BitStreamSerializer::Serialize(int* values, size_t count)
{
    if (!m_Pass.newBaseline && !m_Pass.isReading)
    {
        static_assert(sizeof(int) == sizeof(uint32_t), "an int is sent as 32 bits");
        m_Stream.WriteUInt32s(reinterpret_cast<const uint32_t*>(values), count);
        // An empty run writes no bits, so it must not mark the pass as changed.
        if (count)
            m_Pass.changed = true;
        return;
    }
    for (size_t i = 0; i < count; ++i)
        m_Pass.Code(m_Stream, values[i]);
}

void BitStreamSerializer::Serialize(float* values, size_t count, float maxDelta)
{
    if (!m_Pass.newBaseline && !m_Pass.isReading)
    {
        m_Stream.WriteFloats(values, count);
        if (count)
            m_Pass.changed = true;
        return;
    }
    // Each element is compared on its own. With maxDelta 0.1, the values {1.0, 2.0} against a
    // baseline of {1.05, 2.5} cost a 0 bit for the first and a 1 bit plus the float for the
    // second. The first keeps 1.05 as its record, so slow drift adds up against it until it is
    // sent.
    for (size_t i = 0; i < count; ++i)
        m_Pass.Code(m_Stream, values[i], maxDelta);
}

// The plain write of a vector or a rotation is one run of floats.
void BitStreamSerializer::Serialize(Vector3f& value, float maxDelta)
{
    if (!m_Pass.newBaseline && !m_Pass.isReading)
    {
        NetKit::BitStream::Writer writer(m_Stream, 3 * 32);
        writer.WriteFloat(value.x);
        writer.WriteFloat(value.y);
        writer.WriteFloat(value.z);
        m_Pass.changed = true;
        return;
    }
    m_Pass.Code(m_Stream, value.x, maxDelta);
    m_Pass.Code(m_Stream, value.y, maxDelta);
    m_Pass.Code(m_Stream, value.z, maxDelta);
}

void BitStreamSerializer::Serialize(Quaternionf& value, float maxDelta)
{
    if (!m_Pass.newBaseline && !m_Pass.isReading)
    {
        NetKit::BitStream::Writer writer(m_Stream, 4 * 32);
        writer.WriteFloat(value.x);
        writer.WriteFloat(value.y);
        writer.WriteFloat(value.z);
        writer.WriteFloat(value.w);
        m_Pass.changed = true;
        return;
    }
    // The components are coded separately, so after a small turn the reader may hold some new
    // components beside others from the baseline.
    m_Pass.Code(m_Stream, value.x, maxDelta);
    m_Pass.Code(m_Stream, value.y, maxDelta);
    m_Pass.Code(m_Stream, value.z, maxDelta);
    m_Pass.Code(m_Stream, value.w, maxDelta);
}

void BitStreamSerializer::SerializeState(Vector3f& first, Quaternionf& rotation, Vector3f& second, float vectorMaxDelta,
                                         float rotationMaxDelta)
{
    if (!m_Pass.newBaseline && !m_Pass.isReading)
    {
        // The order must match the separate Serialize calls below, because a reader takes the same
        // floats through them.
        const float run[10] = {first.x,    first.y,    first.z,  rotation.x, rotation.y,
                               rotation.z, rotation.w, second.x, second.y,   second.z};
        m_Stream.WriteFloats(run, 10);
        m_Pass.changed = true;
        return;
    }
    Serialize(first, vectorMaxDelta);
    Serialize(rotation, rotationMaxDelta);
    Serialize(second, vectorMaxDelta);
}

void BitStreamSerializer::SerializeState(Vector3f& first, Quaternionf& rotation, Vector3f& second, Vector3f& third,
                                         float vectorMaxDelta, float rotationMaxDelta)
{
    if (!m_Pass.newBaseline && !m_Pass.isReading)
    {
        const float run[13] = {first.x,  first.y,  first.z,  rotation.x, rotation.y, rotation.z, rotation.w,
                               second.x, second.y, second.z, third.x,    third.y,    third.z};
        m_Stream.WriteFloats(run, 13);
        m_Pass.changed = true;
        return;
    }
    Serialize(first, vectorMaxDelta);
    Serialize(rotation, rotationMaxDelta);
    Serialize(second, vectorMaxDelta);
    Serialize(third, vectorMaxDelta);
}

void BitStreamSerializer::Serialize(NetworkViewID& value)
{
    // The baseline keeps this type as raw bytes copied with memcpy, so NetworkViewID has to stay
    // trivially copyable.
    m_Pass.SerializeValue(
        m_Stream, value, [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; },
        [](NetKit::BitStream& stream, const NetworkViewID& v) { v.Write(stream); },
        [](NetKit::BitStream& stream, NetworkViewID& v)
        {
            // Read into a temporary, so that a read failing halfway leaves the caller's value
            // whole.
            NetworkViewID read;
            if (!read.Read(stream))
                return false;
            v = read;
            return true;
        });
}

void BitStreamSerializer::Serialize(std::string& value)
{
    NetKit::StringCompressor& compressor = NetKit::StringCompressor::Instance();
    if (!m_Pass.newBaseline)
    {
        if (m_Pass.isReading)
        {
            // A text that does not decode leaves the variable empty.
            std::string text;
            compressor.DecodeString(text, kStringLimit, m_Stream);
            value = text;
        }
        else
        {
            compressor.EncodeString(value, kStringLimit, m_Stream);
            m_Pass.changed = true;
        }
        return;
    }
    const std::string p = m_Pass.TakeBaselineString();
    if (m_Pass.isReading)
    {
        bool flag = false;
        std::string text;
        if (m_Stream.ReadBit(flag) && flag && compressor.DecodeString(text, kStringLimit, m_Stream))
            value = text;
        else
            value = p;
        // Recorded whether the text came from the stream or from the baseline, so that the next
        // pass finds a text at this place either way.
        m_Pass.RecordString(value);
    }
    else if (value == p)
    {
        m_Stream.Write0();
        m_Pass.RecordString(p);
    }
    else
    {
        m_Stream.Write1();
        // The limit of 4096 leaves 4095 bytes of text: a 5000-byte value is recorded below as its
        // first 4095.
        compressor.EncodeString(value, kStringLimit, m_Stream);
        // What the receiver holds is the text as the compressor kept it.
        m_Pass.RecordString(value.substr(0, kStringLimit - 1));
        m_Pass.changed = true;
    }
}

// Sends neither a length nor a changed bit and moves neither baseline position, so a buffer can
// stand between delta-coded values without shifting their records.
void BitStreamSerializer::Serialize(uint8_t* data, size_t length)
{
    if (m_Pass.isReading)
    {
        if (!m_Stream.ReadBytes(data, length))
            m_Pass.ok = false;
    }
    else
    {
        m_Stream.WriteBytes(data, length);
        m_Pass.changed = true;
    }
}
