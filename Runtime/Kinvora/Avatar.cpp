/*
 * Keeps an avatar's constant data and its path table, loads and checks them, and answers questions
 * about human bones, muscles and rotations. The constant lives in memory taken from m_Allocator,
 * so m_Avatar is valid only until that allocator is reset. It arrives either as a copy through
 * SetAsset or from a stream through Transfer, which validates it and drops it when damaged;
 * SetAsset notifies the users itself, while a stream load leaves that to PostLoad. Rotation
 * queries go from a human bone to a human skeleton node, then to that node's axes, and fall back
 * to defaults when a step finds nothing. The HumanTrait functions need no avatar, apart from
 * HasCollider, and work on fixed bone and muscle numbering.
 */
#include "Runtime/Kinvora/Avatar.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/SortedVectorMap.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Kinvora/ConstantTransfer.h"
#include "Runtime/Kinvora/Hand.h"
#include "Runtime/Kinvora/Human.h"
#include "Runtime/Kinvora/HumanTrait.h"

namespace
{
const float kAvatarDegreesToRadians = 0.017453292f;

// ---- Quaternion arithmetic of the two rotation queries ---------------------

AvatarQuaternion AvatarQ(float x, float y, float z, float w)
{
    AvatarQuaternion q;
    q.x = x;
    q.y = y;
    q.z = z;
    q.w = w;
    return q;
}

// A zero quaternion has no direction, so it becomes the identity. The negated comparison sends NaN
// lengths the same way, which a plain "<= 0" test would let through.
AvatarQuaternion AvatarQNormalize(const AvatarQuaternion& q)
{
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(lengthSquared > 0))
        return AvatarQ(0, 0, 0, 1);
    const float r = 1.0f / std::sqrt(lengthSquared);
    return AvatarQ(q.x * r, q.y * r, q.z * r, q.w * r);
}

// Hamilton product: the result applies b first and then a. Swapping the arguments changes the
// rotation.
AvatarQuaternion AvatarQMul(const AvatarQuaternion& a, const AvatarQuaternion& b)
{
    return AvatarQ(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                   a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// Equals the inverse only up to scale when q is not of unit length, so callers normalize the
// product they build from it.
AvatarQuaternion AvatarQConj(const AvatarQuaternion& q)
{
    return AvatarQ(-q.x, -q.y, -q.z, q.w);
}

AvatarQuaternion AvatarQFrom(const kinvora::float4& v)
{
    return AvatarQ(v.x, v.y, v.z, v.w);
}

float AvatarComponent(const kinvora::float4& v, int i)
{
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

// Also true for -0.0, which a "< 0" test would miss; an axis sign of negative zero therefore
// counts as negative.
bool AvatarSignBit(float value)
{
    return std::signbit(value);
}

// A muscle value (normally -1..1) to its angle inside the limit range.
float AvatarMuscleToAngle(float value, float minimum, float maximum)
{
    // Each side scales by its own limit. With limits -0.5 and 1, a value of -0.5 gives 0.5 * -0.5
    // = -0.25 and 0.5 gives 0.5. A zero limit locks that side at 0, and a limit of the opposite
    // sign passes the value through unscaled.
    if (value < 0)
        return minimum < 0 ? -value * minimum : minimum > 0 ? value : 0.0f;
    return maximum > 0 ? value * maximum : maximum < 0 ? value : 0.0f;
}

// An angle back to its muscle value.
float AvatarAngleToMuscle(float angle, float minimum, float maximum)
{
    // Mirrors AvatarMuscleToAngle branch by branch: with minimum -0.5, an angle of -0.25 gives
    // 0.25 / -0.5 = -0.5. A zero limit returns 0 instead of dividing by it, so an angle on a
    // locked side is lost.
    if (angle < 0)
        return minimum < 0 ? -angle / minimum : minimum > 0 ? angle : 0.0f;
    return maximum > 0 ? angle / maximum : maximum < 0 ? angle : 0.0f;
}

// The rational tangent of a half angle, with the half angle clamped just
// inside +-pi/2.
float AvatarHalfTan(float angle)
{
    float h = angle * 0.5f;
    h = h < -1.5707954f ? -1.5707954f : h > 1.5707973f ? 1.5707973f : h;
    const float h2 = h * h;
    // For an angle of 1, h is 0.5 and the quotient is about 0.5463, which matches tan(0.5). The
    // denominator crosses zero a little beyond pi/2, so the clamp must come first or large angles
    // would flip sign.
    return h * (1 - 0.0957823f * h2) / (1 - 0.4291162f * h2 + 0.0097099f * h2 * h2);
}

// Signed tangents of the three half angles that the muscle values give.
void AvatarRollTangents(const kinvora::Axes& axes, const float values[3], float t[3])
{
    for (int i = 0; i < 3; ++i)
    {
        const float angle = AvatarMuscleToAngle(values[i], AvatarComponent(axes.m_Limit.m_Min, i),
                                                AvatarComponent(axes.m_Limit.m_Max, i));
        t[i] = AvatarHalfTan(angle);
        // The sign is applied after the limits, so the limits are expressed in the axis's unsigned
        // direction. GetZYPostQ has to undo this flip before it looks at the limits.
        if (AvatarSignBit(AvatarComponent(axes.m_Sgn, i)))
            t[i] = -t[i];
    }
}

AvatarQuaternion AvatarRollFromTangents(const float t[3])
{
    // This is the product (0, t1, t2, 1) * (t0, 0, 0, 1) written out: the twist about x is applied
    // first, then a single swing about an axis in the yz plane. Working with tangents leaves w at
    // 1, so normalizing is all that remains.
    return AvatarQNormalize(AvatarQ(t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1));
}

// ---- The path table as its stored form -----------------------------------

typedef SortedVectorMap<uint32_t, std::string> AvatarStoredPathTable;

void AvatarTableToStored(const AvatarPathTable& table, AvatarStoredPathTable& stored)
{
    stored.clear();
    for (const auto& entry : table)
        stored.push_back(entry);
}
} // namespace

Avatar::Avatar(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this) {}

// Users hear that the avatar goes away before the list lets them go.
Avatar::~Avatar()
{
    // Runs first so that the constant and the path table are still intact while users react.
    NotifyUsers();
    m_Users.Clear();
    m_TOS.clear();
    m_Allocator.Reset();
    // The constant lived in the allocator's memory, so the pointer is dead once the allocator is
    // reset.
    m_Avatar = nullptr;
}

// Ties the stored names m_Skeleton and m_SkeletonPose to the fields the code here calls
// m_AvatarSkeleton and m_AvatarSkeletonPose.
void RegisterAvatarConstantRenames()
{
    RegisterFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

void Avatar::InitializeClass()
{
    RegisterAvatarConstantRenames();
}

void Avatar::NotifyUsers()
{
    MessageArgument none;
    m_Users.NotifyAll(kDidModifyAvatar, none);
}

// Transfer sends no message itself, so this is where users learn of loaded data, including the
// case where a damaged constant left the avatar empty.
void Avatar::PostLoad(int)
{
    NotifyUsers();
}

// Clears pointer, memory and size together, since none means anything without the others. The path
// table is left alone. Pointers handed out by FindHumanAxes die here.
void Avatar::DropConstant()
{
    m_Allocator.Reset();
    m_Avatar = nullptr;
    m_AvatarSize = 0;
}

// The constant passed in must not live in this avatar's own allocator, because that is reset
// before the copy is made. A null constant or a failed copy leaves the avatar empty with size 0,
// yet the path table is still replaced and users are still told.
void Avatar::SetAsset(const kinvora::AvatarConstant* constant, const AvatarPathTable& table)
{
    DropConstant();
    if (constant)
    {
        uint32_t size = 0;
        m_Avatar = kinvora::BlobCopy(const_cast<kinvora::AvatarConstant&>(*constant), m_Allocator, &size);
        m_AvatarSize = m_Avatar ? size : 0;
    }
    m_TOS = table;
    NotifyUsers();
}

// Rebuilds the map from human skeleton nodes to avatar skeleton nodes when its length does not
// match the human skeleton. A map of the right length is taken as it stands; its entries are not
// compared.
void Avatar::CheckConsistency()
{
    if (!IsHuman())
        return;
    const kinvora::Skeleton& humanSkeleton = *m_Avatar->m_Human->m_Skeleton;
    if (m_Avatar->m_HumanSkeletonIndexCount == humanSkeleton.m_NodeCount)
        return;
    const kinvora::Skeleton* avatarSkeleton = m_Avatar->m_AvatarSkeleton.Get();
    int32_t* map = kinvora::memory::ConstructArray<int32_t>(m_Allocator, humanSkeleton.m_NodeCount, 4);
    if (!map || !m_Avatar->m_HumanSkeletonIndexArray.Set(map))
    {
        // Count and array are cleared together so that a non-zero count never goes with a null
        // array.
        m_Avatar->m_HumanSkeletonIndexCount = 0;
        m_Avatar->m_HumanSkeletonIndexArray.Set(nullptr);
        return;
    }
    m_Avatar->m_HumanSkeletonIndexCount = humanSkeleton.m_NodeCount;
    for (uint32_t i = 0; i < humanSkeleton.m_NodeCount; ++i)
    {
        // Nodes are matched by identifier and the first match wins. A human node whose identifier
        // sits at avatar node 4 gets 4; one found nowhere keeps -1.
        map[i] = -1;
        for (uint32_t j = 0; avatarSkeleton && j < avatarSkeleton->m_NodeCount; ++j)
            if (avatarSkeleton->m_ID[j] == humanSkeleton.m_ID[i])
            {
                map[i] = int32_t(j);
                break;
            }
    }
}

template <class TransferFunction> void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The size goes ahead of the constant so that a reader knows how much to reserve before it
    // builds anything.
    transfer.Transfer(m_AvatarSize, "m_AvatarSize");
    constexpr bool kReading = std::is_same<TransferFunction, BinaryStreamReader>::value;
    constexpr bool kRealPass = kReading || std::is_same<TransferFunction, BinaryStreamWriter>::value;
    if constexpr (!kRealPass)
    {
        if constexpr (std::is_same<TransferFunction, TypeTreeBuilder>::value)
        {
            // Describing the layout needs no live data, so a default constant stands in and no
            // allocator is passed.
            kinvora::AvatarConstant prototype;
            kinvora::TransferConstant(prototype, "m_Avatar", transfer, nullptr);
            AvatarStoredPathTable stored;
            transfer.Transfer(stored, "m_TOS");
        }
        return;
    }
    else
    {
        if constexpr (kReading)
        {
            // One block for the whole constant when the recorded size is
            // plausible for what the stream still holds.
            const uint32_t recorded = m_AvatarSize;
            // DropConstant zeroes m_AvatarSize, so the value just read is held aside and put back
            // afterwards.
            DropConstant();
            m_AvatarSize = recorded;
            // Keeps a damaged size from asking for a huge block: with 1000 bytes left, at most
            // 1000 * 4 + 16384 = 20384 is reserved. A larger figure only skips the reservation;
            // reading goes on. The 64-bit arithmetic keeps the multiplication from wrapping.
            if (recorded && uint64_t(recorded) <= uint64_t(transfer.GetCachedReader().GetRemaining()) * 4 + 16384)
                m_Allocator.Reserve(recorded);
        }
        // When reading, the pointer was just cleared, so a fresh constant is built. When writing
        // an avatar without one, a default constant is created and kept, so that the stream still
        // has its m_Avatar part.
        if (!m_Avatar)
            m_Avatar = kinvora::memory::Construct<kinvora::AvatarConstant>(m_Allocator, 16);
        if (m_Avatar)
            kinvora::TransferConstant(*m_Avatar, "m_Avatar", transfer, &m_Allocator);
        AvatarStoredPathTable stored;
        if constexpr (!kReading)
            AvatarTableToStored(m_TOS, stored);
        transfer.Transfer(stored, "m_TOS");
        if constexpr (kReading)
        {
            // The first of equal keys stays.
            m_TOS.clear();
            for (const auto& entry : stored)
                m_TOS.insert(entry);
            // The check waits until the path table is read too, so a stream that ends anywhere in
            // the object counts as damage. An empty reason means success, which is why the result
            // of ConstantIsValid can be ignored. On failure only the constant is dropped; the path
            // table stays.
            std::string reason;
            if (transfer.GetCachedReader().HasFailed())
                reason = "the stream ends inside it";
            else if (!m_Avatar)
                reason = "no memory for it";
            else
                ConstantIsValid(*m_Avatar, reason);
            if (!reason.empty())
            {
                ErrorStringObject("Avatar '" + std::string(GetName()) + "' has a damaged avatar constant (" + reason +
                                      "); the avatar is left empty.",
                                  GetInstanceID());
                DropConstant();
            }
        }
    }
}

IMPLEMENT_OBJECT_SERIALIZE(Avatar)

namespace
{
// -1 means "no node" and is accepted; other negatives are not. With a count of 3 the valid values
// are -1, 0, 1 and 2, and with a count of 0 only -1 is.
bool AvatarIndexFits(int32_t index, uint32_t count)
{
    return index >= -1 && (index < 0 || uint32_t(index) < count);
}

bool AvatarIndexArrayFits(const int32_t* values, uint32_t count, uint32_t limit)
{
    // A null array is fine only when it is empty.
    if (count && !values)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!AvatarIndexFits(values[i], limit))
            return false;
    return true;
}

// The pose has to be present even for a skeleton without nodes, and must hold exactly one entry
// per node.
bool AvatarPoseFits(const kinvora::SkeletonPose* pose, uint32_t nodeCount)
{
    return pose && pose->m_Count == nodeCount && (!nodeCount || !pose->m_X.IsNull());
}
} // namespace

// Each failure uses the comma operator to set the reason and return false in one statement. On
// success the reason is left untouched, which Transfer relies on. The order matters: a skeleton is
// checked before its node count is used as the limit for indices into it.
bool Avatar::ConstantIsValid(const kinvora::AvatarConstant& c, std::string& reason)
{
    const kinvora::Skeleton* skeleton = c.m_AvatarSkeleton.Get();
    if (!skeleton || !kinvora::SkeletonIsValid(*skeleton))
        return reason = "avatar skeleton", false;
    const uint32_t nodes = skeleton->m_NodeCount;
    if (!AvatarPoseFits(c.m_AvatarSkeletonPose.Get(), nodes) || !AvatarPoseFits(c.m_DefaultPose.Get(), nodes))
        return reason = "avatar skeleton poses", false;
    if ((c.m_SkeletonNameIDCount != 0 && c.m_SkeletonNameIDCount != nodes) ||
        (c.m_SkeletonNameIDCount && c.m_SkeletonNameIDArray.IsNull()))
        return reason = "skeleton name identifiers", false;
    if (!AvatarIndexFits(c.m_RootMotionBoneIndex, nodes))
        return reason = "root motion bone index", false;
    uint32_t humanNodes = 0;
    if (const kinvora::Human* human = c.m_Human.Get())
    {
        const kinvora::Skeleton* humanSkeleton = human->m_Skeleton.Get();
        if (humanSkeleton && !kinvora::SkeletonIsValid(*humanSkeleton))
            return reason = "human skeleton", false;
        // Without a human skeleton the limit is 0, so each bone index checked below must then be
        // -1.
        humanNodes = humanSkeleton ? humanSkeleton->m_NodeCount : 0;
        if (humanNodes && !AvatarPoseFits(human->m_SkeletonPose.Get(), humanNodes))
            return reason = "human skeleton pose", false;
        for (int32_t b = 0; b < kinvora::kHumanBoneCount; ++b)
            if (!AvatarIndexFits(human->m_HumanBoneIndex[b], humanNodes) ||
                !AvatarIndexFits(human->m_ColliderIndex[b], human->m_ColliderCount))
                return reason = "human bone " + std::to_string(b), false;
        // Hands are optional. Their entries index the human skeleton, not the avatar skeleton.
        for (const kinvora::Hand* hand : {human->m_LeftHand.Get(), human->m_RightHand.Get()})
            if (hand && !AvatarIndexArrayFits(hand->m_HandBoneIndex, kinvora::kHandBoneCount, humanNodes))
                return reason = "hand bones", false;
        if ((human->m_HandlesCount && human->m_Handles.IsNull()) ||
            (human->m_ColliderCount && human->m_ColliderArray.IsNull()))
            return reason = "human handles or colliders", false;
    }
    // The human map may be short (the consistency pass rebuilds it); what
    // it holds must point at avatar nodes.
    if (!AvatarIndexArrayFits(c.m_HumanSkeletonIndexArray.Get(), c.m_HumanSkeletonIndexCount, nodes))
        return reason = "human skeleton index map", false;
    // This map runs the other way: one entry per avatar node, holding human nodes. Length and
    // values are therefore checked against swapped counts.
    if ((c.m_HumanSkeletonReverseIndexCount != 0 && c.m_HumanSkeletonReverseIndexCount != nodes) ||
        !AvatarIndexArrayFits(c.m_HumanSkeletonReverseIndexArray.Get(), c.m_HumanSkeletonReverseIndexCount, humanNodes))
        return reason = "human skeleton reverse index map", false;
    const kinvora::Skeleton* rootSkeleton = c.m_RootMotionSkeleton.Get();
    if (rootSkeleton && !kinvora::SkeletonIsValid(*rootSkeleton))
        return reason = "root motion skeleton", false;
    const uint32_t rootNodes = rootSkeleton ? rootSkeleton->m_NodeCount : 0;
    if (const kinvora::SkeletonPose* rootPose = c.m_RootMotionSkeletonPose.Get())
        if (rootPose->m_Count && !AvatarPoseFits(rootPose, rootNodes))
            return reason = "root motion skeleton pose", false;
    // One entry per root motion node, each naming an avatar node, or no map at all.
    if ((c.m_RootMotionSkeletonIndexCount != 0 && c.m_RootMotionSkeletonIndexCount != rootNodes) ||
        !AvatarIndexArrayFits(c.m_RootMotionSkeletonIndexArray.Get(), c.m_RootMotionSkeletonIndexCount, nodes))
        return reason = "root motion skeleton index map", false;
    return true;
}

bool Avatar::IsHuman() const
{
    return m_Avatar && kinvora::AvatarIsHuman(*m_Avatar);
}

bool Avatar::HasRootMotion() const
{
    return m_Avatar && m_Avatar->m_RootMotionBoneIndex != -1;
}

float Avatar::GetHumanScale() const
{
    return IsHuman() ? m_Avatar->m_Human->m_Scale : 1.0f;
}

float Avatar::GetLeftFeetBottomHeight() const
{
    return IsHuman() ? kinvora::GetFeetBottomHeight(*m_Avatar->m_Human, true) : 0.0f;
}

float Avatar::GetRightFeetBottomHeight() const
{
    return IsHuman() ? kinvora::GetFeetBottomHeight(*m_Avatar->m_Human, false) : 0.0f;
}

void Avatar::SetParameter(int32_t parameter, float value)
{
    if (!m_Avatar || m_Avatar->m_Human.IsNull())
        return;
    // The position in this list is the parameter number, so 0 sets m_ArmTwist and 6 sets
    // m_FeetSpacing; reordering it would change what callers set. Numbers outside the list are
    // ignored, and users are not notified.
    kinvora::Human& human = *m_Avatar->m_Human;
    float* const targets[] = {&human.m_ArmTwist,   &human.m_ForeArmTwist, &human.m_UpperLegTwist, &human.m_LegTwist,
                              &human.m_ArmStretch, &human.m_LegStretch,   &human.m_FeetSpacing};
    if (parameter >= 0 && parameter < int32_t(sizeof(targets) / sizeof(targets[0])))
        *targets[parameter] = value;
}

// Bone numbers run through the body, then the left hand, then the right hand: kHumanBoneCount + 2
// is entry 2 of the left hand. The result is a node of the human skeleton, not of the avatar
// skeleton, or -1 when the bone, the hand or the human is absent.
int32_t Avatar::HumanBoneToSkeletonIndex(int32_t bone) const
{
    if (!IsHuman() || bone < 0)
        return -1;
    const kinvora::Human& human = *m_Avatar->m_Human;
    if (bone < kinvora::kHumanBoneCount)
        return human.m_HumanBoneIndex[bone];
    const int32_t leftBase = kinvora::kHumanBoneCount, rightBase = leftBase + kinvora::kHandBoneCount;
    if (bone < rightBase)
        return human.m_LeftHand.IsNull() ? -1 : human.m_LeftHand->m_HandBoneIndex[bone - leftBase];
    if (bone < rightBase + kinvora::kHandBoneCount)
        return human.m_RightHand.IsNull() ? -1 : human.m_RightHand->m_HandBoneIndex[bone - rightBase];
    return -1;
}

// Bounds are checked here although a loaded constant passed the check: the
// avatar builder and scripts install constants too.
const kinvora::Axes* Avatar::FindHumanAxes(int32_t bone) const
{
    const int32_t node = HumanBoneToSkeletonIndex(bone);
    if (node < 0)
        return nullptr;
    // A node of 0 or more is only returned when IsHuman held, so the human needs no second test
    // here.
    const kinvora::Skeleton& skeleton = *m_Avatar->m_Human->m_Skeleton;
    if (uint32_t(node) >= skeleton.m_NodeCount)
        return nullptr;
    // A node may carry no axes; callers receive null for that as for an unknown bone.
    const int32_t axes = skeleton.m_Node[node].m_AxesId;
    return axes >= 0 && uint32_t(axes) < skeleton.m_AxesCount ? &skeleton.m_AxesArray[axes] : nullptr;
}

void Avatar::SetMuscleMinMax(int32_t muscle, float minDegrees, float maxDegrees)
{
    if (muscle < 0 || muscle >= kinvora::kHumanTraitMuscleCount)
        return;
    const int32_t bone = HumanTrait::BoneFromMuscle(muscle);
    // The lookup is shared with the const queries, and the cast lets this method write to the
    // avatar's own constant.
    kinvora::Axes* axes = const_cast<kinvora::Axes*>(FindHumanAxes(bone));
    if (!axes)
        return;
    // The bone alone does not say which of its three axes the muscle drives, so each is tried
    // until one maps back to the muscle. Limits are stored in radians: -90 degrees becomes about
    // -1.5708.
    for (int32_t d = 0; d < 3; ++d)
        if (HumanTrait::MuscleFromBone(bone, d) == muscle)
        {
            float* minimum = d == 0 ? &axes->m_Limit.m_Min.x : d == 1 ? &axes->m_Limit.m_Min.y : &axes->m_Limit.m_Min.z;
            float* maximum = d == 0 ? &axes->m_Limit.m_Max.x : d == 1 ? &axes->m_Limit.m_Max.y : &axes->m_Limit.m_Max.z;
            *minimum = minDegrees * kAvatarDegreesToRadians;
            *maximum = maxDegrees * kAvatarDegreesToRadians;
            return;
        }
}

float Avatar::GetAxisLength(int32_t bone) const
{
    const kinvora::Axes* axes = FindHumanAxes(bone);
    return axes ? axes->m_Length : 0.0f;
}

AvatarQuaternion Avatar::GetPreRotation(int32_t bone) const
{
    const kinvora::Axes* axes = FindHumanAxes(bone);
    return axes ? AvatarQNormalize(AvatarQFrom(axes->m_PreQ)) : AvatarQuaternion();
}

AvatarQuaternion Avatar::GetPostRotation(int32_t bone) const
{
    const kinvora::Axes* axes = FindHumanAxes(bone);
    return axes ? AvatarQNormalize(AvatarQFrom(axes->m_PostQ)) : AvatarQuaternion();
}

AvatarVector3 Avatar::GetLimitSign(int32_t bone) const
{
    AvatarVector3 sign;
    // Without axes the signs are 1, meaning no axis is flipped.
    sign.x = sign.y = sign.z = 1;
    if (const kinvora::Axes* axes = FindHumanAxes(bone))
    {
        sign.x = axes->m_Sgn.x;
        sign.y = axes->m_Sgn.y;
        sign.z = axes->m_Sgn.z;
    }
    return sign;
}

AvatarQuaternion Avatar::GetZYRoll(int32_t bone, const AvatarVector3& values) const
{
    const kinvora::Axes* axes = FindHumanAxes(bone);
    if (!axes)
        return AvatarQuaternion();
    const float muscles[3] = {values.x, values.y, values.z};
    float t[3];
    // Takes muscle values rather than angles. The result leaves out the pre and post rotations,
    // and the twist and swing are combined in the same order whatever the axes' type.
    AvatarRollTangents(*axes, muscles, t);
    return AvatarQNormalize(AvatarRollFromTangents(t));
}

AvatarQuaternion Avatar::GetZYPostQ(int32_t bone, const AvatarQuaternion& parentRotation,
                                    const AvatarQuaternion& rotation) const
{
    const kinvora::Axes* axes = FindHumanAxes(bone);
    if (!axes)
        return AvatarQuaternion();
    // Takes the rotation relative to its parent, then moves it into the axes' frame as conj(pre) *
    // local * post. Input lengths other than 1 only scale the product, and the normalizing removes
    // that.
    const AvatarQuaternion pre = AvatarQFrom(axes->m_PreQ), post = AvatarQFrom(axes->m_PostQ);
    const AvatarQuaternion j = AvatarQNormalize(AvatarQMul(
        AvatarQMul(AvatarQConj(pre), AvatarQNormalize(AvatarQMul(AvatarQConj(parentRotation), rotation))), post));
    // The joint rotation's three angles by the axes' decomposition.
    float a[3];
    const uint32_t type = axes->m_Type;
    if (type == kinvora::kAxesEulerZYX)
    {
        // s is minus half the sine of the y angle, so it lies between -0.5 and 0.5. A quarter turn
        // about y has y = w = 0.7071, giving s = -0.5 and an angle of +pi/2.
        const float s = j.x * j.z - j.w * j.y;
        const float halfPi = 1.5707963f;
        // Near either end x and z turn about the same axis and cannot be told apart. The whole
        // turn is given to x and z is set to 0; the general formulas below would lose precision
        // here.
        if (s >= 0.4999990f)
        {
            a[0] = std::atan2(j.w * j.x - j.y * j.z, -(j.x * j.z + j.w * j.y));
            a[1] = -halfPi;
            a[2] = 0;
        }
        else if (s <= -0.4999990f)
        {
            a[0] = std::atan2(j.x * j.y - j.w * j.z, j.w * j.w + j.y * j.y - 0.5f);
            a[1] = halfPi;
            a[2] = 0;
        }
        else
        {
            a[0] = std::atan2(j.w * j.x + j.y * j.z, j.w * j.w + j.z * j.z - 0.5f);
            a[1] = -std::asin(2 * s);
            a[2] = std::atan2(j.w * j.z + j.x * j.y, j.w * j.w + j.x * j.x - 0.5f);
        }
    }
    else
    {
        const float w = j.w == 0 ? 0.000001f : j.w;
        const float X = j.x / w, Y = j.y / w, Z = j.z / w;
        float t[3] = {X, Y, Z};
        if (type == kinvora::kAxesTwistSwing)
        {
            // Solves the product in AvatarRollFromTangents for the swing. Tangents 1, 2, 3 give X
            // = 1, Y = 2 + 3 = 5, Z = 3 - 2 = 1; back again, (5 - 1) / 2 = 2 and (1 + 5) / 2 = 3.
            // The other type uses the opposite multiplication order, hence the swapped signs.
            t[1] = (Y - X * Z) / (1 + X * X);
            t[2] = (Z + X * Y) / (1 + X * X);
        }
        else if (type == kinvora::kAxesSwingTwist)
        {
            t[1] = (Y + X * Z) / (1 + X * X);
            t[2] = (Z - X * Y) / (1 + X * X);
        }
        for (int i = 0; i < 3; ++i)
        {
            if (AvatarSignBit(AvatarComponent(axes->m_Sgn, i)))
                t[i] = -t[i];
            a[i] = 2 * std::atan(t[i]);
        }
    }
    // Angles to muscle values, the twist dropped, and back to a rotation.
    float m[3];
    // The round trip does not clamp: 0.3 with a maximum of 0.2 becomes 1.5 and then 0.3 again.
    // What it removes is movement on sides whose limit is 0.
    for (int i = 0; i < 3; ++i)
        m[i] =
            AvatarAngleToMuscle(a[i], AvatarComponent(axes->m_Limit.m_Min, i), AvatarComponent(axes->m_Limit.m_Max, i));
    m[0] = 0;
    AvatarQuaternion z;
    if (type == kinvora::kAxesEulerZYX)
    {
        float h[3];
        for (int i = 0; i < 3; ++i)
            h[i] = 0.5f * AvatarMuscleToAngle(m[i], AvatarComponent(axes->m_Limit.m_Min, i),
                                              AvatarComponent(axes->m_Limit.m_Max, i));
        const float sx = std::sin(h[0]), cx = std::cos(h[0]), sy = std::sin(h[1]), cy = std::cos(h[1]);
        const float sz = std::sin(h[2]), cz = std::cos(h[2]);
        // Builds z * y * x from half angles, the order that the Euler decomposition above takes
        // apart. m_Sgn plays no part in this type, either way.
        z = AvatarQ(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
                    cx * cy * cz + sx * sy * sz);
    }
    else
    {
        float t[3];
        AvatarRollTangents(*axes, m, t);
        if (type == kinvora::kAxesTwistSwing)
            z = AvatarRollFromTangents(t);
        else if (type == kinvora::kAxesSwingTwist)
            z = AvatarQNormalize(AvatarQ(t[0], t[1] - t[0] * t[2], t[2] + t[0] * t[1], 1));
        else
            z = AvatarQNormalize(AvatarQ(t[0], t[1], t[2], 1));
    }
    const AvatarQuaternion joint = AvatarQNormalize(AvatarQMul(AvatarQMul(pre, z), AvatarQConj(post)));
    // The post rotation cancels the conj(post) inside joint, so the result amounts to
    // parentRotation * pre * z: the given rotation without its twist.
    return AvatarQNormalize(AvatarQNormalize(AvatarQMul(AvatarQMul(parentRotation, joint), post)));
}

bool Avatar::HasCollider(int32_t bone) const
{
    // Only body bones have collider entries; hand bones fall outside the range and give false.
    if (bone < 0 || bone >= kinvora::kHumanBoneCount || !IsHuman())
        return false;
    return m_Avatar->m_Human->m_ColliderIndex[bone] != -1;
}

// ---- Human traits ----------------------------------------------------------

namespace HumanTrait
{
namespace
{
// Indexed by body bone, with -1 for the root. Following bone 17 gives 15, 13, 11, 8, 7, 0. Entries
// must stay in bone number order.
const int32_t kHumanTraitBodyParent[kinvora::kHumanBoneCount] = {-1, 0,  0,  1,  2,  3,  4,  0, 7, 8,  9,  8,
                                                                 8,  11, 12, 13, 14, 15, 16, 5, 6, 10, 10, 10};
}

int32_t MuscleFromBone(int32_t humanBone, int32_t degreeOfFreedom)
{
    return kinvora::HumanTraitMuscleFromBone(humanBone, degreeOfFreedom);
}
int32_t BoneFromMuscle(int32_t muscle)
{
    return kinvora::HumanTraitBoneFromMuscle(muscle);
}
bool RequiredBone(int32_t humanBone)
{
    return kinvora::HumanTraitRequiredBone(humanBone);
}
// Counts body bones only; hand bones are not looked at.
int32_t GetRequiredBoneCount()
{
    int32_t count = 0;
    for (int32_t b = 0; b < kinvora::kHumanBoneCount; ++b)
        count += RequiredBone(b) ? 1 : 0;
    return count;
}
bool HasCollider(const Avatar& avatar, int32_t humanBone)
{
    return avatar.HasCollider(humanBone);
}
int32_t GetParentBone(int32_t humanBone)
{
    if (humanBone < 0 || humanBone >= kinvora::kHumanTraitBoneCount)
        return -1;
    if (humanBone < kinvora::kHumanBoneCount)
        return kHumanTraitBodyParent[humanBone];
    const bool left = humanBone < kinvora::kHumanBoneCount + kinvora::kHandBoneCount;
    const int32_t base = left ? kinvora::kHumanBoneCount : kinvora::kHumanBoneCount + kinvora::kHandBoneCount;
    const int32_t handBone = humanBone - base;
    // The first phalange of each finger hangs from the hand bone; later ones hang from the
    // phalange numbered just before them. This depends on a finger's phalanges being consecutive.
    if (handBone % kinvora::kPhalangeCount == 0)
        return left ? kinvora::kLeftHand : kinvora::kRightHand;
    return humanBone - 1;
}
float GetMuscleDefaultMin(int32_t muscle)
{
    return kinvora::HumanTraitMuscleDefaultMin(muscle);
}
float GetMuscleDefaultMax(int32_t muscle)
{
    return kinvora::HumanTraitMuscleDefaultMax(muscle);
}
std::vector<std::string> GetMuscleNames()
{
    return kinvora::HumanTraitMuscleNames();
}
std::vector<std::string> GetBoneNames()
{
    return kinvora::HumanTraitBoneNames();
}
int32_t GetBodyBoneCount()
{
    return kinvora::kHumanBoneCount;
}
std::string GetBodyBoneName(int32_t bone)
{
    return kinvora::BoneName(bone);
}
int32_t GetLeftHandBoneCount()
{
    return kinvora::kHandBoneCount;
}
int32_t GetRightHandBoneCount()
{
    return kinvora::kHandBoneCount;
}
// An index splits into finger and phalange: kPhalangeCount + 1 is phalange 1 of finger 1. An index
// out of range returns just the side prefix, with its trailing space.
std::string GetHandBoneName(int32_t index, bool left)
{
    std::string name = left ? "Left " : "Right ";
    if (index < 0 || index >= kinvora::kHandBoneCount)
        return name;
    return name + kinvora::FingerName(index / kinvora::kPhalangeCount) + " " +
           kinvora::PhalangeName(index % kinvora::kPhalangeCount);
}
std::string GetHandMuscleName(int32_t index, bool left)
{
    std::string name = left ? "Left " : "Right ";
    if (index < 0 || index >= kinvora::kHandMuscleCount)
        return name;
    // Same scheme as GetHandBoneName, but divided by the number of muscles per finger, so bone and
    // muscle indices are not interchangeable.
    return name + kinvora::FingerName(index / kinvora::kFingerMuscleCount) + " " +
           kinvora::FingerMuscleName(index % kinvora::kFingerMuscleCount);
}
std::string GetLeftHandBoneName(int32_t bone)
{
    return GetHandBoneName(bone, true);
}
std::string GetRightHandBoneName(int32_t bone)
{
    return GetHandBoneName(bone, false);
}
} // namespace HumanTrait
