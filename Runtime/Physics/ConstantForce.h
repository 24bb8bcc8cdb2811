#pragma once

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

// Pushes the game object's rigid body every fixed step with a world force,
// a local force, a world torque and a local torque.
class ConstantForce : public Behaviour
{
    DECLARE_OBJECT_CLASS(ConstantForce, Behaviour, 75, "ConstantForce", false)
public:
    ConstantForce(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_FixedUpdateNode(this) {}
    DECLARE_OBJECT_SERIALIZE()

    void Reset() override;
    void FixedUpdate() override;

    Vector3f m_Force = Vector3f(0, 0, 0);
    Vector3f m_RelativeForce = Vector3f(0, 0, 0);
    Vector3f m_Torque = Vector3f(0, 0, 0);
    Vector3f m_RelativeTorque = Vector3f(0, 0, 0);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    BehaviourListNode m_FixedUpdateNode;
};

template <class TransferFunction> void ConstantForce::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Force, "m_Force", 0x200000);
    transfer.Transfer(m_RelativeForce, "m_RelativeForce", 0x200000);
    transfer.Transfer(m_Torque, "m_Torque", 0x200000);
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque", 0x200000);
}
