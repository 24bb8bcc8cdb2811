/*
 * Runs a camera's image filters as a chain of full-screen draws in which each filter reads what
 * the one before it wrote and the last one writes the final target. Add keeps the filters in
 * component order, and Prepare takes the two textures that the chains start from out of the
 * temporary pool, so it has to come before RunImageFilters. RunImageFilters picks the textures and
 * calls DoRender, once for the opaque filters and once for the others; the second kind of pass
 * gives the textures back. Filters draw through the blit functions, which find their surfaces with
 * GetFilterTargetSurfaces. That lookup reads s_Chain, the state DoRender shares with it while a
 * callback runs.
 */
#include "Runtime/Camera/ImageFilters.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

using Korva::Material;

namespace
{
const int kBlitHideFlags = 13;
const char* const kBlitCopyShaderName = "Hidden/BlitCopy";

// The chain being run, for the target-surface lookup of the blits inside
// it.
struct ChainState
{
    // True from just before a filter's surfaces are looked up until its callback returns. Blits
    // outside that span get a texture's own depth surface.
    bool running = false;
    RenderTexture* first = nullptr;
    RenderTexture* finalTarget = nullptr;
};
ChainState s_Chain;

// An instance id rather than a pointer: when it no longer resolves to a material,
// GetBlitCopyMaterial builds a new one.
int32_t s_BlitCopyMaterial = 0;

int PropertyID(const char* name)
{
    FastPropertyName id;
    return id.SetFromString(name);
}

int MainTexID()
{
    static const int id = PropertyID("_MainTex");
    return id;
}

// Position of the filter's component among its game object's components;
// -1 when it is not found there.
int ComponentIndex(Object* owner)
{
    Korva::Component* component = CastToClass<Korva::Component>(owner);
    Korva::GameObject* go = component ? component->GetGameObjectPtr() : nullptr;
    if (!go)
        return -1;
    for (int i = 0; i < go->GetComponentCount(); ++i)
        if (go->GetComponentPtrAtIndex(i) == component)
            return i;
    return -1;
}

TempRenderTexturePool* Pool()
{
    return GetTempRenderTexturePool();
}

// Accepts null, so callers can pass targets that were never made or were already handed over.
void ReleaseToPool(RenderTexture* texture)
{
    if (texture && Pool())
        Pool()->Release(texture);
}

RenderTexture* NewFilterTarget(bool depth, bool hdr, bool linear, int antiAliasing)
{
    if (!Pool() || !IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const int format = hdr ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
    // HDR wins over linear: the sixth argument is 2 only for a non-HDR texture in linear colour
    // space, and an HDR texture gets 1 in either colour space.
    RenderTexture* texture =
        Pool()->Get(-1, -1, depth ? 2 : 0, format, 0, linear && !hdr ? 2 : 1, antiAliasing);
    if (texture)
        texture->CorrectVerticalTexelSize(true);
    return texture;
}

void DrawBlitQuad(GfxDevice& device, bool flipped, const Vector2f* offsets, int offsetCount, const Vector2f& texel)
{
    const float f0 = flipped ? 1.0f : 0.0f;
    const float f1 = flipped ? 0.0f : 1.0f;
    // Each row is u, v, x, y. Flipping exchanges only the v values: the corner at (0, 0) samples v
    // = 1 instead of 0, while the positions and their order stay the same.
    const float corners[4][4] = {{0, f0, 0, 0}, {0, f1, 0, 1}, {1, f1, 1, 1}, {1, f0, 1, 0}};
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(1, 1, 1, 1);
    for (const auto& c : corners)
    {
        // Without offsets all texture coordinate sets get the same plain coordinate; otherwise set
        // i gets the coordinate moved by offset i.
        if (offsetCount == 0)
            device.ImmediateTexCoordAll(c[0], c[1], 0.0f);
        for (int i = 0; i < offsetCount; ++i)
        {
            // The sign turns with the picture, so an offset points the same way in it either way.
            // With a texel height of 1/256 and an offset of 2, the corner at y = 0 samples 0 +
            // 2/256 unflipped and 1 - 2/256 flipped, both two texels inwards.
            const float oy = flipped ? -offsets[i].y : offsets[i].y;
            device.ImmediateTexCoord(i, c[0] + offsets[i].x * texel.x, c[1] + oy * texel.y, 0.0f);
        }
        device.ImmediateVertex(c[2], c[3], 0.1f);
    }
    device.ImmediateEnd();
}

bool ActiveTargetIsAntiAliased()
{
    RenderTexture* active = RenderTexture::GetActive();
    return active && active->GetAntiAliasing() > 1;
}

// Makes source the material's main texture for one blit; puts the property
// back to no texture afterwards.
struct MainTextureScope
{
    Material& material;
    bool set = false;
    // With no source, or a material without the property, nothing is set and the destructor leaves
    // the material's own texture alone.
    MainTextureScope(Material& m, Texture* source) : material(m)
    {
        if (source && material.HasProperty(MainTexID()))
        {
            material.SetTexture(MainTexID(), source);
            set = true;
        }
    }
    // Clearing the property keeps the material from holding on to a source that may be a temporary
    // about to return to the pool.
    ~MainTextureScope()
    {
        if (set)
            material.SetTexture(MainTexID(), nullptr);
    }
};
} // namespace

bool ImageFiltersUsable()
{
    return gGraphicsCaps.npotRenderTextureSupport > 0 && RenderTexture::IsEnabled();
}

// ---- The filter lists ---------------------------------------------------------

void ImageFilters::Add(const ImageFilter& filter)
{
    std::vector<ImageFilter>& list = filter.opaque ? opaqueFilters : filters;
    const int index = ComponentIndex(filter.owner);
    size_t at = 0;
    // The new filter goes behind the last entry whose component index is not above its own, so
    // equal indices keep the order of adding. With entries at 1, 3 and 5, a filter at 3 gives at =
    // 2 and lands between 3 and 5. An owner that is not found counts as -1 and goes before those
    // that are.
    for (size_t i = 0; i < list.size(); ++i)
        if (ComponentIndex(list[i].owner) <= index)
            at = i + 1;
    list.insert(list.begin() + at, filter);
}

void ImageFilters::Remove(Object* owner, ImageFilterCallback callback)
{
    // The caller doesn't say which list the filter is in, so both are searched, and each matching
    // entry goes, not just the first.
    for (std::vector<ImageFilter>* list : {&opaqueFilters, &filters})
        list->erase(std::remove_if(list->begin(), list->end(), [&](const ImageFilter& f)
                                   { return f.owner == owner && f.callback == callback; }),
                    list->end());
}

RenderTexture* ImageFilters::GetOpaqueOutputTarget(bool forceIntoRT, int flag) const
{
    // For flag 0 this must agree with the source that DoRender picks for the final pass when the
    // camera did not draw directly, and for flag 1 with the one it picks when it did. With filters
    // in both lists and nothing forced, flag 0 gives secondTarget and flag 1 gives firstTarget.
    // With opaque filters and forceIntoRT, both flags give secondTarget.
    if (!opaqueFilters.empty() && (!filters.empty() || forceIntoRT) && (forceIntoRT || flag != 1))
        return secondTarget;
    return firstTarget;
}

void ImageFilters::Prepare(bool forceIntoRT, bool hdr, int aa)
{
    if (!HasFilters() && !forceIntoRT)
        return;
    if (!ImageFiltersUsable())
    {
        static bool s_Reported = false;
        if (!s_Reported)
            ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        s_Reported = true;
        return;
    }
    const bool linear = GetEffectiveColorSpace() == 1;
    bool ldrOpaque = false;
    // A single opaque filter that outputs LDR is enough to make the texture receiving the opaque
    // result LDR, even for an HDR camera.
    for (const ImageFilter& f : opaqueFilters)
        ldrOpaque = ldrOpaque || f.transformsToLDR;
    // Kept for DoRender, which makes its LDR replacement textures with the same setting.
    antiAliasing = aa;
    // A camera rendered twice in one frame gets fresh temporaries; the old
    // ones go back rather than leak.
    ReleaseTargets();
    firstTarget = NewFilterTarget(true, hdr, linear, aa);
    secondTarget = NewFilterTarget(false, hdr && !ldrOpaque, linear, aa);
}

void ImageFilters::ReleaseTargets()
{
    ReleaseToPool(firstTarget);
    ReleaseToPool(secondTarget);
    // Compared before the two pointers are cleared, so that lastTarget doesn't go on naming a
    // texture the pool may hand to someone else.
    if (lastTarget == firstTarget || lastTarget == secondTarget)
        lastTarget = nullptr;
    firstTarget = secondTarget = nullptr;
}

void ImageFilters::DoRender(RenderTexture* finalTarget, bool force, bool opaquePass, bool direct, bool hdr)
{
    if (!ImageFiltersUsable() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const bool linear = GetEffectiveColorSpace() == 1;
    lastTarget = RenderTexture::GetActive();
    // A callback can itself lead to another chain, which would overwrite s_Chain. Each DoRender
    // puts back what it found, so the outer chain continues with its own first and final textures.
    const ChainState saved = s_Chain;

    RenderTexture* source;
    if (opaquePass)
    {
        source = firstTarget;
        // When more filters follow or a texture is forced, the opaque result stays in
        // secondTarget, where the final pass reads it. Otherwise it goes straight to the caller's
        // target.
        if ((!filters.empty() && !direct) || force)
            finalTarget = secondTarget;
    }
    else
    {
        // firstTarget holds the picture when no opaque chain moved it on, or when it was just
        // grabbed there from the back buffer.
        const bool fromFirst = opaqueFilters.empty() || (filters.empty() && !force) || (direct && !force);
        source = fromFirst ? firstTarget : secondTarget;
    }
    s_Chain.running = false;
    s_Chain.first = source;
    s_Chain.finalTarget = finalTarget;

    // Copied: a filter may enable or disable scripts on the camera.
    const std::vector<ImageFilter> list = opaquePass ? opaqueFilters : filters;
    std::vector<RenderTexture*> chainTemporaries;
    // Two textures take turns. For three filters and source S, the first draws S into a new T, the
    // second T back into S, and the third S into the final target, so one temporary serves a
    // longer chain too as long as the format doesn't change.
    RenderTexture* src = source;
    RenderTexture* spare = nullptr;
    bool chainHDR = hdr;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const ImageFilter& filter = list[i];
        RenderTexture* dst;
        bool turnedLDR = false;
        // The last filter writes the final target whatever its LDR flag says, so a chain of one
        // filter takes no temporary.
        if (i + 1 == list.size())
            dst = finalTarget;
        else
        {
            // From here on the chain needs LDR textures. The HDR spare is exchanged for an LDR
            // one, and if the spare was one of the two members, the new texture takes over that
            // member so that ReleaseTargets later returns the right one.
            if (filter.transformsToLDR && chainHDR)
            {
                RenderTexture* ldr = NewFilterTarget(false, false, linear, antiAliasing);
                if (spare)
                {
                    if (spare == firstTarget)
                        firstTarget = ldr;
                    else if (spare == secondTarget)
                        secondTarget = ldr;
                    else
                        chainTemporaries.erase(
                            std::remove(chainTemporaries.begin(), chainTemporaries.end(), spare),
                            chainTemporaries.end());
                    ReleaseToPool(spare);
                }
                // A texture held by a member is left out of the list; otherwise it would be
                // released twice, once here and once by ReleaseTargets.
                if (ldr && ldr != firstTarget && ldr != secondTarget)
                    chainTemporaries.push_back(ldr);
                spare = ldr;
                chainHDR = false;
                turnedLDR = true;
            }
            if (!spare)
            {
                spare = NewFilterTarget(false, chainHDR, linear, 1);
                if (spare)
                    chainTemporaries.push_back(spare);
            }
            dst = spare;
        }

        // Set before the lookup, because only a running chain gives the final target the first
        // texture's depth.
        s_Chain.running = true;
        RenderSurfaceHandle color, depth;
        GetFilterTargetSurfaces(dst, color, depth);
        // The filter is about to write a new picture, so the old colour need not be loaded. The
        // back buffer's colour is left as it is.
        if (color && color != device.GetBackBufferColorSurface())
            device.DiscardContents(color);
        RenderSurfaceHandle firstDepth = s_Chain.first ? s_Chain.first->GetDepthSurface() : nullptr;
        // Depth that belongs to the chain's first texture or to the back buffer is kept, as a
        // filter may still test against the scene; other depth contents are dropped.
        if (depth)
        {
            if ((firstDepth && depth == firstDepth) || depth == device.GetBackBufferDepthSurface())
                device.MarkSurfaceRestoreExpected(depth);
            else
                device.DiscardContents(depth);
        }
        filter.callback(filter.owner, src, dst);
        s_Chain.running = false;

        // The source was still HDR and can't serve as the next spare. The member that names it is
        // cleared first, so ReleaseTargets won't return it a second time, and with no spare left
        // the next filter that needs one gets a new LDR texture.
        if (turnedLDR && src)
        {
            if (src == firstTarget)
                firstTarget = nullptr;
            else if (src == secondTarget)
                secondTarget = nullptr;
            chainTemporaries.erase(std::remove(chainTemporaries.begin(), chainTemporaries.end(), src),
                                   chainTemporaries.end());
            ReleaseToPool(src);
            // The released texture is the pool's again: never write it as
            // the next spare.
            src = nullptr;
        }
        // A grabbed source was set to false in RunImageFilters. It has now been read and becomes a
        // draw target, so it goes back to the setting NewFilterTarget gives.
        if (src)
            src->CorrectVerticalTexelSize(true);
        spare = src;
        src = dst;
    }

    bool blitted = false;
    // With a forced texture but no filters, no callback would carry the picture to the final
    // target, so it is copied here.
    if (!opaquePass && force && list.empty())
    {
        GraphicsBlitDefault(source, finalTarget);
        blitted = true;
        // The camera drew into its intermediate target, so the back buffer's
        // depth still holds an earlier frame: clear it, or whatever is drawn
        // over the frame afterwards (script GL, the GUI) is depth-rejected.
        if (!finalTarget)
        {
            const float none[4] = {0, 0, 0, 0};
            device.Clear(kGfxClearDepth, none, 1.0f, 0);
        }
    }
    // If nothing was drawn, lastTarget stays the texture that was active at the start.
    if (blitted || !list.empty())
        lastTarget = finalTarget;

    for (RenderTexture* t : chainTemporaries)
        if (t != firstTarget && t != secondTarget)
            ReleaseToPool(t);
    // After the opaque pass both textures must survive: the camera may continue in one of them and
    // the final pass reads it.
    if (!opaquePass)
        ReleaseTargets();

    // The blits set sRGB writing to suit their destination; turning it off here keeps the last
    // filter's choice from reaching later draws.
    device.SetSRGBWrite(false);
    s_Chain = saved;
}

// ---- Blits --------------------------------------------------------------------

void GetFilterTargetSurfaces(RenderTexture* texture, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    color = depth = nullptr;
    if (!texture)
    {
        if (IsGfxDevice())
        {
            color = GetGfxDevice().GetBackBufferColorSurface();
            depth = GetGfxDevice().GetBackBufferDepthSurface();
        }
        return;
    }
    // The surfaces are read only after the texture has been created.
    if (!texture->IsCreated())
        texture->Create();
    color = texture->GetColorSurface();
    depth = texture->GetDepthSurface();
    // Both sizes must match, since the borrowed depth is bound together with this texture's
    // colour. A 640x360 final target behind a 1280x720 first texture keeps its own depth.
    if (s_Chain.running && s_Chain.first && texture == s_Chain.finalTarget &&
        texture->GetPixelWidth() == s_Chain.first->GetPixelWidth() &&
        texture->GetPixelHeight() == s_Chain.first->GetPixelHeight())
        depth = s_Chain.first->GetDepthSurface();
}

void SetBlitDestination(RenderTexture* dest, uint32_t flags)
{
    RenderSurfaceHandle color, depth;
    GetFilterTargetSurfaces(dest, color, depth);
    RenderTexture::SetActiveTargets(1, &color, depth, dest, 0, -1, flags);
    RenderTexture::ApplySRGBWrite(dest);
}

void GraphicsBlit(Texture* source, RenderTexture* dest, Material& material, int pass, bool setDestination)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Read before SetBlitDestination, which changes the active target that this looks at.
    const bool aa = ActiveTargetIsAntiAliased();
    if (aa || setDestination)
        SetBlitDestination(dest, aa ? 2 : 0);
    MainTextureScope mainTexture(material, source);
    const bool flipped = source && source->GetTexelSizeY() < 0.0f;
    // The full-screen matrix replaces the device's matrices, so each path from here on has to
    // reach the restore at the end, the one with a bad pass number included.
    SavedDeviceMatrices matrices;
    SaveDeviceMatrices(matrices);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
    const int passCount = material.GetPassCount();
    if (pass == -1)
    {
        for (int p = 0; p < passCount; ++p)
        {
            material.SetPass(p);
            DrawBlitQuad(device, flipped, nullptr, 0, Vector2f(0, 0));
        }
    }
    else if (pass >= 0 && pass < passCount)
    {
        material.SetPass(pass);
        DrawBlitQuad(device, flipped, nullptr, 0, Vector2f(0, 0));
    }
    else
        ErrorString("Invalid pass number for Graphics.Blit");
    RestoreDeviceMatrices(matrices);
}

Material* GetBlitCopyMaterial(bool logMissing)
{
    if (Material* material = CastToClass<Material>(ObjectFromInstanceID(s_BlitCopyMaterial)))
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper ? mapper->FindShader(kBlitCopyShaderName) : nullptr;
    if (!shader)
    {
        if (logMissing)
            ErrorString("The built-in copy shader \"Hidden/BlitCopy\" is missing; nothing is copied");
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, kBlitHideFlags);
    // A failed creation stores 0, so the next call tries again.
    s_BlitCopyMaterial = material ? material->GetInstanceID() : 0;
    return material;
}

void GraphicsBlitDefault(Texture* source, RenderTexture* dest)
{
    // Without the copy material nothing happens at all: dest is not made active either.
    if (Material* material = GetBlitCopyMaterial())
        GraphicsBlit(source, dest, *material, -1, true);
}

void GraphicsBlitMultiTap(Texture* source, RenderTexture* dest, Material& material, const Vector2f* offsets,
                          int count)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    SetBlitDestination(dest, ActiveTargetIsAntiAliased() ? 2 : 0);
    MainTextureScope mainTexture(material, source);
    // Stays zero without a source or with an empty one, which avoids dividing by zero and lets the
    // taps fall on the same point.
    Vector2f texel(0, 0);
    if (source && source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
        texel = Vector2f(1.0f / source->GetGLWidth(), 1.0f / source->GetGLHeight());
    const bool flipped = source && source->GetTexelSizeY() < 0.0f;
    SavedDeviceMatrices matrices;
    SaveDeviceMatrices(matrices);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
    static const int blurOffsets = PropertyID("_BlurOffsets");
    // offsets is read only when count is above 0, so it may be null for a count of 0.
    const Vector2f first = count > 0 ? offsets[0] : Vector2f(0, 0);
    const int passCount = material.GetPassCount();
    for (int p = 0; p < passCount; ++p)
    {
        // Set before SetPass so that the pass sees it. The first offset goes in unscaled, in
        // texels, with the flip in the last component: (1.5, 1.5) on a flipped source gives (1.5,
        // 1.5, 0, 1).
        material.SetColor(blurOffsets, ColorRGBAf(first.x, first.y, 0.0f, flipped ? 1.0f : 0.0f));
        material.SetPass(p);
        DrawBlitQuad(device, flipped, offsets, count, texel);
    }
    RestoreDeviceMatrices(matrices);
}

// ---- The camera's filter step -------------------------------------------------

void RunImageFilters(RenderLoop& loop, RenderTexture* targetTexture, bool opaqueOnly)
{
    Camera& camera = *loop.camera;
    ImageFilters& filters = loop.GetImageFilters();
    const bool needsIntermediate = camera.CalculateNeedsIntermediateTarget();
    const bool direct = filters.HasFilters() && camera.CanRenderDirectlyToBackBuffer(needsIntermediate);
    // The camera drew into the back buffer, which a filter can't read as a texture, so its pixels
    // are first copied into the texture DoRender will take as its source.
    if (direct && IsGfxDevice())
    {
        RenderTexture* grab =
            opaqueOnly ? filters.GetFirstTarget() : filters.GetOpaqueOutputTarget(needsIntermediate, 1);
        if (grab)
        {
            GetGfxDevice().InvalidateState();
            const PixelRect r = RoundRectToPixels(camera.GetPixelRect(false));
            grab->GrabPixels(r.x, r.y, r.width, r.height);
            // Grabbed pixels need the other vertical setting than drawn ones; the blits read it as
            // the sign of the texel height and flip accordingly.
            grab->CorrectVerticalTexelSize(false);
        }
    }
    filters.DoRender(targetTexture, needsIntermediate, opaqueOnly, direct, camera.GetUsingHDR());
    // After a direct opaque pass the camera keeps its current target, as no texture has taken over
    // the picture.
    if (opaqueOnly && !direct)
        camera.SetCurrentTargetTexture(filters.GetOpaqueOutputTarget(needsIntermediate, 0));
}

void InstallImageFilterServices()
{
    ScriptRenderServices& render = GetScriptRenderServices();
    // The scripting side knows the camera only as an Object; one that is not a Camera is ignored.
    render.addImageFilter = [](Object& camera, const ImageFilter& filter)
    {
        if (Camera* c = CastToClass<Camera>(&camera))
            c->AddImageFilter(filter);
    };
    render.removeImageFilter = [](Object& camera, const ImageFilter& filter)
    {
        if (Camera* c = CastToClass<Camera>(&camera))
            c->RemoveImageFilter(filter);
    };
}
