/*
 * Bridges script calls on texture objects to the engine's native classes. Each static function
 * resolves the managed object to its native counterpart, checks what the script passed where a
 * check is needed, and forwards to the native method; results go back as plain values, managed
 * arrays or managed wrappers. Small helpers at the top carry the shared work: resolving, the
 * readability gate, array access, size arithmetic and object creation. The functions hold no state
 * of their own and become reachable from scripts once RegisterTextureInternalCalls has run, which
 * binds each one under its managed name.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/object.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureAtlas.h"
#include "Runtime/Textures/TextureFormat.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"

// The native halves of the managed Texture, Texture2D, Cubemap and
// RenderTexture. Pixel access is refused with an exception on textures whose
// pixels are not kept in memory; sizes that come from scripts are checked in
// 64 bits before anything is allocated for them.
namespace
{
// A printf pattern: the one %s takes the texture's name, so it has to be raised with exactly that
// argument.
const char* const kNotReadable = "Texture '%s' is not readable, the texture memory can not be accessed from scripts. "
                                 "You can make the texture readable in the Texture Import Settings.";
// Holds no placeholders and is passed as the argument of a "%s" pattern, for both a missing object
// and a refused storage setup.
const char* const kInvalidParameters = "Failed to create texture because of invalid parameters.";

// Formats whose loaded images are compressed again after decoding.
bool IsRecompressedFormat(int format)
{
    return format == 10 || format == 11 || format == 12;
}

// The Self helpers turn a managed object into a reference and raise when there is no matching
// native object, so their callers need no null test. Each cast relies on the class ID passed to
// the lookup being that of the type cast to; change the two together.
Texture& SelfTexture(ScriptingObjectPtr self)
{
    return *static_cast<Texture*>(ScriptingObjectToObjectOrThrow(self, Texture::GetClassIDStatic()));
}
Texture2D& SelfTexture2D(ScriptingObjectPtr self)
{
    return *static_cast<Texture2D*>(ScriptingObjectToObjectOrThrow(self, Texture2D::GetClassIDStatic()));
}
// The result also passes as a Texture2D, which is how the cubemap functions share the Readable
// gate.
Cubemap& SelfCubemap(ScriptingObjectPtr self)
{
    return *static_cast<Cubemap*>(ScriptingObjectToObjectOrThrow(self, Cubemap::GetClassIDStatic()));
}
Texture3D& SelfTexture3D(ScriptingObjectPtr self)
{
    return *static_cast<Texture3D*>(ScriptingObjectToObjectOrThrow(self, Texture3D::GetClassIDStatic()));
}
RenderTexture& SelfRenderTexture(ScriptingObjectPtr self)
{
    return *static_cast<RenderTexture*>(ScriptingObjectToObjectOrThrow(self, RenderTexture::GetClassIDStatic()));
}

// The texture when its pixels may be touched from scripts; else the
// not-readable exception naming it.
Texture2D& Readable(Texture2D& texture)
{
    // Execution must not come back from the raise, because the return below hands the texture out
    // unconditionally. Cubemaps come through here too, but the reference returned is typed
    // Texture2D; functions that need the Cubemap type keep their own reference and call this for
    // the check alone.
    if (!texture.IsReadable())
        RaiseKorvaException(kNotReadable, texture.GetName());
    return texture;
}

// A null native object becomes a null managed reference, so callers can pass on the result of a
// lookup or a pool request untested.
ScriptingObjectPtr WrapperOf(NativeObject* object)
{
    return object ? GetOrCreateManagedWrapper(object) : nullptr;
}

// Points at element 0 of the managed array's own storage, so native code reads and fills the
// script's array without a copy in between. T must have the same size as the array's element type,
// because it sets both the stride and how the bytes are read.
template <class T> T* ArrayData(ScriptingArrayPtr array)
{
    return static_cast<T*>(ScriptingArrayElementAddress(array, 0, sizeof(T)));
}

// A w x h block of elements, or 0 when it is negative or too large to be an
// array (the product is formed in 64 bits, so it cannot wrap).
size_t BlockElementCount(int width, int height)
{
    if (width < 0 || height < 0)
        return 0;
    // Casting each factor first is what keeps the product whole: 65536 x 65536 gives 4294967296
    // here, which exceeds 2147483647 and yields 0, where a 32-bit product could not hold it.
    const int64_t count = int64_t(width) * int64_t(height);
    return count > int64_t(INT32_MAX) ? 0 : size_t(count);
}

// Raises for the very inputs that BlockElementCount maps to 0. A caller that runs this first can
// therefore read a count of 0 as a rectangle with an empty side, not as a bad one.
void RequireBlock(int width, int height)
{
    // The limit falls between 46340 x 46340 = 2147395600, which passes, and 46341 x 46341 =
    // 2147488281, which is refused. The negative test comes first because two negative sides would
    // multiply to a positive count.
    if (width < 0 || height < 0 || int64_t(width) * int64_t(height) > int64_t(INT32_MAX))
        RaiseArgumentException("Pixel rectangle %d x %d is out of range", width, height);
}

// Halves a side once per level, rounding down, and never goes below 1. A side of 256 at level 3 is
// 32, a side of 5 at level 1 is 2, and a side of 1 stays 1 at every level, as the short side of an
// oblong texture must.
int MipLevelSize(int size, int mip)
{
    // Only the low eight bits of the level count, and the shift stops at 31 because shifting a
    // 32-bit int by 32 or more is undefined in C++. A level of 40 thus shifts by 31 and gives a
    // size of 1.
    const int shift = std::min(mip & 0xFF, 31);
    return std::max(1, size >> shift);
}

// The creation steps of an object that a script makes: a new run-time
// object, reset, its storage set up by the caller, then linked to the
// managed object and post-loaded. A refused storage destroys the object and
// raises; nothing is linked.
template <class T, class Setup> void CreateForScript(ScriptingObjectPtr wrapper, Setup setup)
{
    // T supplies both the class ID and the cast, so the object made is of the type that the setup
    // callback receives.
    T* object =
        static_cast<T*>(CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (!object)
        RaiseKorvaException("%s", kInvalidParameters);
    // Reset comes before the setup, so the callback starts from default values and whatever it
    // sets is not overwritten by them.
    object->Reset();
    if (!setup(*object))
    {
        // The delete has to precede the raise, which leaves this function: nothing else refers to
        // the object yet, so it would otherwise be leaked.
        DeleteObject(object);
        RaiseKorvaException("%s", kInvalidParameters);
    }
    // Linking waits until the storage has been accepted, so the managed object never points at a
    // half-made native one. PostLoad runs last and finds both the storage and the link in place.
    BindManagedWrapper(wrapper, object);
    object->PostLoad(4);
}

// ---- Texture ------------------------------------------------------------------

int Texture_get_masterTextureLimit()
{
    return Texture::GetMasterTextureLimit();
}
void Texture_set_masterTextureLimit(int limit)
{
    Texture::SetMasterTextureLimit(limit, true);
}
int Texture_get_anisotropicFiltering()
{
    return Texture::GetAnisotropicFiltering();
}
void Texture_set_anisotropicFiltering(int mode)
{
    Texture::SetAnisotropicFilteringMode(mode, false);
}
void Texture_SetGlobalAnisotropicFilteringLimits(int minimum, int maximum)
{
    Texture::SetGlobalAnisotropicFilteringLimits(minimum, maximum);
}
// Typed as the base Texture, so this serves the derived kinds as well; a render texture also has
// its own pair of size getters further down.
int Texture_Internal_GetWidth(ScriptingObjectPtr texture)
{
    return SelfTexture(texture).GetPixelWidth();
}
int Texture_Internal_GetHeight(ScriptingObjectPtr texture)
{
    return SelfTexture(texture).GetPixelHeight();
}
// The sampling properties from here to mipMapBias share one pattern: a read takes the field out of
// GetSettings(), while a write goes through the texture's setter and so leaves it to the class to
// act on the change.
int Texture_get_filterMode(ScriptingObjectPtr self)
{
    return SelfTexture(self).GetSettings().m_FilterMode;
}
void Texture_set_filterMode(ScriptingObjectPtr self, int value)
{
    SelfTexture(self).SetFilterMode(value);
}
int Texture_get_anisoLevel(ScriptingObjectPtr self)
{
    return SelfTexture(self).GetSettings().m_Aniso;
}
void Texture_set_anisoLevel(ScriptingObjectPtr self, int value)
{
    SelfTexture(self).SetAnisoLevel(value);
}
int Texture_get_wrapMode(ScriptingObjectPtr self)
{
    return SelfTexture(self).GetSettings().m_WrapMode;
}
void Texture_set_wrapMode(ScriptingObjectPtr self, int value)
{
    SelfTexture(self).SetWrapMode(value);
}
float Texture_get_mipMapBias(ScriptingObjectPtr self)
{
    return SelfTexture(self).GetSettings().m_MipBias;
}
void Texture_set_mipMapBias(ScriptingObjectPtr self, float value)
{
    SelfTexture(self).SetMipMapBias(value);
}
// The pair is returned through the pointer the managed side supplies, x first and then y.
void Texture_Internal_GetTexelSize(ScriptingObjectPtr texture, Vector2f* value)
{
    Texture& native = SelfTexture(texture);
    *value = Vector2f(native.GetTexelSizeX(), native.GetTexelSizeY());
}
intptr_t Texture_GetNativeTexturePtr(ScriptingObjectPtr self)
{
    // The object is resolved before the device is looked at, so a bad self raises even when there
    // is no graphics device.
    Texture& texture = SelfTexture(self);
    // Without a graphics device there is no native texture to name, and the script gets 0.
    // GetGfxDevice() is reached only after IsGfxDevice() has said yes.
    return IsGfxDevice() ? GetGfxDevice().GetNativeTexturePointer(texture.GetGpuTextureID()) : 0;
}
int Texture_GetNativeTextureID(ScriptingObjectPtr self)
{
    Texture& texture = SelfTexture(self);
    return IsGfxDevice() ? int(GetGfxDevice().GetNativeTextureID(texture.GetGpuTextureID())) : 0;
}

// ---- Texture2D ----------------------------------------------------------------

int Texture2D_get_mipmapCount(ScriptingObjectPtr self)
{
    Texture2D& texture = SelfTexture2D(self);
    // A texture without a mip chain still has its base level, so the script sees 1 in that case
    // and never a count taken from GetMipCount().
    return texture.HasMipChain() ? texture.GetMipCount() : 1;
}
void Texture2D_Internal_Create(ScriptingObjectPtr wrapper, int width, int height, int format, MonoBoolean mipmap,
                               MonoBoolean linear, intptr_t nativeTexture)
{
    RequireNonNull(wrapper);
    // The callback captures the arguments by reference, which holds because CreateForScript calls
    // it before returning and does not keep it.
    CreateForScript<Texture2D>(
        wrapper,
        [&](Texture2D& texture)
        {
            // The mipmap flag becomes a bit mask here, not a bool: kMipmapMask or 0. A false
            // return makes CreateForScript destroy the texture and raise, so the colour space is
            // set only on a texture that has its storage.
            if (!texture.InitStorage(width, height, format, mipmap ? Texture2D::kMipmapMask : 0, 1, nativeTexture))
                return false;
            // Stored colour space 0 is written only for textures not declared linear; a linear one
            // keeps what Reset and InitStorage left. The call runs before PostLoad.
            if (!linear)
                texture.SetStoredColorSpaceNoApply(0);
            return true;
        });
}
void Texture2D_UpdateExternalTexture(ScriptingObjectPtr self, intptr_t nativeTexture)
{
    Texture2D& texture = SelfTexture2D(self);
    // With no graphics device the call does nothing, although a bad self has already raised above.
    if (IsGfxDevice())
        GetGfxDevice().UpdateNativeTexture(texture.GetGpuTextureID(), nativeTexture);
}
int Texture2D_get_format(ScriptingObjectPtr self)
{
    return SelfTexture2D(self).GetTextureFormat();
}
// The colour struct arrives by pointer. The leading 0 passed to SetPixel is the image index, the
// place where the cubemap version passes its face.
void Texture2D_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, int x, int y, const ColorRGBAf* color)
{
    Readable(SelfTexture2D(self)).SetPixel(0, x, y, *color);
}
ColorRGBAf Texture2D_GetPixel(ScriptingObjectPtr self, int x, int y)
{
    return Readable(SelfTexture2D(self)).GetPixel(0, x, y);
}
ColorRGBAf Texture2D_GetPixelBilinear(ScriptingObjectPtr self, float u, float v)
{
    return Readable(SelfTexture2D(self)).GetPixelBilinear(0, u, v);
}
void Texture2D_SetPixels(ScriptingObjectPtr self, int x, int y, int width, int height, ScriptingArrayPtr colors,
                         int mip)
{
    Texture2D& texture = Readable(SelfTexture2D(self));
    RequireNonNull(colors);
    // The array length travels with the pointer, since the rectangle and the array are chosen
    // separately by the script and need not agree. The final 0 is the image index, which the
    // cubemap version uses for the face.
    texture.SetPixels(x, y, width, height, GetScriptingArrayLength(colors), ArrayData<ColorRGBAf>(colors), mip, 0);
}
void Texture2D_SetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors, int mip)
{
    Texture2D& texture = Readable(SelfTexture2D(self));
    RequireNonNull(colors);
    // There is no rectangle: the colours are meant for a whole mip level, and the length again
    // goes along with the pointer.
    texture.SetPixels32(mip, ArrayData<ColorRGBA32>(colors), GetScriptingArrayLength(colors));
}
MonoBoolean Texture2D_LoadImage(ScriptingObjectPtr self, ScriptingArrayPtr data)
{
    Texture2D& texture = SelfTexture2D(self);
    RequireNonNull(data);
    const int length = GetScriptingArrayLength(data);
    // Taken before the load, so the choice follows the format the texture has when the script
    // calls, not whatever format the decoded image leaves it with.
    const bool compress = IsRecompressedFormat(texture.GetTextureFormat());
    return LoadEncodedImage(texture, ArrayData<uint8_t>(data), size_t(length), compress, false);
}
void Texture2D_LoadRawTextureData(ScriptingObjectPtr self, ScriptingArrayPtr data)
{
    Texture2D& texture = Readable(SelfTexture2D(self));
    RequireNonNull(data);
    // The required size comes from the texture, not from the script: with 64 bytes needed, an
    // array of 63 raises, while one of 80 is accepted and only its first 64 bytes are copied.
    const int size = texture.GetCompleteImageSize();
    if (GetScriptingArrayLength(data) < size)
        RaiseKorvaException("%s", "LoadRawTextureData: not enough data provided (will result in overread).");
    // Covers a texture that has no bytes or no pixel memory: memcpy may not be given a null
    // pointer, even for a length of 0.
    if (size > 0 && texture.GetRawImageData())
        std::memcpy(texture.GetRawImageData(), ArrayData<uint8_t>(data), size_t(size));
}
ScriptingArrayPtr Texture2D_GetPixels(ScriptingObjectPtr self, int x, int y, int width, int height, int mip)
{
    Texture2D& texture = Readable(SelfTexture2D(self));
    // Has to run before the count is taken, so that an oversized rectangle raises instead of
    // quietly returning an empty array.
    RequireBlock(width, height);
    const size_t count = BlockElementCount(width, height);
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().color, count);
    // An empty rectangle returns an empty array without asking the texture for anything or taking
    // the address of an element that does not exist.
    if (count > 0)
        texture.GetPixels(x, y, width, height, mip, ArrayData<ColorRGBAf>(array), 0);
    return array;
}
ScriptingArrayPtr Texture2D_GetPixels32(ScriptingObjectPtr self, int mip)
{
    Texture2D& texture = Readable(SelfTexture2D(self));
    // Both sides are reduced to the requested level before they are multiplied: a 256 x 64 texture
    // at level 2 gives 64 x 16, so 1024 colours.
    const size_t count =
        BlockElementCount(MipLevelSize(texture.GetPixelWidth(), mip), MipLevelSize(texture.GetPixelHeight(), mip));
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().color32, count);
    texture.GetPixels32(mip, ArrayData<ColorRGBA32>(array));
    return array;
}
void Texture2D_Apply(ScriptingObjectPtr self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    // Comparing with 0 turns the managed one-byte boolean into a C++ bool; the same is done for
    // the flags throughout these functions.
    Readable(SelfTexture2D(self)).Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}
MonoBoolean Texture2D_Resize(ScriptingObjectPtr self, int width, int height, int format, MonoBoolean mipmap)
{
    return SelfTexture2D(self).Resize(width, height, format, mipmap != 0);
}
MonoBoolean Texture2D_Internal_ResizeWH(ScriptingObjectPtr self, int width, int height)
{
    Texture2D& texture = Readable(SelfTexture2D(self));
    // Only the size changes: the current format and the presence of a mip chain are read from the
    // texture and handed back to it.
    return texture.Resize(width, height, texture.GetTextureFormat(), texture.HasMipChain());
}
void Texture2D_INTERNAL_CALL_Compress(ScriptingObjectPtr self, MonoBoolean highQuality)
{
    SelfTexture2D(self).Compress(highQuality != 0);
}

// Unreadable textures are logged once each and packed as empty places.
ScriptingArrayPtr Texture2D_PackTextures(ScriptingObjectPtr self, ScriptingArrayPtr textures, int padding,
                                         int maximumAtlasSize, MonoBoolean makeNoLongerReadable)
{
    Texture2D& atlas = SelfTexture2D(self);
    RequireNonNull(textures);
    const int count = GetScriptingArrayLength(textures);
    // One slot per input element, null until filled. A skipped texture keeps its slot, so
    // positions still match the script's array: for three textures with the second unreadable the
    // list is first, null, third.
    std::vector<Texture2D*> list(size_t(count), nullptr);
    for (int i = 0; i < count; ++i)
    {
        // Uses the lookup that does not raise, so an empty element in the script's array becomes a
        // null entry instead of ending the whole call.
        Texture2D* texture = static_cast<Texture2D*>(ScriptingObjectToObject(
            GetScriptingArrayElementObject(textures, size_t(i)), Texture2D::GetClassIDStatic()));
        if (texture && !texture->IsReadable())
        {
            ErrorStringObject("Texture atlas needs textures to have Readable flag set!", texture->GetInstanceID());
            texture = nullptr;
        }
        list[size_t(i)] = texture;
    }
    // Allocated before packing because the packer writes the rectangles straight into it. It has
    // as many elements as the input array, including those for textures that were skipped.
    ScriptingArrayPtr rects = CreateScriptingArray(GetMonoManager().GetCommonClasses().rect, size_t(count));
    // A negative spacing would make every split of the packer's tree leave a
    // leaf that is still too small and still accepts the texture, so the
    // tree would grow until memory runs out: a script's negative spacing
    // packs without any.
    const int spacing = padding < 0 ? 0 : padding;
    // For an empty input the packer gets a null rectangle pointer, as there is no element 0 to
    // point at.
    const bool packed =
        PackTextureAtlas(&atlas, maximumAtlasSize, count, list.data(), count > 0 ? ArrayData<Rectf>(rects) : nullptr,
                         spacing, true, makeNoLongerReadable != 0);
    // A failed packing returns null and not an array of unset rectangles, so the script can tell
    // failure from an empty result.
    return packed ? rects : nullptr;
}
void Texture2D_INTERNAL_CALL_ReadPixels(ScriptingObjectPtr self, const Rectf* source, int destX, int destY,
                                        MonoBoolean recalculateMipMaps)
{
    Texture2D& texture = Readable(SelfTexture2D(self));
    // The permission is checked before the graphics device is asked for anything, so a refused
    // script leaves the texture as it was.
    if (!GetScreenReadPermission())
        RaiseSecurityException("%s", "Reading from the screen is not allowed when you have used a downloaded texture "
                                     "without proper crossdomain.xml authorization");
    // The vertical flip is asked for only while the device is rendering into a texture. With no
    // device the test stops at its first half and the flag is false.
    const bool flipY = IsGfxDevice() && GetGfxDevice().IsRenderingToTexture();
    texture.ReadPixels(0, source->x, source->y, source->width, source->height, float(destX), float(destY), flipY,
                       recalculateMipMaps != 0);
}
ScriptingArrayPtr Texture2D_EncodeToPNG(ScriptingObjectPtr self)
{
    // A null texture is treated more mildly here than in the neighbouring functions: it is logged
    // and answered with null. An unreadable one still raises, and a failed encoding returns null
    // without a message from this function.
    Texture2D* texture = static_cast<Texture2D*>(ScriptingObjectToObject(self, Texture2D::GetClassIDStatic()));
    if (!texture)
    {
        ErrorString("EncodeToPNG failed: texture is null");
        return nullptr;
    }
    Readable(*texture);
    // Encoding goes into a temporary native buffer first, because the length of the managed array
    // is not known until the PNG is complete. The readability check stands before it, so no buffer
    // exists yet when that raises.
    dynamic_array<uint8_t> encoded(kMemTempAlloc);
    if (!texture->EncodeToPNG(encoded))
        return nullptr;
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().byteClass, encoded.size());
    // An empty buffer may have a null data pointer, which memcpy must not be given, even for zero
    // bytes.
    if (!encoded.empty())
        std::memcpy(ArrayData<uint8_t>(array), encoded.data(), encoded.size());
    return array;
}

// ---- Cubemap ------------------------------------------------------------------

void Cubemap_INTERNAL_CALL_SetPixel(ScriptingObjectPtr self, int face, int x, int y, const ColorRGBAf* color)
{
    Readable(SelfCubemap(self)).SetPixel(face, x, y, *color);
}
ColorRGBAf Cubemap_GetPixel(ScriptingObjectPtr self, int face, int x, int y)
{
    return Readable(SelfCubemap(self)).GetPixel(face, x, y);
}
// Returns one face at one mip level. Faces are square, so the width alone gives both sides: a
// cubemap of width 128 at level 1 yields 64 x 64 = 4096 colours.
ScriptingArrayPtr Cubemap_GetPixels(ScriptingObjectPtr self, int face, int mip)
{
    Cubemap& cubemap = SelfCubemap(self);
    Readable(cubemap);
    const int size = MipLevelSize(cubemap.GetPixelWidth(), mip);
    const size_t count = BlockElementCount(size, size);
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().color, count);
    cubemap.GetPixels(0, 0, size, size, mip, ArrayData<ColorRGBAf>(array), face);
    return array;
}
void Cubemap_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colors, int face, int mip)
{
    Cubemap& cubemap = SelfCubemap(self);
    Readable(cubemap);
    RequireNonNull(colors);
    const int size = MipLevelSize(cubemap.GetPixelWidth(), mip);
    // Covers the whole face from 0, 0. Scripts pass the face before the level, but the native call
    // takes the level first and the face last; both are ints, so the compiler would not notice a
    // swap.
    cubemap.SetPixels(0, 0, size, size, GetScriptingArrayLength(colors), ArrayData<ColorRGBAf>(colors), mip, face);
}
void Cubemap_Apply(ScriptingObjectPtr self, MonoBoolean updateMipmaps, MonoBoolean makeNoLongerReadable)
{
    Readable(SelfCubemap(self)).Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}
int Cubemap_get_format(ScriptingObjectPtr self)
{
    return SelfCubemap(self).GetTextureFormat();
}
void Cubemap_Internal_Create(ScriptingObjectPtr wrapper, int size, int format, MonoBoolean mipmap)
{
    RequireNonNull(wrapper);
    // The one size is passed as both width and height, which keeps the faces square as the pixel
    // functions above assume. The mip flag becomes the same mask that Texture2D uses.
    CreateForScript<Cubemap>(wrapper, [&](Cubemap& cubemap)
                             { return cubemap.InitCubemap(size, size, format, mipmap ? Texture2D::kMipmapMask : 0); });
}
void Cubemap_SmoothEdges(ScriptingObjectPtr self, int smoothRegionWidth)
{
    SelfCubemap(self).SmoothEdges(smoothRegionWidth);
}

// ---- Texture3D ------------------------------------------------------------------

int Texture3D_get_depth(ScriptingObjectPtr self)
{
    return SelfTexture3D(self).GetDepth();
}
int Texture3D_get_format(ScriptingObjectPtr self)
{
    return SelfTexture3D(self).GetFormat();
}

// The whole level's width x height x depth colours, the product formed in
// 64 bits and refused when it does not fit an array.
ScriptingArrayPtr Texture3D_GetPixels(ScriptingObjectPtr self, int mip)
{
    Texture3D& texture = SelfTexture3D(self);
    // The cast on the first factor is enough, since the multiplication runs from left to right and
    // stays in 64 bits. A level of 2048 x 2048 x 512 gives 2147483648, one more than the limit,
    // and is refused; at a depth of 256 it is 1073741824 and passes.
    const int64_t count = int64_t(MipLevelSize(texture.GetPixelWidth(), mip)) *
                          MipLevelSize(texture.GetPixelHeight(), mip) * MipLevelSize(texture.GetDepth(), mip);
    if (count > int64_t(INT32_MAX))
        RaiseArgumentException("Volume level of %lld pixels is out of range", (long long)count);
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().color, size_t(count));
    texture.GetPixels(mip, ArrayData<ColorRGBAf>(array));
    return array;
}
void Texture3D_SetPixels(ScriptingObjectPtr self, ScriptingArrayPtr colors, int mip)
{
    Texture3D& texture = SelfTexture3D(self);
    RequireNonNull(colors);
    // Unlike the Texture2D call, the array comes first here, followed by its length and the mip
    // level.
    texture.SetPixels(ArrayData<ColorRGBAf>(colors), GetScriptingArrayLength(colors), mip);
}
void Texture3D_Apply(ScriptingObjectPtr self, MonoBoolean updateMipmaps)
{
    SelfTexture3D(self).Apply(updateMipmaps != 0);
}
void Texture3D_Internal_Create(ScriptingObjectPtr wrapper, int width, int height, int depth, int format,
                               MonoBoolean mipmap)
{
    RequireNonNull(wrapper);
    CreateForScript<Texture3D>(wrapper, [&](Texture3D& texture)
                               { return texture.Init(width, height, depth, format, mipmap != 0); });
}

// ---- RenderTexture --------------------------------------------------------------

int DepthBitsToIndex(int bits)
{
    // Sorts a requested bit count into one of three depth choices: 0 or less is none, 1 to 16 is
    // the 16-bit one, and anything above is the 24-bit one.
    return bits <= 0 ? 0 : (bits <= 16 ? 1 : 2);
}
int DepthIndexToBits(int index)
{
    // Reverses the mapping above only for the exact values 0, 16 and 24. A request for 32 bits is
    // stored as index 2 and reads back as 24, and a request for 8 reads back as 16.
    return index == 0 ? 0 : (index == 1 ? 16 : 24);
}

void RenderTexture_Internal_CreateRenderTexture(ScriptingObjectPtr wrapper)
{
    RequireNonNull(wrapper);
    // The setup only marks the object and cannot fail. Size, format and depth come through the
    // setters below, and the surfaces are made later, by Create or on the first request for a
    // buffer.
    CreateForScript<RenderTexture>(wrapper,
                                   [](RenderTexture& texture)
                                   {
                                       texture.SetCreatedFromScript(true);
                                       return true;
                                   });
}
ScriptingObjectPtr RenderTexture_GetTemporary(int width, int height, int depthBuffer, int format, int readWrite,
                                              int antiAliasing)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (!pool)
        return nullptr;
    // The depth is given in bits by the script and has to be turned into an index for the pool.
    // WrapperOf passes a null from the pool on to the script as null.
    return WrapperOf(pool->Get(width, height, DepthBitsToIndex(depthBuffer), format, 2, readWrite, antiAliasing));
}
void RenderTexture_ReleaseTemporary(ScriptingObjectPtr temporary)
{
    // Releasing null is allowed and does nothing, and so does a release when the pool does not
    // exist; that is why the lookup that does not raise is used.
    RenderTexture* texture =
        static_cast<RenderTexture*>(ScriptingObjectToObject(temporary, RenderTexture::GetClassIDStatic()));
    if (texture)
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->Release(texture);
}
int RenderTexture_Internal_GetWidth(ScriptingObjectPtr self)
{
    return SelfRenderTexture(self).GetPixelWidth();
}
void RenderTexture_Internal_SetWidth(ScriptingObjectPtr self, int value)
{
    SelfRenderTexture(self).SetWidth(value);
}
int RenderTexture_Internal_GetHeight(ScriptingObjectPtr self)
{
    return SelfRenderTexture(self).GetPixelHeight();
}
void RenderTexture_Internal_SetHeight(ScriptingObjectPtr self, int value)
{
    SelfRenderTexture(self).SetHeight(value);
}
void RenderTexture_Internal_SetSRGBReadWrite(ScriptingObjectPtr self, MonoBoolean value)
{
    SelfRenderTexture(self).SetSRGBReadWrite(value != 0);
}
int RenderTexture_get_depth(ScriptingObjectPtr self)
{
    // The native object stores an index, not bits, so the getter and setter must convert in
    // opposite directions.
    return DepthIndexToBits(SelfRenderTexture(self).GetDepthFormat());
}
void RenderTexture_set_depth(ScriptingObjectPtr self, int bits)
{
    SelfRenderTexture(self).SetDepthFormat(DepthBitsToIndex(bits));
}
bool HasAtMostOneBit(int value)
{
    // Subtracting 1 flips the lowest set bit and the zeros below it, so the AND clears just that
    // bit: 64 & 63 is 0, while 96 & 95 leaves 64. Zero passes as well.
    return (value & (value - 1)) == 0;
}
MonoBoolean RenderTexture_get_isPowerOfTwo(ScriptingObjectPtr self)
{
    RenderTexture& texture = SelfRenderTexture(self);
    // Each side is tested separately, so 256 x 64 qualifies although it is not square, and 256 x
    // 96 does not.
    return HasAtMostOneBit(texture.GetPixelWidth()) && HasAtMostOneBit(texture.GetPixelHeight());
}
void RenderTexture_set_isPowerOfTwo(ScriptingObjectPtr self, MonoBoolean)
{
    // The value is ignored, because the getter works the answer out from the current size and
    // there is nothing to store. The lookup stays for its side effect: an invalid self still
    // raises.
    SelfRenderTexture(self);
}
MonoBoolean RenderTexture_get_sRGB(ScriptingObjectPtr self)
{
    return SelfRenderTexture(self).GetSRGBReadWrite();
}
int RenderTexture_get_format(ScriptingObjectPtr self)
{
    return SelfRenderTexture(self).GetColorFormat();
}
void RenderTexture_set_format(ScriptingObjectPtr self, int value)
{
    SelfRenderTexture(self).SetColorFormat(value);
}
MonoBoolean RenderTexture_get_useMipMap(ScriptingObjectPtr self)
{
    return SelfRenderTexture(self).HasMipChain();
}
void RenderTexture_set_useMipMap(ScriptingObjectPtr self, MonoBoolean value)
{
    SelfRenderTexture(self).SetMipMap(value != 0);
}
MonoBoolean RenderTexture_get_generateMips(ScriptingObjectPtr self)
{
    return SelfRenderTexture(self).GetGenerateMips();
}
void RenderTexture_set_generateMips(ScriptingObjectPtr self, MonoBoolean value)
{
    SelfRenderTexture(self).SetGenerateMips(value != 0);
}
MonoBoolean RenderTexture_get_isCubemap(ScriptingObjectPtr self)
{
    return SelfRenderTexture(self).GetDimension() == kTexDimCUBE;
}
void RenderTexture_set_isCubemap(ScriptingObjectPtr self, MonoBoolean value)
{
    // Cubemap and volume are two views of a single dimension field, so the setters affect each
    // other. Writing false always selects the plain 2D dimension: setting isVolume to true and
    // then isCubemap to false leaves a 2D texture.
    SelfRenderTexture(self).SetDimension(value ? kTexDimCUBE : kTexDim2D);
}
MonoBoolean RenderTexture_get_isVolume(ScriptingObjectPtr self)
{
    return SelfRenderTexture(self).GetDimension() == kTexDim3D;
}
void RenderTexture_set_isVolume(ScriptingObjectPtr self, MonoBoolean value)
{
    SelfRenderTexture(self).SetDimension(value ? kTexDim3D : kTexDim2D);
}
int RenderTexture_get_volumeDepth(ScriptingObjectPtr self)
{
    return SelfRenderTexture(self).GetVolumeDepth();
}
void RenderTexture_set_volumeDepth(ScriptingObjectPtr self, int value)
{
    SelfRenderTexture(self).SetVolumeDepth(value);
}
int RenderTexture_get_antiAliasing(ScriptingObjectPtr self)
{
    return SelfRenderTexture(self).GetAntiAliasing();
}
void RenderTexture_set_antiAliasing(ScriptingObjectPtr self, int value)
{
    SelfRenderTexture(self).SetAntiAliasing(value);
}
MonoBoolean RenderTexture_get_enableRandomWrite(ScriptingObjectPtr self)
{
    return SelfRenderTexture(self).GetEnableRandomWrite();
}
void RenderTexture_set_enableRandomWrite(ScriptingObjectPtr self, MonoBoolean value)
{
    SelfRenderTexture(self).SetEnableRandomWrite(value != 0);
}
MonoBoolean RenderTexture_INTERNAL_CALL_Create(ScriptingObjectPtr self)
{
    return SelfRenderTexture(self).Create();
}
void RenderTexture_INTERNAL_CALL_Release(ScriptingObjectPtr self)
{
    SelfRenderTexture(self).Release();
}
MonoBoolean RenderTexture_INTERNAL_CALL_IsCreated(ScriptingObjectPtr self)
{
    return SelfRenderTexture(self).IsCreated();
}
void RenderTexture_INTERNAL_CALL_DiscardContents(ScriptingObjectPtr self)
{
    // The form without arguments drops both colour and depth; the function below lets the script
    // choose each one.
    SelfRenderTexture(self).DiscardContents(true, true);
}
void RenderTexture_DiscardContents(ScriptingObjectPtr self, MonoBoolean color, MonoBoolean depth)
{
    SelfRenderTexture(self).DiscardContents(color != 0, depth != 0);
}
void RenderTexture_INTERNAL_CALL_MarkRestoreExpected(ScriptingObjectPtr self)
{
    SelfRenderTexture(self).MarkRestoreExpected();
}

// A render texture that was never created gets its surfaces first.
void WriteBuffer(ScriptingObjectPtr self, ScriptingRenderBuffer* buffer, bool color)
{
    // A missing render texture is not an error here: the buffer is filled with instance ID 0 and a
    // null surface, so the caller's struct has defined contents on every path.
    RenderTexture* texture =
        static_cast<RenderTexture*>(ScriptingObjectToObject(self, RenderTexture::GetClassIDStatic()));
    if (!texture)
    {
        buffer->renderTextureInstanceID = 0;
        buffer->surface = nullptr;
        return;
    }
    buffer->renderTextureInstanceID = texture->GetInstanceID();
    // Must come before the surfaces are read, as they are fetched from the texture after creation.
    // Asking for a buffer can therefore be the call that allocates them.
    if (!texture->IsCreated())
        texture->Create();
    buffer->surface = color ? texture->GetColorSurface() : texture->GetDepthSurface();
}
void RenderTexture_GetColorBuffer(ScriptingObjectPtr self, ScriptingRenderBuffer* buffer)
{
    WriteBuffer(self, buffer, true);
}
void RenderTexture_GetDepthBuffer(ScriptingObjectPtr self, ScriptingRenderBuffer* buffer)
{
    WriteBuffer(self, buffer, false);
}
void RenderTexture_SetGlobalShaderProperty(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    RenderTexture& texture = SelfRenderTexture(self);
    // The temporary string lives until the end of this statement, so the character pointer is
    // valid only during the call.
    texture.SetGlobalShaderProperty(ScriptingStringToStdString(name).c_str());
}
ScriptingObjectPtr RenderTexture_get_active()
{
    return WrapperOf(RenderTexture::GetActive());
}
void RenderTexture_set_active(ScriptingObjectPtr value)
{
    // Null is passed on rather than refused, so a script may assign null as the active target.
    RenderTexture* texture =
        static_cast<RenderTexture*>(ScriptingObjectToObject(value, RenderTexture::GetClassIDStatic()));
    RenderTexture::SetActive(texture, 0, -1, 0);
    // Follows the change of target and is given the same texture, so the sRGB write setting
    // matches the target just made active.
    RenderTexture::ApplySRGBWrite(texture);
}
MonoBoolean RenderTexture_get_enabled()
{
    return RenderTexture::IsEnabled();
}
void RenderTexture_set_enabled(MonoBoolean value)
{
    RenderTexture::SetEnabled(value != 0);
}
void RenderTexture_Internal_GetTexelOffset(ScriptingObjectPtr self, Vector2f* offset)
{
    // GL ES samples texel centres where the texture coordinates put them:
    // no device of this player needs the half-texel shift.
    SelfRenderTexture(self);
    *offset = Vector2f(0.0f, 0.0f);
}
MonoBoolean RenderTexture_SupportsStencil(ScriptingObjectPtr self)
{
    // Calls a static function with the result of the lookup that does not raise, so a null self
    // reaches it as a null pointer instead of raising here.
    return RenderTexture::SupportsStencil(
        static_cast<RenderTexture*>(ScriptingObjectToObject(self, RenderTexture::GetClassIDStatic())));
}
} // namespace

// Builds the managed name and the C++ function name from the same two words: TEXTURE_CALL(Cubemap,
// GetPixel) registers Cubemap_GetPixel as "KorvaEngine.Cubemap::GetPixel". A function above must
// therefore be named class, underscore, method, or the line does not compile.
#define TEXTURE_CALL(klass, method)                                                                                    \
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #klass "::" #method, klass##_##method)

// Must run before a script makes its first call to one of these methods. The names carry no
// parameter list and Mono does not compare signatures, so a change to a function's parameters or
// return type has to be matched in the managed declaration. A new function stays unreachable until
// it has its own line here.
void RegisterTextureInternalCalls()
{
    TEXTURE_CALL(Texture, get_masterTextureLimit);
    TEXTURE_CALL(Texture, set_masterTextureLimit);
    TEXTURE_CALL(Texture, get_anisotropicFiltering);
    TEXTURE_CALL(Texture, set_anisotropicFiltering);
    TEXTURE_CALL(Texture, SetGlobalAnisotropicFilteringLimits);
    TEXTURE_CALL(Texture, Internal_GetWidth);
    TEXTURE_CALL(Texture, Internal_GetHeight);
    TEXTURE_CALL(Texture, get_filterMode);
    TEXTURE_CALL(Texture, set_filterMode);
    TEXTURE_CALL(Texture, get_anisoLevel);
    TEXTURE_CALL(Texture, set_anisoLevel);
    TEXTURE_CALL(Texture, get_wrapMode);
    TEXTURE_CALL(Texture, set_wrapMode);
    TEXTURE_CALL(Texture, get_mipMapBias);
    TEXTURE_CALL(Texture, set_mipMapBias);
    TEXTURE_CALL(Texture, Internal_GetTexelSize);
    TEXTURE_CALL(Texture, GetNativeTexturePtr);
    TEXTURE_CALL(Texture, GetNativeTextureID);

    TEXTURE_CALL(Texture2D, get_mipmapCount);
    TEXTURE_CALL(Texture2D, Internal_Create);
    TEXTURE_CALL(Texture2D, UpdateExternalTexture);
    TEXTURE_CALL(Texture2D, get_format);
    TEXTURE_CALL(Texture2D, INTERNAL_CALL_SetPixel);
    TEXTURE_CALL(Texture2D, GetPixel);
    TEXTURE_CALL(Texture2D, GetPixelBilinear);
    TEXTURE_CALL(Texture2D, SetPixels);
    TEXTURE_CALL(Texture2D, SetPixels32);
    TEXTURE_CALL(Texture2D, LoadImage);
    TEXTURE_CALL(Texture2D, LoadRawTextureData);
    TEXTURE_CALL(Texture2D, GetPixels);
    TEXTURE_CALL(Texture2D, GetPixels32);
    TEXTURE_CALL(Texture2D, Apply);
    TEXTURE_CALL(Texture2D, Resize);
    // Has a name of its own beside Resize: the registered strings do not mention parameters, so
    // two overloads could not share one.
    TEXTURE_CALL(Texture2D, Internal_ResizeWH);
    TEXTURE_CALL(Texture2D, INTERNAL_CALL_Compress);
    TEXTURE_CALL(Texture2D, PackTextures);
    TEXTURE_CALL(Texture2D, INTERNAL_CALL_ReadPixels);
    TEXTURE_CALL(Texture2D, EncodeToPNG);

    TEXTURE_CALL(Cubemap, INTERNAL_CALL_SetPixel);
    TEXTURE_CALL(Cubemap, GetPixel);
    TEXTURE_CALL(Cubemap, GetPixels);
    TEXTURE_CALL(Cubemap, SetPixels);
    TEXTURE_CALL(Cubemap, Apply);
    TEXTURE_CALL(Cubemap, get_format);
    TEXTURE_CALL(Cubemap, Internal_Create);
    TEXTURE_CALL(Cubemap, SmoothEdges);

    TEXTURE_CALL(Texture3D, get_depth);
    TEXTURE_CALL(Texture3D, GetPixels);
    TEXTURE_CALL(Texture3D, SetPixels);
    TEXTURE_CALL(Texture3D, Apply);
    TEXTURE_CALL(Texture3D, get_format);
    TEXTURE_CALL(Texture3D, Internal_Create);

    TEXTURE_CALL(RenderTexture, Internal_CreateRenderTexture);
    TEXTURE_CALL(RenderTexture, GetTemporary);
    TEXTURE_CALL(RenderTexture, ReleaseTemporary);
    TEXTURE_CALL(RenderTexture, Internal_GetWidth);
    TEXTURE_CALL(RenderTexture, Internal_SetWidth);
    TEXTURE_CALL(RenderTexture, Internal_GetHeight);
    TEXTURE_CALL(RenderTexture, Internal_SetHeight);
    TEXTURE_CALL(RenderTexture, Internal_SetSRGBReadWrite);
    TEXTURE_CALL(RenderTexture, get_depth);
    TEXTURE_CALL(RenderTexture, set_depth);
    TEXTURE_CALL(RenderTexture, get_isPowerOfTwo);
    TEXTURE_CALL(RenderTexture, set_isPowerOfTwo);
    TEXTURE_CALL(RenderTexture, get_sRGB);
    TEXTURE_CALL(RenderTexture, get_format);
    TEXTURE_CALL(RenderTexture, set_format);
    TEXTURE_CALL(RenderTexture, get_useMipMap);
    TEXTURE_CALL(RenderTexture, set_useMipMap);
    TEXTURE_CALL(RenderTexture, get_generateMips);
    TEXTURE_CALL(RenderTexture, set_generateMips);
    TEXTURE_CALL(RenderTexture, get_isCubemap);
    TEXTURE_CALL(RenderTexture, set_isCubemap);
    TEXTURE_CALL(RenderTexture, get_isVolume);
    TEXTURE_CALL(RenderTexture, set_isVolume);
    TEXTURE_CALL(RenderTexture, get_volumeDepth);
    TEXTURE_CALL(RenderTexture, set_volumeDepth);
    TEXTURE_CALL(RenderTexture, get_antiAliasing);
    TEXTURE_CALL(RenderTexture, set_antiAliasing);
    TEXTURE_CALL(RenderTexture, get_enableRandomWrite);
    TEXTURE_CALL(RenderTexture, set_enableRandomWrite);
    TEXTURE_CALL(RenderTexture, INTERNAL_CALL_Create);
    TEXTURE_CALL(RenderTexture, INTERNAL_CALL_Release);
    TEXTURE_CALL(RenderTexture, INTERNAL_CALL_IsCreated);
    // This name and the next are separate entries: the first takes only the object, the second
    // also takes the colour and depth flags.
    TEXTURE_CALL(RenderTexture, INTERNAL_CALL_DiscardContents);
    TEXTURE_CALL(RenderTexture, DiscardContents);
    TEXTURE_CALL(RenderTexture, INTERNAL_CALL_MarkRestoreExpected);
    TEXTURE_CALL(RenderTexture, GetColorBuffer);
    TEXTURE_CALL(RenderTexture, GetDepthBuffer);
    TEXTURE_CALL(RenderTexture, SetGlobalShaderProperty);
    TEXTURE_CALL(RenderTexture, get_active);
    TEXTURE_CALL(RenderTexture, set_active);
    TEXTURE_CALL(RenderTexture, get_enabled);
    TEXTURE_CALL(RenderTexture, set_enabled);
    TEXTURE_CALL(RenderTexture, Internal_GetTexelOffset);
    TEXTURE_CALL(RenderTexture, SupportsStencil);
}

#undef TEXTURE_CALL
