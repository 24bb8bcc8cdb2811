/*
 * Answers script calls on a renderer: each function resolves the managed object to its native
 * Renderer and then reads, changes or draws it. References to materials and transforms are mostly
 * passed as instance ids and turned back into managed objects on the way out, while matrices and
 * vectors travel through pointers to the caller's storage. The registration function at the end
 * binds the managed names, and some names share one setter. Immediate drawing depends on state
 * from outside: a material pass must have been set before Render is called.
 */
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/TagManager/TagManager.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Material.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"

// The native halves of the managed Renderer family. Material getters that
// hand out per-renderer copies go through the renderer's instancing; the
// shared getters and every setter store and return the materials as given.
namespace
{
using Korva::Material;

// Nearly all bindings here start with this call. It returns a reference, so they need no null test
// of their own; an object without a native renderer is turned away by a throw in the conversion.
Renderer& RendererSelf(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<Renderer>(self);
}

// Gives the element class for the material arrays handed to scripts, so that they arrive as arrays
// of the managed Material and not of a base class.
ScriptingClassPtr MaterialArrayClass()
{
    return GetMonoManager().GetClassForClassID(Material::GetClassIDStatic());
}

// ---- Static batching -----------------------------------------------------------

ScriptingObjectPtr Renderer_get_staticBatchRootTransform(ScriptingObjectPtr self)
{
    // The root is held as a PPtr, so it is its instance id that is turned back into a managed
    // object.
    return InstanceIDToScriptingObject(RendererSelf(self).GetStaticBatchRoot().GetInstanceID());
}
void Renderer_set_staticBatchRootTransform(ScriptingObjectPtr self, ScriptingObjectPtr root)
{
    RendererSelf(self).SetStaticBatchRoot(PPtr<Transform>(GetScriptingObjectInstanceID(root)));
}

int Renderer_get_staticBatchIndex(ScriptingObjectPtr self)
{
    // Index 0 stands for a renderer outside any static batch; isPartOfStaticBatch tests for
    // exactly that.
    return RendererSelf(self).GetStaticBatchIndex();
}

void Renderer_SetSubsetIndex(ScriptingObjectPtr self, int index, int subset)
{
    Renderer& renderer = RendererSelf(self);
    // Grows the material list until the slot exists, and does not shrink it. With 1 material and
    // index 2 the count becomes max(1, 3) = 3; with 5 materials it stays 5. This has to come
    // before the subset is set, which addresses the slot by index.
    renderer.SetMaterialCount(std::max(renderer.GetMaterialCount(), index + 1));
    renderer.SetSubsetIndex(index, subset);
}

MonoBoolean Renderer_get_isPartOfStaticBatch(ScriptingObjectPtr self)
{
    return RendererSelf(self).GetStaticBatchIndex() != 0 ? 1 : 0;
}

void Renderer_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    *value = RendererSelf(self).GetWorldToLocalMatrix();
}
void Renderer_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    *value = RendererSelf(self).GetLocalToWorldMatrix();
}

// ---- Flags ---------------------------------------------------------------------

MonoBoolean Renderer_get_enabled(ScriptingObjectPtr self)
{
    return RendererSelf(self).GetEnabled() ? 1 : 0;
}
void Renderer_set_enabled(ScriptingObjectPtr self, MonoBoolean value)
{
    RendererSelf(self).SetEnabled(value != 0);
}
MonoBoolean Renderer_get_castShadows(ScriptingObjectPtr self)
{
    return RendererSelf(self).GetCastShadows() ? 1 : 0;
}
void Renderer_set_castShadows(ScriptingObjectPtr self, MonoBoolean value)
{
    RendererSelf(self).SetCastShadows(value != 0);
}
MonoBoolean Renderer_get_receiveShadows(ScriptingObjectPtr self)
{
    return RendererSelf(self).GetReceiveShadows() ? 1 : 0;
}
void Renderer_set_receiveShadows(ScriptingObjectPtr self, MonoBoolean value)
{
    RendererSelf(self).SetReceiveShadows(value != 0);
}

// ---- Materials -----------------------------------------------------------------

ScriptingObjectPtr Renderer_get_material(ScriptingObjectPtr self)
{
    // Not a plain read: asking for slot 0 goes through instancing, which can create a material for
    // this renderer. Scripts that just want to look at the material use sharedMaterial. Instancing
    // returns a native pointer, hence the wrapper call in place of an id lookup.
    return GetOrCreateManagedWrapper(RendererSelf(self).GetInstantiatedMaterial(0));
}

// One material: a list of none or one becomes one, a longer list keeps its
// length; slot 0 takes the material as given.
void Renderer_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Renderer& renderer = RendererSelf(self);
    // Slot 0 must exist before it is assigned below, which matters for a renderer that has no
    // materials yet.
    if (renderer.GetMaterialCount() < 2)
        renderer.SetMaterialCount(1);
    renderer.SetMaterialID(PPtr<Material>(GetScriptingObjectInstanceID(material)), 0);
}

ScriptingObjectPtr Renderer_get_sharedMaterial(ScriptingObjectPtr self)
{
    Renderer& renderer = RendererSelf(self);
    // Indexing an empty vector is undefined, so this test has to stay ahead of the access to
    // element 0. The script sees null for a renderer without materials.
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    return InstanceIDToScriptingObject(renderer.GetMaterialArray()[0].GetInstanceID());
}

ScriptingArrayPtr Renderer_get_sharedMaterials(ScriptingObjectPtr self)
{
    // This refers to the renderer's own list, not to a copy, so nothing in the loop below may
    // change the material count.
    const std::vector<PPtr<Material>>& slots = RendererSelf(self).GetMaterialArray();
    // The array has one element for each slot, including empty ones, so an index in the script
    // equals the slot number. It is a new array at each read: changing an element has no effect on
    // the renderer until the array is set back.
    ScriptingArrayPtr array = CreateScriptingArray(MaterialArrayClass(), slots.size());
    for (size_t i = 0; i < slots.size(); ++i)
        SetScriptingArrayElementObject(array, i, InstanceIDToScriptingObject(slots[i].GetInstanceID()));
    return array;
}

// The array is checked before the renderer is resolved; elements that are
// not materials are stored as none.
void Renderer_set_sharedMaterials(ScriptingObjectPtr self, ScriptingArrayPtr materials)
{
    // With this order, a null array on a destroyed renderer is reported as the null array.
    if (!materials)
        RaiseNullReferenceException("material array is null");
    Renderer& renderer = RendererSelf(self);
    const int count = GetScriptingArrayLength(materials);
    // The list takes exactly the length of the array, so it can shrink as well as grow: setting 1
    // material on a renderer with 3 leaves 1. An empty array leaves no slots, and sharedMaterial
    // then reads as null.
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
    {
        // The typed conversion yields null for anything that is not a material, and that becomes
        // id 0. The slot is kept, so an array of A, null, B fills three slots with an empty one in
        // the middle, and B stays at index 2.
        Material* material = ScriptingObjectToNative<Material>(GetScriptingArrayElementObject(materials, size_t(i)));
        renderer.SetMaterialID(PPtr<Material>(material ? material->GetInstanceID() : 0), i);
    }
}

ScriptingArrayPtr Renderer_get_materials(ScriptingObjectPtr self)
{
    Renderer& renderer = RendererSelf(self);
    const int count = renderer.GetMaterialCount();
    ScriptingArrayPtr array = CreateScriptingArray(MaterialArrayClass(), size_t(count));
    // Each slot goes through instancing, so reading this property once can create as many
    // materials as the renderer has slots. The wrapper is stored in the managed array straight
    // away.
    for (int i = 0; i < count; ++i)
        SetScriptingArrayElementObject(array, size_t(i),
                                       GetOrCreateManagedWrapper(renderer.GetInstantiatedMaterial(i)));
    return array;
}

// ---- Bounds, lightmaps, probes -------------------------------------------------

// The world bounds of the game object's first renderer while it is in the
// scene; else the local bounds of its filter's mesh; else zero.
AABB Renderer_get_bounds(ScriptingObjectPtr self)
{
    Renderer& renderer = RendererSelf(self);
    // The fallback box has zero extent and sits at the origin. It is returned when there is no
    // game object, or when neither a renderer in the scene nor a mesh can supply bounds.
    AABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    Korva::GameObject* go = renderer.GetGameObjectPtr();
    if (!go)
        return bounds;
    // The search accepts subclasses of Renderer and takes the first one found, so with several
    // renderers on one object the result may describe another than the one asked.
    Renderer* first = static_cast<Renderer*>(go->FindComponentDerivedFrom(Renderer::GetClassIDStatic()));
    // All three conditions are needed for the world box: an inactive object, or a renderer that
    // should not be in the scene, goes on to the mesh instead.
    if (first && go->IsActiveInHierarchy() && first->ShouldBeInScene())
        return first->GetWorldAABB();
    // These bounds are in the mesh's own space and are returned without applying the transform. A
    // mesh centred on its origin, on an object placed at (10, 0, 0), reports a centre of (0, 0,
    // 0).
    if (MeshFilter* filter = static_cast<MeshFilter*>(go->FindComponentExact(MeshFilter::GetClassIDStatic())))
        if (Mesh* mesh = filter->GetSharedMesh().Dereference())
            return mesh->GetLocalAABB();
    return bounds;
}

int Renderer_get_lightmapIndex(ScriptingObjectPtr self)
{
    return RendererSelf(self).GetLightmapIndexInt();
}
void Renderer_set_lightmapIndex(ScriptingObjectPtr self, int index)
{
    RendererSelf(self).SetLightmapIndexInt(index);
}
void Renderer_INTERNAL_get_lightmapTilingOffset(ScriptingObjectPtr self, Vector4f* value)
{
    *value = RendererSelf(self).GetLightmapTilingOffset();
}
void Renderer_INTERNAL_set_lightmapTilingOffset(ScriptingObjectPtr self, const Vector4f* value)
{
    RendererSelf(self).SetLightmapTilingOffset(*value);
}

MonoBoolean Renderer_get_isVisible(ScriptingObjectPtr self)
{
    return RendererSelf(self).IsVisibleInScene() ? 1 : 0;
}

MonoBoolean Renderer_get_useLightProbes(ScriptingObjectPtr self)
{
    return RendererSelf(self).UsesLightProbes() ? 1 : 0;
}
void Renderer_set_useLightProbes(ScriptingObjectPtr self, MonoBoolean value)
{
    RendererSelf(self).SetUseLightProbes(value != 0);
}
ScriptingObjectPtr Renderer_get_lightProbeAnchor(ScriptingObjectPtr self)
{
    // Follows the same path as the static batch root: the stored PPtr gives an id, and the id
    // gives the managed transform.
    return InstanceIDToScriptingObject(RendererSelf(self).GetLightProbeAnchor().GetInstanceID());
}
void Renderer_set_lightProbeAnchor(ScriptingObjectPtr self, ScriptingObjectPtr anchor)
{
    RendererSelf(self).SetLightProbeAnchor(PPtr<Transform>(GetScriptingObjectInstanceID(anchor)));
}

// ---- Property blocks and immediate drawing ---------------------------------------

// The renderer keeps its own copy: later changes to the script's block reach
// it only when the block is set again. A null or freed block removes the
// renderer's values.
void Renderer_SetPropertyBlock(ScriptingObjectPtr self, ScriptingObjectPtr block)
{
    // The renderer is resolved first here, so a destroyed renderer raises even when the block is
    // null.
    Renderer& renderer = RendererSelf(self);
    if (MaterialPropertyBlock* source = ScriptingObjectToPropertyBlock(block))
        renderer.SetPropertyBlock(*source);
    else
        renderer.ClearPropertyBlock();
}

// The destination is checked before the renderer is resolved.
void Renderer_GetPropertyBlock(ScriptingObjectPtr self, ScriptingObjectPtr dest)
{
    MaterialPropertyBlock* destination = ScriptingObjectToPropertyBlock(dest);
    if (!destination)
        RaiseNullReferenceException("dest property block is null");
    // The values flow the opposite way from SetPropertyBlock: the script supplies its own block,
    // and the renderer's values are put into it.
    RendererSelf(self).GetPropertyBlock(*destination);
}

// Draws the renderer now with the pass the last Material.SetPass set up, at
// its render transform; the device's view and world matrices are restored.
void Renderer_Render(ScriptingObjectPtr self, int materialIndex)
{
    Renderer& renderer = RendererSelf(self);
    // The vertex channels come from the last pass a script set, not from this renderer's material,
    // so the caller chooses the shader state.
    const VertexChannelMap* channels = GetCurrentScriptPassChannels();
    if (!channels)
    {
        // A missing pass is logged, not raised, so the script continues with nothing drawn.
        ErrorString("Render requires material.SetPass before!");
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    // Without a device or a render transform the call ends silently. Both early exits come before
    // the device is touched, so they have nothing to restore.
    Transform* transform = renderer.GetRenderTransform();
    if (!device || !transform)
        return;
    // Both matrices are read before the first change, because the next steps overwrite the world
    // matrix and the draw itself may alter the view.
    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    Matrix4x4f world;
    // Fills the matrix and also returns a classification of the transform, which the device wants
    // along with the matrix. It therefore has to run before the device call below.
    const int kind = int(transform->ComputeWorldMatrix(world));
    device->SetWorldMatrixAndType(world, kind);
    renderer.Render(materialIndex, *channels);
    // Without these two calls, whatever the script draws next would be placed by this renderer's
    // transform.
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

// ---- Sorting -------------------------------------------------------------------

ScriptingStringPtr Renderer_get_sortingLayerName(ScriptingObjectPtr self)
{
    return CreateScriptingStringFromEngine(RendererSelf(self).GetSortingLayerName());
}
void Renderer_set_sortingLayerName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The converted string is a temporary; its characters stay valid for the length of this call
    // and no longer.
    RendererSelf(self).SetSortingLayerName(ScriptingStringToStdString(name).c_str());
}
int Renderer_get_sortingLayerID(ScriptingObjectPtr self)
{
    // The id is unsigned on the native side. The casts here and in the setter keep the bits, so an
    // id of 0xFFFFFFFF appears in scripts as -1 and goes back unchanged.
    return int(RendererSelf(self).GetSortingLayerID());
}
void Renderer_set_sortingLayerID(ScriptingObjectPtr self, int id)
{
    RendererSelf(self).SetSortingLayerID(uint32_t(id));
}
int Renderer_get_sortingOrder(ScriptingObjectPtr self)
{
    return RendererSelf(self).GetSortingOrder();
}
// The order is kept in 16 bits: larger values wrap.
void Renderer_set_sortingOrder(ScriptingObjectPtr self, int order)
{
    // For example, 40000 is passed on as 40000 - 65536 = -25536, which would sort the renderer
    // behind order 0 instead of in front of it. Values from -32768 to 32767 are unchanged.
    RendererSelf(self).SetSortingOrder(int16_t(order));
}
} // namespace

// Called from RegisterEngineApiInternalCalls. Each line pairs a managed name with a function whose
// parameters must match the managed declaration, starting with the renderer itself as self.
void RegisterRendererInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_staticBatchRootTransform",
                                     Renderer_get_staticBatchRootTransform);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::set_staticBatchRootTransform",
                                     Renderer_set_staticBatchRootTransform);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_staticBatchIndex", Renderer_get_staticBatchIndex);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::SetSubsetIndex", Renderer_SetSubsetIndex);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_isPartOfStaticBatch", Renderer_get_isPartOfStaticBatch);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::INTERNAL_get_worldToLocalMatrix",
                                     Renderer_INTERNAL_get_worldToLocalMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::INTERNAL_get_localToWorldMatrix",
                                     Renderer_INTERNAL_get_localToWorldMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_enabled", Renderer_get_enabled);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::set_enabled", Renderer_set_enabled);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_castShadows", Renderer_get_castShadows);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::set_castShadows", Renderer_set_castShadows);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_receiveShadows", Renderer_get_receiveShadows);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::set_receiveShadows", Renderer_set_receiveShadows);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_material", Renderer_get_material);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::set_material", Renderer_set_material);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_sharedMaterial", Renderer_get_sharedMaterial);
    // The same function as for set_material: the two properties differ when read, where material
    // goes through instancing, but not when written.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::set_sharedMaterial", Renderer_set_material);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_sharedMaterials", Renderer_get_sharedMaterials);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::set_sharedMaterials", Renderer_set_sharedMaterials);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_materials", Renderer_get_materials);
    // Shares its setter with sharedMaterials for the same reason, so a change to
    // Renderer_set_sharedMaterials affects both properties.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::set_materials", Renderer_set_sharedMaterials);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_bounds", Renderer_get_bounds);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_lightmapIndex", Renderer_get_lightmapIndex);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::set_lightmapIndex", Renderer_set_lightmapIndex);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::INTERNAL_get_lightmapTilingOffset",
                                     Renderer_INTERNAL_get_lightmapTilingOffset);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::INTERNAL_set_lightmapTilingOffset",
                                     Renderer_INTERNAL_set_lightmapTilingOffset);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_isVisible", Renderer_get_isVisible);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_useLightProbes", Renderer_get_useLightProbes);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::set_useLightProbes", Renderer_set_useLightProbes);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_lightProbeAnchor", Renderer_get_lightProbeAnchor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::set_lightProbeAnchor", Renderer_set_lightProbeAnchor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::SetPropertyBlock", Renderer_SetPropertyBlock);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::GetPropertyBlock", Renderer_GetPropertyBlock);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_sortingLayerName", Renderer_get_sortingLayerName);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::set_sortingLayerName", Renderer_set_sortingLayerName);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_sortingLayerID", Renderer_get_sortingLayerID);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::set_sortingLayerID", Renderer_set_sortingLayerID);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::get_sortingOrder", Renderer_get_sortingOrder);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::set_sortingOrder", Renderer_set_sortingOrder);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Renderer::Render", Renderer_Render);
}
