/*
 * Declares the obstacle component together with the carving list that cuts its shape into the
 * mesh. The two refer to each other, the record by pointer and the component by index, and
 * SetCarvingIndex keeps them matched when records move. Change flags on the component tell the
 * carving update which shapes to fetch again; GetCarveData clears them.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/MeshRuntime/NavMeshCarve.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

class NavMeshObstacle;
class Transform;

// An oriented box: half sizes in local space plus the matrix that places, turns and scales it in
// the world.
struct NavMeshCarveShape
{
    Matrix4x4f matrix;
    Vector3f extents;
};

struct NavMeshCarveObstacle
{
    NavMeshCarveShape shape;
    // World-space box around the shape as last fetched; it becomes the dirty region when the
    // obstacle moves or leaves.
    Vector3f boundsMin;
    Vector3f boundsMax;
    // Not owned; the component has to remove its record before it is destroyed.
    NavMeshObstacle* obstacle;
};

// The carving obstacles and the regions they left since the last update;
// each update restores the tiles they touched and carves them again.
class NavMeshCarving
{
public:
    int AddObstacle(NavMeshObstacle& obstacle);
    // Sets the caller's index to -1, including when it was already out of range.
    void RemoveObstacle(int& index);
    bool Update();
    int GetObstacleCount() const { return int(m_Obstacles.size()); }
    // The reference lasts only until the next add or remove, which may move records.
    const NavMeshCarveObstacle& GetObstacle(int i) const { return m_Obstacles[size_t(i)]; }
    size_t GetDirtyCount() const { return m_Dirty.size(); }

private:
    struct Bounds
    {
        Vector3f min, max;
    };
    int UpdateObstacleShapes();
    bool UpdateTiles(RuntimeNavMesh& mesh, const std::vector<uint8_t>& blob);
    int ClassifyTile(const Vector3f& tileMin, const Vector3f& tileMax, std::vector<CarveObstacleShape>& hits) const;

    std::vector<NavMeshCarveObstacle> m_Obstacles;
    // Emptied after each completed tile pass.
    std::vector<Bounds> m_Dirty;
};

// Marks a moving object that agents must not walk through: a crowd obstacle
// they steer around, or, with carving on, a hole cut into the mesh.
class NavMeshObstacle : public Behaviour
{
    DECLARE_OBJECT_CLASS(NavMeshObstacle, Behaviour, 208, "NavMeshObstacle", false)
public:
    NavMeshObstacle(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();

    void PostLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void ResetWithDefaults() override;

    void SetRadius(float value);
    void SetHeight(float value);
    void SetVelocity(const Vector3f& velocity);
    void SetCarving(bool on);
    void SetCarvingMoveThreshold(float distance) { m_MoveThreshold = distance; }
    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    bool GetCarving() const { return m_Carve; }
    float GetCarvingMoveThreshold() const { return m_MoveThreshold; }
    int GetCrowdObstacle() const { return m_CrowdObstacle; }
    int GetCarvingIndex() const { return m_CarvingIndex; }
    int GetChangeFlags() const { return m_ChangeFlags; }
    Vector3f GetScaledDimensions() const;

    void OnNavMeshChanged();
    void OnNavMeshCleanup() { RemoveFromCrowd(); }
    void OnTransformChanged(int mask);
    bool NeedsCarveUpdate() const;
    void GetCarveData(NavMeshCarveShape& shape);
    void GetCarveShape(NavMeshCarveShape& shape) const;
    void SetManagerIndex(int index) { m_ManagerIndex = index; }
    void SetCarvingIndex(int index) { m_CarvingIndex = index; }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void AddToCrowd();
    void RemoveFromCrowd();
    void UpdateCarveRegistration();
    Transform& GetTransform() const;

    int m_ManagerIndex = -1;
    // Crowd slot, or -1 while the obstacle is not in a crowd.
    int m_CrowdObstacle = -1;
    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    float m_MoveThreshold = 0.0f;
    // Where the obstacle stood at its last carve; the move threshold is measured from here.
    Vector3f m_CarvedPosition = Vector3f(0, 0, 0);
    // Bit 1 means moved, so test the distance; bit 2 means carve regardless. Starting at 2 makes
    // the first update carve without comparing against an unset position.
    int m_ChangeFlags = 2;
    int m_CarvingIndex = -1;
    bool m_Carve = false;
};

// Serializes the settings alone. Velocity, indices and change flags are run-time state, rebuilt
// when the component is registered or messaged.
template <class TransferFunction> void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
}
