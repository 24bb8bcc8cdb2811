/*
 * Connects evaluated animation values to the scene: creation resolves path hashes to transforms
 * and component curves, and the write functions then copy values through those tables. Avatar
 * bindings carry the skeleton pose and controller bindings carry the clip values, each in a normal
 * and an optimized variant. Both hold raw pointers plus a watch list of the objects behind them,
 * and a destroy callback clears those pointers so that later writes skip them. Local transforms
 * are written through references, so the collected change bits have to go out afterwards through
 * NotifyAnimatedTransforms or MarkAnimatedTransforms.
 */
#include "Runtime/Kinvora/AnimatorBindings.h"

#include <cmath>
#include <vector>

#include "Runtime/Kinvora/AvatarRootSearch.h"
#include "Runtime/Core/BaseClasses/EventManager.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Kinvora/AvatarPoseStages.h"

using namespace kinvora;

namespace
{
// The one event code the two callbacks below react to; they return at once on others.
const int kAbDestroyedEvent = 2;
// Absolute limit per component, compared with a strict less-than: 1.0 against 1.000005 counts as
// equal, 1.0 against 1.0001 does not.
const float kAbConstantTolerance = 0.00001f;

// Scratch record of the creation functions. The transform pointer is not watched, so entries must
// not be kept once creation has returned.
struct AbPathEntry
{
    uint32_t pathHash;
    Transform* transform;
    // -1 when the path matches nothing in the skeleton.
    int32_t skeletonIndex;
};

// The node of a skeleton with that identifier, only where the node arrays
// reach (the identifier array of an installed constant may be longer).
int32_t AbNodeOf(const Skeleton* skeleton, uint32_t id)
{
    if (!skeleton)
        return -1;
    const int32_t node = SkeletonFindNode(*skeleton, id);
    // The sign is tested before the cast, because -1 as unsigned would be a huge number. A result
    // of 0 or more can therefore index arrays of m_NodeCount elements.
    return node >= 0 && uint32_t(node) < skeleton->m_NodeCount ? node : -1;
}

int32_t AbNameIndexOf(const AvatarConstant& avatar, uint32_t hash)
{
    const uint32_t* names = avatar.m_SkeletonNameIDArray.Get();
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    // The shorter of the two counts bounds the search, so a name found beyond the last node is not
    // reported as a node index. A missing array or skeleton gives 0 and the search ends in -1.
    const uint32_t count = names && skeleton ? std::min(avatar.m_SkeletonNameIDCount, skeleton->m_NodeCount) : 0;
    for (uint32_t i = 0; i < count; ++i)
        if (names[i] == hash)
            return int32_t(i);
    return -1;
}

// A skeleton without a node array counts as having no nodes, so tables sized by this come out
// empty.
uint32_t AbNodeCount(const AvatarConstant& avatar)
{
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    return skeleton && skeleton->m_Node.Get() ? skeleton->m_NodeCount : 0;
}

// Pre-order walk. The unfinished hash state is passed down and extended by one child name per
// level, so a path is not rehashed from the root for each transform.
void AbCollect(Transform& transform, uint32_t state, const AvatarConstant& avatar, bool byName,
               std::vector<AbPathEntry>& out)
{
    // The finished hash is used for the lookup alone; the children must continue from the state,
    // not from this value.
    const uint32_t hash = PathHashOfState(state);
    const int32_t index = byName ? AbNameIndexOf(avatar, hash) : AbNodeOf(avatar.m_AvatarSkeleton.Get(), hash);
    out.push_back(AbPathEntry{hash, &transform, index});
    for (int c = 0; c < transform.GetChildCount(); ++c)
        if (Transform* child = transform.GetChildrenInternal()[size_t(c)].Get())
            AbCollect(*child, AppendPathHash(state, child->GetName()), avatar, byName, out);
}

// Every transform at and below the root with its path hash, depth first;
// the skeleton index is the node of that path (by node identifier) or, by
// name, the position of the path hash among the skeleton's name identifiers.
std::vector<AbPathEntry> AbCollectPaths(Transform& root, const AvatarConstant& avatar, bool byName)
{
    std::vector<AbPathEntry> entries;
    AbCollect(root, kPathHashInitialState, avatar, byName, entries);
    return entries;
}

// Siblings with equal names share a path hash. The first entry in depth-first order wins, and
// later ones are unreachable by path.
const AbPathEntry* AbFindPath(const std::vector<AbPathEntry>& entries, uint32_t hash)
{
    for (const AbPathEntry& e : entries)
        if (e.pathHash == hash)
            return &e;
    return nullptr;
}

// A null result means failure only when the count is above 0, which is why the callers test the
// count together with the pointer.
template <class T> T* AbArray(memory::Allocator& allocator, uint32_t count)
{
    return count ? memory::ConstructArray<T>(allocator, count, 4) : nullptr;
}

bool AbWatchInit(AnimatorWatchList& list, uint32_t capacity, memory::Allocator& allocator)
{
    list.objects = AbArray<Object*>(allocator, capacity);
    // The capacity stays 0 after a failed allocation, so AbWatch would find the list full instead
    // of writing through null.
    list.capacity = list.objects ? capacity : 0;
    return capacity == 0 || list.objects;
}

// Registers an object once, however many bindings point at it, so that one removal per list entry
// undoes everything. The owner's address is stored with the callback, so the bindings must stay
// where they were allocated.
void AbWatch(AnimatorWatchList& list, Object* object, ObjectEventCallback callback, void* owner)
{
    if (!object)
        return;
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.objects[i] == object)
            return;
    // The creation functions size the list for one object per binding, node or exposed transform,
    // so duplicates only leave room to spare.
    if (list.count == list.capacity)
        return;
    list.objects[list.count++] = object;
    AddObjectEventCallback(object, callback, owner);
}

// The object is going away: its callback list goes with it, so it is only
// dropped from the list.
void AbForget(AnimatorWatchList& list, Object* object)
{
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.objects[i] == object)
        {
            // The last entry fills the gap, so order is not kept: forgetting B in A, B, C leaves
            // A, C with a count of 2.
            list.objects[i] = list.objects[--list.count];
            return;
        }
}

// Must run before the owner is freed, as the registered callbacks carry its address.
void AbUnwatchAll(AnimatorWatchList& list, ObjectEventCallback callback, void* owner, memory::Allocator& allocator)
{
    for (uint32_t i = 0; i < list.count; ++i)
        RemoveObjectEventCallback(list.objects[i], callback, owner);
    list.count = 0;
    allocator.Deallocate(list.objects);
    list.objects = nullptr;
}

// Clears each pointer to the dying object but keeps its slot, since nodeTransforms is indexed by
// skeleton node. The owner has to be the AvatarBindings that was given to AbWatch.
void AbAvatarObjectEvent(void* owner, Object* object, int eventCode)
{
    if (eventCode != kAbDestroyedEvent)
        return;
    auto* b = static_cast<AvatarBindings*>(owner);
    for (uint32_t i = 0; i < b->nodeCount; ++i)
        if (b->nodeTransforms[i] == object)
            b->nodeTransforms[i] = nullptr;
    for (uint32_t i = 0; i < b->exposedCount; ++i)
        if (b->exposed[i].transform == object)
            b->exposed[i].transform = nullptr;
    AbForget(b->watched, object);
}

// The object whose destruction would invalidate the curve: the direct target if there is one, else
// the target of the custom binding. It can be null, which AbWatch ignores.
Object* AbCurveTarget(const GenericBoundCurve& curve)
{
    return curve.targetObject ? curve.targetObject : curve.custom.targetObject;
}

// Counterpart of AbAvatarObjectEvent for ControllerBindings. Transform slots are emptied rather
// than removed, because WriteTransformValues finds a value by counting the slots before it.
void AbControllerObjectEvent(void* owner, Object* object, int eventCode)
{
    if (eventCode != kAbDestroyedEvent)
        return;
    auto* b = static_cast<ControllerBindings*>(owner);
    for (uint32_t i = 0; i < b->transformCount; ++i)
        if (b->transforms[i].transform == object)
            b->transforms[i].transform = nullptr;
    // One object can be the target of many curves, so the whole array is scanned. Both target
    // fields are compared, as either may hold the object that was watched.
    auto unbind = [object](GenericBoundCurve* curves, uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
            if (curves[i].bindType != kGenericUnbound &&
                (curves[i].targetObject == object || curves[i].custom.targetObject == object))
                curves[i] = GenericBoundCurve();
    };
    unbind(b->genericCurves, b->genericCount);
    unbind(b->referenceCurves, b->referenceCount);
    AbForget(b->watched, object);
}

// Normalises by the reciprocal square root of the squared length; a zero
// rotation (never a valid one) becomes the identity instead of NaNs.
Quaternionf AbNormalized(const float4& q)
{
    const float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated comparison so that a NaN length also ends in the identity. For (0, 0,
    // 0, 2) the squared length is 4, the factor 0.5 and the result (0, 0, 0, 1).
    if (!(lengthSq > 0))
        return Quaternionf();
    const float r = 1.0f / std::sqrt(lengthSq);
    return Quaternionf(q.x * r, q.y * r, q.z * r, q.w * r);
}

// Kind 1 is the local position, 2 the local rotation, and everything else is taken as scale. The
// unused fourth component is 0 or 1 exactly as in AbConstantValue, so the two forms are
// interchangeable.
float4 AbCurrentValue(const Transform& transform, uint32_t kind)
{
    if (kind == 1)
    {
        const Vector3f& p = transform.GetLocalPosition();
        return float4(p.x, p.y, p.z, 0);
    }
    if (kind == 2)
    {
        const Quaternionf& q = transform.GetLocalRotation();
        return float4(q.x, q.y, q.z, q.w);
    }
    const Vector3f& s = transform.GetLocalScale();
    return float4(s.x, s.y, s.z, 1);
}

float4 AbPoseValue(const xform& x, uint32_t kind)
{
    return kind == 1 ? x.t : kind == 2 ? x.q : x.s;
}

// Reads four floats for a rotation and three otherwise; the caller has to know that they lie
// within the constant array.
float4 AbConstantValue(const float* values, uint32_t kind)
{
    return kind == 2 ? float4(values[0], values[1], values[2], values[3])
                     : float4(values[0], values[1], values[2], kind == 3 ? 1.0f : 0.0f);
}

bool AbDiffers(const float4& stored, const float4& current, uint32_t kind)
{
    const float a[4] = {stored.x, stored.y, stored.z, stored.w};
    const float b[4] = {current.x, current.y, current.z, current.w};
    // The negated less-than makes a NaN count as a difference, so such a constant is evaluated
    // rather than taken as already in the scene. Padding components beyond the float count are not
    // compared.
    for (uint32_t i = 0; i < TransformBindingFloatCount(kind); ++i)
        if (!(std::fabs(a[i] - b[i]) < kAbConstantTolerance))
            return true;
    return false;
}

// The pose optimised animators compare constants with and take their
// transform defaults from: the default pose, else the skeleton pose.
const SkeletonPose* AbReferencePose(const AvatarConstant& avatar)
{
    const SkeletonPose* pose = avatar.m_DefaultPose.Get();
    // An empty default pose falls back just like a missing one. A non-empty one without data does
    // not: the function then returns null and the callers go on without a reference.
    if (!pose || pose->m_Count == 0)
        pose = avatar.m_AvatarSkeletonPose.Get();
    return pose && pose->m_X.Get() ? pose : nullptr;
}

// Kinds other than 1 and 2 yield the scale array, so callers check the range 1 to 3 first. The
// count belongs to the returned array and must bound each index into it.
float4* AbKindValues(ValueArray& values, uint32_t kind, uint32_t& count)
{
    count = kind == 1 ? values.m_PositionCount : kind == 2 ? values.m_QuaternionCount : values.m_ScaleCount;
    return kind == 1   ? values.m_PositionValues.Get()
           : kind == 2 ? values.m_QuaternionValues.Get()
                       : values.m_ScaleValues.Get();
}

const float4* AbKindValues(const ValueArray& values, uint32_t kind, uint32_t& count)
{
    // The cast is sound because the other overload only reads the array, and the result is const
    // again.
    return AbKindValues(const_cast<ValueArray&>(values), kind, count);
}

// Per layer: 1 when the layer may move the root motion bone (hash 0, the
// animator's own transform, when the avatar has none): its skeleton mask
// weighs that path above 0, or the mask is empty and lets the layer write
// every transform.
uint8_t AbLayerMovesRoot(const LayerConstant* layer, uint32_t rootHash)
{
    const SkeletonMask* mask = layer ? layer->m_SkeletonMask.Get() : nullptr;
    // A missing layer is treated like one without a mask and may move the root.
    if (!mask || mask->m_Count == 0 || mask->m_Data.IsNull())
        return 1;
    // The scan goes on past a matching entry of weight 0, so one positive entry for the path is
    // enough.
    for (uint32_t k = 0; k < mask->m_Count; ++k)
        if (mask->m_Data[k].m_PathHash == rootHash && mask->m_Data[k].m_Weight > 0)
            return 1;
    return 0;
}

// Also takes half-built outputs, since creation can fail after any of the allocations. The avatar,
// controller and clip set pointers are borrowed and are left alone.
void AbDestroyOutputs(ControllerBindingSet* outputs, memory::Allocator& allocator)
{
    if (!outputs)
        return;
    if (outputs->m_DefaultValues)
        DestroyValueArray(outputs->m_DefaultValues, allocator);
    if (outputs->m_ValuesConstant)
        DestroyValueArrayConstant(outputs->m_ValuesConstant, allocator);
    allocator.Deallocate(outputs->m_SkeletonBindings);
    allocator.Deallocate(outputs->m_LayerRootMotionArray);
    allocator.Deallocate(outputs);
}

AvatarBindings* AbNewAvatarBindings(memory::Allocator& allocator)
{
    return memory::Construct<AvatarBindings>(allocator, 4);
}

// Builds the tables in a fixed order: resolve paths, decide how many constants need evaluating,
// allocate everything, bind, then fill the defaults. No object is watched until all allocations
// have succeeded, so the failure path only has memory to release. Returns null if the set has no
// value description or memory runs out.
ControllerBindings* AbCreateControllerBindings(const AnimationSetBindings& set, Transform& root,
                                               const AvatarConstant& avatar, const ControllerConstant& controller,
                                               memory::Allocator& allocator, bool optimized)
{
    const ControllerClipSet* clipSet = set.animationSet;
    const ValueArrayConstant* setValues = clipSet ? clipSet->m_DynamicValuesConstant : nullptr;
    if (!setValues)
        return nullptr;
    ControllerBindings* b = memory::Construct<ControllerBindings>(allocator, 4);
    if (!b)
        return nullptr;
    const std::vector<AbPathEntry> paths = AbCollectPaths(root, avatar, optimized);
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const SkeletonPose* reference = optimized ? AbReferencePose(avatar) : nullptr;

    // Each transform binding's entry (with a hierarchy) or skeleton node.
    const uint32_t transformBindings = set.transformBindings ? set.transformBindingCount : 0;
    // These point into the paths vector, which is const and must stay unresized for as long as
    // they are used.
    std::vector<const AbPathEntry*> entryOf(transformBindings, nullptr);
    std::vector<int32_t> nodeOf(transformBindings, -1);
    for (uint32_t i = 0; i < transformBindings; ++i)
    {
        const uint32_t path = set.transformBindings[i].path;
        if (optimized)
            nodeOf[i] = AbNodeOf(skeleton, path);
        else if ((entryOf[i] = AbFindPath(paths, path)))
            nodeOf[i] = entryOf[i]->skeletonIndex;
    }

    // The constants after the animated bindings are evaluated up to the
    // last one that would change the scene.
    uint32_t evaluated = std::min(set.animatedTransformCount, transformBindings);
    // Position in the packed constant floats. Three constants of kinds 1, 2 and 3 take 3, 4 and 3
    // floats and start at 0, 3 and 7.
    uint32_t constantFloat = 0;
    std::vector<uint32_t> constantAt(transformBindings, 0);
    for (uint32_t i = evaluated; i < transformBindings; ++i)
    {
        const uint32_t kind = set.transformBindings[i].kind;
        const uint32_t floats = TransformBindingFloatCount(kind);
        constantAt[i] = constantFloat;
        // Constants whose floats would run past the array end the scan. As evaluated only moves
        // forward after this test, each constant below it has a valid offset in constantAt.
        if (constantFloat + floats > set.constantValueCount)
            break;
        const float4 stored = AbConstantValue(set.constantValues + constantFloat, kind);
        // Advanced before the constant can be skipped, because a skipped one still occupies its
        // floats and the next offset depends on it.
        constantFloat += floats;
        float4 current;
        if (!optimized && entryOf[i])
            current = AbCurrentValue(*entryOf[i]->transform, kind);
        else if (optimized && nodeOf[i] >= 0 && reference && uint32_t(nodeOf[i]) < reference->m_Count)
            current = AbPoseValue(reference->m_X[nodeOf[i]], kind);
        else
            continue;
        if (AbDiffers(stored, current, kind))
        {
            // The evaluated bindings form a prefix, so an unchanged constant before a changed one
            // is included. With 5 animated bindings and differences at 5 and 7, evaluated becomes
            // 8: binding 6 comes along, 8 and later do not.
            evaluated = i + 1;
            b->constantsInScene = false;
        }
    }
    b->evaluatedTransformCount = evaluated;

    const uint32_t generics = set.genericBindings ? set.genericBindingCount : 0;
    const uint32_t references = set.referenceBindings ? set.referenceBindingCount : 0;
    // Optimized bindings write no transforms from here; their values are mapped to skeleton nodes
    // through m_SkeletonBindings instead.
    const uint32_t written = optimized ? 0 : evaluated;
    // Constants that are not evaluated get no value slot: 4 generic curves, 1 reference and 8
    // evaluated transforms ask for 13 values, capped by what the set describes.
    const uint32_t valueCount = std::min(generics + references + evaluated, setValues->m_Count);
    const uint32_t nodes = AbNodeCount(avatar);
    const uint32_t layers = controller.m_LayerArray.Get() ? controller.m_LayerCount : 0;

    b->transforms = AbArray<BoundTransform>(allocator, written);
    b->genericCurves = AbArray<GenericBoundCurve>(allocator, generics);
    b->referenceCurves = AbArray<GenericBoundCurve>(allocator, references);
    // Stored in b at once, so that DestroyControllerBindings finds the outputs if a later step
    // fails.
    ControllerBindingSet* out = b->outputs = memory::Construct<ControllerBindingSet>(allocator, 4);
    bool ok = (!written || b->transforms) && (!generics || b->genericCurves) && (!references || b->referenceCurves) &&
              out && AbWatchInit(b->watched, written + generics + references, allocator);
    if (ok)
    {
        out->m_ValuesConstant = CopyValueArrayConstant(*setValues, valueCount, allocator);
        out->m_DefaultValues = out->m_ValuesConstant ? CreateValueArray(out->m_ValuesConstant, allocator) : nullptr;
        // Three slots per node, in the order position, rotation, scale.
        out->m_SkeletonBindings = AbArray<int32_t>(allocator, nodes * 3);
        out->m_LayerRootMotionArray = AbArray<uint8_t>(allocator, layers);
        ok = out->m_ValuesConstant && out->m_DefaultValues && (!nodes || out->m_SkeletonBindings) &&
             (!layers || out->m_LayerRootMotionArray);
    }
    if (!ok)
    {
        DestroyControllerBindings(b, allocator);
        return nullptr;
    }
    // The counts are set only now that the arrays exist, so they never promise more than was
    // allocated.
    b->transformCount = written;
    b->genericCount = generics;
    b->referenceCount = references;
    // Borrowed pointers: the avatar, the controller and the clip set have to outlive these
    // bindings.
    out->m_AvatarConstant = &avatar;
    out->m_ControllerConstant = &controller;
    out->m_ClipSet = set.animationSet;

    for (uint32_t i = 0; i < written; ++i)
    {
        b->transforms[i].kind = set.transformBindings[i].kind;
        // An unresolved path keeps its slot with a null transform, so the numbering by kind stays
        // aligned with the value arrays.
        b->transforms[i].transform = entryOf[i] ? entryOf[i]->transform : nullptr;
        if (b->transforms[i].transform)
        {
            // The scale bit is added only if some resolved binding has kind 3; positions and
            // rotations share one set of bits.
            b->changeBits |= b->transforms[i].kind == 3 ? kPositionRotationScaleChanged : kPositionRotationChanged;
            AbWatch(b->watched, b->transforms[i].transform, &AbControllerObjectEvent, b);
        }
    }

    // Generic and reference curves on the components of the transform of
    // their path (without a hierarchy: of the direct child that plays the
    // path's skeleton node).
    GenericAnimationBindingCache& cache = GetAnimationBindingRegistry();
    // Returns null for a path that leads nowhere, which leaves the curve unbound. In the optimized
    // case the path is first turned into a node, and the first collected transform with that index
    // is taken.
    auto transformFor = [&](uint32_t path) -> Transform*
    {
        if (!optimized)
        {
            const AbPathEntry* e = AbFindPath(paths, path);
            return e ? e->transform : nullptr;
        }
        const int32_t node = AbNodeOf(skeleton, path);
        if (node < 0)
            return nullptr;
        for (const AbPathEntry& e : paths)
            if (e.skeletonIndex == node)
                return e.transform;
        return nullptr;
    };
    // One loop serves both lists, generic curves first: with 4 generics and 2 references, i = 4 is
    // reference 0.
    for (uint32_t i = 0; i < generics + references; ++i)
    {
        const bool generic = i < generics;
        const GenericBinding& binding = generic ? set.genericBindings[i] : set.referenceBindings[i - generics];
        GenericBoundCurve& curve = generic ? b->genericCurves[i] : b->referenceCurves[i - generics];
        Transform* transform = transformFor(binding.path);
        if (!transform)
            continue;
        const int type =
            generic ? cache.BindGeneric(binding, *transform, curve) : cache.BindPPtrGeneric(binding, *transform, curve);
        // On failure the curve is reset, so nothing the bind call may have filled in is used
        // later.
        if (type == -1)
            curve = GenericBoundCurve();
        else
            AbWatch(b->watched, AbCurveTarget(curve), &AbControllerObjectEvent, b);
    }

    // Skeleton nodes to the index of their value within its kind.
    for (uint32_t i = 0; i < nodes * 3; ++i)
        out->m_SkeletonBindings[i] = -1;
    // Values are numbered separately within each kind: kinds 1, 1, 2, 3, 1 get the indices 0, 1,
    // 0, 0, 2. Slot 0 of the counter stays unused. WriteTransformValues repeats this count, so the
    // two must change together.
    uint32_t kindCounter[4] = {};
    std::vector<uint32_t> kindIndex(evaluated, 0);
    for (uint32_t i = 0; i < evaluated; ++i)
    {
        const uint32_t kind = set.transformBindings[i].kind;
        if (kind < 1 || kind > 3)
            continue;
        kindIndex[i] = kindCounter[kind]++;
        // The rotation of node 4 lands in slot 3 * 4 + 1 = 13. If several bindings reach the same
        // node and kind, the last one stays.
        if (nodeOf[i] >= 0 && uint32_t(nodeOf[i]) < nodes)
            out->m_SkeletonBindings[3 * nodeOf[i] + (kind - 1)] = int32_t(kindIndex[i]);
    }

    const int32_t rootBone = avatar.m_RootMotionBoneIndex;
    // A node count above 0 implies a skeleton, so testing the root bone against nodes first
    // protects the two skeleton accesses after it.
    const uint32_t rootHash = rootBone >= 0 && uint32_t(rootBone) < nodes && uint32_t(rootBone) < skeleton->m_IDCount
                                  ? skeleton->m_ID[rootBone]
                                  : 0;
    for (uint32_t l = 0; l < layers; ++l)
        out->m_LayerRootMotionArray[l] = AbLayerMovesRoot(controller.m_LayerArray[l].Get(), rootHash);

    // Defaults: the scene's current values (or the avatar's pose without a
    // hierarchy); an evaluated constant holds its own value, since its clips
    // do not sample it.
    ValueArray& storage = *out->m_DefaultValues;
    // Neutral start values for slots that no source below fills; an all-zero rotation or scale
    // would not be neutral.
    for (uint32_t v = 0; v < storage.m_QuaternionCount; ++v)
        storage.m_QuaternionValues[v] = float4(0, 0, 0, 1);
    for (uint32_t v = 0; v < storage.m_ScaleCount; ++v)
        storage.m_ScaleValues[v] = float4(1, 1, 1, 1);
    // Has to precede the loop below, so that an evaluated constant replaces the pose value of its
    // node.
    if (optimized && reference && out->m_SkeletonBindings)
        SkeletonPoseToValues(*reference, out->m_SkeletonBindings, storage);
    for (uint32_t i = 0; i < evaluated; ++i)
    {
        const uint32_t kind = set.transformBindings[i].kind;
        uint32_t count = 0;
        float4* values = kind >= 1 && kind <= 3 ? AbKindValues(storage, kind, count) : nullptr;
        if (!values || kindIndex[i] >= count)
            continue;
        // From animatedTransformCount on the bindings are constants, read at the offset noted
        // during the scan. Animated ones take the scene value here, or keep the pose value written
        // above when optimized.
        if (i >= set.animatedTransformCount)
            values[kindIndex[i]] = AbConstantValue(set.constantValues + constantAt[i], kind);
        else if (!optimized && entryOf[i])
            values[kindIndex[i]] = AbCurrentValue(*entryOf[i]->transform, kind);
    }
    // Float values are indexed by generic curve and int values by reference curve, the same
    // pairing ApplyGenericValues and ApplyReferenceValues rely on. Curves that did not bind keep
    // the initial value.
    for (uint32_t i = 0; i < generics && i < storage.m_FloatCount; ++i)
        if (b->genericCurves[i].bindType != kGenericUnbound)
            storage.m_FloatValues[i] = GetGenericCurveFloatValue(b->genericCurves[i]);
    for (uint32_t i = 0; i < references && i < storage.m_IntCount; ++i)
        if (b->referenceCurves[i].bindType != kGenericUnbound)
            storage.m_IntValues[i] = GetGenericCurvePPtrValue(b->referenceCurves[i]);
    return b;
}
} // namespace

// Returns null only when an allocation fails. The result is released with DestroyAvatarBindings
// and the same allocator.
AvatarBindings* CreateAvatarBindings(Transform& root, const AvatarConstant& avatar, memory::Allocator& allocator)
{
    AvatarBindings* b = AbNewAvatarBindings(allocator);
    if (!b)
        return nullptr;
    const uint32_t nodes = AbNodeCount(avatar);
    b->nodeTransforms = AbArray<Transform*>(allocator, nodes);
    if ((nodes && !b->nodeTransforms) || !AbWatchInit(b->watched, nodes, allocator))
    {
        DestroyAvatarBindings(b, allocator);
        return nullptr;
    }
    b->nodeCount = nodes;

    // A human writes its bones, the first bone's ancestors up to the root,
    // and nothing else; a generic avatar's transforms are written through
    // the controller bindings.
    const int32_t* human = avatar.m_HumanSkeletonIndexArray.Get();
    const uint32_t humanCount = human ? avatar.m_HumanSkeletonIndexCount : 0;
    // Without human bones no transform is entered, no object is watched and no change bit is set,
    // yet the bindings are valid.
    if (humanCount == 0)
        return b;
    std::vector<bool> required(nodes, false);
    const Node* parents = avatar.m_AvatarSkeleton->m_Node.Get();
    // At most one step per node, so a damaged parent chain cannot loop.
    int32_t node = human[0];
    // Climbs from the first human bone to the root, marking each node. A negative parent ends the
    // walk, and a negative first bone prevents it from starting.
    for (uint32_t steps = 0; node >= 0 && uint32_t(node) < nodes && steps <= nodes; ++steps)
    {
        required[size_t(node)] = true;
        node = parents[node].m_ParentId;
    }
    // The other bones are marked singly, without their ancestors; an unmapped bone has a negative
    // index and is passed over.
    for (uint32_t i = 0; i < humanCount; ++i)
        if (human[i] >= 0 && uint32_t(human[i]) < nodes)
            required[size_t(human[i])] = true;

    // The null test lets the first transform of a node win when equal sibling names produce the
    // same path, and limits the watched objects to one per node.
    for (const AbPathEntry& e : AbCollectPaths(root, avatar, false))
        if (e.skeletonIndex >= 0 && required[size_t(e.skeletonIndex)] && !b->nodeTransforms[e.skeletonIndex])
        {
            b->nodeTransforms[e.skeletonIndex] = e.transform;
            // No scale bit, since WriteSkeletonPose writes positions and rotations only.
            b->changeBits = kPositionRotationChanged;
            AbWatch(b->watched, e.transform, &AbAvatarObjectEvent, b);
        }
    return b;
}

// Collects the children first and allocates afterwards, so the array and the watch list fit
// exactly. Having no child to expose is a valid result, not a failure.
AvatarBindings* CreateOptimizedAvatarBindings(Transform& root, const AvatarConstant& avatar,
                                              memory::Allocator& allocator)
{
    AvatarBindings* b = AbNewAvatarBindings(allocator);
    if (!b)
        return nullptr;
    std::vector<ExposedTransform> kept;
    for (const AbPathEntry& e : AbCollectPaths(root, avatar, true))
    {
        // Only direct children of the root qualify; deeper transforms are left to follow their
        // parents.
        if (e.transform->GetFather() != &root)
            continue;
        // Both indices start at the child's own node, and a skinned mesh may redirect the second.
        // A child at node 7 whose mesh is rooted at node 3 reads the pose of node 3.
        ExposedTransform x{e.transform, e.skeletonIndex, e.skeletonIndex};
        // A skinned mesh follows the node its mesh names as its root bone.
        if (Korva::GameObject* go = e.transform->GetGameObjectPtr())
            if (auto* skin = static_cast<SkinnedMeshRenderer*>(
                    go->FindComponentDerivedFrom(SkinnedMeshRenderer::GetClassIDStatic())))
                if (const Mesh* mesh = skin->GetMesh())
                    if (mesh->m_RootBoneNameHash != 0)
                    {
                        // The hash of the root bone's path: a node identifier.
                        const int32_t node = AbNodeOf(avatar.m_AvatarSkeleton.Get(), mesh->m_RootBoneNameHash);
                        // An unknown root bone leaves the child's own node in force.
                        if (node >= 0)
                            x.poseNode = node;
                    }
        // A child that matches no node by name is still kept when its mesh supplied one.
        if (x.poseNode >= 0)
            kept.push_back(x);
    }
    b->exposed = AbArray<ExposedTransform>(allocator, uint32_t(kept.size()));
    if ((!kept.empty() && !b->exposed) || !AbWatchInit(b->watched, uint32_t(kept.size()), allocator))
    {
        DestroyAvatarBindings(b, allocator);
        return nullptr;
    }
    b->exposedCount = uint32_t(kept.size());
    for (uint32_t i = 0; i < b->exposedCount; ++i)
    {
        b->exposed[i] = kept[i];
        AbWatch(b->watched, kept[i].transform, &AbAvatarObjectEvent, b);
    }
    return b;
}

// Accepts null and half-built bindings. The callbacks are removed first, because they would
// otherwise be left with a freed owner.
void DestroyAvatarBindings(AvatarBindings* bindings, memory::Allocator& allocator)
{
    if (!bindings)
        return;
    AbUnwatchAll(bindings->watched, &AbAvatarObjectEvent, bindings, allocator);
    allocator.Deallocate(bindings->nodeTransforms);
    allocator.Deallocate(bindings->exposed);
    allocator.Deallocate(bindings);
}

ControllerBindings* CreateControllerBindings(const AnimationSetBindings& set, Transform& root,
                                             const AvatarConstant& avatar, const ControllerConstant& controller,
                                             memory::Allocator& allocator)
{
    return AbCreateControllerBindings(set, root, avatar, controller, allocator, false);
}

// Here the constants are compared with the avatar's reference pose instead of the scene, and the
// result has an empty transform table.
ControllerBindings* CreateOptimizedControllerBindings(const AnimationSetBindings& set, Transform& root,
                                                      const AvatarConstant& avatar,
                                                      const ControllerConstant& controller,
                                                      memory::Allocator& allocator)
{
    return AbCreateControllerBindings(set, root, avatar, controller, allocator, true);
}

// Unwatching comes first for the same reason as in DestroyAvatarBindings. The bound components and
// transforms belong to the scene and are not touched.
void DestroyControllerBindings(ControllerBindings* bindings, memory::Allocator& allocator)
{
    if (!bindings)
        return;
    AbUnwatchAll(bindings->watched, &AbControllerObjectEvent, bindings, allocator);
    AbDestroyOutputs(bindings->outputs, allocator);
    allocator.Deallocate(bindings->transforms);
    allocator.Deallocate(bindings->genericCurves);
    allocator.Deallocate(bindings->referenceCurves);
    allocator.Deallocate(bindings);
}

// Takes a pose in local space, indexed like the avatar's nodes. Nodes without a transform, whether
// not required or destroyed since, are skipped, and scale is left as it is.
void WriteSkeletonPose(const AvatarBindings& bindings, const SkeletonPose& localPose)
{
    const uint32_t nodes = std::min(bindings.nodeCount, localPose.m_Count);
    if (bindings.nodeCount < 2 || !localPose.m_X.Get())
        return;
    // The root node is the animator's own transform: never written here.
    for (uint32_t k = 1; k < nodes; ++k)
        if (Transform* t = bindings.nodeTransforms[k])
        {
            const xform& x = localPose.m_X[k];
            t->GetLocalPositionRef() = Vector3f(x.t.x, x.t.y, x.t.z);
            t->GetLocalRotationRef() = AbNormalized(x.q);
        }
}

// Needs the global pose, not the local one: the skeleton bones between root and child do not take
// part in the write, so a local value would lack their motion.
void WriteExposedTransforms(const AvatarBindings& bindings, const SkeletonPose& globalPose)
{
    if (!globalPose.m_X.Get())
        return;
    for (uint32_t i = 0; i < bindings.exposedCount; ++i)
    {
        const ExposedTransform& e = bindings.exposed[i];
        // The transform is null once its object was destroyed, and the node is checked against
        // this pose because its length is independent of the bindings.
        if (!e.transform || e.poseNode < 0 || uint32_t(e.poseNode) >= globalPose.m_Count)
            continue;
        const xform& x = globalPose.m_X[e.poseNode];
        e.transform->SetPositionAndRotation(Vector3f(x.t.x, x.t.y, x.t.z), AbNormalized(x.q));
    }
}

// Writes the values in binding order, leaving out the excluded transform if one is given. Scenes
// get no message from here.
void WriteTransformValues(const ControllerBindings& bindings, const ValueArray& values, const Transform* excluded)
{
    uint32_t counter[4] = {};
    for (uint32_t i = 0; i < bindings.transformCount; ++i)
    {
        const BoundTransform& b = bindings.transforms[i];
        if (b.kind < 1 || b.kind > 3)
            continue;
        // Counted before the skip tests, because a skipped binding still owns its value. With two
        // positions and the first transform destroyed, the second must still read index 1.
        const uint32_t index = counter[b.kind]++;
        Transform* t = b.transform;
        uint32_t count = 0;
        const float4* kindValues = AbKindValues(values, b.kind, count);
        if (!t || t == excluded || !kindValues || index >= count)
            continue;
        const float4& v = kindValues[index];
        if (b.kind == 1)
            t->GetLocalPositionRef() = Vector3f(v.x, v.y, v.z);
        else if (b.kind == 2)
            t->GetLocalRotationRef() = AbNormalized(v);
        else
        {
            t->GetLocalScaleRef() = Vector3f(v.x, v.y, v.z);
            // The scale was written through a reference, so what the transform derives from it has
            // to be recomputed explicitly.
            t->ComputeScaleKind();
        }
    }
}

// Sends the controller's bits first and then only those avatar bits not yet sent. If the
// controller covers position, rotation and scale, the avatar's position and rotation leave 0 and
// no second message goes out.
void NotifyAnimatedTransforms(Transform& root, const ControllerBindings* controller, const AvatarBindings* avatar,
                              bool childrenOnly)
{
    auto send = [&](uint32_t bits)
    {
        if (!bits)
            return;
        if (!childrenOnly)
        {
            root.NotifyTransformChanged(int(bits));
            return;
        }
        // A handler may change the children: the count is read every turn.
        for (int c = 0; c < root.GetChildCount(); ++c)
            if (Transform* child = root.GetChildrenInternal()[size_t(c)].Get())
                child->NotifyTransformChanged(int(bits));
    };
    const uint32_t sent = controller ? controller->changeBits : 0;
    send(sent);
    send(avatar ? avatar->changeBits & ~sent : 0);
}

// Chooses bits and targets as NotifyAnimatedTransforms does, but passes them to
// MarkHierarchyChanged along with the caller's owed messages. Use one of the two after a write,
// not both.
void MarkAnimatedTransforms(Transform& root, const ControllerBindings* controller, const AvatarBindings* avatar,
                            bool childrenOnly, TransformChangeMessages& owed)
{
    auto mark = [&](uint32_t bits)
    {
        if (!bits)
            return;
        if (!childrenOnly)
        {
            root.MarkHierarchyChanged(int(bits), owed);
            return;
        }
        for (int c = 0; c < root.GetChildCount(); ++c)
            if (Transform* child = root.GetChildrenInternal()[size_t(c)].Get())
                child->MarkHierarchyChanged(int(bits), owed);
    };
    const uint32_t sent = controller ? controller->changeBits : 0;
    mark(sent);
    mark(avatar ? avatar->changeBits & ~sent : 0);
}

// Value i belongs to generic curve i, so unbound curves are skipped without shifting the rest. A
// missing float array means nothing is written.
void ApplyGenericValues(const ControllerBindings& bindings, const ValueArray& values)
{
    const float* floats = values.m_FloatValues.Get();
    const uint32_t n = std::min(bindings.genericCount, floats ? values.m_FloatCount : 0u);
    Object* lastField = nullptr;
    for (uint32_t i = 0; i < n; ++i)
    {
        const GenericBoundCurve& curve = bindings.genericCurves[i];
        if (curve.bindType == kGenericUnbound)
            continue;
        SetGenericCurveFloatValue(curve, floats[i]);
        // Fields written directly: their owner is told once per run of
        // writes to it.
        if (IsFieldBoundCurve(curve) && curve.targetObject != lastField)
        {
            if (lastField)
                lastField->PostLoad(0);
            lastField = curve.targetObject;
        }
    }
    // The last run has no successor to trigger its call, so it is finished here.
    if (lastField)
        lastField->PostLoad(0);
}

// Same index pairing as ApplyGenericValues, with the int array in place of the floats and no
// PostLoad step.
void ApplyReferenceValues(const ControllerBindings& bindings, const ValueArray& values)
{
    const int32_t* ints = values.m_IntValues.Get();
    const uint32_t n = std::min(bindings.referenceCount, ints ? values.m_IntCount : 0u);
    for (uint32_t i = 0; i < n; ++i)
        if (bindings.referenceCurves[i].bindType != kGenericUnbound)
            SetGenericCurvePPtrValue(bindings.referenceCurves[i], ints[i]);
}
