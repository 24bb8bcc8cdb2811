#include "Runtime/Physics2D/Physics2DSettings.h"

#include "Runtime/Physics2D/Box2DAdapter.h"

#include <algorithm>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"

IMPLEMENT_OBJECT_SERIALIZE(PhysicsMaterial2D)
IMPLEMENT_OBJECT_SERIALIZE(Physics2DSettings)

void PhysicsMaterial2D::Reset()
{
    NamedObject::Reset();
    m_Friction = 0.4f;
    m_Bounciness = 0.0f;
}

void PhysicsMaterial2D::CheckConsistency()
{
    NamedObject::CheckConsistency();
    m_Friction = Box2DAdapter::ClampKeepingNaN(m_Friction, 0.0f, 100000.0f, 0.4f);
    m_Bounciness = Box2DAdapter::ClampKeepingNaN(m_Bounciness, 0.0f, 1.0f, 0.0f);
}

void PhysicsMaterial2D::SetFriction(float friction)
{
    m_Friction = Box2DAdapter::ClampKeepingNaN(friction, 0.0f, 100000.0f, m_Friction);
}

void PhysicsMaterial2D::SetBounciness(float bounciness)
{
    m_Bounciness = Box2DAdapter::ClampKeepingNaN(bounciness, 0.0f, 1.0f, m_Bounciness);
}

Physics2DSettings::Physics2DSettings(MemLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(0.0f, -9.81f)
{
    std::fill(m_LayerCollisionMatrix, m_LayerCollisionMatrix + 32, 0xFFFFFFFFu);
}

void Physics2DSettings::Reset()
{
    GlobalGameManager::Reset();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    // The matrix always has its 32 rows; existing rows keep their bits.
}

void Physics2DSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    m_VelocityIterations = std::max(m_VelocityIterations, 1);
    m_PositionIterations = std::max(m_PositionIterations, 1);
    if (!Box2DAdapter::IsFiniteVector(m_Gravity))
        m_Gravity = Vector2f(0.0f, -9.81f);
}

void Physics2DSettings::PostLoad(int mode)
{
    GlobalGameManager::PostLoad(mode);
    // The loader does not repair stored values: a gravity that is not
    // finite takes the default before it reaches the world.
    if (!Box2DAdapter::IsFiniteVector(m_Gravity))
        m_Gravity = Vector2f(0.0f, -9.81f);
    SetGravity(m_Gravity);
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    if (!Box2DAdapter::IsFiniteVector(gravity))
        return;
    m_Gravity = gravity;
    b2World* world = GetPhysics2DWorld();
    if (!world)
        return;
    world->SetGravity(b2Vec2(gravity.x, gravity.y));
    if (gravity.x == 0.0f && gravity.y == 0.0f)
        return;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
            body->SetAwake(true);
}

void Physics2DSettings::SetVelocityIterations(int iterations)
{
    if (iterations != m_VelocityIterations)
        m_VelocityIterations = std::max(iterations, 1);
}

void Physics2DSettings::SetPositionIterations(int iterations)
{
    if (iterations != m_PositionIterations)
        m_PositionIterations = std::max(iterations, 1);
}

namespace
{
bool Physics2DSettingsLayersValid(int layer1, int layer2)
{
    if (layer1 >= 0 && layer1 < 32 && layer2 >= 0 && layer2 < 32)
        return true;
    ErrorString(std::string("layer numbers must be between 0 and ") + std::to_string(32));
    return false;
}
} // namespace

void Physics2DSettings::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (!Physics2DSettingsLayersValid(layer1, layer2))
        return;
    if (ignore)
    {
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (!Physics2DSettingsLayersValid(layer1, layer2))
        return false;
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

Physics2DSettings* GetPhysics2DSettings()
{
    return static_cast<Physics2DSettings*>(GetGameManagerOrNull(kPhysics2DSettings));
}

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    Collider2D* a = Box2DAdapter::ColliderOf(fixtureA);
    Collider2D* b = Box2DAdapter::ColliderOf(fixtureB);
    if (!a || !b || !a->GetEnabled() || !b->GetEnabled())
        return false;
    Korva::GameObject* goA = a->GetGameObjectPtr();
    Korva::GameObject* goB = b->GetGameObjectPtr();
    if (!goA || !goB)
        return false;
    Physics2DSettings* settings = GetPhysics2DSettings();
    return !settings || settings->LayersCollide(goA->GetLayer(), goB->GetLayer());
}
