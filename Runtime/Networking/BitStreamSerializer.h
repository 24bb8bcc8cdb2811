#pragma once
// One set of serialise operations for both directions over the kit's bit
// stream: writing appends each value, reading puts it back into the same
// variable. With a new-baseline vector the values are delta-coded against
// the previous pass's baseline (an unchanged value costs one 0 bit), and
// this pass's values are recorded as the next baseline.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Network/NetBitStream.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Networking/NetworkViewID.h"

class BitStreamSerializer
{
public:
    // Strings keep at most this many bytes less one.
    static const int kStringLimit = 4096;

    // Inline, so that a serializer on the caller's stack stays its own (its
    // cursor can then live in registers across the caller's writes).
    BitStreamSerializer(NetKit::BitStream& stream, bool isReading) : m_Stream(stream), m_PlainWrite(!isReading)
    {
        m_Pass.isReading = isReading;
    }
    BitStreamSerializer(NetKit::BitStream& stream, std::vector<uint8_t>* newBaseline, const uint8_t* baseline,
                        size_t baselineSize, bool isReading)
        : m_Stream(stream), m_PlainWrite(!newBaseline && !isReading)
    {
        m_Pass.baseline = baseline;
        m_Pass.baselineSize = baseline ? baselineSize : 0;
        m_Pass.newBaseline = newBaseline;
        m_Pass.isReading = isReading;
    }

    bool IsReading() const { return m_Pass.isReading; }
    bool IsWriting() const { return !m_Pass.isReading; }
    bool HasChanged() const { return m_Pass.changed; }
    bool IsOk() const { return m_Pass.ok; }
    NetKit::BitStream& GetStream() { return m_Stream; }

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(short& value);
    // The plain write of an int or a float (no baseline) is inline: state
    // streams are mostly these, written one after another, so they go
    // through a cursor of the stream's that the serializer keeps. Their
    // other paths are inline too (below), so these calls never hand out
    // the serializer's address.
    void Serialize(int& value)
    {
        if (__builtin_expect(m_PlainWrite, 1))
        {
            WriteHeld((uint32_t)value);
            return;
        }
        m_Pass.Code(m_Stream, value);
    }
    void Serialize(float& value, float maxDelta)
    {
        if (__builtin_expect(m_PlainWrite, 1))
        {
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            WriteHeld(bits);
            return;
        }
        m_Pass.Code(m_Stream, value, maxDelta);
    }
    // A run of values, as one Serialize of each in turn; the plain write
    // sends the run in one pass.
    void Serialize(int* values, size_t count);
    void Serialize(float* values, size_t count, float maxDelta);
    void Serialize(Vector3f& value, float maxDelta);
    void Serialize(Quaternionf& value, float maxDelta);
    // A view's synchronised state, as one Serialize of each part in turn,
    // vectors with `vectorMaxDelta` and the rotation with
    // `rotationMaxDelta`: a transform's (position, rotation, scale) and a
    // body's (position, rotation, velocity, angular velocity). The plain
    // write sends all their floats as one run.
    void SerializeState(Vector3f& first, Quaternionf& rotation, Vector3f& second, float vectorMaxDelta,
                        float rotationMaxDelta);
    void SerializeState(Vector3f& first, Quaternionf& rotation, Vector3f& second, Vector3f& third, float vectorMaxDelta,
                        float rotationMaxDelta);
    void Serialize(NetworkViewID& value);
    void Serialize(std::string& value);
    // A buffer whose length both sides know; never delta-coded.
    void Serialize(uint8_t* data, size_t length);

private:
    // Everything of a pass but the plain writes' cursor: the baselines, the
    // position in them and the pass's flags. Its int and float paths are
    // inline and the rest take only the stream's, a vector's or the pass's
    // own address: were the serializer's address handed out of line from
    // the inline writes, a serializer on the caller's stack would live in
    // memory, and every plain write would load and store its cursor there.
    struct Pass
    {
        const uint8_t* baseline = nullptr;
        size_t baselineSize = 0;
        size_t baselineRead = 0;
        std::vector<uint8_t>* newBaseline = nullptr;
        size_t newBaselineWrite = 0;
        bool changed = false;
        bool isReading = false;
        bool ok = true;

        template <class T> T TakeBaseline();
        std::string TakeBaselineString();
        void Record(const void* data, size_t size);
        static void GrowRecord(std::vector<uint8_t>& record, size_t size);
        void RecordString(const std::string& value);
        // The delta-coded write or the read of one value.
        void Code(NetKit::BitStream& stream, int& value);
        void Code(NetKit::BitStream& stream, float& value, float maxDelta);
        template <class T, class Same, class Write, class Read>
        void SerializeValue(NetKit::BitStream& stream, T& value, Same same, Write write, Read read);
    };

    // A plain write through the kept cursor. Only the first write of a
    // cursor (or one the stream made stale) marks the pass changed: a held
    // cursor has written before.
    void WriteHeld(uint32_t bits)
    {
        if (__builtin_expect(!m_Stream.IsHeld(m_Cursor), 0))
        {
            m_Cursor = m_Stream.TakeHeld();
            m_Pass.changed = true;
            if (!m_Stream.IsHeld(m_Cursor))
            {
                m_Stream.WriteUInt32(bits);
                return;
            }
        }
        m_Stream.AppendHeld(m_Cursor, bits);
    }
    NetKit::BitStream& m_Stream;
    NetKit::BitStream::HeldCursor m_Cursor;
    Pass m_Pass;
    // Writing without a baseline: the one test of the inline writes.
    bool m_PlainWrite;
};

// The delta-coded and reading paths of an int or a float are inline too, so
// that no path of those calls hands out the serializer's address.
// A record past the baseline's end reads as zero; the position still moves
// on by the record's size.
template <class T> inline T BitStreamSerializer::Pass::TakeBaseline()
{
    T value{};
    if (baselineRead + sizeof(T) <= baselineSize)
        std::memcpy(&value, baseline + baselineRead, sizeof(T));
    baselineRead += sizeof(T);
    return value;
}

inline void BitStreamSerializer::Pass::Record(const void* data, size_t size)
{
    if (!newBaseline)
        return;
    if (newBaseline->size() < newBaselineWrite + size)
        GrowRecord(*newBaseline, newBaselineWrite + size);
    std::memcpy(newBaseline->data() + newBaselineWrite, data, size);
    newBaselineWrite += size;
}

// The shared shape of every value but bool. Without a baseline: the plain
// encoding (every write is a change; a failed read keeps the variable).
// With one: the previous value p is taken from the baseline, the writer
// sends a 0 bit when the value is the same as p, else a 1 bit and the
// value; the reader takes p or the value by that bit. The result (p when
// unchanged) becomes this pass's record.
template <class T, class Same, class Write, class Read>
inline void BitStreamSerializer::Pass::SerializeValue(NetKit::BitStream& stream, T& value, Same same, Write write,
                                                      Read read)
{
    if (!newBaseline)
    {
        if (isReading)
        {
            if (!read(stream, value))
                ok = false;
        }
        else
        {
            write(stream, value);
            changed = true;
        }
        return;
    }
    const T p = TakeBaseline<T>();
    if (isReading)
    {
        bool flag = false;
        if (!stream.ReadBit(flag))
        {
            ok = false;
            value = p;
        }
        else if (!flag)
            value = p;
        else if (!read(stream, value))
        {
            ok = false;
            value = p;
        }
        Record(&value, sizeof(T));
    }
    else if (same(value, p))
    {
        stream.Write0();
        Record(&p, sizeof(T));
    }
    else
    {
        stream.Write1();
        write(stream, value);
        Record(&value, sizeof(T));
        changed = true;
    }
}

inline void BitStreamSerializer::Pass::Code(NetKit::BitStream& stream, int& value)
{
    SerializeValue(
        stream, value, [](int a, int b) { return a == b; },
        [](NetKit::BitStream& s, int v) { s.WriteUInt32((uint32_t)v); },
        [](NetKit::BitStream& s, int& v)
        {
            uint32_t b;
            if (!s.ReadUInt32(b))
                return false;
            v = (int)b;
            return true;
        });
}

inline void BitStreamSerializer::Pass::Code(NetKit::BitStream& stream, float& value, float maxDelta)
{
    // Strictly inside maxDelta counts as unchanged; a NaN difference does not.
    SerializeValue(
        stream, value, [maxDelta](float v, float p) { return std::fabs(v - p) < maxDelta; },
        [](NetKit::BitStream& s, float v) { s.WriteFloat(v); },
        [](NetKit::BitStream& s, float& v) { return s.ReadFloat(v); });
}
