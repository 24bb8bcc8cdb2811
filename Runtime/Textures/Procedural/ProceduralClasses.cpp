/*
 * Connects the procedural texture system to the player: registers its classes, installs hooks for
 * the frame loop, loading and material cloning, and reloads all procedural materials on request.
 * The hooks look the system up on each call and do nothing when there is none. Starting creates
 * the system before installing the hooks, and stopping removes them before destroying it.
 */
#include "Runtime/Textures/Procedural/ProceduralClasses.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Player/Loading/LoadProgress.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Texture.h"

namespace
{
void ProceduralStartSystem()
{
    CreateSubstanceSystem();
    GetPlayerFrameServices().proceduralTextureUpdate = []
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->Update(false);
    };
    SetReloadProceduralMaterialsFunction(&ReloadAllProceduralMaterials);
    Korva::Material::SetCloneFunction(ProceduralMaterial::GetClassIDStatic(), &ProceduralMaterial::Clone);
    PreloadProceduralHooks& loading = GetPreloadProceduralHooks();
    loading.loadStarted = []
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->IncrementLoadEpoch();
    };
    loading.finishLoad = [](LoadProgress* progress)
    {
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->WaitForLoadEpoch(progress);
    };
    // While loading, finished generations keep being uploaded; a stopping
    // loader drops the rebuilds still waiting.
    loading.update = [](bool stopping)
    {
        SubstanceSystem* system = GetSubstanceSystem();
        // Unlike the per-frame hook, this one skips an idle system and passes the stopping flag
        // on.
        if (system && !system->IsIdle())
            system->Update(stopping);
    };
}

void ProceduralStopSystem()
{
    // Assigning a default-constructed set replaces the three loading hooks in one step.
    GetPreloadProceduralHooks() = PreloadProceduralHooks();
    SetReloadProceduralMaterialsFunction(nullptr);
    Korva::Material::SetCloneFunction(ProceduralMaterial::GetClassIDStatic(), nullptr);
    GetPlayerFrameServices().proceduralTextureUpdate = nullptr;
    DestroySubstanceSystem();
}
} // namespace

// Covers every procedural material found. Does nothing without a system or without materials, so
// the waits are skipped as well in those cases.
void ReloadAllProceduralMaterials(bool unload, bool load)
{
    SubstanceSystem* system = GetSubstanceSystem();
    if (!system)
        return;
    dynamic_array<Object*> objects;
    FindObjectsOfClass(ProceduralMaterial::GetClassIDStatic(), &objects, true);
    if (objects.empty())
        return;
    system->WaitForLoadEpoch(nullptr);
    for (Object* object : objects)
    {
        ProceduralMaterial* material = static_cast<ProceduralMaterial*>(object);
        // Done for each material before the branch, so it applies whether the textures are handled
        // directly or rebuilt.
        for (ProceduralTexture* texture : material->GetResolvedOutputs())
            if (texture)
                texture->ResetUploadedParameters();
        // Materials with loading behaviour 3 have their textures released or uploaded directly. A
        // call that only unloads takes this path for all materials, so it never starts a rebuild.
        if (material->GetLoadingBehavior() == 3 || (unload && !load))
        {
            for (ProceduralTexture* texture : material->GetResolvedOutputs())
                if (texture)
                {
                    // The release comes first, so with both flags set the old GPU texture is gone
                    // before a copy is ensured.
                    if (unload)
                        texture->ReleaseGpuTexture();
                    if (load)
                        texture->EnsureGpuCopy();
                }
        }
        else
            material->RebuildTextures();
    }
    // Lives until the function returns, so it covers the final wait but not the loop above.
    ScopedProcessorUsage usage(3);
    system->WaitForLoadEpoch(nullptr);
}

void RegisterProceduralClasses()
{
    // Only the archive class carries the start and stop functions, so the system shared by the
    // three classes is not set up once per class.
    RegisterClassCallbacks(SubstanceArchive::GetClassIDStatic(), &SubstanceArchive::RegisterClassInfo, [] {},
                           &ProceduralStartSystem, &ProceduralStopSystem);
    RegisterClassCallbacks(ProceduralMaterial::GetClassIDStatic(), &ProceduralMaterial::RegisterClassInfo, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(ProceduralTexture::GetClassIDStatic(), &ProceduralTexture::RegisterClassInfo, nullptr,
                           nullptr, nullptr);
}
