/*
 * Pairs an agent's saved settings with its live state in the crowd. The settings start from the
 * member initializers and pass through Transfer, while the crowd handle, the flags and the
 * destinations are left out of the stream. The navigation manager drives the object through
 * AddToCrowdSystem, UpdateState and UpdateTransform, and m_Handle tells whether a crowd slot is
 * held at the moment. Plain getters answer from the members, so they work with or without a slot.
 */
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/MeshRuntime/CrowdManager.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

// A forward declaration is enough because Transform appears here only as a reference; code that
// calls into it needs the full header.
class Transform;

// The link record scripts read, laid out as theirs.
struct OffMeshLinkData
{
    int32_t valid;
    int32_t activated;
    int32_t instanceID;
    int32_t linkType;
    Vector3f startPos;
    Vector3f endPos;
};
// Four 4-byte integers and two vectors of three floats give 16 + 24 = 40 bytes. A field added,
// resized or padded stops the build here, but swapping two fields of equal size does not, so order
// has to be checked by hand against the script side.
static_assert(sizeof(OffMeshLinkData) == 40, "link record");

// Makes its game object walk on the navigation mesh through one agent slot
// of the crowd; operations that need the slot refuse while the agent is not
// placed on a mesh.
class NavMeshAgent : public Behaviour
{
    DECLARE_OBJECT_CLASS(NavMeshAgent, Behaviour, 195, "NavMeshAgent", false)
public:
    // Single bits combined in m_Flags, which is a uint8_t: 0x40 and 0x80 are the only values left
    // before the field must grow.
    enum
    {
        kUpdatePosition = 0x01,
        kUpdateRotation = 0x02,
        kWithinStoppingDistance = 0x04,
        kStopped = 0x08,
        kStoppedUpdates = 0x10,
        kDestinationSet = 0x20,
    };

    NavMeshAgent(MemLabel label, ObjectCreationMode mode);
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void ResetWithDefaults() override;

    // Guarded operations.
    bool SetDestination(const Vector3f& position);
    float GetRemainingDistance();
    int CalculatePolygonPath(const Vector3f& target, NavMeshPath& path);
    bool SetPath(const NavMeshPath& path);
    void ResetPath();
    bool DistanceToEdge(NavMeshHit& hit);
    bool Raycast(const Vector3f& target, NavMeshHit& hit);
    bool SamplePathPosition(int areaMask, float maxDistance, NavMeshHit& hit);
    void Move(const Vector3f& offset);
    void Stop(bool stopUpdates);
    void Resume();
    void CompleteOffMeshLink();
    void SetLayerCost(uint32_t layer, float cost);
    float GetLayerCost(uint32_t layer);

    // Quiet operations.
    Vector3f GetDestination() const;
    Vector3f GetPathEndPosition() const;
    bool HasPath() const;
    bool IsPathPending() const;
    bool IsPathStale() const;
    int GetPathStatus() const;
    bool IsOnOffMeshLink() const;
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetDesiredVelocity() const;
    Vector3f GetNextPosition() const;
    void SetNextPosition(const Vector3f& position);
    Vector3f GetSteeringTarget() const;
    void CopyPath(NavMeshPath& path) const;
    bool Warp(const Vector3f& position);
    void ActivateCurrentOffMeshLink(bool activated);
    bool GetCurrentOffMeshLinkData(OffMeshLinkData& data) const;
    bool GetNextOffMeshLinkData(OffMeshLinkData& data) const;

    // Setters.
    void SetRadius(float value);
    void SetHeight(float value);
    void SetSpeed(float value);
    void SetAcceleration(float value);
    void SetAngularSpeed(float value);
    void SetAvoidancePriority(int value);
    void SetObstacleAvoidanceType(int value);
    void SetAutoTraverseOffMeshLink(bool value);
    void SetAutoBraking(bool value);
    void SetWalkableMask(uint32_t mask);
    // This setter and SetAutoRepath only store the value and hand nothing to the crowd, so the new
    // value takes effect when other code next reads the member.
    void SetStoppingDistance(float value) { m_StoppingDistance = value; }
    void SetAutoRepath(bool value) { m_AutoRepath = value; }
    void SetBaseOffset(float offset);
    void SetUpdatePosition(bool on);
    void SetUpdateRotation(bool on);

    // These getters return the component's own copy of a setting, not a value read back from the
    // crowd, so they are valid while m_Handle is -1.
    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    float GetBaseOffset() const { return m_BaseOffset; }
    float GetSpeed() const { return m_Speed; }
    float GetAngularSpeed() const { return m_AngularSpeed; }
    float GetAcceleration() const { return m_Acceleration; }
    float GetStoppingDistance() const { return m_StoppingDistance; }
    int GetObstacleAvoidanceType() const { return m_ObstacleAvoidanceType; }
    int GetAvoidancePriority() const { return m_AvoidancePriority; }
    uint32_t GetWalkableMask() const { return m_WalkableMask; }
    bool GetAutoTraverseOffMeshLink() const { return m_AutoTraverseOffMeshLink; }
    bool GetAutoBraking() const { return m_AutoBraking; }
    bool GetAutoRepath() const { return m_AutoRepath; }
    bool GetUpdatePosition() const { return (m_Flags & kUpdatePosition) != 0; }
    bool GetUpdateRotation() const { return (m_Flags & kUpdateRotation) != 0; }
    uint8_t GetStateFlags() const { return m_Flags; }
    int GetCrowdHandle() const { return m_Handle; }
    // Only -1 means no slot; handle 0 counts as placed, so the handle must not be tested for
    // truth.
    bool IsPlaced() const { return m_Handle != -1; }
    // Returns a reference to the member, so a caller that keeps it sees later changes and must
    // copy the vector to hold on to the old value.
    const Vector3f& GetRequestedDestination() const { return m_RequestedDestination; }
    AgentSettings GetCrowdParameters() const;

    // Called by the navigation manager.
    void AddToCrowdSystem();
    void RemoveFromCrowdSystem();
    void OnNavMeshChanged();
    void UpdateState();
    void UpdateTransform(float deltaTime);
    void OnTransformChanged(int mask);
    void SetManagerIndex(int index) { m_ManagerIndex = index; }
    int GetManagerIndex() const { return m_ManagerIndex; }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    bool IsPlacedOrLog(const char* operation) const;
    void UpdateCrowdParameters();
    void UpdateStopping(float remaining);
    void UpdateAutoRepath(float remaining);
    void UpdateRotation(Transform& transform, float deltaTime);
    Vector3f GetBasePoint() const;
    Vector3f TransformPositionFor(const Vector3f& base) const;
    uint32_t GetCurrentPolygonMask() const;
    bool GetOffMeshLinkData(OffMeshLinkData& data, PolygonRef link) const;
    Transform& GetTransform() const;
    CrowdManager* Crowd() const;

    Vector3f m_Destination;
    Vector3f m_RequestedDestination;
    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    float m_BaseOffset = 0.0f;
    float m_Speed = 3.5f;
    float m_AngularSpeed = 120.0f;
    float m_Yaw;
    float m_Acceleration = 8.0f;
    float m_StoppingDistance = 0.0f;
    int m_Handle = -1;
    int32_t m_HeldLinkOwner = 0;
    // Independent of m_Handle: IsPlaced ignores this index, so the two -1 defaults must not be
    // taken for one another.
    int m_ManagerIndex = -1;
    PolygonRef m_TargetPolygon = PolygonRef(-1);
    int32_t m_ObstacleAvoidanceType = 4;
    // With all 32 bits set, masking against it leaves any other mask unchanged, so a new agent
    // rules out no bit.
    uint32_t m_WalkableMask = 0xFFFFFFFFu;
    int32_t m_AvoidancePriority = 50;
    bool m_AutoTraverseOffMeshLink = true;
    bool m_AutoBraking = true;
    bool m_AutoRepath = true;
    // Starts as 0x01 | 0x02 = 0x03, so GetUpdatePosition and GetUpdateRotation are true on a new
    // agent. Transfer does not carry this byte, so a change to it is not saved.
    uint8_t m_Flags = kUpdatePosition | kUpdateRotation;
};

// One body serves every transfer type, so reading and writing cannot drift apart. The order of the
// calls and the name strings form the stored layout: moving or renaming an entry changes the
// format of existing data.
template <class TransferFunction> void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    // This key has no m_ prefix, unlike its neighbours; matching it to the member name would
    // change the stored name.
    transfer.Transfer(m_AvoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    // The three bools before this take one byte each, so the stream is padded here to put m_Height
    // on an aligned offset. Another bool belongs before this call, not after it.
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}
