#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/Physics2D/Box2DAdapter.h"

// The friction and bounciness colliders give their fixtures.
class PhysicsMaterial2D : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicsMaterial2D, NamedObject, 62, "PhysicsMaterial2D", false)
public:
    PhysicsMaterial2D(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    void CheckConsistency() override;

    float GetFriction() const { return m_Friction; }
    void SetFriction(float friction);
    float GetBounciness() const { return m_Bounciness; }
    void SetBounciness(float bounciness);

private:
    float m_Friction = 0.4f;
    float m_Bounciness = 0.0f;
};

// The global settings of the 2D world: gravity, solver iterations, whether
// queries see triggers, the default material and the layer collision
// matrix. Its class callbacks start and stop the 2D module.
class Physics2DSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager, 19, "Physics2DSettings", false)
public:
    Physics2DSettings(MemLabel label, ObjectCreationMode mode);
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int mode) override;

    const Vector2f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector2f& gravity);
    int GetVelocityIterations() const { return m_VelocityIterations; }
    void SetVelocityIterations(int iterations);
    int GetPositionIterations() const { return m_PositionIterations; }
    void SetPositionIterations(int iterations);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool value) { m_RaycastsHitTriggers = value; }
    PPtr<PhysicsMaterial2D> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<PhysicsMaterial2D> material) { m_DefaultMaterial = material; }

    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    bool LayersCollide(uint32_t layerA, uint32_t layerB) const
    {
        return (m_LayerCollisionMatrix[layerA & 31] >> (layerB & 31)) & 1u;
    }

private:
    Vector2f m_Gravity;
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int32_t m_VelocityIterations = 8;
    int32_t m_PositionIterations = 3;
    bool m_RaycastsHitTriggers = true;
    uint32_t m_LayerCollisionMatrix[32];
};

// The settings of the running engine, or null.
Physics2DSettings* GetPhysics2DSettings();

// Decides from the layer matrix whether two fixtures may touch; the
// library's own category and mask bits are not consulted.
class ContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

template <class TransferFunction> void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Friction, "friction", 0x800);
    transfer.Transfer(m_Bounciness, "bounciness", 0x800);
}

template <class TransferFunction> void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", 0x200000);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Align();
    std::vector<uint32_t> matrix(m_LayerCollisionMatrix, m_LayerCollisionMatrix + 32);
    transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    if (transfer.IsReading())
        for (size_t i = 0; i < 32; ++i)
            m_LayerCollisionMatrix[i] = i < matrix.size() ? matrix[i] : 0xFFFFFFFFu;
}
