#pragma once

#include <cstdint>

#include "Runtime/Kinvora/KinvoraMemory.h"
#include "Runtime/Kinvora/KinvoraTypes.h"

// Typed value storage of the animator: every animated or read value lives in
// one of six arrays of a ValueArray; a ValueArrayConstant says which value
// (by identifier) lives at which index of which array.
namespace kinvora
{
// Value type codes of ValueConstant::m_Type. Types without storage (2, 5,
// 10 and any other) have no array; 10 is the type of a new entry.
enum ValueType
{
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kLastType = 10
};

struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_TypeID = 0;
    uint32_t m_Type = kLastType;
    uint32_t m_Index = 0;
    static const char* TypeName() { return "ValueConstant"; }
    template <class C> void Transfer(C& c)
    {
        c.Field(m_ID, "m_ID");
        c.Field(m_TypeID, "m_TypeID");
        c.Field(m_Type, "m_Type");
        c.Field(m_Index, "m_Index");
    }
};

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;
    static const char* TypeName() { return "ValueArrayConstant"; }
    template <class C> void Transfer(C& c) { c.Array(m_Count, m_ValueArray, "m_ValueArray"); }
};

struct ValueArray
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<float4> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float4> m_ScaleValues;
    static const char* TypeName() { return "ValueArray"; }
    template <class C> void Transfer(C& c)
    {
        c.Array(m_BoolCount, m_BoolValues, "m_BoolValues");
        c.AlignStream();
        c.Array(m_IntCount, m_IntValues, "m_IntValues");
        c.Array(m_FloatCount, m_FloatValues, "m_FloatValues");
        c.Array(m_PositionCount, m_PositionValues, "m_PositionValues");
        c.Array(m_QuaternionCount, m_QuaternionValues, "m_QuaternionValues");
        c.Array(m_ScaleCount, m_ScaleValues, "m_ScaleValues");
    }
};

// One flag per value: whether the value at that index takes part.
struct ValueArrayMask
{
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<bool> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<bool> m_FloatValues;
    uint32_t m_PositionCount = 0;
    OffsetPtr<bool> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<bool> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<bool> m_ScaleValues;
    static const char* TypeName() { return "ValueArrayMask"; }
    template <class C> void Transfer(C& c)
    {
        c.Array(m_BoolCount, m_BoolValues, "m_BoolValues");
        c.Array(m_IntCount, m_IntValues, "m_IntValues");
        c.Array(m_FloatCount, m_FloatValues, "m_FloatValues");
        c.Array(m_PositionCount, m_PositionValues, "m_PositionValues");
        c.Array(m_QuaternionCount, m_QuaternionValues, "m_QuaternionValues");
        c.Array(m_ScaleCount, m_ScaleValues, "m_ScaleValues");
    }
};

// Element constructors: a head with no entries, and `count` entries of type
// 10 (null for 0 or when the allocator gives none).
ValueArrayConstant* AllocateValueArrayConstant(memory::Allocator& allocator, uint32_t alignment);
ValueConstant* AllocateValueConstantArray(memory::Allocator& allocator, uint32_t count, uint32_t alignment);

// Constants.
void InitValueArrayConstant(ValueArrayConstant* constant, uint32_t type, uint32_t count, memory::Allocator& allocator);
ValueArrayConstant* CreateValueArrayConstantOfType(uint32_t type, uint32_t count, memory::Allocator& allocator);
ValueArrayConstant* CreateValueArrayConstant(const uint32_t* types, uint32_t count, memory::Allocator& allocator);
// Null when `count` exceeds the source's entries.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t count,
                                           memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

// The stored-data check run once when a constant and its values meet (at
// bind or load): every entry of a storage type indexes inside its array.
bool ValueArrayConstantFits(const ValueArrayConstant& constant, const ValueArray& values);
// Every map entry is -1 or an entry of `target` (`count` entries).
bool ValueIndexMapFits(const int32_t* map, uint32_t count, const ValueArrayConstant& target);

// Well-known value names (103 entries) and their CRC-32 ids.
enum
{
    kWellKnownValueCount = 103,
    kGravityWeightValue = 43
};
struct WellKnownValue
{
    uint32_t m_ID;
    const char* m_Name;
};
const WellKnownValue* GetWellKnownValueIDs();
uint32_t GetWellKnownValueID(uint32_t index);

// Value arrays.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);
void ValueArrayCopy(const ValueArray& source, ValueArray& destination);
void CopyValuesFromIndexMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                            const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                            const int32_t* map);
void CopyValuesToIndexMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                          const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                          const int32_t* map);
void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);

// Masks.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
void SetValueArrayMask(ValueArrayMask& mask, bool value);
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void OrValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void InvertValueArrayMask(ValueArrayMask& mask);
} // namespace kinvora
