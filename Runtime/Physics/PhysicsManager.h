#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

class Collider;
class PhysicMaterial;
class Rigidbody;
struct RigidbodyListNode;
struct InterpolationNode;

// A query ray: the direction is expected to be of unit length.
struct PhysicsRay
{
    Vector3f origin;
    Vector3f direction;
};

// The 44-byte hit record, laid out as the scripts' hit value on the 32-bit
// target; here the collider word is pointer-sized, and the scripts' record
// is laid out from the runtime (the bindings copy field by field).
struct RaycastHitRecord
{
    Vector3f point = Vector3f(0, 0, 0);
    Vector3f normal = Vector3f(0, 0, 0);
    uint32_t faceIndex = 0;
    float distance = 0.0f;
    Vector2f barycentric = Vector2f(0, 0);
    Collider* collider = nullptr;
};

// The trigger and collision records the kit's reports become; the
// dispatch sends them as engine messages after each step.
struct TriggerRecord
{
    int status;
    Collider* trigger;
    Collider* other;
};

struct CollisionContactPoint
{
    Collider* collider0;
    Collider* collider1;
    Vector3f point;
    Vector3f normal;
};

struct CollisionRecord
{
    int events = 0;
    bool swapped = false;
    Rigidbody* rigidbody0 = nullptr;
    Rigidbody* rigidbody1 = nullptr;
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    Vector3f normalForce = Vector3f(0, 0, 0);
    Vector3f frictionForce = Vector3f(0, 0, 0);
    Vector3f relativeVelocity = Vector3f(0, 0, 0);
    std::vector<CollisionContactPoint> points;
};

// A broken joint: the kit's breaking force and the engine joint's id.
struct JointBreakRecord
{
    float breakForce;
    int32_t jointInstanceID;
};

// What a cloth gives the manager's per-frame cloth scenes: its kit particle
// count (scenes are filled evenly), the step's scaling of its external
// acceleration, and the write-back of its simulated vertices.
class PhysicsClothClient
{
public:
    virtual ~PhysicsClothClient() = default;
    virtual int GetParticleCount() const = 0;
    virtual void ScaleExternalAcceleration(float factor) = 0;
    virtual void WriteBack() = 0;
};

// The global manager of 3D physics: the settings, the layer collision
// matrix and the queries; the module owns the kit's scenes.
class PhysicsManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager, 55, "PhysicsManager", false)
public:
    PhysicsManager(MemLabel label, ObjectCreationMode mode);
    ~PhysicsManager() override;
    DECLARE_OBJECT_SERIALIZE()

    // Module start-up and shutdown (the class's initialise and clean-up).
    static void InitializePhysics();
    static void CleanupPhysics();

    // The player-loop hooks and the level-load callback.
    static void ResetInterpolatedPoses();
    static void FixedUpdate();
    static void InterpolatePoses();
    // The interpolation of the frame, dt seconds after the last fixed step
    // of length step.
    static void InterpolatePosesAt(float dt, float step);
    static void ZeroTimeScaleUpdate();
    static void UpdateClothScenes();
    // The frame step of UpdateClothScenes with a given frame time.
    static void UpdateClothScenesWith(float deltaTime);
    static void RecreateScene();

    // Cloth scenes: a new cloth takes the least filled one (an empty entry
    // gets a new scene); a scene whose last cloth left is released at the
    // next frame.
    static KitScene* AcquireClothScene(PhysicsClothClient& cloth);
    static void ReleaseClothFromScene(PhysicsClothClient& cloth);
    static size_t GetClothSceneSlotCount();
    static float GetSmoothedClothFrameTime();

    void Reset() override;
    void PostLoad(int mode) override;

    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool value) { m_RaycastsHitTriggers = value; }
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    void SetSolverIterationCount(int count);
    float GetMinPenetrationForPenalty() const;
    void SetMinPenetrationForPenalty(float value);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float value);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float value);
    float GetBounceThreshold() const;
    void SetBounceThreshold(float value);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float value);
    bool IsTransformSyncing() const { return m_TransformSync; }

    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    uint32_t GetLayerCollisionMask(int layer) const { return m_LayerCollisionMatrix[layer & 31]; }
    void UpdateDefaultMaterial();
    PPtr<Object> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<Object> material);
    // The resolved default material; null when it names none.
    PhysicMaterial* GetDefaultMaterialPtr() const { return m_DefaultMaterialPtr; }

    // Queries against the main scene.
    bool Raycast(const PhysicsRay& ray, float maxDistance, RaycastHitRecord& hit, int layerMask);
    bool RaycastTest(const PhysicsRay& ray, float maxDistance, int layerMask);
    const std::vector<RaycastHitRecord>& RaycastAll(const PhysicsRay& ray, float maxDistance, int layerMask);
    bool CapsuleCast(const Vector3f& p0, const Vector3f& p1, float radius, const Vector3f& direction, float maxDistance,
                     RaycastHitRecord& hit, int layerMask);
    const std::vector<RaycastHitRecord>& CapsuleCastAll(const Vector3f& p0, const Vector3f& p1, float radius,
                                                        const Vector3f& direction, float maxDistance, int layerMask);
    const std::vector<Collider*>& OverlapSphere(const Vector3f& centre, float radius, int layerMask);
    bool CheckSphere(const Vector3f& centre, float radius, int layerMask);
    bool CheckCapsule(const Vector3f& p0, const Vector3f& p1, float radius, int layerMask);

    // The report lists and their dispatch as engine messages.
    std::vector<TriggerRecord>& GetTriggerReports() { return m_TriggerReports; }
    std::vector<CollisionRecord>& GetContactReports() { return m_ContactReports; }
    std::vector<JointBreakRecord>& GetJointBreakReports() { return m_JointBreakReports; }
    void DispatchReports();

    // Transform-change handling of the collider classes is off while the
    // manager writes simulated poses into transforms.
    void SuspendTransformChanges();
    void ResumeTransformChanges();

private:
    void ApplyLayerMatrix();

    Vector3f m_Gravity;
    bool m_RaycastsHitTriggers = true;
    bool m_TransformSync = true;
    PPtr<Object> m_DefaultMaterial;
    PhysicMaterial* m_DefaultMaterialPtr = nullptr;
    std::vector<Collider*> m_OverlapResults;
    std::vector<TriggerRecord> m_TriggerReports;
    std::vector<CollisionRecord> m_ContactReports;
    std::vector<JointBreakRecord> m_JointBreakReports;
    int m_SolverIterationCount = 6;
    std::vector<int> m_ColliderClasses;
    uint32_t m_LayerCollisionMatrix[32];
};

// The texture coordinate of a hit: on a mesh collider the hit triangle's
// coordinates of set `channel` (1 the second set when the mesh has it, else
// the first) weighted by the barycentric (u, v); (0, 0) elsewhere.
Vector2f CalculateRaycastTexCoord(Collider* collider, const Vector2f& uv, const Vector3f& point, uint32_t faceIndex,
                                  int channel);
// The terrain module's answer for its own colliders (true when the collider
// is a terrain collider; out then holds the coordinate).
typedef bool (*TerrainRaycastTexCoordHook)(Collider* collider, const Vector3f& point, Vector2f& out);
void SetTerrainRaycastTexCoordHook(TerrainRaycastTexCoordHook hook);

PhysicsManager* GetPhysicsManagerPtr();
// The module's scenes; null while physics is not running.
KitScene* GetPhysicsMainScene();
KitScene* GetPhysicsParkingScene();

// The kit's global settings, kept by the module for the whole run.
struct PhysicsKitSettings
{
    float minPenetrationForPenalty = 0.01f;
    float sleepVelocitySquared = 0.15f * 0.15f;
    float sleepAngularVelocitySquared = 0.14f * 0.14f;
    float negatedBounceThreshold = -2.0f;
    float maxAngularVelocity = 7.0f;
};
PhysicsKitSettings* GetPhysicsKitSettings();

// Files a body's list node in the depth bucket (0..63) whose bodies are
// written back after those of every lower depth.
void SetRigidbodyDepth(int depth, RigidbodyListNode& node);
// Appends an interpolated body's node to the manager's list.
void AddInterpolationNode(InterpolationNode& node);

// Records the physics classes' registration callbacks; the module entry
// adds that recorder to the module list once per process.
void RecordPhysicsClasses();
void RegisterPhysicsClassModule();
// The module's entry object (GetPhysicsInterface), made at start-up and
// released at shutdown.
void CreatePhysicsModuleEntry();
void ReleasePhysicsModuleEntry();
// How the entry turns a collision record into the script collision; the
// scripting bindings install it.
typedef void* (*PhysicsCollisionConverter)(void* collisionRecord);
void SetPhysicsCollisionConverter(PhysicsCollisionConverter converter);
// A ray test for lens-flare occlusion: whether a collider on the layers
// blocks the ray (origin, unit direction, length).
bool PhysicsOcclusionRaycast(const Vector3f& origin, const Vector3f& direction, float length, uint32_t layerMask);

template <class TransferFunction> void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", 0x800 | 0x200000);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", 0x800);
    float bounce = GetBounceThreshold(), sleep = GetSleepVelocity(), sleepAngular = GetSleepAngularVelocity();
    float maxAngular = GetMaxAngularVelocity(), penalty = GetMinPenetrationForPenalty();
    transfer.Transfer(bounce, "m_BounceThreshold");
    transfer.Transfer(sleep, "m_SleepVelocity");
    transfer.Transfer(sleepAngular, "m_SleepAngularVelocity");
    transfer.Transfer(maxAngular, "m_MaxAngularVelocity");
    transfer.Transfer(penalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_SolverIterationCount, "m_SolverIterationCount");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    std::vector<uint32_t> matrix(m_LayerCollisionMatrix, m_LayerCollisionMatrix + 32);
    transfer.Transfer(matrix, "m_LayerCollisionMatrix", 1);
    if (transfer.IsReading())
    {
        SetBounceThreshold(bounce);
        SetSleepVelocity(sleep);
        SetSleepAngularVelocity(sleepAngular);
        SetMaxAngularVelocity(maxAngular);
        SetMinPenetrationForPenalty(penalty);
        m_SolverIterationCount = m_SolverIterationCount < 1     ? 1
                                 : m_SolverIterationCount > 100 ? 100
                                                                : m_SolverIterationCount;
        for (size_t i = 0; i < 32; ++i)
            m_LayerCollisionMatrix[i] = i < matrix.size() ? matrix[i] : 0xFFFFFFFFu;
    }
}
