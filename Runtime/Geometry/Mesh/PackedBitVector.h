#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Serialize/SerializeTraits.h"

// A sequence of small values stored as bit fields with no padding: item i
// takes bits i * b to i * b + b - 1, bit 0 of a value first, byte by byte
// from the least significant bit.

// Integer form.
struct PackedIntVector
{
    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;

    void PackInts(const uint32_t* values, uint32_t count);
    void PackUInt16(const uint16_t* values, uint32_t count);
    // All m_NumItems items; the destination holds at least that many.
    void UnpackInts(uint32_t* destination) const;
    void UnpackUInt16(uint16_t* destination) const;
    // False when the stored bit size or byte count cannot hold the items.
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Float form: values quantised to b bits between m_Start and m_Start + m_Range.
struct PackedFloatVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;

    // Reads chunkCount chunks, chunkStride bytes apart, of itemsPerChunk
    // floats each.
    void PackFloats(const float* source, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                    bool adjustBitSize);
    // Writes chunkCount chunks (-1: m_NumItems / itemsPerChunk) starting at
    // packed item firstItem.
    void UnpackFloats(float* destination, int itemsPerChunk, int chunkStride, int firstItem, int chunkCount) const;
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Quaternion form: one unit quaternion in 32 bits (index of the largest
// component, its sign, the other three in 9, 10 and 10 bits).
struct PackedQuatVector
{
    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;

    // Quaternions as 4 floats x, y, z, w.
    void PackQuats(const float* quats, uint32_t count);
    void UnpackQuats(float* destination) const;
    bool IsConsistent() const { return uint64_t(m_NumItems) * 4 <= m_Data.size(); }

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Align();
    }
};

// Bits needed for values up to maxValue: its integer bit length, 0 for 0
// and 32 for 2^32 - 1.
int BitLengthOf(uint32_t maxValue);
