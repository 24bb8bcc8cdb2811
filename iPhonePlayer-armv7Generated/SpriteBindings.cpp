/*
 * Script calls reach the engine's sprites through these functions, which
 * RegisterSpriteInternalCalls binds by managed name. The getters first turn the managed object
 * into its native Sprite through SpriteSelf, which raises when that cannot be done, and then read
 * the answer from the sprite. Three of them also ask the sprite for a refusal text, and RaiseIf
 * turns a non-null text into a managed exception before the value is read. Creation runs the other
 * way: a native sprite is built first and its managed wrapper is handed back. No state is kept
 * between calls.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/object.h>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

// The native halves of the managed Sprite: sprites made by scripts from a
// region of a texture, and their geometry and atlas placement. The packing
// getters refuse what the sprite's packing leaves undefined.
namespace
{
Sprite& SpriteSelf(ScriptingObjectPtr self)
{
    return *static_cast<Sprite*>(ScriptingObjectToObjectOrThrow(self, Sprite::GetClassIDStatic()));
}

// A null refusal means the value may be read. The getters rely on the raise not coming back, since
// their next statement reads the value that was refused.
void RaiseIf(const char* refusal)
{
    if (refusal)
        RaiseKorvaException("%s", refusal);
}

// A new sprite, reset and woken as a script's object, over the texture's
// region; no texture gives no sprite.
ScriptingObjectPtr Sprite_INTERNAL_CALL_Create(ScriptingObjectPtr texture, const Rectf* rect, const Vector2f* pivot,
                                               float pixelsToUnits, unsigned extrude, int meshType)
{
    if (!texture)
        return nullptr;
    Sprite* sprite = static_cast<Sprite*>(
        CreateObjectFromClassID(Sprite::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (!sprite)
        return nullptr;
    // Reset and PostLoad run before Initialize, so the region, pivot and scale from the script are
    // applied last and the defaults cannot overwrite them.
    sprite->Reset();
    sprite->PostLoad(4);
    sprite->Initialize(static_cast<Texture2D*>(ScriptingObjectToObject(texture, Texture2D::GetClassIDStatic())), *rect,
                       *pivot, pixelsToUnits, extrude, meshType);
    return GetOrCreateManagedWrapper(sprite);
}
AABB Sprite_get_bounds(ScriptingObjectPtr self)
{
    return SpriteSelf(self).GetBounds(0.0f, 0.0f);
}
Rectf Sprite_get_rect(ScriptingObjectPtr self)
{
    return SpriteSelf(self).GetRect();
}
ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self)
{
    // The wrapper is looked up from the texture reference's instance ID; the native texture is not
    // dereferenced here.
    return InstanceIDToScriptingObject(SpriteSelf(self).GetTextureReference().GetInstanceID());
}
Rectf Sprite_get_textureRect(ScriptingObjectPtr self)
{
    Sprite& sprite = SpriteSelf(self);
    // The refusal is asked for before the render data is touched. TextureRectOffsetRefusal guards
    // the offset in the same way, while the mode and rotation getters share PackedRefusal.
    RaiseIf(sprite.TextureRectRefusal());
    return sprite.GetRenderData().textureRect;
}
MonoBoolean Sprite_get_packed(ScriptingObjectPtr self)
{
    return SpriteSelf(self).IsPacked();
}
int Sprite_get_packingMode(ScriptingObjectPtr self)
{
    Sprite& sprite = SpriteSelf(self);
    RaiseIf(sprite.PackedRefusal());
    return sprite.GetPackingMode();
}
int Sprite_get_packingRotation(ScriptingObjectPtr self)
{
    Sprite& sprite = SpriteSelf(self);
    RaiseIf(sprite.PackedRefusal());
    return sprite.GetPackingRotation();
}
// The offset goes back through a pointer supplied by the caller, which is left unwritten when the
// sprite refuses.
void Sprite_Internal_GetTextureRectOffset(ScriptingObjectPtr self, Vector2f* offset)
{
    Sprite& sprite = SpriteSelf(self);
    RaiseIf(sprite.TextureRectOffsetRefusal());
    *offset = sprite.GetRenderData().textureRectOffset;
}
} // namespace

void RegisterSpriteInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Sprite::INTERNAL_CALL_Create", Sprite_INTERNAL_CALL_Create);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Sprite::get_bounds", Sprite_get_bounds);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Sprite::get_rect", Sprite_get_rect);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Sprite::get_texture", Sprite_get_texture);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Sprite::get_textureRect", Sprite_get_textureRect);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Sprite::get_packed", Sprite_get_packed);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Sprite::get_packingMode", Sprite_get_packingMode);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Sprite::get_packingRotation", Sprite_get_packingRotation);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Sprite::Internal_GetTextureRectOffset",
                                     Sprite_Internal_GetTextureRectOffset);
}
