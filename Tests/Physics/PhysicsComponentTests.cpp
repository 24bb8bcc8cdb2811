#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/BaseClasses/IPhysics.h"
#include "Runtime/Core/BaseClasses/IRaycast.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Messages/RootMotionData.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Serialize/FixedSizeRead.h"
#include "Runtime/Core/Serialize/SerializedFile.h"
#include "Runtime/Core/Serialize/SerializedFileWriter.h"
#include "Runtime/Core/Serialize/TransferUtility.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Geometry/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/Joints.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/StoredBytesMutation.h"

namespace
{
// Records every physics message its game object receives, as
// "object:message:argument object".
class MessageRecorder : public Korva::Component
{
    DECLARE_OBJECT_CLASS(MessageRecorder, Korva::Component, 233, "PhysicsMessageRecorder", false)
public:
    MessageRecorder(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}
    void WriteBinary(BinaryStreamWriter&) override {}
    void ReadBinary(BinaryStreamReader&) override {}
    void RemapReferences(ReferenceRemapper&) override {}
    void DescribeFields(TypeTreeBuilder&) override {}

    static std::vector<std::string> s_Log;
    // When set, the first controller hit disables the controller.
    static bool s_DisableControllerOnHit;
    // When set, the recorder tries to destroy the other collider at once on
    // "OnCollisionEnter" and logs whether that worked.
    static bool s_DestroyOther;
    static void Record(Object* receiver, int messageID, MessageArgument& data)
    {
        MessageRecorder* self = static_cast<MessageRecorder*>(receiver);
        std::string other;
        if (messageID == kJointBreak.messageID)
        {
            int32_t bits = int32_t(data.value);
            float force = 0;
            std::memcpy(&force, &bits, sizeof(force));
            other = std::to_string(int(force));
        }
        else if (data.type == kScriptObjectParameter)
        {
            const ControllerHitRecord* hit = static_cast<const ControllerHitRecord*>(data.scriptObject);
            other = hit && hit->collider ? hit->collider->GetGameObject().GetName() : "-";
            if (s_DisableControllerOnHit)
                if (Collider* own = static_cast<Collider*>(self->GetGameObject().FindComponentDerivedFrom(143)))
                    own->SetEnabled(false);
        }
        else if (data.type == kCollisionParameter)
        {
            const CollisionRecord* r = data.GetObject<CollisionRecord>();
            Collider* c = r->swapped ? r->collider0 : r->collider1;
            other = c ? c->GetGameObject().GetName() : "-";
            if (s_DestroyOther && c && messageID == kCollisionEnter.messageID)
                other += DestroyObjectChecked(c, false) ? "(destroyed)" : "(kept)";
        }
        else if (Korva::Component* c = data.GetObject<Korva::Component>())
            other = c->GetGameObject().GetName();
        s_Log.push_back(std::string(self->GetGameObject().GetName()) + ":" +
                        GetMessageHandlerTable()->MessageIDToName(messageID) + ":" + other);
    }
    static void InitializeClass()
    {
        for (const MessageRecord* m : {&kTriggerEnter, &kTriggerStay, &kTriggerExit, &kCollisionEnter, &kCollisionStay,
                                       &kCollisionExit, &kJointBreak, &kControllerColliderHit})
            RegisterMessageHandler(GetClassIDStatic(), *m, &Record, m->parameterClassID);
    }
};
std::vector<std::string> MessageRecorder::s_Log;
bool MessageRecorder::s_DestroyOther = false;
bool MessageRecorder::s_DisableControllerOnHit = false;

void StartPhysicsEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RegisterPlayerClassModule();
    RegisterPhysicsClassModule();
    RegisterGeometryClassModule();
    RecordAllClassEntries();
    RegisterClassCallbacks(MessageRecorder::GetClassIDStatic(), &MessageRecorder::RegisterClassInfo,
                           &MessageRecorder::InitializeClass, nullptr, nullptr);
    // The cloth renderer and the skinned cloth's renderer need the renderer
    // classes.
    RegisterClassCallbacks(Renderer::GetClassIDStatic(), &Renderer::RegisterClassInfo, &Renderer::InitializeClass,
                           nullptr, &Renderer::CleanupClass);
    RegisterClassCallbacks(SkinnedMeshRenderer::GetClassIDStatic(), &SkinnedMeshRenderer::RegisterClassInfo,
                           &SkinnedMeshRenderer::InitializeClass, nullptr, &SkinnedMeshRenderer::CleanupClass);
    InitializeRecordedClasses();
    Object* manager = CreateObjectFromClassID(PhysicsManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault);
    manager->Reset();
    SetGameManagerAtIndex(kPhysicsManager, manager);
}

struct PhysicsComponents : ::testing::Test
{
    std::vector<int32_t> made;

    void SetUp() override
    {
        StartPhysicsEngine();
        MessageRecorder::s_Log.clear();
    }
    void TearDown() override
    {
        for (int32_t id : made)
            if (Korva::GameObject* go = CastToClass<Korva::GameObject>(FindObjectLocked(id)))
                DestroyObjectChecked(go, false);
        GetPhysicsManagerPtr()->Reset();
        GetPhysicsManagerPtr()->PostLoad(0);
    }

    Korva::GameObject& Make(const char* name, const Vector3f& position, Transform* parent = nullptr)
    {
        Korva::GameObject* go = CreateGameObjectWithComponents(name, "Transform", nullptr);
        made.push_back(go->GetInstanceID());
        Transform& t = *static_cast<Transform*>(go->GetTransformPtr());
        if (parent)
            t.Reparent(parent);
        t.SetPosition(position);
        return *go;
    }
    template <class T> T& Add(Korva::GameObject& go)
    {
        return *static_cast<T*>(AddComponentByClassID(go, T::GetClassIDStatic(), nullptr, nullptr));
    }
    static Transform& T(Korva::GameObject& go) { return *static_cast<Transform*>(go.GetTransformPtr()); }
    static void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            PhysicsManager::FixedUpdate();
    }
    Korva::GameObject& Floor()
    {
        Korva::GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0));
        Add<BoxCollider>(floor).SetSize(Vector3f(100, 1, 100));
        return floor;
    }
};
} // namespace

TEST_F(PhysicsComponents, ScaledSizesReachTheShapes)
{
    struct Case
    {
        Vector3f scale;
        float radius, height;
        int direction;
        float kitRadius, kitHeight;
    };
    const Case capsules[] = {
        {Vector3f(1, 1, 1), 0.5f, 1, 1, 0.5f, 1e-5f},
        {Vector3f(1, 1, 1), 0.5f, 3, 1, 0.5f, 2.0f},
        {Vector3f(3, 1, 1), 0.5f, 1, 0, 1.5f, 1e-5f},
        {Vector3f(1, 1, 1), 0.0f, 1, 1, 1e-5f, 1.0f},
    };
    for (const Case& c : capsules)
    {
        Korva::GameObject& go = Make("Capsule", Vector3f(0, 0, 0));
        T(go).SetLocalScale(c.scale);
        CapsuleCollider& capsule = Add<CapsuleCollider>(go);
        capsule.SetDirection(c.direction);
        capsule.SetRadius(c.radius);
        capsule.SetHeight(c.height);
        ASSERT_NE(nullptr, capsule.GetShape());
        EXPECT_NEAR(c.kitRadius, capsule.GetShape()->GetRadius(), 1e-6f);
        EXPECT_NEAR(c.kitHeight, capsule.GetShape()->GetHeight(), 1e-6f);
    }
    Korva::GameObject& s = Make("Sphere", Vector3f(0, 0, 0));
    T(s).SetLocalScale(Vector3f(1, 3, 2));
    SphereCollider& sphere = Add<SphereCollider>(s);
    EXPECT_NEAR(1.5f, sphere.GetShape()->GetRadius(), 1e-6f);
    Korva::GameObject& b = Make("Box", Vector3f(0, 0, 0));
    T(b).SetLocalScale(Vector3f(1, -1, 0.5f));
    BoxCollider& box = Add<BoxCollider>(b);
    box.SetSize(Vector3f(2, 4, 6));
    const Vector3f half = box.GetShape()->GetBoxDimensions();
    EXPECT_EQ(Vector3f(1, 2, 1.5f), half);
    box.SetSize(Vector3f(0, 1, 1));
    EXPECT_NE(nullptr, box.GetShape());
    // A later scale change reaches the live shape.
    T(b).SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(Vector3f(0, 1, 1), box.GetShape()->GetBoxDimensions());
}

TEST_F(PhysicsComponents, BoxComesToRestOnAPlane)
{
    Floor();
    Korva::GameObject& box = Make("Box", Vector3f(0, 3, 0));
    Add<BoxCollider>(box);
    Rigidbody& body = Add<Rigidbody>(box);
    ASSERT_NE(nullptr, body.GetActor());
    Steps(150);
    EXPECT_NEAR(0.5f, T(box).GetPosition().y, 0.05f);
    EXPECT_NEAR(0.0f, Magnitude(body.GetVelocity()), 0.05f);
    // A body the collider attached to answers as the collider's body.
    EXPECT_EQ(&body, box.FindComponentDerivedFrom(56)
                         ? static_cast<Collider*>(box.FindComponentDerivedFrom(56))->GetAttachedRigidbody()
                         : nullptr);
}

// Parents are written back before children: a falling child body under a
// falling parent body ends where its own actor is.
TEST_F(PhysicsComponents, NestedBodiesWriteBackParentBeforeChild)
{
    Korva::GameObject& parent = Make("Parent", Vector3f(0, 10, 0));
    Add<BoxCollider>(parent);
    Add<Rigidbody>(parent);
    Korva::GameObject& child = Make("Child", Vector3f(5, 20, 0), &T(parent));
    Add<BoxCollider>(child);
    Rigidbody& childBody = Add<Rigidbody>(child);
    childBody.SetVelocity(Vector3f(0, 5, 0));
    Steps(10);
    const Vector3f actor = childBody.GetActor()->GetGlobalPose().position;
    const Vector3f written = T(child).GetPosition();
    EXPECT_NEAR(actor.y, written.y, 1e-3f);
    EXPECT_GT(written.y - T(parent).GetPosition().y, 10.2f);
}

// A static collider and a body: the static side is addressed through its
// collider; touch start, stay and end arrive in that order, each to side 0
// first.
TEST_F(PhysicsComponents, CollisionMessagesEnterStayExit)
{
    Korva::GameObject& floor = Floor();
    Add<MessageRecorder>(floor);
    Korva::GameObject& box = Make("Box", Vector3f(0, 0.6f, 0));
    Add<BoxCollider>(box);
    Rigidbody& body = Add<Rigidbody>(box);
    Add<MessageRecorder>(box);
    body.MessageInterestChanged(1); // as for a script with "OnCollisionStay"
    Steps(20);
    ASSERT_GE(MessageRecorder::s_Log.size(), 4u);
    EXPECT_EQ("Box:OnCollisionEnter:Floor", MessageRecorder::s_Log[0]);
    EXPECT_EQ("Floor:OnCollisionEnter:Box", MessageRecorder::s_Log[1]);
    EXPECT_EQ("Box:OnCollisionStay:Floor", MessageRecorder::s_Log[2]);
    EXPECT_EQ("Floor:OnCollisionStay:Box", MessageRecorder::s_Log[3]);
    MessageRecorder::s_Log.clear();
    body.SetPosition(Vector3f(0, 50, 0));
    Steps(1);
    ASSERT_EQ(2u, MessageRecorder::s_Log.size());
    EXPECT_EQ("Box:OnCollisionExit:Floor", MessageRecorder::s_Log[0]);

    // A record whose touch starts and ends in one step: Enter then Exit,
    // each to side 0 first.
    MessageRecorder::s_Log.clear();
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    CollisionRecord record;
    record.events = kKitTouchStart | kKitTouchEnd;
    record.rigidbody0 = &body;
    record.collider0 = static_cast<Collider*>(box.FindComponentDerivedFrom(56));
    record.collider1 = static_cast<Collider*>(floor.FindComponentDerivedFrom(56));
    manager.GetContactReports().push_back(record);
    manager.DispatchReports();
    const std::vector<std::string> expected = {"Box:OnCollisionEnter:Floor", "Floor:OnCollisionEnter:Box",
                                               "Box:OnCollisionExit:Floor", "Floor:OnCollisionExit:Box"};
    EXPECT_EQ(expected, MessageRecorder::s_Log);
}

// The four sends of a trigger record: the trigger's object, the other's
// body object, the other's own object when it is a trigger apart from its
// body, and the trigger's body object when apart from the trigger.
TEST_F(PhysicsComponents, TriggerMessageTable)
{
    Korva::GameObject& zone = Make("Zone", Vector3f(0, 0, 0));
    BoxCollider& trigger = Add<BoxCollider>(zone);
    trigger.SetIsTrigger(true);
    Add<MessageRecorder>(zone);
    Korva::GameObject& mover = Make("Mover", Vector3f(0, 3, 0));
    Add<Rigidbody>(mover).SetUseGravity(false);
    Add<MessageRecorder>(mover);
    Korva::GameObject& part = Make("Part", Vector3f(0, 3, 0), &T(mover));
    Add<BoxCollider>(part);
    Add<MessageRecorder>(part);
    Steps(1);
    EXPECT_TRUE(MessageRecorder::s_Log.empty());
    Rigidbody& body = *static_cast<Rigidbody*>(mover.FindComponentDerivedFrom(54));
    body.SetPosition(Vector3f(0, 0.2f, 0));
    Steps(1);
    const std::vector<std::string> enter = {"Zone:OnTriggerEnter:Part", "Mover:OnTriggerEnter:Zone"};
    EXPECT_EQ(enter, MessageRecorder::s_Log);
    MessageRecorder::s_Log.clear();
    Steps(1);
    const std::vector<std::string> stay = {"Zone:OnTriggerStay:Part", "Mover:OnTriggerStay:Zone"};
    EXPECT_EQ(stay, MessageRecorder::s_Log);
    MessageRecorder::s_Log.clear();
    body.SetPosition(Vector3f(0, 30, 0));
    Steps(1);
    const std::vector<std::string> exit = {"Zone:OnTriggerExit:Part", "Mover:OnTriggerExit:Zone"};
    EXPECT_EQ(exit, MessageRecorder::s_Log);
}

TEST_F(PhysicsComponents, IgnoredPairsAndLayers)
{
    Korva::GameObject& floor = Floor();
    Korva::GameObject& box = Make("Box", Vector3f(0, 2, 0));
    Collider& boxCollider = Add<BoxCollider>(box);
    Add<Rigidbody>(box);
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    manager.IgnoreCollision(boxCollider, *static_cast<Collider*>(floor.FindComponentDerivedFrom(56)), true);
    Steps(60);
    EXPECT_LT(T(box).GetPosition().y, -1.0f);

    // Layer pairs: out-of-range layers change nothing; (5, 5) clears bit 5
    // of word 5 only.
    manager.IgnoreLayerCollision(5, 32, true);
    manager.IgnoreLayerCollision(-1, 3, true);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(0xFFFFFFFFu, manager.GetLayerCollisionMask(i)) << i;
    manager.IgnoreLayerCollision(5, 5, true);
    EXPECT_EQ(0xFFFFFFFFu & ~(1u << 5), manager.GetLayerCollisionMask(5));
    EXPECT_EQ(0xFFFFFFFFu, manager.GetLayerCollisionMask(4));
    EXPECT_TRUE(manager.GetIgnoreLayerCollision(5, 5));
    EXPECT_FALSE(manager.GetIgnoreLayerCollision(5, 6));
}

TEST_F(PhysicsComponents, DisabledAndReparentedColliders)
{
    Korva::GameObject& wall = Make("Wall", Vector3f(0, 0, 5));
    BoxCollider& box = Add<BoxCollider>(wall);
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    PhysicsRay ray = {Vector3f(0, 0, 0), Vector3f(0, 0, 1)};
    RaycastHitRecord hit;
    ASSERT_TRUE(manager.Raycast(ray, 100, hit, -1));
    EXPECT_EQ(&box, hit.collider);
    box.SetEnabled(false);
    EXPECT_EQ(nullptr, box.GetShape());
    EXPECT_FALSE(manager.RaycastTest(ray, 100, -1));
    box.SetEnabled(true);
    EXPECT_TRUE(manager.RaycastTest(ray, 100, -1));

    // Under a body the shape moves onto the body's actor; away again it is
    // static once more.
    Korva::GameObject& holder = Make("Holder", Vector3f(0, 0, 5));
    Rigidbody& body = Add<Rigidbody>(holder);
    body.SetUseGravity(false);
    T(wall).Reparent(&T(holder));
    EXPECT_EQ(&body, box.GetAttachedRigidbody());
    T(wall).Reparent(nullptr);
    EXPECT_EQ(nullptr, box.GetAttachedRigidbody());
    ASSERT_NE(nullptr, box.GetShape());
    EXPECT_FALSE(box.GetShape()->GetActor().IsDynamic());

    // Closest point on bounds: inside is the point itself.
    float d2 = -1;
    EXPECT_EQ(Vector3f(0.1f, 0, 5), box.ClosestPointOnBounds(Vector3f(0.1f, 0, 5), d2));
    EXPECT_EQ(0.0f, d2);
}

// A probe of length 2 from the origin spans local Y 0 down to -2; on a body
// it adds no mass and leaves the centre of mass at the body's origin.
TEST_F(PhysicsComponents, RaycastColliderProbe)
{
    Korva::GameObject& go = Make("Probe", Vector3f(0, 0, 0));
    RaycastCollider& probe = Add<RaycastCollider>(go);
    probe.SetLength(2);
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    struct Case
    {
        float y;
        bool hit;
    };
    for (const Case& c : {Case{-1.0f, true}, Case{-1.9f, true}, Case{-2.5f, false}, Case{0.5f, false}})
    {
        PhysicsRay ray = {Vector3f(5, c.y, 0), Vector3f(-1, 0, 0)};
        EXPECT_EQ(c.hit, manager.RaycastTest(ray, 10, -1)) << c.y;
    }
    Korva::GameObject& carrier = Make("Carrier", Vector3f(0, 10, 0));
    Rigidbody& body = Add<Rigidbody>(carrier);
    body.SetMass(3);
    Korva::GameObject& foot = Make("Foot", Vector3f(1, 10, 0), &T(carrier));
    Add<RaycastCollider>(foot);
    ASSERT_EQ(1, body.GetActor()->GetShapeCount());
    EXPECT_EQ(3.0f, body.GetActor()->GetMass());
    EXPECT_EQ(Vector3f(0, 0, 0), body.GetActor()->GetCenterOfMassLocal());
}

// Between fixed steps an interpolating body's transform lies between its
// last two simulated poses; an extrapolating one runs ahead of the last by
// its velocity. The next frame's first step starts from the simulated pose.
TEST_F(PhysicsComponents, InterpolationAndExtrapolation)
{
    Korva::GameObject& a = Make("Interpolated", Vector3f(0, 0, 0));
    Add<BoxCollider>(a);
    Rigidbody& interpolated = Add<Rigidbody>(a);
    interpolated.SetUseGravity(false);
    interpolated.SetInterpolation(1);
    Korva::GameObject& b = Make("Extrapolated", Vector3f(0, 0, 10));
    Add<BoxCollider>(b);
    Rigidbody& extrapolated = Add<Rigidbody>(b);
    extrapolated.SetUseGravity(false);
    extrapolated.SetInterpolation(2);
    interpolated.SetVelocity(Vector3f(1, 0, 0));
    extrapolated.SetVelocity(Vector3f(1, 0, 0));
    Steps(1);
    PhysicsManager::ResetInterpolatedPoses();
    Steps(1);
    const float x = interpolated.GetPosition().x;
    EXPECT_NEAR(0.04f, x, 1e-3f);
    PhysicsManager::InterpolatePosesAt(0.01f, 0.02f);
    EXPECT_NEAR(x - 0.01f, T(a).GetPosition().x, 1e-4f);
    EXPECT_NEAR(extrapolated.GetPosition().x + 0.01f, T(b).GetPosition().x, 1e-4f);
    PhysicsManager::ResetInterpolatedPoses();
    EXPECT_NEAR(x, T(a).GetPosition().x, 1e-5f);
    // A teleported body is not interpolated until the next step.
    interpolated.SetPosition(Vector3f(5, 0, 0));
    PhysicsManager::InterpolatePosesAt(0.01f, 0.02f);
    EXPECT_NEAR(x, T(a).GetPosition().x, 1e-5f);
}

namespace
{
// A unit quad in the XY plane at z 0: two triangles.
Mesh& MakeQuad(std::vector<int32_t>& made)
{
    Mesh* mesh =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
    made.push_back(mesh->GetInstanceID());
    const Vector3f points[4] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0),
                                Vector3f(-0.5f, 0.5f, 0)};
    mesh->SetVertices(points, 4);
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
    return *mesh;
}
} // namespace

// Unscaled mesh colliders share the mesh's kit mesh; a scaled one cooks a
// private copy with the scale in it and returns to the shared one when the
// scale is 1 again. Rays report the triangle and the point inside it.
TEST_F(PhysicsComponents, MeshCollidersShareOrCookPrivately)
{
    Mesh& quad = MakeQuad(made);
    Korva::GameObject& a = Make("A", Vector3f(0, 0, 5));
    MeshCollider& first = Add<MeshCollider>(a);
    first.SetSharedMesh(PPtr<Mesh>(quad.GetInstanceID()));
    Korva::GameObject& b = Make("B", Vector3f(10, 0, 5));
    MeshCollider& second = Add<MeshCollider>(b);
    second.SetSharedMesh(PPtr<Mesh>(quad.GetInstanceID()));
    ASSERT_NE(nullptr, first.GetShape());
    ASSERT_NE(nullptr, second.GetShape());
    EXPECT_TRUE(first.UsesSharedMesh());
    EXPECT_EQ(first.GetShape()->GetMesh(), second.GetShape()->GetMesh());
    EXPECT_EQ(first.GetShape()->GetMesh(), quad.GetSharedTriangleKitMesh());

    PhysicsManager& manager = *GetPhysicsManagerPtr();
    RaycastHitRecord hit;
    PhysicsRay ray = {Vector3f(0.25f, -0.25f, 0), Vector3f(0, 0, 1)};
    ASSERT_TRUE(manager.Raycast(ray, 100, hit, -1));
    EXPECT_EQ(&first, hit.collider);
    EXPECT_NEAR(5.0f, hit.distance, 1e-4f);
    EXPECT_EQ(0u, hit.faceIndex);
    // (0.25, -0.25) = 0.25 a + 0.5 b + 0.25 c of triangle (0, 1, 2).
    EXPECT_NEAR(0.5f, hit.barycentric.x, 1e-4f);
    EXPECT_NEAR(0.25f, hit.barycentric.y, 1e-4f);

    T(a).SetLocalScale(Vector3f(2, 2, 2));
    ASSERT_NE(nullptr, first.GetShape());
    EXPECT_FALSE(first.UsesSharedMesh());
    EXPECT_NE(first.GetShape()->GetMesh(), second.GetShape()->GetMesh());
    PhysicsRay wide = {Vector3f(0.9f, 0, 0), Vector3f(0, 0, 1)};
    EXPECT_TRUE(manager.RaycastTest(wide, 100, -1));
    T(a).SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_TRUE(first.UsesSharedMesh());
    EXPECT_FALSE(manager.RaycastTest(wide, 100, -1));
    // Destroying one collider leaves the other working.
    DestroyObjectChecked(&a, false);
    PhysicsRay atB = {Vector3f(10, 0, 0), Vector3f(0, 0, 1)};
    EXPECT_TRUE(manager.RaycastTest(atB, 100, -1));
}

// A cooked stream is refused when it is short, names more data than it
// holds, or indexes past its vertices; a one-triangle mesh cooks as two.
TEST_F(PhysicsComponents, CookedStreamsAreCheckedBeforeUse)
{
    Mesh& quad = MakeQuad(made);
    MemoryStream good(0);
    ASSERT_TRUE(CookMesh(quad, false, Matrix4x4f(), 0, good));
    const std::vector<uint8_t> bytes(good.GetData(), good.GetData() + good.GetSize());
    {
        MemoryStream copy(bytes.data(), uint32_t(bytes.size()));
        KitMesh* mesh = CreateKitMeshFromStream(false, copy);
        ASSERT_NE(nullptr, mesh);
        EXPECT_EQ(6u, KitMeshIndices(mesh).size());
        KitReleaseMesh(mesh);
    }
    {
        MemoryStream shortStream(bytes.data(), uint32_t(bytes.size() - 4));
        EXPECT_EQ(nullptr, CreateKitMeshFromStream(false, shortStream));
    }
    {
        std::vector<uint8_t> big = bytes;
        const uint32_t huge = 0x40000000u;
        std::memcpy(big.data() + 12, &huge, 4); // index count
        MemoryStream stream(big.data(), uint32_t(big.size()));
        EXPECT_EQ(nullptr, CreateKitMeshFromStream(false, stream));
    }
    {
        std::vector<uint8_t> bad = bytes;
        const uint32_t outside = 4;
        std::memcpy(bad.data() + bad.size() - 4, &outside, 4); // last index
        MemoryStream stream(bad.data(), uint32_t(bad.size()));
        EXPECT_EQ(nullptr, CreateKitMeshFromStream(false, stream));
    }
    {
        MemoryStream stream(bytes.data(), uint32_t(bytes.size()));
        EXPECT_EQ(nullptr, CreateKitMeshFromStream(true, stream)) << "a triangle mesh is no hull";
    }
    Mesh& single = MakeQuad(made);
    const uint32_t one[3] = {0, 1, 2};
    single.SetIndices(one, 3, 0, kPrimitiveTriangles);
    KitMesh* twice = CreateKitMeshFromMesh(single, false, Matrix4x4f(), 0);
    ASSERT_NE(nullptr, twice);
    EXPECT_EQ(6u, KitMeshIndices(twice).size());
    KitReleaseMesh(twice);
}

namespace
{
IRaycast::Segment Seg(const Vector3f& a, const Vector3f& b, int32_t data = 0)
{
    IRaycast::Segment s;
    s.userData = data;
    s.start = a;
    s.end = b;
    return s;
}
} // namespace

// The published service casts batches of segments against the main scene:
// nearest solid hit per segment in segment order, triggers passed through,
// zero-length segments skipped, layers and the static-only flag obeyed.
TEST_F(PhysicsComponents, RaycastServiceIntersectsSegmentBatches)
{
    IRaycast* service = GetRaycastInterface();
    ASSERT_NE(nullptr, service);
    Korva::GameObject& floor = Floor();
    Korva::GameObject& zone = Make("Zone", Vector3f(3, 1, 0));
    Add<BoxCollider>(zone).SetIsTrigger(true);
    static_cast<BoxCollider*>(zone.FindComponentDerivedFrom(56))->SetSize(Vector3f(1, 1, 1));
    Korva::GameObject& crate = Make("Crate", Vector3f(-3, 1, 0));
    Add<BoxCollider>(crate).SetSize(Vector3f(1, 1, 1));
    Rigidbody& crateBody = Add<Rigidbody>(crate);
    crateBody.SetIsKinematic(true);
    Korva::GameObject& masked = Make("Masked", Vector3f(6, 1, 0));
    masked.SetLayer(5);
    Add<BoxCollider>(masked).SetSize(Vector3f(1, 1, 1));

    const std::vector<IRaycast::Segment> segments = {
        Seg(Vector3f(0, 2, 0), Vector3f(0, -2, 0), 7), // the floor
        Seg(Vector3f(3, 0, 0), Vector3f(3, 0, 0)),     // zero length
        Seg(Vector3f(3, 3, 0), Vector3f(3, -1, 0)),    // through the trigger onto the floor
        Seg(Vector3f(-3, 3, 0), Vector3f(-3, -1, 0)),  // the kinematic crate's top
        Seg(Vector3f(6, 3, 0), Vector3f(6, -1, 0)),    // the layer-5 box, or the floor without it
        Seg(Vector3f(20, 3, 0), Vector3f(20, 2, 0)),   // nothing
    };
    std::vector<IRaycast::SegmentHit> hits(3); // cleared by the call
    ASSERT_EQ(4, service->Intersect(segments, hits, 0xFFFFFFFFu, false));
    ASSERT_EQ(4u, hits.size());
    const int32_t floorID = floor.FindComponentDerivedFrom(56)->GetInstanceID();
    EXPECT_EQ(0, hits[0].segmentIndex);
    EXPECT_NEAR(0.0f, hits[0].point.y, 1e-3f);
    EXPECT_NEAR(1.0f, hits[0].normal.y, 1e-3f);
    EXPECT_EQ(floorID, hits[0].colliderInstanceID);
    EXPECT_EQ(floorID, hits[0].bodyInstanceID);
    EXPECT_EQ(2, hits[1].segmentIndex);
    EXPECT_EQ(floorID, hits[1].colliderInstanceID);
    EXPECT_EQ(3, hits[2].segmentIndex);
    EXPECT_NEAR(1.5f, hits[2].point.y, 1e-3f);
    EXPECT_EQ(crate.FindComponentDerivedFrom(56)->GetInstanceID(), hits[2].colliderInstanceID);
    EXPECT_EQ(crateBody.GetInstanceID(), hits[2].bodyInstanceID);
    EXPECT_EQ(4, hits[3].segmentIndex);
    EXPECT_EQ(masked.FindComponentDerivedFrom(56)->GetInstanceID(), hits[3].colliderInstanceID);

    // Without layer 5 the last segment reaches the floor; static only, the
    // crate's segment does too.
    ASSERT_EQ(4, service->Intersect(segments, hits, ~(1u << 5), true));
    EXPECT_EQ(floorID, hits[2].colliderInstanceID);
    EXPECT_NEAR(0.0f, hits[2].point.y, 1e-3f);
    EXPECT_EQ(floorID, hits[3].colliderInstanceID);
    EXPECT_EQ(0, service->Intersect({}, hits, 0xFFFFFFFFu, false));
    EXPECT_TRUE(hits.empty());

    // The single ray: closest hit with both ids.
    IRaycast::Hit hit;
    Ray ray = {Vector3f(-3, 10, 0), Vector3f(0, -2, 0)};
    ASSERT_TRUE(service->Raycast(ray, 100, 0xFFFFFFFFu, hit));
    EXPECT_NEAR(1.5f, hit.point.y, 1e-3f);
    EXPECT_EQ(crateBody.GetInstanceID(), hit.bodyInstanceID);
    EXPECT_FALSE(service->Raycast(ray, 5, 0xFFFFFFFFu, hit));
    EXPECT_FALSE(service->Raycast(ray, 100, 0, hit));
}

// A batch whose box holds more than 256 shapes tests only the first 256 the
// scene reports: one segment per box, and 256 hits.
TEST_F(PhysicsComponents, RaycastServiceConsidersAtMost256Shapes)
{
    std::vector<IRaycast::Segment> segments;
    for (int i = 0; i < 300; ++i)
    {
        Korva::GameObject& go = Make("Tile", Vector3f(float(i) * 2, 0, 0));
        Add<BoxCollider>(go).SetSize(Vector3f(1, 1, 1));
        segments.push_back(Seg(Vector3f(float(i) * 2, 2, 0), Vector3f(float(i) * 2, -2, 0)));
    }
    std::vector<IRaycast::SegmentHit> hits;
    EXPECT_EQ(256, GetRaycastInterface()->Intersect(segments, hits, 0xFFFFFFFFu, true));
    // A batch over a few of them alone hits each.
    std::vector<IRaycast::Segment> few(segments.begin() + 290, segments.end());
    EXPECT_EQ(10, GetRaycastInterface()->Intersect(few, hits, 0xFFFFFFFFu, true));
}

// Several worker threads casting at once get the answer one thread gets.
TEST_F(PhysicsComponents, RaycastServiceFromSeveralThreads)
{
    Floor();
    Korva::GameObject& ball = Make("Ball", Vector3f(0, 2, 0));
    Add<SphereCollider>(ball);
    std::vector<IRaycast::Segment> segments;
    for (int i = 0; i < 64; ++i)
        segments.push_back(Seg(Vector3f(float(i % 8) * 0.2f - 0.8f, 5, float(i / 8) * 0.2f - 0.8f),
                               Vector3f(float(i % 8) * 0.2f - 0.8f, -1, float(i / 8) * 0.2f - 0.8f)));
    IRaycast* service = GetRaycastInterface();
    std::vector<IRaycast::SegmentHit> expected;
    ASSERT_EQ(64, service->Intersect(segments, expected, 0xFFFFFFFFu, false));
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                std::vector<IRaycast::SegmentHit> mine;
                for (int round = 0; round < 100; ++round)
                {
                    service->Intersect(segments, mine, 0xFFFFFFFFu, false);
                    if (mine.size() != expected.size())
                        ++mismatches[size_t(t)];
                    else
                        for (size_t i = 0; i < mine.size(); ++i)
                            if (mine[i].colliderInstanceID != expected[i].colliderInstanceID ||
                                mine[i].point != expected[i].point)
                                ++mismatches[size_t(t)];
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(std::vector<int>(4, 0), mismatches);
}

// The raycast service and the module entry exist exactly while physics
// runs.
TEST_F(PhysicsComponents, RaycastServiceFollowsTheModule)
{
    ASSERT_NE(nullptr, GetRaycastInterface());
    ASSERT_NE(nullptr, GetPhysicsInterface());
    PhysicsManager::CleanupPhysics();
    EXPECT_EQ(nullptr, GetRaycastInterface());
    EXPECT_EQ(nullptr, GetPhysicsInterface());
    PhysicsManager::InitializePhysics();
    EXPECT_NE(nullptr, GetRaycastInterface());
    EXPECT_NE(nullptr, GetPhysicsInterface());
}

namespace
{
PhysicMaterial& NewPhysicMaterial(const char* name)
{
    PhysicMaterial* m = static_cast<PhysicMaterial*>(
        CreateObjectFromClassID(PhysicMaterial::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    m->Reset();
    m->SetName(name);
    m->PostLoad(0);
    return *m;
}

KitMaterial SceneMaterial(uint32_t index)
{
    KitMaterial m;
    EXPECT_TRUE(GetPhysicsMainScene()->GetMaterial(index, m));
    return m;
}
} // namespace

// Range errors keep a usable value, script combine modes swap multiply and
// minimum, a short second friction direction means none, and the default
// material reaches the scene's material 0 as its setters say.
TEST_F(PhysicsComponents, PhysicMaterialValuesAndDefault)
{
    PhysicMaterial& ice = NewPhysicMaterial("Ice");
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    ice.SetBounciness(1.5f);
    ice.SetDynamicFriction(-1);
    const std::string log = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("Physics material Ice cannot have bounciness = 1.500000")) << log;
    EXPECT_NE(std::string::npos, log.find("Physics material Ice cannot have dynamicFriction = -1.000000")) << log;
    EXPECT_EQ(1.0f, ice.GetBounciness());
    EXPECT_EQ(0.0f, ice.GetDynamicFriction());

    const struct
    {
        int script, stored, readBack;
    } combines[] = {{0, 0, 0}, {1, 2, 1}, {2, 1, 2}, {3, 3, 3}, {7, 0, 0}};
    for (const auto& c : combines)
    {
        ice.SetFrictionCombine(c.script);
        ice.SetBounceCombine(c.script);
        EXPECT_EQ(c.stored, ice.GetStoredFrictionCombine()) << c.script;
        EXPECT_EQ(c.stored, ice.GetStoredBounceCombine()) << c.script;
        EXPECT_EQ(c.readBack, ice.GetFrictionCombine()) << c.script;
    }
    ice.SetFrictionDirection2(Vector3f(0.05f, 0, 0));
    EXPECT_EQ(0u, SceneMaterial(uint32_t(ice.GetMaterialIndex())).flags & kKitMaterialAnisotropic);
    ice.SetFrictionDirection2(Vector3f(0, 2, 0));
    const KitMaterial anisotropic = SceneMaterial(uint32_t(ice.GetMaterialIndex()));
    EXPECT_NE(0u, anisotropic.flags & kKitMaterialAnisotropic);
    EXPECT_EQ(Vector3f(0, 1, 0), anisotropic.frictionDirection2);

    // As the default: material 0 takes its values; a dynamic friction change
    // waits for the next post-load, a bounciness change does not.
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    ice.SetBounciness(0.25f);
    manager.SetDefaultMaterial(PPtr<Object>(&ice));
    EXPECT_EQ(0.25f, SceneMaterial(0).restitution);
    ice.SetDynamicFriction(0.1f);
    EXPECT_EQ(0.0f, SceneMaterial(0).dynamicFriction);
    ice.SetBounciness(0.5f);
    EXPECT_EQ(0.5f, SceneMaterial(0).restitution);
    ice.PostLoad(0);
    EXPECT_EQ(0.1f, SceneMaterial(0).dynamicFriction);
    manager.SetDefaultMaterial(PPtr<Object>());
    EXPECT_EQ(0.6f, SceneMaterial(0).dynamicFriction);
    EXPECT_EQ(0.0f, SceneMaterial(0).restitution);

    // A collider's own copy: made once, named after the shared material.
    Korva::GameObject& go = Make("Slab", Vector3f(0, 0, 0));
    BoxCollider& box = Add<BoxCollider>(go);
    PhysicMaterial* copy = PhysicMaterial::GetInstantiatedMaterial(&ice, box);
    ASSERT_NE(copy, &ice);
    EXPECT_STREQ("Ice (Instance)", copy->GetName());
    EXPECT_EQ(0.5f, copy->GetBounciness());
    EXPECT_EQ(copy, PhysicMaterial::GetInstantiatedMaterial(copy, box));
    PhysicMaterial* fresh = PhysicMaterial::GetInstantiatedMaterial(nullptr, box);
    EXPECT_STREQ("Default (Instance)", fresh->GetName());
    EXPECT_EQ(0.4f, fresh->GetDynamicFriction());
    // The collider's shape takes the material's kit index.
    box.SetMaterial(PPtr<Object>(copy));
    EXPECT_EQ(uint32_t(copy->GetMaterialIndex()), box.GetShape()->GetMaterialIndex());
    EXPECT_NE(0u, box.GetShape()->GetMaterialIndex());
    DestroyObjectChecked(copy, false);
    DestroyObjectChecked(fresh, false);
    DestroyObjectChecked(&ice, false);
}

// Materials act on contacts, per shape and through their combine modes: a
// frictionless slab lets a sliding box keep going where the default stops
// it, and a bouncy ball on a bouncy floor comes back up.
TEST_F(PhysicsComponents, PhysicMaterialsActOnContacts)
{
    PhysicMaterial& slick = NewPhysicMaterial("Slick");
    slick.SetDynamicFriction(0);
    slick.SetStaticFriction(0);
    slick.SetFrictionCombine(2); // minimum
    PhysicMaterial& rubber = NewPhysicMaterial("Rubber");
    rubber.SetBounciness(1);
    rubber.SetBounceCombine(3); // maximum

    Korva::GameObject& floor = Floor();
    Korva::GameObject& plain = Make("Plain", Vector3f(-10, 0.5f, 0));
    Add<BoxCollider>(plain).SetSize(Vector3f(1, 1, 1));
    Rigidbody& plainBody = Add<Rigidbody>(plain);
    Korva::GameObject& slider = Make("Slider", Vector3f(10, 0.5f, 0));
    BoxCollider& sliderBox = Add<BoxCollider>(slider);
    sliderBox.SetSize(Vector3f(1, 1, 1));
    sliderBox.SetMaterial(PPtr<Object>(&slick));
    Rigidbody& sliderBody = Add<Rigidbody>(slider);
    // No friction of its own, but the maximum against the floor's 0.6.
    PhysicMaterial& grip = NewPhysicMaterial("Grip");
    grip.SetDynamicFriction(0);
    grip.SetStaticFriction(0);
    grip.SetFrictionCombine(3);
    Korva::GameObject& gripper = Make("Gripper", Vector3f(20, 0.5f, 0));
    BoxCollider& gripBox = Add<BoxCollider>(gripper);
    gripBox.SetSize(Vector3f(1, 1, 1));
    gripBox.SetMaterial(PPtr<Object>(&grip));
    Rigidbody& gripBody = Add<Rigidbody>(gripper);
    Steps(5);
    for (Rigidbody* b : {&plainBody, &sliderBody, &gripBody})
        b->SetVelocity(Vector3f(0, 0, 3));
    Steps(50);
    EXPECT_LT(plainBody.GetVelocity().z, 0.5f);
    EXPECT_GT(sliderBody.GetVelocity().z, 2.5f);
    EXPECT_LT(gripBody.GetVelocity().z, 0.5f);
    DestroyObjectChecked(&grip, false);

    Korva::GameObject& ball = Make("Ball", Vector3f(0, 3, -20));
    SphereCollider& sphere = Add<SphereCollider>(ball);
    sphere.SetMaterial(PPtr<Object>(&rubber));
    Add<Rigidbody>(ball);
    float lowest = 10, highestAfter = 0;
    for (int i = 0; i < 150; ++i)
    {
        Steps(1);
        const float y = T(ball).GetPosition().y;
        if (y < lowest)
            lowest = y;
        else if (lowest < 0.7f)
            highestAfter = std::max(highestAfter, y);
    }
    EXPECT_LT(lowest, 0.7f);
    EXPECT_GT(highestAfter, 2.0f);
    (void)floor;
    DestroyObjectChecked(&slick, false);
    DestroyObjectChecked(&rubber, false);
}

// Frictions that are not finite are refused like negative ones: the error,
// 0 stored and 0 in the kit material. A stored file holding one (which the
// setters never let through) still gives the kit 0.
TEST_F(PhysicsComponents, PhysicMaterialRefusesFrictionsThatAreNotFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    PhysicMaterial& m = NewPhysicMaterial("Tar");
    const struct
    {
        const char* field;
        void (PhysicMaterial::*set)(float);
        float (PhysicMaterial::*get)() const;
        float KitMaterial::*kit;
    } fields[] = {
        {"dynamicFriction", &PhysicMaterial::SetDynamicFriction, &PhysicMaterial::GetDynamicFriction,
         &KitMaterial::dynamicFriction},
        {"staticFriction", &PhysicMaterial::SetStaticFriction, &PhysicMaterial::GetStaticFriction,
         &KitMaterial::staticFriction},
        {"dynamicFriction2", &PhysicMaterial::SetDynamicFriction2, &PhysicMaterial::GetDynamicFriction2,
         &KitMaterial::dynamicFriction2},
        {"staticFriction2", &PhysicMaterial::SetStaticFriction2, &PhysicMaterial::GetStaticFriction2,
         &KitMaterial::staticFriction2},
    };
    for (const auto& f : fields)
        for (float bad : {inf, -inf, std::numeric_limits<float>::quiet_NaN()})
        {
            SCOPED_TRACE(testing::Message() << f.field << " " << bad);
            (m.*f.set)(0.7f);
            ASSERT_EQ(0.7f, SceneMaterial(uint32_t(m.GetMaterialIndex())).*f.kit);
            ::testing::internal::CaptureStderr();
            ::testing::internal::CaptureStdout();
            (m.*f.set)(bad);
            const std::string log =
                ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
            EXPECT_NE(std::string::npos, log.find(std::string("Physics material Tar cannot have ") + f.field + " = "))
                << log;
            EXPECT_EQ(0.0f, (m.*f.get)());
            EXPECT_EQ(0.0f, SceneMaterial(uint32_t(m.GetMaterialIndex())).*f.kit);
        }

    m.SetDynamicFriction(0.25f);
    CachedWriter out;
    BinaryStreamWriter writer(out, 0);
    m.WriteBinary(writer);
    std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetPosition());
    const float quarter = 0.25f;
    bool replaced = false;
    for (size_t i = 0; !replaced && i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], &quarter, 4) == 0)
        {
            std::memcpy(&bytes[i], &inf, 4);
            replaced = true;
        }
    ASSERT_TRUE(replaced);
    CachedReader in(bytes.data(), bytes.size());
    BinaryStreamReader reader(in, 0);
    m.ReadBinary(reader);
    ASSERT_FALSE(reader.HasFailed());
    ASSERT_EQ(inf, m.GetDynamicFriction());
    m.PostLoad(0);
    EXPECT_EQ(0.0f, SceneMaterial(uint32_t(m.GetMaterialIndex())).dynamicFriction);
    DestroyObjectChecked(&m, false);
}

// Combining an infinite friction with 0 by multiplying gives a contact
// friction of 0, not one that is not a number: a box of such a kit material
// slides on a frictionless floor and stays finite.
TEST_F(PhysicsComponents, ContactFrictionOfInfiniteTimesZeroIsANumber)
{
    const float inf = std::numeric_limits<float>::infinity();
    KitScene& scene = *GetPhysicsMainScene();
    KitMaterial endless;
    endless.dynamicFriction = endless.staticFriction = inf;
    endless.frictionCombine = 2; // multiply
    KitMaterial none;
    none.dynamicFriction = none.staticFriction = 0;
    none.frictionCombine = 2;
    const uint32_t endlessIndex = scene.CreateMaterial(endless), noneIndex = scene.CreateMaterial(none);

    Korva::GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0));
    BoxCollider& floorCollider = Add<BoxCollider>(floor);
    floorCollider.SetSize(Vector3f(100, 1, 100));
    floorCollider.GetShape()->SetMaterialIndex(noneIndex);
    Korva::GameObject& box = Make("Box", Vector3f(0, 0.5f, 0));
    BoxCollider& boxCollider = Add<BoxCollider>(box);
    Rigidbody& body = Add<Rigidbody>(box);
    boxCollider.GetShape()->SetMaterialIndex(endlessIndex);
    Steps(5);
    body.SetVelocity(Vector3f(0, 0, 3));
    Steps(50);
    const Vector3f v = body.GetVelocity(), p = T(box).GetPosition();
    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << v.x << " " << v.y << " " << v.z;
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_GT(v.z, 2.5f);
    EXPECT_NEAR(0.5f, p.y, 0.05f);
    DestroyObjectChecked(&box, false);
    DestroyObjectChecked(&floor, false);
    scene.ReleaseMaterial(endlessIndex);
    scene.ReleaseMaterial(noneIndex);
}

// The mass frame: explicit inertia and centre of mass stop following the
// shapes, a tensor with a zero axis is refused with the error, density sets
// the mass from the shapes' volume.
TEST_F(PhysicsComponents, RigidbodyMassFrame)
{
    Korva::GameObject& go = Make("Block", Vector3f(0, 10, 0));
    Add<BoxCollider>(go).SetSize(Vector3f(2, 1, 1));
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetUseGravity(false);
    body.SetDensity(3);
    EXPECT_NEAR(6.0f, body.GetMass(), 1e-4f);
    EXPECT_TRUE(body.GetAutomaticMass());

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const Vector3f before = body.GetInertiaTensor();
    body.SetInertiaTensor(Vector3f(1, 0, 1));
    const std::string log = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("Inertia tensor must be larger then zero in all coordinates.")) << log;
    EXPECT_FALSE(body.GetAutomaticMass());
    EXPECT_EQ(before, body.GetInertiaTensor());
    body.SetInertiaTensor(Vector3f(2, 3, 4));
    EXPECT_NEAR(3.0f, body.GetInertiaTensor().y, 1e-4f);
    body.SetCenterOfMass(Vector3f(0, 1, 0));
    EXPECT_EQ(Vector3f(0, 1, 0), body.GetCenterOfMass());
    EXPECT_NEAR(11.0f, body.GetWorldCenterOfMass().y, 1e-4f);
    // The actor's own pose stays where the transform is.
    EXPECT_NEAR(10.0f, body.GetPosition().y, 1e-4f);
    // With the distribution set by hand, a mass change keeps the inertia.
    body.SetMass(10);
    EXPECT_NEAR(10.0f, body.GetMass(), 1e-4f);
    EXPECT_NEAR(3.0f, body.GetInertiaTensor().y, 1e-4f);

    // A body with only a trigger is a point mass at its origin.
    Korva::GameObject& ghost = Make("Ghost", Vector3f(5, 10, 0));
    Add<BoxCollider>(ghost).SetIsTrigger(true);
    Rigidbody& ghostBody = Add<Rigidbody>(ghost);
    ghostBody.UpdateMassDistribution();
    EXPECT_EQ(Vector3f(0, 0, 0), ghostBody.GetCenterOfMass());
    EXPECT_NEAR(1.0f, ghostBody.GetInertiaTensor().x, 1e-4f);
}

// Explosions push from the explosion towards the nearest point of the body,
// weakened with distance unless the radius is 0; kinematic bodies take no
// force at all.
TEST_F(PhysicsComponents, RigidbodyExplosionAndForces)
{
    const struct
    {
        float radius, upwards, expectedX;
    } cases[] = {{0.0f, 0.0f, 10.0f}, {10.0f, 0.0f, 5.5f}, {100.0f, 0.0f, 9.55f}};
    for (const auto& c : cases)
    {
        Korva::GameObject& go = Make("Crate", Vector3f(0, 0, 0));
        Add<BoxCollider>(go);
        Rigidbody& body = Add<Rigidbody>(go);
        body.SetUseGravity(false);
        body.AddExplosionForce(10, Vector3f(-5, 0, 0), c.radius, c.upwards, 2);
        EXPECT_NEAR(c.expectedX, body.GetVelocity().x, 1e-3f) << c.radius;
        EXPECT_NEAR(0.0f, body.GetVelocity().y, 1e-3f) << c.radius;
        DestroyObjectChecked(&go, false);
    }
    // An upward modifier shifts the explosion down: the push gains height.
    Korva::GameObject& go = Make("Crate", Vector3f(0, 0, 0));
    Add<BoxCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetUseGravity(false);
    body.AddExplosionForce(10, Vector3f(-5, 0, 0), 0, 3, 2);
    EXPECT_GT(body.GetVelocity().y, 1.0f);
    body.SetVelocity(Vector3f(0, 0, 0));
    body.SetIsKinematic(true);
    body.AddForce(Vector3f(5, 0, 0), 2);
    body.AddExplosionForce(10, Vector3f(-5, 0, 0), 0, 0, 2);
    EXPECT_EQ(Vector3f(0, 0, 0), body.GetVelocity());
}

// Sweeps move the body's shapes, never meet the body itself, report the
// distance travelled and the collider met, nearest first.
TEST_F(PhysicsComponents, RigidbodySweeps)
{
    Korva::GameObject& near = Make("Near", Vector3f(5, 0, 0));
    Add<BoxCollider>(near);
    Korva::GameObject& far = Make("Far", Vector3f(9, 0, 0));
    Add<BoxCollider>(far);
    Korva::GameObject& go = Make("Mover", Vector3f(0, 0, 0));
    Add<BoxCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetUseGravity(false);
    RaycastHitRecord hit;
    ASSERT_TRUE(body.SweepTest(Vector3f(1, 0, 0), std::numeric_limits<float>::infinity(), hit));
    EXPECT_NEAR(4.0f, hit.distance, 0.05f);
    EXPECT_EQ(near.FindComponentDerivedFrom(56), hit.collider);
    EXPECT_FALSE(body.SweepTest(Vector3f(1, 0, 0), 3.5f, hit));
    const std::vector<RaycastHitRecord>& all = body.SweepTestAll(Vector3f(1, 0, 0), 20);
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ(near.FindComponentDerivedFrom(56), all[0].collider);
    EXPECT_EQ(far.FindComponentDerivedFrom(56), all[1].collider);
    EXPECT_NEAR(8.0f, all[1].distance, 0.05f);
    EXPECT_TRUE(body.SweepTestAll(Vector3f(-1, 0, 0), 20).empty());
}

// A small fast ball passes through a thin wall in one step unless its body
// asks for continuous detection, which gives its shape a skeleton.
TEST_F(PhysicsComponents, ContinuousDetectionStopsFastBodies)
{
    for (int mode : {0, 1})
    {
        Korva::GameObject& wall = Make("Wall", Vector3f(0, 0, 5));
        Add<BoxCollider>(wall).SetSize(Vector3f(10, 10, 0.1f));
        Korva::GameObject& ball = Make("Ball", Vector3f(0, 0, 0));
        SphereCollider& sphere = Add<SphereCollider>(ball);
        sphere.SetRadius(0.1f);
        Rigidbody& body = Add<Rigidbody>(ball);
        body.SetUseGravity(false);
        body.SetCollisionDetectionMode(mode);
        EXPECT_EQ(mode != 0, sphere.GetShape()->GetCCDSkeleton() != nullptr);
        body.SetVelocity(Vector3f(0, 0, 300));
        Steps(3);
        if (mode == 0)
            EXPECT_GT(T(ball).GetPosition().z, 5.0f);
        else
            EXPECT_LT(T(ball).GetPosition().z, 5.0f);
        DestroyObjectChecked(&ball, false);
        DestroyObjectChecked(&wall, false);
    }
}

// Collisions off: the box falls through the floor; on again it rests.
TEST_F(PhysicsComponents, DetectCollisionsOff)
{
    Floor();
    Korva::GameObject& go = Make("Box", Vector3f(0, 1, 0));
    Add<BoxCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetDetectCollisions(false);
    EXPECT_FALSE(body.GetDetectCollisions());
    Steps(60);
    EXPECT_LT(T(go).GetPosition().y, -1.0f);
}

// A collider added from code (its defaults reset with fitting) fits the
// mesh filter's mesh; without one it is the unit default.
TEST_F(PhysicsComponents, CollidersAddedFromCodeFitTheMesh)
{
    Mesh& quad = MakeQuad(made);
    quad.RecalculateBounds();
    Korva::GameObject& go = Make("Panel", Vector3f(0, 0, 0));
    Add<MeshFilter>(go).SetMesh(&quad);
    T(go).SetLocalScale(Vector3f(4, 2, 1));
    BoxCollider& box = Add<BoxCollider>(go);
    box.ResetWithDefaults();
    EXPECT_EQ(Vector3f(1, 1, 0), box.GetSize());
    EXPECT_EQ(Vector3f(0, 0, 0), box.GetCenter());
    EXPECT_EQ(Vector3f(2, 1, 0), box.GetShape()->GetBoxDimensions());
    SphereCollider& sphere = Add<SphereCollider>(go);
    sphere.SetRadius(3);
    sphere.ResetWithDefaults();
    EXPECT_EQ(0.5f, sphere.GetRadius());
    CapsuleCollider& capsule = Add<CapsuleCollider>(go);
    capsule.ResetWithDefaults();
    EXPECT_EQ(0.5f, capsule.GetRadius());
    EXPECT_EQ(1.0f, capsule.GetHeight());
    Korva::GameObject& bare = Make("Bare", Vector3f(0, 0, 0));
    BoxCollider& plain = Add<BoxCollider>(bare);
    plain.SetSize(Vector3f(3, 3, 3));
    plain.ResetWithDefaults();
    EXPECT_EQ(Vector3f(1, 1, 1), plain.GetSize());
}

// Root motion moves a kinematic body to its target at once, and is applied
// by one component only.
TEST_F(PhysicsComponents, RootMotionMovesTheBody)
{
    Korva::GameObject& go = Make("Walker", Vector3f(1, 0, 0));
    Add<CapsuleCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetIsKinematic(true);
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0, 0, 2);
    motion.targetRotation = Quaternionf(0, 0.70710677f, 0, 0.70710677f);
    MessageArgument argument(kRootMotionParameter, reinterpret_cast<intptr_t>(&motion));
    go.SendMessageToComponents(kAnimatorMoveBuiltin, argument);
    EXPECT_TRUE(motion.didApply);
    EXPECT_NEAR(2.0f, body.GetPosition().z, 1e-5f);
    EXPECT_NEAR(0.70710677f, body.GetRotation().y, 1e-5f);
    go.SendMessageToComponents(kAnimatorMoveBuiltin, argument);
    EXPECT_NEAR(2.0f, body.GetPosition().z, 1e-5f);
}

// While reports are dispatched nothing is destroyed at once, so the records
// after the one whose receiver tried stay valid.
TEST_F(PhysicsComponents, NoImmediateDestructionDuringDispatch)
{
    Korva::GameObject& floor = Floor();
    Add<MessageRecorder>(floor);
    Korva::GameObject& box = Make("Box", Vector3f(0, 5, 0));
    Collider& boxCollider = Add<BoxCollider>(box);
    Rigidbody& body = Add<Rigidbody>(box);
    Add<MessageRecorder>(box);
    CollisionRecord record;
    record.events = kKitTouchStart;
    record.rigidbody0 = &body;
    record.collider0 = &boxCollider;
    record.collider1 = static_cast<Collider*>(floor.FindComponentDerivedFrom(56));
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    manager.GetContactReports().push_back(record);
    MessageRecorder::s_DestroyOther = true;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    manager.DispatchReports();
    const std::string log = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    MessageRecorder::s_DestroyOther = false;
    const std::vector<std::string> expected = {"Box:OnCollisionEnter:Floor(kept)", "Floor:OnCollisionEnter:Box(kept)"};
    EXPECT_EQ(expected, MessageRecorder::s_Log);
    EXPECT_NE(std::string::npos, log.find("not permitted during physics trigger/contact")) << log;
    EXPECT_FALSE(IsImmediateDestroyForbidden());
    EXPECT_NE(nullptr, boxCollider.GetShape());
}

// A broken joint's game object hears "OnJointBreak" with the force while it
// is active, and the joint goes; a joint already gone is skipped.
TEST_F(PhysicsComponents, JointBreaksAreSentThenTheJointGoes)
{
    // Any component stands in for the joint: the dispatch knows it by id.
    Korva::GameObject& arm = Make("Arm", Vector3f(0, 0, 0));
    Add<MessageRecorder>(arm);
    Collider& joint = Add<BoxCollider>(arm);
    const int32_t jointID = joint.GetInstanceID();
    Korva::GameObject& idle = Make("Idle", Vector3f(5, 0, 0));
    Add<MessageRecorder>(idle);
    Collider& idleJoint = Add<BoxCollider>(idle);
    const int32_t idleID = idleJoint.GetInstanceID();
    idle.SetActive(false);
    PhysicsManager& manager = *GetPhysicsManagerPtr();
    manager.GetJointBreakReports().push_back(JointBreakRecord{250.0f, jointID});
    manager.GetJointBreakReports().push_back(JointBreakRecord{90.0f, idleID});
    manager.GetJointBreakReports().push_back(JointBreakRecord{10.0f, 0x7FFFFFF0});
    manager.DispatchReports();
    EXPECT_EQ(std::vector<std::string>{"Arm:OnJointBreak:250"}, MessageRecorder::s_Log);
    EXPECT_EQ(nullptr, FindObjectLocked(jointID));
    EXPECT_EQ(nullptr, FindObjectLocked(idleID));
    EXPECT_TRUE(manager.GetJointBreakReports().empty());
}

namespace
{
struct FakeCloth : PhysicsClothClient
{
    int particles = 0;
    float scale = 0;
    int writes = 0;
    int GetParticleCount() const override { return particles; }
    void ScaleExternalAcceleration(float factor) override { scale = factor; }
    void WriteBack() override { ++writes; }
};
} // namespace

// Cloth scenes: a new cloth takes an empty slot over a filled one, each
// scene steps once a frame with the fixed step over the smoothed frame
// time, and a scene without cloths is released.
TEST_F(PhysicsComponents, ClothScenesFillEvenlyAndStepEachFrame)
{
    ASSERT_GE(PhysicsManager::GetClothSceneSlotCount(), 1u);
    FakeCloth first, second;
    first.particles = 100;
    KitScene* a = PhysicsManager::AcquireClothScene(first);
    ASSERT_NE(nullptr, a);
    KitScene* b = PhysicsManager::AcquireClothScene(second);
    if (PhysicsManager::GetClothSceneSlotCount() > 1)
        EXPECT_NE(a, b);
    // A reset manager's smoothed frame time is 0: a first frame of no time
    // scales by 1 instead of dividing by it, and the next frame's time is
    // taken whole.
    GetPhysicsManagerPtr()->Reset();
    ASSERT_EQ(0.0f, PhysicsManager::GetSmoothedClothFrameTime());
    PhysicsManager::UpdateClothScenesWith(0.0f);
    EXPECT_EQ(1.0f, first.scale);
    EXPECT_EQ(1, first.writes);
    first.writes = second.writes = 0;
    PhysicsManager::UpdateClothScenesWith(0.04f);
    EXPECT_EQ(0.04f, PhysicsManager::GetSmoothedClothFrameTime());
    EXPECT_EQ(1, first.writes);
    EXPECT_EQ(1, second.writes);
    const float smoothed = PhysicsManager::GetSmoothedClothFrameTime();
    EXPECT_GT(smoothed, 0.0f);
    EXPECT_NEAR(0.02f / smoothed, first.scale, 1e-5f);
    PhysicsManager::UpdateClothScenesWith(0.02f);
    EXPECT_NEAR(0.99f * smoothed + 0.01f * 0.02f, PhysicsManager::GetSmoothedClothFrameTime(), 1e-6f);
    PhysicsManager::ReleaseClothFromScene(first);
    PhysicsManager::ReleaseClothFromScene(second);
    PhysicsManager::UpdateClothScenesWith(0.02f);
    EXPECT_EQ(2, first.writes);
}

// A configurable joint's members reach the kit's six-degree descriptor: the
// motions in twist-last order, limits in radians with an inverted twist
// pair swapped whole, drives passed through, projection in radians.
TEST_F(PhysicsComponents, ConfigurableJointFillsTheSixDegreeDescriptor)
{
    Korva::GameObject& go = Make("Block", Vector3f(0, 0, 40));
    Add<BoxCollider>(go);
    Add<Rigidbody>(go);
    Korva::ConfigurableJoint& joint = Add<Korva::ConfigurableJoint>(go);
    EXPECT_EQ(2, joint.GetAngularXMotion());
    EXPECT_EQ(0.1f, joint.GetProjectionDistance());
    EXPECT_EQ(3.4028235e38f, joint.GetSlerpDrive().maximumForce);
    EXPECT_EQ(1.0f, joint.GetSecondaryAxis().y);
    ASSERT_NE(nullptr, joint.GetKitJoint());

    joint.SetXMotion(0);
    joint.SetAngularYMotion(1);
    joint.SetAngularXMotion(1);
    SoftJointLimit low, high, swing;
    low.limit = 45;
    low.bounciness = 0.25f;
    low.spring = 3;
    high.limit = -45;
    high.damper = 7;
    swing.limit = 30;
    joint.SetLowAngularXLimit(low);
    joint.SetHighAngularXLimit(high);
    joint.SetAngularYLimit(swing);
    JointDrive drive;
    drive.mode = 3;
    drive.positionSpring = 10;
    drive.maximumForce = 50;
    joint.SetAngularYZDrive(drive);
    joint.SetProjectionAngle(90);
    KitJointDesc desc;
    joint.GetKitJoint()->SaveToDesc(desc);
    const float r = 2 * 3.1415927f / 360;
    EXPECT_EQ(kKitMotionLocked, desc.motion[0]);
    EXPECT_EQ(kKitMotionLimited, desc.motion[3]);
    EXPECT_EQ(kKitMotionFree, desc.motion[4]);
    EXPECT_EQ(kKitMotionLimited, desc.motion[5]);
    EXPECT_NEAR(-45 * r, desc.twistLow, 1e-6f);
    EXPECT_NEAR(45 * r, desc.twistHigh, 1e-6f);
    EXPECT_EQ(7.0f, desc.softness[kKitSoftTwistLow].damping);
    EXPECT_EQ(0.25f, desc.softness[kKitSoftTwistHigh].restitution);
    EXPECT_EQ(3.0f, desc.softness[kKitSoftTwistHigh].spring);
    EXPECT_NEAR(30 * r, desc.swing1Limit, 1e-6f);
    EXPECT_EQ(3, desc.drive[kKitDriveSwing].type);
    EXPECT_EQ(50.0f, desc.drive[kKitDriveSwing].forceLimit);
    EXPECT_NEAR(3.1415927f / 2, desc.projectionAngle, 1e-6f);
    // The stored record keeps the values as set.
    EXPECT_EQ(45.0f, joint.GetLowAngularXLimit().limit);

    // The slerp drive with a locked angular motion is refused: the live
    // joint keeps its last accepted settings, and a new one is not made.
    joint.SetAngularZMotion(0);
    joint.SetRotationDriveMode(1);
    joint.GetKitJoint()->SaveToDesc(desc);
    EXPECT_EQ(0u, desc.d6Flags);
    EXPECT_EQ(kKitMotionLocked, desc.motion[4]);
    joint.SetSwapBodies(false);
    EXPECT_EQ(nullptr, joint.GetKitJoint());
    joint.SetAngularZMotion(2);
    joint.SetAngularXMotion(2);
    joint.SetAngularYMotion(2);
    joint.SetSwapBodies(false);
    ASSERT_NE(nullptr, joint.GetKitJoint());
    joint.GetKitJoint()->SaveToDesc(desc);
    EXPECT_EQ(uint32_t(kKitD6SlerpDrive), desc.d6Flags);
}

// Configured in world space, the joint's axis stays the world's whatever
// the body's rotation; swapping bodies puts the own body in slot 1.
TEST_F(PhysicsComponents, ConfigurableJointFramesAndSwappedBodies)
{
    Korva::GameObject& go = Make("Turned", Vector3f(0, 0, 50));
    T(go).SetRotation(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    Add<BoxCollider>(go);
    Rigidbody& own = Add<Rigidbody>(go);
    own.SetUseGravity(false);
    Korva::GameObject& other = Make("Other", Vector3f(0, 2, 50));
    Add<BoxCollider>(other);
    Rigidbody& otherBody = Add<Rigidbody>(other);
    otherBody.SetUseGravity(false);
    Korva::ConfigurableJoint& joint = Add<Korva::ConfigurableJoint>(go);
    joint.SetConfiguredInWorldSpace(true);
    ASSERT_NE(nullptr, joint.GetKitJoint());
    KitJointDesc desc;
    joint.GetKitJoint()->SaveToDesc(desc);
    const Vector3f world = T(go).TransformDirection(desc.localAxis[0]);
    EXPECT_NEAR(1.0f, world.x, 1e-4f);
    EXPECT_NEAR(0.0f, world.z, 1e-4f);
    joint.SetConfiguredInWorldSpace(false);
    joint.GetKitJoint()->SaveToDesc(desc);
    EXPECT_NEAR(1.0f, std::fabs(T(go).TransformDirection(desc.localAxis[0]).z), 1e-4f);

    joint.SetConnectedBody(PPtr<Rigidbody>(otherBody.GetInstanceID()));
    joint.GetKitJoint()->SaveToDesc(desc);
    EXPECT_EQ(own.GetActor(), desc.actor[0]);
    joint.SetSwapBodies(true);
    ASSERT_NE(nullptr, joint.GetKitJoint());
    joint.GetKitJoint()->SaveToDesc(desc);
    EXPECT_EQ(own.GetActor(), desc.actor[1]);
    EXPECT_EQ(otherBody.GetActor(), desc.actor[0]);
    // The own body's anchor frame went with it into slot 1.
    EXPECT_NEAR(0.0f, Magnitude(desc.localAnchor[1] - joint.GetAnchor()), 1e-4f);
    // A frame update of the live swapped joint keeps the slots.
    joint.SetSecondaryAxis(Vector3f(0, 0, 1));
    joint.GetKitJoint()->SaveToDesc(desc);
    EXPECT_EQ(own.GetActor(), desc.actor[1]);
    EXPECT_NEAR(0.0f, Magnitude(desc.localAnchor[1] - joint.GetAnchor()), 1e-4f);
}

// Drives pull the joint frame towards its targets (the pose of the other
// frame in the own one: the own body moves the opposite way), and
// projection puts a body that strayed back within its distance at once.
TEST_F(PhysicsComponents, ConfigurableJointDrivesAndProjection)
{
    Korva::GameObject& go = Make("Driven", Vector3f(0, 0, 60));
    Add<BoxCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetUseGravity(false);
    Korva::ConfigurableJoint& joint = Add<Korva::ConfigurableJoint>(go);
    joint.SetAnchor(Vector3f(0, 0, 0));
    JointDrive drive;
    drive.mode = 1;
    drive.positionSpring = 40;
    drive.positionDamper = 8;
    drive.maximumForce = 3.4028235e38f;
    joint.SetXDrive(drive);
    joint.SetYDrive(drive);
    joint.SetZDrive(drive);
    joint.SetTargetPosition(Vector3f(1, 0, 0));
    Korva::GameObject& turned = Make("Turning", Vector3f(0, 0, 70));
    Add<BoxCollider>(turned);
    Add<Rigidbody>(turned).SetUseGravity(false);
    Korva::ConfigurableJoint& turn = Add<Korva::ConfigurableJoint>(turned);
    turn.SetRotationDriveMode(1);
    turn.SetSlerpDrive(drive);
    turn.SetTargetRotation(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    Steps(300);
    EXPECT_NEAR(-1.0f, T(go).GetPosition().x, 0.05f);
    EXPECT_NEAR(60.0f, T(go).GetPosition().z, 0.05f);
    const Quaternionf q = T(turned).GetRotation();
    EXPECT_NEAR(1.0f, std::fabs(q.y) / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), 1e-3f);
    EXPECT_NEAR(90.0f, 2 * std::acos(std::min(1.0f, std::fabs(q.w))) * 180 / 3.1415927f, 2.0f);

    // Locked to the world at the anchor; a teleport of 3 is pulled back to
    // within the projection distance in one step.
    Korva::GameObject& held = Make("Held", Vector3f(10, 0, 60));
    Add<BoxCollider>(held);
    Rigidbody& heldBody = Add<Rigidbody>(held);
    heldBody.SetUseGravity(false);
    Korva::ConfigurableJoint& lock = Add<Korva::ConfigurableJoint>(held);
    lock.SetXMotion(0);
    lock.SetYMotion(0);
    lock.SetZMotion(0);
    lock.SetProjectionDistance(0.1f);
    heldBody.SetPosition(Vector3f(13, 0, 60));
    Steps(1);
    EXPECT_GT(T(held).GetPosition().x, 10.5f);
    lock.SetProjectionMode(1);
    heldBody.SetPosition(Vector3f(13, 0, 60));
    Steps(1);
    EXPECT_LE(T(held).GetPosition().x, 10.1f + 1e-3f);

    // With its angles locked too, a turn of 90 degrees is turned back to
    // the projection angle (5 degrees) in one step; without projection the
    // joint takes longer.
    const auto turnedBy = [&]()
    {
        const Quaternionf q = T(held).GetRotation();
        return 2 * std::acos(std::min(1.0f, std::fabs(q.w))) * 180 / 3.1415927f;
    };
    lock.SetAngularXMotion(0);
    lock.SetAngularYMotion(0);
    lock.SetAngularZMotion(0);
    Steps(20);
    const Quaternionf quarter(0, std::sqrt(0.5f), 0, std::sqrt(0.5f));
    lock.SetProjectionMode(0);
    heldBody.SetRotation(quarter);
    Steps(1);
    EXPECT_GT(turnedBy(), 20.0f);
    lock.SetProjectionMode(1);
    heldBody.SetRotation(quarter);
    Steps(1);
    EXPECT_LE(turnedBy(), 5.0f + 0.5f);
}

namespace
{
// A flat sheet of (n + 1) x (n + 1) vertices, side `size`, in the XZ plane
// centred on the origin; with normals unless asked not to.
Mesh& MakeSheet(std::vector<int32_t>& made, int n, float size, bool normals = true)
{
    Mesh* mesh =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
    made.push_back(mesh->GetInstanceID());
    std::vector<Vector3f> points, up;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
        {
            points.push_back(Vector3f(size * (float(x) / n - 0.5f), 0, size * (float(z) / n - 0.5f)));
            up.push_back(Vector3f(0, 1, 0));
        }
    mesh->SetVertices(points.data(), int(points.size()));
    if (normals)
        mesh->SetNormals(up.data(), int(up.size()));
    std::vector<uint32_t> indices;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            const uint32_t a = uint32_t(z * (n + 1) + x), b = a + 1, c = a + uint32_t(n + 1), d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(indices.data(), int(indices.size()), 0, kPrimitiveTriangles);
    return *mesh;
}

std::vector<std::string> s_ClothLog;
void RecordClothLog(const char* text, int, const char*, int, int, int, int)
{
    s_ClothLog.push_back(text);
}

struct ClothLogCapture
{
    ClothLogCapture()
    {
        s_ClothLog.clear();
        SetLogEntryObserver(&RecordClothLog);
    }
    ~ClothLogCapture() { SetLogEntryObserver(nullptr); }
    size_t Count(const std::string& text) const
    {
        return size_t(std::count_if(s_ClothLog.begin(), s_ClothLog.end(),
                                    [&](const std::string& s) { return s.find(text) != std::string::npos; }));
    }
};
} // namespace

// A sheet pinned along one edge to a static box sags under gravity (the
// pinned edge stays, the far edge falls below it) and comes to rest: its
// kit cloth falls asleep and its vertices stop moving.
TEST_F(PhysicsComponents, PinnedClothSheetSagsAndComesToRest)
{
    Korva::GameObject& post = Make("Post", Vector3f(-1, 5, 100));
    BoxCollider& postBox = Add<BoxCollider>(post);
    postBox.SetSize(Vector3f(0.1f, 0.1f, 3));
    Korva::GameObject& go = Make("Sheet", Vector3f(0, 5, 100));
    Mesh& sheet = MakeSheet(made, 10, 2);
    Korva::InteractiveCloth& cloth = Add<Korva::InteractiveCloth>(go);
    EXPECT_EQ(nullptr, cloth.GetKitCloth());
    ClothAttachment pin;
    pin.m_Collider = PPtr<Collider>(postBox.GetInstanceID());
    cloth.GetAttachedColliders().push_back(pin);
    cloth.SetDamping(0.3f);
    cloth.SetThickness(0.05f);
    cloth.SetMesh(PPtr<Mesh>(sheet.GetInstanceID()));
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    EXPECT_EQ(121u, cloth.GetSimulationVertexCount());
    EXPECT_EQ(11u, cloth.GetKitCloth()->GetAttachmentCount());
    EXPECT_FALSE(cloth.IsSplitMode());
    Steps(60);
    float pinnedY = 0, lowest = 10;
    for (uint32_t i = 0; i < cloth.GetSimulationVertexCount(); ++i)
    {
        const Vector3f& p = cloth.GetVertices()[i];
        if (p.x < -0.99f)
            pinnedY = std::max(pinnedY, p.y);
        lowest = std::min(lowest, p.y);
    }
    EXPECT_NEAR(5.0f, pinnedY, 1e-3f);
    EXPECT_LT(lowest, 3.5f);
    Steps(600);
    EXPECT_TRUE(cloth.GetKitCloth()->IsSleeping());
    const std::vector<Vector3f> rest(cloth.GetVertices().begin(), cloth.GetVertices().begin() + 121);
    Steps(10);
    for (size_t i = 0; i < rest.size(); ++i)
        EXPECT_EQ(rest[i], cloth.GetVertices()[i]);
    // Resting, the sheet hangs below its pins within its own length.
    for (const Vector3f& p : rest)
        EXPECT_GT(p.y, 5.0f - 2.2f);
}

// Disabling the component and hiding its renderer are two pause reasons:
// the cloth resumes only after both are gone; a renderer that does not
// pause when hidden never adds a reason.
TEST_F(PhysicsComponents, ClothPausesForTwoReasons)
{
    Korva::GameObject& go = Make("Flag", Vector3f(0, 5, 120));
    Korva::InteractiveCloth& cloth = Add<Korva::InteractiveCloth>(go);
    ClothRenderer& renderer = Add<ClothRenderer>(go);
    cloth.SetMesh(PPtr<Mesh>(MakeSheet(made, 2, 1).GetInstanceID()));
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    KitCloth& kit = *cloth.GetKitCloth();
    cloth.SetEnabled(false);
    EXPECT_EQ(1, cloth.GetPauseCount());
    EXPECT_TRUE(cloth.IsPaused());
    EXPECT_TRUE(kit.IsSleeping());
    EXPECT_EQ(uint32_t(kKitClothStatic | kKitClothNoCollision), kit.GetFlags() & 6u);
    renderer.BecameInvisible();
    EXPECT_EQ(2, cloth.GetPauseCount());
    cloth.SetEnabled(true);
    EXPECT_EQ(1, cloth.GetPauseCount());
    EXPECT_TRUE(cloth.IsPaused());
    EXPECT_TRUE(kit.IsSleeping());
    renderer.BecameVisible();
    EXPECT_EQ(0, cloth.GetPauseCount());
    EXPECT_FALSE(cloth.IsPaused());
    EXPECT_FALSE(kit.IsSleeping());
    EXPECT_EQ(0u, kit.GetFlags() & 6u);

    renderer.m_PauseWhenNotVisible = false;
    renderer.BecameInvisible();
    EXPECT_EQ(0, cloth.GetPauseCount());
    renderer.m_PauseWhenNotVisible = true;
    renderer.BecameVisible();
    EXPECT_EQ(0, cloth.GetPauseCount());
}

// Parameter setters log and bound what is out of range. A range that
// excludes 0 refuses 0 and below: the stored value stays instead of
// becoming the excluded bound.
TEST_F(PhysicsComponents, ClothParameterRanges)
{
    Korva::GameObject& go = Make("Cloth", Vector3f(0, 5, 140));
    Korva::InteractiveCloth& cloth = Add<Korva::InteractiveCloth>(go);
    cloth.SetMesh(PPtr<Mesh>(MakeSheet(made, 2, 1).GetInstanceID()));
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    using Setter = void (*)(Korva::InteractiveCloth&, float);
    using Getter = float (*)(Korva::InteractiveCloth&);
    struct Case
    {
        const char* name;
        Setter set;
        Getter get;
        float value, stored;
        const char* message;
    } cases[] = {
        {"bending high", [](Korva::InteractiveCloth& c, float v) { c.SetBendingStiffness(v); },
         [](Korva::InteractiveCloth& c) { return c.GetBendingStiffness(); }, 1.5f, 1.0f,
         "value must be smaller than or equal to 1"},
        {"bending low", [](Korva::InteractiveCloth& c, float v) { c.SetBendingStiffness(v); },
         [](Korva::InteractiveCloth& c) { return c.GetBendingStiffness(); }, -1.0f, 0.0f,
         "value must be greater than or equal to 0"},
        {"stretching 0", [](Korva::InteractiveCloth& c, float v) { c.SetStretchingStiffness(v); },
         [](Korva::InteractiveCloth& c) { return c.GetStretchingStiffness(); }, 0.0f, 1.0f,
         "value must be greater than 0"},
        {"thickness -1", [](Korva::InteractiveCloth& c, float v) { c.SetThickness(v); },
         [](Korva::InteractiveCloth& c) { return c.GetThickness(); }, -1.0f, 0.2f, "value must be greater than 0"},
        {"density 0", [](Korva::InteractiveCloth& c, float v) { c.SetDensity(v); },
         [](Korva::InteractiveCloth& c) { return c.GetDensity(); }, 0.0f, 1.0f, "value must be greater than 0"},
        {"pressure -2", [](Korva::InteractiveCloth& c, float v) { c.SetPressure(v); },
         [](Korva::InteractiveCloth& c) { return c.GetPressure(); }, -2.0f, 0.0f,
         "value must be greater than or equal to 0"},
        {"friction 2", [](Korva::InteractiveCloth& c, float v) { c.SetFriction(v); },
         [](Korva::InteractiveCloth& c) { return c.GetFriction(); }, 2.0f, 1.0f,
         "value must be smaller than or equal to 1"},
        {"attachment response -1", [](Korva::InteractiveCloth& c, float v) { c.SetAttachmentResponse(v); },
         [](Korva::InteractiveCloth& c) { return c.GetAttachmentResponse(); }, -1.0f, 0.0f,
         "value must be greater than or equal to 0"},
    };
    for (const Case& c : cases)
    {
        ClothLogCapture log;
        c.set(cloth, c.value);
        EXPECT_EQ(c.stored, c.get(cloth)) << c.name;
        EXPECT_EQ(1u, log.Count(c.message)) << c.name;
    }
    KitCloth* kit = cloth.GetKitCloth();
    ASSERT_NE(nullptr, kit);
    EXPECT_EQ(1.0f, kit->GetStretchingStiffness());
    EXPECT_EQ(0.2f, kit->GetThickness());
    cloth.SetBendingStiffness(0);
    EXPECT_EQ(0u, kit->GetFlags() & kKitClothBending);
    cloth.SetBendingStiffness(0.5f);
    EXPECT_EQ(uint32_t(kKitClothBending), kit->GetFlags() & kKitClothBending);
    // The same density and the mesh it was built from rebuild nothing (a
    // mark on the kit cloth stays); another density does.
    kit->SetFriction(0.125f);
    cloth.SetDensity(1.0f);
    cloth.SetMesh(cloth.GetMesh());
    EXPECT_EQ(0.125f, cloth.GetKitCloth()->GetFriction());
    cloth.SetDensity(2.0f);
    EXPECT_EQ(2.0f, cloth.GetKitCloth()->GetDensity());
    EXPECT_EQ(1.0f, cloth.GetKitCloth()->GetFriction());
}

// A tear factor switched on rebuilds the cloth tearable with twice the
// particle room; a further change only reaches the kit. A sheet pulled
// hard tears, and a torn cloth takes no pressure.
TEST_F(PhysicsComponents, ClothTearing)
{
    Korva::GameObject& post = Make("Hook", Vector3f(-1, 5, 160));
    BoxCollider& postBox = Add<BoxCollider>(post);
    postBox.SetSize(Vector3f(0.1f, 0.1f, 3));
    Korva::GameObject& go = Make("Paper", Vector3f(0, 5, 160));
    Korva::InteractiveCloth& cloth = Add<Korva::InteractiveCloth>(go);
    ClothAttachment pin;
    pin.m_Collider = PPtr<Collider>(postBox.GetInstanceID());
    cloth.GetAttachedColliders().push_back(pin);
    cloth.SetThickness(0.05f);
    cloth.SetMesh(PPtr<Mesh>(MakeSheet(made, 4, 2).GetInstanceID()));
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    EXPECT_EQ(25u, cloth.GetVertices().size());
    // A mark on the kit cloth alone tells a rebuilt cloth (which takes the
    // component's friction again) from the same one.
    cloth.GetKitCloth()->SetFriction(0.125f);
    cloth.SetTearFactor(2);
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    EXPECT_EQ(0.5f, cloth.GetKitCloth()->GetFriction());
    EXPECT_EQ(50u, cloth.GetVertices().size());
    EXPECT_EQ(uint32_t(kKitClothTearable), cloth.GetKitCloth()->GetFlags() & kKitClothTearable);
    cloth.GetKitCloth()->SetFriction(0.125f);
    cloth.SetTearFactor(3);
    EXPECT_EQ(0.125f, cloth.GetKitCloth()->GetFriction());
    EXPECT_EQ(4.0f, cloth.GetKitCloth()->GetTearFactor());
    EXPECT_FALSE(cloth.GetIsTeared());

    cloth.SetTearFactor(0.05f);
    for (int i = 0; i < 30 && !cloth.GetIsTeared(); ++i)
    {
        cloth.AddForceAtPosition(Vector3f(0, -400, 0), Vector3f(1, 5, 160), 0.6f, 2);
        Steps(1);
        cloth.FixedUpdate();
    }
    EXPECT_TRUE(cloth.GetIsTeared());
    EXPECT_GT(cloth.GetKitVertexCount(), 25u);
    cloth.UpdateRenderData();
    EXPECT_GT(cloth.GetRenderVertexCount(), 25u);
    cloth.SetPressure(1);
    EXPECT_EQ(0u, cloth.GetKitCloth()->GetFlags() & kKitClothPressure);
}

// Each step sends the external acceleration plus the random part; with no
// random part exactly the external one. The shared generator repeats after
// a reseed. A mesh without normals still gives a cloth, with one warning.
TEST_F(PhysicsComponents, ClothAccelerationAndMeshWithoutNormals)
{
    Korva::GameObject& go = Make("Bare", Vector3f(0, 5, 180));
    Korva::InteractiveCloth& cloth = Add<Korva::InteractiveCloth>(go);
    {
        ClothLogCapture log;
        cloth.SetMesh(PPtr<Mesh>(MakeSheet(made, 2, 1, false).GetInstanceID()));
        EXPECT_EQ(1u, log.Count("Cloth simulation requires normals!"));
    }
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    cloth.SetExternalAcceleration(Vector3f(0.1f, 0.2f, 0.3f));
    cloth.FixedUpdate();
    EXPECT_EQ(Vector3f(0.1f, 0.2f, 0.3f), cloth.GetKitCloth()->GetExternalAcceleration());
    cloth.SetRandomAcceleration(Vector3f(1, 0, 0));
    cloth.FixedUpdate();
    const Vector3f a = cloth.GetKitCloth()->GetExternalAcceleration();
    EXPECT_NE(0.1f, a.x);
    EXPECT_LE(std::fabs(a.x - 0.1f), 1.0f);
    EXPECT_EQ(0.2f, a.y);

    Korva::Cloth::SeedRandom(1);
    const float r[3] = {Korva::Cloth::NextRandom(), Korva::Cloth::NextRandom(), Korva::Cloth::NextRandom()};
    Korva::Cloth::SeedRandom(1);
    for (float v : r)
    {
        EXPECT_EQ(v, Korva::Cloth::NextRandom());
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }
}

// A two-way attachment pulls a free body down with the cloth hanging from
// it; a one-way one leaves it where it is. A cloth dropped on a mesh
// collider stops on it, its thickness above.
TEST_F(PhysicsComponents, ClothTwoWayAttachmentsAndMeshFloors)
{
    float moved[2];
    for (int twoWay = 0; twoWay < 2; ++twoWay)
    {
        const float z = 220.0f + 10.0f * twoWay;
        Korva::GameObject& bar = Make("Bar", Vector3f(0, 5, z - 1));
        BoxCollider& box = Add<BoxCollider>(bar);
        box.SetSize(Vector3f(2.2f, 0.1f, 0.1f));
        Rigidbody& body = Add<Rigidbody>(bar);
        body.SetUseGravity(false);
        body.SetMass(0.1f);
        Korva::GameObject& go = Make("Hanging", Vector3f(0, 5, z));
        Korva::InteractiveCloth& cloth = Add<Korva::InteractiveCloth>(go);
        cloth.SetThickness(0.05f);
        cloth.SetDensity(10);
        cloth.SetAttachmentResponse(1);
        cloth.SetMesh(PPtr<Mesh>(MakeSheet(made, 4, 2).GetInstanceID()));
        ASSERT_NE(nullptr, cloth.GetKitCloth());
        cloth.AttachToCollider(box, false, twoWay != 0);
        ASSERT_EQ(5u, cloth.GetKitCloth()->GetAttachmentCount());
        Steps(30);
        moved[twoWay] = 5.0f - T(bar).GetPosition().y;
    }
    EXPECT_NEAR(0.0f, moved[0], 1e-4f);
    EXPECT_GT(moved[1], 0.05f);

    Korva::GameObject& floor = Make("MeshFloor", Vector3f(0, 0, 250));
    MeshCollider& collider = Add<MeshCollider>(floor);
    collider.SetSharedMesh(PPtr<Mesh>(MakeSheet(made, 1, 10).GetInstanceID()));
    ASSERT_NE(nullptr, collider.GetShape());
    Korva::GameObject& go = Make("Dropped", Vector3f(0, 1, 250));
    Korva::InteractiveCloth& cloth = Add<Korva::InteractiveCloth>(go);
    cloth.SetThickness(0.05f);
    cloth.SetMesh(PPtr<Mesh>(MakeSheet(made, 4, 2).GetInstanceID()));
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    Steps(100);
    for (uint32_t i = 0; i < cloth.GetSimulationVertexCount(); ++i)
    {
        EXPECT_GT(cloth.GetVertices()[i].y, 0.0f);
        EXPECT_LT(cloth.GetVertices()[i].y, 0.2f);
    }
}

// A closed cloth with pressure inflates past its rest volume; the same
// cloth without pressure keeps it.
TEST_F(PhysicsComponents, ClothPressureInflatesAClosedCloth)
{
    Mesh* cube =
        static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
    made.push_back(cube->GetInstanceID());
    const Vector3f corners[8] = {Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, -0.5f, -0.5f),
                                 Vector3f(0.5f, 0.5f, -0.5f),   Vector3f(-0.5f, 0.5f, -0.5f),
                                 Vector3f(-0.5f, -0.5f, 0.5f),  Vector3f(0.5f, -0.5f, 0.5f),
                                 Vector3f(0.5f, 0.5f, 0.5f),    Vector3f(-0.5f, 0.5f, 0.5f)};
    cube->SetVertices(corners, 8);
    const uint32_t faces[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    cube->SetSubMeshCount(1);
    cube->SetIndices(faces, 36, 0, kPrimitiveTriangles);
    const auto volumeOf = [](const Korva::Cloth& cloth)
    {
        const std::vector<Vector3f>& v = cloth.GetVertices();
        const std::vector<uint16_t>& idx = cloth.GetRenderIndices();
        float volume = 0;
        for (uint32_t t = 0; t + 2 < cloth.GetRenderIndexCount(); t += 3)
            volume += Dot(v[idx[t]], Cross(v[idx[t + 1]], v[idx[t + 2]])) / 6.0f;
        return std::fabs(volume);
    };
    float volumes[2];
    for (int pressure = 0; pressure < 2; ++pressure)
    {
        Korva::GameObject& go = Make("Balloon", Vector3f(0, 20, 320.0f + 5 * pressure));
        Korva::InteractiveCloth& cloth = Add<Korva::InteractiveCloth>(go);
        cloth.SetUseGravity(false);
        cloth.SetStretchingStiffness(0.2f);
        cloth.SetPressure(pressure ? 2.0f : 0.0f);
        cloth.SetMesh(PPtr<Mesh>(cube->GetInstanceID()));
        ASSERT_NE(nullptr, cloth.GetKitCloth());
        Steps(60);
        cloth.UpdateRenderData();
        volumes[pressure] = volumeOf(cloth);
    }
    EXPECT_NEAR(1.0f, volumes[0], 0.02f);
    EXPECT_GT(volumes[1], 1.2f);
}

// A skinned cloth follows the vertices its renderer hands over (through
// the module entry), within the allowed distance, writes its results back
// into the same buffer after its scene's step, fades in over 0.1 s when
// enabled again, fades out over the given time and then disables itself.
TEST_F(PhysicsComponents, SkinnedClothFollowsItsSkinAndFades)
{
    Korva::GameObject& go = Make("Cape", Vector3f(0, 0, 200));
    SkinnedMeshRenderer& renderer = Add<SkinnedMeshRenderer>(go);
    Mesh& sheet = MakeSheet(made, 2, 1);
    renderer.SetMesh(PPtr<Mesh>(sheet.GetInstanceID()));
    Korva::SkinnedCloth& cloth = Add<Korva::SkinnedCloth>(go);
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    EXPECT_EQ(&cloth, renderer.GetCloth());
    ASSERT_EQ(9u, cloth.GetCoefficients().size());
    EXPECT_EQ(0.05f, cloth.GetCoefficients()[0].maxDistance);

    // The skinned buffer: position and normal per vertex, one unit up.
    struct SkinVertex
    {
        Vector3f position, normal;
    };
    std::vector<SkinVertex> skin(9);
    std::vector<Vector3f> points(9);
    sheet.GetVertices(points.data());
    for (size_t i = 0; i < 9; ++i)
        skin[i] = SkinVertex{points[i] + Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
    const std::vector<SkinVertex> input = skin;
    const auto frame = [&]()
    {
        GetPhysicsInterface()->UpdateSkinnedClothMesh(cloth, &skin[0].position, &skin[0].normal, nullptr,
                                                      int(sizeof(SkinVertex)));
        PhysicsManager::UpdateClothScenesWith(0.02f);
    };
    // Just created the fade is 0: the particles sit on their skin.
    frame();
    for (size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(0.0f, Magnitude(skin[i].position - input[i].position), 1e-5f);
    cloth.LateUpdateWith(0.5f);
    EXPECT_EQ(1.0f, cloth.GetFade());
    // Without the sphere behind the surface, gravity pulls the particles
    // down to the allowed distance and no further.
    std::vector<ClothConstrainCoefficients> loose(9);
    for (ClothConstrainCoefficients& c : loose)
        c.collisionSphereRadius = 0;
    cloth.SetCoefficients(loose.data());
    for (int i = 0; i < 30; ++i)
    {
        skin = input;
        frame();
    }
    float drop = 0;
    for (size_t i = 0; i < 9; ++i)
    {
        EXPECT_LE(Magnitude(skin[i].position - input[i].position), 0.05f + 1e-4f);
        drop = std::max(drop, input[i].position.y - skin[i].position.y);
    }
    EXPECT_GT(drop, 0.02f);

    // Standing still: the acceleration sent is the external one exactly.
    cloth.SetExternalAcceleration(Vector3f(1, 2, 3));
    cloth.LateUpdateWith(0.02f);
    EXPECT_EQ(Vector3f(1, 2, 3), cloth.GetKitCloth()->GetExternalAcceleration());

    cloth.SetEnabled(false);
    EXPECT_EQ(nullptr, renderer.GetCloth());
    cloth.SetEnabled(true);
    EXPECT_EQ(&cloth, renderer.GetCloth());
    EXPECT_EQ(0.0f, cloth.GetFade());
    cloth.LateUpdateWith(0.05f);
    EXPECT_NEAR(0.5f, cloth.GetFade(), 1e-6f);
    // Coefficients set mid-fade keep their full values in the list.
    std::vector<ClothConstrainCoefficients> wide(9);
    for (ClothConstrainCoefficients& c : wide)
        c.maxDistance = 0.2f;
    cloth.SetCoefficients(wide.data());
    EXPECT_EQ(0.2f, cloth.GetCoefficients()[4].maxDistance);
    cloth.LateUpdateWith(0.05f);
    EXPECT_EQ(1.0f, cloth.GetFade());

    cloth.SetEnabledFading(false, 2.0f);
    for (int i = 0; i < 3; ++i)
        cloth.LateUpdateWith(0.5f);
    EXPECT_NEAR(0.25f, cloth.GetFade(), 1e-6f);
    EXPECT_TRUE(cloth.GetEnabled());
    cloth.LateUpdateWith(0.5f);
    EXPECT_EQ(0.0f, cloth.GetFade());
    EXPECT_FALSE(cloth.GetEnabled());

    // A frame time of 0 divides by nothing: the motion term takes 1.
    cloth.SetEnabledFading(true, 0.0f);
    cloth.LateUpdateWith(0.0f);
    EXPECT_EQ(1.0f, cloth.GetFade());
    const Vector3f a = cloth.GetKitCloth()->GetExternalAcceleration();
    EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z));

    // A new mesh on the renderer rebuilds the cloth at the next update.
    renderer.SetMesh(PPtr<Mesh>(MakeSheet(made, 3, 1).GetInstanceID()));
    std::vector<SkinVertex> bigger(16, SkinVertex{Vector3f(0, 0, 0), Vector3f(0, 1, 0)});
    cloth.SetSkinnedVertices(&bigger[0].position, &bigger[0].normal, nullptr, int(sizeof(SkinVertex)));
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    EXPECT_EQ(16u, cloth.GetSimulationVertexCount());
    EXPECT_EQ(16u, cloth.GetKitCloth()->GetParticleCount());
}

// A freshly built skinned cloth (fade 0) asked to fade out before it ever
// faded in disables itself at its next late update.
TEST_F(PhysicsComponents, SkinnedClothFadedOutBeforeFadingInDisables)
{
    Korva::GameObject& go = Make("Sleeve", Vector3f(0, 0, 220));
    SkinnedMeshRenderer& renderer = Add<SkinnedMeshRenderer>(go);
    renderer.SetMesh(PPtr<Mesh>(MakeSheet(made, 2, 1).GetInstanceID()));
    Korva::SkinnedCloth& cloth = Add<Korva::SkinnedCloth>(go);
    ASSERT_EQ(0.0f, cloth.GetFade());
    cloth.SetEnabledFading(false, 0.5f);
    cloth.LateUpdateWith(0.02f);
    EXPECT_EQ(0.0f, cloth.GetFade());
    EXPECT_FALSE(cloth.GetEnabled());
    EXPECT_EQ(nullptr, renderer.GetCloth());
}

// Physics shut down under living cloths releases their kit cloths with the
// scenes: the components keep their settings and are destroyed afterwards
// without touching the freed kit objects.
TEST_F(PhysicsComponents, ClothsOutliveTheirScenesAtShutdown)
{
    Korva::GameObject& flag = Make("Flag", Vector3f(0, 5, 320));
    Korva::InteractiveCloth& interactive = Add<Korva::InteractiveCloth>(flag);
    interactive.SetDamping(0.25f);
    interactive.SetMesh(PPtr<Mesh>(MakeSheet(made, 2, 1).GetInstanceID()));
    Korva::GameObject& cape = Make("Cape", Vector3f(0, 0, 330));
    SkinnedMeshRenderer& renderer = Add<SkinnedMeshRenderer>(cape);
    renderer.SetMesh(PPtr<Mesh>(MakeSheet(made, 2, 1).GetInstanceID()));
    Korva::SkinnedCloth& skinned = Add<Korva::SkinnedCloth>(cape);
    ASSERT_NE(nullptr, interactive.GetKitCloth());
    ASSERT_NE(nullptr, skinned.GetKitCloth());

    PhysicsManager::CleanupPhysics();
    EXPECT_EQ(nullptr, interactive.GetKitCloth());
    EXPECT_EQ(nullptr, skinned.GetKitCloth());
    EXPECT_EQ(nullptr, renderer.GetCloth());
    EXPECT_EQ(0.25f, interactive.GetDamping());
    PhysicsManager::InitializePhysics();
    DestroyObjectChecked(&flag, false);
    DestroyObjectChecked(&cape, false);
    // The new cloth scenes are empty: a frame steps nothing of the old ones.
    PhysicsManager::UpdateClothScenesWith(0.02f);
    EXPECT_EQ(0, KitGetClothCount(*GetPhysicsMainScene()));
}

// A level load leaves the scenes alone while cloths live in them: the
// main scene with an interactive cloth, and the cloth scenes with a
// skinned one's client, which still steps afterwards.
TEST_F(PhysicsComponents, LevelLoadKeepsScenesHoldingCloths)
{
    ASSERT_EQ(0, GetPhysicsMainScene()->GetActorCount());
    Korva::GameObject& go = Make("Kept", Vector3f(0, 5, 300));
    Korva::InteractiveCloth& cloth = Add<Korva::InteractiveCloth>(go);
    cloth.SetMesh(PPtr<Mesh>(MakeSheet(made, 2, 1).GetInstanceID()));
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    PhysicsManager::RecreateScene();
    EXPECT_EQ(1, KitGetClothCount(*GetPhysicsMainScene()));
    EXPECT_EQ(GetPhysicsMainScene(), &cloth.GetKitCloth()->GetScene());
    DestroyObjectChecked(&go, false);

    FakeCloth client;
    ASSERT_NE(nullptr, PhysicsManager::AcquireClothScene(client));
    PhysicsManager::RecreateScene();
    PhysicsManager::UpdateClothScenesWith(0.02f);
    EXPECT_EQ(1, client.writes);
    PhysicsManager::ReleaseClothFromScene(client);
}

// A level load that leaves the main scene empty recreates it, and every
// material gets its kit material again; one that leaves a static collider
// keeps it.
TEST_F(PhysicsComponents, LevelLoadRecreatesAnEmptyScene)
{
    PhysicMaterial& ice = NewPhysicMaterial("Ice");
    ice.SetBounciness(0.75f);
    KitScene* before = GetPhysicsMainScene();
    Korva::GameObject& wall = Make("Wall", Vector3f(0, 0, 0));
    Add<BoxCollider>(wall);
    PhysicsManager::RecreateScene();
    EXPECT_EQ(before, GetPhysicsMainScene());
    DestroyObjectChecked(&wall, false);
    PhysicsManager::RecreateScene();
    KitScene* after = GetPhysicsMainScene();
    EXPECT_NE(before, after);
    KitMaterial values;
    ASSERT_TRUE(after->GetMaterial(uint32_t(ice.GetMaterialIndex()), values));
    EXPECT_EQ(0.75f, values.restitution);
    Korva::GameObject& again = Make("Again", Vector3f(0, 0, 5));
    Add<BoxCollider>(again);
    PhysicsRay ray = {Vector3f(0, 0, 0), Vector3f(0, 0, 1)};
    EXPECT_TRUE(GetPhysicsManagerPtr()->RaycastTest(ray, 10, -1));
    DestroyObjectChecked(&ice, false);
}

// The module entry forwards to the bodies, colliders and cooking.
TEST_F(PhysicsComponents, ModuleEntryForwards)
{
    IPhysics& physics = *GetPhysicsInterface();
    Korva::GameObject& go = Make("Body", Vector3f(0, 0, 0));
    Add<BoxCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    RigidbodyState state;
    state.position = Vector3f(1, 2, 3);
    state.velocity = Vector3f(0, 4, 0);
    state.angularVelocity = Vector3f(0, 0, 1);
    physics.SetRigidbodyState(body, state);
    RigidbodyState read;
    physics.GetRigidbodyState(body, read);
    EXPECT_EQ(Vector3f(1, 2, 3), read.position);
    EXPECT_EQ(Vector3f(0, 4, 0), read.velocity);
    EXPECT_EQ(Vector3f(0, 0, 1), read.angularVelocity);
    EXPECT_EQ(Vector3f(0, 4, 0), physics.GetRigidbodyVelocity(body));
    EXPECT_EQ(GetPhysicsManagerPtr()->GetGravity(), physics.GetGravity());

    Korva::GameObject& pill = Make("Pill", Vector3f(5, 0, 0));
    CapsuleCollider& capsule = Add<CapsuleCollider>(pill);
    physics.SetCapsuleColliderHeight(capsule, 2);
    EXPECT_EQ(2.0f, capsule.GetHeight());
    physics.SetCapsuleColliderHeight(body, 7); // not a capsule: ignored
    PhysicMaterial& ice = NewPhysicMaterial("Ice");
    capsule.SetMaterial(PPtr<Object>(&ice));
    EXPECT_EQ(ice.GetInstanceID(), physics.GetColliderMaterial(capsule));

    Mesh& quad = MakeQuad(made);
    Korva::GameObject& panel = Make("Panel", Vector3f(0, 0, 9));
    MeshCollider& meshCollider = Add<MeshCollider>(panel);
    meshCollider.SetSharedMesh(PPtr<Mesh>(quad.GetInstanceID()));
    EXPECT_EQ(quad.GetInstanceID(), physics.GetMeshColliderMesh(meshCollider));
    MemoryStream* stream = physics.CookMeshToStream(quad, false);
    ASSERT_NE(nullptr, stream);
    KitMesh* mesh = physics.CreateKitMeshFromStream(false, *stream);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(6u, KitMeshIndices(mesh).size());
    physics.ReleaseKitTriangleMesh(mesh);
    physics.ReleaseStream(stream);
    physics.ReleaseStream(nullptr);
    DestroyObjectChecked(&ice, false);
}

namespace
{
ControllerHitRecord s_LastControllerHit;
int s_ControllerHitConversions = 0;

void* RecordControllerHit(CharacterController&, const ControllerHitRecord& hit)
{
    ++s_ControllerHitConversions;
    s_LastControllerHit = hit;
    return &s_LastControllerHit;
}

// Character controllers on a floor at y = 0, moved on a game clock of
// exactly 1/50 s per frame.
struct CharacterControllers : PhysicsComponents
{
    TimeManager* time = nullptr;
    void SetUp() override
    {
        PhysicsComponents::SetUp();
        time = static_cast<TimeManager*>(
            CreateObjectFromClassID(TimeManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault));
        time->Reset();
        time->SetCaptureFramerate(50);
        SetGameManagerAtIndex(kTimeManager, time);
        time->Update();
        time->Update();
        SetControllerHitConverter(&RecordControllerHit);
        s_ControllerHitConversions = 0;
        MessageRecorder::s_DisableControllerOnHit = false;
    }
    void TearDown() override
    {
        SetControllerHitConverter(nullptr);
        PhysicsComponents::TearDown();
        SetGameManagerAtIndex(kTimeManager, nullptr);
        DestroyObjectChecked(time, false);
    }
    // A controller of radius 0.3 and height 2 standing on the floor, its
    // transform at the capsule's centre.
    CharacterController& Standing(Korva::GameObject*& go, const Vector3f& at = Vector3f(0, 0, 0))
    {
        go = &Make("Walker", at + Vector3f(0, 1.2f, 0));
        CharacterController& c = Add<CharacterController>(*go);
        c.Move(Vector3f(0, -1, 0));
        return c;
    }
    Korva::GameObject& Block(const char* name, const Vector3f& centre, const Vector3f& size)
    {
        Korva::GameObject& go = Make(name, centre);
        Add<BoxCollider>(go).SetSize(size);
        return go;
    }
    static float FootY(CharacterController& c) { return c.GetTransform().GetPosition().y - 1.0f; }
};
} // namespace

// Settings, the kit controller's description and the trigger refusal.
TEST_F(CharacterControllers, SettingsReachTheKitController)
{
    Floor();
    Korva::GameObject* go = nullptr;
    CharacterController& c = Standing(go);
    ASSERT_NE(nullptr, c.GetKitController());
    EXPECT_EQ(c.GetShape(), c.GetKitController()->GetShape());
    EXPECT_EQ(&c, c.GetShape()->userData);
    EXPECT_NEAR(0.3f, c.GetKitController()->GetRadius(), 1e-6f);
    EXPECT_NEAR(1.4f, c.GetKitController()->GetHeight(), 1e-6f);
    EXPECT_NEAR(0.70710677f, c.GetKitController()->GetSlopeLimit(), 1e-5f);
    EXPECT_EQ(nullptr, c.GetAttachedRigidbody());

    c.SetSlopeLimit(100);
    EXPECT_EQ(0.0f, c.GetKitController()->GetSlopeLimit());
    T(*go).SetLocalScale(Vector3f(2, 1, 1));
    EXPECT_NEAR(0.6f, c.GetKitController()->GetRadius(), 1e-5f);
    EXPECT_NEAR(0.8f, c.GetKitController()->GetHeight(), 1e-5f);
    const AABB bounds = c.GetBounds();
    EXPECT_NEAR(1.0f, bounds.m_Extent.y, 1e-5f);
    EXPECT_NEAR(0.6f, bounds.m_Extent.x, 1e-5f);

    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    c.SetIsTrigger(true);
    const std::string log = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("A Character Controller cannot be a trigger.")) << log;
    EXPECT_FALSE(c.GetIsTrigger());

    // Rotating the transform never turns the upright capsule.
    T(*go).SetRotation(Quaternionf(0.70710677f, 0, 0, 0.70710677f));
    EXPECT_NEAR(1.0f, c.GetShape()->GetGlobalPose().rotation.w, 1e-6f);
    c.SetEnabled(false);
    EXPECT_EQ(nullptr, c.GetKitController());
    EXPECT_EQ(0, c.Move(Vector3f(1, 0, 0)));
}

// A 0.3 step is climbed with the default step offset, a 0.5 one refused:
// the character stays in front of it, blocked sideways, on the ground.
TEST_F(CharacterControllers, ClimbsLowStepsAndRefusesHighOnes)
{
    const struct
    {
        float height;
        bool climbed;
    } cases[] = {{0.3f, true}, {0.5f, false}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.height);
        Korva::GameObject& floor = Floor();
        Korva::GameObject& step = Block("Step", Vector3f(2.5f, k.height * 0.5f, 0), Vector3f(3, k.height, 4));
        Korva::GameObject* go = nullptr;
        CharacterController& c = Standing(go);
        ASSERT_TRUE(c.IsGrounded());
        EXPECT_NEAR(0.08f, FootY(c), 0.01f);
        int flags = 0;
        for (int i = 0; i < 40; ++i)
            flags |= c.Move(Vector3f(0.05f, -0.05f, 0));
        const Vector3f p = c.GetTransform().GetPosition();
        EXPECT_TRUE(c.IsGrounded());
        if (k.climbed)
        {
            EXPECT_NEAR(2.0f, p.x, 0.01f);
            EXPECT_NEAR(k.height + 0.08f, FootY(c), 0.01f);
        }
        else
        {
            EXPECT_NEAR(1.0f - 0.3f - 0.08f, p.x, 0.01f);
            EXPECT_NEAR(0.08f, FootY(c), 0.01f);
            EXPECT_TRUE(flags & kKitControllerSides);
        }
        DestroyObjectChecked(go, false);
        DestroyObjectChecked(&step, false);
        DestroyObjectChecked(&floor, false);
    }
}

// Moving at a slant into a wall keeps the part of the motion along it.
TEST_F(CharacterControllers, SlidesAlongAWall)
{
    Floor();
    Block("Wall", Vector3f(0, 1, 1.5f), Vector3f(20, 2, 1));
    Korva::GameObject* go = nullptr;
    CharacterController& c = Standing(go);
    int flags = 0;
    for (int i = 0; i < 20; ++i)
        flags = c.Move(Vector3f(0.1f, -0.01f, 0.1f));
    const Vector3f p = c.GetTransform().GetPosition();
    EXPECT_NEAR(2.0f, p.x, 0.02f);
    EXPECT_NEAR(1.0f - 0.38f, p.z, 0.01f);
    EXPECT_TRUE(flags & kKitControllerSides);
    EXPECT_TRUE(flags & kKitControllerDown);
    EXPECT_NEAR(0.1f * 50, c.GetVelocity().x, 0.1f);
    EXPECT_NEAR(0.0f, c.GetVelocity().z, 0.01f);
}

// SimpleMove: on the ground the speed's y is ignored and the fall is the
// accumulated one; off a ledge the last grounded horizontal speed stays
// whatever the script passes, until the character lands, which clears the
// fall speed.
TEST_F(CharacterControllers, SimpleMoveKeepsItsSpeedOffALedge)
{
    Block("Ledge", Vector3f(-2, -0.5f, 0), Vector3f(6, 1, 4));
    Block("Ground", Vector3f(0, -10.5f, 0), Vector3f(100, 1, 100));
    Korva::GameObject* go = nullptr;
    CharacterController& c = Standing(go);
    ASSERT_TRUE(c.IsGrounded());
    const float x0 = c.GetTransform().GetPosition().x;
    EXPECT_TRUE(c.SimpleMove(Vector3f(2, 5, 0)));
    EXPECT_NEAR(x0 + 2 * 0.02f, c.GetTransform().GetPosition().x, 1e-4f);
    EXPECT_NEAR(0.08f, FootY(c), 0.01f);
    EXPECT_EQ(0.0f, c.GetVerticalSpeed());

    int frames = 0;
    while (c.IsGrounded() && frames < 200)
    {
        c.SimpleMove(Vector3f(3, 0, 0));
        ++frames;
    }
    ASSERT_FALSE(c.IsGrounded());
    bool landed = false;
    for (int i = 0; i < 200 && !landed; ++i)
    {
        landed = c.SimpleMove(Vector3f(-7, 0, 9));
        if (!landed)
        {
            EXPECT_NEAR(3.0f, c.GetVelocity().x, 0.05f);
            EXPECT_NEAR(0.0f, c.GetVelocity().z, 1e-3f);
            EXPECT_LT(c.GetVerticalSpeed(), 0.0f);
        }
    }
    EXPECT_TRUE(landed);
    EXPECT_EQ(0.0f, c.GetVerticalSpeed());
    EXPECT_NEAR(-10 + 0.08f, FootY(c), 0.02f);
}

// Every touch reaches "OnControllerColliderHit" after the move; without a
// handler nothing is collected; a teleport clears the fall speed; a script that disables the
// controller inside the message ends the move at once.
TEST_F(CharacterControllers, HitsTeleportsAndEarlyEnd)
{
    Floor();
    Block("Wall", Vector3f(1.5f, 1, 0), Vector3f(1, 2, 4));
    Korva::GameObject* go = nullptr;
    CharacterController& c = Standing(go);
    EXPECT_EQ(0, s_ControllerHitConversions);
    c.Move(Vector3f(2, 0, 0));
    EXPECT_EQ(0, s_ControllerHitConversions);
    EXPECT_TRUE(MessageRecorder::s_Log.empty());

    Add<MessageRecorder>(*go);
    c.Move(Vector3f(0.2f, -0.1f, 0));
    ASSERT_FALSE(MessageRecorder::s_Log.empty());
    EXPECT_NE(MessageRecorder::s_Log.end(), std::find(MessageRecorder::s_Log.begin(), MessageRecorder::s_Log.end(),
                                                      std::string("Walker:OnControllerColliderHit:Wall")));
    EXPECT_NE(MessageRecorder::s_Log.end(), std::find(MessageRecorder::s_Log.begin(), MessageRecorder::s_Log.end(),
                                                      std::string("Walker:OnControllerColliderHit:Floor")));
    EXPECT_GT(s_ControllerHitConversions, 0);

    c.Move(Vector3f(0, 1, 0));
    EXPECT_FALSE(c.SimpleMove(Vector3f(0, 0, 0)));
    ASSERT_LT(c.GetVerticalSpeed(), 0.0f);
    T(*go).SetPosition(Vector3f(-3, 3, 0));
    EXPECT_EQ(0.0f, c.GetVerticalSpeed());
    EXPECT_NEAR(3.0f, c.GetKitController()->GetDebugPosition().y, 1e-5f);

    DestroyObjectChecked(go->FindComponentDerivedFrom(233), false);
    MessageRecorder::s_Log.clear();
    Add<MessageRecorder>(*go);
    MessageRecorder::s_DisableControllerOnHit = true;
    const Vector3f atStart = c.GetTransform().GetPosition();
    const int flagsBefore = c.GetCollisionFlags();
    c.Move(Vector3f(0, -5, 0));
    MessageRecorder::s_DisableControllerOnHit = false;
    EXPECT_EQ(1u, MessageRecorder::s_Log.size());
    EXPECT_EQ(nullptr, c.GetKitController());
    EXPECT_EQ(atStart.y, c.GetTransform().GetPosition().y);
    EXPECT_EQ(flagsBefore, c.GetCollisionFlags());
}

// Hinge limits reach the kit in radians, each end clamped to [-360, 360]
// degrees with an error per clamped end, an inverted pair swapped whole;
// the stored limits keep what was set.
TEST_F(PhysicsComponents, HingeLimitsSwapAndClamp)
{
    const float r = 2 * 3.1415927f / 360;
    const struct
    {
        float min, max, low, high;
        int errors;
        bool swapped;
    } cases[] = {
        {-30, 60, -30 * r, 60 * r, 0, false},
        {50, -20, -20 * r, 50 * r, 0, true},
        {-400, 10, -360 * r, 10 * r, 1, false},
        {500, -500, -360 * r, 360 * r, 2, true},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.min);
        JointLimits limits;
        limits.min = k.min;
        limits.max = k.max;
        limits.minBounce = 0.25f;
        limits.maxBounce = 0.75f;
        KitJointLimit low, high;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        Korva::HingeJoint::ConvertHingeLimits(limits, low, high);
        const std::string log = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
        EXPECT_NEAR(k.low, low.value, 1e-5f);
        EXPECT_NEAR(k.high, high.value, 1e-5f);
        EXPECT_EQ(k.swapped ? 0.75f : 0.25f, low.restitution);
        int errors = 0;
        for (size_t at = log.find("Joint limits for hinge joint out of bounds."); at != std::string::npos;
             at = log.find("Joint limits for hinge joint out of bounds.", at + 1))
            ++errors;
        EXPECT_EQ(k.errors, errors) << log;
    }

    // On a live hinge: the body hangs from the world at its top and swings
    // about z; the limits hold it within [-20, 20] degrees.
    Korva::GameObject& go = Make("Door", Vector3f(0, 0, 0));
    Add<BoxCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    Korva::HingeJoint& hinge = Add<Korva::HingeJoint>(go);
    hinge.SetAxis(Vector3f(0, 0, 1));
    hinge.SetAnchor(Vector3f(0, 0.5f, 0));
    ASSERT_NE(nullptr, hinge.GetKitJoint());
    JointLimits limits;
    limits.min = 20;
    limits.max = -20;
    hinge.SetLimits(limits);
    hinge.SetUseLimits(true);
    EXPECT_EQ(20.0f, hinge.GetLimits().min);
    body.GetActor()->SetAngularVelocity(Vector3f(0, 0, 6));
    float largest = 0;
    for (int i = 0; i < 100; ++i)
    {
        Steps(1);
        largest = std::max(largest, std::fabs(hinge.GetAngle()));
    }
    EXPECT_GT(largest, 10.0f);
    EXPECT_LT(largest, 24.0f);
    // The anchor stays where it was: the box swings about its top.
    const Vector3f top = T(go).TransformPoint(Vector3f(0, 0.5f, 0));
    EXPECT_NEAR(0.5f, top.y, 0.02f);
    EXPECT_NEAR(0.0f, top.x, 0.02f);
    hinge.ReleaseKitJoint();
    EXPECT_EQ(0.0f, hinge.GetAngle());
}

// A fixed joint whose break force is exceeded breaks once: one
// "OnJointBreak" with the breaking force, then the component is gone and
// the body falls free. An unbreakable one holds.
TEST_F(PhysicsComponents, OneJointBreakAndTheJointIsGone)
{
    Korva::GameObject& anchor = Make("Anchor", Vector3f(0, 5, 0));
    Add<BoxCollider>(anchor);
    Rigidbody& fixedBody = Add<Rigidbody>(anchor);
    fixedBody.SetIsKinematic(true);
    Korva::GameObject& weight = Make("Weight", Vector3f(0, 3.5f, 0));
    Add<BoxCollider>(weight);
    Rigidbody& body = Add<Rigidbody>(weight);
    body.SetMass(10);
    Add<MessageRecorder>(weight);
    Korva::FixedJoint& joint = Add<Korva::FixedJoint>(weight);
    joint.SetConnectedBody(PPtr<Rigidbody>(fixedBody.GetInstanceID()));
    ASSERT_NE(nullptr, joint.GetKitJoint());
    const int32_t jointID = joint.GetInstanceID();
    Steps(30);
    EXPECT_NEAR(3.5f, T(weight).GetPosition().y, 0.05f);
    EXPECT_TRUE(MessageRecorder::s_Log.empty());

    joint.SetBreakForce(20);
    Steps(30);
    ASSERT_EQ(1u, MessageRecorder::s_Log.size());
    EXPECT_EQ(0u, MessageRecorder::s_Log[0].find("Weight:OnJointBreak:"));
    EXPECT_GE(std::stoi(MessageRecorder::s_Log[0].substr(20)), 20);
    EXPECT_EQ(nullptr, FindObjectLocked(jointID));
    EXPECT_EQ(0, GetPhysicsMainScene()->GetJointCount());
    EXPECT_LT(T(weight).GetPosition().y, 3.0f);
}

// A spring joint keeps its body within the band and hands the kit the
// smaller distance as the minimum; a joint without a body of its own makes
// no kit joint.
TEST_F(PhysicsComponents, SpringJointBandAndBodylessJoints)
{
    Korva::GameObject& go = Make("Bob", Vector3f(0, 0, 0));
    Add<BoxCollider>(go);
    Add<Rigidbody>(go);
    Korva::SpringJoint& spring = Add<Korva::SpringJoint>(go);
    EXPECT_EQ(0.5f, spring.GetMaxDistance());
    EXPECT_EQ(2.0f, spring.GetSpring());
    spring.SetMinDistance(3);
    spring.SetMaxDistance(1);
    spring.SetSpring(200);
    spring.SetDamper(20);
    ASSERT_NE(nullptr, spring.GetKitJoint());
    KitJointDesc desc;
    spring.GetKitJoint()->SaveToDesc(desc);
    EXPECT_EQ(1.0f, desc.minDistance);
    EXPECT_EQ(3.0f, desc.maxDistance);
    EXPECT_EQ(7u, desc.distanceFlags);
    Steps(300);
    const float fall = -T(go).GetPosition().y;
    EXPECT_GT(fall, 1.0f);
    EXPECT_LT(fall, 3.6f);

    Korva::GameObject& lone = Make("Lone", Vector3f(5, 0, 0));
    Korva::HingeJoint& orphan = Add<Korva::HingeJoint>(lone);
    EXPECT_EQ(nullptr, orphan.GetKitJoint());
    orphan.SetUseMotor(true);
    EXPECT_TRUE(orphan.GetUseMotor());
}

// A wheel needs a body above it; its settings reach the kit (radius by the
// Y scale only, mass kept at 1e-5 or more); steering reads back in
// degrees; 2 pi rad/s of axle speed is 60 rpm.
TEST_F(PhysicsComponents, WheelSettingsAndQueries)
{
    Korva::GameObject& lone = Make("Lone", Vector3f(0, 5, 0));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    WheelCollider& orphan = Add<WheelCollider>(lone);
    const std::string log = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("WheelCollider requires an attached Rigidbody to function.")) << log;
    EXPECT_EQ(nullptr, orphan.GetShape());
    orphan.SetSteerAngle(30);
    EXPECT_EQ(0.0f, orphan.GetSteerAngle());
    EXPECT_EQ(0.0f, orphan.GetRpm());
    EXPECT_FALSE(orphan.IsGrounded());

    Korva::GameObject& car = Make("Car", Vector3f(0, 5, 0));
    Add<BoxCollider>(car);
    Rigidbody& body = Add<Rigidbody>(car);
    Korva::GameObject& hub = Make("Hub", Vector3f(0, 5, 0), &T(car));
    T(hub).SetLocalScale(Vector3f(3, 2, 5));
    WheelCollider& wheel = Add<WheelCollider>(hub);
    ASSERT_NE(nullptr, wheel.GetShape());
    EXPECT_EQ(&body, wheel.GetAttachedRigidbody());
    EXPECT_EQ(kKitShapeWheel, wheel.GetShape()->GetType());
    EXPECT_FALSE(wheel.GetShape()->CountsForMass());
    wheel.SetRadius(0.5f);
    EXPECT_NEAR(1.0f, wheel.GetShape()->GetRadius(), 1e-5f);
    wheel.SetMass(0);
    EXPECT_EQ(1e-5f, wheel.GetMass());
    EXPECT_NEAR(100000.0f, wheel.GetShape()->GetInverseWheelMass(), 1.0f);
    wheel.SetSteerAngle(30);
    EXPECT_NEAR(30.0f, wheel.GetSteerAngle(), 1e-4f);
    wheel.GetShape()->SetAxleSpeed(2 * 3.1415927f);
    EXPECT_NEAR(60.0f, wheel.GetRpm(), 1e-4f);
    WheelFrictionCurve bad = wheel.GetForwardFriction();
    EXPECT_EQ(20000.0f, bad.extremumValue);
    DestroyObjectChecked(&body, false);
    EXPECT_EQ(nullptr, wheel.GetShape());
}

// Four wheels hold a box body off the floor on their springs; the ground
// hit names the floor; motor torque drives the car forward and the brake
// stops the axles.
TEST_F(PhysicsComponents, WheelsCarryAndDriveABody)
{
    Korva::GameObject& floor = Floor();
    Korva::GameObject& car = Make("Car", Vector3f(0, 1.2f, 0));
    Add<BoxCollider>(car).SetSize(Vector3f(2, 0.5f, 4));
    Rigidbody& body = Add<Rigidbody>(car);
    body.SetMass(1000);
    std::vector<WheelCollider*> wheels;
    const Vector3f corners[4] = {Vector3f(-1, 0, 1.5f), Vector3f(1, 0, 1.5f), Vector3f(-1, 0, -1.5f),
                                 Vector3f(1, 0, -1.5f)};
    for (const Vector3f& c : corners)
    {
        Korva::GameObject& hub = Make("Hub", Vector3f(0, 0, 0), &T(car));
        T(hub).SetLocalPosition(c);
        WheelCollider& w = Add<WheelCollider>(hub);
        w.SetRadius(0.4f);
        w.SetSuspensionDistance(0.3f);
        JointSpring spring;
        spring.spring = 50000;
        spring.damper = 3000;
        w.SetSuspensionSpring(spring);
        wheels.push_back(&w);
    }
    Steps(150);
    const float height = T(car).GetPosition().y;
    EXPECT_GT(height, 0.4f);
    EXPECT_LT(height, 1.2f);
    WheelHit hit;
    ASSERT_TRUE(wheels[0]->GetGroundHit(hit));
    EXPECT_EQ(&floor, &hit.collider->GetGameObject());
    EXPECT_NEAR(1.0f, hit.normal.y, 1e-3f);
    EXPECT_GT(hit.force, 0.0f);
    EXPECT_TRUE(wheels[3]->IsGrounded());

    for (WheelCollider* w : wheels)
        w->SetMotorTorque(400);
    Steps(100);
    EXPECT_GT(T(car).GetPosition().z, 0.5f);
    EXPECT_GT(wheels[0]->GetRpm(), 0.0f);
    for (WheelCollider* w : wheels)
    {
        w->SetMotorTorque(0);
        w->SetBrakeTorque(100000);
    }
    Steps(100);
    EXPECT_EQ(0.0f, wheels[0]->GetRpm());
    EXPECT_NEAR(0.0f, body.GetVelocity().z, 0.5f);
}

// Root motion moves an enabled controller by the animator's delta, its
// height blended with the accumulated fall by the gravity weight (clamped
// to [0, 1]), turns the transform to the target rotation and marks the
// record handled; a disabled controller leaves it alone.
TEST_F(CharacterControllers, RootMotionMovesTheController)
{
    Floor();
    Korva::GameObject* go = nullptr;
    CharacterController& c = Standing(go);
    const Vector3f start = c.GetTransform().GetPosition();
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0.5f, 0.3f, 0);
    motion.targetRotation = Quaternionf(0, 0.70710677f, 0, 0.70710677f);
    motion.gravityWeight = -2;
    MessageArgument argument(kRootMotionParameter, reinterpret_cast<intptr_t>(&motion));
    go->SendMessageToComponents(kAnimatorMoveBuiltin, argument);
    EXPECT_TRUE(motion.didApply);
    EXPECT_NEAR(start.x + 0.5f, c.GetTransform().GetPosition().x, 1e-3f);
    EXPECT_NEAR(start.y + 0.3f, c.GetTransform().GetPosition().y, 1e-3f);
    EXPECT_NEAR(0.70710677f, c.GetTransform().GetRotation().y, 1e-5f);
    EXPECT_NEAR(1.0f, c.GetShape()->GetGlobalPose().rotation.w, 1e-6f);

    c.SetEnabled(false);
    RootMotionData ignored;
    ignored.deltaPosition = Vector3f(5, 0, 0);
    MessageArgument second(kRootMotionParameter, reinterpret_cast<intptr_t>(&ignored));
    go->SendMessageToComponents(kAnimatorMoveBuiltin, second);
    EXPECT_FALSE(ignored.didApply);
    EXPECT_NEAR(start.x + 0.5f, c.GetTransform().GetPosition().x, 1e-3f);
}

// A character joint locks the linear motions and limits the three angular
// ones: an inverted twist pair reaches the kit ordered, the consistency
// check clamps the limits, the target rotation waits for a kit joint and a
// zero one becomes identity.
TEST_F(PhysicsComponents, CharacterJointLimits)
{
    Korva::GameObject& go = Make("Arm", Vector3f(0, 0, 0));
    Add<BoxCollider>(go);
    Add<Rigidbody>(go);
    Korva::CharacterJoint& joint = Add<Korva::CharacterJoint>(go);
    EXPECT_EQ(70.0f, joint.GetHighTwistLimit().limit);
    EXPECT_EQ(50.0f, joint.GetRotationDrive().positionSpring);
    ASSERT_NE(nullptr, joint.GetKitJoint());
    SoftJointLimit low, high;
    low.limit = 30;
    low.bounciness = 0.5f;
    high.limit = -10;
    joint.SetLowTwistLimit(low);
    joint.SetHighTwistLimit(high);
    KitJointDesc desc;
    joint.GetKitJoint()->SaveToDesc(desc);
    const float r = 2 * 3.1415927f / 360;
    EXPECT_NEAR(-10 * r, desc.twistLow, 1e-5f);
    EXPECT_NEAR(30 * r, desc.twistHigh, 1e-5f);
    EXPECT_EQ(kKitMotionLocked, desc.motion[0]);
    EXPECT_EQ(kKitMotionLimited, desc.motion[5]);
    EXPECT_NEAR(40 * r, desc.swing1Limit, 1e-5f);

    low.limit = -200;
    joint.SetLowTwistLimit(low);
    SoftJointLimit swing;
    swing.limit = 300;
    joint.SetSwing2Limit(swing);
    joint.CheckConsistency();
    EXPECT_EQ(-180.0f, joint.GetLowTwistLimit().limit);
    EXPECT_EQ(180.0f, joint.GetSwing2Limit().limit);

    joint.SetTargetRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(1.0f, joint.GetTargetRotation().w);
    // The body hangs from the world at its anchor: the linear lock holds it.
    joint.SetAnchor(Vector3f(0, 0.5f, 0));
    Steps(60);
    EXPECT_NEAR(0.5f, T(go).TransformPoint(Vector3f(0, 0.5f, 0)).y, 0.05f);

    Korva::GameObject& lone = Make("Lone", Vector3f(5, 0, 0));
    Korva::CharacterJoint& orphan = Add<Korva::CharacterJoint>(lone);
    orphan.SetTargetRotation(Quaternionf(0, 1, 0, 0));
    EXPECT_EQ(1.0f, orphan.GetTargetRotation().w);
}

namespace
{
bool FinitePoint(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

// Non-finite, huge and negative values from scripts given to wheels, joints,
// drives, limits, controllers and cloth leave every body and particle
// finite and the scene answering rays.
TEST_F(CharacterControllers, BadValuesLeaveBodiesAndClothFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto Body = [&](const char* name, const Vector3f& at) -> Korva::GameObject&
    {
        Korva::GameObject& go = Make(name, at);
        Add<BoxCollider>(go);
        Add<Rigidbody>(go);
        return go;
    };
    Floor();
    Korva::GameObject& car = Make("Car", Vector3f(0, 1.2f, 0));
    Add<BoxCollider>(car).SetSize(Vector3f(2, 0.5f, 4));
    Rigidbody& carBody = Add<Rigidbody>(car);
    carBody.SetMass(1000);
    std::vector<WheelCollider*> wheels;
    for (float x : {-1.0f, 1.0f})
    {
        Korva::GameObject& hub = Make("Hub", Vector3f(0, 0, 0), &T(car));
        T(hub).SetLocalPosition(Vector3f(x, 0, 1.5f));
        wheels.push_back(&Add<WheelCollider>(hub));
    }
    JointSpring badSpring;
    badSpring.spring = inf;
    badSpring.damper = nan;
    badSpring.targetPosition = nan;
    WheelFrictionCurve badCurve = wheels[0]->GetForwardFriction();
    badCurve.extremumValue = inf;
    badCurve.stiffnessFactor = nan;
    wheels[0]->SetRadius(nan);
    wheels[0]->SetSuspensionDistance(inf);
    wheels[0]->SetSuspensionSpring(badSpring);
    wheels[0]->SetForwardFriction(badCurve);
    wheels[0]->SetSidewaysFriction(badCurve);
    wheels[0]->SetMotorTorque(nan);
    wheels[0]->SetBrakeTorque(-5);
    wheels[0]->SetSteerAngle(inf);
    wheels[1]->SetMass(nan);
    wheels[1]->SetRadius(-3);
    wheels[1]->SetMotorTorque(3e38f);
    wheels[1]->SetSteerAngle(1e30f);

    Korva::GameObject& door = Body("Door", Vector3f(10, 3, 0));
    Korva::HingeJoint& hinge = Add<Korva::HingeJoint>(door);
    JointLimits limits;
    limits.min = nan;
    limits.max = inf;
    limits.minBounce = nan;
    hinge.SetLimits(limits);
    hinge.SetUseLimits(true);
    JointMotor motor;
    motor.targetVelocity = inf;
    motor.force = nan;
    hinge.SetMotor(motor);
    hinge.SetUseMotor(true);
    hinge.SetSpring(badSpring);
    hinge.SetUseSpring(true);
    hinge.SetAxis(Vector3f(nan, 0, 0));
    hinge.SetAnchor(Vector3f(inf, 0, 0));
    hinge.SetBreakForce(nan);
    hinge.SetBreakTorque(-1);

    Korva::GameObject& bob = Body("Bob", Vector3f(20, 3, 0));
    Korva::SpringJoint& spring = Add<Korva::SpringJoint>(bob);
    spring.SetSpring(inf);
    spring.SetDamper(nan);
    spring.SetMinDistance(nan);
    spring.SetMaxDistance(-inf);
    // A finite spring far too stiff for its body holds it instead of
    // throwing it away.
    Korva::GameObject& stiffBob = Body("StiffBob", Vector3f(25, 3, 0));
    Korva::SpringJoint& stiff = Add<Korva::SpringJoint>(stiffBob);
    stiff.SetSpring(3e38f);

    Korva::GameObject& arm = Body("Arm", Vector3f(30, 3, 0));
    Korva::CharacterJoint& shoulder = Add<Korva::CharacterJoint>(arm);
    SoftJointLimit soft;
    soft.limit = nan;
    soft.bounciness = inf;
    soft.spring = nan;
    soft.damper = -inf;
    shoulder.SetLowTwistLimit(soft);
    shoulder.SetHighTwistLimit(soft);
    shoulder.SetSwing1Limit(soft);
    shoulder.SetSwing2Limit(soft);
    shoulder.SetSwingAxis(Vector3f(0, 0, 0));

    Korva::GameObject& crate = Body("Crate", Vector3f(40, 3, 0));
    Korva::ConfigurableJoint& rig = Add<Korva::ConfigurableJoint>(crate);
    JointDrive drive;
    drive.mode = 3;
    drive.positionSpring = inf;
    drive.positionDamper = nan;
    drive.maximumForce = nan;
    rig.SetXMotion(2);
    rig.SetAngularXMotion(1);
    rig.SetXDrive(drive);
    rig.SetAngularXDrive(drive);
    rig.SetSlerpDrive(drive);
    rig.SetRotationDriveMode(1);
    rig.SetLinearLimit(soft);
    rig.SetLowAngularXLimit(soft);
    rig.SetTargetPosition(Vector3f(nan, inf, 0));
    rig.SetTargetVelocity(Vector3f(inf, 0, nan));
    rig.SetTargetRotation(Quaternionf(nan, 0, 0, 1));
    rig.SetTargetAngularVelocity(Vector3f(nan, 0, 0));
    rig.SetProjectionMode(1);
    rig.SetProjectionDistance(nan);
    rig.SetProjectionAngle(inf);
    rig.SetSecondaryAxis(Vector3f(nan, nan, nan));

    Korva::GameObject* walkerGo = nullptr;
    CharacterController& walker = Standing(walkerGo, Vector3f(50, 0, 0));
    walker.SetRadius(nan);
    walker.SetHeight(inf);
    walker.SetSlopeLimit(nan);
    walker.SetStepOffset(-inf);
    walker.SetCenter(Vector3f(nan, 0, 0));
    walker.Move(Vector3f(nan, 0, 0));
    walker.Move(Vector3f(inf, -inf, 0));
    walker.SimpleMove(Vector3f(nan, 0, inf));

    Korva::GameObject& flag = Make("Flag", Vector3f(60, 5, 0));
    Korva::InteractiveCloth& cloth = Add<Korva::InteractiveCloth>(flag);
    cloth.SetMesh(PPtr<Mesh>(MakeSheet(made, 2, 1).GetInstanceID()));
    cloth.SetBendingStiffness(nan);
    cloth.SetStretchingStiffness(nan);
    cloth.SetDamping(inf);
    cloth.SetThickness(nan);
    cloth.SetFriction(nan);
    cloth.SetDensity(inf);
    cloth.SetPressure(nan);
    cloth.SetCollisionResponse(nan);
    cloth.SetTearFactor(nan);
    cloth.SetAttachmentTearFactor(nan);
    cloth.SetAttachmentResponse(inf);
    cloth.SetExternalAcceleration(Vector3f(nan, 0, 0));
    cloth.SetRandomAcceleration(Vector3f(inf, 0, 0));
    // NaN is below every range and takes the lower bound; an infinite
    // density is refused like 0 and the cloth keeps its kit cloth.
    EXPECT_EQ(1.0f, cloth.GetDensity());
    EXPECT_EQ(0.0f, cloth.GetFriction());
    EXPECT_EQ(0.0f, cloth.GetBendingStiffness());
    EXPECT_EQ(0.0f, cloth.GetPressure());

    for (int i = 0; i < 30; ++i)
    {
        Steps(1);
        PhysicsManager::UpdateClothScenesWith(0.02f);
        cloth.FixedUpdate();
    }
    for (Korva::GameObject* go : {&car, &door, &bob, &arm, &crate, walkerGo})
        EXPECT_TRUE(FinitePoint(T(*go).GetPosition())) << go->GetName();
    EXPECT_NEAR(3.0f, T(stiffBob).GetPosition().y, 0.6f);
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    for (uint32_t i = 0; i < cloth.GetSimulationVertexCount(); ++i)
        EXPECT_TRUE(FinitePoint(cloth.GetVertices()[i])) << i;
    PhysicsRay ray = {Vector3f(0, 10, 0), Vector3f(0, -1, 0)};
    EXPECT_TRUE(GetPhysicsManagerPtr()->RaycastTest(ray, 20, -1));
}

// Damaged stored bodies, colliders, constant forces, wheels, controllers,
// joints and cloths: each kind's bytes,
// mutated by a fixed-seed generator (NaN, infinities, the largest float or
// random words), read back and loaded again. The scene steps on, its bodies
// and cloth particles stay finite.
TEST_F(CharacterControllers, DamagedStoredComponentsLoadWithoutHarm)
{
    Floor();
    Korva::GameObject& anchor = Make("Anchor", Vector3f(0, 6, 400));
    Add<BoxCollider>(anchor);
    Rigidbody& anchorBody = Add<Rigidbody>(anchor);
    anchorBody.SetIsKinematic(true);
    Mesh& sheet = MakeSheet(made, 2, 1);
    uint32_t state = 4242u;
    auto next = [&state]
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const int kinds[] = {WheelCollider::GetClassIDStatic(),          CharacterController::GetClassIDStatic(),
                         Korva::HingeJoint::GetClassIDStatic(),      Korva::SpringJoint::GetClassIDStatic(),
                         Korva::FixedJoint::GetClassIDStatic(),      Korva::CharacterJoint::GetClassIDStatic(),
                         Korva::ConfigurableJoint::GetClassIDStatic(), Korva::InteractiveCloth::GetClassIDStatic(),
                         Korva::SkinnedCloth::GetClassIDStatic(),    Rigidbody::GetClassIDStatic(),
                         BoxCollider::GetClassIDStatic(),            SphereCollider::GetClassIDStatic(),
                         CapsuleCollider::GetClassIDStatic(),        MeshCollider::GetClassIDStatic(),
                         RaycastCollider::GetClassIDStatic(),        ConstantForce::GetClassIDStatic()};
    const int kindCount = int(sizeof(kinds) / sizeof(kinds[0]));
    for (int round = 0; round < 4800; ++round)
    {
        const int kind = kinds[round % kindCount];
        Korva::GameObject& go = Make("Damaged", Vector3f(float(round % 5), 3, 400));
        const bool cloth = kind == Korva::InteractiveCloth::GetClassIDStatic() ||
                           kind == Korva::SkinnedCloth::GetClassIDStatic();
        if (kind == Korva::SkinnedCloth::GetClassIDStatic())
            Add<SkinnedMeshRenderer>(go).SetMesh(PPtr<Mesh>(sheet.GetInstanceID()));
        else if (kind == Rigidbody::GetClassIDStatic())
            Add<BoxCollider>(go);
        else if (!cloth && kind != CharacterController::GetClassIDStatic())
        {
            Add<BoxCollider>(go);
            Add<Rigidbody>(go);
        }
        Object* component = AddComponentByClassID(go, kind, nullptr, nullptr);
        ASSERT_NE(nullptr, component);
        if (Korva::Joint* joint = CastToClass<Korva::Joint>(component))
            joint->SetConnectedBody(PPtr<Rigidbody>(anchorBody.GetInstanceID()));
        if (Korva::InteractiveCloth* c = CastToClass<Korva::InteractiveCloth>(component))
            c->SetMesh(PPtr<Mesh>(sheet.GetInstanceID()));
        if (MeshCollider* m = CastToClass<MeshCollider>(component))
            m->SetSharedMesh(PPtr<Mesh>(sheet.GetInstanceID()));
        CachedWriter out;
        BinaryStreamWriter writer(out, 0);
        component->WriteBinary(writer);
        std::vector<uint8_t> bytes(out.GetData(), out.GetData() + out.GetPosition());
        ASSERT_GT(bytes.size(), 16u);
        MutateStoredWords(bytes, next);
        CachedReader in(bytes.data(), bytes.size());
        BinaryStreamReader reader(in, 0);
        component->ReadBinary(reader);
        if (!reader.HasFailed())
            component->PostLoad(1);
        if (CharacterController* c = CastToClass<CharacterController>(component))
            c->SimpleMove(Vector3f(1, 0, 0));
        // A joint that breaks in a step is destroyed: the component is looked
        // up again after each one.
        const int32_t componentID = component->GetInstanceID();
        for (int i = 0; i < 5; ++i)
        {
            if (ConstantForce* f = CastToClass<ConstantForce>(FindObjectLocked(componentID)))
                f->FixedUpdate();
            Steps(1);
            component = FindObjectLocked(componentID);
            if (Korva::Cloth* c = CastToClass<Korva::Cloth>(component))
            {
                if (Korva::SkinnedCloth* skinned = CastToClass<Korva::SkinnedCloth>(c))
                    skinned->LateUpdateWith(0.02f);
                PhysicsManager::UpdateClothScenesWith(0.02f);
            }
        }
        EXPECT_TRUE(FinitePoint(T(go).GetPosition())) << "round " << round;
        if (Korva::Cloth* c = CastToClass<Korva::Cloth>(component))
            for (uint32_t i = 0; i < c->GetSimulationVertexCount(); ++i)
                ASSERT_TRUE(FinitePoint(c->GetVertices()[i])) << "round " << round << " vertex " << i;
        DestroyObjectChecked(&go, false);
    }
    // The scene still answers.
    PhysicsRay ray = {Vector3f(0, 10, 0), Vector3f(0, -1, 0)};
    EXPECT_TRUE(GetPhysicsManagerPtr()->RaycastTest(ray, 20, -1));
}

// A constant force pushes its body each fixed step and, without a body,
// logs its error each step.
TEST_F(PhysicsComponents, ConstantForcePushesItsBody)
{
    Korva::GameObject& lone = Make("Lone", Vector3f(0, 50, 500));
    ConstantForce& orphan = Add<ConstantForce>(lone);
    ClothLogCapture log;
    orphan.FixedUpdate();
    orphan.FixedUpdate();
    EXPECT_EQ(2u, log.Count("ConstantForce requires a Rigidbody component, but non is present."));

    Korva::GameObject& go = Make("Rocket", Vector3f(10, 50, 500));
    Add<BoxCollider>(go);
    Rigidbody& body = Add<Rigidbody>(go);
    body.SetUseGravity(false);
    ConstantForce& push = Add<ConstantForce>(go);
    push.m_Force = Vector3f(0, 10, 0);
    for (int i = 0; i < 10; ++i)
    {
        push.FixedUpdate();
        Steps(1);
    }
    EXPECT_GT(body.GetVelocity().y, 1.0f);
}

// Vectors written in flow style carry that flag in their description: the
// manager's gravity (beside its 0x800) and the constant force's four.
TEST_F(PhysicsComponents, FlowStyleVectorsAreDescribedSo)
{
    Korva::GameObject& go = Make("Pusher", Vector3f(0, 0, 510));
    ConstantForce& push = Add<ConstantForce>(go);
    const struct
    {
        Object* object;
        const char* field;
        uint32_t flags;
    } cases[] = {{GetPhysicsManagerPtr(), "m_Gravity", 0x200800u},   {&push, "m_Force", 0x200000u},
                 {&push, "m_RelativeForce", 0x200000u},              {&push, "m_Torque", 0x200000u},
                 {&push, "m_RelativeTorque", 0x200000u}};
    for (const auto& c : cases)
    {
        TypeTree tree;
        GenerateTypeTree(*c.object, tree, 0);
        const TypeTree* node = FindTypeTreeNode(tree, c.field);
        ASSERT_NE(nullptr, node) << c.field;
        EXPECT_EQ(c.flags, node->m_MetaFlag) << c.field;
    }
}

// The collider classes that describe a type version give it; the capsule
// keeps the builder's default.
TEST_F(PhysicsComponents, ColliderTypeVersions)
{
    Korva::GameObject& go = Make("Versions", Vector3f(0, 0, 520));
    const struct
    {
        int classID;
        int version;
    } cases[] = {{BoxCollider::GetClassIDStatic(), 2},
                 {SphereCollider::GetClassIDStatic(), 2},
                 {CapsuleCollider::GetClassIDStatic(), 1},
                 {MeshCollider::GetClassIDStatic(), 2},
                 {CharacterController::GetClassIDStatic(), 2}};
    for (const auto& c : cases)
    {
        Object* collider = AddComponentByClassID(go, c.classID, nullptr, nullptr);
        ASSERT_NE(nullptr, collider) << c.classID;
        TypeTree tree;
        GenerateTypeTree(*collider, tree, 0);
        EXPECT_EQ(c.version, tree.m_Version) << tree.m_Type.c_str();
        DestroyObjectChecked(collider, false);
    }
}

namespace
{
// The turn of a transform about the world's Y axis, in degrees.
float YawDegrees(Transform& t)
{
    const Quaternionf q = t.GetRotation();
    float yaw = 2.0f * std::atan2(q.y, q.w) * 360.0f / (2.0f * 3.1415927f);
    if (yaw > 180.0f)
        yaw -= 360.0f;
    if (yaw < -180.0f)
        yaw += 360.0f;
    return yaw;
}
} // namespace

// A box hinged to the world about the vertical axis through its centre, so
// that gravity does not turn it: the angle the hinge reads is the body's own
// turn, and the limits, the motor and the spring act in that same sense,
// whichever way they point. The limits are asymmetric, so a reading of the
// wrong sign shows.
TEST_F(PhysicsComponents, HingeAngleLimitsMotorAndSpringAgree)
{
    const struct
    {
        const char* what;
        bool limits, motor, spring;
        float velocity, target, expected;
    } cases[] = {
        {"motor down onto the low limit", true, true, false, -90, 0, -30},
        {"motor up onto the high limit", true, true, false, 90, 0, 45},
        {"spring to +30", false, false, true, 0, 30, 30},
        {"spring to -30", false, false, true, 0, -30, -30},
        {"spring past the high limit", true, false, true, 0, 80, 45},
        {"spring past the low limit", true, false, true, 0, -80, -30},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        Korva::GameObject& go = Make("Door", Vector3f(0, 0, 0));
        Add<BoxCollider>(go);
        Add<Rigidbody>(go).SetUseGravity(false);
        Korva::HingeJoint& hinge = Add<Korva::HingeJoint>(go);
        hinge.SetAxis(Vector3f(0, 1, 0));
        ASSERT_NE(nullptr, hinge.GetKitJoint());
        JointLimits limits;
        limits.min = -30;
        limits.max = 45;
        hinge.SetLimits(limits);
        hinge.SetUseLimits(k.limits);
        JointMotor motor;
        motor.targetVelocity = k.velocity;
        motor.force = 20;
        hinge.SetMotor(motor);
        hinge.SetUseMotor(k.motor);
        JointSpring spring;
        spring.spring = 20;
        spring.damper = 2;
        spring.targetPosition = k.target;
        hinge.SetSpring(spring);
        hinge.SetUseSpring(k.spring);
        Steps(250);
        EXPECT_NEAR(k.expected, YawDegrees(T(go)), 1.5f);
        EXPECT_NEAR(k.expected, hinge.GetAngle(), 1.5f);
        DestroyObjectChecked(&go, false);
    }

    // While the motor turns the body, the hinge's velocity has the motor's
    // sign and the angle follows the turn.
    Korva::GameObject& go = Make("Wheel", Vector3f(0, 0, 0));
    Add<BoxCollider>(go);
    Add<Rigidbody>(go).SetUseGravity(false);
    Korva::HingeJoint& hinge = Add<Korva::HingeJoint>(go);
    hinge.SetAxis(Vector3f(0, 1, 0));
    JointMotor motor;
    motor.targetVelocity = 45;
    motor.force = 20;
    hinge.SetMotor(motor);
    hinge.SetUseMotor(true);
    Steps(50);
    EXPECT_NEAR(45.0f, hinge.GetVelocity(), 2.0f);
    EXPECT_GT(hinge.GetAngle(), 20.0f);
    EXPECT_NEAR(YawDegrees(T(go)), hinge.GetAngle(), 1.0f);
}

// More hinge settings: limits that are not symmetric about 0 stop a motor
// and a spring at either end, a spring without limits reaches its target in
// either sense, and a hinge whose axis points down turns the other way.
TEST_F(PhysicsComponents, HingeLimitsMotorAndSpringOfOtherRangesAndAxes)
{
    const struct
    {
        const char* what;
        float axisY, lo, hi;
        bool limits, motor, spring;
        float velocity, target, expected;
    } cases[] = {
        {"motor down, limits [-60,20]", 1, -60, 20, true, true, false, -120, 0, -60},
        {"motor up, limits [-60,20]", 1, -60, 20, true, true, false, 120, 0, 20},
        {"spring +50 in [-60,20]", 1, -60, 20, true, false, true, 0, 50, 20},
        {"spring -50 in [-60,20]", 1, -60, 20, true, false, true, 0, -50, -50},
        {"spring +10 no limits", 1, 0, 0, false, false, true, 0, 10, 10},
        {"spring -100 no limits", 1, 0, 0, false, false, true, 0, -100, -100},
        {"reversed axis spring +40 (yaw -40)", -1, 0, 0, false, false, true, 0, 40, -40},
        {"reversed axis motor up limits [-60,20] (yaw -20)", -1, -60, 20, true, true, false, 120, 0, -20},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        Korva::GameObject& go = Make("Door", Vector3f(0, 0, 0));
        Add<BoxCollider>(go);
        Add<Rigidbody>(go).SetUseGravity(false);
        Korva::HingeJoint& hinge = Add<Korva::HingeJoint>(go);
        hinge.SetAxis(Vector3f(0, k.axisY, 0));
        JointLimits limits;
        limits.min = k.lo;
        limits.max = k.hi;
        hinge.SetLimits(limits);
        hinge.SetUseLimits(k.limits);
        JointMotor motor;
        motor.targetVelocity = k.velocity;
        motor.force = 30;
        hinge.SetMotor(motor);
        hinge.SetUseMotor(k.motor);
        JointSpring spring;
        spring.spring = 30;
        spring.damper = 3;
        spring.targetPosition = k.target;
        hinge.SetSpring(spring);
        hinge.SetUseSpring(k.spring);
        Steps(400);
        EXPECT_NEAR(k.expected, YawDegrees(T(go)), 2.0f);
        EXPECT_NEAR(k.axisY > 0 ? k.expected : -k.expected, hinge.GetAngle(), 2.0f);
        DestroyObjectChecked(&go, false);
    }
}

// Static friction holds a body that rests; once it slides, the dynamic
// friction brakes it. A box on a 30 degree slope needs a coefficient of
// tan 30 = 0.577 to stay: with static 0.8 it stays, with static 0.2 it
// slides down under the dynamic 0.2 as far as g (sin 30 - 0.2 cos 30) / 2
// = 1.6 m in the first second.
TEST_F(PhysicsComponents, StaticFrictionHoldsAndDynamicFrictionSlides)
{
    const float pi = 3.1415927f, slope = 30 * pi / 180;
    const struct
    {
        float staticFriction, dynamicFriction, expected;
    } cases[] = {
        {0.8f, 0.2f, 0.0f},
        {0.2f, 0.2f, 0.5f * 9.81f * (std::sin(slope) - 0.2f * std::cos(slope))},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.staticFriction);
        PhysicMaterial& material = NewPhysicMaterial("Grit");
        material.SetStaticFriction(k.staticFriction);
        material.SetDynamicFriction(k.dynamicFriction);
        const Quaternionf turn(0, 0, std::sin(slope / 2), std::cos(slope / 2));
        const Vector3f up(-std::sin(slope), std::cos(slope), 0);
        Korva::GameObject& ramp = Make("Ramp", Vector3f(0, 0, 0));
        T(ramp).SetRotation(turn);
        BoxCollider& rampBox = Add<BoxCollider>(ramp);
        rampBox.SetSize(Vector3f(40, 1, 4));
        rampBox.SetMaterial(PPtr<Object>(&material));
        Korva::GameObject& box = Make("Box", up * 1.0f);
        T(box).SetRotation(turn);
        BoxCollider& boxCollider = Add<BoxCollider>(box);
        boxCollider.SetMaterial(PPtr<Object>(&material));
        Add<Rigidbody>(box);
        const Vector3f start = T(box).GetPosition();
        Steps(50);
        const Vector3f moved = T(box).GetPosition() - start;
        EXPECT_NEAR(k.expected, Magnitude(moved), 0.1f);
        DestroyObjectChecked(&box, false);
        DestroyObjectChecked(&ramp, false);
        DestroyObjectChecked(&material, false);
    }

    // Friction along a second direction: sliding along it brakes with its
    // friction, sliding across it with the ordinary one.
    PhysicMaterial& grooved = NewPhysicMaterial("Grooved");
    grooved.SetStaticFriction(0.1f);
    grooved.SetDynamicFriction(0.1f);
    grooved.SetStaticFriction2(0.8f);
    grooved.SetDynamicFriction2(0.8f);
    grooved.SetFrictionDirection2(Vector3f(1, 0, 0));
    Korva::GameObject& floor = Make("Floor", Vector3f(0, -0.5f, 0));
    BoxCollider& floorBox = Add<BoxCollider>(floor);
    floorBox.SetSize(Vector3f(100, 1, 100));
    floorBox.SetMaterial(PPtr<Object>(&grooved));
    const struct
    {
        Vector3f velocity;
        float friction;
    } slides[] = {{Vector3f(3, 0, 0), 0.8f}, {Vector3f(0, 0, 3), 0.1f}};
    for (const auto& s : slides)
    {
        SCOPED_TRACE(s.friction);
        Korva::GameObject& box = Make("Sled", Vector3f(0, 0.5f, 0));
        Add<BoxCollider>(box).SetMaterial(PPtr<Object>(&grooved));
        Rigidbody& body = Add<Rigidbody>(box);
        Steps(5);
        body.SetVelocity(s.velocity);
        Steps(10);
        // 0.2 s of braking at friction times g.
        EXPECT_NEAR(3.0f - s.friction * 9.81f * 0.2f, Magnitude(body.GetVelocity()), 0.15f);
        DestroyObjectChecked(&box, false);
    }
    DestroyObjectChecked(&grooved, false);
}

// The same on other slopes and materials: a box whose static friction (as
// its material and the ramp's combine) is above the slope's tangent stays,
// however it first meets the ramp; one whose static friction is below slides
// under the dynamic friction.
TEST_F(PhysicsComponents, BoxesOnOtherSlopesStayOrSlideByTheirFriction)
{
    const float pi = 3.1415927f;
    const struct
    {
        float degrees, staticFriction, dynamicFriction;
        int combine; // stored numbering: 0 average, 1 min, 2 multiply, 3 max
        float rampStatic; // ramp material static (dynamic same as box's)
        bool holds;
        float lift = 0; // start this far above the ramp
    } cases[] = {
        // Gentler slopes than 30 degrees: the box placed at rest touches the
        // ramp only after its first step, and meets it with a slip that static
        // friction can take away; it must stay, not slide under the dynamic
        // friction.
        {25, 0.8f, 0.2f, 0, 0.8f, true},
        {30, 0.5f, 0.2f, 0, 0.5f, false}, // static below tan30 -> slides under dynamic 0.2
        {40, 0.9f, 0.1f, 0, 0.9f, true},
        {40, 0.7f, 0.1f, 0, 0.7f, false},
        {20, 0.4f, 0.05f, 0, 0.4f, true}, // static 0.4 just above tan20 = 0.364
        {30, 0.8f, 0.2f, 0, 0.2f, false}, // average (0.8+0.2)/2 = 0.5 < 0.577
        {30, 0.8f, 0.2f, 3, 0.2f, true},  // max 0.8 holds
        {25, 0.8f, 0.2f, 0, 0.8f, true, 0.001f}, // dropped from 1 mm: lands and stays
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.degrees << " deg, static " << k.staticFriction << "/" << k.rampStatic
                                        << " dyn " << k.dynamicFriction << " combine " << k.combine << " lift " << k.lift);
        const float slope = k.degrees * pi / 180;
        PhysicMaterial& boxMat = NewPhysicMaterial("BoxMat");
        boxMat.SetStaticFriction(k.staticFriction);
        boxMat.SetDynamicFriction(k.dynamicFriction);
        boxMat.SetFrictionCombine(k.combine == 1 ? 2 : k.combine == 2 ? 1 : k.combine);
        PhysicMaterial& rampMat = NewPhysicMaterial("RampMat");
        rampMat.SetStaticFriction(k.rampStatic);
        rampMat.SetDynamicFriction(k.dynamicFriction);
        const Quaternionf turn(0, 0, std::sin(slope / 2), std::cos(slope / 2));
        const Vector3f up(-std::sin(slope), std::cos(slope), 0);
        Korva::GameObject& ramp = Make("Ramp", Vector3f(0, 0, 0));
        T(ramp).SetRotation(turn);
        BoxCollider& rampBox = Add<BoxCollider>(ramp);
        rampBox.SetSize(Vector3f(60, 1, 4));
        rampBox.SetMaterial(PPtr<Object>(&rampMat));
        Korva::GameObject& box = Make("Box", up * (1.0f + k.lift));
        T(box).SetRotation(turn);
        Add<BoxCollider>(box).SetMaterial(PPtr<Object>(&boxMat));
        Add<Rigidbody>(box).SetMass(3.0f);
        const Vector3f start = T(box).GetPosition();
        Steps(50);
        const float moved = Magnitude(T(box).GetPosition() - start);
        if (k.holds)
            EXPECT_LT(moved, 0.05f);
        else
        {
            const float mu = k.dynamicFriction; // both dynamic equal
            EXPECT_NEAR(0.5f * 9.81f * (std::sin(slope) - mu * std::cos(slope)), moved, 0.12f);
        }
        DestroyObjectChecked(&box, false);
        DestroyObjectChecked(&ramp, false);
        DestroyObjectChecked(&boxMat, false);
        DestroyObjectChecked(&rampMat, false);
    }
}

// A parked car: a 1000 kg box standing on the floor with four wheels of the
// default settings, no torque and no brake, stays where it is for 20 s.
TEST_F(PhysicsComponents, AParkedCarStaysParked)
{
    Floor();
    Korva::GameObject& car = Make("Car", Vector3f(0, 0.25f, 0));
    Add<BoxCollider>(car).SetSize(Vector3f(2, 0.5f, 4));
    Rigidbody& body = Add<Rigidbody>(car);
    body.SetMass(1000);
    const Vector3f corners[4] = {Vector3f(-1, 0.5f, 1.5f), Vector3f(1, 0.5f, 1.5f), Vector3f(-1, 0.5f, -1.5f),
                                 Vector3f(1, 0.5f, -1.5f)};
    std::vector<WheelCollider*> wheels;
    for (const Vector3f& c : corners)
    {
        Korva::GameObject& hub = Make("Hub", Vector3f(0, 0, 0), &T(car));
        T(hub).SetLocalPosition(c);
        wheels.push_back(&Add<WheelCollider>(hub));
    }
    Steps(50);
    for (WheelCollider* w : wheels)
        EXPECT_TRUE(w->IsGrounded());
    const Vector3f start = T(car).GetPosition();
    float fastest = 0;
    for (int i = 0; i < 1000; ++i)
    {
        Steps(1);
        fastest = std::max(fastest, Magnitude(body.GetVelocity()));
    }
    EXPECT_LT(fastest, 0.05f);
    const Vector3f moved = T(car).GetPosition() - start;
    EXPECT_LT(Magnitude(Vector3f(moved.x, 0, moved.z)), 0.05f);
}

// Lighter and heavier cars, with narrower and wider tracks, stay parked too.
TEST_F(PhysicsComponents, ParkedCarsOfOtherMassesAndTracksStayParked)
{
    for (float mass : {300.0f, 2500.0f})
        for (float halfTrack : {0.8f, 1.2f})
        {
            SCOPED_TRACE(testing::Message() << "mass " << mass << " half track " << halfTrack);
            Korva::GameObject& floor = Floor();
            Korva::GameObject& car = Make("Car", Vector3f(0, 0.25f, 0));
            Add<BoxCollider>(car).SetSize(Vector3f(2, 0.5f, 4));
            Rigidbody& body = Add<Rigidbody>(car);
            body.SetMass(mass);
            const Vector3f corners[4] = {Vector3f(-halfTrack, 0.5f, 1.4f), Vector3f(halfTrack, 0.5f, 1.4f),
                                         Vector3f(-halfTrack, 0.5f, -1.6f), Vector3f(halfTrack, 0.5f, -1.6f)};
            std::vector<Korva::GameObject*> hubs;
            for (const Vector3f& c : corners)
            {
                Korva::GameObject& hub = Make("Hub", Vector3f(0, 0, 0), &T(car));
                T(hub).SetLocalPosition(c);
                Add<WheelCollider>(hub);
                hubs.push_back(&hub);
            }
            Steps(50);
            const Vector3f start = T(car).GetPosition();
            float fastest = 0;
            for (int i = 0; i < 1000; ++i)
            {
                Steps(1);
                fastest = std::max(fastest, Magnitude(body.GetVelocity()));
            }
            EXPECT_LT(fastest, 0.05f);
            const Vector3f moved = T(car).GetPosition() - start;
            EXPECT_LT(Magnitude(Vector3f(moved.x, 0, moved.z)), 0.05f);
            DestroyObjectChecked(&car, false);
            DestroyObjectChecked(&floor, false);
        }
}

// A ramp steeper than the slope limit is not climbed, although its foot is
// lower than the step offset: the character stays on the floor. A shallower
// one is walked up.
TEST_F(CharacterControllers, SlopeLimitStopsSteepRamps)
{
    const float pi = 3.1415927f;
    const struct
    {
        float degrees;
        bool climbed;
    } cases[] = {{60, false}, {30, true}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.degrees);
        const float a = k.degrees * pi / 180;
        Korva::GameObject& floor = Floor();
        // A slab 16 long and 1 thick whose top face rises from x = 1.
        Korva::GameObject& ramp = Block("Ramp",
                                        Vector3f(1 + 8 * std::cos(a) + 0.5f * std::sin(a),
                                                 8 * std::sin(a) - 0.5f * std::cos(a), 0),
                                        Vector3f(16, 1, 4));
        T(ramp).SetRotation(Quaternionf(0, 0, std::sin(a / 2), std::cos(a / 2)));
        Korva::GameObject* go = nullptr;
        CharacterController& c = Standing(go);
        ASSERT_EQ(45.0f, c.GetSlopeLimit());
        for (int i = 0; i < 200; ++i)
            c.Move(Vector3f(0.05f, -0.05f, 0));
        if (k.climbed)
            EXPECT_GT(FootY(c), 5.0f) << c.GetTransform().GetPosition().x;
        else
            EXPECT_NEAR(0.08f, FootY(c), 0.02f) << c.GetTransform().GetPosition().x;
        DestroyObjectChecked(go, false);
        DestroyObjectChecked(&ramp, false);
        DestroyObjectChecked(&floor, false);
    }
}

// A slope limit that is not finite is refused with one warning: the limit
// and the kit controller made from it stay, and the character still walks.
TEST_F(CharacterControllers, SlopeLimitThatIsNotFiniteIsRefused)
{
    Floor();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(bad);
        Korva::GameObject* go = nullptr;
        CharacterController& c = Standing(go);
        c.SetSlopeLimit(30);
        ASSERT_NE(nullptr, c.GetKitController());
        int warnings = 0;
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        c.SetSlopeLimit(bad);
        const std::string log = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
        for (size_t at = log.find("slopeLimit must be a finite number"); at != std::string::npos;
             at = log.find("slopeLimit must be a finite number", at + 1))
            ++warnings;
        EXPECT_EQ(1, warnings) << log;
        EXPECT_EQ(30.0f, c.GetSlopeLimit());
        ASSERT_NE(nullptr, c.GetKitController());
        EXPECT_NEAR(0.8660254f, c.GetKitController()->GetSlopeLimit(), 1e-5f);
        for (int i = 0; i < 300; ++i)
            c.Move(Vector3f(0.05f, -0.05f, 0));
        EXPECT_GT(c.GetTransform().GetPosition().x, 10.0f);
        DestroyObjectChecked(go, false);
    }
}

// Other slope limits and step offsets: a ramp a little steeper than the
// limit stops the character, one a little shallower is walked up.
TEST_F(CharacterControllers, OtherSlopeLimitsAndStepOffsets)
{
    const float pi = 3.1415927f;
    const struct
    {
        float limit, degrees, stepOffset;
        bool climbed;
    } cases[] = {{30, 40, 0.3f, false}, {30, 20, 0.3f, true}, {60, 70, 0.3f, false}, {60, 50, 0.3f, true},
                 {45, 50, 0.6f, false}, {45, 40, 0.6f, true}, {20, 25, 0.3f, false}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "limit " << k.limit << " ramp " << k.degrees << " step " << k.stepOffset);
        const float a = k.degrees * pi / 180;
        Korva::GameObject& floor = Floor();
        Korva::GameObject& ramp = Block("Ramp",
                                        Vector3f(1 + 8 * std::cos(a) + 0.5f * std::sin(a),
                                                 8 * std::sin(a) - 0.5f * std::cos(a), 0),
                                        Vector3f(16, 1, 4));
        T(ramp).SetRotation(Quaternionf(0, 0, std::sin(a / 2), std::cos(a / 2)));
        Korva::GameObject* go = nullptr;
        CharacterController& c = Standing(go);
        c.SetSlopeLimit(k.limit);
        c.SetStepOffset(k.stepOffset);
        for (int i = 0; i < 300; ++i)
            c.Move(Vector3f(0.05f, -0.05f, 0));
        if (k.climbed)
            EXPECT_GT(FootY(c), 3.0f) << c.GetTransform().GetPosition().x;
        else
            EXPECT_LT(FootY(c), 0.2f + 0.0f) << c.GetTransform().GetPosition().x;
        DestroyObjectChecked(go, false);
        DestroyObjectChecked(&ramp, false);
        DestroyObjectChecked(&floor, false);
    }
}

namespace
{
// The car of the wheel tests: a 1000 kg box on four wheels of radius 0.4,
// travel 0.3, spring 35000 and damper 4500 with the default friction curves,
// on a floor tilted by `rotation` (its top through the origin) and turned
// the same way, every wheel braked by `brake`.
struct Car
{
    Korva::GameObject* go = nullptr;
    Rigidbody* body = nullptr;
    std::vector<WheelCollider*> wheels;
};

Car BuildCar(PhysicsComponents& t, const Quaternionf& rotation, float brake)
{
    const Vector3f up = RotateVectorByQuat(rotation, Vector3f(0, 1, 0));
    Korva::GameObject& floor = t.Make("Floor", -0.5f * up);
    t.T(floor).SetRotation(rotation);
    t.Add<BoxCollider>(floor).SetSize(Vector3f(1000, 1, 1000));
    Car car;
    car.go = &t.Make("Car", 0.65f * up);
    t.T(*car.go).SetRotation(rotation);
    t.Add<BoxCollider>(*car.go).SetSize(Vector3f(2, 0.5f, 4));
    car.body = &t.Add<Rigidbody>(*car.go);
    car.body->SetMass(1000);
    const Vector3f corners[4] = {Vector3f(-1, 0, 1.5f), Vector3f(1, 0, 1.5f), Vector3f(-1, 0, -1.5f),
                                 Vector3f(1, 0, -1.5f)};
    for (const Vector3f& c : corners)
    {
        Korva::GameObject& hub = t.Make("Hub", Vector3f(0, 0, 0), &t.T(*car.go));
        t.T(hub).SetLocalPosition(c);
        t.T(hub).SetLocalRotation(Quaternionf::identity());
        WheelCollider& w = t.Add<WheelCollider>(hub);
        w.SetRadius(0.4f);
        w.SetSuspensionDistance(0.3f);
        JointSpring spring;
        spring.spring = 35000;
        spring.damper = 4500;
        w.SetSuspensionSpring(spring);
        w.SetBrakeTorque(brake);
        car.wheels.push_back(&w);
    }
    return car;
}

Quaternionf TiltAbout(const Vector3f& axis, float degrees)
{
    const float half = degrees * 3.1415927f / 360.0f;
    return Quaternionf(axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half), std::cos(half));
}
} // namespace

// A car standing on the flat with no input settles within 2 s, braked or
// not, and then neither moves nor turns: a spring that rocks on noise in
// the suspension ray never does.
TEST_F(PhysicsComponents, AParkedCarSettlesOnTheFlat)
{
    for (float brake : {0.0f, 3000.0f})
    {
        SCOPED_TRACE(testing::Message() << "brake " << brake);
        Car car = BuildCar(*this, Quaternionf::identity(), brake);
        Steps(100);
        for (WheelCollider* w : car.wheels)
            EXPECT_TRUE(w->IsGrounded());
        const Vector3f start = T(*car.go).GetPosition();
        float fastest = 0, spin = 0, path = 0;
        Vector3f last = start;
        for (int i = 0; i < 600; ++i)
        {
            Steps(1);
            fastest = std::max(fastest, Magnitude(car.body->GetVelocity()));
            spin = std::max(spin, Magnitude(car.body->GetAngularVelocity()));
            path += Magnitude(T(*car.go).GetPosition() - last);
            last = T(*car.go).GetPosition();
        }
        EXPECT_LT(fastest, 0.01f);
        EXPECT_LT(spin, 0.01f);
        EXPECT_LT(path, 0.01f);
        TearDown();
        made.clear();
    }
}

// On a slope a braked car holds still while the pull is within its tires'
// curves and its brakes, along the slope and across it; a brake too weak
// for the pull lets the axles turn and the car rolls down; an unbraked car
// standing across a slope is held sideways by its lateral curve alone.
TEST_F(PhysicsComponents, ABrakedCarHoldsOnASlopeWithinItsGrip)
{
    struct Case
    {
        Vector3f axis;
        float degrees, brake;
        bool holds;
    };
    const Case cases[] = {
        {Vector3f(1, 0, 0), 5, 3000, true},   {Vector3f(1, 0, 0), 10, 3000, true},
        {Vector3f(0, 0, 1), 5, 3000, true},   {Vector3f(0, 0, 1), 10, 3000, true},
        {Vector3f(0, 0, 1), 10, 0, true},     {Vector3f(1, 0, 0), 10, 20, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis.x << "," << c.axis.z << " slope " << c.degrees
                                        << " brake " << c.brake);
        Car car = BuildCar(*this, TiltAbout(c.axis, c.degrees), c.brake);
        Steps(100);
        const Vector3f start = T(*car.go).GetPosition();
        Steps(800);
        // Down the fall line of the slope.
        const Vector3f up = RotateVectorByQuat(TiltAbout(c.axis, c.degrees), Vector3f(0, 1, 0));
        const Vector3f fall = Normalize(Vector3f(0, -1, 0) - up * Dot(Vector3f(0, -1, 0), up));
        const Vector3f moved = T(*car.go).GetPosition() - start;
        if (c.holds)
        {
            EXPECT_LT(std::fabs(Dot(moved, fall)), 0.01f);
            if (c.brake > 0)
            {
                // Braked, it neither slides nor rolls.
                EXPECT_LT(Magnitude(moved), 0.01f);
                EXPECT_LT(Magnitude(car.body->GetVelocity()), 0.01f);
                EXPECT_EQ(0.0f, car.wheels[0]->GetRpm());
            }
        }
        else
        {
            EXPECT_GT(Dot(moved, fall), 1.0f);
            EXPECT_GT(std::fabs(car.wheels[0]->GetRpm()), 1.0f);
        }
        TearDown();
        made.clear();
    }
}

// Hinge limits anywhere in [-360, 360] hold like one inside a half turn: a
// motor drives the body onto the far limit, where the angle reads the limit
// (past 180 it does not wrap to the other side) and the body rests with a
// velocity of 0 for the whole last second; a spring's target past a half
// turn is reached as such.
TEST_F(PhysicsComponents, HingeLimitsPastAHalfTurnHoldLikeAnyOther)
{
    const struct
    {
        float lo, hi, velocity, target, expected;
    } cases[] = {
        {-170, 170, 90, 0, 170},  {-30, 200, 90, 0, 200},  {-250, 30, -90, 0, -250},
        {-360, 360, 90, 0, 360},  {-360, 360, -90, 0, -360}, {-300, 300, 0, 270, 270},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "limits [" << k.lo << ", " << k.hi << "] motor " << k.velocity
                                        << " spring target " << k.target);
        Korva::GameObject& go = Make("Door", Vector3f(0, 0, 0));
        Add<BoxCollider>(go);
        Add<Rigidbody>(go).SetUseGravity(false);
        Korva::HingeJoint& hinge = Add<Korva::HingeJoint>(go);
        hinge.SetAxis(Vector3f(0, 1, 0));
        JointLimits limits;
        limits.min = k.lo;
        limits.max = k.hi;
        hinge.SetLimits(limits);
        hinge.SetUseLimits(true);
        JointMotor motor;
        motor.targetVelocity = k.velocity;
        motor.force = 20;
        hinge.SetMotor(motor);
        hinge.SetUseMotor(k.velocity != 0);
        JointSpring spring;
        spring.spring = 20;
        spring.damper = 6;
        spring.targetPosition = k.target;
        hinge.SetSpring(spring);
        hinge.SetUseSpring(k.target != 0);
        Steps(450);
        float worstAngle = 0, worstVelocity = 0;
        for (int i = 0; i < 50; ++i)
        {
            Steps(1);
            worstAngle = std::max(worstAngle, std::fabs(hinge.GetAngle() - k.expected));
            worstVelocity = std::max(worstVelocity, std::fabs(hinge.GetVelocity()));
        }
        EXPECT_LT(worstAngle, 0.5f);
        EXPECT_LT(worstVelocity, 0.5f);
        // The body's own turn agrees, a whole number of turns apart.
        const float yaw = YawDegrees(T(go)) - k.expected;
        EXPECT_NEAR(0.0f, std::remainder(yaw, 360.0f), 0.5f);
        DestroyObjectChecked(&go, false);
    }
}

// A game object with no transform (one a damaged file left without one,
// before its repair) takes every collider, a body and a character
// controller without a crash: they read the transform to make their
// actors, and make none while there is none.
TEST_F(PhysicsComponents, CollidersAndBodiesOfAGameObjectWithoutATransformMakeNothing)
{
    Floor();
    Korva::GameObject* go = CreateGameObjectWithComponents("Bare", nullptr);
    ASSERT_NE(nullptr, go);
    made.push_back(go->GetInstanceID());
    go->Activate();
    ASSERT_TRUE(go->IsActiveInHierarchy());
    ASSERT_EQ(nullptr, go->GetTransformPtr());
    const int kinds[] = {BoxCollider::GetClassIDStatic(), SphereCollider::GetClassIDStatic(),
                         CapsuleCollider::GetClassIDStatic(), MeshCollider::GetClassIDStatic(),
                         WheelCollider::GetClassIDStatic(), CharacterController::GetClassIDStatic()};
    for (int kind : kinds)
    {
        SCOPED_TRACE(kind);
        Collider* collider = static_cast<Collider*>(AddComponentByClassID(*go, kind, nullptr, nullptr));
        ASSERT_NE(nullptr, collider);
        EXPECT_EQ(nullptr, collider->GetShape());
    }
    Rigidbody& body = Add<Rigidbody>(*go);
    EXPECT_EQ(nullptr, body.GetActor());
    Steps(3);
}

namespace
{
int g_BoxFixedSizeReads = 0;
bool CountedBoxRead(Object& object, const uint8_t* at, const uint8_t* end, uintptr_t origin, uint32_t options)
{
    ++g_BoxFixedSizeReads;
    return ReadFixedSizeObject<BoxCollider>(object, at, end, origin, options);
}
} // namespace

// A file's fixed-size read of box colliders (a reference, two flags, padding
// and vectors) gives the fields the checked reader gives: a flag is bit 0 of
// its byte and the padding counts from the file's start, so every object
// after the first two (which teach the file the class's size) takes it.
TEST_F(PhysicsComponents, FixedSizeReadsOfBoxCollidersReadWhatTheCheckedReaderReads)
{
    struct Case
    {
        uint8_t trigger, enabled;
        int32_t materialFile, materialPath;
    } cases[] = {{0, 1, 0, 0}, {1, 0, 0, 7}, {2, 3, 1, 9}, {0xFF, 0x80, 0, 0}, {3, 2, 2, 12}};
    const int kCases = int(sizeof(cases) / sizeof(cases[0]));
    SerializedFileWriter writer;
    // The back link, the material, the trigger and enabled flags, two bytes
    // of padding, the size and the centre (44 bytes).
    for (int i = 1; i <= 2 + kCases; ++i)
    {
        const Case& c = cases[(i + kCases - 3) % kCases];
        std::vector<uint8_t> data(44, 0);
        std::memcpy(&data[8], &c.materialFile, 4);
        std::memcpy(&data[12], &c.materialPath, 4);
        data[16] = c.trigger;
        data[17] = c.enabled;
        data[18] = data[19] = 0xEE;
        for (int k = 0; k < 6; ++k)
        {
            const float v = float(i * 10 + k);
            std::memcpy(&data[20 + 4 * k], &v, 4);
        }
        writer.AddObject(i, BoxCollider::GetClassIDStatic(), data.data(), data.size());
    }
    std::vector<uint8_t> bytes;
    writer.WriteToBuffer(bytes);
    // The files keep the block table: it lives as long as they do.
    uint8_t* blocks[] = {bytes.data()};
    const auto open = [&](SerializedFile& file)
    { return file.InitializeMemoryBlocks("boxes", blocks, uint32_t(bytes.size()), 0, 0); };

    const FixedSizeReadFunction before = FindFixedSizeRead(BoxCollider::GetClassIDStatic());
    ASSERT_NE(nullptr, before) << "box colliders have a fixed-size read";
    RegisterFixedSizeRead(BoxCollider::GetClassIDStatic(), &CountedBoxRead);
    SerializedFile file;
    ASSERT_TRUE(open(file));
    g_BoxFixedSizeReads = 0;
    for (int pathID = 1; pathID <= 2 + kCases; ++pathID)
    {
        Object* fast = nullptr;
        file.ReadObject(pathID, 1000000 + 2 * pathID, kCreateObjectDontRegister, true, fast);
        SerializedFile fresh;
        ASSERT_TRUE(open(fresh));
        Object* slow = nullptr;
        fresh.ReadObject(pathID, 3000000 + 2 * pathID, kCreateObjectDontRegister, true, slow);
        ASSERT_NE(nullptr, fast) << pathID;
        ASSERT_NE(nullptr, slow) << pathID;
        const BoxCollider& a = *static_cast<BoxCollider*>(fast);
        const BoxCollider& b = *static_cast<BoxCollider*>(slow);
        if (pathID > 2)
        {
            const Case& c = cases[pathID - 3];
            EXPECT_EQ((c.trigger & 1) != 0, a.GetIsTrigger()) << pathID;
            EXPECT_EQ((c.enabled & 1) != 0, a.GetEnabled()) << pathID;
        }
        EXPECT_EQ(b.GetIsTrigger(), a.GetIsTrigger()) << pathID;
        EXPECT_EQ(b.GetEnabled(), a.GetEnabled()) << pathID;
        EXPECT_EQ(b.GetMaterial().GetInstanceID(), a.GetMaterial().GetInstanceID()) << pathID;
        EXPECT_EQ(b.GetSize(), a.GetSize()) << pathID;
        EXPECT_EQ(b.GetCenter(), a.GetCenter()) << pathID;
        EXPECT_EQ(float(pathID * 10 + 3), a.GetCenter().x) << pathID;
        Object::DestroyAndFree(fast);
        Object::DestroyAndFree(slow);
    }
    RegisterFixedSizeRead(BoxCollider::GetClassIDStatic(), before);
    // A read that did not stop at the object's end would have turned the
    // class back to the checked reader.
    EXPECT_EQ(kCases, g_BoxFixedSizeReads);
}
