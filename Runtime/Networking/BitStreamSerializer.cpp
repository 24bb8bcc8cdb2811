#include "Runtime/Networking/BitStreamSerializer.h"

#include <cmath>
#include <cstring>

#include "Platform/Network/NetBitStream.h"

void BitStreamSerializer::WriteFresh(uint32_t bits)
{
    m_Stream.WriteUInt32Fresh(m_Cursor, bits);
    m_Changed = true;
}

// A record past the baseline's end reads as zero; the position still moves
// on by the record's size.
template <class T> T BitStreamSerializer::TakeBaseline()
{
    T value{};
    if (m_BaselineRead + sizeof(T) <= m_BaselineSize)
        std::memcpy(&value, m_Baseline + m_BaselineRead, sizeof(T));
    m_BaselineRead += sizeof(T);
    return value;
}

std::string BitStreamSerializer::TakeBaselineString()
{
    const int32_t length = TakeBaseline<int32_t>();
    if (length <= 0)
        return std::string();
    const size_t start = m_BaselineRead;
    m_BaselineRead += (size_t)length;
    if (start + (size_t)length > m_BaselineSize)
        return std::string();
    return std::string((const char*)m_Baseline + start, (size_t)length);
}

void BitStreamSerializer::Record(const void* data, size_t size)
{
    if (!m_NewBaseline)
        return;
    if (m_NewBaseline->size() < m_NewBaselineWrite + size)
        m_NewBaseline->resize(m_NewBaselineWrite + size);
    std::memcpy(m_NewBaseline->data() + m_NewBaselineWrite, data, size);
    m_NewBaselineWrite += size;
}

void BitStreamSerializer::RecordString(const std::string& value)
{
    const int32_t length = (int32_t)value.size();
    Record(&length, 4);
    Record(value.data(), value.size());
}

// The shared shape of every value but bool. Without a baseline: the plain
// encoding (every write is a change; a failed read keeps the variable).
// With one: the previous value p is taken from the baseline, the writer
// sends a 0 bit when the value is the same as p, else a 1 bit and the
// value; the reader takes p or the value by that bit. The result (p when
// unchanged) becomes this pass's record.
template <class T, class Same, class Write, class Read>
void BitStreamSerializer::SerializeValue(T& value, Same same, Write write, Read read)
{
    if (!m_NewBaseline)
    {
        if (m_IsReading)
        {
            if (!read(value))
                m_Ok = false;
        }
        else
        {
            write(value);
            m_Changed = true;
        }
        return;
    }
    const T p = TakeBaseline<T>();
    if (m_IsReading)
    {
        bool flag = false;
        if (!m_Stream.ReadBit(flag))
        {
            m_Ok = false;
            value = p;
        }
        else if (!flag)
            value = p;
        else if (!read(value))
        {
            m_Ok = false;
            value = p;
        }
        Record(&value, sizeof(T));
    }
    else if (same(value, p))
    {
        m_Stream.Write0();
        Record(&p, sizeof(T));
    }
    else
    {
        m_Stream.Write1();
        write(value);
        Record(&value, sizeof(T));
        m_Changed = true;
    }
}

void BitStreamSerializer::Serialize(bool& value)
{
    uint8_t previous = 0;
    if (m_NewBaseline)
        previous = TakeBaseline<uint8_t>();
    if (m_IsReading)
    {
        bool bit = false;
        if (m_Stream.ReadBit(bit))
            value = bit;
        else
            m_Ok = false;
    }
    else
    {
        m_Stream.WriteBit(value);
        // Without a baseline every write is a change.
        if (!m_NewBaseline || (previous != 0) != value)
            m_Changed = true;
    }
    const uint8_t record = value ? 1 : 0;
    Record(&record, 1);
}

void BitStreamSerializer::Serialize(char& value)
{
    SerializeValue(
        value, [](char a, char b) { return a == b; }, [this](char v) { m_Stream.WriteUInt8((uint8_t)v); },
        [this](char& v)
        {
            uint8_t b;
            if (!m_Stream.ReadUInt8(b))
                return false;
            v = (char)b;
            return true;
        });
}

void BitStreamSerializer::Serialize(short& value)
{
    SerializeValue(
        value, [](short a, short b) { return a == b; }, [this](short v) { m_Stream.WriteUInt16((uint16_t)v); },
        [this](short& v)
        {
            uint16_t b;
            if (!m_Stream.ReadUInt16(b))
                return false;
            v = (short)b;
            return true;
        });
}

void BitStreamSerializer::SerializeCoded(int& value)
{
    SerializeValue(
        value, [](int a, int b) { return a == b; }, [this](int v) { m_Stream.WriteUInt32((uint32_t)v); },
        [this](int& v)
        {
            uint32_t b;
            if (!m_Stream.ReadUInt32(b))
                return false;
            v = (int)b;
            return true;
        });
}

void BitStreamSerializer::SerializeCoded(float& value, float maxDelta)
{
    // Strictly inside maxDelta counts as unchanged; a NaN difference does not.
    SerializeValue(
        value, [maxDelta](float v, float p) { return std::fabs(v - p) < maxDelta; },
        [this](float v) { m_Stream.WriteFloat(v); }, [this](float& v) { return m_Stream.ReadFloat(v); });
}

void BitStreamSerializer::Serialize(int* values, size_t count)
{
    if (!m_NewBaseline && !m_IsReading)
    {
        static_assert(sizeof(int) == sizeof(uint32_t), "an int is sent as 32 bits");
        m_Stream.WriteUInt32s(reinterpret_cast<const uint32_t*>(values), count);
        if (count)
            m_Changed = true;
        return;
    }
    for (size_t i = 0; i < count; ++i)
        SerializeCoded(values[i]);
}

void BitStreamSerializer::Serialize(float* values, size_t count, float maxDelta)
{
    if (!m_NewBaseline && !m_IsReading)
    {
        m_Stream.WriteFloats(values, count);
        if (count)
            m_Changed = true;
        return;
    }
    for (size_t i = 0; i < count; ++i)
        SerializeCoded(values[i], maxDelta);
}

// The plain write of a vector or a rotation is one run of floats.
void BitStreamSerializer::Serialize(Vector3f& value, float maxDelta)
{
    if (!m_NewBaseline && !m_IsReading)
    {
        NetKit::BitStream::Writer writer(m_Stream, 3 * 32);
        writer.WriteFloat(value.x);
        writer.WriteFloat(value.y);
        writer.WriteFloat(value.z);
        m_Changed = true;
        return;
    }
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
}

void BitStreamSerializer::Serialize(Quaternionf& value, float maxDelta)
{
    if (!m_NewBaseline && !m_IsReading)
    {
        NetKit::BitStream::Writer writer(m_Stream, 4 * 32);
        writer.WriteFloat(value.x);
        writer.WriteFloat(value.y);
        writer.WriteFloat(value.z);
        writer.WriteFloat(value.w);
        m_Changed = true;
        return;
    }
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

void BitStreamSerializer::SerializeState(Vector3f& first, Quaternionf& rotation, Vector3f& second, float vectorMaxDelta,
                                         float rotationMaxDelta)
{
    if (!m_NewBaseline && !m_IsReading)
    {
        const float run[10] = {first.x,    first.y,    first.z,  rotation.x, rotation.y,
                               rotation.z, rotation.w, second.x, second.y,   second.z};
        m_Stream.WriteFloats(run, 10);
        m_Changed = true;
        return;
    }
    Serialize(first, vectorMaxDelta);
    Serialize(rotation, rotationMaxDelta);
    Serialize(second, vectorMaxDelta);
}

void BitStreamSerializer::SerializeState(Vector3f& first, Quaternionf& rotation, Vector3f& second, Vector3f& third,
                                         float vectorMaxDelta, float rotationMaxDelta)
{
    if (!m_NewBaseline && !m_IsReading)
    {
        const float run[13] = {first.x,  first.y,  first.z,  rotation.x, rotation.y, rotation.z, rotation.w,
                               second.x, second.y, second.z, third.x,    third.y,    third.z};
        m_Stream.WriteFloats(run, 13);
        m_Changed = true;
        return;
    }
    Serialize(first, vectorMaxDelta);
    Serialize(rotation, rotationMaxDelta);
    Serialize(second, vectorMaxDelta);
    Serialize(third, vectorMaxDelta);
}

void BitStreamSerializer::Serialize(NetworkViewID& value)
{
    SerializeValue(
        value, [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; },
        [this](const NetworkViewID& v) { v.Write(m_Stream); },
        [this](NetworkViewID& v)
        {
            NetworkViewID read;
            if (!read.Read(m_Stream))
                return false;
            v = read;
            return true;
        });
}

void BitStreamSerializer::Serialize(std::string& value)
{
    NetKit::StringCompressor& compressor = NetKit::StringCompressor::Instance();
    if (!m_NewBaseline)
    {
        if (m_IsReading)
        {
            // A text that does not decode leaves the variable empty.
            std::string text;
            compressor.DecodeString(text, kStringLimit, m_Stream);
            value = text;
        }
        else
        {
            compressor.EncodeString(value, kStringLimit, m_Stream);
            m_Changed = true;
        }
        return;
    }
    const std::string p = TakeBaselineString();
    if (m_IsReading)
    {
        bool flag = false;
        std::string text;
        if (m_Stream.ReadBit(flag) && flag && compressor.DecodeString(text, kStringLimit, m_Stream))
            value = text;
        else
            value = p;
        RecordString(value);
    }
    else if (value == p)
    {
        m_Stream.Write0();
        RecordString(p);
    }
    else
    {
        m_Stream.Write1();
        compressor.EncodeString(value, kStringLimit, m_Stream);
        // What the receiver holds is the text as the compressor kept it.
        RecordString(value.substr(0, kStringLimit - 1));
        m_Changed = true;
    }
}

void BitStreamSerializer::Serialize(uint8_t* data, size_t length)
{
    if (m_IsReading)
    {
        if (!m_Stream.ReadBytes(data, length))
            m_Ok = false;
    }
    else
    {
        m_Stream.WriteBytes(data, length);
        m_Changed = true;
    }
}
