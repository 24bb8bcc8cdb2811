#pragma once

#include <vector>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Mono/ScriptBehaviourModules.h"

class Camera;
class RenderTexture;
class Texture;
struct RenderLoop;
namespace Korva
{
class Material;
}

// A camera's post-processing chain: the scripts with OnRenderImage on its
// game object, in component order, split into the filters that run between
// the opaque and the transparent objects and those that run after the
// scene; and the two temporary textures the camera renders into while it
// has filters.
struct ImageFilters
{
    std::vector<ImageFilter> opaqueFilters;
    std::vector<ImageFilter> filters;
    // With depth: the camera renders into it.
    RenderTexture* firstTarget = nullptr;
    // Without depth: the opaque filters' output.
    RenderTexture* secondTarget = nullptr;
    // What the last chain wrote (the active texture when the chain began).
    RenderTexture* lastTarget = nullptr;
    // The anti-aliasing the temporaries were prepared with.
    int antiAliasing = 1;

    void Add(const ImageFilter& filter);
    void Remove(Object* owner, ImageFilterCallback callback);
    bool HasFilters() const { return !opaqueFilters.empty() || !filters.empty(); }

    RenderTexture* GetFirstTarget() const { return firstTarget; }
    RenderTexture* GetSecondTarget() const { return secondTarget; }
    // flag 1: the texture to grab the frame into before the opaque filters;
    // flag 0: the texture the camera continues in after them.
    RenderTexture* GetOpaqueOutputTarget(bool forceIntoRT, int flag) const;

    void Prepare(bool forceIntoRT, bool hdr, int antiAliasing);
    // Runs one chain (the opaque filters in the opaque pass, the others
    // afterwards), the last filter writing finalTarget (null: the screen).
    void DoRender(RenderTexture* finalTarget, bool forceIntoRT, bool opaquePass, bool direct, bool hdr);
    // Gives every temporary back to the pool (the camera is going away).
    void ReleaseTargets();
};

// Render textures can hold a camera's picture: non-power-of-two targets are
// supported and render textures are on.
bool ImageFiltersUsable();

// Full-screen copies between textures through a material's passes (pass
// -1: every pass). The source becomes the material's "_MainTex" for the
// draw; setDestination (or an anti-aliased active target) makes dest (null:
// the screen) the active target first.
void GraphicsBlit(Texture* source, RenderTexture* dest, Korva::Material& material, int pass, bool setDestination);
// A copy through the built-in copy material.
void GraphicsBlitDefault(Texture* source, RenderTexture* dest);
// Every pass of the material with one texture coordinate set per offset,
// the offsets in texels of the source.
void GraphicsBlitMultiTap(Texture* source, RenderTexture* dest, Korva::Material& material, const Vector2f* offsets,
                          int count);
// The material of the built-in "Hidden/BlitCopy" shader, made on first use
// and kept for the run; null (logged when logMissing) when the shader is not
// among the resources.
Korva::Material* GetBlitCopyMaterial(bool logMissing = true);

// The colour and depth surfaces a filter writes for texture (null: the back
// buffer). While a chain runs, the chain's final target of the chain's
// first texture's size uses that texture's depth, so that the last pass can
// depth-test against the scene.
void GetFilterTargetSurfaces(RenderTexture* texture, RenderSurfaceHandle& color, RenderSurfaceHandle& depth);
void SetBlitDestination(RenderTexture* dest, uint32_t flags);

// The render loop's filter step: grabs the back buffer when the camera
// drew straight into it, runs the opaque chain (opaqueOnly) or the final
// one into targetTexture, and after the opaque chain points the camera at
// the texture it continues in.
void RunImageFilters(RenderLoop& loop, RenderTexture* targetTexture, bool opaqueOnly);

// Lets script components register their OnRenderImage methods with their
// cameras.
void InstallImageFilterServices();
