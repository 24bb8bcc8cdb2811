#include "Runtime/Core/GameCode/Component.h"

#include <cstdio>

#include "Runtime/Core/BaseClasses/ObjectLinkEpoch.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

namespace Korva
{
GameObject* Component::GetGameObjectPtr() const
{
    return m_GameObject.Get();
}

int32_t Component::GetGameObjectInstanceID() const
{
    return m_GameObject.GetInstanceID();
}

void Component::SetGameObjectInternal(GameObject* gameObject)
{
    m_GameObject.Set(gameObject);
    ObjectLinksChanged();
}

void Component::PostLoad(int mode)
{
    // Read from a file: a game object that does not list this component
    // would never destroy it, and this one would keep its address after it
    // is gone, so it takes the component (the base consistency rule alone).
    if (m_GameObject.Get() && (mode & kPostLoadFromFile))
        Component::CheckConsistency();
}

const char* Component::GetName() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? gameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
}

void Component::CheckConsistency()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || gameObject->IndexOfComponent(this) != -1)
        return;
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), "CheckConsistency: GameObject does not reference component %s. Fixing.",
                  GetClassName());
    EmitLogMessage(buffer, 0, "", 1138, kLogModeError, gameObject->GetInstanceID(), 0);
    gameObject->AttachComponent(*this);
}

void Component::SendMessageToGameObject(const MessageRecord& message, MessageArgument& data)
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SendMessageToComponents(message, data);
}

IMPLEMENT_OBJECT_SERIALIZE(Component)
} // namespace Korva
