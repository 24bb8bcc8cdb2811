#include "Runtime/Physics/PhysicMaterial.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

namespace
{
// The scripts number the combine modes 0 average, 1 multiply, 2 minimum,
// 3 maximum; the kit 0 average, 1 minimum, 2 multiply, 3 maximum. The swap
// is its own inverse; a script value beyond 3 is the average.
int PhysicMaterialSwapCombine(int mode)
{
    if (mode == 1)
        return 2;
    if (mode == 2)
        return 1;
    return mode >= 0 && mode <= 3 ? mode : 0;
}

void PhysicMaterialRangeError(const char* name, const char* field, float value)
{
    char message[256];
    std::snprintf(message, sizeof(message), "Physics material %s cannot have %s = %f", name, field, value);
    ErrorString(message);
}

// A friction is a finite value of at least 0: an infinite one would turn
// into a friction that is not a number wherever it is multiplied by 0.
bool PhysicMaterialFrictionValid(float value) { return value >= 0 && std::isfinite(value); }

// The value the kit is given for a stored friction: a damaged file may hold
// one the setters would have refused, which the kit gets as 0 like them.
float PhysicMaterialKitFriction(float value) { return PhysicMaterialFrictionValid(value) ? value : 0.0f; }
} // namespace

PhysicMaterial::~PhysicMaterial()
{
    UnloadRuntimeData();
}

void PhysicMaterial::InitializeClass()
{
    RegisterFieldRename("PhysicMaterial", "bouncyness", "bounciness");
}

void PhysicMaterial::Reset()
{
    NamedObject::Reset();
    m_DynamicFriction = 0.4f;
    m_StaticFriction = 0.4f;
    m_Bounciness = 0.0f;
    m_DynamicFriction2 = 0.0f;
    m_StaticFriction2 = 0.0f;
    m_FrictionDirection2 = Vector3f(0, 0, 0);
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
}

void PhysicMaterial::PostLoad(int mode)
{
    NamedObject::PostLoad(mode);
    ApplyToKit();
}

bool PhysicMaterial::UnloadRuntimeData()
{
    if (m_MaterialIndex > 0)
        if (KitScene* scene = GetPhysicsMainScene())
            scene->ReleaseMaterial(uint32_t(m_MaterialIndex));
    m_MaterialIndex = -1;
    return true;
}

KitMaterial PhysicMaterial::GetKitDescriptor() const
{
    KitMaterial m;
    m.dynamicFriction = PhysicMaterialKitFriction(m_DynamicFriction);
    m.staticFriction = PhysicMaterialKitFriction(m_StaticFriction);
    m.restitution = m_Bounciness < 0 ? 0 : m_Bounciness > 1 ? 1 : m_Bounciness;
    m.dynamicFriction2 = PhysicMaterialKitFriction(m_DynamicFriction2);
    m.staticFriction2 = PhysicMaterialKitFriction(m_StaticFriction2);
    m.frictionCombine = m_FrictionCombine;
    m.restitutionCombine = m_BounceCombine;
    // Anisotropic friction needs a direction of some length.
    if (Magnitude(m_FrictionDirection2) < 0.1f)
        m.frictionDirection2 = Vector3f(0, 0, 0);
    else
    {
        m.frictionDirection2 = Normalize(m_FrictionDirection2);
        m.flags |= kKitMaterialAnisotropic;
    }
    return m;
}

void PhysicMaterial::ApplyToKit()
{
    KitScene* scene = GetPhysicsMainScene();
    if (!scene)
        return;
    const KitMaterial descriptor = GetKitDescriptor();
    KitMaterial existing;
    if (m_MaterialIndex > 0 && scene->GetMaterial(uint32_t(m_MaterialIndex), existing))
        scene->SetMaterial(uint32_t(m_MaterialIndex), descriptor);
    else
        m_MaterialIndex = int(scene->CreateMaterial(descriptor));
    if (IsDefaultMaterial())
        CopyToDefaultMaterial();
}

void PhysicMaterial::RefreshKit(bool refreshDefault)
{
    KitScene* scene = GetPhysicsMainScene();
    KitMaterial existing;
    if (!scene || m_MaterialIndex <= 0 || !scene->GetMaterial(uint32_t(m_MaterialIndex), existing))
        return;
    scene->SetMaterial(uint32_t(m_MaterialIndex), GetKitDescriptor());
    if (refreshDefault && IsDefaultMaterial())
        CopyToDefaultMaterial();
}

int PhysicMaterial::GetMaterialIndex()
{
    if (m_MaterialIndex <= 0)
        ApplyToKit();
    return m_MaterialIndex > 0 ? m_MaterialIndex : 0;
}

void PhysicMaterial::CopyToDefaultMaterial()
{
    KitScene* scene = GetPhysicsMainScene();
    if (!scene)
        return;
    KitMaterial values;
    if (m_MaterialIndex > 0 && scene->GetMaterial(uint32_t(m_MaterialIndex), values))
        scene->SetMaterial(0, values);
    else
        scene->SetMaterial(0, GetKitDescriptor());
}

bool PhysicMaterial::IsDefaultMaterial() const
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager && manager->GetDefaultMaterialPtr() == this;
}

void PhysicMaterial::SetDynamicFriction(float value)
{
    if (!PhysicMaterialFrictionValid(value))
    {
        PhysicMaterialRangeError(GetName(), "dynamicFriction", value);
        value = 0;
    }
    m_DynamicFriction = value;
    RefreshKit(false);
}

void PhysicMaterial::SetStaticFriction(float value)
{
    if (!PhysicMaterialFrictionValid(value))
    {
        PhysicMaterialRangeError(GetName(), "staticFriction", value);
        value = 0;
    }
    m_StaticFriction = value;
    RefreshKit(false);
}

void PhysicMaterial::SetBounciness(float value)
{
    if (!(value >= 0 && value <= 1))
    {
        PhysicMaterialRangeError(GetName(), "bounciness", value);
        value = value > 1 ? 1 : 0;
    }
    m_Bounciness = value;
    RefreshKit(true);
}

void PhysicMaterial::SetDynamicFriction2(float value)
{
    if (!PhysicMaterialFrictionValid(value))
    {
        PhysicMaterialRangeError(GetName(), "dynamicFriction2", value);
        value = 0;
    }
    m_DynamicFriction2 = value;
    RefreshKit(true);
}

void PhysicMaterial::SetStaticFriction2(float value)
{
    if (!PhysicMaterialFrictionValid(value))
    {
        PhysicMaterialRangeError(GetName(), "staticFriction2", value);
        value = 0;
    }
    m_StaticFriction2 = value;
    RefreshKit(true);
}

void PhysicMaterial::SetFrictionDirection2(const Vector3f& direction)
{
    m_FrictionDirection2 = direction;
    RefreshKit(true);
}

int PhysicMaterial::GetFrictionCombine() const
{
    return PhysicMaterialSwapCombine(m_FrictionCombine);
}

void PhysicMaterial::SetFrictionCombine(int scriptMode)
{
    m_FrictionCombine = PhysicMaterialSwapCombine(scriptMode);
    RefreshKit(true);
}

int PhysicMaterial::GetBounceCombine() const
{
    return PhysicMaterialSwapCombine(m_BounceCombine);
}

void PhysicMaterial::SetBounceCombine(int scriptMode)
{
    m_BounceCombine = PhysicMaterialSwapCombine(scriptMode);
    RefreshKit(true);
}

PhysicMaterial* PhysicMaterial::GetInstantiatedMaterial(PhysicMaterial* shared, Collider& collider)
{
    if (shared && shared->m_Owner == collider.GetInstanceID())
        return shared;
    PhysicMaterial* copy = static_cast<PhysicMaterial*>(
        CreateObjectFromClassID(GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (!copy)
        return shared;
    copy->Reset();
    if (shared)
    {
        copy->SetName((std::string(shared->GetName()) + " (Instance)").c_str());
        copy->m_FrictionCombine = shared->m_FrictionCombine;
        copy->m_BounceCombine = shared->m_BounceCombine;
        copy->m_DynamicFriction = shared->m_DynamicFriction;
        copy->m_StaticFriction = shared->m_StaticFriction;
        copy->m_Bounciness = shared->m_Bounciness;
        copy->m_DynamicFriction2 = shared->m_DynamicFriction2;
        copy->m_StaticFriction2 = shared->m_StaticFriction2;
        copy->m_FrictionDirection2 = shared->m_FrictionDirection2;
    }
    else
        copy->SetName("Default (Instance)");
    copy->m_Owner = collider.GetInstanceID();
    copy->PostLoad(0);
    return copy;
}
