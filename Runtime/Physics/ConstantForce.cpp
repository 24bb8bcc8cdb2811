/*
 * Applies four stored vectors to the rigid body on the same game object at each fixed update.
 * Being added to the manager registers the list node that brings the FixedUpdate calls, and
 * removal unregisters it.
 */
#include "Runtime/Physics/ConstantForce.h"

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Physics/Rigidbody.h"

IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

void ConstantForce::Reset()
{
    Behaviour::Reset();
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0, 0, 0);
}

void ConstantForce::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, 0);
}

void ConstantForce::RemoveFromManager()
{
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
}

void ConstantForce::FixedUpdate()
{
    Korva::GameObject* go = GetGameObjectPtr();
    // Looked up afresh on each call and not cached, so a body added or removed later is noticed.
    // Without one, each step logs the error and applies nothing.
    Rigidbody* body =
        go ? static_cast<Rigidbody*>(go->FindComponentDerivedFrom(Rigidbody::GetClassIDStatic())) : nullptr;
    if (!body)
    {
        ErrorStringObject("ConstantForce requires a Rigidbody component, but non is present.", GetInstanceID());
        return;
    }
    body->AddForce(m_Force, 0);
    body->AddRelativeForce(m_RelativeForce, 0);
    body->AddTorque(m_Torque, 0);
    body->AddRelativeTorque(m_RelativeTorque, 0);
}
