/*
 * Answers the will-render message by finding the game object's mesh renderer, computing the wind
 * at its world bounds and storing it in the renderer's property block; the handler is registered
 * for the class in InitializeClass.
 */
#include "Runtime/Terrain/Tree.h"

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/FastPropertyName.h"

IMPLEMENT_OBJECT_SERIALIZE(Tree)

namespace
{
void TreeWillRender(Object* receiver, int, MessageArgument&)
{
    static_cast<Tree*>(receiver)->OnWillRenderObject();
}

int32_t TreeWindPropertyID()
{
    static FastPropertyName name;
    // An index of -1 marks a name not yet looked up, so the string lookup runs on the first call
    // and later calls reuse the static.
    if (name.index == -1)
        name.SetFromString("_Wind");
    return name.index;
}

const int kTreeMeshRendererClassID = 23;
} // namespace

void Tree::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kWillRenderObject, &TreeWillRender, kWillRenderObject.parameterClassID);
}

void Tree::OnWillRenderObject()
{
    Korva::GameObject* go = GetGameObjectPtr();
    Renderer* renderer = nullptr;
    if (go)
        for (int i = 0; i < go->GetComponentCount() && !renderer; ++i)
        {
            Korva::Component* c = go->GetComponentPtrAtIndex(i);
            // The exact class ID is what makes the static_cast valid; the loop stops at the first
            // match.
            if (c && c->GetClassID() == kTreeMeshRendererClassID)
                renderer = static_cast<Renderer*>(c);
        }
    if (!renderer)
        return;
    const Vector4f wind = GetWindManager().ComputeWindForce(renderer->GetWorldAABB());
    MaterialPropertyBlock& block = renderer->GetOrCreateCustomProperties();
    block.Clear();
    const float value[4] = {wind.x, wind.y, wind.z, wind.w};
    block.AddVector(TreeWindPropertyID(), value);
    // Runs last, so that the hash covers the vector just added.
    renderer->UpdateCustomPropertiesHash();
}
