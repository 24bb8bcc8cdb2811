/*
 * Checks how animation curves are bound to transforms and component fields, and how values are
 * written back into a scene. A test typically builds a small hierarchy with Node, makes a one-clip
 * binding set with Set, and passes it to Bind with a sample avatar. The write and notify functions
 * then run on the result and the scene is compared. Set also stores the controller constant that
 * Bind reads, so a set is bound before the next one is made. The fixture keeps the bindings it
 * hands out, and TearDown releases them before the base class's own teardown.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "Runtime/Kinvora/AnimationSet.h"
#include "Runtime/Kinvora/Animator.h"
#include "Runtime/Kinvora/AnimatorBindings.h"
#include "Runtime/Kinvora/AnimatorController.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshRendererClasses.h"
#include "Runtime/Geometry/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Tests/Animation/AnimationTestSupport.h"
#include "Tests/Animation/ControllerFixture.h"
#include "Tools/DataBuilder/SampleAvatars.h"

namespace animator_bindings_tests
{
using namespace controller_fixture;

// A component with two animatable floats that counts how often it is told
// of direct writes.
class BindingsTargetComponent : public Korva::Component
{
    DECLARE_OBJECT_CLASS(BindingsTargetComponent, Korva::Component, 228, "BindingsTargetComponent", false)
public:
    BindingsTargetComponent(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
    void PostLoad(int mode) override
    {
        // The count is the only trace a PostLoad call leaves here. A test reads it before and
        // after ApplyGenericValues to see that writes to two fields gave a single call.
        Korva::Component::PostLoad(mode);
        ++m_PostLoads;
    }
    float m_Speed = 0;
    float m_Weight = 0;
    // Not passed to Transfer, so it is no part of the stored form and counts from construction.
    int m_PostLoads = 0;
};

template <class TransferFunction> void BindingsTargetComponent::Transfer(TransferFunction& transfer)
{
    // The base class's fields go first. The order of these calls is the order of the fields in the
    // stream, so reading and writing share this one function.
    Super::Transfer(transfer);
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Weight, "m_Weight");
}

IMPLEMENT_OBJECT_SERIALIZE(BindingsTargetComponent)

// The geometry classes too: skinned meshes pick the node they follow.
bool s_BindingsTestClasses = AddTestClassRecorder(
    []
    {
        // The lambda is handed over while s_BindingsTestClasses is being initialised, which puts
        // it in place before a test body starts.
        BindingsTargetComponent::RegisterClassInfo();
        RecordGeometryClasses();
        RegisterMeshRendererClasses();
    });

// CRC-32 of the text without its terminating zero. With a length of zero, zlib hands the starting
// value 0 back unchanged, which is the hash the tests use for the root's path.
uint32_t AbtCrc(const char* text)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
}

GenericBinding AbtField(const char* path, const char* field)
{
    // The class ID is narrowed to 16 bits here, so only IDs below 65536 arrive whole. GenericCurve
    // gets no path, which is why the path hash is filled in afterwards.
    GenericBinding b = GenericCurve(uint16_t(BindingsTargetComponent::GetClassIDStatic()), GenericBindingHash(field));
    b.path = AbtCrc(path);
    return b;
}

class AnimatorBindingsTest : public AnimationTest
{
protected:
    AnimatorBindingsTest() : m_Allocator(kMemAnimation) {}

    void TearDown() override
    {
        // Controller bindings are made from a set, so they go before the sets. A test may already
        // have destroyed the scene, as the one on constants does after each case, so this release
        // has to work when the bound objects are gone.
        for (ControllerBindings* b : m_Controllers)
            DestroyControllerBindings(b, m_Allocator);
        for (AvatarBindings* b : m_Avatars)
            DestroyAvatarBindings(b, m_Allocator);
        for (AnimationSetBindings* set : m_Sets)
            DestroyAnimationSetBindings(set, m_Allocator);
        AnimationTest::TearDown();
    }

    // The position is set after the reparenting, so it holds relative to the new parent whatever
    // Reparent did to the local values. A null parent leaves the node as a root.
    Transform* Node(const char* name, Transform* parent, Vector3f position = Vector3f(0, 0, 0))
    {
        Transform* t = TransformOf(*MakeGameObject(name));
        if (parent)
            t->Reparent(parent, kReparentNoOptions);
        t->SetLocalPosition(position);
        return t;
    }

    AvatarConstant* Avatar(SampleAvatarRig rig)
    {
        // The path table is dropped on return; tests that need node paths ask
        // SampleAvatarNodePaths for them. Each call builds another constant in m_Scratch, so two
        // calls for the same rig give two separate objects.
        AvatarPathTable paths;
        return BuildSampleAvatarConstant(rig, m_Scratch, paths);
    }

    // The set of one clip whose dense curves come first, then its constants.
    AnimationSetBindings* Set(uint32_t dense, const std::vector<float>& constants,
                              const std::vector<GenericBinding>& bindings, const std::vector<uint32_t>& mask = {})
    {
        // The dense count and the constants are given in floats, not in curves: a position or
        // scale takes three, a rotation four and a field one. The bindings must follow the same
        // order, dense ones first.
        AnimationClip* clip = NewClip("Clip");
        GiveMuscleClip(*clip, dense, constants, bindings);
        AnimationClipList list;
        list.push_back(PPtr<AnimationClip>(clip));
        // One clip ID for the one clip. The constant replaces the one from the previous Set call,
        // and the mask ends up in it, not in the set.
        m_Controller = TwoStateController(m_Scratch, {1}, mask);
        m_Sets.push_back(CreateAnimationSet(m_Controller, list, m_Allocator));
        return m_Sets.back();
    }

    // Needs a Set call before it, because m_Controller is dereferenced. The optimized variant is
    // the one for a scene without the skeleton's hierarchy. The result is stored before the test
    // looks at it, so a failed check in the test does not lose it.
    ControllerBindings* Bind(AnimationSetBindings& set, Transform& root, const AvatarConstant& avatar, bool optimized)
    {
        ControllerBindings* b = optimized
                                    ? CreateOptimizedControllerBindings(set, root, avatar, *m_Controller, m_Allocator)
                                    : CreateControllerBindings(set, root, avatar, *m_Controller, m_Allocator);
        m_Controllers.push_back(b);
        return b;
    }

    // Registers avatar bindings for release in TearDown and passes them through, so a creation
    // call can be wrapped in place.
    AvatarBindings* Keep(AvatarBindings* b)
    {
        m_Avatars.push_back(b);
        return b;
    }

    // Backs the sets and bindings, each of which is given back by its own destroy call. Constants
    // and poses come from m_Scratch instead and are not released one by one.
    memory::KinvoraAllocator m_Allocator;
    memory::ChainedAllocator m_Scratch{4096};
    // The constant made by the latest Set call; null until then.
    ControllerConstant* m_Controller = nullptr;
    std::vector<AnimationSetBindings*> m_Sets;
    std::vector<ControllerBindings*> m_Controllers;
    std::vector<AvatarBindings*> m_Avatars;
};

// The chain rig's scene: Root, Root/Bone1, Root/Bone1/Bone2, a target
// component on Bone1. The clip animates the root's and Bone1's positions,
// Bone2's rotation and two fields of the component, and holds Bone2's
// position and Bone1's scale constant.
struct AbtChainScene
{
    Transform* root;
    Transform* bone1;
    Transform* bone2;
    BindingsTargetComponent* target;
};

// Constant transform values equal to the scene within 0.00001 are neither
// evaluated nor written; the evaluated ones run up to the last constant
// that differs, and hold their own value as the default.
TEST_F(AnimatorBindingsTest, ConstantsAlreadyInTheSceneAreLeftOut)
{
    struct Case
    {
        const char* label;
        Vector3f bone2Position;
        float bone1ScaleZ;
        // How many transform bindings are evaluated: the three animated ones plus the constants up
        // to the last one that differs from the scene.
        uint32_t evaluated;
        bool inScene;
        uint32_t changeBits;
    };
    // The scene's scale is 1, so 1.000005 is within 0.00001 and 1.00002 is not. In the first case
    // the position 0.5 differs from 1 and the trailing scale is cut, giving 3 + 1 = 4. In the
    // third only the scale differs, but the equal position stands before it and is kept too,
    // giving 5. The change bits grow from 3 to 11 once the scale is among the evaluated values.
    const Case cases[] = {
        {"position differs, last scale equal", Vector3f(0, 0.5f, 0), 1.000005f, 4, false, 3},
        {"both equal within 0.00001", Vector3f(0, 1, 0.000004f), 1.000005f, 3, true, 3},
        {"last scale differs", Vector3f(0, 1, 0), 1.00002f, 5, false, 11},
    };
    for (const Case& c : cases)
    {
        Transform* root = Node("Root", nullptr);
        Transform* bone1 = Node("Bone1", root, Vector3f(0, 1.5f, 0));
        Transform* bone2 = Node("Bone2", bone1, c.bone2Position);
        // A unit quaternion, since 0.36 + 0.64 = 1, so normalising would not disturb the exact
        // comparison with 0.6 below.
        bone2->SetLocalRotation(Quaternionf(0, 0.6f, 0, 0.8f));
        auto* target = AddComponent<BindingsTargetComponent>(bone1->GetGameObject());
        // Set before the binding is made, because the field's value at that moment becomes its
        // default.
        target->m_Speed = 7;
        // Twelve dense floats: two positions (6), one rotation (4) and two fields (2). The six
        // constants fill the last two bindings in order, (0, 1, 0) for Bone2's position and (1, 1,
        // z) for Bone1's scale.
        AnimationSetBindings* set =
            Set(12, {0, 1, 0, 1, 1, c.bone1ScaleZ},
                {TransformCurve(0, 1), TransformCurve(AbtCrc("Bone1"), 1), TransformCurve(AbtCrc("Bone1/Bone2"), 2),
                 AbtField("Bone1", "m_Speed"), AbtField("Bone1/Missing", "m_Weight"),
                 TransformCurve(AbtCrc("Bone1/Bone2"), 1), TransformCurve(AbtCrc("Bone1"), 3)});
        ASSERT_NE(nullptr, set) << c.label;
        // Three of the five transform bindings are animated, so the constants start at index 3.
        ASSERT_EQ(3u, set->animatedTransformCount);
        ASSERT_EQ(5u, set->transformBindingCount);
        ASSERT_EQ(AbtCrc("Bone1/Bone2"), set->transformBindings[3].path) << "the constant position first";
        ASSERT_EQ(3u, set->transformBindings[4].kind) << "the constant scale last";

        ControllerBindings* b = Bind(*set, *root, *Avatar(kSampleAvatarChain), false);
        ASSERT_NE(nullptr, b) << c.label;
        EXPECT_EQ(c.evaluated, b->evaluatedTransformCount) << c.label;
        EXPECT_EQ(c.evaluated, b->transformCount) << c.label;
        EXPECT_EQ(c.inScene, b->constantsInScene) << c.label;
        EXPECT_EQ(c.changeBits, b->changeBits) << c.label;
        const ControllerBindingSet& out = *b->outputs;
        // Both fields have a value slot, the one on the missing path included, so the count is 2
        // more than the evaluated transforms.
        EXPECT_EQ(2 + c.evaluated, out.m_ValuesConstant->m_Count) << c.label;

        // Nodes to values: the root's and Bone1's positions are positions 0
        // and 1, Bone2's rotation is rotation 0, its constant position 2.
        const int32_t* nodes = out.m_SkeletonBindings;
        // A node has three entries, for position, rotation and scale, so the index is 3 * node +
        // kind. Bone2's rotation is 3 * 2 + 1 = 7 and Bone1's scale is 3 * 1 + 2 = 5. The entry
        // holds the index among values of that kind, or -1 when nothing is evaluated for it.
        EXPECT_EQ(0, nodes[0]);
        EXPECT_EQ(1, nodes[3]);
        EXPECT_EQ(0, nodes[7]);
        EXPECT_EQ(c.evaluated >= 4 ? 2 : -1, nodes[6]) << c.label;
        EXPECT_EQ(c.evaluated >= 5 ? 0 : -1, nodes[5]) << c.label;

        // Defaults: the scene's values, the constants' own, the field's.
        const ValueArray& d = *out.m_DefaultValues;
        EXPECT_EQ(1.5f, d.m_PositionValues[1].y);
        EXPECT_EQ(0.6f, d.m_QuaternionValues[0].y);
        // Only the first case tells the two sources apart, with 1 in the clip and 0.5 in the
        // scene; in the third both are 1.
        if (c.evaluated >= 4)
            EXPECT_EQ(1.0f, d.m_PositionValues[2].y) << "the constant, not the scene's " << c.bone2Position.y;
        EXPECT_EQ(2u, b->genericCount);
        int bound = 0;
        // The order of the two fields in the set is not assumed, so the bound one is searched for.
        for (uint32_t i = 0; i < b->genericCount; ++i)
            if (b->genericCurves[i].bindType != kGenericUnbound)
            {
                ++bound;
                EXPECT_EQ(7.0f, d.m_FloatValues[i]);
            }
        EXPECT_EQ(1, bound) << "the field on a missing path stays unbound";
        // Clears the scene for the next case, which uses the same names. The bindings of this case
        // stay registered and are released in TearDown.
        DestroyAllObjects();
    }
}

// Evaluated values go straight into the transforms' fields; the excluded
// transform is skipped while the counters still step past its bindings.
// Notifications then go out once, to the root or only to its children.
TEST_F(AnimatorBindingsTest, WritesSkipTheExcludedTransformAndNotifyOnce)
{
    Transform* root = Node("Root", nullptr);
    Transform* bone1 = Node("Bone1", root);
    Transform* bone2 = Node("Bone2", bone1);
    auto* target = AddComponent<BindingsTargetComponent>(bone1->GetGameObject());
    // Same curves as in the test above, but here both constants differ from the scene: Bone2 sits
    // at the origin and the scale's z is 2. So all five transform bindings are evaluated.
    AnimationSetBindings* set =
        Set(12, {0, 1, 0, 1, 1, 2},
            {TransformCurve(0, 1), TransformCurve(AbtCrc("Bone1"), 1), TransformCurve(AbtCrc("Bone1/Bone2"), 2),
             AbtField("Bone1", "m_Speed"), AbtField("Bone1", "m_Weight"), TransformCurve(AbtCrc("Bone1/Bone2"), 1),
             TransformCurve(AbtCrc("Bone1"), 3)});
    ControllerBindings* b = Bind(*set, *root, *Avatar(kSampleAvatarChain), false);
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(5u, b->transformCount);
    // No evaluation runs in this test. The bindings' own default array is overwritten and serves
    // as the evaluated values.
    ValueArray& v = *b->outputs->m_DefaultValues;
    v.m_PositionValues[0] = float4(9, 9, 9, 0);
    v.m_PositionValues[1] = float4(1, 2, 3, 0);
    v.m_PositionValues[2] = float4(4, 5, 6, 0);
    // Length 2 on purpose: the writer has to bring it to length 1, which the check on z shows.
    v.m_QuaternionValues[0] = float4(0, 0, 2, 0);
    v.m_ScaleValues[0] = float4(2, 2, 2, 1);
    // The fields may stand in either order in the set, so the index of m_Speed is looked up by
    // hash and m_Weight takes the other one.
    const uint32_t speed = set->genericBindings[0].attribute == GenericBindingHash("m_Speed") ? 0 : 1;
    v.m_FloatValues[speed] = 3.5f;
    v.m_FloatValues[1 - speed] = -1.0f;

    // Building the scene may have set the flags; they are cleared so that a set flag can only come
    // from the calls below.
    for (Transform* t : {root, bone1, bone2})
        t->SetHasChanged(false);
    // The root is excluded, so (9, 9, 9) is not written. Bone1 must still get position 1 and not
    // position 0, which fails if the skipped binding does not advance the counter.
    WriteTransformValues(*b, v, root);
    EXPECT_EQ(Vector3f(0, 0, 0), root->GetLocalPosition());
    EXPECT_EQ(Vector3f(1, 2, 3), bone1->GetLocalPosition());
    EXPECT_EQ(Vector3f(4, 5, 6), bone2->GetLocalPosition());
    EXPECT_FLOAT_EQ(1.0f, bone2->GetLocalRotation().z) << "normalised";
    EXPECT_EQ(Vector3f(2, 2, 2), bone1->GetLocalScale());
    EXPECT_FALSE(bone1->GetHasChanged()) << "no notification from the writer";

    // With the last argument true only the children are notified, and the root's flag stays clear;
    // the call with false reaches the root as well.
    NotifyAnimatedTransforms(*root, b, nullptr, true);
    EXPECT_FALSE(root->GetHasChanged());
    EXPECT_TRUE(bone1->GetHasChanged() && bone2->GetHasChanged());
    NotifyAnimatedTransforms(*root, b, nullptr, false);
    EXPECT_TRUE(root->GetHasChanged());
    // The root was skipped and is still at the origin, so the result is (1, 2, 3) + 2 * (4, 5, 6)
    // = (9, 12, 15).
    EXPECT_EQ(Vector3f(9, 12, 15), bone2->GetPosition()) << "Bone1 at (1, 2, 3), scaled by 2";

    // With nothing excluded the same values now reach the root too.
    WriteTransformValues(*b, v, nullptr);
    EXPECT_EQ(Vector3f(9, 9, 9), root->GetLocalPosition());

    const int postLoads = target->m_PostLoads;
    ApplyGenericValues(*b, v);
    EXPECT_EQ(3.5f, target->m_Speed);
    EXPECT_EQ(-1.0f, target->m_Weight);
    EXPECT_EQ(postLoads + 1, target->m_PostLoads) << "one run of writes to one object, told once";
}

// A destroyed component or transform unbinds its entries before it is
// freed; later writes skip them and the bindings are destroyed cleanly.
TEST_F(AnimatorBindingsTest, DestroyedTargetsAreUnboundNotRead)
{
    Transform* root = Node("Root", nullptr);
    Transform* bone1 = Node("Bone1", root);
    Transform* bone2 = Node("Bone2", bone1);
    auto* target = AddComponent<BindingsTargetComponent>(bone2->GetGameObject());
    // Five dense floats, three for the position and one for each field, and no constants.
    AnimationSetBindings* set = Set(5, {},
                                    {TransformCurve(AbtCrc("Bone1/Bone2"), 1), AbtField("Bone1/Bone2", "m_Speed"),
                                     AbtField("Bone1/Bone2", "m_Weight")});
    ControllerBindings* b = Bind(*set, *root, *Avatar(kSampleAvatarChain), false);
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(bone2, b->transforms[0].transform);
    ASSERT_EQ(kGenericFloatField, b->genericCurves[0].bindType);
    // Two curves share the component, yet it is watched once.
    EXPECT_EQ(2u, b->watched.count) << "the transform and the component, once each";

    // The component goes first while its transform lives on, so the two kinds of entry are seen to
    // be cleared separately.
    ASSERT_TRUE(DestroyObjectChecked(target, false));
    EXPECT_EQ(kGenericUnbound, b->genericCurves[0].bindType);
    EXPECT_EQ(kGenericUnbound, b->genericCurves[1].bindType);
    EXPECT_EQ(nullptr, b->genericCurves[0].targetObject);
    // Both field entries are unbound by now, and the call has to pass over them without touching
    // the freed component.
    ApplyGenericValues(*b, *b->outputs->m_DefaultValues);

    DestroyGameObjectHierarchy(bone2->GetGameObject());
    EXPECT_EQ(nullptr, b->transforms[0].transform);
    EXPECT_EQ(0u, b->watched.count);
    // Nothing is excluded, so the writer and the notifier do meet the cleared transform entry.
    WriteTransformValues(*b, *b->outputs->m_DefaultValues, nullptr);
    NotifyAnimatedTransforms(*root, b, nullptr, false);

    // Without a hierarchy: an exposed child that goes is cleared too.
    Transform* flat = Node("Flat", nullptr);
    // The name matches a skeleton node and the parent is the root given to the bindings, which
    // makes this child exposed.
    Transform* exposed = Node("Bone1", flat);
    AvatarBindings* a = Keep(CreateOptimizedAvatarBindings(*flat, *Avatar(kSampleAvatarChain), m_Allocator));
    ASSERT_EQ(1u, a->exposedCount);
    DestroyGameObjectHierarchy(exposed->GetGameObject());
    EXPECT_EQ(nullptr, a->exposed[0].transform);
    SkeletonPose* pose = CreateSkeletonPose(Avatar(kSampleAvatarChain)->m_AvatarSkeleton.Get(), m_Scratch);
    WriteExposedTransforms(*a, *pose);
}

// Without a hierarchy only the root's direct children that name skeleton
// nodes are written, in world space; no transform value is bound, and a
// field on a transform that is no skeleton node stays unbound.
TEST_F(AnimatorBindingsTest, WithoutAHierarchyDirectChildrenGetWorldPoses)
{
    // The offset of 10 separates world from local positions: Bone1 written at world x = 1 must
    // have local x = 1 - 10 = -9.
    Transform* root = Node("Root", nullptr, Vector3f(10, 0, 0));
    Transform* bone1 = Node("Bone1", root);
    Transform* bone2 = Node("Bone2", root, Vector3f(0, 3, 0));
    Transform* other = Node("Other", root);
    // Carries a skeleton node's name but is a grandchild of the root, so it must be neither
    // exposed nor moved.
    Transform* deep = Node("Bone2", other);
    AddComponent<BindingsTargetComponent>(bone2->GetGameObject());
    AddComponent<BindingsTargetComponent>(other->GetGameObject());
    const AvatarConstant& avatar = *Avatar(kSampleAvatarChain);

    // A skinned mesh on a child that names no node follows its mesh's root
    // bone (the hash of the bone's path).
    Transform* skin = Node("Skin", root);
    auto* renderer = AddComponent<SkinnedMeshRenderer>(skin->GetGameObject());
    auto* mesh =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->m_RootBoneNameHash = AbtCrc("Bone1/Bone2");
    renderer->SetMesh(PPtr<Mesh>(mesh));
    // If the reference did not resolve to the mesh, the skin could not follow the mesh's root bone
    // and the count below would mislead.
    ASSERT_EQ(mesh, renderer->GetMesh());

    AvatarBindings* a = Keep(CreateOptimizedAvatarBindings(*root, avatar, m_Allocator));
    ASSERT_NE(nullptr, a);
    // Bone1, Bone2 and Skin. Other names no node and has no skinned mesh, so it is left out.
    ASSERT_EQ(3u, a->exposedCount);
    EXPECT_EQ(bone1, a->exposed[0].transform);
    EXPECT_EQ(1, a->exposed[0].poseNode);
    EXPECT_EQ(bone2, a->exposed[1].transform);
    EXPECT_EQ(2, a->exposed[1].poseNode);
    EXPECT_EQ(skin, a->exposed[2].transform);
    // The skin has no name of its own in the skeleton, but its mesh's hash leads to pose node 2,
    // the same node Bone2 uses.
    EXPECT_EQ(-1, a->exposed[2].skeletonNameIndex);
    EXPECT_EQ(2, a->exposed[2].poseNode);
    EXPECT_EQ(0u, a->nodeCount);

    SkeletonPose* global = CreateSkeletonPose(avatar.m_AvatarSkeleton.Get(), m_Scratch);
    // The pose is taken as world space. Node 2 is not combined with node 1, so Bone2 and Skin end
    // at exactly (4, 5, 6).
    global->m_X[1].t = float4(1, 2, 3, 0);
    global->m_X[2].t = float4(4, 5, 6, 0);
    global->m_X[2].q = float4(0, 0, 0, 3);
    WriteExposedTransforms(*a, *global);
    EXPECT_EQ(Vector3f(1, 2, 3), bone1->GetPosition());
    EXPECT_EQ(Vector3f(-9, 2, 3), bone1->GetLocalPosition());
    EXPECT_EQ(Vector3f(4, 5, 6), bone2->GetPosition());
    EXPECT_FLOAT_EQ(1.0f, bone2->GetRotation().w);
    EXPECT_EQ(Vector3f(4, 5, 6), skin->GetPosition());
    EXPECT_EQ(Vector3f(0, 0, 0), deep->GetLocalPosition());

    // Fields are addressed by skeleton path. Bone2 hangs directly under the root here, but its
    // field is still found under "Bone1/Bone2".
    AnimationSetBindings* set = Set(
        5, {}, {TransformCurve(AbtCrc("Bone1"), 1), AbtField("Bone1/Bone2", "m_Speed"), AbtField("Other", "m_Speed")});
    ControllerBindings* b = Bind(*set, *root, avatar, true);
    ASSERT_NE(nullptr, b);
    // The position is evaluated, so it has a value and a default, but no transform is bound for it
    // to be written to.
    EXPECT_EQ(0u, b->transformCount);
    EXPECT_EQ(1u, b->evaluatedTransformCount);
    EXPECT_EQ(0u, b->changeBits);
    ASSERT_EQ(2u, b->genericCount);
    int bound = 0;
    for (uint32_t i = 0; i < 2; ++i)
        if (b->genericCurves[i].bindType != kGenericUnbound)
        {
            ++bound;
            EXPECT_EQ(&bone2->GetGameObject(),
                      &static_cast<Korva::Component*>(b->genericCurves[i].targetObject)->GetGameObject());
        }
    EXPECT_EQ(1, bound);
    // Bone1's position value starts from the avatar's pose.
    EXPECT_EQ(0, b->outputs->m_SkeletonBindings[3 * 1 + 0]);
    EXPECT_EQ(avatar.m_DefaultPose->m_X[1].t.y, b->outputs->m_DefaultValues->m_PositionValues[0].y);
}

// A human writes its bones (and their ancestors) through the skeleton pose;
// the root node is never written; a generic rig binds no node transforms.
TEST_F(AnimatorBindingsTest, HumanBonesAreBoundToTheirTransforms)
{
    std::map<std::string, Transform*> byPath;
    Transform* root = Node("Character", nullptr);
    byPath[""] = root;
    const std::vector<std::string> paths = SampleAvatarNodePaths(kSampleAvatarHuman);
    for (const std::string& path : paths)
    {
        if (path.empty())
            continue;
        // For "A/B/C" the parent is "A/B" and the name "C"; a path without a slash goes under the
        // root. Looking the parent up with at() requires that the list names parents before their
        // children.
        const size_t slash = path.rfind('/');
        Transform* parent = slash == std::string::npos ? root : byPath.at(path.substr(0, slash));
        byPath[path] = Node(path.substr(slash == std::string::npos ? 0 : slash + 1).c_str(), parent);
    }
    // An extra child that the avatar does not know, to show that it does not shift the node table.
    Node("Prop", byPath.at(paths[1]));
    const AvatarConstant& human = *Avatar(kSampleAvatarHuman);
    AvatarBindings* a = Keep(CreateAvatarBindings(*root, human, m_Allocator));
    ASSERT_NE(nullptr, a);
    ASSERT_EQ(paths.size(), a->nodeCount);
    EXPECT_EQ(3u, a->changeBits);
    for (uint32_t k = 0; k < a->nodeCount; ++k)
        EXPECT_EQ(byPath.at(paths[k]), a->nodeTransforms[k]) << paths[k];

    SkeletonPose* local = CreateSkeletonPose(human.m_AvatarSkeleton.Get(), m_Scratch);
    // Each node gets its own index as x, so a value written to the wrong transform shows.
    for (uint32_t k = 0; k < local->m_Count; ++k)
        local->m_X[k].t = float4(float(k), 0, 0, 0);
    // Node 0 would otherwise hold 0, which looks the same as an untouched root; 50 makes a write
    // to it visible.
    local->m_X[0].t = float4(50, 0, 0, 0);
    WriteSkeletonPose(*a, *local);
    EXPECT_EQ(Vector3f(0, 0, 0), root->GetLocalPosition());
    EXPECT_EQ(Vector3f(5, 0, 0), a->nodeTransforms[5]->GetLocalPosition());

    Transform* chainRoot = Node("Chain", nullptr);
    // All nodes of the chain exist by name, so the null entries below come from the kind of rig
    // and not from missing transforms.
    Node("Bone2", Node("Bone1", chainRoot));
    AvatarBindings* generic = Keep(CreateAvatarBindings(*chainRoot, *Avatar(kSampleAvatarChain), m_Allocator));
    ASSERT_NE(nullptr, generic);
    EXPECT_EQ(0u, generic->changeBits);
    for (uint32_t k = 0; k < generic->nodeCount; ++k)
        EXPECT_EQ(nullptr, generic->nodeTransforms[k]);
}

// Per layer: whether it moves the root motion bone (the animator's own
// transform, hash 0, when the avatar has none).
TEST_F(AnimatorBindingsTest, LayersMoveTheRootWhenTheirMaskHoldsIt)
{
    const std::vector<std::string> rootBonePaths = SampleAvatarNodePaths(kSampleAvatarRootBone);
    const AvatarConstant& rootBone = *Avatar(kSampleAvatarRootBone);
    // The index is used to pick a path on the next line, so it must not be negative.
    ASSERT_GE(rootBone.m_RootMotionBoneIndex, 0);
    const uint32_t boneHash = AbtCrc(rootBonePaths[size_t(rootBone.m_RootMotionBoneIndex)].c_str());
    struct Case
    {
        const char* label;
        bool rootBoneRig;
        std::vector<uint32_t> mask;
        uint8_t moves;
    };
    const Case cases[] = {
        {"root bone in the mask", true, {boneHash}, 1},
        {"root bone not in the mask", true, {AbtCrc("Elsewhere")}, 0},
        {"no root bone: the animator's own transform", false, {0}, 1},
        {"no root bone, mask without it", false, {AbtCrc("Bone1")}, 0},
        {"an empty mask writes everything", true, {}, 1},
    };
    for (const Case& c : cases)
    {
        Transform* root = Node("Root", nullptr);
        // Three floats for one position curve. The curve is the same in every case; only the mask
        // and the avatar decide the result.
        AnimationSetBindings* set = Set(3, {}, {TransformCurve(AbtCrc("Bone1"), 1)}, c.mask);
        ControllerBindings* b = Bind(*set, *root, c.rootBoneRig ? rootBone : *Avatar(kSampleAvatarChain), false);
        ASSERT_NE(nullptr, b) << c.label;
        EXPECT_EQ(c.moves, b->outputs->m_LayerRootMotionArray[0]) << c.label;
    }
}
// The frame's finish is left out only when no animator of the group has
// work in it: one animator that animates a component's field, among twenty
// whose finish has nothing to do, still has its field set every frame, on
// the caller alone and on workers, exactly as a twin updated by itself.
TEST_F(AnimatorBindingsTest, AFieldCurveIsAppliedAmongAnimatorsWhoseFinishHasNoWork)
{
    // Animators need a controller object, not just a constant, so this does not go through Set. It
    // checks with EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    auto controllerPlaying = [&](const GenericBinding& binding, uint32_t curves)
    {
        AnimationClip* clip = NewClip("Clip");
        GiveMuscleClip(*clip, curves, {}, {binding});
        auto* controller = static_cast<AnimatorController*>(
            CreateObjectFromClassID(AnimatorController::GetClassIDStatic(), 0, kMemAnimation, kCreateObjectDefault));
        controller->Reset();
        const AnimationClipList clips(1, PPtr<AnimationClip>(clip));
        // The constant is built in the controller's own allocator.
        EXPECT_TRUE(controller->SetController(TwoStateController(controller->GetConstantAllocator(), {1}), clips,
                                              ControllerNameTable()));
        return controller;
    };
    AnimatorController* bones = controllerPlaying(TransformCurve(AbtCrc("Bone1"), 1), 3);
    AnimatorController* field = controllerPlaying(AbtField("", "m_Speed"), 1);
    auto animatorOn = [](Transform& root, AnimatorController& controller)
    {
        auto* animator = AddComponent<Animator>(root.GetGameObject());
        animator->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>(&controller));
        return animator;
    };
    for (int workers : {0, 7})
    {
        SCOPED_TRACE(workers);
        CreateJobScheduler(workers);
        std::vector<Animator*> group;
        for (int i = 0; i < 20; ++i)
        {
            Transform* root = Node("Root", nullptr);
            Node("Bone1", root);
            group.push_back(animatorOn(*root, *bones));
        }
        // Index 0 is updated within the group and index 1 by itself; both start from the same
        // state.
        BindingsTargetComponent* targets[2];
        Animator* animated[2];
        for (int k = 0; k < 2; ++k)
        {
            Transform* root = Node("Root", nullptr);
            targets[k] = AddComponent<BindingsTargetComponent>(root->GetGameObject());
            animated[k] = animatorOn(*root, *field);
        }
        // In the middle, with ten idle-finish animators on each side, so the one with work is
        // neither first nor last.
        group.insert(group.begin() + 10, animated[0]);
        for (int frame = 0; frame < 6; ++frame)
        {
            SCOPED_TRACE(frame);
            // Both get the same step each frame, so the two fields have to match exactly and no
            // tolerance is needed.
            Animator::UpdateAnimators(group.data(), int(group.size()), 0.1f, true, true);
            animated[1]->Update(0.1f);
            ASSERT_EQ(targets[1]->m_Speed, targets[0]->m_Speed);
        }
        // Without this the twins would also agree if neither field ever moved.
        EXPECT_GT(targets[0]->m_Speed, 0.3f) << "the curve plays";
        for (Animator* animator : group)
            EXPECT_TRUE(animator->GetEvaluationSet().IsBound());
        // The next pass makes a scheduler with another number of workers.
        DestroyJobScheduler();
    }
}
} // namespace animator_bindings_tests
