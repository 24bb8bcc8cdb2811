/*
 * Hands out the default GUI skin from a small cache of instance ids, fetching it from the built-in
 * resources when slot 0 is empty or its skin no longer exists.
 */
#include "Runtime/IMGUI/GUISkins.h"

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Player/Resources/ResourceManager.h"

namespace
{
const int kBuiltinSkinCount = 3;
// Held by instance id, so a skin unloaded with its resources reads as gone.
int s_Skins[kBuiltinSkinCount] = {0, 0, 0};
} // namespace

MonoBehaviour* GetBuiltinSkin(int index)
{
    if (index < 0 || index >= kBuiltinSkinCount)
        return nullptr;
    if (index == 0)
    {
        MonoBehaviour* skin = s_Skins[0] ? PPtr<MonoBehaviour>(s_Skins[0]).Dereference() : nullptr;
        if (!skin)
        {
            skin = CastToClass<MonoBehaviour>(GetBuiltinResourceManager().GetResource(
                MonoBehaviour::GetClassIDStatic(), "GameSkin/GameSkin.guiskin"));
            // A failed load stores 0, so the next request tries the resource again.
            s_Skins[0] = skin ? skin->GetInstanceID() : 0;
        }
        return skin;
    }
    return s_Skins[index] ? PPtr<MonoBehaviour>(s_Skins[index]).Dereference() : nullptr;
}

MonoBehaviour* GetDefaultSkin()
{
    return GetBuiltinSkin(0);
}
