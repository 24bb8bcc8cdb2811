#include "Runtime/Kinvora/ValueArray.h"

#include <mutex>

#include "Runtime/Kinvora/Crc32.h"

namespace kinvora
{
ValueArrayConstant* AllocateValueArrayConstant(memory::Allocator& allocator, uint32_t alignment)
{
    return memory::Construct<ValueArrayConstant>(allocator, alignment);
}

ValueConstant* AllocateValueConstantArray(memory::Allocator& allocator, uint32_t count, uint32_t alignment)
{
    return memory::ConstructArray<ValueConstant>(allocator, count, alignment);
}

namespace
{
// The storage kinds, in ValueArray's member order.
enum ValueKind
{
    kBoolKind,
    kIntKind,
    kFloatKind,
    kPositionKind,
    kQuaternionKind,
    kScaleKind,
    kKindCount,
    kNoKind = -1
};

int ValueArrayKindOf(uint32_t type)
{
    switch (type)
    {
    case kBoolType:
    case kTriggerType: return kBoolKind;
    case kIntType: return kIntKind;
    case kFloatType: return kFloatKind;
    case kPositionType: return kPositionKind;
    case kQuaternionType: return kQuaternionKind;
    case kScaleType: return kScaleKind;
    default: return kNoKind;
    }
}

uint32_t ValueArrayKindCount(const ValueArray& v, int kind)
{
    const uint32_t counts[kKindCount] = {v.m_BoolCount,     v.m_IntCount,        v.m_FloatCount,
                                         v.m_PositionCount, v.m_QuaternionCount, v.m_ScaleCount};
    return counts[kind];
}

// Copies one value of the kind between two arrays (indices trusted).
void ValueArrayCopyOne(const ValueArray& source, uint32_t from, ValueArray& destination, uint32_t to, int kind)
{
    switch (kind)
    {
    case kBoolKind: destination.m_BoolValues[to] = source.m_BoolValues[from] ? true : false; break;
    case kIntKind: destination.m_IntValues[to] = source.m_IntValues[from]; break;
    case kFloatKind: destination.m_FloatValues[to] = source.m_FloatValues[from]; break;
    case kPositionKind: destination.m_PositionValues[to] = source.m_PositionValues[from]; break;
    case kQuaternionKind: destination.m_QuaternionValues[to] = source.m_QuaternionValues[from]; break;
    case kScaleKind: destination.m_ScaleValues[to] = source.m_ScaleValues[from]; break;
    default: break;
    }
}

template <class T> bool ValueArrayAllocateKind(uint32_t count, OffsetPtr<T>& link, uint32_t alignment,
                                               memory::Allocator& allocator)
{
    if (count == 0)
        return true;
    T* elements = memory::ConstructArray<T>(allocator, count, alignment);
    return elements && link.Set(elements);
}

template <class T> void ValueArrayFreeKind(OffsetPtr<T>& link, memory::Allocator& allocator)
{
    if (!link.IsNull())
        allocator.Deallocate(link.Get());
    link.Set(nullptr);
}

// Counts the entries of each storage kind (bools only when asked).
void ValueArrayCountKinds(const ValueArrayConstant* constant, bool withBools, uint32_t (&counts)[kKindCount])
{
    for (uint32_t& c : counts)
        c = 0;
    const ValueConstant* entries = constant ? constant->m_ValueArray.Get() : nullptr;
    for (uint32_t i = 0; entries && i < constant->m_Count; ++i)
    {
        const int kind = ValueArrayKindOf(entries[i].m_Type);
        if (kind != kNoKind && (withBools || kind != kBoolKind))
            ++counts[kind];
    }
}

// Allocates the six arrays of a value array or mask (both have the same
// members) and sets their counts; false when an allocation failed.
template <class Record>
bool ValueArrayAllocateKinds(Record& record, const uint32_t (&counts)[kKindCount],
                             const uint32_t (&alignments)[kKindCount], memory::Allocator& allocator)
{
    if (!ValueArrayAllocateKind(counts[kBoolKind], record.m_BoolValues, alignments[kBoolKind], allocator) ||
        !ValueArrayAllocateKind(counts[kIntKind], record.m_IntValues, alignments[kIntKind], allocator) ||
        !ValueArrayAllocateKind(counts[kFloatKind], record.m_FloatValues, alignments[kFloatKind], allocator) ||
        !ValueArrayAllocateKind(counts[kPositionKind], record.m_PositionValues, alignments[kPositionKind], allocator) ||
        !ValueArrayAllocateKind(counts[kQuaternionKind], record.m_QuaternionValues, alignments[kQuaternionKind],
                                allocator) ||
        !ValueArrayAllocateKind(counts[kScaleKind], record.m_ScaleValues, alignments[kScaleKind], allocator))
        return false;
    record.m_BoolCount = counts[kBoolKind];
    record.m_IntCount = counts[kIntKind];
    record.m_FloatCount = counts[kFloatKind];
    record.m_PositionCount = counts[kPositionKind];
    record.m_QuaternionCount = counts[kQuaternionKind];
    record.m_ScaleCount = counts[kScaleKind];
    return true;
}

template <class Record> void ValueArrayFreeKinds(Record* record, memory::Allocator& allocator)
{
    if (!record)
        return;
    ValueArrayFreeKind(record->m_BoolValues, allocator);
    ValueArrayFreeKind(record->m_IntValues, allocator);
    ValueArrayFreeKind(record->m_FloatValues, allocator);
    ValueArrayFreeKind(record->m_PositionValues, allocator);
    ValueArrayFreeKind(record->m_QuaternionValues, allocator);
    ValueArrayFreeKind(record->m_ScaleValues, allocator);
    allocator.Deallocate(record);
}

template <class T> void ValueArrayFill(T* elements, uint32_t count, const T& value)
{
    for (uint32_t i = 0; i < count; ++i)
        elements[i] = value;
}

// Applies `op` to each flag of the five masked kinds (bool flags are left
// out: masks made from constants have none).
template <class Op> void ValueArrayMaskEach(ValueArrayMask& destination, const ValueArrayMask* source, Op op)
{
    struct KindLinks
    {
        uint32_t count;
        bool* flags;
        uint32_t sourceCount;
        const bool* sourceFlags;
    };
    KindLinks kinds[5] = {
        {destination.m_IntCount, destination.m_IntValues.Get(), source ? source->m_IntCount : 0,
         source ? source->m_IntValues.Get() : nullptr},
        {destination.m_FloatCount, destination.m_FloatValues.Get(), source ? source->m_FloatCount : 0,
         source ? source->m_FloatValues.Get() : nullptr},
        {destination.m_PositionCount, destination.m_PositionValues.Get(), source ? source->m_PositionCount : 0,
         source ? source->m_PositionValues.Get() : nullptr},
        {destination.m_QuaternionCount, destination.m_QuaternionValues.Get(), source ? source->m_QuaternionCount : 0,
         source ? source->m_QuaternionValues.Get() : nullptr},
        {destination.m_ScaleCount, destination.m_ScaleValues.Get(), source ? source->m_ScaleCount : 0,
         source ? source->m_ScaleValues.Get() : nullptr},
    };
    for (KindLinks& k : kinds)
        for (uint32_t i = 0; i < k.count; ++i)
            k.flags[i] = op(k.flags[i], k.sourceFlags && i < k.sourceCount ? k.sourceFlags[i] : false);
}

const char* const kWellKnownValueNames[kWellKnownValueCount] = {
    "T",
    "Q",
    "S",
    "A",
    "B",
    "C",
    "D",
    "E",
    "X",
    "Y",
    "Z",
    "W",
    "Result",
    "Min",
    "Max",
    "Value",
    "MinMin",
    "MinMax",
    "MaxMin",
    "MaxMax",
    "In",
    "Out",
    "RangeA",
    "RangeB",
    "RangeC",
    "RangeD",
    "RangeE",
    "WeightA",
    "WeightB",
    "WeightC",
    "WeightD",
    "WeightE",
    "OutA",
    "OutB",
    "OutC",
    "OutD",
    "OutE",
    "Num",
    "Den",
    "Rem",
    "DampTime",
    "DeltaTime",
    "PreviousValue",
    "GravityWeight",
    "SrcRefX",
    "DstRefX",
    "SrcPivotX",
    "DstPivotX",
    "RefWeight",
    "PivotWeight",
    "XI",
    "XO",
    "Condition",
    "StateTime",
    "StateSpeed",
    "StateExitTime",
    "DoTransition",
    "NextStateStartTime",
    "TransitionDuration",
    "TransitionOffset",
    "TransitionStartTime",
    "StateMachineWeight",
    "TransitionTime",
    "BlendWeight",
    "StateWeight",
    "StabilizeFeet",
    "RootX",
    "LeftFoot.WeightT",
    "LeftFoot.WeightR",
    "RightFoot.WeightT",
    "RightFoot.WeightR",
    "ComputeSource",
    "LookAt",
    "LeftFootX",
    "RightFootX",
    "LeftFootSpeedT",
    "LeftFootSpeedQ",
    "RightFootSpeedT",
    "RightFootSpeedQ",
    "LeftFootStableT",
    "LeftFootStableQ",
    "RightFootStableT",
    "RightFootStableQ",
    "RootSpeedT",
    "RootSpeedQ",
    "RootStableT",
    "RootStableQ",
    "LeftFootProjX",
    "RightFootProjX",
    "PlantFeet",
    "LeftFootSafeX",
    "RightFootSafeX",
    "PositionX",
    "PositionY",
    "PositionZ",
    "QuaternionX",
    "QuaternionY",
    "QuaternionZ",
    "QuaternionW",
    "ScaleX",
    "ScaleY",
    "ScaleZ",
    "DynamicCurve",
};

WellKnownValue g_WellKnownValues[kWellKnownValueCount];
std::once_flag g_WellKnownValuesOnce;

void FillWellKnownValues()
{
    for (uint32_t i = 0; i < kWellKnownValueCount; ++i)
        g_WellKnownValues[i] = {StringToHash(kWellKnownValueNames[i]), kWellKnownValueNames[i]};
}
} // namespace

void InitValueArrayConstant(ValueArrayConstant* constant, uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    if (!constant)
        return;
    ValueConstant* entries = AllocateValueConstantArray(allocator, count, 4);
    if (!entries || !constant->m_ValueArray.Set(entries))
    {
        constant->m_Count = 0;
        constant->m_ValueArray.Set(nullptr);
        return;
    }
    constant->m_Count = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        entries[i].m_Type = type;
        entries[i].m_Index = i;
    }
}

ValueArrayConstant* CreateValueArrayConstantOfType(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = AllocateValueArrayConstant(allocator, 4);
    InitValueArrayConstant(constant, type, count, allocator);
    return constant;
}

ValueArrayConstant* CreateValueArrayConstant(const uint32_t* types, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = AllocateValueArrayConstant(allocator, 4);
    if (!constant || count == 0)
        return constant;
    ValueConstant* entries = AllocateValueConstantArray(allocator, count, 4);
    if (!entries || !constant->m_ValueArray.Set(entries))
    {
        allocator.Deallocate(entries);
        allocator.Deallocate(constant);
        return nullptr;
    }
    constant->m_Count = count;
    uint32_t next[kKindCount] = {};
    for (uint32_t i = 0; i < count; ++i)
    {
        entries[i].m_Type = types[i];
        int kind = ValueArrayKindOf(types[i]);
        entries[i].m_Index = kind == kNoKind ? 0 : next[kind]++;
    }
    return constant;
}

ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& source, uint32_t count,
                                           memory::Allocator& allocator)
{
    if (count > source.m_Count)
        return nullptr;
    ValueArrayConstant* constant = AllocateValueArrayConstant(allocator, 4);
    if (!constant || count == 0)
        return constant;
    ValueConstant* entries = AllocateValueConstantArray(allocator, count, 4);
    if (!entries || !constant->m_ValueArray.Set(entries))
    {
        allocator.Deallocate(entries);
        allocator.Deallocate(constant);
        return nullptr;
    }
    constant->m_Count = count;
    const ValueConstant* from = source.m_ValueArray.Get();
    for (uint32_t i = 0; i < count; ++i)
        entries[i] = from[i];
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (!constant)
        return;
    if (!constant->m_ValueArray.IsNull())
        allocator.Deallocate(constant->m_ValueArray.Get());
    allocator.Deallocate(constant);
}

int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (!constant)
        return -1;
    const ValueConstant* entries = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count && entries; ++i)
        if (entries[i].m_ID == id)
            return int32_t(i);
    return -1;
}

bool ValueArrayConstantFits(const ValueArrayConstant& constant, const ValueArray& values)
{
    const ValueConstant* entries = constant.m_ValueArray.Get();
    if (constant.m_Count && !entries)
        return false;
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        int kind = ValueArrayKindOf(entries[i].m_Type);
        if (kind != kNoKind && entries[i].m_Index >= ValueArrayKindCount(values, kind))
            return false;
    }
    return true;
}

bool ValueIndexMapFits(const int32_t* map, uint32_t count, const ValueArrayConstant& target)
{
    if (count && !map)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (map[i] < -1 || (map[i] >= 0 && uint32_t(map[i]) >= target.m_Count))
            return false;
    return true;
}

const WellKnownValue* GetWellKnownValueIDs()
{
    std::call_once(g_WellKnownValuesOnce, FillWellKnownValues);
    return g_WellKnownValues;
}

uint32_t GetWellKnownValueID(uint32_t index)
{
    return index < kWellKnownValueCount ? GetWellKnownValueIDs()[index].m_ID : 0;
}

ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    ValueArray* values = memory::Construct<ValueArray>(allocator, 4);
    if (!values)
        return nullptr;
    uint32_t counts[kKindCount];
    ValueArrayCountKinds(constant, true, counts);
    const uint32_t alignments[kKindCount] = {1, 4, 4, 16, 16, 16};
    if (!ValueArrayAllocateKinds(*values, counts, alignments, allocator))
    {
        DestroyValueArray(values, allocator);
        return nullptr;
    }
    ValueArrayFill(values->m_BoolValues.Get(), values->m_BoolCount, false);
    ValueArrayFill(values->m_IntValues.Get(), values->m_IntCount, 0);
    ValueArrayFill(values->m_FloatValues.Get(), values->m_FloatCount, 0.0f);
    ValueArrayFill(values->m_PositionValues.Get(), values->m_PositionCount, float4(0, 0, 0, 0));
    ValueArrayFill(values->m_QuaternionValues.Get(), values->m_QuaternionCount, float4(0, 0, 0, 1));
    ValueArrayFill(values->m_ScaleValues.Get(), values->m_ScaleCount, float4(1, 1, 1, 1));
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& allocator) { ValueArrayFreeKinds(values, allocator); }

void ValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    for (int kind = 0; kind < kKindCount; ++kind)
    {
        uint32_t a = ValueArrayKindCount(source, kind), b = ValueArrayKindCount(destination, kind);
        uint32_t n = a < b ? a : b;
        for (uint32_t i = 0; i < n; ++i)
            ValueArrayCopyOne(source, i, destination, i, kind);
    }
}

namespace
{
// One value from a source entry to a destination entry of the same type.
void ValueArrayCopyEntry(const ValueConstant& from, const ValueArray& sourceValues, const ValueConstant& to,
                         ValueArray& destinationValues)
{
    if (from.m_Type == to.m_Type)
        ValueArrayCopyOne(sourceValues, from.m_Index, destinationValues, to.m_Index, ValueArrayKindOf(to.m_Type));
}
} // namespace

void CopyValuesFromIndexMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                            const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                            const int32_t* map)
{
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
        if (map[i] >= 0)
            ValueArrayCopyEntry(sourceConstant.m_ValueArray[map[i]], sourceValues, destinationConstant.m_ValueArray[i],
                                destinationValues);
}

void CopyValuesToIndexMap(const ValueArrayConstant& sourceConstant, const ValueArray& sourceValues,
                          const ValueArrayConstant& destinationConstant, ValueArray& destinationValues,
                          const int32_t* map)
{
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
        if (map[i] >= 0)
            ValueArrayCopyEntry(sourceConstant.m_ValueArray[i], sourceValues, destinationConstant.m_ValueArray[map[i]],
                                destinationValues);
}

void ValueArrayCopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    struct MaskedKind
    {
        int kind;
        uint32_t flagCount;
        const bool* flags;
    };
    const MaskedKind order[] = {
        {kPositionKind, mask.m_PositionCount, mask.m_PositionValues.Get()},
        {kQuaternionKind, mask.m_QuaternionCount, mask.m_QuaternionValues.Get()},
        {kScaleKind, mask.m_ScaleCount, mask.m_ScaleValues.Get()},
        {kFloatKind, mask.m_FloatCount, mask.m_FloatValues.Get()},
        {kIntKind, mask.m_IntCount, mask.m_IntValues.Get()},
        {kBoolKind, mask.m_BoolCount, mask.m_BoolValues.Get()},
    };
    for (const MaskedKind& k : order)
    {
        uint32_t n = ValueArrayKindCount(destination, k.kind);
        if (n > k.flagCount)
            n = k.flagCount;
        for (uint32_t i = 0; i < n; ++i)
            if (k.flags[i])
                ValueArrayCopyOne(source, i, destination, i, k.kind);
    }
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    ValueArrayMask* mask = memory::Construct<ValueArrayMask>(allocator, 4);
    if (!mask)
        return nullptr;
    uint32_t counts[kKindCount];
    ValueArrayCountKinds(constant, false, counts);
    const uint32_t alignments[kKindCount] = {1, 1, 1, 1, 1, 1};
    if (!ValueArrayAllocateKinds(*mask, counts, alignments, allocator))
    {
        DestroyValueArrayMask(mask, allocator);
        return nullptr;
    }
    SetValueArrayMask(*mask, false);
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator) { ValueArrayFreeKinds(mask, allocator); }

void SetValueArrayMask(ValueArrayMask& mask, bool value)
{
    ValueArrayMaskEach(mask, nullptr, [value](bool, bool) { return value; });
}

void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ValueArrayMaskEach(destination, &source, [](bool, bool s) { return s; });
}

void OrValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ValueArrayMaskEach(destination, &source, [](bool d, bool s) { return d || s; });
}

void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ValueArrayMaskEach(destination, &source, [](bool d, bool s) { return d && s; });
}

void InvertValueArrayMask(ValueArrayMask& mask)
{
    ValueArrayMaskEach(mask, nullptr, [](bool d, bool) { return !d; });
}
} // namespace kinvora
