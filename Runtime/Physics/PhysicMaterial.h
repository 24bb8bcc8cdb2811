#pragma once

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/TagManager/NamedObject.h"

class Collider;

// The friction and bounce of the colliders that name it. Each material owns
// one kit material in the main scene; shapes refer to it by its index. The
// manager's default material is copied into the scene's material 0, which
// every shape without a material uses.
//
// Combine modes are stored in the kit's numbering (0 average, 1 minimum,
// 2 multiply, 3 maximum); the accessors speak the scripts' numbering
// (0 average, 1 multiply, 2 minimum, 3 maximum).
class PhysicMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject, 134, "PhysicMaterial", false)
public:
    PhysicMaterial(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~PhysicMaterial() override;
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();

    void Reset() override;
    void PostLoad(int mode) override;
    bool UnloadRuntimeData() override;

    float GetDynamicFriction() const { return m_DynamicFriction; }
    void SetDynamicFriction(float value);
    float GetStaticFriction() const { return m_StaticFriction; }
    void SetStaticFriction(float value);
    float GetBounciness() const { return m_Bounciness; }
    void SetBounciness(float value);
    float GetDynamicFriction2() const { return m_DynamicFriction2; }
    void SetDynamicFriction2(float value);
    float GetStaticFriction2() const { return m_StaticFriction2; }
    void SetStaticFriction2(float value);
    const Vector3f& GetFrictionDirection2() const { return m_FrictionDirection2; }
    void SetFrictionDirection2(const Vector3f& direction);
    int GetFrictionCombine() const;
    void SetFrictionCombine(int scriptMode);
    int GetBounceCombine() const;
    void SetBounceCombine(int scriptMode);

    // The kit's numbering of the stored modes.
    int GetStoredFrictionCombine() const { return m_FrictionCombine; }
    int GetStoredBounceCombine() const { return m_BounceCombine; }

    // The kit material's index; the kit material is made first when the
    // material has none yet. 0 without a scene.
    int GetMaterialIndex();
    KitMaterial GetKitDescriptor() const;
    // Writes this material's values into the scene's material 0.
    void CopyToDefaultMaterial();
    // Around a scene re-creation: the kit material is dropped with the old
    // scene and made again in the new one.
    void ForgetKitMaterial() { m_MaterialIndex = -1; }

    int32_t GetOwner() const { return m_Owner; }
    void SetOwner(int32_t colliderInstanceID) { m_Owner = colliderInstanceID; }

    // The collider's own copy: the shared material when it already belongs
    // to the collider, else a new copy of it (or of the defaults).
    static PhysicMaterial* GetInstantiatedMaterial(PhysicMaterial* shared, Collider& collider);

private:
    void ApplyToKit();
    void RefreshKit(bool refreshDefault);
    bool IsDefaultMaterial() const;

    Vector3f m_FrictionDirection2 = Vector3f(0, 0, 0);
    int m_FrictionCombine = 0;
    int m_BounceCombine = 0;
    float m_DynamicFriction = 0.4f;
    float m_StaticFriction = 0.4f;
    float m_Bounciness = 0.0f;
    float m_DynamicFriction2 = 0.0f;
    float m_StaticFriction2 = 0.0f;
    int m_MaterialIndex = -1;
    int32_t m_Owner = 0;
};

template <class TransferFunction> void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction", 0x800);
    transfer.Transfer(m_StaticFriction, "staticFriction", 0x800);
    transfer.Transfer(m_Bounciness, "bounciness", 0x800);
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
    transfer.Transfer(m_FrictionDirection2, "frictionDirection2", 0x200000);
    transfer.Transfer(m_DynamicFriction2, "dynamicFriction2");
    transfer.Transfer(m_StaticFriction2, "staticFriction2");
}
