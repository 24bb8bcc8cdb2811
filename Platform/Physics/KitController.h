#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Physics/PhysicsKit.h"

// Character controllers of our own over the kit's scenes: an upright capsule
// moved by sweeps that slides along what it meets, climbs steps up to its
// step offset and walkable slopes, and reports every shape it touched. The
// capsule's shape lives on a static actor of its own in the scene, so rigid
// bodies collide with it but never push it.

class KitController;
class KitControllerManager;

// Collision flags of a move: blocked sideways, above, below.
enum
{
    kKitControllerSides = 1,
    kKitControllerUp = 2,
    kKitControllerDown = 4,
};

// A world position in double precision, as the controller keeps it.
struct KitExtendedVec3
{
    double x = 0, y = 0, z = 0;
};

struct KitControllerShapeHit
{
    KitController* controller = nullptr;
    KitShape* shape = nullptr;
    KitExtendedVec3 worldPos;
    Vector3f worldNormal = Vector3f(0, 0, 0);
    Vector3f direction = Vector3f(0, 0, 0);
    float length = 0.0f;
};

// Called during a move, once for every shape the capsule touched; the
// answer (0, no action) is kept for the kit's push modes, which this layer
// does not have: touched bodies are never pushed.
class KitControllerHitReport
{
public:
    virtual ~KitControllerHitReport() = default;
    virtual int OnShapeHit(const KitControllerShapeHit& hit) = 0;
    virtual int OnControllerHit(KitController& controller, KitController& other) = 0;
};

// Where the controller library takes its memory from.
class KitUserAllocator
{
public:
    virtual ~KitUserAllocator() = default;
    virtual void* Malloc(size_t size) = 0;
    virtual void* MallocDebug(size_t size, const char* fileName, int line) = 0;
    virtual void* Realloc(void* memory, size_t size) = 0;
    virtual void Free(void* memory) = 0;
};

struct KitCapsuleControllerDesc
{
    KitExtendedVec3 position;
    int upDirection = 1;       // Y
    float slopeLimit = 0.707f; // cosine of the steepest walkable slope; 0 walks every slope
    float skinWidth = 0.1f;
    float stepOffset = 0.5f;
    float radius = 0.0f;
    float height = 0.0f; // between the end-sphere centres
    int interactionMode = 2;
    int climbingMode = 1;
    KitControllerHitReport* callback = nullptr;
    void* userData = nullptr;

    // Slope limit, step offset and skin width not negative, finite; radius
    // and height above 0.
    bool IsValid() const;
};

class KitController
{
public:
    void* userData = nullptr;

    KitActor* GetActor() const { return m_Actor; }
    KitShape* GetShape() const;
    KitScene& GetScene() const { return *m_Scene; }

    // Moves by disp against the shapes whose group bit is in activeGroups;
    // a motion shorter than minDist leaves the controller where it is.
    // The sharpness of the kit's position filter is kept: this layer's
    // filtered position is the position itself. Returns the flags.
    uint32_t Move(const Vector3f& disp, uint32_t activeGroups, float minDist, float sharpness = 1.0f);

    const KitExtendedVec3& GetPosition() const { return m_Position; }
    const KitExtendedVec3& GetFilteredPosition() const { return m_Position; }
    Vector3f GetDebugPosition() const;
    bool SetPosition(const KitExtendedVec3& position);

    float GetRadius() const { return m_Desc.radius; }
    bool SetRadius(float radius);
    float GetHeight() const { return m_Desc.height; }
    bool SetHeight(float height);
    float GetStepOffset() const { return m_Desc.stepOffset; }
    void SetStepOffset(float offset);
    float GetSlopeLimit() const { return m_Desc.slopeLimit; }
    float GetSkinWidth() const { return m_Desc.skinWidth; }
    bool GetCollision() const { return m_Collision; }
    void SetCollision(bool enabled);
    int GetInteraction() const { return m_Desc.interactionMode; }

private:
    friend class KitControllerManager;
    KitController(KitControllerManager& manager, KitScene& scene, const KitCapsuleControllerDesc& desc,
                  KitActor* actor);
    ~KitController() = default;

    // One pass of collide-and-slide along disp; returns the flags it met.
    // footY is the height of the skin-grown capsule's foot before the move;
    // a down pass clears steppedOnto when its first contact could not be
    // stood on.
    uint32_t SlidePass(Vector3f& position, const Vector3f& disp, uint32_t groups, int pass, float footY,
                       bool* standable);
    bool WalkableBeneath(const KitRaycastHit& hit, float stepHeight) const;
    uint32_t MoveOnce(Vector3f& position, const Vector3f& disp, uint32_t groups, bool climb, bool& stepFailed);
    void UpdateActorPose();

    KitControllerManager* m_Manager;
    KitScene* m_Scene;
    KitActor* m_Actor;
    KitCapsuleControllerDesc m_Desc;
    KitExtendedVec3 m_Position;
    bool m_Collision = true;
    std::vector<KitRaycastHit> m_Hits;
    // The touches of the attempt in progress, reported once the move keeps it.
    std::vector<KitControllerShapeHit> m_Pending;
};

class KitControllerManager
{
public:
    explicit KitControllerManager(KitUserAllocator& allocator);
    ~KitControllerManager();
    KitControllerManager(const KitControllerManager&) = delete;
    KitControllerManager& operator=(const KitControllerManager&) = delete;

    // Null when the description is refused.
    KitController* CreateController(KitScene& scene, const KitCapsuleControllerDesc& desc);
    void ReleaseController(KitController& controller);
    int GetNbControllers() const { return int(m_Controllers.size()); }
    KitController* GetController(int index) const { return m_Controllers[size_t(index)]; }
    // The scene may have changed since the last move: this layer sweeps
    // the live scene each time and keeps no cache to drop.
    void ReportSceneChanged() { ++m_SceneChanges; }
    int GetSceneChangeCount() const { return m_SceneChanges; }
    // The controller whose capsule is this shape, else null.
    KitController* FindControllerOfShape(const KitShape* shape) const;
    KitUserAllocator& GetAllocator() const { return *m_Allocator; }

private:
    KitUserAllocator* m_Allocator;
    std::vector<KitController*> m_Controllers;
    int m_SceneChanges = 0;
};

// Creates the manager on the allocator; release it with the function below.
KitControllerManager* KitCreateControllerManager(KitUserAllocator& allocator);
void KitReleaseControllerManager(KitControllerManager* manager);
