/*
 * Keeps a local pose per transform and links transforms into a tree through a father pointer and a
 * child list that have to agree. World poses are worked out by walking up the fathers, while world
 * matrices are also cached per transform. The ordinary setters write local values and then call
 * NotifyTransformChanged, which drops cached matrices down the subtree and sends change messages;
 * the silent setters leave that to their caller. A scale kind derived from the local scale selects
 * the matrix paths, so it must be recomputed whenever the scale changes. PostLoad repairs links
 * read from a file before it walks them.
 */
#include "Runtime/Core/Transform/Transform.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/TransformHierarchyAccess.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/MathKernels.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

namespace
{
float FloatFromBits(uint32_t bits)
{
    // Copying the bytes is the defined way to reinterpret the bits; reading the integer through a
    // float pointer would break the aliasing rules.
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// Tolerance between scale components when classifying a scale.
const float kScaleKindEpsilon = FloatFromBits(0x38D1B717); // 0.0001
// Below this a quaternion length or a scale magnitude counts as zero.
const float kSmallEpsilon = FloatFromBits(0x3727C5AC); // 0.00001
const float kDegToRad = FloatFromBits(0x3C8EFA36);
const float kRadToDeg = FloatFromBits(0x42652EE0);

// Meta flag of the pose value nodes in the type tree.
const uint32_t kMetaPoseField = 0x800;
// Type-tree flag of vector and quaternion value nodes.
const uint32_t kMetaVectorNode = 0x200000;
const uint32_t kMetaChildrenField = 0x10041;
const uint32_t kMetaFatherField = 0x10001;

// Deepest father chain gathered by one ComputeWorldMatrix before the rest
// is computed recursively.
const int kMaxGatheredAncestors = 30;

void LogTransformError(const char* message, int line, int32_t instanceID)
{
    EmitLogMessage(message, 0, "", line, kLogModeError, instanceID, 0);
}

Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    // Dividing by a length near zero would give huge or infinite components, so such a quaternion
    // becomes the identity. (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1).
    if (length < kSmallEpsilon)
        return Quaternionf::identity();
    return q * (1.0f / length);
}

// The angle is in radians and the axis must have length 1, or the result is not a unit quaternion.
// A quarter turn about y has a half angle of 45 degrees and gives about (0, 0.707, 0, 0.707).
Quaternionf AxisAngle(const Vector3f& unitAxis, float angle)
{
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    return Quaternionf(unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(half));
}

// A flattened axis has no inverse; returning 0 instead of infinity keeps the inverse points and
// matrices finite. A scale of 4 gives 0.25, a scale of 0 gives 0.
float InverseScaleComponent(float s)
{
    return std::fabs(s) > kSmallEpsilon ? 1.0f / s : 0.0f;
}

// Combines the scale kind of a chain with one more level: flags add up,
// but two mirrorings cancel.
int CombineWithLevel(int type, int level)
{
    // The OR part gathers the uniform and non-uniform flags, the XOR part handles the mirror flag:
    // one mirrored level sets it, a second one clears it again.
    return ((type | level) & ~kOddNegativeScaleTransform) | ((type ^ level) & kOddNegativeScaleTransform);
}

int FinishScaleKind(int type)
{
    // A chain that mixes uniform and non-uniform levels carries both flags after combining.
    // Non-uniform wins, so this has to run after the last level was added.
    if (type & kNonUniformScaleTransform)
        type &= ~kUniformScaleTransform;
    return type;
}

Matrix3x3f RotationScale3x3(const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    for (int r = 0; r < 3; ++r)
    {
        // Scaling the columns equals multiplying the scale in on the right: a vector is scaled
        // along the local axes first and rotated afterwards.
        m.Get(r, 0) *= scale.x;
        m.Get(r, 1) *= scale.y;
        m.Get(r, 2) *= scale.z;
    }
    return m;
}

Matrix4x4f ScaleOnlyFromWorld(const Vector3f& position, const Quaternionf& rotation, const Matrix4x4f& world)
{
    Matrix4x4f inverseTR;
    inverseTR.SetInverseTR(position, rotation);
    Matrix4x4f result;
    MultiplyMatrix4x4(&inverseTR, &world, &result);
    // Position and rotation must belong to the same world matrix. Its translation then cancels out
    // and what is left in these three elements is rounding noise, which is cleared.
    result[12] = result[13] = result[14] = 0.0f;
    return result;
}

bool IsFiniteBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // Infinities and NaNs have all exponent bits set. 1.0f is 0x3F800000 and passes; infinity is
    // 0x7F800000 and fails. Testing the bits also works where the compiler is told to assume that
    // NaNs do not occur.
    return (bits & 0x7F800000u) != 0x7F800000u;
}

// The hooks through which game objects walk the hierarchy.
Transform* AsTransform(Korva::Component* component)
{
    // The cast is unchecked, so the hooks below may be called only with a component that really is
    // a Transform.
    return static_cast<Transform*>(component);
}
Korva::GameObject* HierarchyFatherGameObject(Korva::Component* transform)
{
    Transform* father = AsTransform(transform)->GetFather();
    return father ? father->GetGameObjectPtr() : nullptr;
}
int HierarchyChildCount(Korva::Component* transform)
{
    return AsTransform(transform)->GetChildCount();
}
Korva::GameObject* HierarchyChildGameObject(Korva::Component* transform, int index)
{
    Transform* child = AsTransform(transform)->GetChild(index);
    return child ? child->GetGameObjectPtr() : nullptr;
}
void HierarchyMakeRoot(Korva::Component* transform)
{
    AsTransform(transform)->Reparent(nullptr, kReparentWorldPositionStays);
}
void HierarchyDetachFromFather(Korva::Component* transform)
{
    AsTransform(transform)->DetachFromFather();
}
// InitializeClass hands out the address of this table, so it needs static lifetime. The entries
// are positional and must keep the order of the struct's members.
const TransformHierarchyAccess kTransformHierarchyAccess = {&HierarchyFatherGameObject, &HierarchyChildCount,
                                                            &HierarchyChildGameObject, &HierarchyMakeRoot,
                                                            &HierarchyDetachFromFather};
} // namespace

// The scale starts at zero, so the object has no usable pose until Reset, a read or the setters
// fill it in.
Transform::Transform(MemLabel label, ObjectCreationMode mode)
    : Korva::Component(label, mode), m_LocalRotation(0.0f, 0.0f, 0.0f, 1.0f), m_LocalPosition(0.0f, 0.0f, 0.0f),
      m_LocalScale(0.0f, 0.0f, 0.0f), m_CachedTransformType(0), m_HasCachedTransformMatrix(false), m_HasChanged(false),
      m_InternalTransformType(0), m_SupportsTransformChanged(false), m_Children(kMemDynamicArray)
{
}

// The children storage goes with the array (borrowed storage is not freed).
Transform::~Transform() = default;

void Transform::InitializeClass()
{
    SetTransformHierarchyAccess(&kTransformHierarchyAccess);
}

void Transform::CleanupClass()
{
    // Clears the hook only while it still points at this table, so a table registered by someone
    // else in the meantime stays in place.
    if (GetTransformHierarchyAccess() == &kTransformHierarchyAccess)
        SetTransformHierarchyAccess(nullptr);
}

// ---------------------------------------------------------------------------
// Life cycle

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
    ComputeScaleKind();
    m_HasCachedTransformMatrix = false;
    // Set here as well as in NotifyTransformChanged, because the notification is skipped for a
    // transform without a game object.
    m_HasChanged = true;
    if (GetGameObjectPtr())
        NotifyTransformChanged(kAllTransformChanged);
}

void Transform::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Read from a file: a child listed twice would be destroyed twice with
    // this transform, and a child that is this transform itself, or a father
    // chain that comes back here, would make every walk down or up the
    // hierarchy (the invalidation below first) go on without end.
    if (mode & Korva::kPostLoadFromFile)
    {
        ReleaseChildrenLinkedElsewhere();
        BreakFatherCycle();
    }
    InvalidateCachedMatrices();
    // With bit 0 of the mode set no change messages go out, and the scale kind stays as Transfer
    // computed it on reading.
    if (!(mode & 1))
    {
        ComputeScaleKind();
        NotifyTransformChanged(kPositionRotationScaleChanged);
    }
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    float* pose[10] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w,
                       &m_LocalPosition.x, &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x,
                       &m_LocalScale.y,    &m_LocalScale.z};
    // Non-finite values have to be zeroed before the rotation is normalised. A rotation of (NaN,
    // 0, 0, 0) becomes all zeros, and NormalizeSafe then turns that into the identity.
    for (float* value : pose)
        if (!IsFiniteBits(*value))
            *value = 0.0f;
    m_LocalRotation = NormalizeSafe(m_LocalRotation);

    if (Transform* father = GetFather())
        if (father->IndexOfChild(this) == father->GetChildCount())
            father->m_Children.push_back(CachedPPtr<Transform>(this));

    ReleaseChildrenLinkedElsewhere();
}

void Transform::BreakFatherCycle()
{
    // A loop above this transform that does not pass through it ends the
    // walk: it is broken where one of its own transforms is post-loaded.
    std::unordered_set<const Transform*> seen;
    // Keeps the direct father while the loop variable climbs on, since that is the list this
    // transform has to be taken out of. If A's father is B and B's father is A, post-loading A
    // visits B, meets A and makes A a root.
    Transform* father = GetFather();
    for (Transform* above = father; above; above = above->GetFather())
    {
        if (above == this)
        {
            LogTransformError("Transform is its own ancestor. Making it a root!", 0, GetInstanceID());
            // The index moves on only when nothing was erased, because erasing shifts the next
            // entry into the current slot. Duplicates of this transform are removed as well.
            for (size_t i = 0; i < father->m_Children.size();)
                if (father->m_Children[i].Get() == this)
                    father->m_Children.erase(father->m_Children.begin() + i, father->m_Children.begin() + i + 1);
                else
                    ++i;
            m_Father.Set(nullptr);
            return;
        }
        // A failed insert means this ancestor was visited before, so the chain above loops without
        // containing this transform.
        if (!seen.insert(above).second)
            return;
    }
}

// Keeps a child entry only if it resolves, its father link names this transform and it is the
// first entry for that child. With the list [A, B, A] the second A is erased, one message is
// logged and [A, B] remains. The father link decides: a child that names another father is dropped
// from this list and is not itself changed.
void Transform::ReleaseChildrenLinkedElsewhere()
{
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i].Get();
        if (!child)
        {
            LogTransformError("CheckConsistency: Transform child can't be loaded", 1342, GetInstanceID());
            m_Children.erase(m_Children.begin() + i, m_Children.begin() + i + 1);
            // Continues without advancing, since the erase moved the following entry to index i.
            continue;
        }
        if (child->GetFather() != this)
        {
            LogTransformError("CheckConsistency: Transform child has another parent", 1366, child->GetInstanceID());
            m_Children.erase(m_Children.begin() + i, m_Children.begin() + i + 1);
            continue;
        }
        bool removed = false;
        for (size_t j = i + 1; j < m_Children.size();)
        {
            if (m_Children[j].Get() == child)
            {
                m_Children.erase(m_Children.begin() + j, m_Children.begin() + j + 1);
                removed = true;
            }
            else
                ++j;
        }
        if (removed)
            LogTransformError(
                "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links "
                "from parent",
                1385, child->GetInstanceID());
        ++i;
    }
}

// Reports whether a component on the game object handles kTransformChanged. MessageInterestChanged
// stores the matching bit in m_SupportsTransformChanged, so change notifications test a flag and
// need not ask the components each time.
uint32_t Transform::GetMessageInterest() const
{
    Korva::GameObject* gameObject = GetGameObjectPtr();
    return gameObject && gameObject->AnyComponentWillHandle(kTransformChanged) ? kSupportsTransformChanged : 0;
}

void Transform::MessageInterestChanged(uint32_t mask)
{
    m_SupportsTransformChanged = (mask & kSupportsTransformChanged) != 0;
}

// ---------------------------------------------------------------------------
// Hierarchy

Transform* Transform::GetChild(int index) const
{
    // The negative test has to come first: cast to size_t, -1 would be a huge number. A valid
    // index can still give null when the entry cannot be resolved.
    if (index < 0 || size_t(index) >= m_Children.size())
    {
        ErrorString("Transform child index " + std::to_string(index) + " is out of range (" +
                    std::to_string(m_Children.size()) + " children)");
        return nullptr;
    }
    return m_Children[size_t(index)].Get();
}

Transform* Transform::GetTopmost()
{
    // Needs a father chain without loops, as do the other upward walks here; Reparent and
    // BreakFatherCycle keep loops out.
    Transform* top = this;
    while (Transform* father = top->GetFather())
        top = father;
    return top;
}

int Transform::GetDepth() const
{
    // A root has depth 0, its direct children have depth 1.
    int depth = 0;
    for (Transform* father = GetFather(); father; father = father->GetFather())
        ++depth;
    return depth;
}

bool Transform::IsChildOf(const Transform* other) const
{
    if (!other)
        return false;
    // The walk starts at this transform, so a transform counts as a child of itself.
    for (const Transform* t = this; t; t = t->GetFather())
        if (t == other)
            return true;
    return false;
}

// Returns the number of children, not -1, when the child is missing; callers have to compare with
// GetChildCount.
int Transform::IndexOfChild(const Transform* child) const
{
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (m_Children[i].Get() == child)
            return int(i);
    return int(m_Children.size());
}

// Moves this transform under another father, or makes it a root when the new parent is null. The
// refusals all come before the first change, so false means that links and pose are as they were.
// With kReparentWorldPositionStays the local pose is recomputed to keep the world pose; otherwise
// the local values are kept and the world pose follows the new father.
bool Transform::Reparent(Transform* newParent, int options)
{
    Korva::GameObject* gameObject = GetGameObjectPtr();
    Korva::GameObject* newParentGameObject = newParent ? newParent->GetGameObjectPtr() : nullptr;

    // A hierarchy that is being torn down must not gain or lose links: the
    // destroyer walks it.
    if ((gameObject && gameObject->IsDestroying()) || (newParentGameObject && newParentGameObject->IsDestroying()))
    {
        LogTransformError("Cannot change the parent of a transform while its GameObject or the new parent's "
                          "GameObject is being destroyed.",
                          245, GetInstanceID());
        return false;
    }

    Transform* oldFather = GetFather();
    Korva::GameObject* oldFatherGameObject = oldFather ? oldFather->GetGameObjectPtr() : nullptr;
    if ((oldFatherGameObject && oldFatherGameObject->IsActivating()) ||
        (newParentGameObject && newParentGameObject->IsActivating()))
    {
        LogTransformError("Cannot change GameObject hierarchy while activating or deactivating the parent.", 250,
                          GetInstanceID());
        return false;
    }

    // Walks up from the new parent. If B is a child of A, making A a child of B would visit B,
    // then A, and is refused; accepting it would cut both off in an endless loop.
    for (Transform* t = newParent; t; t = t->GetFather())
        if (t == this)
        {
            LogTransformError("Cannot make a transform the child of itself or of one of its own children.", 258,
                              GetInstanceID());
            return false;
        }

    if (!(options & kReparentDisablePrefabCheck))
    {
        if (ResidesInPrefab() || (newParent && newParent->ResidesInPrefab()))
        {
            LogTransformError("Setting the parent of a transform which resides in a prefab is disabled to prevent "
                              "data corruption.",
                              267, GetInstanceID());
            return false;
        }
    }

    // The world pose has to be read while the old father is still linked; after the switch the
    // same calls would answer relative to the new one.
    Vector3f worldPosition;
    Quaternionf worldRotation;
    GetPositionAndRotation(worldPosition, worldRotation);
    const Matrix3x3f worldRotationScale = GetWorldRotationScale3x3();

    // DetachFromFather finds the sibling list through m_Father, so it must run before that link is
    // overwritten.
    DetachFromFather();
    if (newParent)
        newParent->m_Children.push_back(CachedPPtr<Transform>(this));
    m_Father.Set(newParent);

    // Without notification the local pose stays unchanged, even when kReparentWorldPositionStays
    // is set as well.
    if (!(options & kReparentNoChangeNotification))
    {
        if (options & kReparentWorldPositionStays)
        {
            // The rotation goes first because SetWorldRotationScale3x3 derives the scale from the
            // local rotation already in place. The three setters send their own change messages;
            // the parent change is announced last, once the pose is complete.
            SetRotation(worldRotation);
            SetPosition(worldPosition);
            SetWorldRotationScale3x3(worldRotationScale);
            NotifyTransformChanged(kParentChanged);
        }
        else
            NotifyTransformChanged(kAllTransformChanged);
    }
    // When notifications are turned off, this is what drops the matrices cached under the old
    // father.
    InvalidateCachedMatrices();
    return true;
}

// Removes the entry from the father's list but leaves m_Father pointing at him. A caller that
// keeps the transform alive has to set the link itself, as Reparent does.
void Transform::DetachFromFather()
{
    Transform* father = GetFather();
    if (!father)
        return;
    Container& siblings = father->m_Children;
    // Taking the last child needs neither a search nor shifting, which makes removing children
    // from the end cheap.
    if (!siblings.empty() && siblings.back().Get() == this)
    {
        siblings.pop_back();
        return;
    }
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].Get() == this)
        {
            siblings.erase(siblings.begin() + i, siblings.begin() + i + 1);
            return;
        }
}

void Transform::DetachChildren()
{
    while (!m_Children.empty())
    {
        Transform* child = m_Children[0].Get();
        if (!child)
        {
            // An unloadable entry cannot be reparented; dropping it is the
            // only way to make progress.
            m_Children.erase(m_Children.begin(), m_Children.begin() + 1);
            continue;
        }
        // A refused child is still entry 0 and could be refused again on each turn, so the method
        // gives up and leaves the remaining children attached.
        if (!child->Reparent(nullptr, kReparentWorldPositionStays))
            return;
        // A child whose father link named another transform was not removed
        // from this list by the reparenting: drop the stale entry, or the
        // loop would never end.
        if (!m_Children.empty() && m_Children[0].Get() == child)
            m_Children.erase(m_Children.begin(), m_Children.begin() + 1);
    }
}

void Transform::InvalidateCachedMatrices()
{
    m_HasCachedTransformMatrix = false;
    m_HasChanged = true;
    // The walk goes on below transforms that are already uncached.
    // CalculateTransformMatrixRecursive caches a transform without caching the ancestors between,
    // so a valid-looking matrix can sit beneath an uncached father.
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = m_Children[i].Get())
            child->InvalidateCachedMatrices();
}

void Transform::BroadcastMessage(const MessageRecord& message, MessageArgument& data)
{
    // A receiver may destroy this transform's game object: nothing of it is
    // read once its id no longer names it.
    const int32_t id = GetInstanceID();
    if (Korva::GameObject* gameObject = GetGameObjectPtr())
    {
        gameObject->SendMessageToComponents(message, data);
        if (FindObjectLocked(id) != this)
            return;
    }
    // The count is read on each turn because a receiver may add or remove children while the
    // message travels.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i].Get())
        {
            child->BroadcastMessage(message, data);
            if (FindObjectLocked(id) != this)
                return;
        }
    }
}

// ---------------------------------------------------------------------------
// Local pose

ScaleKind Transform::ComputeScaleKind(const Vector3f& s)
{
    // Two differences are enough to compare three components. (1, 2, 1) is non-uniform; (-1, 1, 1)
    // has a negative product and is mirrored too, while in (-1, -1, 1) the two mirrorings cancel.
    if (std::fabs(s.x - s.y) >= kScaleKindEpsilon || std::fabs(s.y - s.z) >= kScaleKindEpsilon)
    {
        int type = kNonUniformScaleTransform;
        if (s.x * s.y * s.z < 0.0f)
            type |= kOddNegativeScaleTransform;
        return ScaleKind(type);
    }
    // The components are equal within the tolerance by now, so x stands for all three. (2, 2, 2)
    // reaches the last line and is uniform.
    if (std::fabs(s.x - 1.0f) < kScaleKindEpsilon)
        return kNoScaleTransform;
    // A uniform negative scale mirrors; renderers treat it as non-uniform.
    if (s.x < 0.0f)
        return ScaleKind(kNonUniformScaleTransform | kOddNegativeScaleTransform);
    return kUniformScaleTransform;
}

void Transform::ComputeScaleKind()
{
    m_InternalTransformType = uint8_t(ComputeScaleKind(m_LocalScale));
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    NotifyTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = NormalizeSafe(rotation);
    NotifyTransformChanged(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    // Must happen before the notification: a handler may ask for a matrix, and GetLocalMatrix
    // leaves the scale out when the kind says there is none.
    ComputeScaleKind();
    NotifyTransformChanged(kPositionRotationScaleChanged);
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalRotation = NormalizeSafe(rotation);
    m_LocalPosition = position;
    m_LocalScale = scale;
    ComputeScaleKind();
    // One notification covers the three values, so handlers see the finished pose and not a
    // half-written one.
    NotifyTransformChanged(kPositionRotationScaleChanged);
}

Vector3f Transform::GetLocalEulerAngles() const
{
    return QuaternionToEuler(NormalizeSafe(m_LocalRotation)) * kRadToDeg;
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    // Takes degrees, while the quaternion conversion works in radians; GetLocalEulerAngles
    // converts the other way.
    SetLocalRotation(EulerToQuaternion(degrees * kDegToRad));
}

void Transform::RotateAroundLocal(const Vector3f& axis, float angle)
{
    // The squared length is compared, so an axis shorter than about 0.0032 is ignored: 0.0032
    // squared is roughly 0.00001.
    if (SqrMagnitude(axis) <= kSmallEpsilon)
        return;
    // Multiplying on the left applies the new turn after the existing rotation, so the axis is
    // read in the father's space. The angle is in radians.
    m_LocalRotation = NormalizeSafe(AxisAngle(Normalize(axis), angle) * m_LocalRotation);
    NotifyTransformChanged(kRotationChanged);
}

void Transform::RotateAround(const Vector3f& worldAxis, float angle)
{
    // The world axis is first brought into this transform's own space. Multiplying the turn on the
    // right then has the same effect as turning the world rotation about the original axis.
    const Vector3f axis = InverseTransformDirection(worldAxis);
    if (SqrMagnitude(axis) <= kSmallEpsilon)
        return;
    m_LocalRotation = NormalizeSafe(m_LocalRotation * AxisAngle(Normalize(axis), angle));
    NotifyTransformChanged(kRotationChanged);
}

// ---------------------------------------------------------------------------
// World pose

Vector3f Transform::GetPosition() const
{
    Vector3f v = m_LocalPosition;
    // Applies each father's scale, rotation and translation in that order. A local position of (1,
    // 0, 0) under an unrotated father with scale 2 at (10, 0, 0) gives (12, 0, 0). Cached matrices
    // are not used, so the result is right even after a silent setter.
    for (const Transform* a = GetFather(); a; a = a->GetFather())
        v = RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, v)) + a->m_LocalPosition;
    return v;
}

Quaternionf Transform::GetRotation() const
{
    Quaternionf q = m_LocalRotation;
    for (const Transform* a = GetFather(); a; a = a->GetFather())
        q = a->m_LocalRotation * q;
    return q;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f v = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    // Gives the results of GetPosition and GetRotation in a single walk up the fathers.
    for (const Transform* a = GetFather(); a; a = a->GetFather())
    {
        v = RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, v)) + a->m_LocalPosition;
        q = a->m_LocalRotation * q;
    }
    position = v;
    rotation = q;
}

ScaleKind Transform::GetPositionRotationAndType(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f v = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    int type = m_InternalTransformType;
    for (const Transform* a = GetFather(); a; a = a->GetFather())
    {
        v = RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, v)) + a->m_LocalPosition;
        q = a->m_LocalRotation * q;
        // Mirror flags have to be combined level by level; FinishScaleKind resolves mixed uniform
        // and non-uniform flags once at the end.
        type = CombineWithLevel(type, a->m_InternalTransformType);
    }
    position = v;
    rotation = q;
    return ScaleKind(FinishScaleKind(type));
}

void Transform::SetPositionInternal(const Vector3f& position)
{
    const Transform* father = GetFather();
    // For a root, local and world position are the same. A father axis with a scale near zero
    // yields local 0, so the requested world position cannot be reached along that axis.
    m_LocalPosition = father ? father->InverseTransformPoint(position) : position;
}

void Transform::SetRotationInternal(const Quaternionf& rotation, bool normalize)
{
    const Transform* father = GetFather();
    // The conjugate is the inverse only for unit quaternions, so the fathers' rotations have to be
    // normalised for the local rotation to come out right.
    const Quaternionf local = father ? Conjugate(father->GetRotation()) * rotation : rotation;
    m_LocalRotation = normalize ? NormalizeSafe(local) : local;
}

void Transform::SetPosition(const Vector3f& position)
{
    SetPositionInternal(position);
    NotifyTransformChanged(kPositionChanged);
}

void Transform::SetPositionSilently(const Vector3f& position)
{
    // Cached matrices here and below stay as they were. The caller has to follow up with a
    // notification or MarkHierarchyChanged before world matrices are asked for.
    SetPositionInternal(position);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    SetRotationInternal(rotation, true);
    NotifyTransformChanged(kRotationChanged);
}

void Transform::SetRotationUnnormalized(const Quaternionf& rotation)
{
    SetRotationInternal(rotation, false);
    NotifyTransformChanged(kRotationChanged);
}

void Transform::SetRotationSilently(const Quaternionf& rotation)
{
    // Stores the rotation without normalising it, unlike SetPositionAndRotationSilently, so the
    // caller should pass a unit quaternion.
    SetRotationInternal(rotation, false);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    // Both steps depend on the father's pose and not on each other, so their order is free.
    // Children are told once instead of twice.
    SetPositionInternal(position);
    SetRotationInternal(rotation, true);
    NotifyTransformChanged(kPositionRotationChanged);
}

void Transform::SetPositionAndRotationUnnormalized(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionInternal(position);
    SetRotationInternal(rotation, false);
    NotifyTransformChanged(kPositionRotationChanged);
}

void Transform::SetPositionAndRotationSilently(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionInternal(position);
    SetRotationInternal(rotation, true);
}

Matrix3x3f Transform::GetWorldRotationScale3x3() const
{
    Matrix3x3f m;
    if (const Transform* father = GetFather())
        m = father->GetWorldRotationScale3x3();
    // The father's product stands on the left. As a full 3x3 matrix it keeps the skew that arises
    // when a rotated child sits under a non-uniformly scaled father, which a rotation and three
    // scale factors cannot express.
    m *= RotationScale3x3(m_LocalRotation, m_LocalScale);
    return m;
}

Matrix3x3f Transform::GetWorldScale() const
{
    Matrix3x3f inverseRotation;
    // Taking the world rotation off the left leaves the scale in this transform's own axes.
    // Entries outside the diagonal are non-zero when the chain is skewed.
    QuaternionToMatrix(Conjugate(GetRotation()), inverseRotation);
    inverseRotation *= GetWorldRotationScale3x3();
    return inverseRotation;
}

Vector3f Transform::GetApproximateWorldScale() const
{
    const Matrix3x3f s = GetWorldScale();
    // Reads the diagonal and drops any skew, hence approximate. Under a father scaled (2, 1, 1),
    // an unscaled child turned 90 degrees about z reports (1, 2, 1).
    return Vector3f(s.Get(0, 0), s.Get(1, 1), s.Get(2, 2));
}

void Transform::SetWorldRotationScale3x3(const Matrix3x3f& worldRotationScale)
{
    // With the own scale set to one, the matrix read next holds the fathers' part and the own
    // rotation. Its inverse times the wanted matrix leaves the missing local scale: under a father
    // scaled by 2, a wanted 6 gives 3. Skew outside the diagonal is lost.
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
    Matrix3x3f inverse = GetWorldRotationScale3x3();
    inverse.Invert();
    inverse *= worldRotationScale;
    m_LocalScale = Vector3f(inverse.Get(0, 0), inverse.Get(1, 1), inverse.Get(2, 2));
    ComputeScaleKind();
    NotifyTransformChanged(kPositionRotationScaleChanged);
}

void Transform::MoveLocalPointTo(const Vector3f& worldPoint, const Vector3f& localPoint)
{
    SetPosition(GetPositionForLocalPointAt(worldPoint, localPoint));
}

Vector3f Transform::GetPositionForLocalPointAt(const Vector3f& worldPoint, const Vector3f& localPoint) const
{
    // Shifts the position by the distance the point still has to go. With the position at x = 1,
    // the point at x = 3 and a target of x = 10, the result is 10 - 3 + 1 = 8. This holds because
    // rotation and scale do not change.
    return worldPoint - TransformPoint(localPoint) + GetPosition();
}

// ---------------------------------------------------------------------------
// Conversions

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f v = point;
    // Starts at this transform rather than its father, so the own scale and rotation apply to the
    // point too.
    for (const Transform* a = this; a; a = a->GetFather())
        v = RotateVectorByQuat(a->m_LocalRotation, Scale(a->m_LocalScale, v)) + a->m_LocalPosition;
    return v;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    const Transform* father = GetFather();
    // The recursion undoes the outermost transform first. Within a level the steps run backwards:
    // translation, rotation, then scale. With a position of (10, 0, 0) and scale 2, the point (12,
    // 0, 0) becomes (1, 0, 0).
    Vector3f v = father ? father->InverseTransformPoint(point) : point;
    v = RotateVectorByQuat(Conjugate(m_LocalRotation), v - m_LocalPosition);
    if (m_InternalTransformType != kNoScaleTransform)
        v = Scale(v, Vector3f(InverseScaleComponent(m_LocalScale.x), InverseScaleComponent(m_LocalScale.y),
                              InverseScaleComponent(m_LocalScale.z)));
    return v;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    // Applies rotation alone, so a direction keeps its length whatever the scales in the chain
    // are.
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

// ---------------------------------------------------------------------------
// Matrices

ScaleKind Transform::GetLocalMatrix(Matrix4x4f& out) const
{
    // Relies on the stored kind, not on m_LocalScale itself. A scale within the tolerance of one
    // is treated as exactly one.
    if (m_InternalTransformType == kNoScaleTransform)
        out.SetTR(m_LocalPosition, m_LocalRotation);
    else
        out.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return ScaleKind(m_InternalTransformType);
}

ScaleKind Transform::CombineScaleKinds(int type) const
{
    if (type & kOddNegativeScaleTransform)
    {
        // Mirroring flags do not simply add up: recount them exactly.
        type &= ~kOddNegativeScaleTransform;
        // An OR of flags cannot show that two mirrorings cancel, so the levels from here to the
        // root are counted again. With two mirrored levels the incoming flag is set and the
        // recount clears it.
        for (const Transform* t = this; t; t = t->GetFather())
            type = CombineWithLevel(type, t->m_InternalTransformType);
    }
    return ScaleKind(FinishScaleKind(type));
}

// Returns the cached world matrix or builds it. The method collects uncached transforms upwards
// until it meets a cached ancestor or the root, then multiplies back down and caches the matrix of
// each collected transform, so siblings asked later can start from a cached father.
ScaleKind Transform::ComputeWorldMatrix(Matrix4x4f& out)
{
    if (m_HasCachedTransformMatrix)
    {
        CopyMatrix4x4(m_CachedTransformMatrix.GetPtr(), out.GetPtr());
        return ScaleKind(m_CachedTransformType);
    }

    // This transform and its uncached ancestors, bottom up; entry 0 is this.
    Transform* chain[kMaxGatheredAncestors + 2];
    int count = 0;
    chain[count++] = this;
    Transform* cachedAncestor = nullptr;
    for (Transform* a = GetFather(); a; a = a->GetFather())
    {
        if (a->m_HasCachedTransformMatrix)
        {
            cachedAncestor = a;
            break;
        }
        // Reached with this transform and 30 ancestors in the table, which has 32 slots, so the
        // write below stays within bounds.
        if (count == kMaxGatheredAncestors + 1)
        {
            // Too deep for the table: the rest of the chain is folded into
            // this ancestor's matrix, which then serves as the cached one.
            Matrix4x4f ignored;
            // The output is not needed, because the loop below reads the matrix from the
            // ancestor's own cache.
            a->CalculateTransformMatrixRecursive(ignored);
            cachedAncestor = a;
            break;
        }
        chain[count++] = a;
    }

    int running = 0;
    // Runs from the topmost entry down to this transform, so a father's matrix is ready before a
    // child multiplies with it. The topmost entry uses the cached ancestor, or no parent at all
    // when it is the root.
    for (int i = count - 1; i >= 0; --i)
    {
        Transform* t = chain[i];
        Transform* parent = i == count - 1 ? cachedAncestor : chain[i + 1];
        Matrix4x4f local;
        const int localType = t->GetLocalMatrix(local);
        if (parent)
        {
            MultiplyMatrix4x4(&parent->m_CachedTransformMatrix, &local, &t->m_CachedTransformMatrix);
            running = running | localType | parent->m_CachedTransformType;
        }
        else
        {
            CopyMatrix4x4(local.GetPtr(), t->m_CachedTransformMatrix.GetPtr());
            running |= localType;
        }
        // The running flags are a plain OR over the levels so far; CombineScaleKinds corrects the
        // mirror flag for this particular transform.
        t->m_CachedTransformType = uint8_t(t->CombineScaleKinds(running));
        t->m_HasCachedTransformMatrix = true;
    }

    CopyMatrix4x4(m_CachedTransformMatrix.GetPtr(), out.GetPtr());
    return ScaleKind(m_CachedTransformType);
}

// Builds the matrix in a loop up the fathers and caches it for this transform alone. The ancestors
// passed on the way stay uncached, which spares ComputeWorldMatrix a table entry for them.
ScaleKind Transform::CalculateTransformMatrixRecursive(Matrix4x4f& out)
{
    if (m_HasCachedTransformMatrix)
    {
        CopyMatrix4x4(m_CachedTransformMatrix.GetPtr(), out.GetPtr());
        return ScaleKind(m_CachedTransformType);
    }
    Matrix4x4f m;
    int type = GetLocalMatrix(m);
    for (Transform* a = GetFather(); a; a = a->GetFather())
    {
        if (a->m_HasCachedTransformMatrix)
        {
            // A cached ancestor already includes everything above it, so the walk can stop. The
            // matrix m is both input and output here, so MultiplyMatrix4x4 has to cope with
            // overlapping arguments.
            MultiplyMatrix4x4(&a->m_CachedTransformMatrix, &m, &m);
            type |= a->m_CachedTransformType;
            break;
        }
        Matrix4x4f local;
        type |= a->GetLocalMatrix(local);
        MultiplyMatrix4x4(&local, &m, &m);
    }
    CopyMatrix4x4(m.GetPtr(), m_CachedTransformMatrix.GetPtr());
    m_CachedTransformType = uint8_t(CombineScaleKinds(type));
    m_HasCachedTransformMatrix = true;
    CopyMatrix4x4(m.GetPtr(), out.GetPtr());
    return ScaleKind(type);
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    Matrix4x4f m;
    // Fills the caches along the way, which is why this getter is not const while the
    // world-to-local one is.
    ComputeWorldMatrix(m);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f m;
    m.SetInverseTR(m_LocalPosition, m_LocalRotation);
    if (m_InternalTransformType != kNoScaleTransform)
    {
        Matrix4x4f inverseScale;
        inverseScale.SetScale(Vector3f(InverseScaleComponent(m_LocalScale.x), InverseScaleComponent(m_LocalScale.y),
                                       InverseScaleComponent(m_LocalScale.z)));
        // The inverse of translation * rotation * scale is inverse scale * inverse rotation and
        // translation, so the scale goes on the left. The father's inverse follows on the right
        // because it acts on a world point first.
        MultiplyMatrix4x4(&inverseScale, &m, &m);
    }
    if (const Transform* father = GetFather())
    {
        const Matrix4x4f fatherInverse = father->GetWorldToLocalMatrix();
        MultiplyMatrix4x4(&m, &fatherInverse, &m);
    }
    return m;
}

// Holds world position and rotation without scale, so distances survive the conversion;
// GetInverseWorldPoseMatrix is its inverse.
Matrix4x4f Transform::GetWorldPoseMatrix() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetTR(position, rotation);
    return m;
}

Matrix4x4f Transform::GetInverseWorldPoseMatrix() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f m;
    m.SetInverseTR(position, rotation);
    return m;
}

// Splits the world matrix by scale kind. With a non-uniform scale, out is a rigid pose, scaleOnly
// holds the rest and uniformScale is 1. Otherwise out keeps the whole matrix, scaleOnly is the
// identity and uniformScale tells the factor. The cache is neither read nor filled.
ScaleKind Transform::ComputeWorldMatrixAndScale(Matrix4x4f& out, Matrix4x4f& scaleOnly, float& uniformScale) const
{
    Matrix4x4f world;
    int type = GetLocalMatrix(world);
    float scale = m_LocalScale.x;
    for (const Transform* a = GetFather(); a; a = a->GetFather())
    {
        Matrix4x4f local;
        a->GetLocalMatrix(local);
        MultiplyMatrix4x4(&local, &world, &world);
        // Multiplying the x components gives the overall factor only if the levels are uniform,
        // for example 2 * 3 = 6. In the non-uniform case the product is discarded below.
        scale *= a->m_LocalScale.x;
        type = CombineWithLevel(type, a->m_InternalTransformType);
    }
    type = FinishScaleKind(type);

    if (type & kNonUniformScaleTransform)
    {
        Vector3f position;
        Quaternionf rotation;
        GetPositionAndRotation(position, rotation);
        out.SetTR(position, rotation);
        scaleOnly = ScaleOnlyFromWorld(position, rotation, world);
        uniformScale = 1.0f;
    }
    else
    {
        out = world;
        scaleOnly.SetIdentity();
        uniformScale = scale;
    }
    return ScaleKind(type);
}

ScaleKind Transform::CalculateScaleOnlyMatrix(Matrix4x4f& out)
{
    Matrix4x4f world;
    const ScaleKind type = ComputeWorldMatrix(world);
    // Without a scale in the chain the result is the identity, so the second walk for position and
    // rotation is saved.
    if (!(type & (kUniformScaleTransform | kNonUniformScaleTransform)))
    {
        out.SetIdentity();
        return type;
    }
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    out = ScaleOnlyFromWorld(position, rotation, world);
    return type;
}

// ---------------------------------------------------------------------------
// Change notification

void Transform::SendChangeMessages(int changeBits)
{
    Korva::GameObject* gameObject = GetGameObjectPtr();
    if (m_SupportsTransformChanged && gameObject)
    {
        MessageArgument data(kIntParameter, changeBits);
        gameObject->SendMessageToComponents(kTransformChanged, data);
    }
    // Runs even when no component wants transform messages; NotifyTransformChanged lets
    // kParentChanged through for this reason.
    if ((changeBits & kParentChanged) && gameObject)
        gameObject->ReevaluateActivation();
}

void Transform::NotifyTransformChanged(int changeBits)
{
    // The cached matrix is dropped before the messages go out, so a handler that asks this
    // transform for its matrix gets a fresh one.
    m_HasCachedTransformMatrix = false;
    m_HasChanged = true;
    if (m_SupportsTransformChanged || (changeBits & kParentChanged))
        SendChangeMessages(changeBits);
    // Handlers may change the children: the size is read every turn.
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = m_Children[i].Get())
            child->NotifyTransformChanged(changeBits | kPositionChanged);
}

// Does the same walk as NotifyTransformChanged but sends nothing. Messages are noted in owed,
// fathers before children, for a later Send, so no handler runs while the hierarchy is being
// marked.
void Transform::MarkHierarchyChanged(int changeBits, TransformChangeMessages& owed)
{
    m_HasCachedTransformMatrix = false;
    m_HasChanged = true;
    if (m_SupportsTransformChanged || (changeBits & kParentChanged))
    {
        // When the table is full, further messages are not stored and only the overflow flag tells
        // the caller. Marking of the subtree continues regardless.
        if (owed.count < TransformChangeMessages::kCapacity)
        {
            owed.targets[owed.count] = GetInstanceID();
            owed.bits[owed.count++] = changeBits;
        }
        else
            owed.overflow = true;
    }
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (Transform* child = m_Children[i].Get())
            child->MarkHierarchyChanged(changeBits | kPositionChanged, owed);
}

void TransformChangeMessages::Send() const
{
    for (int i = 0; i < count; ++i)
    {
        // Targets are kept as ids because an earlier message may have destroyed a later target.
        // The lookup then gives null, and the class check guards the cast below.
        Object* object = FindObjectUnlocked(targets[i]);
        if (object && object->IsDerivedFrom(Transform::GetClassIDStatic()))
            static_cast<Transform*>(object)->SendChangeMessages(bits[i]);
    }
}

// ---------------------------------------------------------------------------
// Serialisation

template <class TransferFunction> void Transform::TransferChildren(TransferFunction& transfer)
{
    transfer.Transfer(m_Children, "m_Children", kMetaChildrenField);
}

// Being a non-template overload, this one is chosen over the template above when the data comes
// from a BinaryStreamReader. Without a pending resource image it reads the array in the ordinary
// way.
void Transform::TransferChildren(BinaryStreamReader& reader)
{
    CachedReader& cache = reader.GetCachedReader();
    if (!cache.IsResourceImagePending())
    {
        reader.Transfer(m_Children, "m_Children", kMetaChildrenField);
        return;
    }
    // The children lie in the resource image in their in-memory form; the
    // array borrows them there.
    const int32_t count = cache.ReadInt32();
    const int32_t offset = cache.ReadInt32();
    const CachedPPtr<Transform>* elements = nullptr;
    // Checked before the casts to unsigned, where -1 would turn into 4294967295. A count of 0 is
    // valid and ends in an empty list.
    if (count < 0 || offset < 0)
        ErrorString("Transform children in the resource image have a corrupt count " + std::to_string(count) +
                    " or offset " + std::to_string(offset));
    else if (count > 0)
    {
        const uint8_t* data =
            reader.GetResourceImageData(uint32_t(offset), uint32_t(count) * uint32_t(sizeof(CachedPPtr<Transform>)));
        // Reading elements through a misaligned pointer is undefined, so such data is refused and
        // the child list ends up empty.
        if (data && (reinterpret_cast<uintptr_t>(data) % alignof(CachedPPtr<Transform>)) != 0)
        {
            ErrorString("Transform children in the resource image are not aligned (offset " + std::to_string(offset) +
                        ")");
            data = nullptr;
        }
        elements = reinterpret_cast<const CachedPPtr<Transform>*>(data);
    }
    // Done on the error paths too, so that the fields read next are not taken for resource image
    // data.
    cache.ClearActiveResourceImage();
    if (elements)
        m_Children.assign_external(const_cast<CachedPPtr<Transform>*>(elements), size_t(count));
    else
        m_Children.clear();
}

// The order of the calls defines the serialised layout, so moving or renaming a field makes
// existing data unreadable or wrong.
template <class TransferFunction> void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kMetaPoseField | kMetaVectorNode);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kMetaPoseField | kMetaVectorNode);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kMetaPoseField | kMetaVectorNode);
    // The scale kind is not stored but derived from the scale just read. This stands before the
    // early return for copies, so clones get it too.
    if (transfer.IsReading())
        ComputeScaleKind();
    // Copies made for cloning are linked into a hierarchy by the cloning code.
    if (transfer.GetFlags() & kTransferCopy)
        return;
    TransferChildren(transfer);
    transfer.Transfer(m_Father, "m_Father", kMetaFatherField);
}

IMPLEMENT_OBJECT_SERIALIZE(Transform)
