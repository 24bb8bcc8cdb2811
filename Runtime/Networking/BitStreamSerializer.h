#pragma once
// One set of serialise operations for both directions over the kit's bit
// stream: writing appends each value, reading puts it back into the same
// variable. With a new-baseline vector the values are delta-coded against
// the previous pass's baseline (an unchanged value costs one 0 bit), and
// this pass's values are recorded as the next baseline.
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
    BitStreamSerializer(NetKit::BitStream& stream, bool isReading)
        : m_Stream(stream), m_IsReading(isReading), m_PlainWrite(!isReading)
    {
    }
    BitStreamSerializer(NetKit::BitStream& stream, std::vector<uint8_t>* newBaseline, const uint8_t* baseline,
                        size_t baselineSize, bool isReading)
        : m_Stream(stream), m_Baseline(baseline), m_BaselineSize(baseline ? baselineSize : 0),
          m_NewBaseline(newBaseline), m_IsReading(isReading), m_PlainWrite(!newBaseline && !isReading)
    {
    }

    bool IsReading() const { return m_IsReading; }
    bool IsWriting() const { return !m_IsReading; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    NetKit::BitStream& GetStream() { return m_Stream; }

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(short& value);
    // The plain write of an int or a float (no baseline) is inline: state
    // streams are mostly these, written one after another, so they go
    // through a cursor of the stream's that the serializer keeps.
    void Serialize(int& value)
    {
        if (m_PlainWrite)
        {
            WriteHeld((uint32_t)value);
            return;
        }
        SerializeCoded(value);
    }
    void Serialize(float& value, float maxDelta)
    {
        if (m_PlainWrite)
        {
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            WriteHeld(bits);
            return;
        }
        SerializeCoded(value, maxDelta);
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
    // A plain write through the kept cursor. Only the first write of a
    // cursor (or one the stream made stale) marks the pass changed: a held
    // cursor has written before.
    void WriteHeld(uint32_t bits)
    {
        if (__builtin_expect(!m_Stream.IsHeld(m_Cursor), 0))
            return WriteFresh(bits);
        m_Stream.AppendHeld(m_Cursor, bits);
    }
    void WriteFresh(uint32_t bits);
    void SerializeCoded(int& value);
    void SerializeCoded(float& value, float maxDelta);
    template <class T> T TakeBaseline();
    std::string TakeBaselineString();
    void Record(const void* data, size_t size);
    void RecordString(const std::string& value);
    template <class T, class Same, class Write, class Read>
    void SerializeValue(T& value, Same same, Write write, Read read);

    NetKit::BitStream& m_Stream;
    NetKit::BitStream::HeldCursor m_Cursor;
    const uint8_t* m_Baseline = nullptr;
    size_t m_BaselineSize = 0;
    size_t m_BaselineRead = 0;
    std::vector<uint8_t>* m_NewBaseline = nullptr;
    size_t m_NewBaselineWrite = 0;
    bool m_Changed = false;
    bool m_IsReading;
    // Writing without a baseline: the one test of the inline writes.
    bool m_PlainWrite;
    bool m_Ok = true;
};
