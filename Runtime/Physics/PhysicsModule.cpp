/*
 * Connects the physics classes to the rest of the engine. One half is an object behind the
 * IPhysics interface: callers hand it plain components, it casts them to the physics class it
 * needs and forwards the call, and a component of another class yields a zero result or no action.
 * The other half records the class callbacks through which the engine registers, starts and shuts
 * down the physics classes. The entry object and the collision converter are held in file statics,
 * so the converter can be installed before or after the entry is created.
 */
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/IPhysics.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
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
#include "Runtime/Player/Utilities/Primitives.h"

namespace
{
// Guards against adding the recorder to the module list twice; nothing here sets it back to false.
bool s_ModuleRegistered = false;
// Kept outside the entry object, so it outlives a release and re-creation of the entry.
PhysicsCollisionConverter s_CollisionConverter = nullptr;

// The module's entry for the subsystems that build without physics: each
// entry forwards to the part that owns the behaviour.
class PhysicsModule : public IPhysics
{
public:
    // Writes pose and velocities through the body's own setters; a component that is not a
    // Rigidbody is left alone.
    void SetRigidbodyState(Korva::Component& component, const RigidbodyState& state) override
    {
        if (Rigidbody* body = CastToClass<Rigidbody>(&component))
        {
            body->SetPosition(state.position);
            body->SetRotation(state.rotation);
            body->SetVelocity(state.velocity);
            body->SetAngularVelocity(state.angularVelocity);
        }
    }
    void GetRigidbodyState(Korva::Component& component, RigidbodyState& state) override
    {
        Rigidbody* body = CastToClass<Rigidbody>(&component);
        // Without a body or a kit actor the caller's state keeps its old contents, so callers
        // should fill in defaults first.
        if (!body || !body->GetActor())
            return;
        // The pose is read from the kit actor, so it is the simulated one, whatever the
        // component's transform currently holds.
        const KitPose pose = body->GetActor()->GetGlobalPose();
        state.position = pose.position;
        state.rotation = pose.rotation;
        state.velocity = body->GetVelocity();
        state.angularVelocity = body->GetAngularVelocity();
    }
    Vector3f GetRigidbodyVelocity(Korva::Component& component) override
    {
        Rigidbody* body = CastToClass<Rigidbody>(&component);
        return body ? body->GetVelocity() : Vector3f(0, 0, 0);
    }
    Vector3f GetGravity() override
    {
        PhysicsManager* manager = GetPhysicsManagerPtr();
        // Gravity reads as zero while no manager exists.
        return manager ? manager->GetGravity() : Vector3f(0, 0, 0);
    }
    KitMesh* CreateKitMeshFromStream(bool convex, MemoryStream& stream) override
    {
        // The leading :: is needed: the plain name would find this member first and call itself
        // without end. CookMesh and CreateKitMeshFromMesh below rely on the same qualifier.
        return ::CreateKitMeshFromStream(convex, stream);
    }
    // Triangle and convex meshes are both KitMesh objects, so both releases end in the same kit
    // call.
    void ReleaseKitTriangleMesh(KitMesh* mesh) override { KitReleaseMesh(mesh); }
    void ReleaseKitConvexMesh(KitMesh* mesh) override { KitReleaseMesh(mesh); }
    void SetCapsuleColliderHeight(Korva::Component& component, float height) override
    {
        if (CapsuleCollider* capsule = CastToClass<CapsuleCollider>(&component))
            capsule->SetHeight(height);
    }
    void* ConvertCollision(void* collisionRecord) override
    {
        // Gives null until a converter is installed, and for a null record, so the converter
        // itself is not called with null.
        return s_CollisionConverter && collisionRecord ? s_CollisionConverter(collisionRecord) : nullptr;
    }
    int32_t GetColliderMaterial(Korva::Component& component) override
    {
        Collider* collider = CastToClass<Collider>(&component);
        // The answer is an instance ID, not a pointer, so callers need no physics types; 0 stands
        // for a component that is not a collider.
        return collider ? collider->GetMaterial().GetInstanceID() : 0;
    }
    int32_t GetMeshColliderMesh(Korva::Component& component) override
    {
        MeshCollider* collider = CastToClass<MeshCollider>(&component);
        return collider ? collider->GetSharedMesh().GetInstanceID() : 0;
    }
    bool CookMesh(Mesh& mesh, bool convex, const Matrix4x4f& matrix, int options, MemoryStream& stream) override
    {
        return ::CookMesh(mesh, convex, matrix, options, stream);
    }
    KitMesh* CreateKitMeshFromMesh(Mesh& mesh, bool convex, const Matrix4x4f& matrix, int options) override
    {
        return ::CreateKitMeshFromMesh(mesh, convex, matrix, options);
    }
    // Cooks with a default-constructed matrix and options 0. The caller owns the returned stream
    // and hands it back through ReleaseStream.
    MemoryStream* CookMeshToStream(Mesh& mesh, bool convex) override
    {
        // A bare 0 is also a null pointer constant; the cast fixes the argument as an integer when
        // the constructor is chosen.
        MemoryStream* stream = new MemoryStream(uint32_t(0));
        ::CookMesh(mesh, convex, Matrix4x4f(), 0, *stream);
        return stream;
    }
    // Pairs with the new in CookMeshToStream, so allocation and deletion stay in the same module.
    void ReleaseStream(MemoryStream* stream) override { delete stream; }
    // Passes the vertex, normal and tangent pointers on unchanged, with one stride shared by all
    // three.
    void UpdateSkinnedClothMesh(Korva::Component& skinnedCloth, void* vertices, void* normals, void* tangents,
                                int stride) override
    {
        if (Korva::SkinnedCloth* cloth = CastToClass<Korva::SkinnedCloth>(&skinnedCloth))
            cloth->SetSkinnedVertices(vertices, normals, tangents, stride);
    }
};

// Owned here; the interface slot just borrows the pointer.
PhysicsModule* s_PhysicsModule = nullptr;
} // namespace

// A repeated call keeps the existing entry, so pointers already fetched through the interface stay
// valid.
void CreatePhysicsModuleEntry()
{
    if (s_PhysicsModule)
        return;
    s_PhysicsModule = new PhysicsModule;
    SetPhysicsInterface(s_PhysicsModule);
}

void ReleasePhysicsModuleEntry()
{
    // The slot is cleared before the delete so that it does not point at a dead object, and only
    // when it still holds this entry, so another implementation installed meanwhile stays in
    // place.
    if (GetPhysicsInterface() == s_PhysicsModule)
        SetPhysicsInterface(nullptr);
    delete s_PhysicsModule;
    // Resetting the pointer lets CreatePhysicsModuleEntry build a new entry later and makes a
    // second release harmless.
    s_PhysicsModule = nullptr;
}

// Replaces the previous converter; passing null turns conversion off again.
void SetPhysicsCollisionConverter(PhysicsCollisionConverter converter)
{
    s_CollisionConverter = converter;
}

// Runs as the recorder that RegisterPhysicsClassModule adds to the module list. It stores function
// pointers for each class; the initialise and clean-up functions are not called here.
void RecordPhysicsClasses()
{
    // New capsule and cylinder primitives get their collider's height here.
    GetPrimitiveServices().setCapsuleHeight = [](Korva::Component* collider, float height)
    {
        // The primitive code passes a plain component, so the cast picks out capsules and ignores
        // other colliders.
        if (CapsuleCollider* capsule = CastToClass<CapsuleCollider>(collider))
            capsule->SetHeight(height);
    };
    // The arguments are the class ID, the class info function, the initialise function, a slot
    // left null for every class here, and the clean-up function. The manager's pair starts and
    // shuts down the whole module, not just its own class.
    RegisterClassCallbacks(PhysicsManager::GetClassIDStatic(), &PhysicsManager::RegisterClassInfo,
                           &PhysicsManager::InitializePhysics, nullptr, &PhysicsManager::CleanupPhysics);
    RegisterClassCallbacks(PhysicMaterial::GetClassIDStatic(), &PhysicMaterial::RegisterClassInfo,
                           &PhysicMaterial::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(Rigidbody::GetClassIDStatic(), &Rigidbody::RegisterClassInfo, &Rigidbody::InitializeClass,
                           nullptr, nullptr);
    // A null initialise slot means the class has no start-up step of its own; its class info is
    // still recorded.
    RegisterClassCallbacks(ConstantForce::GetClassIDStatic(), &ConstantForce::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(Collider::GetClassIDStatic(), &Collider::RegisterClassInfo, &Collider::InitializeClass,
                           nullptr, nullptr);
    RegisterClassCallbacks(BoxCollider::GetClassIDStatic(), &BoxCollider::RegisterClassInfo, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(SphereCollider::GetClassIDStatic(), &SphereCollider::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(MeshCollider::GetClassIDStatic(), &MeshCollider::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(RaycastCollider::GetClassIDStatic(), &RaycastCollider::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(CapsuleCollider::GetClassIDStatic(), &CapsuleCollider::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(Korva::Joint::GetClassIDStatic(), &Korva::Joint::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(Korva::HingeJoint::GetClassIDStatic(), &Korva::HingeJoint::RegisterClassInfo, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(Korva::FixedJoint::GetClassIDStatic(), &Korva::FixedJoint::RegisterClassInfo, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(Korva::SpringJoint::GetClassIDStatic(), &Korva::SpringJoint::RegisterClassInfo, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(Korva::CharacterJoint::GetClassIDStatic(), &Korva::CharacterJoint::RegisterClassInfo,
                           nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Korva::ConfigurableJoint::GetClassIDStatic(), &Korva::ConfigurableJoint::RegisterClassInfo,
                           nullptr, nullptr, nullptr);
    // Besides the manager, Cloth is the one class here with a clean-up function, so a change to
    // its initialise step may need a matching change there.
    RegisterClassCallbacks(Korva::Cloth::GetClassIDStatic(), &Korva::Cloth::RegisterClassInfo,
                           &Korva::Cloth::InitializeClass, nullptr, &Korva::Cloth::CleanupClass);
    RegisterClassCallbacks(Korva::InteractiveCloth::GetClassIDStatic(), &Korva::InteractiveCloth::RegisterClassInfo,
                           nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Korva::SkinnedCloth::GetClassIDStatic(), &Korva::SkinnedCloth::RegisterClassInfo, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(ClothRenderer::GetClassIDStatic(), &ClothRenderer::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(WheelCollider::GetClassIDStatic(), &WheelCollider::RegisterClassInfo,
                           &WheelCollider::InitializeClass, nullptr, nullptr);
    RegisterClassCallbacks(CharacterController::GetClassIDStatic(), &CharacterController::RegisterClassInfo,
                           &CharacterController::InitializeClass, nullptr, nullptr);
}

void RegisterPhysicsClassModule()
{
    if (s_ModuleRegistered)
        return;
    // Set before the registration call, so a nested call would return at the check above.
    s_ModuleRegistered = true;
    RegisterModuleCallbacks(&RecordPhysicsClasses, nullptr);
}

// Returns false when no manager exists, so a flare counts as visible while physics is not running.
// The direction must already be of unit length, since it goes into the ray unchanged.
bool PhysicsOcclusionRaycast(const Vector3f& origin, const Vector3f& direction, float length, uint32_t layerMask)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    PhysicsRay ray = {origin, direction};
    // The cast keeps the mask's bits: 0xFFFFFFFF becomes -1, which still selects all 32 layers.
    return manager && manager->RaycastTest(ray, length, int(layerMask));
}
