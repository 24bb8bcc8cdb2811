/*
 * Builds avatars from sample rigs, hand-made transform hierarchies or raw bytes, then checks
 * tables, stream round trips, refusal of damaged data, setters, rotation queries, the builder and
 * change messages. Most tests take one path: the fixture creates an avatar, a constant is
 * installed in it, the avatar is written to bytes and a second avatar reads them back. Constants
 * are compared as flattened bytes, since the two sides live in different memory. Indices repeat
 * throughout: body bones 0 to 23, finger bones 24 to 53, body muscles 0 to 51, finger muscles 52
 * to 91. A bone or muscle that is absent reads as -1.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Kinvora/Avatar.h"
#include "Runtime/Kinvora/AvatarBuilder.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Kinvora/ConstantTransfer.h"
#include "Runtime/Kinvora/Crc32.h"
#include "Tests/Animation/AnimationTestSupport.h"
#include "Tools/DataBuilder/SampleAvatars.h"

namespace
{
// A user of avatars that counts what it hears.
class AvatarTestListener : public NamedObject
{
    DECLARE_OBJECT_CLASS(AvatarTestListener, NamedObject, 232, "AvatarTestListener", false)
public:
    // The node is constructed with its owner, so once it is added to an avatar's user list, a
    // message sent through that list can reach this object.
    AvatarTestListener(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Node(this) {}
    static void InitializeClass()
    {
        // The handler is registered under this class's own ID, which is why the receiver can be
        // cast without a check. It only counts, so a test can tell both a missing message and an
        // extra one from the number.
        RegisterMessageHandler(
            GetClassIDStatic(), kDidModifyAvatar,
            [](Object* receiver, int, MessageArgument&) { ++static_cast<AvatarTestListener*>(receiver)->m_Heard; }, 0);
    }
    UserListNode m_Node;
    int m_Heard = 0;
};

// The initialiser of this namespace-scope variable is what makes the call, before any test body
// uses the listener class. Removing the variable would leave AvatarTestListener without its
// registration and its message handler.
bool s_AvatarTestClasses = AddTestClassRecorder(
    []
    {
        RegisterClassCallbacks(AvatarTestListener::GetClassIDStatic(), &AvatarTestListener::RegisterClassInfo,
                               &AvatarTestListener::InitializeClass, nullptr, nullptr);
    });

class AvatarTest : public AnimationTest
{
protected:
    // Creates the object through its class ID, then resets and names it, so each test starts from
    // an avatar that holds no constant. Nothing is deleted here; a test that makes very many
    // avatars has to delete them itself.
    Avatar* NewAvatar(const char* name = "")
    {
        auto* avatar = static_cast<Avatar*>(
            CreateObjectFromClassID(Avatar::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
        avatar->Reset();
        avatar->SetName(name);
        return avatar;
    }

    Avatar* SampleAvatar(SampleAvatarRig rig)
    {
        Avatar* avatar = NewAvatar();
        // EXPECT is used because a googletest ASSERT returns void and cannot stand in a function
        // with a result. When filling fails the test is marked failed but still gets the avatar
        // back, so callers that go on to dereference the constant rely on this having worked.
        EXPECT_TRUE(FillSampleAvatar(*avatar, rig));
        return avatar;
    }

    // Flattens a constant into its blob bytes, so that two constants at different addresses can be
    // compared by content. The copy into a std::vector lets googletest compare and print the
    // result.
    static std::vector<uint8_t> ConstantBytes(kinvora::AvatarConstant& constant)
    {
        dynamic_array<uint8_t> bytes(kMemDynamicArray);
        kinvora::BlobBytes(constant, bytes);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    // A hierarchy of named transforms: each entry is (name, parent index).
    std::vector<Korva::GameObject*> Rig(const std::vector<std::pair<const char*, int>>& nodes)
    {
        // Parents are looked up in this list, so an entry may only name a parent that stands
        // before it. The returned objects keep the order of the input, and tests use the same
        // indices for both.
        std::vector<Korva::GameObject*> objects;
        for (const auto& node : nodes)
        {
            Korva::GameObject* go = MakeGameObject(node.first);
            if (node.second >= 0)
                TransformOf(*go)->Reparent(TransformOf(*objects[size_t(node.second)]), kReparentNoOptions);
            objects.push_back(go);
        }
        return objects;
    }
};

const float kAvatarTestPi = 3.14159265f;

// The fifteen required bones mapped onto transforms of the same name.
AvatarDescription RequiredBonesDescription()
{
    // Walks the bone table in index order and keeps only the required bones. Human name and
    // transform name are made equal, so the result fits any hierarchy that names its transforms
    // after the bones, as kRequiredRig does.
    AvatarDescription d;
    for (int b = 0; b < HumanTrait::GetBodyBoneCount(); ++b)
        if (HumanTrait::RequiredBone(b))
        {
            HumanBoneMapping m;
            m.m_HumanName = m.m_BoneName = HumanTrait::GetBodyBoneName(b);
            d.m_Human.push_back(m);
        }
    return d;
}

// The required bones as a hierarchy under "Character/Root": 18 transforms.
const std::vector<std::pair<const char*, int>> kRequiredRig = {
    {"Character", -1},     {"Root", 0},          {"Hips", 1},          {"LeftUpperLeg", 2}, {"LeftLowerLeg", 3},
    {"LeftFoot", 4},       {"RightUpperLeg", 2}, {"RightLowerLeg", 6}, {"RightFoot", 7},    {"Spine", 2},
    {"Head", 9},           {"LeftUpperArm", 9},  {"LeftLowerArm", 11}, {"LeftHand", 12},    {"RightUpperArm", 9},
    {"RightLowerArm", 14}, {"RightHand", 15},    {"Prop", 0}};

AvatarDescription WithSkeleton(AvatarDescription d, const std::vector<std::pair<const char*, int>>& rig)
{
    // Only names and a fixed offset of 0.1 along Y are taken over; the parent indices are ignored,
    // because the hierarchy itself comes from the game objects. The order of the rig is kept,
    // which puts its root first. The description is taken by value, so the caller's copy stays as
    // it was.
    for (const auto& node : rig)
    {
        SkeletonBonePose bone;
        bone.m_Name = node.first;
        bone.m_Position = Vector3f(0, 0.1f, 0);
        d.m_Skeleton.push_back(bone);
    }
    return d;
}
} // namespace

// The numbers scripts see: the tables' worked values and, for every index
// outside its table (negative ones included), the neutral answer.
TEST_F(AvatarTest, HumanTraitTablesAndEveryOutOfRangeIndex)
{
    EXPECT_EQ(53, HumanTrait::MuscleFromBone(24, 1));
    // 39 is the first finger bone of the right hand, and 3 more steps over the thumb to the index
    // finger's proximal bone. Its first stretch is 52 + 20 for the right side + 4 for the second
    // finger = 76.
    EXPECT_EQ(76, HumanTrait::MuscleFromBone(39 + 3, 2));
    EXPECT_EQ(52, HumanTrait::MuscleFromBone(24, 2));
    EXPECT_EQ(2, HumanTrait::MuscleFromBone(7, 0));
    // BoneFromMuscle is the inverse of the lookups above: bone 7 gives muscle 2 on X, and muscle 2
    // leads back to bone 7.
    EXPECT_EQ(7, HumanTrait::BoneFromMuscle(2));
    EXPECT_EQ(24, HumanTrait::BoneFromMuscle(52));
    EXPECT_EQ(-1, HumanTrait::MuscleFromBone(0, 0)); // Hips has no muscle
    EXPECT_FALSE(HumanTrait::RequiredBone(8));
    EXPECT_TRUE(HumanTrait::RequiredBone(0));
    EXPECT_EQ(15, HumanTrait::GetRequiredBoneCount());
    EXPECT_EQ(17, HumanTrait::GetParentBone(24));
    EXPECT_EQ(24, HumanTrait::GetParentBone(25));
    EXPECT_EQ(18, HumanTrait::GetParentBone(39));
    EXPECT_EQ(8, HumanTrait::GetParentBone(11));
    EXPECT_EQ(-1, HumanTrait::GetParentBone(0));
    EXPECT_EQ(-40, HumanTrait::GetMuscleDefaultMin(0));
    EXPECT_EQ(30, HumanTrait::GetMuscleDefaultMax(34));
    // Each hand has 20 muscles, 0 to 19, so 20 is the first index past the table and only the side
    // prefix is left. The next check takes the last valid one, 19 = 4 * 4 + 3, the little finger's
    // third stretch.
    EXPECT_EQ("Left ", HumanTrait::GetHandMuscleName(20, true));
    EXPECT_EQ("Right Little 3 Stretched", HumanTrait::GetHandMuscleName(19, false));
    EXPECT_EQ("Left Thumb Proximal", HumanTrait::GetHandBoneName(0, true));
    const std::vector<std::string> muscles = HumanTrait::GetMuscleNames(), bones = HumanTrait::GetBoneNames();
    // 92 is 52 body muscles plus 2 hands of 20; 54 is 24 body bones plus 2 hands of 15. These are
    // asserted because fixed positions up to the last element are read next.
    ASSERT_EQ(92u, muscles.size());
    ASSERT_EQ(54u, bones.size());
    EXPECT_EQ("Left Thumb 1 Stretched", muscles[52]);
    EXPECT_EQ("Right Little 3 Stretched", muscles[91]);
    EXPECT_EQ("Right Little Distal", bones[53]);
    for (int bone = 24; bone < 54; ++bone)
    {
        EXPECT_FALSE(HumanTrait::RequiredBone(bone)) << bone;
        for (int dof = 0; dof < 3; ++dof)
        {
            const int m = HumanTrait::MuscleFromBone(bone, dof);
            EXPECT_TRUE(m == -1 || (m >= 52 && m <= 91)) << bone << " " << dof;
        }
    }

    // The setters in the loop below return nothing to check, so one value of a real human constant
    // is remembered here and compared after all the bad indices have been passed.
    Avatar* human = SampleAvatar(kSampleAvatarHuman);
    const float before = human->GetAsset()->m_Human->m_ArmTwist;
    // Besides -1 the list holds the negated bone and muscle counts, -54 and -92, where an index
    // taken relative to the end of a table would land back inside it. INT32_MIN is there because
    // subtracting an offset from it, or negating it, overflows.
    for (int bad : {-1, -2, -53, -54, -92, -1000000, INT32_MIN})
    {
        EXPECT_EQ(-1, HumanTrait::MuscleFromBone(bad, 0)) << bad;
        EXPECT_EQ(-1, HumanTrait::MuscleFromBone(0, bad)) << bad;
        EXPECT_EQ(-1, HumanTrait::MuscleFromBone(24, bad)) << bad;
        EXPECT_EQ(-1, HumanTrait::BoneFromMuscle(bad)) << bad;
        EXPECT_FALSE(HumanTrait::RequiredBone(bad)) << bad;
        EXPECT_EQ(-1, HumanTrait::GetParentBone(bad)) << bad;
        EXPECT_EQ(0, HumanTrait::GetMuscleDefaultMin(bad)) << bad;
        EXPECT_EQ(0, HumanTrait::GetMuscleDefaultMax(bad)) << bad;
        EXPECT_EQ("Left ", HumanTrait::GetHandBoneName(bad, true)) << bad;
        EXPECT_EQ("Right ", HumanTrait::GetHandMuscleName(bad, false)) << bad;
        EXPECT_FALSE(HumanTrait::HasCollider(*human, bad)) << bad;
        EXPECT_EQ(-1, human->HumanBoneToSkeletonIndex(bad)) << bad;
        EXPECT_EQ(0, human->GetAxisLength(bad)) << bad;
        // For a rotation the neutral answer is the identity, whose w is 1, and for a sign it is 1.
        // A zero in either place would not be neutral, as it would wipe out whatever it is
        // multiplied with.
        EXPECT_EQ(1, human->GetPreRotation(bad).w) << bad;
        EXPECT_EQ(1, human->GetLimitSign(bad).y) << bad;
        human->SetMuscleMinMax(bad, 10, 20);
        human->SetParameter(bad, 9);
    }
    // 92 is the first index after the last muscle, 91, so an off-by-one in the upper bound shows
    // here; 1000 lies far outside.
    for (int high : {92, 93, 1000})
    {
        EXPECT_EQ(-1, HumanTrait::BoneFromMuscle(high));
        EXPECT_EQ(0, HumanTrait::GetMuscleDefaultMax(high));
    }
    EXPECT_EQ(-1, HumanTrait::MuscleFromBone(54, 0));
    // Bone 24 is a valid bone but the first finger, just past the 24 body bones, so it has no
    // collider even on a complete human. Bone 0, the hips, has one.
    EXPECT_FALSE(HumanTrait::HasCollider(*human, 24));
    EXPECT_TRUE(HumanTrait::HasCollider(*human, 0));
    EXPECT_EQ(before, human->GetAsset()->m_Human->m_ArmTwist);
}

// Every body bone's X, Y and Z muscle with its default limits, and the
// finger rule (proximal: spread on Y, first stretch on Z; then one stretch
// each on Z), read through the script numbering.
TEST_F(AvatarTest, HumanTraitTablesMatchTheBodyAndFingerRows)
{
    struct Row
    {
        int muscle[3];
        float minimum[3], maximum[3];
    };
    const float n = 0; // no muscle: the default limit reads 0
    // Columns are X, Y, Z, but muscles are numbered from Z to X: bone 1 has 18 on Z, 19 on Y and
    // 20 on X. Left and right follow each other as rows. A right leg muscle is its left partner
    // plus 8 (18 and 26), a right arm muscle its partner plus 9 (34 and 43), and both sides have
    // the same limits.
    const Row rows[24] = {
        {{-1, -1, -1}, {n, n, n}, {n, n, n}},
        {{20, 19, 18}, {-60, -60, -90}, {60, 60, 50}},
        {{28, 27, 26}, {-60, -60, -90}, {60, 60, 50}},
        {{22, -1, 21}, {-90, n, -80}, {90, n, 80}},
        {{30, -1, 29}, {-90, n, -80}, {90, n, 80}},
        {{-1, 24, 23}, {n, -30, -50}, {n, 30, 50}},
        {{-1, 32, 31}, {n, -30, -50}, {n, 30, 50}},
        {{2, 1, 0}, {-40, -40, -40}, {40, 40, 40}},
        {{5, 4, 3}, {-40, -40, -40}, {40, 40, 40}},
        {{8, 7, 6}, {-40, -40, -40}, {40, 40, 40}},
        {{11, 10, 9}, {-40, -40, -40}, {40, 40, 40}},
        {{-1, 35, 34}, {n, -15, -15}, {n, 15, 30}},
        {{-1, 44, 43}, {n, -15, -15}, {n, 15, 30}},
        {{38, 37, 36}, {-90, -100, -60}, {90, 100, 100}},
        {{47, 46, 45}, {-90, -100, -60}, {90, 100, 100}},
        {{40, -1, 39}, {-90, n, -80}, {90, n, 80}},
        {{49, -1, 48}, {-90, n, -80}, {90, n, 80}},
        {{-1, 42, 41}, {n, -40, -80}, {n, 40, 80}},
        {{-1, 51, 50}, {n, -40, -80}, {n, 40, 80}},
        {{-1, -1, 25}, {n, n, -50}, {n, n, 50}},
        {{-1, -1, 33}, {n, n, -50}, {n, n, 50}},
        {{-1, 13, 12}, {n, -20, -10}, {n, 20, 15}},
        {{-1, 15, 14}, {n, -20, -10}, {n, 20, 15}},
        {{-1, 17, 16}, {n, -10, -10}, {n, 10, 10}},
    };
    // Indexed by bone. The toes, 19 and 20, hang off the feet 5 and 6, and bones 21 to 23 off the
    // head, 10, so a child's index does not directly follow its parent's.
    const int parents[24] = {-1, 0, 0, 1, 2, 3, 4, 0, 7, 8, 9, 8, 8, 11, 12, 13, 14, 15, 16, 5, 6, 10, 10, 10};
    for (int bone = 0; bone < 24; ++bone)
    {
        EXPECT_EQ(parents[bone], HumanTrait::GetParentBone(bone)) << bone;
        for (int dof = 0; dof < 3; ++dof)
        {
            const int m = rows[bone].muscle[dof];
            ASSERT_EQ(m, HumanTrait::MuscleFromBone(bone, dof)) << bone << " " << dof;
            if (m < 0)
                continue;
            // Each muscle belongs to exactly one bone and axis, so the way back must give the bone
            // the muscle was found from. The limits are then read by muscle index, which is why
            // axes without a muscle are skipped before this point.
            EXPECT_EQ(bone, HumanTrait::BoneFromMuscle(m)) << m;
            EXPECT_EQ(rows[bone].minimum[dof], HumanTrait::GetMuscleDefaultMin(m)) << m;
            EXPECT_EQ(rows[bone].maximum[dof], HumanTrait::GetMuscleDefaultMax(m)) << m;
        }
    }
    for (int side = 0; side < 2; ++side)
        for (int f = 0; f < 5; ++f)
            for (int p = 0; p < 3; ++p)
            {
                // Bones advance by 15 a hand and 3 a finger, muscles by 20 a hand and 4 a finger,
                // as a proximal bone has two muscles. For the right little finger's last bone
                // (side 1, f 4, p 2) bone is 24 + 15 + 12 + 2 = 53 and base is 52 + 20 + 16 = 88;
                // its Z muscle is 88 + 1 + 2 = 91, the last one.
                const int bone = 24 + 15 * side + 3 * f + p, base = 52 + 20 * side + 4 * f;
                EXPECT_EQ(-1, HumanTrait::MuscleFromBone(bone, 0)) << bone;
                EXPECT_EQ(p == 0 ? base + 1 : -1, HumanTrait::MuscleFromBone(bone, 1)) << bone;
                EXPECT_EQ(p == 0 ? base : base + 1 + p, HumanTrait::MuscleFromBone(bone, 2)) << bone;
                // A proximal bone hangs off its hand, 17 on the left and 18 on the right; the
                // other two hang off the bone numbered just before them.
                EXPECT_EQ(p == 0 ? (side ? 18 : 17) : bone - 1, HumanTrait::GetParentBone(bone)) << bone;
            }
    // Finger limits: thumb spread -25..25, index first stretch -50..50, a
    // middle finger's spread -7.5..7.5, the thumb's last stretch -40..35.
    EXPECT_EQ(-25, HumanTrait::GetMuscleDefaultMin(53));
    // 56 is 52 + 4, the left index finger's first stretch, and 61 below is 52 + 8 + 1, the middle
    // finger's spread. The thumb's last stretch is read as 55 on the left and 75 on the right, 20
    // apart, so its two limits also show that both hands share one table.
    EXPECT_EQ(50, HumanTrait::GetMuscleDefaultMax(56));
    EXPECT_EQ(7.5f, HumanTrait::GetMuscleDefaultMax(61));
    EXPECT_EQ(-40, HumanTrait::GetMuscleDefaultMin(55));
    EXPECT_EQ(35, HumanTrait::GetMuscleDefaultMax(75));
}

// A fresh avatar answers neutrally; writing it materialises the default
// constant (a generic rig with the default human), which reads back as not
// human, takes the stored size of its members and re-writes byte for byte.
TEST_F(AvatarTest, DefaultStreamRoundTripsWithTheDefaultHuman)
{
    Avatar* fresh = NewAvatar();
    EXPECT_FALSE(fresh->IsValid());
    EXPECT_FALSE(fresh->IsHuman());
    EXPECT_FALSE(fresh->HasRootMotion());
    EXPECT_EQ(1, fresh->GetHumanScale());
    EXPECT_EQ(0, fresh->GetLeftFeetBottomHeight());
    EXPECT_EQ(0, fresh->GetRightFeetBottomHeight());

    const std::vector<uint8_t> bytes = Write(*fresh);
    // name 4, size 4, constant 640 (skeleton 12, two poses 8, name ids 4,
    // human 536, two maps 8, root index 4, root xform 48, root skeleton 12,
    // its pose 4 and map 4), path table 4.
    EXPECT_EQ(652u, bytes.size());
    Avatar* read = NewAvatar();
    ASSERT_TRUE(Read(*read, bytes));
    ASSERT_TRUE(read->IsValid());
    EXPECT_FALSE(read->IsHuman());
    const kinvora::Human* human = read->GetAsset()->m_Human.Get();
    ASSERT_NE(nullptr, human);
    // The masses are shares of the whole body, so they have to add up to 1 even in the default
    // human, which maps no bone at all. The tolerance covers the rounding of the float sum.
    float mass = 0;
    for (int b = 0; b < kinvora::kHumanBoneCount; ++b)
    {
        EXPECT_EQ(-1, human->m_HumanBoneIndex[b]);
        EXPECT_EQ(-1, human->m_ColliderIndex[b]);
        mass += human->m_HumanBoneMass[b];
    }
    EXPECT_NEAR(1.0f, mass, 1e-5f);
    ASSERT_FALSE(human->m_LeftHand.IsNull());
    for (int i = 0; i < kinvora::kHandBoneCount; ++i)
        EXPECT_EQ(-1, human->m_RightHand->m_HandBoneIndex[i]);
    EXPECT_EQ(0.5f, human->m_LegTwist);
    EXPECT_EQ(0.05f, human->m_ArmStretch);
    EXPECT_EQ(-1, read->GetAsset()->m_RootMotionBoneIndex);
    // The skeleton object itself exists in the default constant and can be dereferenced; only its
    // node array is null. Code that walks such an avatar therefore has to go by the node count and
    // not by the skeleton pointer alone.
    EXPECT_TRUE(read->GetAsset()->m_AvatarSkeleton->m_Node.IsNull());
    EXPECT_EQ(bytes, Write(*read));

    // The class set-up registered the constant's two old member names.
    EXPECT_STREQ("m_AvatarSkeleton", FindCurrentFieldName("AvatarConstant", "m_Skeleton"));
    EXPECT_STREQ("m_AvatarSkeletonPose", FindCurrentFieldName("AvatarConstant", "m_SkeletonPose"));

    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // Describes the fields into a tree whose children stand in the order of the stream. The lists
    // below are compared as ordered vectors, so moving a member fails the test just as renaming
    // one does.
    read->DescribeFields(builder);
    std::vector<std::string> top;
    for (const TypeTree& child : tree.m_Children)
        top.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    EXPECT_EQ((std::vector<std::string>{"m_Name:string", "m_AvatarSize:unsigned int", "m_Avatar:AvatarConstant",
                                        "m_TOS:map"}),
              top);
    // The third child is m_Avatar, as the list just compared shows. Its version number belongs to
    // the stored layout of the constant.
    const TypeTree& constant = *std::next(tree.m_Children.begin(), 2);
    EXPECT_EQ(3, constant.m_Version);
    std::vector<std::string> members;
    for (const TypeTree& child : constant.m_Children)
        members.push_back(child.m_Name.c_str());
    EXPECT_EQ(
        (std::vector<std::string>{"m_AvatarSkeleton", "m_AvatarSkeletonPose", "m_DefaultPose", "m_SkeletonNameIDArray",
                                  "m_Human", "m_HumanSkeletonIndexArray", "m_HumanSkeletonReverseIndexArray",
                                  "m_RootMotionBoneIndex", "m_RootMotionBoneX", "m_RootMotionSkeleton",
                                  "m_RootMotionSkeletonPose", "m_RootMotionSkeletonIndexArray"}),
        members);
    // m_Human is a pointer in memory, and the tree puts what it points to under a child named
    // "data", so the path needs that extra step before any of the human's own members.
    const TypeTree* humanNode = FindTypeTreeNode(tree, "m_Avatar.m_Human.data");
    ASSERT_NE(nullptr, humanNode);
    EXPECT_STREQ("Human", humanNode->m_Type.c_str());
    const TypeTree* boneIndex = FindTypeTreeNode(tree, "m_Avatar.m_Human.data.m_HumanBoneIndex");
    ASSERT_NE(nullptr, boneIndex);
    EXPECT_STREQ("staticvector", boneIndex->m_Type.c_str());
}

// Every fixture rig survives write and read: the constant's blob bytes,
// its path table and its answers are the same afterwards.
TEST_F(AvatarTest, FixtureRigsRoundTripThroughTheStream)
{
    for (SampleAvatarRig rig : {kSampleAvatarChain, kSampleAvatarRootBone, kSampleAvatarHuman,
                                kSampleAvatarHumanNoChest, kSampleAvatarHumanNoNeck})
    {
        Avatar* avatar = SampleAvatar(rig);
        Avatar* read = NewAvatar();
        ASSERT_TRUE(Read(*read, Write(*avatar))) << rig;
        ASSERT_TRUE(read->IsValid()) << rig;
        // Equal bytes mean that arrays, indices and poses all survived, including those no query
        // in this test looks at. The path table is kept beside the constant and needs its own
        // comparison.
        EXPECT_EQ(ConstantBytes(*avatar->GetAsset()), ConstantBytes(*read->GetAsset())) << rig;
        EXPECT_EQ(avatar->GetPathTable(), read->GetPathTable()) << rig;
        EXPECT_EQ(avatar->IsHuman(), read->IsHuman()) << rig;
        EXPECT_EQ(avatar->GetAvatarSize(), read->GetAvatarSize()) << rig;
        EXPECT_STREQ(SampleAvatarName(rig), read->GetName());
    }
}

// The fixtures are what their names say.
TEST_F(AvatarTest, FixtureRigsHaveTheirShapes)
{
    Avatar* chain = SampleAvatar(kSampleAvatarChain);
    const kinvora::Skeleton& chainSkeleton = *chain->GetAsset()->m_AvatarSkeleton;
    ASSERT_EQ(3u, chainSkeleton.m_NodeCount);
    EXPECT_EQ(-1, chainSkeleton.m_Node[0].m_ParentId);
    EXPECT_EQ(1, chainSkeleton.m_Node[2].m_ParentId);
    // The root's path is empty and has the hash 0. The other nodes are identified by the hash of
    // their full path from the root, and the path table leads from that hash back to the text.
    EXPECT_EQ(0u, chainSkeleton.m_ID[0]);
    EXPECT_EQ(kinvora::StringToHash("Bone1/Bone2"), chainSkeleton.m_ID[2]);
    EXPECT_EQ("Bone1/Bone2", chain->GetPathTable().at(chainSkeleton.m_ID[2]));
    EXPECT_FALSE(chain->IsHuman());
    EXPECT_FALSE(chain->HasRootMotion());

    Avatar* rootBone = SampleAvatar(kSampleAvatarRootBone);
    EXPECT_TRUE(rootBone->HasRootMotion());
    EXPECT_EQ(1, rootBone->GetAsset()->m_RootMotionBoneIndex);
    ASSERT_EQ(2u, rootBone->GetAsset()->m_RootMotionSkeletonIndexCount);
    // The root motion skeleton has its own node numbers, and this array maps them to nodes of the
    // avatar skeleton. With bone 1 as the root motion bone the chain is just nodes 0 and 1.
    EXPECT_EQ(1, rootBone->GetAsset()->m_RootMotionSkeletonIndexArray[1]);

    Avatar* human = SampleAvatar(kSampleAvatarHuman);
    ASSERT_TRUE(human->IsHuman());
    // One node for each of the 54 human bones plus a root above them. As the root takes index 0
    // and is no human bone, every mapped bone must have an index of at least 1.
    EXPECT_EQ(55u, human->GetAsset()->m_AvatarSkeleton->m_NodeCount);
    for (int bone = 0; bone < 54; ++bone)
        EXPECT_GE(human->HumanBoneToSkeletonIndex(bone), 1) << bone;
    EXPECT_GT(human->GetHumanScale(), 0.5f);
    EXPECT_GT(human->GetLeftFeetBottomHeight(), 0);
    EXPECT_GT(human->GetAxisLength(15), 0.2f); // the left forearm

    for (SampleAvatarRig rig : {kSampleAvatarHumanNoChest, kSampleAvatarHumanNoNeck})
    {
        Avatar* partial = SampleAvatar(rig);
        ASSERT_TRUE(partial->IsHuman());
        const int missing = rig == kSampleAvatarHumanNoChest ? kinvora::kChest : kinvora::kNeck;
        EXPECT_EQ(-1, partial->HumanBoneToSkeletonIndex(missing));
        EXPECT_EQ(54u, partial->GetAsset()->m_AvatarSkeleton->m_NodeCount);
        // The head stays mapped even when the neck, its parent in the bone table, is absent, so
        // code that climbs from bone to bone must be able to step over a gap.
        EXPECT_GE(partial->HumanBoneToSkeletonIndex(kinvora::kHead), 1);
        float mass = 0;
        for (int b = 0; b < kinvora::kHumanBoneCount; ++b)
            mass += partial->GetAsset()->m_Human->m_HumanBoneMass[b];
        // The absent bone has a mass of 0, yet the total is still 1, so its share has to be spread
        // over bones that are present instead of being dropped.
        EXPECT_NEAR(1.0f, mass, 1e-5f);
        EXPECT_EQ(0, partial->GetAsset()->m_Human->m_HumanBoneMass[missing]);
    }
}

// A stored constant whose indices leave their arrays is refused at load
// with a line naming the avatar, and the avatar is left empty; so is a
// stream that ends inside the constant.
TEST_F(AvatarTest, DamagedConstantsAreRefusedWithTheirAvatarsName)
{
    struct Damage
    {
        const char* what;
        SampleAvatarRig rig;
        std::function<void(kinvora::AvatarConstant&)> apply;
    };
    // Each entry names a rig that has the array it spoils. -1 is a legal index meaning none, so
    // the negative cases begin at -2. The high ones lie past the end: the chain has 3 nodes, so
    // parent 7 does not exist, and in the human map 55 is one past the last of the avatar
    // skeleton's 55 nodes.
    const std::vector<Damage> damages = {
        {"node parent", kSampleAvatarChain,
         [](kinvora::AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[1].m_ParentId = 7; }},
        {"negative node parent", kSampleAvatarChain,
         [](kinvora::AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[2].m_ParentId = -5; }},
        {"root motion bone", kSampleAvatarRootBone, [](kinvora::AvatarConstant& c) { c.m_RootMotionBoneIndex = 40; }},
        {"negative root motion bone", kSampleAvatarRootBone,
         [](kinvora::AvatarConstant& c) { c.m_RootMotionBoneIndex = -2; }},
        {"root motion map", kSampleAvatarRootBone,
         [](kinvora::AvatarConstant& c) { c.m_RootMotionSkeletonIndexArray[0] = 9; }},
        {"human bone", kSampleAvatarHuman, [](kinvora::AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[5] = 999; }},
        {"negative human bone", kSampleAvatarHuman,
         [](kinvora::AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[5] = -3; }},
        {"collider", kSampleAvatarHuman, [](kinvora::AvatarConstant& c) { c.m_Human->m_ColliderIndex[0] = 300; }},
        {"finger bone", kSampleAvatarHuman,
         [](kinvora::AvatarConstant& c) { c.m_Human->m_LeftHand->m_HandBoneIndex[14] = 55; }},
        {"human map", kSampleAvatarHuman, [](kinvora::AvatarConstant& c) { c.m_HumanSkeletonIndexArray[3] = 55; }},
        {"reverse map", kSampleAvatarHuman,
         [](kinvora::AvatarConstant& c) { c.m_HumanSkeletonReverseIndexArray[3] = -9; }},
        {"human axes", kSampleAvatarHuman,
         [](kinvora::AvatarConstant& c) { c.m_Human->m_Skeleton->m_Node[4].m_AxesId = 54; }},
    };
    for (const Damage& damage : damages)
    {
        Avatar* source = SampleAvatar(damage.rig);
        // The name must be set before writing. It comes first in the stream, ahead of the
        // constant, so the reading avatar already knows it when the constant is refused and can
        // put it in the message.
        source->SetName("Damaged Rig");
        damage.apply(*source->GetAsset());
        const std::vector<uint8_t> bytes = Write(*source);
        Avatar* read = NewAvatar();
        LogCapture log;
        // The result is not checked here, because the refusal shows in the log line and in the
        // emptied avatar. The capture has to exist before the read, or the line would be missed.
        Read(*read, bytes);
        EXPECT_TRUE(log.Contains("Avatar 'Damaged Rig' has a damaged avatar constant")) << damage.what;
        EXPECT_FALSE(read->IsValid()) << damage.what;
        EXPECT_EQ(0u, read->GetAvatarSize()) << damage.what;
    }
    Avatar* source = SampleAvatar(kSampleAvatarHuman);
    std::vector<uint8_t> bytes = Write(*source);
    // The cuts fall early, in the middle and just five bytes before the end. Even in the last
    // case, where nearly all of the data could be read, the read must fail and keep no part of the
    // constant.
    for (size_t cut : {size_t(40), bytes.size() / 2, bytes.size() - 5})
    {
        std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        Avatar* read = NewAvatar();
        LogCapture log;
        EXPECT_FALSE(Read(*read, truncated));
        EXPECT_FALSE(read->IsValid()) << cut;
    }
}

// Whatever word of a stored human avatar is overwritten (with -1, a large
// count or a large index), the read either gives a constant that passes
// the check or leaves the avatar empty; the queries and the consistency
// pass then stay inside the constant.
TEST_F(AvatarTest, EveryOverwrittenWordIsReadSafely)
{
    Avatar* source = SampleAvatar(kSampleAvatarHuman);
    const std::vector<uint8_t> bytes = Write(*source);
    int refused = 0;
    // Steps through the stream word by word, and the bound stops before a tail shorter than four
    // bytes. The value 60 is small enough to look plausible but lies past the human rig's 55
    // nodes, so it gets by a check that only looks for huge numbers.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
        for (uint32_t word : {0xFFFFFFFFu, 0x7FFFFFF0u, 60u})
        {
            std::vector<uint8_t> damaged = bytes;
            std::memcpy(damaged.data() + at, &word, 4);
            Avatar* read = NewAvatar();
            {
                LogCapture quiet;
                Read(*read, damaged);
                // Runs whether or not the read was refused, so the consistency pass must also cope
                // with an avatar that has no constant.
                read->CheckConsistency();
            }
            if (!read->IsValid())
            {
                ++refused;
                // Avatars are deleted on both ways out of the loop body, since three are made for
                // every word of the stream and would otherwise pile up until the test ends.
                DeleteObject(read);
                continue;
            }
            std::string reason;
            ASSERT_TRUE(Avatar::ConstantIsValid(*read->GetAsset(), reason)) << at << " " << reason;
            for (int bone = 0; bone < 54; ++bone)
            {
                // The results are thrown away, as values read from altered data have no expected
                // answer. The calls count because each follows bone, node and axes indices, and
                // one bad index that passed the check would lead outside its array here.
                read->GetAxisLength(bone);
                read->GetZYRoll(bone, AvatarVector3());
                read->GetZYPostQ(bone, AvatarQuaternion(), AvatarQuaternion());
                read->HasCollider(bone);
            }
            read->GetLeftFeetBottomHeight();
            read->SetMuscleMinMax(23, 1, 2);
            DeleteObject(read);
        }
    // Without this the test would also pass if no change were ever detected, or if the overwritten
    // words never reached the reader.
    EXPECT_GT(refused, 0);
}

// A human map shorter than the human skeleton is rebuilt from the node
// identifiers by the consistency pass.
TEST_F(AvatarTest, ConsistencyRebuildsTheHumanMap)
{
    Avatar* human = SampleAvatar(kSampleAvatarHumanNoChest);
    kinvora::AvatarConstant& c = *human->GetAsset();
    // Copies the entries before the count is lowered, because the pass may rewrite or replace the
    // array that the pointer leads to.
    const std::vector<int32_t> expected(c.m_HumanSkeletonIndexArray.Get(),
                                        c.m_HumanSkeletonIndexArray.Get() + c.m_HumanSkeletonIndexCount);
    // Only the count is changed; the old entries stay in memory behind it. The pass must see from
    // the count alone that the map no longer covers the human skeleton.
    c.m_HumanSkeletonIndexCount = 2;
    human->CheckConsistency();
    ASSERT_EQ(expected.size(), c.m_HumanSkeletonIndexCount);
    EXPECT_EQ(expected, std::vector<int32_t>(c.m_HumanSkeletonIndexArray.Get(),
                                             c.m_HumanSkeletonIndexArray.Get() + c.m_HumanSkeletonIndexCount));
}

// The setters change the avatar's own constant in place; the two rotation
// queries follow their decomposition.
TEST_F(AvatarTest, SettersAndRotationQueries)
{
    Avatar* human = SampleAvatar(kSampleAvatarHuman);
    // "Left Foot Up-Down" is the foot's Z muscle.
    human->SetMuscleMinMax(23, 90, -90);
    const kinvora::Skeleton& skeleton = *human->GetAsset()->m_Human->m_Skeleton;
    // The way to a bone's limits is human bone, node of the human skeleton, axes ID, entry of the
    // axes array. Holding a reference to that entry lets the checks below see each setter's change
    // without another lookup.
    const kinvora::Axes& foot =
        skeleton.m_AxesArray[skeleton.m_Node[human->HumanBoneToSkeletonIndex(kinvora::kLeftFoot)].m_AxesId];
    EXPECT_NEAR(1.5707963f, foot.m_Limit.m_Min.z, 1e-6f);
    EXPECT_NEAR(-1.5707963f, foot.m_Limit.m_Max.z, 1e-6f);
    const float footY = foot.m_Limit.m_Min.y;
    // Muscle 24 is the same foot's Y muscle, so the change must land in y of the same limit: 10
    // degrees times pi / 180.
    human->SetMuscleMinMax(24, 10, 20);
    EXPECT_NEAR(10 * 0.017453292f, foot.m_Limit.m_Min.y, 1e-6f);
    EXPECT_NE(footY, foot.m_Limit.m_Min.y);
    human->SetParameter(6, 0.3f);
    EXPECT_EQ(0.3f, human->GetAsset()->m_Human->m_FeetSpacing);
    // Parameter 6, set above, is the last one that takes effect. For 7 the whole constant is
    // compared, so a write to any other member would show as well.
    const std::vector<uint8_t> before = ConstantBytes(*human->GetAsset());
    human->SetParameter(7, 5);
    EXPECT_EQ(before, ConstantBytes(*human->GetAsset()));

    EXPECT_EQ(1, human->GetZYRoll(kinvora::kSpine, AvatarVector3()).w);
    // A spine with identity frames, type 1, limits of +-pi/2 and positive
    // signs: one unit of X muscle is a quarter turn about X.
    kinvora::Axes& spine =
        human->GetAsset()
            ->m_Human->m_Skeleton
            ->m_AxesArray[skeleton.m_Node[human->HumanBoneToSkeletonIndex(kinvora::kSpine)].m_AxesId];
    // Identity frames and signs of 1 remove every turn the rig itself adds, so the expected
    // rotations follow from the muscle values and limits alone.
    spine.m_PreQ = spine.m_PostQ = kinvora::float4(0, 0, 0, 1);
    spine.m_Sgn = kinvora::float4(1, 1, 1, 1);
    spine.m_Type = kinvora::kAxesTwistSwing;
    spine.m_Limit.m_Min = kinvora::float4(-kAvatarTestPi / 2, -kAvatarTestPi / 2, -kAvatarTestPi / 2, 0);
    spine.m_Limit.m_Max = kinvora::float4(kAvatarTestPi / 2, kAvatarTestPi / 2, kAvatarTestPi / 2, 0);
    AvatarVector3 unitX;
    unitX.x = 1;
    // An X muscle of 1 means the full upper limit, pi / 2. A quaternion holds the sine and cosine
    // of half the angle, so a quarter turn gives x and w of about 0.7071, both being the value at
    // 45 degrees.
    const AvatarQuaternion quarter = human->GetZYRoll(kinvora::kSpine, unitX);
    EXPECT_NEAR(0.7071f, quarter.x, 1e-3f);
    EXPECT_NEAR(0, quarter.y, 1e-6f);
    EXPECT_NEAR(0.7071f, quarter.w, 1e-3f);
    // For every decomposition: the twist is taken out, a rotation equal to
    // its parent is kept and a Y swing passes through.
    AvatarQuaternion aboutX;
    // As a quaternion holds half angles, this is a turn of 0.6 radians about X; the parent below
    // is a turn of 0.4 radians about Y.
    aboutX.x = std::sin(0.3f);
    aboutX.w = std::cos(0.3f);
    AvatarQuaternion parent;
    parent.y = std::sin(0.2f);
    parent.w = std::cos(0.2f);
    for (uint32_t type :
         {kinvora::kAxesTwistSwing, kinvora::kAxesSwingTwist, kinvora::kAxesEulerZYX, kinvora::kAxesZYRoll})
    {
        // Changes the decomposition in the avatar's own constant, which the next queries read. The
        // parent rotation is their second argument and the bone's own rotation the third; a
        // default quaternion serves as the identity parent.
        spine.m_Type = type;
        const AvatarQuaternion untwisted = human->GetZYPostQ(kinvora::kSpine, AvatarQuaternion(), aboutX);
        EXPECT_NEAR(0, untwisted.x, 1e-5f) << type;
        EXPECT_NEAR(1, untwisted.w, 1e-5f) << type;
        const AvatarQuaternion same = human->GetZYPostQ(kinvora::kSpine, parent, parent);
        EXPECT_NEAR(parent.y, same.y, 1e-5f) << type;
        EXPECT_NEAR(parent.w, same.w, 1e-5f) << type;
        const AvatarQuaternion swing = human->GetZYPostQ(kinvora::kSpine, AvatarQuaternion(), parent);
        EXPECT_NEAR(parent.y, swing.y, 1e-4f) << type;
        EXPECT_NEAR(0, swing.x, 1e-5f) << type;
    }

    // A left finger of an avatar without a left hand is unmapped, the right
    // hand still answers.
    human->GetAsset()->m_Human->m_LeftHand.Set(nullptr);
    // 24 is the first left finger and 39 the first right one. Each hand is looked up through its
    // own pointer, so a null left hand must not affect the right.
    EXPECT_EQ(-1, human->HumanBoneToSkeletonIndex(24));
    EXPECT_GE(human->HumanBoneToSkeletonIndex(39), 0);
}

// Each of the builder's messages, in the order its checks run, and the
// success of a complete description.
TEST_F(AvatarTest, BuilderMessagesComeFromTheFirstFailingCheck)
{
    // All cases share this one hierarchy. They change only their own copy of the description, so
    // no case can influence the next.
    std::vector<Korva::GameObject*> rig = Rig(kRequiredRig);
    Korva::GameObject& character = *rig[0];
    struct Case
    {
        const char* name;
        std::function<void(AvatarDescription&)> change;
        int kind;
        const char* problem;
    };
    // Finds the mapping to change by its human name. Without a match it falls back to the first
    // entry so that there is a reference to return, which requires the list not to be empty.
    auto entry = [](AvatarDescription& d, const char* human) -> HumanBoneMapping&
    {
        for (HumanBoneMapping& m : d.m_Human)
            if (m.m_HumanName == human)
                return m;
        return d.m_Human.front();
    };
    const std::vector<Case> cases = {
        {"no spine",
         [](AvatarDescription& d)
         {
             for (size_t i = 0; i < d.m_Human.size(); ++i)
                 if (d.m_Human[i].m_HumanName == "Spine")
                     d.m_Human.erase(d.m_Human.begin() + std::ptrdiff_t(i));
         },
         3, "Required human bone 'Spine' not found"},
        {"duplicate human bone",
         [](AvatarDescription& d)
         {
             // "Prop" is a transform no other bone uses, so only the human bone is doubled and the
             // duplicate transform check cannot be what fails. The message names the later entry's
             // transform first and the earlier one's second.
             HumanBoneMapping extra;
             extra.m_HumanName = "Head";
             extra.m_BoneName = "Prop";
             d.m_Human.push_back(extra);
         },
         3, "Found duplicate human bone 'Head' with transform 'Prop' and 'Head'"},
        {"duplicate transform",
         [](AvatarDescription& d)
         {
             HumanBoneMapping extra;
             extra.m_HumanName = "Chest";
             extra.m_BoneName = "Spine";
             d.m_Human.push_back(extra);
         },
         3, "Found duplicate transform 'Spine' for human bone 'Chest' and 'Spine'"},
        {"hips transform missing", [&](AvatarDescription& d) { entry(d, "Hips").m_BoneName = "Pelvis"; }, 3,
         "Transform 'Pelvis' for human bone 'Hips' not found"},
        {"hips is the root", [&](AvatarDescription& d) { entry(d, "Hips").m_BoneName = "Character"; }, 3,
         "Hips bone 'Character' must have a parent"},
        {"hips parent not in the skeleton",
         [](AvatarDescription& d)
         {
             // Takes "Root" out of the description only; the transform is still in the scene. What
             // fails is therefore the lookup among the skeleton bones, not the search for the
             // transform.
             for (size_t i = 0; i < d.m_Skeleton.size(); ++i)
                 if (d.m_Skeleton[i].m_Name == "Root")
                     d.m_Skeleton.erase(d.m_Skeleton.begin() + std::ptrdiff_t(i));
         },
         3, "Hips bone parent 'Root' must be included in the HumanDescription Skeleton"},
        {"required bone above its transform",
         [&](AvatarDescription& d)
         {
             // Swapping the two names keeps every transform present and used once, so the earlier
             // checks pass. The lower leg is then mapped to "LeftFoot", which lies below
             // "LeftLowerLeg" in the scene and cannot be its ancestor.
             entry(d, "LeftLowerLeg").m_BoneName = "LeftFoot";
             entry(d, "LeftFoot").m_BoneName = "LeftLowerLeg";
         },
         3, "Transform 'LeftFoot' is not an ancestor of 'LeftLowerLeg'"},
        {"root motion transform", [](AvatarDescription& d) { d.m_RootMotionBoneName = "Tail"; }, 2,
         "Cannot find root motion transform 'Tail'"},
    };
    for (const Case& c : cases)
    {
        // Starts from a complete description each time, so the one change made by the case is the
        // only reason for failure. An error left behind by an earlier check would show up as a
        // different message.
        AvatarDescription d = WithSkeleton(RequiredBonesDescription(), kRequiredRig);
        c.change(d);
        Avatar* avatar = NewAvatar();
        std::string error;
        AvatarBuilder::BuildAvatar(error, *avatar, character, d, c.kind,
                                   c.kind == 3 ? AvatarBuilder::kFilterBySkeletonBones : 0);
        EXPECT_EQ(std::string("AvatarBuilder 'Character': ") + c.problem, error) << c.name;
        EXPECT_FALSE(avatar->IsValid()) << c.name;
    }
    // Every transform the skeleton bones name (the prop and the two roots
    // included) becomes a node; chest and neck stay unmapped.
    AvatarDescription complete = WithSkeleton(RequiredBonesDescription(), kRequiredRig);
    Avatar* avatar = NewAvatar();
    std::string error;
    AvatarBuilder::BuildAvatar(error, *avatar, character, complete, 3, AvatarBuilder::kFilterBySkeletonBones);
    EXPECT_EQ("", error);
    ASSERT_TRUE(avatar->IsHuman());
    EXPECT_EQ(18u, avatar->GetAsset()->m_AvatarSkeleton->m_NodeCount);
    EXPECT_EQ(0u, avatar->GetAsset()->m_SkeletonNameIDArray[0]); // the root's empty path
    // Name identifiers are hashes of the bare name, "Hips", while the path table in the next check
    // is keyed by the hash of the whole path, here "Root/Hips/Spine/Head".
    EXPECT_EQ(kinvora::StringToHash("Hips"), avatar->GetAsset()->m_SkeletonNameIDArray[2]);
    EXPECT_EQ("Root/Hips/Spine/Head", avatar->GetPathTable().at(kinvora::StringToHash("Root/Hips/Spine/Head")));
    EXPECT_EQ(-1, avatar->HumanBoneToSkeletonIndex(kinvora::kChest));
    EXPECT_GT(avatar->GetAxisLength(kinvora::kLeftLowerLeg), 0);
    std::string reason;
    EXPECT_TRUE(Avatar::ConstantIsValid(*avatar->GetAsset(), reason)) << reason;
}

// Generic builds: without a name no root motion; with one, the chain from
// the root down to it; a transform whose parent is filtered out is a root.
TEST_F(AvatarTest, GenericBuildsAndFilteredParents)
{
    std::vector<Korva::GameObject*> rig = Rig({{"Thing", -1}, {"Base", 0}, {"Arm", 1}, {"Tip", 2}});
    Korva::GameObject& thing = *rig[0];
    AvatarDescription none;
    Avatar* plain = NewAvatar();
    std::string error;
    AvatarBuilder::BuildAvatar(error, *plain, thing, none, 2, 0);
    EXPECT_EQ("", error);
    ASSERT_TRUE(plain->IsValid());
    EXPECT_FALSE(plain->HasRootMotion());
    EXPECT_EQ(4u, plain->GetAsset()->m_AvatarSkeleton->m_NodeCount);

    AvatarDescription withRoot;
    withRoot.m_RootMotionBoneName = "Arm";
    // The transform has to be moved before the build, because kUseTransformPose makes the builder
    // take poses from the scene. The 2 reappears below as the height of the root motion bone.
    TransformOf(*rig[2])->SetLocalPosition(Vector3f(0, 2, 0));
    Avatar* moving = NewAvatar();
    AvatarBuilder::BuildAvatar(error, *moving, thing, withRoot, 2, AvatarBuilder::kUseTransformPose);
    EXPECT_EQ("", error);
    ASSERT_TRUE(moving->HasRootMotion());
    const kinvora::AvatarConstant& c = *moving->GetAsset();
    EXPECT_EQ(2, c.m_RootMotionBoneIndex);
    // The chain holds "Thing", "Base" and "Arm". "Tip" lies below the named bone and is left out,
    // though it is still a node of the avatar skeleton.
    ASSERT_EQ(3u, c.m_RootMotionSkeleton->m_NodeCount);
    EXPECT_EQ(1, c.m_RootMotionSkeleton->m_Node[2].m_ParentId);
    EXPECT_EQ(kinvora::StringToHash("Base/Arm"), c.m_RootMotionSkeleton->m_ID[2]);
    EXPECT_EQ(2.0f, c.m_RootMotionBoneX.t.y);

    // A skeleton bone named like the root sets node 0's reference pose only
    // when it is listed first.
    for (bool first : {false, true})
    {
        AvatarDescription poses;
        SkeletonBonePose other, root;
        other.m_Name = "Elsewhere";
        root.m_Name = "Thing";
        root.m_Position = Vector3f(5, 0, 0);
        // No transform is called "Elsewhere", and without the filter flag such a bone does not
        // make the build fail. It only takes the first place, and that is enough to leave node 0
        // at 0 instead of 5.
        poses.m_Skeleton =
            first ? std::vector<SkeletonBonePose>{root, other} : std::vector<SkeletonBonePose>{other, root};
        Avatar* posed = NewAvatar();
        AvatarBuilder::BuildAvatar(error, *posed, thing, poses, 2, 0);
        ASSERT_TRUE(posed->IsValid());
        EXPECT_EQ(first ? 5.0f : 0.0f, posed->GetAsset()->m_AvatarSkeletonPose->m_X[0].t.x) << first;
    }

    // Only "Thing" and "Tip" kept: the tip's parent is not a node.
    Avatar* sparse = NewAvatar();
    std::vector<NamedTransform> list;
    // The name list decides which transforms are kept, not how paths are made: "Tip" keeps
    // "Base/Arm/Tip" although "Base" and "Arm" are not in the list.
    AvatarBuilder::CollectNamedTransforms(*TransformOf(thing), list, {"Thing", "Tip"});
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("Base/Arm/Tip", list[1].m_Path);
    AvatarDescription skeletonOnly;
    SkeletonBonePose a, b;
    a.m_Name = "Tip";
    b.m_Name = "Thing";
    skeletonOnly.m_Skeleton = {b, a};
    std::string problem;
    AvatarBuilder::CollectAvatarTransforms(problem, thing, list, skeletonOnly, 2, true);
    EXPECT_EQ("", problem);
    EXPECT_EQ(2u, list.size());
    AvatarBuilder::BuildAvatar(error, *sparse, thing, skeletonOnly, 2, AvatarBuilder::kFilterBySkeletonBones);
    ASSERT_TRUE(sparse->IsValid());
    // "Tip" is not attached to "Thing", its nearest kept ancestor. The skeleton then has two nodes
    // with parent -1, so code must not assume that node 0 is the only root.
    EXPECT_EQ(-1, sparse->GetAsset()->m_AvatarSkeleton->m_Node[1].m_ParentId);
}

// SetAsset copies the constant into the avatar's own memory in one block
// of the recorded size and replaces the path table.
TEST_F(AvatarTest, SetAssetCopiesIntoOneBlock)
{
    Avatar* avatar = NewAvatar();
    AvatarPathTable paths;
    std::vector<uint8_t> original;
    {
        // The constant lives in this allocator, which is destroyed at the end of the block. The
        // checks after it can therefore only succeed if the avatar holds its own copy, and the
        // expected bytes have to be taken while the source still exists.
        kinvora::memory::ChainedAllocator scratch(30720);
        kinvora::AvatarConstant* constant = BuildSampleAvatarConstant(kSampleAvatarHuman, scratch, paths);
        ASSERT_NE(nullptr, constant);
        original = ConstantBytes(*constant);
        avatar->SetAsset(constant, paths);
    }
    ASSERT_TRUE(avatar->IsHuman());
    EXPECT_EQ(original.size(), avatar->GetAvatarSize());
    EXPECT_EQ(original, ConstantBytes(*avatar->GetAsset()));
    EXPECT_EQ(paths, avatar->GetPathTable());
    // A null constant empties the avatar and takes the paths with it, so hashes of an earlier rig
    // cannot be looked up in an avatar that has no skeleton.
    avatar->SetAsset(nullptr, AvatarPathTable());
    EXPECT_FALSE(avatar->IsValid());
    EXPECT_TRUE(avatar->GetPathTable().empty());
}

// Users hear "OnDidModifyAvatar" when a constant is installed, after
// loading and when the avatar goes; then they are out of its list.
TEST_F(AvatarTest, UsersHearOfEveryChange)
{
    Avatar* avatar = NewAvatar();
    auto* user = static_cast<AvatarTestListener*>(
        CreateObjectFromClassID(AvatarTestListener::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
    // The user must be in the list before the constant is installed, or the first message would
    // pass it by and every count below would be one too low.
    avatar->GetUsers().Add(user->m_Node);
    ASSERT_TRUE(FillSampleAvatar(*avatar, kSampleAvatarChain));
    EXPECT_EQ(1, user->m_Heard);
    avatar->PostLoad(0);
    EXPECT_EQ(2, user->m_Heard);
    avatar->SetParameter(0, 0.2f);
    avatar->SetMuscleMinMax(0, 1, 2);
    // The two setters change values in place without a message, so a user that keeps results
    // derived from these values is not told that they are out of date.
    EXPECT_EQ(2, user->m_Heard);
    DeleteObject(avatar);
    EXPECT_EQ(3, user->m_Heard);
    // The user outlives the avatar. Its node must have left the list by now, as it would otherwise
    // still be linked to a list that went away with the avatar.
    EXPECT_FALSE(user->m_Node.IsInList());
}
