/*
 * Runs the physics of the player loop around one main kit scene, held in file statics that live
 * from InitializePhysics to CleanupPhysics, so the functions here check for it before use. Each
 * fixed step simulates that scene, writes the resulting poses to the transforms, parents before
 * children, and then sends the trigger, contact and joint-break records gathered during the step
 * as messages. Between steps, interpolated bodies are drawn at a blended or predicted pose, which
 * is undone before the next frame's first step. Cloths live in separate scenes that are stepped
 * once per frame, on job threads where possible. Queries and settings go through to the same scene
 * and kit settings.
 */
#include "Runtime/Physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "Platform/Physics/KitCloth.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Graphics/VertexChannels.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joints.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsRaycast.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Loading/LevelLoading.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Time/TimeManager.h"

IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

namespace
{
// The main scene holds the actors, shapes and materials. It is null before InitializePhysics and
// after CleanupPhysics, and is replaced by a new object in RecreateScene, so a raw pointer to it
// must not be kept across a level load.
std::unique_ptr<KitScene> s_MainScene;
// Unlike the main scene this one is made once and outlives scene re-creation; only CleanupPhysics
// frees it.
std::unique_ptr<KitScene> s_ParkingScene;
std::unique_ptr<PhysicsKitSettings> s_KitSettings;
// Heads of circular lists, one per hierarchy depth; the head itself owns no body, and a walk ends
// when it comes back to the head. FixedUpdate visits them from index 0 upwards.
RigidbodyListNode s_DepthBuckets[64];
RigidbodyListNode s_Interpolated;

const float kLargestFloat = std::numeric_limits<float>::max();
const float kInfinity = std::numeric_limits<float>::infinity();

// The kit's reports become records of the manager's lists; the dispatch
// after the step turns them into messages.
struct TriggerMessage : KitTriggerReport
{
    void OnTrigger(KitShape& trigger, KitShape& other, int status) override
    {
        // Runs inside the kit's step, so it only records. Sending messages from here would let
        // scripts change the scene while it is being simulated or its results fetched.
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->GetTriggerReports().push_back(TriggerRecord{status, static_cast<Collider*>(trigger.userData),
                                                                 static_cast<Collider*>(other.userData)});
    }
};

struct ContactMessage : KitContactReport
{
    void OnContact(const KitContactPair& pair, uint32_t events) override
    {
        PhysicsManager* manager = GetPhysicsManagerPtr();
        if (!manager)
            return;
        CollisionRecord record;
        record.events = int(events);
        record.rigidbody0 = static_cast<Rigidbody*>(pair.actor0->userData);
        record.rigidbody1 = static_cast<Rigidbody*>(pair.actor1->userData);
        // The pair names actors, not shapes, so an actor's first shape stands for its collider
        // here. For an actor with several shapes the contact points below carry the colliders that
        // really touched.
        record.collider0 =
            pair.actor0->GetShapeCount() ? static_cast<Collider*>(pair.actor0->GetShape(0)->userData) : nullptr;
        record.collider1 =
            pair.actor1->GetShapeCount() ? static_cast<Collider*>(pair.actor1->GetShape(0)->userData) : nullptr;
        record.normalForce = pair.normalForce;
        record.frictionForce = pair.frictionForce;
        // An actor that isn't dynamic counts as standing still. With actor 0 moving at 3 along x
        // and a dynamic actor 1 at -1, the relative velocity is 3 - (-1) = 4 along x; against a
        // static wall it would be 3.
        const Vector3f v0 = pair.actor0->IsDynamic() ? pair.actor0->GetLinearVelocity() : Vector3f(0, 0, 0);
        const Vector3f v1 = pair.actor1->IsDynamic() ? pair.actor1->GetLinearVelocity() : Vector3f(0, 0, 0);
        record.relativeVelocity = v0 - v1;
        for (const KitContactPoint& p : pair.points)
            record.points.push_back(CollisionContactPoint{
                p.shape0 ? static_cast<Collider*>(p.shape0->userData) : nullptr,
                p.shape1 ? static_cast<Collider*>(p.shape1->userData) : nullptr, p.point, p.normal});
        manager->GetContactReports().push_back(std::move(record));
    }
};

TriggerMessage s_TriggerMessage;
ContactMessage s_ContactMessage;

// The per-frame cloth scenes: one job per scene that holds cloths.
struct ClothSceneSlot
{
    // Null until a cloth is placed in the slot, and again after UpdateClothScenesWith finds the
    // slot without cloths.
    std::unique_ptr<KitScene> scene;
    std::vector<PhysicsClothClient*> cloths;
};
std::vector<ClothSceneSlot> s_ClothScenes;
float s_SmoothedClothFrameTime = 0.0f;

// Throws away the existing slots along with their scenes, so no cloth may still be in one when
// this runs; RecreateScene checks that before it gets here.
void SizeClothScenes()
{
    const unsigned processors = std::thread::hardware_concurrency();
    // Several slots per processor let the jobs spread evenly: 4 processors give 16 slots, and 8 or
    // more give the limit of 32. One processor, or a count of 0 because the platform can't tell,
    // gives a single slot.
    const size_t count = processors >= 2 ? std::min<size_t>(size_t(processors) * 4, 32) : 1;
    s_ClothScenes.clear();
    s_ClothScenes.resize(count);
}

struct ClothJob
{
    ClothSceneSlot* slot;
    Vector3f gravity;
    float fixedStep;
    float frameTime;
};

// Steps one cloth scene, on a job thread or on the calling thread. It touches only its own slot,
// which is what lets several of these run at once without locks.
int RunClothJob(void* userData)
{
    ClothJob& job = *static_cast<ClothJob*>(userData);
    // Cloth takes one step per frame instead of fixed steps, so accelerations are scaled by the
    // ratio of the two. With a fixed step of 0.02 and a frame time of 0.016 the factor is 1.25,
    // and gravity of -9.81 becomes about -12.26. A frame time of 0 would divide by zero, so the
    // factor is then 1.
    const float k = job.frameTime > 0 ? job.fixedStep / job.frameTime : 1.0f;
    job.slot->scene->SetGravity(job.gravity * k);
    for (PhysicsClothClient* cloth : job.slot->cloths)
        cloth->ScaleExternalAcceleration(k);
    job.slot->scene->Simulate(job.frameTime);
    job.slot->scene->FetchResults();
    for (PhysicsClothClient* cloth : job.slot->cloths)
        cloth->WriteBack();
    return 0;
}

// Used both at start-up and by RecreateScene. The main scene comes out with default gravity and no
// layer matrix; PostLoad has to run afterwards to put the manager's own values in.
void CreateScenes()
{
    // Made only when absent, so whatever is parked survives a re-creation of the main scene.
    if (!s_ParkingScene)
        s_ParkingScene.reset(new KitScene(Vector3f(0, 0, 0)));
    s_MainScene.reset(new KitScene(Vector3f(0, -9.81f, 0)));
    // Contact-report groups: 0 none, 1 start and end, 2 start, end and touch.
    const uint32_t flags[3] = {0, 6, 14};
    for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t j = 0; j < 3; ++j)
            s_MainScene->SetActorGroupPairFlags(i, j, flags[i] | flags[j]);
    SizeClothScenes();
    // Layers double as the kit's collision groups, so ApplyLayerMatrix writes this pair again from
    // the matrix.
    s_MainScene->SetGroupCollisionFlag(3, 3, false);
    // The report objects are statics without state, so the same ones serve each new scene and
    // outlive it.
    s_MainScene->SetTriggerReport(&s_TriggerMessage);
    s_MainScene->SetContactReport(&s_ContactMessage);
    InstallJointBreakReport(*s_MainScene);
}

void AppendHit(const KitRaycastHit& in, RaycastHitRecord& out)
{
    out.point = in.point;
    out.normal = in.normal;
    out.faceIndex = in.faceIndex;
    out.distance = in.distance;
    out.barycentric = Vector2f(in.u, in.v);
    // The shape's user data is the collider it was made for. The record keeps a plain pointer,
    // which is good only as long as that collider lives.
    out.collider = static_cast<Collider*>(in.shape->userData);
}

float RayLength(float maxDistance)
{
    // The kit is given a finite length; scripts pass infinity for an unlimited ray.
    return maxDistance == kInfinity ? kLargestFloat : maxDistance;
}

float SweepLength(float maxDistance)
{
    // Sweeps need a much smaller limit than rays. The length is multiplied into a motion vector,
    // and with the largest float the squares of its components would overflow to infinity.
    return maxDistance == kInfinity ? 1e6f : maxDistance;
}

Korva::GameObject* GameObjectOf(Korva::Component* c)
{
    return c ? c->GetGameObjectPtr() : nullptr;
}

void Send(Korva::Component* target, const MessageRecord& message, MessageArgument& argument)
{
    if (Korva::GameObject* go = GameObjectOf(target))
        go->SendMessageToComponents(message, argument);
}
} // namespace

namespace
{
TerrainRaycastTexCoordHook s_TerrainRaycastTexCoord = nullptr;
}

void SetTerrainRaycastTexCoordHook(TerrainRaycastTexCoordHook hook)
{
    s_TerrainRaycastTexCoord = hook;
}

// Gives the texture coordinate of a raycast hit by blending those of the hit triangle's corners.
// The terrain hook is asked first; after that only a mesh collider with a mesh can answer, and
// each failure yields (0, 0).
Vector2f CalculateRaycastTexCoord(Collider* collider, const Vector2f& uv, const Vector3f& point, uint32_t faceIndex,
                                  int channel)
{
    Vector2f terrainCoord;
    if (s_TerrainRaycastTexCoord && s_TerrainRaycastTexCoord(collider, point, terrainCoord))
        return terrainCoord;
    MeshCollider* meshCollider = CastToClass<MeshCollider>(collider);
    Mesh* mesh = meshCollider ? meshCollider->GetSharedMesh().Dereference() : nullptr;
    uint32_t corners[3];
    if (!mesh || !mesh->GetTriangle(faceIndex, corners))
        return Vector2f(0, 0);
    const uint32_t channels = mesh->GetAvailableChannels();
    int set = -1;
    // The second set is used only when it is asked for and present. Otherwise the first set
    // answers, so a request for channel 1 on a mesh with a single set still gets a coordinate.
    if (channel == 1 && (channels & (1u << kShaderChannelTexCoord1)))
        set = 1;
    else if (channels & (1u << kShaderChannelTexCoord0))
        set = 0;
    const uint32_t count = mesh->GetVertexCount();
    // The triangle's indices are checked against the vertex count because they index the array
    // filled below.
    if (set < 0 || corners[0] >= count || corners[1] >= count || corners[2] >= count)
        return Vector2f(0, 0);
    // The whole coordinate set is copied out for one hit, so the cost grows with the mesh's vertex
    // count and not with the triangle.
    std::vector<Vector2f> coords(count);
    mesh->GetUV(set, coords.data());
    const Vector2f& a = coords[corners[0]];
    const Vector2f& b = coords[corners[1]];
    const Vector2f& c = coords[corners[2]];
    // The weights of the three corners add up to 1. For uv (0.25, 0.5) the first corner gets 0.25,
    // the second 0.25 and the third 0.5; uv (0, 0) is exactly the first corner.
    const float w = 1.0f - uv.x - uv.y;
    return Vector2f(a.x * w + b.x * uv.x + c.x * uv.y, a.y * w + b.y * uv.x + c.y * uv.y);
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetGameManagerOrNull(kPhysicsManager));
}

KitScene* GetPhysicsMainScene()
{
    return s_MainScene.get();
}

KitScene* GetPhysicsParkingScene()
{
    return s_ParkingScene.get();
}

PhysicsKitSettings* GetPhysicsKitSettings()
{
    return s_KitSettings.get();
}

PhysicsManager::PhysicsManager(MemLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(0, -9.81f, 0)
{
    for (uint32_t& word : m_LayerCollisionMatrix)
        word = 0xFFFFFFFFu;
    // The kit settings exist only once InitializePhysics has run; a manager built earlier leaves
    // the setting alone.
    if (s_KitSettings)
        s_KitSettings->minPenetrationForPenalty = 0.01f;
    UpdateDefaultMaterial();
}

PhysicsManager::~PhysicsManager() = default;

namespace
{
// Every material's kit material lives in the main scene: it is dropped with
// the scene and made again in the next one.
void ForgetKitMaterials()
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindObjectsOfClass(PhysicMaterial::GetClassIDStatic(), &materials, false);
    for (Object* o : materials)
        static_cast<PhysicMaterial*>(o)->ForgetKitMaterial();
}

void RemakeKitMaterials()
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindObjectsOfClass(PhysicMaterial::GetClassIDStatic(), &materials, false);
    for (Object* o : materials)
        o->PostLoad(0);
}
} // namespace

void PhysicsManager::InitializePhysics()
{
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    CreatePhysicsRaycastService();
    CreatePhysicsModuleEntry();
    // Meshes cook their shared kit meshes through this module.
    InstallMeshCollisionCooking();
    // Settings come before the scenes, and the scenes before the character controller manager.
    // CleanupPhysics takes them down the other way round.
    s_KitSettings.reset(new PhysicsKitSettings);
    CreateScenes();
    CreateCharacterControllerManager();
    // The main scene is renewed once a level's objects are gone, when it is most likely to be
    // empty.
    AddAfterDestroyWorldCallback(&PhysicsManager::RecreateScene);
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // The hooks are how the player loop reaches physics. Within a frame the poses are reset before
    // the fixed steps, interpolated after them, and the cloths are stepped before rendering.
    hooks.physicsFixedStep = &PhysicsManager::FixedUpdate;
    hooks.physicsWhilePaused = &PhysicsManager::ZeroTimeScaleUpdate;
    hooks.physicsAfterFixedSteps = &PhysicsManager::InterpolatePoses;
    hooks.physicsBeforeFixedSteps = &PhysicsManager::ResetInterpolatedPoses;
    hooks.physicsBeforeRender = &PhysicsManager::UpdateClothScenes;
}

void PhysicsManager::CleanupPhysics()
{
    ReleasePhysicsRaycastService();
    ReleasePhysicsModuleEntry();
    RemoveAfterDestroyWorldCallback(&PhysicsManager::RecreateScene);
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // Cleared only while the hooks still point here, so another owner's hooks stay in place. The
    // fixed-step hook stands for the whole group, which InitializePhysics sets together.
    if (hooks.physicsFixedStep == &PhysicsManager::FixedUpdate)
    {
        hooks.physicsFixedStep = nullptr;
        hooks.physicsWhilePaused = nullptr;
        hooks.physicsAfterFixedSteps = nullptr;
        hooks.physicsBeforeFixedSteps = nullptr;
        hooks.physicsBeforeRender = nullptr;
    }
    // Cloths still alive keep their settings; their kit cloths are freed
    // with their scenes, so they are released first.
    dynamic_array<Object*> cloths(kMemTempAlloc);
    FindObjectsOfClass(Korva::Cloth::GetClassIDStatic(), &cloths, false);
    for (Object* o : cloths)
        static_cast<Korva::Cloth*>(o)->Release();
    // Colliders still alive keep their settings; their shapes go with the
    // scene, so they are detached first.
    dynamic_array<Object*> colliders(kMemTempAlloc);
    FindObjectsOfClass(Collider::GetClassIDStatic(), &colliders, false);
    for (Object* o : colliders)
        static_cast<Collider*>(o)->ReleaseShape();
    // The order matters from here on: joints let go before the bodies they connect, and bodies
    // give up their actors while the scene that holds them still exists.
    dynamic_array<Object*> joints(kMemTempAlloc);
    FindObjectsOfClass(Korva::Joint::GetClassIDStatic(), &joints, false);
    for (Object* o : joints)
        static_cast<Korva::Joint*>(o)->ReleaseKitJoint();
    dynamic_array<Object*> bodies(kMemTempAlloc);
    FindObjectsOfClass(Rigidbody::GetClassIDStatic(), &bodies, false);
    for (Object* o : bodies)
        static_cast<Rigidbody*>(o)->ReleaseActor(false);
    DestroyCharacterControllerManager();
    // The materials themselves stay alive; with their index forgotten they ask for a new kit
    // material when a scene exists again.
    ForgetKitMaterials();
    s_ClothScenes.clear();
    s_MainScene.reset();
    s_ParkingScene.reset();
    s_KitSettings.reset();
    RemoveMeshCollisionCooking();
}

void PhysicsManager::Reset()
{
    GlobalGameManager::Reset();
    m_Gravity = Vector3f(0, -9.81f, 0);
    for (uint32_t& word : m_LayerCollisionMatrix)
        word = 0xFFFFFFFFu;
    m_SolverIterationCount = 6;
    if (s_KitSettings)
        s_KitSettings->minPenetrationForPenalty = 0.01f;
    // The cloth scenes' smoothing starts again from the next frame's time.
    s_SmoothedClothFrameTime = 0.0f;
}

// Pushes the loaded values into the main scene. RecreateScene calls it as well, as a new scene
// starts with default gravity and without the layer matrix.
void PhysicsManager::PostLoad(int mode)
{
    GlobalGameManager::PostLoad(mode);
    if (!s_MainScene)
        return;
    s_MainScene->SetGravity(m_Gravity);
    ApplyLayerMatrix();
    // Material 0 of the scene is shared, so only the registered manager may write it; a second
    // instance that is being loaded must not.
    if (GetPhysicsManagerPtr() == this)
        UpdateDefaultMaterial();
}

void PhysicsManager::SetDefaultMaterial(PPtr<Object> material)
{
    m_DefaultMaterial = material;
    UpdateDefaultMaterial();
}

// Needs the main scene; PostLoad checks for it. Only the half of the matrix with j at or above i
// is read, so both halves must agree, which IgnoreLayerCollision sees to by changing both bits.
void PhysicsManager::ApplyLayerMatrix()
{
    // Bit j of word i tells whether layers i and j collide. With word 8 equal to 0xFFFFFBFF, bit
    // 10 is clear and layers 8 and 10 pass through each other.
    for (uint32_t i = 0; i < 32; ++i)
        for (uint32_t j = i; j < 32; ++j)
            s_MainScene->SetGroupCollisionFlag(i, j, (m_LayerCollisionMatrix[i] >> j) & 1);
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // Setting the same gravity again returns here and wakes nothing.
    if (gravity == m_Gravity)
        return;
    m_Gravity = gravity;
    if (!s_MainScene)
        return;
    s_MainScene->SetGravity(gravity);
    // Sleeping bodies aren't moved by the step, so without a wake-up a resting body would ignore
    // the new gravity until something touched it.
    for (int i = 0; i < s_MainScene->GetActorCount(); ++i)
        if (s_MainScene->GetActor(i)->IsDynamic())
            s_MainScene->GetActor(i)->WakeUp(0.4f);
}

void PhysicsManager::SetSolverIterationCount(int count)
{
    // Held within 1 to 100: 0 becomes 1 and 250 becomes 100. Without kit settings the call changes
    // nothing.
    if (s_KitSettings)
        m_SolverIterationCount = count < 1 ? 1 : count > 100 ? 100 : count;
}

float PhysicsManager::GetMinPenetrationForPenalty() const
{
    return s_KitSettings ? s_KitSettings->minPenetrationForPenalty : 1.0f;
}
void PhysicsManager::SetMinPenetrationForPenalty(float value)
{
    if (s_KitSettings)
        s_KitSettings->minPenetrationForPenalty = value;
}
float PhysicsManager::GetSleepVelocity() const
{
    // The kit keeps the square of the velocity, so the setter squares and the getter takes the
    // root: 0.15 is stored as 0.0225. A negative value therefore reads back as positive. Without
    // settings a fixed default is returned.
    return s_KitSettings ? std::sqrt(s_KitSettings->sleepVelocitySquared) : 0.15f;
}
void PhysicsManager::SetSleepVelocity(float value)
{
    if (s_KitSettings)
        s_KitSettings->sleepVelocitySquared = value * value;
}
float PhysicsManager::GetSleepAngularVelocity() const
{
    return s_KitSettings ? std::sqrt(s_KitSettings->sleepAngularVelocitySquared) : 0.14f;
}
void PhysicsManager::SetSleepAngularVelocity(float value)
{
    if (s_KitSettings)
        s_KitSettings->sleepAngularVelocitySquared = value * value;
}
float PhysicsManager::GetBounceThreshold() const
{
    // The kit holds the threshold with its sign turned: a script's 2 is stored as -2 and turned
    // back here.
    return s_KitSettings ? -s_KitSettings->negatedBounceThreshold : 2.0f;
}
void PhysicsManager::SetBounceThreshold(float value)
{
    if (s_KitSettings)
        s_KitSettings->negatedBounceThreshold = -value;
}
float PhysicsManager::GetMaxAngularVelocity() const
{
    return s_KitSettings ? s_KitSettings->maxAngularVelocity : 7.0f;
}
void PhysicsManager::SetMaxAngularVelocity(float value)
{
    if (s_KitSettings)
        s_KitSettings->maxAngularVelocity = value;
}

// Works on the shapes and not on the colliders, so both colliders must have a shape at the time of
// the call; otherwise it logs an error and changes nothing.
void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    if (!a.GetShape() || !b.GetShape() || !s_MainScene)
    {
        ErrorString("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision");
        return;
    }
    s_MainScene->SetShapePairIgnored(*a.GetShape(), *b.GetShape(), ignore);
}

namespace
{
// Layers index a 32-word matrix and shift a 32-bit word, so 0 to 31 are accepted. Anything else
// logs an error, and the callers then do nothing.
bool CheckLayers(int layer1, int layer2)
{
    if (layer1 >= 0 && layer1 < 32 && layer2 >= 0 && layer2 < 32)
        return true;
    char message[64];
    std::snprintf(message, sizeof(message), "layer numbers must be between 0 and %d", 32);
    ErrorString(message);
    return false;
}
} // namespace

void PhysicsManager::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (!CheckLayers(layer1, layer2))
        return;
    if (ignore)
    {
        // Both halves of the matrix change together. Ignoring layers 8 and 10 clears bit 10 of
        // word 8 and bit 8 of word 10; with two equal layers both lines touch the same bit.
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
    // The running scene is told at once, and only about this pair. Without a scene the matrix
    // keeps the choice until PostLoad applies it.
    if (s_MainScene)
        s_MainScene->SetGroupCollisionFlag(uint32_t(layer1), uint32_t(layer2), !ignore);
}

bool PhysicsManager::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (!CheckLayers(layer1, layer2))
        return false;
    // The answer comes from the scene and not from the matrix, so without a scene it is false
    // whatever the matrix says.
    return s_MainScene ? !s_MainScene->GetGroupCollisionFlag(uint32_t(layer1), uint32_t(layer2)) : false;
}

// Looks the material up again and writes its values, or built-in ones, into the scene's material
// 0. The cached pointer is refreshed even without a scene, and is null when the reference is empty
// or names an object of another class.
void PhysicsManager::UpdateDefaultMaterial()
{
    m_DefaultMaterialPtr = CastToClass<PhysicMaterial>(ObjectFromInstanceID(m_DefaultMaterial.GetInstanceID()));
    if (!s_MainScene)
        return;
    if (m_DefaultMaterialPtr)
    {
        m_DefaultMaterialPtr->CopyToDefaultMaterial();
        return;
    }
    KitMaterial material;
    material.dynamicFriction = 0.6f;
    material.staticFriction = 0.6f;
    material.restitution = 0.0f;
    s_MainScene->SetMaterial(0, material);
}

// Finds the closest hit. When it returns false, the hit record is left as the caller passed it.
bool PhysicsManager::Raycast(const PhysicsRay& ray, float maxDistance, RaycastHitRecord& hit, int layerMask)
{
    KitRaycastHit kit;
    if (!s_MainScene ||
        !s_MainScene->RaycastClosest(ray.origin, ray.direction, RayLength(maxDistance), uint32_t(layerMask), kit))
        return false;
    AppendHit(kit, hit);
    return true;
}

bool PhysicsManager::RaycastTest(const PhysicsRay& ray, float maxDistance, int layerMask)
{
    return s_MainScene &&
           s_MainScene->RaycastAny(ray.origin, ray.direction, RayLength(maxDistance), uint32_t(layerMask));
}

const std::vector<RaycastHitRecord>& PhysicsManager::RaycastAll(const PhysicsRay& ray, float maxDistance, int layerMask)
{
    // The results are kept in statics to reuse their memory. The returned reference holds until
    // the next call, which overwrites it, so a caller that raycasts again while reading must copy
    // first.
    static std::vector<RaycastHitRecord> s_Hits;
    static std::vector<KitRaycastHit> s_KitHits;
    s_Hits.clear();
    s_KitHits.clear();
    if (s_MainScene)
        s_MainScene->RaycastAll(ray.origin, ray.direction, RayLength(maxDistance), uint32_t(layerMask), s_KitHits);
    s_Hits.resize(s_KitHits.size());
    for (size_t i = 0; i < s_KitHits.size(); ++i)
        AppendHit(s_KitHits[i], s_Hits[i]);
    return s_Hits;
}

bool PhysicsManager::CapsuleCast(const Vector3f& p0, const Vector3f& p1, float radius, const Vector3f& direction,
                                 float maxDistance, RaycastHitRecord& hit, int layerMask)
{
    if (!s_MainScene)
        return false;
    const float distance = SweepLength(maxDistance);
    std::vector<KitRaycastHit> hits;
    // The sweep takes a motion vector instead of a direction and a length, and reports the
    // distance as a fraction of that motion.
    s_MainScene->CapsuleSweep(p0, p1, radius, direction * distance, uint32_t(layerMask), 128, hits);
    if (hits.empty())
        return false;
    AppendHit(hits.front(), hit);
    // Turns the fraction back into a length: with a distance of 50, a hit at 0.2 lies 10 along the
    // sweep.
    hit.distance = hits.front().distance * distance;
    // A capsule sweep has no use for barycentric coordinates, so the values copied by AppendHit
    // are cleared.
    hit.barycentric = Vector2f(0, 0);
    return true;
}

const std::vector<RaycastHitRecord>& PhysicsManager::CapsuleCastAll(const Vector3f& p0, const Vector3f& p1,
                                                                    float radius, const Vector3f& direction,
                                                                    float maxDistance, int layerMask)
{
    // A list apart from that of RaycastAll, so the two don't disturb each other; a second capsule
    // cast does overwrite the first one's results.
    static std::vector<RaycastHitRecord> s_Hits;
    s_Hits.clear();
    if (!s_MainScene)
        return s_Hits;
    const float distance = SweepLength(maxDistance);
    std::vector<KitRaycastHit> hits;
    s_MainScene->CapsuleSweep(p0, p1, radius, direction * distance, uint32_t(layerMask), 128, hits);
    s_Hits.resize(hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
    {
        AppendHit(hits[i], s_Hits[i]);
        s_Hits[i].distance = hits[i].distance * distance;
        s_Hits[i].barycentric = Vector2f(0, 0);
    }
    return s_Hits;
}

const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& centre, float radius, int layerMask)
{
    m_OverlapResults.clear();
    if (!s_MainScene)
        return m_OverlapResults;
    std::vector<KitShape*> shapes;
    s_MainScene->OverlapSphere(centre, radius, uint32_t(layerMask), shapes);
    // Shapes that carry no collider are left out. The list belongs to the manager and is refilled
    // by the next call.
    for (KitShape* shape : shapes)
        if (shape->userData)
            m_OverlapResults.push_back(static_cast<Collider*>(shape->userData));
    return m_OverlapResults;
}

bool PhysicsManager::CheckSphere(const Vector3f& centre, float radius, int layerMask)
{
    return s_MainScene && s_MainScene->CheckSphere(centre, radius, uint32_t(layerMask));
}

bool PhysicsManager::CheckCapsule(const Vector3f& p0, const Vector3f& p1, float radius, int layerMask)
{
    return s_MainScene && s_MainScene->CheckCapsule(p0, p1, radius, uint32_t(layerMask));
}

void PhysicsManager::SuspendTransformChanges()
{
    // A plain flag and not a count: after a nested pair the inner resume switches changes on again
    // for the outer one too.
    m_TransformSync = false;
}

void PhysicsManager::ResumeTransformChanges()
{
    m_TransformSync = true;
}

// Sends the records gathered during the step: triggers first, then contacts, then broken joints.
// It runs after the results are fetched, so handlers may use the scene freely.
void PhysicsManager::DispatchReports()
{
    // Scripts may not destroy objects at once while the records that name
    // them are being sent; their destruction waits.
    const bool wasForbidden = IsImmediateDestroyForbidden();
    SetImmediateDestroyForbidden(true);
    // The other collider goes with each trigger message; B(C) is the
    // collider's body when it has one, else the collider itself.
    std::vector<TriggerRecord> triggers;
    // The list is swapped out before sending. A handler that causes new reports fills the
    // manager's emptied list, which waits for the next dispatch, and the loop's iterators stay
    // valid.
    triggers.swap(m_TriggerReports);
    for (const TriggerRecord& r : triggers)
    {
        const MessageRecord& message = r.status == kKitTriggerLeave   ? kTriggerExit
                                       : r.status == kKitTriggerEnter ? kTriggerEnter
                                                                      : kTriggerStay;
        Korva::Component* bodyOfOther = r.other->GetAttachedRigidbody()
                                            ? reinterpret_cast<Korva::Component*>(r.other->GetAttachedRigidbody())
                                            : r.other;
        Korva::Component* bodyOfTrigger = r.trigger->GetAttachedRigidbody()
                                              ? reinterpret_cast<Korva::Component*>(r.trigger->GetAttachedRigidbody())
                                              : r.trigger;
        MessageArgument withOther = MessageArgument::FromObject(r.other, Collider::GetClassIDStatic());
        MessageArgument withTrigger = MessageArgument::FromObject(r.trigger, Collider::GetClassIDStatic());
        // Take a zone trigger and a crate whose body sits on the root with its collider on a
        // child. The zone hears of the child collider, and the crate's root hears of the zone.
        Send(r.trigger, message, withOther);
        Send(bodyOfOther, message, withTrigger);
        // The child that holds the other collider hears of it only when it is a trigger itself and
        // its body is on another object; with both on one object the message above has already
        // reached it.
        if (GameObjectOf(r.other) != GameObjectOf(bodyOfOther) && r.other->GetIsTrigger())
            Send(r.other, message, withTrigger);
        // The trigger's body gets its own message only when it sits on a different object, so no
        // object receives the same one twice through its trigger.
        if (GameObjectOf(bodyOfTrigger) != GameObjectOf(r.trigger))
            Send(bodyOfTrigger, message, withOther);
    }

    std::vector<CollisionRecord> contacts;
    contacts.swap(m_ContactReports);
    const struct
    {
        int bit;
        const MessageRecord* message;
    } kinds[3] = {{kKitTouchStart, &kCollisionEnter}, {kKitTouchEnd, &kCollisionExit}, {kKitTouch, &kCollisionStay}};
    for (CollisionRecord& r : contacts)
        for (const auto& kind : kinds)
        {
            // The events are a bit set, so one record can lead to several kinds of message, in the
            // order enter, exit, stay.
            if (!(r.events & kind.bit))
                continue;
            for (int side = 0; side < 2; ++side)
            {
                // Both sides share one record. The flag tells the reader which side is its own, so
                // it must be set before each send.
                r.swapped = side == 1;
                Korva::Component* body = reinterpret_cast<Korva::Component*>(side ? r.rigidbody1 : r.rigidbody0);
                Korva::Component* target = body ? body : (side ? r.collider1 : r.collider0);
                // The message carries the address of the record itself, which lives only until
                // this function returns; a handler that wants to keep it must copy.
                MessageArgument argument(kCollisionParameter, reinterpret_cast<intptr_t>(&r));
                Send(target, *kind.message, argument);
            }
        }

    // A broken joint's object hears of it while active, then the joint goes
    // at once (the only destruction allowed here).
    std::vector<JointBreakRecord> breaks;
    breaks.swap(m_JointBreakReports);
    for (const JointBreakRecord& r : breaks)
    {
        // Joints are recorded by instance ID and not by pointer, because the handlers run above
        // may already have removed one; then the lookup gives null and the record is skipped.
        Korva::Component* joint = CastToClass<Korva::Component>(FindObjectLocked(r.jointInstanceID));
        if (!joint)
            continue;
        if (Korva::GameObject* go = joint->GetGameObjectPtr())
            if (go->IsActiveInHierarchy())
            {
                // A float argument travels as its bits in the value word.
                int32_t bits = 0;
                std::memcpy(&bits, &r.breakForce, sizeof(bits));
                MessageArgument force(kFloatParameter, intptr_t(bits));
                go->SendMessageToComponents(kJointBreak, force);
            }
        // Looked up once more, since the break handler may have removed the joint. An inactive
        // object gets no message, but its joint is still destroyed.
        joint = CastToClass<Korva::Component>(FindObjectLocked(r.jointInstanceID));
        if (joint && joint->GetGameObjectPtr())
        {
            SetImmediateDestroyForbidden(false);
            DestroyObjectChecked(joint, false);
            SetImmediateDestroyForbidden(true);
        }
    }
    // Puts back the state found on entry instead of clearing it, so a caller that had already
    // forbidden destruction keeps that.
    SetImmediateDestroyForbidden(wasForbidden);
}

// Files a body under its depth so that FixedUpdate writes parents first. Depths of 63 and more
// share the last bucket, where parent and child are no longer kept in order, hence the error; a
// negative depth goes to bucket 0.
void SetRigidbodyDepth(int depth, RigidbodyListNode& node)
{
    if (depth >= 63)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = 63;
    }
    node.InsertBefore(s_DepthBuckets[depth < 0 ? 0 : depth]);
}

void AddInterpolationNode(InterpolationNode& node)
{
    node.link.InsertBefore(s_Interpolated);
}

namespace
{
template <class F> void ForEachInterpolated(F f)
{
    for (RigidbodyListNode* n = s_Interpolated.next; n != &s_Interpolated;)
    {
        // The next node is read before the callback, so the callback may unlink the node it is
        // given. Bodies without an actor or an interpolation node are passed over.
        RigidbodyListNode* next = n->next;
        Rigidbody* body = n->owner;
        if (body && body->GetActor() && body->GetInterpolationNode())
            f(*body, *body->GetInterpolationNode());
        n = next;
    }
}

void SetTransformPose(Rigidbody& body, const Vector3f& position, const Quaternionf& rotation, bool notify)
{
    Transform& t = body.GetTransform();
    if (notify)
        t.SetPositionAndRotation(position, rotation);
    else
        t.SetPositionAndRotationSilently(position, rotation);
}
} // namespace

// Undoes the last frame's interpolation before the frame's first step.
void PhysicsManager::ResetInterpolatedPoses()
{
    ForEachInterpolated(
        [](Rigidbody& body, InterpolationNode&)
        {
            // Goes back to the kit's pose, which the last frame's drawing pose had replaced. It is
            // written silently because the body hasn't really moved: the kit already holds this
            // pose.
            if (!body.GetActor()->IsSleeping())
            {
                const KitPose pose = body.GetActor()->GetGlobalPose();
                SetTransformPose(body, pose.position, pose.rotation, false);
            }
        });
}

void PhysicsManager::FixedUpdate()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    TimeManager* time = GetTimeManagerPtr();
    if (!s_MainScene || !manager)
        return;
    ForEachInterpolated(
        [](Rigidbody& body, InterpolationNode& node)
        {
            // A skip lasts until the next step, when a fresh starting pose is taken.
            node.skip = false;
            if (body.GetInterpolation() == 1)
            {
                // This must come before Simulate: it is the pose at the start of the step, and
                // InterpolatePosesAt blends from it to the pose at the end.
                const KitPose pose = body.GetActor()->GetGlobalPose();
                node.position = pose.position;
                node.rotation = pose.rotation;
            }
        });
    s_MainScene->Simulate(time ? time->GetFixedDeltaTime() : 0.02f);
    s_MainScene->FetchResults();
    // Parents are written before children: depth bucket by depth bucket.
    manager->SuspendTransformChanges();
    for (RigidbodyListNode& bucket : s_DepthBuckets)
        for (RigidbodyListNode* n = bucket.next; n != &bucket; n = n->next)
        {
            Rigidbody* body = n->owner;
            // A sleeping body hasn't moved, and a body moved kinematically isn't driven by the
            // kit's result, so neither transform is written.
            if (!body->GetActor() || body->GetActor()->IsSleeping() || body->IsMovedKinematically())
                continue;
            const KitPose pose = body->GetActor()->GetGlobalPose();
            SetTransformPose(*body, pose.position, pose.rotation, true);
        }
    manager->ResumeTransformChanges();
    // Last, so that scripts see the poses of this step and transform changes they make are
    // followed again.
    manager->DispatchReports();
}

void PhysicsManager::InterpolatePoses()
{
    TimeManager* time = GetTimeManagerPtr();
    // Passes the time since the last fixed step, and the length of a step to measure it against.
    if (time)
        InterpolatePosesAt(float(time->GetCurTime() - time->GetFixedTime()), time->GetFixedDeltaTime());
}

void PhysicsManager::InterpolatePosesAt(float dt, float step)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!manager || s_Interpolated.next == &s_Interpolated)
        return;
    float t = step > 0 ? dt / step : 0.0f;
    // With 0.005 passed of a 0.02 step, t is 0.25: the body is drawn at three quarters of the old
    // pose and one quarter of the new. Clamping keeps a late frame from running past the new pose;
    // a step of 0 gives t = 0.
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    manager->SuspendTransformChanges();
    ForEachInterpolated(
        [&](Rigidbody& body, InterpolationNode& node)
        {
            KitActor& actor = *body.GetActor();
            if (node.skip || actor.IsSleeping())
                return;
            const KitPose current = actor.GetGlobalPose();
            // Mode 1 draws between the last two known poses, so it lags by up to one step but
            // never overshoots.
            if (body.GetInterpolation() == 1)
                SetTransformPose(body, node.position * (1 - t) + current.position * t,
                                 Slerp(node.rotation, current.rotation, t), true);
            else if (body.GetInterpolation() == 2)
            {
                // Mode 2 predicts from the current pose with the velocities. It uses dt itself and
                // not the clamped t, so a long gap carries the body further.
                const Vector3f w = actor.GetAngularVelocity();
                const float speed = Magnitude(w);
                Quaternionf increment;
                // Below this speed there is no reliable axis to divide out, so the increment keeps
                // its default value.
                if (speed > 1e-5f)
                {
                    // A quaternion holds half the angle: at 2 radians a second and a dt of 0.01, h
                    // is 0.01 and the body turns by 0.02 radians. The angular velocity is in world
                    // space, hence the increment stands to the left of the rotation below.
                    const float h = 0.5f * speed * dt;
                    const Vector3f axis = w / speed * std::sin(h);
                    increment = Quaternionf(axis.x, axis.y, axis.z, std::cos(h));
                    if (Magnitude(increment) >= 1e-5f)
                        increment = Normalize(increment);
                    else
                        increment = Quaternionf();
                }
                SetTransformPose(body, current.position + actor.GetLinearVelocity() * dt, increment * current.rotation,
                                 true);
            }
        });
    manager->ResumeTransformChanges();
}

// A step of no length while time stands still: bodies don't advance and no poses are written, but
// reports the kit makes are still delivered.
void PhysicsManager::ZeroTimeScaleUpdate()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!s_MainScene || !manager)
        return;
    s_MainScene->Simulate(0);
    s_MainScene->FetchResults();
    manager->DispatchReports();
}

void PhysicsManager::RecreateScene()
{
    // Scenes that still hold actors or cloths (kept across the load) stay.
    if (!s_MainScene || s_MainScene->GetActorCount() != 0 || KitGetClothCount(*s_MainScene) != 0)
        return;
    for (const ClothSceneSlot& slot : s_ClothScenes)
        if (!slot.cloths.empty())
            return;
    // The order is fixed: indices are forgotten while the old scene exists, then the scene is
    // replaced, then the materials are made in the new one. PostLoad comes last to restore
    // gravity, the layer matrix and material 0.
    ForgetKitMaterials();
    CreateScenes();
    RemakeKitMaterials();
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->PostLoad(0);
}

void PhysicsManager::UpdateClothScenes()
{
    TimeManager* time = GetTimeManagerPtr();
    UpdateClothScenesWith(time ? time->GetDeltaTime() : 0.0f);
}

void PhysicsManager::UpdateClothScenesWith(float deltaTime)
{
    // The first frame's time is taken as it is; later ones count for one hundredth, so a hitch
    // barely shows. After 0.020, a frame of 0.120 gives 0.0198 + 0.0012 = 0.021. This runs even
    // when there are no cloths.
    s_SmoothedClothFrameTime =
        s_SmoothedClothFrameTime == 0 ? deltaTime : 0.99f * s_SmoothedClothFrameTime + 0.01f * deltaTime;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    TimeManager* time = GetTimeManagerPtr();
    std::vector<ClothJob> jobs;
    jobs.reserve(s_ClothScenes.size());
    for (ClothSceneSlot& slot : s_ClothScenes)
    {
        if (!slot.scene)
            continue;
        if (slot.cloths.empty())
        {
            // An emptied scene is freed here and not when its last cloth leaves.
            slot.scene.reset();
            continue;
        }
        // Gravity and times are copied into the job, so the job threads never need the managers.
        jobs.push_back(ClothJob{&slot, manager ? manager->GetGravity() : Vector3f(0, -9.81f, 0),
                                time ? time->GetFixedDeltaTime() : 0.02f, s_SmoothedClothFrameTime});
    }
    if (jobs.empty())
        return;
    // The skinned cloths' renderers are skinned first: each hands its
    // vertices to its cloth; the steps write the results back into the same
    // buffers, which go up to the renderers' vertex buffers afterwards.
    std::vector<SkinnedMeshSkinTarget*> skinned;
    SkinnedMeshRenderer::SkinClothTargets(skinned);
    // One job per scene; no two jobs share a scene, and the frame waits
    // for all of them here.
    JobScheduler* scheduler = GetJobScheduler();
    // A negative group means that no jobs can be queued, and the scenes are then stepped one after
    // another on this thread.
    const int group = scheduler ? scheduler->ClaimGroup(int(jobs.size())) : -1;
    if (group < 0)
        for (ClothJob& job : jobs)
            RunClothJob(&job);
    else
    {
        for (ClothJob& job : jobs)
            if (!scheduler->AddJob(group, &RunClothJob, &job, nullptr))
                RunClothJob(&job);
        // The jobs point into the local vector, so this wait must come before the function
        // returns, and before the upload reads what the jobs wrote.
        scheduler->CompleteGroup(group);
    }
    UploadClothVertices(skinned);
}

// Picks a scene for a cloth. A slot without a scene is preferred, so cloths spread over all slots
// first; after that the scene with the fewest particles wins. Null means that there are no slots,
// as before InitializePhysics. The cloth must be taken out with ReleaseClothFromScene before it
// dies, because the slot keeps a plain pointer.
KitScene* PhysicsManager::AcquireClothScene(PhysicsClothClient& cloth)
{
    ClothSceneSlot* best = nullptr;
    int bestCount = 0;
    for (ClothSceneSlot& slot : s_ClothScenes)
    {
        if (!slot.scene)
        {
            // This gravity is only a starting value, as RunClothJob sets it before each step.
            slot.scene.reset(new KitScene(Vector3f(0, -9.81f, 0)));
            if (slot.cloths.empty())
            {
                best = &slot;
                break;
            }
        }
        int count = 0;
        for (const PhysicsClothClient* c : slot.cloths)
            count += c->GetParticleCount();
        // Particles are counted and not cloths, because they measure the work better: one cloth of
        // 900 weighs more than three of 200, so a new cloth joins the three.
        if (!best || count < bestCount)
        {
            best = &slot;
            bestCount = count;
        }
        // Nothing can beat an empty scene, so the search ends; making a further scene would be
        // waste.
        if (count == 0)
            break;
    }
    if (!best)
        return nullptr;
    best->cloths.push_back(&cloth);
    return best->scene.get();
}

void PhysicsManager::ReleaseClothFromScene(PhysicsClothClient& cloth)
{
    // A cloth sits in one slot, but which one isn't recorded, so all are searched; a cloth that is
    // in none changes nothing. The scene itself stays until the next UpdateClothScenesWith.
    for (ClothSceneSlot& slot : s_ClothScenes)
        slot.cloths.erase(std::remove(slot.cloths.begin(), slot.cloths.end(), &cloth), slot.cloths.end());
}

size_t PhysicsManager::GetClothSceneSlotCount()
{
    return s_ClothScenes.size();
}

float PhysicsManager::GetSmoothedClothFrameTime()
{
    return s_SmoothedClothFrameTime;
}
