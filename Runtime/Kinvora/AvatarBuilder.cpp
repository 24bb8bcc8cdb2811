/*
 * Builds the avatar constant of a character rig from a game object's transform hierarchy and an
 * avatar description, then installs it in an Avatar. BuildAvatar drives the work:
 * CollectAvatarTransforms validates the description and flattens the hierarchy into a list, from
 * which the skeleton, the poses and either a human part or a root motion part are made. Position k
 * in that list is also node k of the avatar skeleton and slot k of its poses, and parents come
 * before their children; the later steps rely on both. Problems travel as text, where an empty
 * string means success. All parts live in an allocator local to BuildAvatar, so they must be
 * handed to Avatar::SetAsset before it returns.
 */
#include "Runtime/Kinvora/AvatarBuilder.h"

#include <cstdio>
#include <map>

#include <zlib.h>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Kinvora/Avatar.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Kinvora/AvatarRecords.h"
#include "Runtime/Kinvora/Hand.h"
#include "Runtime/Kinvora/Human.h"
#include "Runtime/Kinvora/Skeleton.h"

namespace
{
const float kBuilderDegreesToRadians = 0.017453292f;

// Fills the "%s" slots from left to right with a, b and c. Inserted text is not scanned again, so
// a bone name that itself contains "%s" comes out unchanged. Any other use of '%', and a fourth
// "%s", is copied literally.
std::string BuilderFormat(const char* format, const std::string& a, const std::string& b = std::string(),
                          const std::string& c = std::string())
{
    // Every message has at most three text slots; longer names are kept whole.
    std::string out;
    const std::string* args[] = {&a, &b, &c};
    int next = 0;
    for (const char* p = format; *p; ++p)
    {
        if (p[0] == '%' && p[1] == 's' && next < 3)
        {
            // This step moves past the '%' and the loop's own increment moves past the 's'.
            out += *args[next++];
            ++p;
        }
        else
            out += *p;
    }
    return out;
}

const HumanBoneMapping* FindHumanBoneByHumanName(const AvatarDescription& description, const std::string& name)
{
    for (const HumanBoneMapping& bone : description.m_Human)
        if (bone.m_HumanName == name)
            return &bone;
    return nullptr;
}

// Names need not be unique in a hierarchy, so the first match in list order decides, which is the
// transform met first when walking parents before children.
int FindTransformIndexByName(const std::vector<NamedTransform>& list, const std::string& name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].m_Name == name)
            return int(i);
    return -1;
}

// The result points into the list, so adding to the list can leave it dangling.
const NamedTransform* FindNamedTransformByName(const std::vector<NamedTransform>& list, const std::string& name)
{
    const int index = FindTransformIndexByName(list, name);
    return index < 0 ? nullptr : &list[size_t(index)];
}

// Goes from bone number to human name, to the description's entry, to the listed transform. Null
// stands for a number out of range, a bone the description doesn't map, or a mapped transform that
// is not in the list, so callers can't tell these apart. The name table is fetched anew on each
// call.
Transform* GetHumanBoneTransform(const AvatarDescription& description, const std::vector<NamedTransform>& list,
                                 int humanBone)
{
    const std::vector<std::string> names = HumanTrait::GetBoneNames();
    if (humanBone < 0 || size_t(humanBone) >= names.size())
        return nullptr;
    const HumanBoneMapping* entry = FindHumanBoneByHumanName(description, names[size_t(humanBone)]);
    const NamedTransform* t = entry ? FindNamedTransformByName(list, entry->m_BoneName) : nullptr;
    return t ? t->m_Transform : nullptr;
}

// The transform of the list that the description's "Hips" entry names;
// null without that entry or without such a transform.
const NamedTransform* FindHipsTransform(const AvatarDescription& description, const std::vector<NamedTransform>& list)
{
    const HumanBoneMapping* hips = FindHumanBoneByHumanName(description, HumanTrait::GetBodyBoneName(0));
    return hips ? FindNamedTransformByName(list, hips->m_BoneName) : nullptr;
}

// The transform of the list named as the root motion bone, or null.
const NamedTransform* FindRootMotionTransform(const AvatarDescription& description,
                                              const std::vector<NamedTransform>& list)
{
    return FindNamedTransformByName(list, description.m_RootMotionBoneName);
}

// Checks the description by itself, before the hierarchy is looked at: required bones have an
// entry, no human bone is mapped twice, and no transform serves two human bones. Returns the text
// of the first failure, or an empty string.
std::string ValidateHumanDescription(const AvatarDescription& description)
{
    for (int i = 0; i < HumanTrait::GetBodyBoneCount(); ++i)
        if (HumanTrait::RequiredBone(i) && !FindHumanBoneByHumanName(description, HumanTrait::GetBodyBoneName(i)))
            return BuilderFormat("Required human bone '%s' not found", HumanTrait::GetBodyBoneName(i));
    const std::vector<HumanBoneMapping>& bones = description.m_Human;
    for (size_t i = 0; i < bones.size(); ++i)
    {
        if (bones[i].m_BoneName.empty())
            continue;
        // Starting at i + 1 compares each pair once and keeps an entry from matching itself.
        for (size_t j = i + 1; j < bones.size(); ++j)
            if (bones[j].m_HumanName == bones[i].m_HumanName)
                return BuilderFormat("Found duplicate human bone '%s' with transform '%s' and '%s'",
                                     bones[i].m_HumanName, bones[j].m_BoneName, bones[i].m_BoneName);
    }
    for (size_t i = 0; i < bones.size(); ++i)
    {
        // Entries without a transform name must be skipped here, or two unmapped bones would count
        // as sharing one transform.
        if (bones[i].m_BoneName.empty())
            continue;
        for (size_t j = i + 1; j < bones.size(); ++j)
            if (bones[j].m_BoneName == bones[i].m_BoneName)
                return BuilderFormat("Found duplicate transform '%s' for human bone '%s' and '%s'", bones[i].m_BoneName,
                                     bones[j].m_HumanName, bones[i].m_HumanName);
    }
    return std::string();
}

// Checks the mapping against the collected transforms, which may already be filtered by the
// description's skeleton. A bone that exists under the game object but was filtered out therefore
// fails here. Returns the first failure, or an empty string.
std::string ValidateHumanBones(const AvatarDescription& description, const std::vector<NamedTransform>& list)
{
    for (int i = 0; i < HumanTrait::GetBodyBoneCount(); ++i)
    {
        if (!HumanTrait::RequiredBone(i))
            continue;
        const HumanBoneMapping* entry = FindHumanBoneByHumanName(description, HumanTrait::GetBodyBoneName(i));
        if (!entry)
            return BuilderFormat("Required human bone '%s' not found", HumanTrait::GetBodyBoneName(i));
        if (!FindNamedTransformByName(list, entry->m_BoneName))
            return BuilderFormat("Transform '%s' for human bone '%s' not found", entry->m_BoneName,
                                 HumanTrait::GetBodyBoneName(i));
    }
    Transform* hips = GetHumanBoneTransform(description, list, 0);
    if (hips)
    {
        // BuildHuman gives the root node of the human skeleton the ID of the parent of "Hips", so
        // that parent has to be among the listed transforms.
        Transform* parent = hips->GetFather();
        if (!parent)
            return BuilderFormat("Hips bone '%s' must have a parent", hips->GetName());
        if (!FindNamedTransformByName(list, parent->GetName()))
            return BuilderFormat("Hips bone parent '%s' must be included in the HumanDescription Skeleton",
                                 parent->GetName());
    }
    // Runs over the full bone table, not just the body bones, so mapped optional bones must also
    // sit in the right branch of the hierarchy.
    const int boneCount = int(HumanTrait::GetBoneNames().size());
    for (int i = 0; i < boneCount; ++i)
    {
        Transform* t = GetHumanBoneTransform(description, list, i);
        if (!t)
            continue;
        // Climbs the human hierarchy to the nearest required bone, passing over optional ones even
        // when they are mapped. If, say, bone 9 had the optional parent 8 and 8 the required
        // parent 7, the transform of 9 would be tested against that of 7.
        int a = HumanTrait::GetParentBone(i);
        while (a != -1 && !HumanTrait::RequiredBone(a))
            a = HumanTrait::GetParentBone(a);
        // "Hips" has no human parent, so there is nothing to compare it with.
        if (a == -1)
            continue;
        Transform* at = GetHumanBoneTransform(description, list, a);
        if (at && !t->IsChildOf(at))
            return BuilderFormat("Transform '%s' is not an ancestor of '%s'", at->GetName(), t->GetName());
    }
    return std::string();
}

// Packs a pose into the four-lane layout of the evaluation core. The unused lane is 0 for the
// translation and 1 for the scale, the neutral values for adding and multiplying.
kinvora::xform PoseOf(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    kinvora::xform x;
    x.t = kinvora::float4(t.x, t.y, t.z, 0);
    x.q = kinvora::float4(q.x, q.y, q.z, q.w);
    x.s = kinvora::float4(s.x, s.y, s.z, 1);
    return x;
}

kinvora::xform LocalPoseOf(const Transform& transform)
{
    return PoseOf(transform.GetLocalPosition(), transform.GetLocalRotation(), transform.GetLocalScale());
}

// Human skeleton nodes carry the IDs of the avatar skeleton nodes they stand for, so this search
// translates between the two numberings. It gives -1 for a transform that has no node in the given
// skeleton.
int32_t FindNodeByID(const kinvora::Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_NodeCount; ++i)
        if (skeleton.m_ID[i] == id)
            return int32_t(i);
    return -1;
}

// Marks the node and its ancestors, the walk ending after `stop`.
void MarkNodeAndAncestors(const kinvora::Skeleton& skeleton, int32_t node, int32_t stop, std::vector<bool>& marks)
{
    for (int32_t n = node; n >= 0; n = skeleton.m_Node[n].m_ParentId)
    {
        // The mark is set before the test, so `stop` itself is marked. A `stop` of -1, or one that
        // is not an ancestor of the node, lets the walk run up to the root.
        marks[size_t(n)] = true;
        if (n == stop)
            break;
    }
}

// Human roles by list position: the bone number within the body, left hand or right hand, or -1
// for none. For example, body[4] == 0 says that list[4] is "Hips". The two counts tell how many
// transforms were marked for each hand.
struct HumanBuildMarks
{
    std::vector<int32_t> body, left, right;
    int leftCount = 0, rightCount = 0;
};

void MarkHumanNodes(const AvatarDescription& description, const std::vector<NamedTransform>& list,
                    HumanBuildMarks& marks)
{
    const size_t n = list.size();
    marks.body.assign(n, -1);
    marks.left.assign(n, -1);
    marks.right.assign(n, -1);
    // Looks up the description's entry for a human bone and writes the bone's number at the
    // position of the transform it names. The counter rises with marked transforms, not with
    // description entries, so a hand mapped to names absent from the list still counts 0 and gets
    // no Hand object.
    auto mark = [&](const std::string& humanName, int32_t index, std::vector<int32_t>& target, int* counter)
    {
        const HumanBoneMapping* entry = FindHumanBoneByHumanName(description, humanName);
        if (!entry)
            return;
        for (size_t k = 0; k < n; ++k)
            if (list[k].m_Name == entry->m_BoneName)
            {
                target[k] = index;
                if (counter)
                    ++*counter;
            }
    };
    for (int32_t i = 0; i < HumanTrait::GetBodyBoneCount(); ++i)
        mark(HumanTrait::GetBodyBoneName(i), i, marks.body, nullptr);
    for (int32_t i = 0; i < HumanTrait::GetLeftHandBoneCount(); ++i)
        mark(HumanTrait::GetLeftHandBoneName(i), i, marks.left, &marks.leftCount);
    for (int32_t i = 0; i < HumanTrait::GetRightHandBoneCount(); ++i)
        mark(HumanTrait::GetRightHandBoneName(i), i, marks.right, &marks.rightCount);
}

// Writes an entry's custom limit, given in degrees, into the node's axes in radians: a maximum of
// 90 is stored as about 1.5708. Does nothing for an unmapped bone, a bone without a node or an
// entry without a custom limit, so callers can pass lookup results unchecked.
void ApplyLimit(kinvora::Skeleton& skeleton, int32_t node, const HumanBoneMapping* entry)
{
    if (!entry || node < 0 || !entry->m_HasCustomLimit)
        return;
    // Nodes that merely lie between mapped bones have no axes and carry -1 here. The sign is
    // tested before the cast, which would turn -1 into a huge index.
    const int32_t axes = skeleton.m_Node[node].m_AxesId;
    if (axes < 0 || uint32_t(axes) >= skeleton.m_AxesCount)
        return;
    kinvora::Limit& limit = skeleton.m_AxesArray[axes].m_Limit;
    limit.m_Min = kinvora::float4(entry->m_Min.x * kBuilderDegreesToRadians, entry->m_Min.y * kBuilderDegreesToRadians,
                                  entry->m_Min.z * kBuilderDegreesToRadians, 0);
    limit.m_Max = kinvora::float4(entry->m_Max.x * kBuilderDegreesToRadians, entry->m_Max.y * kBuilderDegreesToRadians,
                                  entry->m_Max.z * kBuilderDegreesToRadians, 0);
}

// Visits body and hand bones separately because their nodes are kept in separate tables:
// m_HumanBoneIndex for the body and m_HandBoneIndex in each Hand. The human's index tables and
// axes must be in place before this runs.
void ApplyCustomLimits(const AvatarDescription& description, kinvora::Human& human)
{
    kinvora::Skeleton& skeleton = *human.m_Skeleton;
    for (int32_t i = 0; i < HumanTrait::GetBodyBoneCount(); ++i)
        ApplyLimit(skeleton, human.m_HumanBoneIndex[i],
                   FindHumanBoneByHumanName(description, HumanTrait::GetBodyBoneName(i)));
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        for (int32_t i = 0; i < HumanTrait::GetLeftHandBoneCount(); ++i)
            ApplyLimit(skeleton, human.m_LeftHand->m_HandBoneIndex[i],
                       FindHumanBoneByHumanName(description, HumanTrait::GetLeftHandBoneName(i)));
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        for (int32_t i = 0; i < HumanTrait::GetRightHandBoneCount(); ++i)
            ApplyLimit(skeleton, human.m_RightHand->m_HandBoneIndex[i],
                       FindHumanBoneByHumanName(description, HumanTrait::GetRightHandBoneName(i)));
}

// The human part on the marked nodes of the avatar skeleton; null when a
// constructor found no memory.
kinvora::Human* BuildHuman(const AvatarDescription& description, const std::vector<NamedTransform>& list,
                           const kinvora::Skeleton& avatarSkeleton, const kinvora::SkeletonPose& globalReference,
                           kinvora::memory::Allocator& allocator)
{
    const int32_t n = int32_t(list.size());
    HumanBuildMarks marks;
    MarkHumanNodes(description, list, marks);
    // Body bone 0 is "Hips". Its list position is where the upward walks below end, which keeps
    // the transforms above it out of the human skeleton.
    int32_t hips = -1;
    for (int32_t k = 0; k < n; ++k)
        if (marks.body[size_t(k)] == 0)
            hips = k;
    // Collects the nodes of the human skeleton: the mapped transforms and the unmapped ones
    // between them and "Hips", which are needed to keep the parent chain whole. Mapped transforms
    // alone get axes.
    std::vector<bool> bits(size_t(n), false);
    uint32_t axesCount = 0;
    for (int32_t k = 0; k < n; ++k)
        if (marks.body[size_t(k)] != -1 || marks.left[size_t(k)] != -1 || marks.right[size_t(k)] != -1)
        {
            MarkNodeAndAncestors(avatarSkeleton, k, hips, bits);
            ++axesCount;
        }
    // Starts at 1 for the extra root node that stands for the parent of "Hips". With "Hips", a
    // spine and a head mapped, and one unmapped transform between spine and head, four bits are
    // set, giving 5 nodes and 3 axes.
    uint32_t nodeCount = 1;
    for (bool b : bits)
        nodeCount += b ? 1 : 0;
    kinvora::Skeleton* skeleton = kinvora::CreateSkeleton(nodeCount, axesCount, allocator);
    if (!skeleton)
        return nullptr;
    // With this ID on node 0, the parent search below finds node 0 when it reaches "Hips", so
    // "Hips" needs no special case.
    const int32_t hipsParent = hips >= 0 ? avatarSkeleton.m_Node[hips].m_ParentId : -1;
    skeleton->m_ID[0] = hipsParent >= 0 ? avatarSkeleton.m_ID[hipsParent] : 0;
    skeleton->m_Node[0].m_ParentId = -1;
    skeleton->m_Node[0].m_AxesId = -1;
    uint32_t next = 1;
    int32_t nextAxes = 0;
    for (int32_t k = 0; k < n; ++k)
    {
        if (!bits[size_t(k)])
            continue;
        skeleton->m_ID[next] = avatarSkeleton.m_ID[k];
        const int32_t parent = avatarSkeleton.m_Node[k].m_ParentId;
        int32_t humanParent = -1;
        // Searching just the nodes written so far is enough, because a parent precedes its
        // children in the list.
        if (parent >= 0)
            for (uint32_t h = 0; h < next; ++h)
                if (skeleton->m_ID[h] == avatarSkeleton.m_ID[parent])
                {
                    humanParent = int32_t(h);
                    break;
                }
        skeleton->m_Node[next].m_ParentId = humanParent;
        // The same condition as in the count of axesCount above. The two must stay in step, or the
        // axes numbers would run past the array made for them.
        const bool marked = marks.body[size_t(k)] != -1 || marks.left[size_t(k)] != -1 || marks.right[size_t(k)] != -1;
        skeleton->m_Node[next].m_AxesId = marked ? nextAxes++ : -1;
        ++next;
    }
    kinvora::SkeletonPose* pose = kinvora::CreateSkeletonPose(skeleton, allocator);
    // Counts transforms mapped to body bones; the hand bones are left out.
    uint32_t mappedBodyBones = 0;
    for (int32_t k = 0; k < n; ++k)
        mappedBodyBones += marks.body[size_t(k)] != -1 ? 1 : 0;
    kinvora::Human* human = pose ? kinvora::CreateHuman(skeleton, pose, 0, mappedBodyBones, allocator) : nullptr;
    if (!human)
        return nullptr;
    // A Hand exists only if at least one of its bones was marked. The flag is set after the object
    // is in place, so the steps below can test the flag alone before they use the pointer.
    if (marks.leftCount > 0)
    {
        kinvora::Hand* hand = kinvora::CreateHand(allocator);
        if (!hand || !human->m_LeftHand.Set(hand))
            return nullptr;
        human->m_HasLeftHand = true;
    }
    if (marks.rightCount > 0)
    {
        kinvora::Hand* hand = kinvora::CreateHand(allocator);
        if (!hand || !human->m_RightHand.Set(hand))
            return nullptr;
        human->m_HasRightHand = true;
    }
    // Turns the marks round, from transform to bone into bone to human node. If list[7] is marked
    // as body bone 3 and became human node 5, m_HumanBoneIndex[3] becomes 5. Bones without a
    // transform keep the value they were created with.
    for (int32_t k = 0; k < n; ++k)
    {
        const int32_t node = FindNodeByID(*skeleton, avatarSkeleton.m_ID[k]);
        if (marks.body[size_t(k)] != -1)
            human->m_HumanBoneIndex[marks.body[size_t(k)]] = node;
        if (marks.left[size_t(k)] != -1 && human->m_HasLeftHand)
            human->m_LeftHand->m_HandBoneIndex[marks.left[size_t(k)]] = node;
        if (marks.right[size_t(k)] != -1 && human->m_HasRightHand)
            human->m_RightHand->m_HandBoneIndex[marks.right[size_t(k)]] = node;
    }
    human->m_ArmTwist = description.m_ArmTwist;
    human->m_ForeArmTwist = description.m_ForeArmTwist;
    human->m_UpperLegTwist = description.m_UpperLegTwist;
    human->m_LegTwist = description.m_LegTwist;
    human->m_ArmStretch = description.m_ArmStretch;
    human->m_LegStretch = description.m_LegStretch;
    human->m_FeetSpacing = description.m_FeetSpacing;
    // The human skeleton's global reference pose, its root at the origin.
    kinvora::SkeletonPose* global = kinvora::CreateSkeletonPose(skeleton, allocator);
    if (!global)
        return nullptr;
    // Takes over the avatar skeleton's global poses, matched by ID because the human skeleton
    // numbers its nodes differently. Transforms outside the human part are passed over.
    for (int32_t k = 0; k < n; ++k)
    {
        const int32_t node = FindNodeByID(*skeleton, avatarSkeleton.m_ID[k]);
        if (node >= 0)
            global->m_X[node] = globalReference.m_X[k];
    }
    // Has to follow the loop, which has just written the pose of the "Hips" parent into node 0.
    global->m_X[0] = kinvora::xform();
    kinvora::HumanAdjustMass(*human);
    kinvora::HumanSetupAxes(*human, *global);
    if (human->m_HasLeftHand)
        kinvora::HandSetupAxes(*human->m_LeftHand, *global, *skeleton, true);
    if (human->m_HasRightHand)
        kinvora::HandSetupAxes(*human->m_RightHand, *global, *skeleton, false);
    kinvora::HumanSetupColliders(*human, *global);
    // Runs after the axes set-up, so the custom limits are the last ones written, and a bone
    // without one keeps what the set-up left.
    ApplyCustomLimits(description, *human);
    return human;
}
} // namespace

namespace AvatarBuilder
{
// Appends the root and its descendants to the list, a parent before its children and siblings in
// their own order; the list is not cleared first. An empty filter keeps everything. A transform
// whose name is not in the filter is left out, yet its children are still visited, so a listed
// node may have a parent that is not listed.
void CollectNamedTransforms(Transform& root, std::vector<NamedTransform>& list,
                            const std::vector<std::string>& filterNames)
{
    // The start path: the root and its ancestors below the topmost one.
    std::vector<const Transform*> chain;
    // The topmost transform never appears in a path. With World/Body/Hips and Body as the root,
    // the start path is "Body" and Hips gets "Body/Hips". With World as the root the start path is
    // empty and Body gets "Body".
    for (const Transform* t = &root; t && t->GetFather(); t = t->GetFather())
        chain.push_back(t);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        path += (path.empty() ? "" : "/") + std::string((*it)->GetName());
    struct Pending
    {
        Transform* transform;
        std::string path;
    };
    std::vector<Pending> stack{{&root, path}};
    while (!stack.empty())
    {
        // A copy is needed, since pop_back destroys the element and the pushes below may move the
        // stack's storage.
        Pending current = stack.back();
        stack.pop_back();
        const std::string name = current.transform->GetName();
        bool keep = filterNames.empty();
        for (const std::string& f : filterNames)
            keep = keep || f == name;
        if (keep)
            list.push_back({name, current.path, current.transform});
        const Transform::Container& children = current.transform->GetChildrenInternal();
        // Children are pushed last to first so that the first child is popped first. For children
        // A and B, B goes on the stack before A, and A's whole subtree is listed before B.
        for (size_t i = children.size(); i-- > 0;)
        {
            Transform* child = children[i].Get();
            if (!child)
                continue;
            const std::string childName = child->GetName();
            stack.push_back({child, current.path.empty() ? childName : current.path + "/" + childName});
        }
    }
}

// Checks in three stages: the description alone, then the whole hierarchy, then the list the
// avatar will be built from. An early failure leaves `list` as it was, but a failure of the last
// check leaves it filled, so the caller has to go by `problem` and not by the list.
void CollectAvatarTransforms(std::string& problem, Korva::GameObject& gameObject, std::vector<NamedTransform>& list,
                             const AvatarDescription& description, int kind, bool filterBySkeletonBones)
{
    problem.clear();
    if (kind == kHumanAvatar)
    {
        problem = ValidateHumanDescription(description);
        if (!problem.empty())
            return;
    }
    Transform* root = static_cast<Transform*>(gameObject.GetTransformPtr());
    if (!root)
    {
        problem = "The game object has no transform";
        return;
    }
    // The first pass is unfiltered, so an absent "Hips" or root motion transform is reported by
    // name whatever the filter would have kept.
    std::vector<NamedTransform> all;
    CollectNamedTransforms(*root, all, std::vector<std::string>());
    if (kind == kHumanAvatar)
    {
        if (!FindHipsTransform(description, all))
        {
            const HumanBoneMapping* hips = FindHumanBoneByHumanName(description, HumanTrait::GetBodyBoneName(0));
            problem = BuilderFormat("Transform '%s' for human bone '%s' not found",
                                    hips ? hips->m_BoneName : std::string(), HumanTrait::GetBodyBoneName(0));
            return;
        }
    }
    else if (!description.m_RootMotionBoneName.empty() && !FindRootMotionTransform(description, all))
    {
        problem = BuilderFormat("Cannot find root motion transform '%s'", description.m_RootMotionBoneName);
        return;
    }
    // If the description has no skeleton bones the filter stays empty, and an empty filter keeps
    // every transform, even when filtering was asked for.
    std::vector<std::string> filter;
    if (filterBySkeletonBones)
        for (const SkeletonBonePose& bone : description.m_Skeleton)
            filter.push_back(bone.m_Name);
    list.clear();
    CollectNamedTransforms(*root, list, filter);
    if (kind == kHumanAvatar)
        problem = ValidateHumanBones(description, list);
}

// Builds the constant part by part and hands it to the avatar at the end, so the avatar is
// untouched by any failure before SetAsset. `error` is cleared first and is empty on return if all
// went well.
void BuildAvatar(std::string& error, Avatar& avatar, Korva::GameObject& gameObject,
                 const AvatarDescription& description, int kind, int options)
{
    error.clear();
    std::vector<NamedTransform> list;
    std::string problem;
    CollectAvatarTransforms(problem, gameObject, list, description, kind, (options & kFilterBySkeletonBones) != 0);
    auto fail = [&](const std::string& text)
    { error = "AvatarBuilder '" + std::string(gameObject.GetName()) + "': " + text; };
    if (!problem.empty())
        return fail(problem);

    // Owns all the parts until the function returns, so the early returns need no clean-up.
    // SetAsset copies the constant, which is why it may outlive this allocator.
    kinvora::memory::ChainedAllocator allocator(30720);
    AvatarPathTable paths;
    const uint32_t n = uint32_t(list.size());
    kinvora::Skeleton* skeleton = kinvora::CreateSkeleton(n, 0, allocator);
    kinvora::SkeletonPose* reference = skeleton ? kinvora::CreateSkeletonPose(skeleton, allocator) : nullptr;
    kinvora::SkeletonPose* globalReference = skeleton ? kinvora::CreateSkeletonPose(skeleton, allocator) : nullptr;
    kinvora::SkeletonPose* scenePose = skeleton ? kinvora::CreateSkeletonPose(skeleton, allocator) : nullptr;
    // With no transforms a null array is expected, so the test below treats it as an allocation
    // failure just when n is not 0.
    uint32_t* nameIDs = n ? kinvora::memory::ConstructArray<uint32_t>(allocator, n, 4) : nullptr;
    if (!skeleton || !reference || !globalReference || !scenePose || (n && !nameIDs))
        return fail("no memory for the avatar constant");
    for (uint32_t j = 0; j < n; ++j)
    {
        Transform* parent = list[j].m_Transform->GetFather();
        // Parents are matched by transform, not by name. A node keeps -1 and becomes a root if its
        // direct parent is not in the list, as happens for the start transform and for children of
        // a filtered-out one.
        int32_t parentIndex = -1;
        for (uint32_t k = 0; k < n && parent; ++k)
            if (list[k].m_Transform == parent)
            {
                parentIndex = int32_t(k);
                break;
            }
        skeleton->m_Node[j].m_ParentId = parentIndex;
        skeleton->m_Node[j].m_AxesId = -1;
        // Also enters the path into the table that is installed along with the constant.
        skeleton->m_ID[j] = RegisterPathID(paths, list[j].m_Path.c_str());
        const std::string& path = list[j].m_Path;
        // The name ID is the CRC-32 of the last path segment, so "Body/Hips" hashes "Hips"; a path
        // without a slash is hashed whole.
        const size_t slash = path.rfind('/');
        const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
        nameIDs[j] = uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(last.data()), uInt(last.size())));
        scenePose->m_X[j] = LocalPoseOf(*list[j].m_Transform);
        // The scene pose is recorded in any case, but it serves as the reference pose only with
        // this option. The description's poses are applied afterwards and replace it where a name
        // matches.
        if (options & kUseTransformPose)
            reference->m_X[j] = scenePose->m_X[j];
    }
    const std::vector<SkeletonBonePose>& bones = description.m_Skeleton;
    for (size_t b = 0; b < bones.size() && n; ++b)
    {
        int32_t node = -1;
        // The first bone can match the root alone and the later bones never match it. If the root
        // and one of its children are both called "Body", the first entry poses the root and a
        // later "Body" entry poses the child. Bones that match nothing are ignored.
        if (b == 0)
            node = bones[0].m_Name == list[0].m_Name ? 0 : -1;
        else
            for (uint32_t k = 1; k < n; ++k)
                if (list[k].m_Name == bones[b].m_Name)
                {
                    node = int32_t(k);
                    break;
                }
        if (node >= 0)
            reference->m_X[node] = PoseOf(bones[b].m_Position, bones[b].m_Rotation, bones[b].m_Scale);
    }
    // Must wait until the reference pose has its final values, since both the human part and the
    // root motion pose are taken from the global poses computed here.
    kinvora::SkeletonPoseComputeGlobal(*skeleton, *reference, *globalReference);

    kinvora::Human* human = nullptr;
    kinvora::Skeleton* rootMotionSkeleton = nullptr;
    int32_t rootMotionIndex = -1;
    kinvora::xform rootMotionX;
    if (kind == kHumanAvatar)
    {
        human = BuildHuman(description, list, *skeleton, *globalReference, allocator);
        if (!human)
            return fail("no memory for the avatar constant");
    }
    else
    {
        // This searches the list after filtering, so a root motion transform that was filtered out
        // yields an avatar without a root motion part and no error.
        const int m = FindTransformIndexByName(list, description.m_RootMotionBoneName);
        if (m >= 0)
        {
            rootMotionX = globalReference->m_X[m];
            std::vector<bool> marks(n, false);
            // Marks the single chain from the root motion node up to node 0, the first listed
            // transform.
            MarkNodeAndAncestors(*skeleton, m, 0, marks);
            uint32_t count = 0;
            for (bool mark : marks)
                count += mark ? 1 : 0;
            rootMotionSkeleton = kinvora::CreateSkeleton(count, 0, allocator);
            if (!rootMotionSkeleton)
                return fail("no memory for the avatar constant");
            uint32_t next = 0;
            for (uint32_t k = 0; k < n; ++k)
                if (marks[k])
                {
                    rootMotionSkeleton->m_ID[next] = skeleton->m_ID[k];
                    // The marked nodes form one chain in parent-first order, so the node written
                    // before is the parent. Marks on 0, 2 and 5 become nodes 0, 1 and 2 with
                    // parents -1, 0 and 1.
                    rootMotionSkeleton->m_Node[next].m_ParentId = int32_t(next) - 1;
                    rootMotionSkeleton->m_Node[next].m_AxesId = -1;
                    ++next;
                }
            // An index into the avatar skeleton, not into the shorter root motion skeleton.
            rootMotionIndex = m;
        }
    }
    kinvora::AvatarConstant* constant = kinvora::CreateAvatarConstant(
        skeleton, reference, scenePose, human, rootMotionSkeleton, rootMotionIndex, rootMotionX, allocator);
    if (!constant || !constant->m_SkeletonNameIDArray.Set(nameIDs))
        return fail("no memory for the avatar constant");
    constant->m_SkeletonNameIDCount = n;
    avatar.SetAsset(constant, paths);
    // SetAsset returns nothing, so a copy that could not be made shows only as an avatar without a
    // constant.
    if (!avatar.IsValid())
        error = "AvatarBuilder '" + std::string(gameObject.GetName()) + "': no memory for the avatar constant";
}
} // namespace AvatarBuilder
