/*
 * Builds one mask texture for GUI clipping and binds it as a global shader property, remembering
 * it by instance id. The id is stored only after the texture has been filled, so a creation that
 * failed is tried again on the next call, while an id that still resolves makes the call return at
 * once.
 */
#include <cstring>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
int s_ClipTexture = 0;
}

namespace GUIClip
{
// A 16 x 16 single-channel mask, opaque except for its outermost ring: with
// clamped addressing everything outside the mapped rect reads transparent.
void InitializeGUIClipTexture()
{
    if (s_ClipTexture && PPtr<Texture2D>(s_ClipTexture).Dereference())
        return;
    Texture2D* texture = static_cast<Texture2D*>(
        CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (!texture)
        return;
    texture->Reset();
    texture->SetHideFlags(kGUIHideFlags);
    if (!texture->InitStorage(16, 16, kTexFormatAlpha8, 0, 1))
        return;
    uint8_t* pixels = texture->GetRawImageData();
    // The opaque part is the 14 x 14 block of indices 1 to 14; pixel (3, 2) is byte 2 * 16 + 3 =
    // 35.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels[y * 16 + x] = (x == 0 || y == 0 || x == 15 || y == 15) ? 0 : 255;
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    texture->Apply(false, false);
    s_ClipTexture = texture->GetInstanceID();
    static FastPropertyName name;
    if (name.index == -1)
        name.SetFromString("_GUIClipTexture");
    Glimweave::GetGlobalProperties().SetTexture(name.index, texture);
}

void CleanupGUIClipTexture()
{
    s_ClipTexture = 0;
}
} // namespace GUIClip
