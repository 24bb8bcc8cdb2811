/*
 * Merges the clips of a controller into one shared set of animated values and records, for each
 * clip, which curve feeds which value. CreateAnimationSet collects the distinct bindings, decides
 * which are constant, numbers them per kind, and from those numbers writes the binding arrays,
 * clip maps, value layout and layer masks. Each step relies on the one before: lookups need the
 * sorted entries, and maps and masks need the final numbers. The result lives in the caller's
 * allocator and is released by DestroyAnimationSetBindings, which also cleans up half-built
 * results, while clip data is referenced and must outlive it.
 */
#include "Runtime/Kinvora/AnimationSet.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Kinvora/ClipMuscle.h"

using namespace kinvora;

namespace
{
// A state only moves forward, from unseen to constant to varying, and varying is final.
enum AsState
{
    kAsUnseen = 0,
    kAsConstant = 2,
    kAsVarying = 3
};

// These values index the counters and maps arrays of 11 elements, so a new one must stay below 11.
// Position, rotation and scale must stay adjacent, because range tests pick out the transform
// kinds.
enum AsValueType
{
    kAsGeneric = 1,
    kAsReference = 3,
    kAsPosition = 6,
    kAsRotation = 7,
    kAsScale = 8,
    kAsLeftOut = 10
};

const uint16_t kAsTransformClass = 4;
const uint16_t kAsAnimatorClass = 95;
const uint8_t kAsAnimatorLeftOutType = 8;

// Transform bindings first (by kind, then path); the others by class,
// reference flag, custom type, script, attribute and path.
bool AsBindingLess(const GenericBinding& a, const GenericBinding& b)
{
    const bool ta = a.classID == kAsTransformClass, tb = b.classID == kAsTransformClass;
    if (ta != tb)
        return ta;
    // For transforms only attribute and path count. Two bindings that differ in script or custom
    // type alone are the same transform value.
    if (ta)
        return a.attribute != b.attribute ? a.attribute < b.attribute : a.path < b.path;
    if (a.classID != b.classID)
        return a.classID < b.classID;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.script.GetInstanceID() != b.script.GetInstanceID())
        return a.script.GetInstanceID() < b.script.GetInstanceID();
    if (a.attribute != b.attribute)
        return a.attribute < b.attribute;
    return a.path < b.path;
}

bool AsBindingEqual(const GenericBinding& a, const GenericBinding& b)
{
    // Derived from the order itself, so that removing duplicates and the binary search agree on
    // what is the same binding.
    return !AsBindingLess(a, b) && !AsBindingLess(b, a);
}

struct AsEntry
{
    GenericBinding binding;
    uint32_t floatCount = 1;
    uint32_t valueType = kAsLeftOut;
    // Position among the values of the same kind; stays -1 for bindings that are left out.
    int32_t valueIndex = -1;
    int state = kAsUnseen;
    // Values from the first clip that holds the binding as a constant; four floats are enough for
    // a rotation.
    float constant[4] = {0, 0, 0, 0};
};

struct AsSlot
{
    AnimationClip* clip = nullptr;
    // Null when the slot has no clip or its clip was refused; the later steps skip such slots.
    ClipMuscleConstant* muscle = nullptr;
};

uint32_t AsValueTypeOf(const GenericBinding& b)
{
    // Transform attributes other than 1, 2 and 3 get no value, yet their curves still count when
    // positions in a clip are worked out.
    if (b.classID == kAsTransformClass)
        return b.attribute == 1   ? kAsPosition
               : b.attribute == 2 ? kAsRotation
               : b.attribute == 3 ? kAsScale
                                  : kAsLeftOut;
    // Tested before the animator case, so a reference binding on an animator stays a reference.
    if (b.isPPtrCurve)
        return kAsReference;
    if (b.classID == kAsAnimatorClass && b.customType == kAsAnimatorLeftOutType)
        return kAsLeftOut;
    return kAsGeneric;
}

void AsRefuseClip(AnimationClip& clip, const std::string& why)
{
    ErrorString(std::string("AnimationClip '") + clip.GetName() + "' cannot be played by an animator: " + why);
}

// The clip's animator constant when its stored data holds together: a valid
// constant, bindings that need no more curves than the clip has, and curve
// positions that fit the 16-bit maps.
ClipMuscleConstant* AsUsableMuscleClip(AnimationClip& clip)
{
    ClipMuscleConstant* muscle = clip.GetMuscleClip();
    if (!muscle)
        return nullptr;
    if (!ClipMuscleConstantIsValid(*muscle))
    {
        AsRefuseClip(clip, "its animator constant is damaged");
        return nullptr;
    }
    const Clip* curves = muscle->m_Clip.Get();
    // Without curve data nothing is available, so a clip that has bindings is refused. Later code
    // relies on this when it skips clips whose curve data is null.
    const uint64_t available = curves ? GetClipCurveCount(*curves) : 0;
    // Summed in 64 bits so that a long binding list cannot wrap around and pass the comparison.
    uint64_t needed = 0;
    for (const GenericBinding& b : clip.GetBindingConstant().genericBindings)
        needed += uint64_t(GetBindingCurveCount(b));
    if (needed > available)
    {
        AsRefuseClip(clip,
                     "its bindings need " + std::to_string(needed) + " curves, it has " + std::to_string(available));
        return nullptr;
    }
    // Start positions are stored as int16_t with -1 for "not animated". With 32767 curves the
    // highest possible start is 32766, which still fits.
    if (needed > 32767)
    {
        AsRefuseClip(clip, "it has more curves than an animator maps");
        return nullptr;
    }
    return muscle;
}

template <class T> T* AsArray(memory::Allocator& allocator, uint32_t count)
{
    // A count of 0 gives null without being a failure, so callers must test the count together
    // with the pointer.
    return count ? memory::ConstructArray<T>(allocator, count, 4) : nullptr;
}

template <class T> void AsFree(memory::Allocator& allocator, T* pointer)
{
    // Only returns the memory; no element destructors run.
    if (pointer)
        allocator.Deallocate(pointer);
}

size_t AsFind(const std::vector<AsEntry>& entries, const GenericBinding& b)
{
    // Requires entries sorted by AsBindingLess. The result is not checked for a match, so the
    // binding must be one that was collected; every binding of a usable slot is.
    auto it =
        std::lower_bound(entries.begin(), entries.end(), b,
                         [](const AsEntry& e, const GenericBinding& key) { return AsBindingLess(e.binding, key); });
    return size_t(it - entries.begin());
}

void AsFreeEntryMaps(ClipSetEntry& entry, memory::Allocator& allocator)
{
    AsFree(allocator, entry.m_PositionIndexArray);
    AsFree(allocator, entry.m_QuaternionIndexArray);
    AsFree(allocator, entry.m_ScaleIndexArray);
    AsFree(allocator, entry.m_FloatIndexArray);
    AsFree(allocator, entry.m_IntIndexArray);
    // Clears the freed pointers together with the clip and integer-table pointers, which the entry
    // only borrows.
    entry = ClipSetEntry();
}
} // namespace

uint32_t TransformBindingFloatCount(uint32_t kind)
{
    // Kind 2, a rotation, has four floats; position and scale have three, anything else one.
    return kind == 1 || kind == 3 ? 3u : kind == 2 ? 4u : 1u;
}

void DestroyAnimationSetBindings(AnimationSetBindings* bindings, memory::Allocator& allocator)
{
    // Accepts null and partly built results: pointers that were not filled in yet are skipped.
    if (!bindings)
        return;
    AsFree(allocator, bindings->genericBindings);
    AsFree(allocator, bindings->referenceBindings);
    AsFree(allocator, bindings->transformBindings);
    AsFree(allocator, bindings->constantValues);
    // The index maps hang from the set's entries, so they go before the set itself.
    if (ControllerClipSet* set = bindings->animationSet)
    {
        for (uint32_t l = 0; l < set->m_LayerCount; ++l)
            for (uint32_t s = 0; s < set->m_LayerClipCountArray[l]; ++s)
                if (set->m_LayerClipArray[l])
                    AsFreeEntryMaps(set->m_LayerClipArray[l][s], allocator);
        DestroyControllerClipSet(set, allocator);
    }
    // The object was constructed in allocator memory, so its destructor is called by hand before
    // the memory is returned.
    bindings->~AnimationSetBindings();
    allocator.Deallocate(bindings);
}

AnimationSetBindings* CreateAnimationSet(const ControllerConstant* constant, const AnimationClipList& clips,
                                         memory::Allocator& allocator)
{
    if (!constant)
        return nullptr;
    AnimationSetBindings* out = memory::Construct<AnimationSetBindings>(allocator, 4);
    if (!out)
        return nullptr;
    ControllerClipSet* set = CreateControllerClipSet(*constant, allocator);
    if (!set)
    {
        DestroyAnimationSetBindings(out, allocator);
        return nullptr;
    }
    // From here on the set belongs to the result, and a failure needs to destroy only the result.
    out->animationSet = set;

    // The clip of every slot, layer by layer, in clip-list order.
    std::vector<AsSlot> slots;
    for (uint32_t l = 0; l < set->m_LayerCount; ++l)
        for (uint32_t s = 0; s < set->m_LayerClipCountArray[l]; ++s)
        {
            AsSlot slot;
            // Slots are numbered across layers. With 2 clips in layer 0 and 3 in layer 1, the
            // first slot of layer 1 is index 2. Slots beyond the end of the clip list stay empty.
            const size_t index = slots.size();
            if (index < clips.size())
                slot.clip = clips[index].Dereference();
            if (slot.clip)
                slot.muscle = AsUsableMuscleClip(*slot.clip);
            ClipSetEntry& entry = set->m_LayerClipArray[l][s];
            // Set for empty slots as well; the null m_Clip is what marks a slot as not playable.
            entry.m_ClipIndex = int32_t(index);
            entry.m_Clip = slot.muscle;
            if (slot.muscle)
            {
                const auto& table = slot.clip->GetBindingConstant().pptrCurveMapping;
                // Points into the clip's own table, so that table must not be changed or freed
                // while the set is in use.
                entry.m_IntegerTable = table.empty() ? nullptr : table.data();
                entry.m_IntegerTableCount = uint32_t(table.size());
            }
            slots.push_back(slot);
        }

    // One entry per distinct binding of all clips, in set order.
    std::vector<AsEntry> entries;
    for (const AsSlot& slot : slots)
        if (slot.muscle)
            for (const GenericBinding& b : slot.clip->GetBindingConstant().genericBindings)
            {
                AsEntry e;
                e.binding = b;
                e.floatCount = uint32_t(GetBindingCurveCount(b));
                e.valueType = AsValueTypeOf(b);
                entries.push_back(e);
            }
    // Bindings that compare equal become neighbours, as the duplicate removal needs. The stable
    // sort keeps them in slot order, so the one from the earliest slot survives.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const AsEntry& a, const AsEntry& b) { return AsBindingLess(a.binding, b.binding); });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const AsEntry& a, const AsEntry& b) { return AsBindingEqual(a.binding, b.binding); }),
                  entries.end());

    // Transform values whose curve is a constant curve with bitwise equal
    // values in every clip that animates them stay constant.
    for (const AsSlot& slot : slots)
    {
        // A constant without curves has no bindings (the clip check saw to it).
        const Clip* curveData = slot.muscle ? slot.muscle->m_Clip.Get() : nullptr;
        if (!curveData)
            continue;
        const Clip& curves = *curveData;
        // Curves are numbered streamed first, then dense, then constant. With 10 streamed and 5
        // dense curves the constants start at 15, and a position at curve 18 reads constant floats
        // 3 to 5.
        const uint32_t constantStart = curves.m_StreamedClip.curveCount + curves.m_DenseClip.m_CurveCount;
        uint32_t curve = 0;
        for (const GenericBinding& b : slot.clip->GetBindingConstant().genericBindings)
        {
            // A value outside the transforms counts as varying even when its curve is constant.
            AsEntry& e = entries[AsFind(entries, b)];
            if (b.classID != kAsTransformClass || curve < constantStart)
                e.state = kAsVarying;
            else if (e.state != kAsVarying)
            {
                const float* values = curves.m_ConstantClip.data.Get() + (curve - constantStart);
                // The first clip sets the reference value and later clips are compared with it.
                // Because the comparison is bitwise, 0.0 and -0.0 differ and make the value
                // varying.
                if (e.state == kAsUnseen)
                {
                    std::memcpy(e.constant, values, e.floatCount * sizeof(float));
                    e.state = kAsConstant;
                }
                else if (std::memcmp(e.constant, values, e.floatCount * sizeof(float)) != 0)
                    e.state = kAsVarying;
            }
            // Advances for every binding, including those left out, because each one occupies
            // curves in the clip.
            curve += e.floatCount;
        }
    }

    // Varying values first, then constant ones, each in set order; numbered
    // per kind in that order.
    std::vector<size_t> order;
    // Example: constant position A, varying position B and varying scale C give the order B, C, A.
    // B becomes position 0, A position 1 and C scale 0, so within each kind the varying values
    // have the lowest numbers.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < entries.size(); ++i)
            if ((entries[i].state == kAsConstant) == (pass == 1))
                order.push_back(i);
    uint32_t counters[11] = {};
    uint32_t constantFloats = 0;
    for (size_t i : order)
    {
        AsEntry& e = entries[i];
        // Left-out bindings use up no number, which keeps the numbers of each kind without gaps.
        if (e.valueType == kAsLeftOut)
            continue;
        e.valueIndex = int32_t(counters[e.valueType]++);
        if (e.state == kAsConstant && e.valueType >= kAsPosition)
            constantFloats += e.floatCount;
    }
    const uint32_t generics = counters[kAsGeneric], references = counters[kAsReference];
    const uint32_t transforms = counters[kAsPosition] + counters[kAsRotation] + counters[kAsScale];

    out->genericBindings = AsArray<GenericBinding>(allocator, generics);
    out->referenceBindings = AsArray<GenericBinding>(allocator, references);
    out->transformBindings = AsArray<TransformBinding>(allocator, transforms);
    out->constantValues = AsArray<float>(allocator, constantFloats);
    // Arrays with a count of 0 are null by design, so only a missing array with a nonzero count is
    // a failure.
    if ((generics && !out->genericBindings) || (references && !out->referenceBindings) ||
        (transforms && !out->transformBindings) || (constantFloats && !out->constantValues))
    {
        DestroyAnimationSetBindings(out, allocator);
        return nullptr;
    }
    std::vector<const AsEntry*> transformOrder;
    // Walks the same order as the numbering, so genericBindings[i] and referenceBindings[i] are
    // the values numbered i of their kind.
    for (size_t i : order)
    {
        const AsEntry& e = entries[i];
        if (e.valueType == kAsGeneric)
            out->genericBindings[out->genericBindingCount++] = e.binding;
        else if (e.valueType == kAsReference)
            out->referenceBindings[out->referenceBindingCount++] = e.binding;
        else if (e.valueType >= kAsPosition && e.valueType <= kAsScale)
        {
            TransformBinding& t = out->transformBindings[out->transformBindingCount++];
            t.path = e.binding.path;
            t.kind = e.binding.attribute;
            // Keeps a pointer into entries, which must not grow or be reordered from here on.
            transformOrder.push_back(&e);
            // Constants are packed without gaps in binding order: a constant position followed by
            // a constant rotation takes floats 0 to 2 and 3 to 6. Since varying transforms come
            // first, animatedTransformCount ends as the length of that leading part.
            if (e.state == kAsConstant)
            {
                std::memcpy(out->constantValues + out->constantValueCount, e.constant, e.floatCount * sizeof(float));
                out->constantValueCount += e.floatCount;
            }
            else
                out->animatedTransformCount = out->transformBindingCount;
        }
    }

    // Per present slot: where each animated value starts among the clip's
    // curves. Constant values are written once from the set, so their maps
    // stay -1 and the clip samples only its leading curves.
    for (uint32_t l = 0, flat = 0; l < set->m_LayerCount; ++l)
        for (uint32_t s = 0; s < set->m_LayerClipCountArray[l]; ++s, ++flat)
        {
            // flat must advance exactly as the slots were filled above, empty ones included, or a
            // clip would get the maps of another.
            const AsSlot& slot = slots[flat];
            if (!slot.muscle)
                continue;
            ClipSetEntry& entry = set->m_LayerClipArray[l][s];
            // Indexed by value type, so that one loop can allocate all five maps and the binding
            // loop can write to the right one.
            int16_t** maps[11] = {};
            maps[kAsPosition] = &entry.m_PositionIndexArray;
            maps[kAsRotation] = &entry.m_QuaternionIndexArray;
            maps[kAsScale] = &entry.m_ScaleIndexArray;
            maps[kAsGeneric] = &entry.m_FloatIndexArray;
            maps[kAsReference] = &entry.m_IntIndexArray;
            for (uint32_t type : {kAsPosition, kAsRotation, kAsScale, kAsGeneric, kAsReference})
            {
                *maps[type] = AsArray<int16_t>(allocator, counters[type]);
                // Maps allocated so far are already stored in their entries, so destroying the
                // result frees them too.
                if (counters[type] && !*maps[type])
                {
                    DestroyAnimationSetBindings(out, allocator);
                    return nullptr;
                }
                // Each map covers all values of its kind in the set, not just those of this clip;
                // what the clip does not animate keeps -1.
                std::fill(*maps[type], *maps[type] + counters[type], int16_t(-1));
            }
            uint32_t curve = 0, evaluated = 0;
            for (const GenericBinding& b : slot.clip->GetBindingConstant().genericBindings)
            {
                const AsEntry& e = entries[AsFind(entries, b)];
                // Example: a varying position at curves 0 to 2, a generic value at 3 and a
                // constant rotation at 4 to 7 give evaluated = 4, so the rotation is not sampled.
                // A varying binding that is left out gets no map entry but still raises the count.
                if (e.state == kAsVarying)
                {
                    if (e.valueIndex >= 0)
                        (*maps[e.valueType])[e.valueIndex] = int16_t(curve);
                    evaluated = curve + e.floatCount;
                }
                curve += e.floatCount;
            }
            // The curves named in m_IndexArray must be sampled too, whatever the bindings need. An
            // index of 20 demands 21 curves, while -1 becomes 0 and changes nothing.
            for (uint32_t h = 0; h < kClipMuscleIndexCount; ++h)
                evaluated = std::max(evaluated, uint32_t(slot.muscle->m_IndexArray[h] + 1));
            entry.m_CurveCount = evaluated;
        }

    // The value layout: generic floats, references, then transforms in
    // transform-binding order.
    ValueArrayConstant* values = AllocateValueArrayConstant(allocator, 4);
    const uint32_t valueCount = generics + references + transforms;
    ValueConstant* valueArray = valueCount ? AllocateValueConstantArray(allocator, valueCount, 4) : nullptr;
    if (!values || (valueCount && (!valueArray || !values->m_ValueArray.Set(valueArray))))
    {
        // The values are not attached to the set yet, so destroying the result would not reach
        // them.
        if (values)
            DestroyValueArrayConstant(values, allocator);
        DestroyAnimationSetBindings(out, allocator);
        return nullptr;
    }
    values->m_Count = valueCount;
    set->m_DynamicValuesConstant = values;
    uint32_t v = 0;
    // The ID of a generic or reference value is its attribute, while a transform value below uses
    // its path. Position, rotation and scale of one transform thus share an ID and differ by type.
    for (uint32_t i = 0; i < generics; ++i, ++v)
        valueArray[v] = ValueConstant{out->genericBindings[i].attribute, 0, kAsGeneric, i};
    for (uint32_t i = 0; i < references; ++i, ++v)
        valueArray[v] = ValueConstant{out->referenceBindings[i].attribute, 0, kAsReference, i};
    for (const AsEntry* e : transformOrder)
        valueArray[v++] = ValueConstant{e->binding.path, 0, e->valueType, uint32_t(e->valueIndex)};

    // Layer masks: generic floats always; other values when the layer's
    // skeleton mask is empty or weighs their transform above 0.
    for (uint32_t l = 0; l < set->m_LayerCount; ++l)
    {
        ValueArrayMask* mask = CreateValueArrayMask(values, allocator);
        if (!mask)
        {
            DestroyAnimationSetBindings(out, allocator);
            return nullptr;
        }
        // Stored at once, so that a failure on a later layer releases it with the rest.
        set->m_LayerValueMaskArray[l] = mask;
        const LayerConstant* layer = constant->m_LayerArray[l].Get();
        const SkeletonMask* skeleton = layer ? layer->m_SkeletonMask.Get() : nullptr;
        // Also guards the search below: skeleton is read only while allowed is false, and that
        // requires a skeleton mask with data.
        const bool all = !skeleton || skeleton->m_Count == 0 || skeleton->m_Data.IsNull();
        for (uint32_t i = 0; i < valueCount; ++i)
        {
            const ValueConstant& value = valueArray[i];
            bool allowed = all || value.m_Type == kAsGeneric;
            for (uint32_t k = 0; !allowed && k < skeleton->m_Count; ++k)
                allowed = skeleton->m_Data[k].m_Weight > 0 && skeleton->m_Data[k].m_PathHash == value.m_ID;
            // Each kind has its own flag array, indexed by the number within the kind and not by
            // the position in the layout.
            bool* flags = value.m_Type == kAsGeneric     ? mask->m_FloatValues.Get()
                          : value.m_Type == kAsReference ? mask->m_IntValues.Get()
                          : value.m_Type == kAsPosition  ? mask->m_PositionValues.Get()
                          : value.m_Type == kAsRotation  ? mask->m_QuaternionValues.Get()
                                                         : mask->m_ScaleValues.Get();
            if (flags)
                flags[value.m_Index] = allowed;
        }
    }

    // Generic curves on the animator drive the parameter of that name.
    if (const ValueArrayConstant* parameters = constant->m_Values.Get())
        for (uint32_t i = 0; i < generics; ++i)
            if (out->genericBindings[i].classID == kAsAnimatorClass)
            {
                // The binding's attribute serves as the parameter ID. An attribute the controller
                // does not know is skipped, and the second test keeps the write inside the index
                // array.
                const int32_t p = FindValueIndex(parameters, out->genericBindings[i].attribute);
                if (p >= 0 && uint32_t(p) < set->m_ValueCount)
                    set->m_ValueIndexArray[p] = int32_t(i);
            }

    // FindValueIndex gives a position in the whole layout, from which the number within the kind
    // is read; -1 means that no clip animates this value.
    const int32_t gravity = FindValueIndex(values, GetWellKnownValueID(kGravityWeightValue));
    set->m_GravityWeightIndex = gravity >= 0 ? int32_t(valueArray[gravity].m_Index) : -1;
    static_assert(sizeof(PPtr<Object>) == 4, "the integer table is read 4 bytes per entry");
    // The table is handed over as a bare pointer with a count, so the step between entries must
    // match the element size of the clips' table.
    set->m_IntegerTableStride = int32_t(sizeof(PPtr<Object>));
    return out;
}
