#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Camera/CustomPropertiesScope.h"

namespace Korva
{
class GameObject;
class Material;
} // namespace Korva
struct VertexChannelMap;
class MaterialPropertyBlock;

// The kind of a drawable, fixed by the concrete class.
enum RendererType
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererCloth = 3,
    kRendererSprite = 4,
    kRendererLegacyParticle = 5,
    kRendererTrail = 6,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererIntermediate = 9
};

// Lightmap index byte of a renderer without a lightmap.
const uint8_t kNoLightmapIndex = 255;

// What culling keeps of a renderer's transform: its world matrix, its world
// and local boxes, the inverse of its uniform scale and its transform kind.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    float invScale = 1.0f;
    int transformType = 0;
};

// The scene's side of a renderer: everything the renderer table, culling
// and light selection ask of the things they draw. The renderer classes
// implement it; the scene holds them by this interface alone.
class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType type = kRendererUnknown) : m_RendererType(uint8_t(type)) {}
    virtual ~BaseRenderer();

    // Draws one sub-mesh with the pass that is set on the device.
    virtual void Render(int subsetIndex, const VertexChannelMap& channels) {}
    virtual float GetSortingFudge() const { return 0.0f; }
    virtual int GetMaterialCount() const { return 0; }
    virtual PPtr<Korva::Material> GetMaterial(int index) const { return PPtr<Korva::Material>(); }
    virtual int GetSubsetIndex(int index) const { return index; }
    // Non-zero when the renderer is part of a static batch.
    virtual int GetStaticBatchIndex() const { return 0; }
    // Groups draws of the same mesh.
    virtual uint32_t GetMeshSortKey() const { return 0; }

    // The world bounds, refreshing the transform cache first when dirty.
    virtual AABB GetWorldAABB();
    virtual int GetLayer() const = 0;
    // Refreshes the transform cache from the renderer's transform.
    virtual void UpdateTransformInfo() = 0;
    // "OnBecameVisible" / "OnBecameInvisible" to the renderer's scripts.
    virtual void BecameVisible() { m_IsVisible = true; }
    virtual void BecameInvisible() { m_IsVisible = false; }
    // The renderer's index in the scene table moved.
    virtual void SetSceneHandle(int handle) { m_SceneHandle = handle; }
    int GetSceneHandle() const { return m_SceneHandle; }
    // The game object that receives "OnWillRenderObject", or null.
    virtual Korva::GameObject* GetRendererGameObject() const { return nullptr; }
    virtual bool IsLightmapped() const { return IsLightmappedForRendering(); }
    virtual bool IsIntermediateRenderer() const { return false; }
    virtual bool UsesLightProbes() const { return false; }

    const TransformInfo& GetTransformInfo() const { return m_TransformInfo; }
    RendererType GetRendererType() const { return RendererType(m_RendererType); }

    // Lightmap index as a number, -1 for none; values outside -1..255 store
    // none and log an error.
    int GetLightmapIndexInt() const { return m_LightmapIndex == kNoLightmapIndex ? -1 : int(m_LightmapIndex); }
    void SetLightmapIndexInt(int index);
    uint8_t GetLightmapIndex() const { return m_LightmapIndex; }
    bool IsLightmappedForRendering() const { return m_LightmapIndex < 254; }
    bool HasLightmapIndex() const { return m_LightmapIndex != kNoLightmapIndex; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    bool GetCastShadows() const { return m_CastShadows; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    bool IsVisibleInScene() const { return m_IsVisible; }

    // Per-renderer property overrides and the hash of their values.
    const MaterialPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }
    uint32_t GetCustomPropertiesHash() const { return m_CustomPropertiesHash; }
    void UpdateCustomPropertiesHash();
    // Writes the overrides that the shader's sub-shader uses into the
    // material (floats, colours from 1x4 values, matrices) for the pass set
    // up next. The material is shared by other renderers, so the returned
    // scope puts the material's own values back when it ends: keep it alive
    // until the pass has been set.
    [[nodiscard]] CustomPropertiesScope ApplyCustomPropertiesToMaterial(Korva::Material& material, class Shader* shader,
                                                                        int subShaderIndex) const;
    // (sorting order << 16) | (sorting layer value & 0xFFFF).
    uint32_t GetSortingKey() const { return m_SortingKey; }

    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;

protected:
    Vector4f m_LightmapTilingOffset = Vector4f(1, 1, 0, 0);
    uint8_t m_RendererType = 0;
    uint8_t m_LightmapIndex = kNoLightmapIndex;
    bool m_CastShadows = true;
    bool m_ReceiveShadows = true;
    bool m_IsVisible = false;
    TransformInfo m_TransformInfo;
    MaterialPropertyBlock* m_CustomProperties = nullptr;
    uint32_t m_CustomPropertiesHash = 0;
    uint32_t m_SortingKey = 0;
    int m_SceneHandle = -1;
};
