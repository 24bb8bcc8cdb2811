#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Textures/Texture2D.h"

class TerrainData;

// One texture layer of a terrain: its colour texture, optional normal map
// and tiling in world units.
struct SplatPrototype
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    Vector2f tileSize = Vector2f(15, 15);
    Vector2f tileOffset = Vector2f(0, 0);

    static const char* GetTypeString() { return "SplatPrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(normalMap, "normalMap");
        transfer.Transfer(tileSize, "tileSize", 0x200000);
        transfer.Transfer(tileOffset, "tileOffset", 0x200000);
    }
};

// The texture layers, their control textures (four layers each, one per
// channel) and the CPU-blended base map drawn far from the camera.
class SplatDatabase
{
public:
    explicit SplatDatabase(TerrainData* owner) : m_TerrainData(owner) {}
    ~SplatDatabase();
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    static const char* GetTypeString() { return "SplatDatabase"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Splats, "m_Splats");
        transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
        transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
        transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
    }

    void PostLoad(int mode);
    void RecalculateBasemap(bool upload);
    void UploadBasemap();
    bool RecalculateBasemapIfDirty();
    void SetBasemapDirty(bool dirty) { m_BaseMapDirty = dirty; }
    bool IsBasemapDirty() const { return m_BaseMapDirty; }
    Texture2D* GetBasemap() const { return m_BaseMap.Dereference(); }
    Texture2D* GetAlphaTexture(int index) const;
    // Rectangles of weights, [row][column][layer], rows from y.
    void GetAlphamaps(int x, int y, int width, int height, float* out) const;
    void SetAlphamaps(int x, int y, int width, int height, const float* in);
    void ExtractAlphamaps(std::vector<uint8_t>& out);
    void SetAlphamapResolution(int resolution);
    void SetBaseMapResolution(int resolution);
    void SetSplatPrototypes(const std::vector<SplatPrototype>& splats);

    const std::vector<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    int GetDepth() const { return int(m_Splats.size()); }
    int GetAlphaTextureCount() const { return int(m_AlphaTextures.size()); }
    const std::vector<PPtr<Texture2D>>& GetAlphaTextures() const { return m_AlphaTextures; }
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    // The stored values alone, for tools that write an asset (no textures
    // are touched and no base map is made).
    void SetAlphamapResolutionStored(int resolution) { m_AlphamapResolution = resolution; }
    void SetBaseMapResolutionStored(int resolution) { m_BaseMapResolution = resolution; }
    void SetStoredLayers(const std::vector<SplatPrototype>& splats, const std::vector<PPtr<Texture2D>>& alphaTextures)
    {
        m_Splats = splats;
        m_AlphaTextures = alphaTextures;
    }
    bool IsConsistent() const;

private:
    Texture2D* CreateAlphamapTexture(const ColorRGBAf& color);
    void FillTexture(Texture2D& texture, const ColorRGBAf& color);
    int32_t OwnerID() const;
    // Control texture `index`; null (and logged) when it does not resolve.
    Texture2D* ResolveAlphaTexture(size_t index) const;

    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    // Held by id: the engine's final clean-up may delete it first.
    PPtr<Texture2D> m_BaseMap;
    TerrainData* m_TerrainData;
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
    bool m_BaseMapDirty = true;
};

// A tree standing on the terrain: a normalised position (0..1 on each axis),
// its scales, tint, baked light and prototype index, and the run-time
// squared distance to the camera of the last tree render (never stored).
struct TreeInstance
{
    Vector3f position = Vector3f(0, 0, 0);
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    ColorRGBA32 lightmapColor = ColorRGBA32(255, 255, 255, 255);
    int32_t index = 0;
    float temporaryDistance = 0.0f;

    static const char* GetTypeString() { return "TreeInstance"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position", 0x200000);
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(color, "color");
        transfer.Transfer(lightmapColor, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};
static_assert(sizeof(TreeInstance) == 36, "a tree instance is 36 bytes on both sides");

struct TreePrototype
{
    PPtr<Korva::GameObject> prefab;
    float bendFactor = 1.0f;

    static const char* GetTypeString() { return "TreePrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};

// The tree prototypes and instances, and per prototype what the tree
// renderer measures of its prefab's mesh.
class TreeDatabase
{
public:
    struct Prototype
    {
        PPtr<Korva::GameObject> prefab;
        int32_t mesh = 0;
        // Per material of the prefab's renderer: 0.5 / "_Cutoff" (1 without
        // one), "_Color" (white without one), and two owned copies held by id,
        // one for mesh trees and one, with the billboard shader, for the
        // billboard images.
        std::vector<float> inverseCutoffs;
        std::vector<int32_t> meshMaterials;
        std::vector<ColorRGBAf> baseColors;
        std::vector<int32_t> imageMaterials;
        float treeHeight = 1, treeTop = 1, treeWidth = 1, aspect = 1;
        AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        float bendFactor = 0;

        Prototype() = default;
        Prototype(const Prototype&) = delete;
        Prototype& operator=(const Prototype&) = delete;
        Prototype(Prototype&& other) noexcept { *this = std::move(other); }
        Prototype& operator=(Prototype&& other) noexcept;
        ~Prototype() { DestroyMaterials(); }
        void Set(const TreePrototype& source, float bend, TerrainData& owner);
        // False only when the material's shader has no billboard shader.
        bool SetMaterial(int index, Object* material);
        void DestroyMaterials();
    };

    explicit TreeDatabase(TerrainData* owner) : m_Owner(owner) {}

    std::vector<TreePrototype>& GetTreePrototypes() { return m_TreePrototypes; }
    std::vector<TreeInstance>& GetInstances() { return m_Instances; }
    const std::vector<Prototype>& GetPrototypes() const { return m_Prototypes; }
    std::vector<Prototype>& GetPrototypes() { return m_Prototypes; }
    TerrainData& GetOwner() const { return *m_Owner; }

    void RefreshPrototypes();
    void SetTreePrototypes(const std::vector<TreePrototype>& prototypes);
    void UpdateTreeInstances();
    void RecalculateTreePositions();
    void AddTree(const TreeInstance& tree);
    int RemoveTrees(const Vector2f& position, float radius, int prototype);
    void RemoveTreePrototype(int index);
    void ValidateTrees();
    void FreeArrays();

private:
    TerrainData* m_Owner;
    std::vector<TreePrototype> m_TreePrototypes;
    std::vector<TreeInstance> m_Instances;
    std::vector<Prototype> m_Prototypes;
};

// One detail layer: grass drawn as billboards from a texture, or a
// prototype game object's mesh.
struct DetailPrototype
{
    PPtr<Korva::GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1, maxWidth = 2, minHeight = 1, maxHeight = 2, noiseSpread = 10, bendFactor = 1;
    ColorRGBAf healthyColor = ColorRGBAf(67 / 255.0f, 249 / 255.0f, 42 / 255.0f, 1);
    ColorRGBAf dryColor = ColorRGBAf(205 / 255.0f, 188 / 255.0f, 26 / 255.0f, 1);
    float lightmapFactor = 1;
    int32_t renderMode = 2;
    int32_t usePrototypeMesh = 0;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        transfer.Transfer(healthyColor, "healthyColor");
        transfer.Transfer(dryColor, "dryColor");
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.Transfer(renderMode, "renderMode");
        transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
    }
};

// One square of the detail grid: the layers present and, per layer, a
// patch-samples x patch-samples grid of object counts.
struct DetailPatch
{
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    std::vector<uint8_t> layerIndices;
    std::vector<uint8_t> numberOfObjects;
    bool dirty = false;

    static const char* GetTypeString() { return "DetailPatch"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(layerIndices, "layerIndices");
        transfer.Transfer(numberOfObjects, "numberOfObjects");
    }
};

// What one detail prototype draws, filled from its prefab's mesh or as the
// grass quad; empty when it cannot be drawn.
struct DetailPrototypeGeometry
{
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<uint16_t> triangles;
};

// The combined geometry of one detail patch for one render mode.
struct DetailPatchGeometry
{
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uv0, uv1;
    std::vector<Vector4f> tangents; // render mode 0 only
    std::vector<uint16_t> indices;
    float largestHeight = 0, largestHalfWidth = 0;
};

class Mesh;

// The detail layers and their density grid; it also stores the tree lists
// in the asset.
class DetailDatabase
{
public:
    static const int kMaxPatchVertices = 50000;

    DetailDatabase(TerrainData* owner, TreeDatabase* trees) : m_TerrainData(owner), m_TreeDatabase(trees) {}
    // Deletes the prototype texture atlas.
    ~DetailDatabase();
    // Removing a detail prototype is an editing step this player does not
    // make: it logs so and changes nothing.
    void RemoveDetailPrototype(int index);

    static const char* GetTypeString() { return "DetailDatabase"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Patches, "m_Patches");
        transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
        transfer.Transfer(m_PatchCount, "m_PatchCount");
        transfer.Transfer(m_PatchSamples, "m_PatchSamples");
        transfer.Transfer(m_RandomRotations, "m_RandomRotations", 0x200000);
        transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
        transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
        transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
        transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
        transfer.Transfer(m_TreeDatabase->GetInstances(), "m_TreeInstances");
        transfer.Transfer(m_TreeDatabase->GetTreePrototypes(), "m_TreePrototypes");
        transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
    }

    void SetDirty() { m_IsPrototypesDirty = true; }
    bool IsDirty() const { return m_IsPrototypesDirty; }
    int GetPatchCount() const { return m_PatchCount; }
    int GetPatchSamples() const { return m_PatchSamples; }
    int GetResolution() const { return m_PatchCount * m_PatchSamples; }
    const std::vector<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    void SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes);
    std::vector<DetailPatch>& GetPatches() { return m_Patches; }
    const std::vector<Vector3f>& GetRandomRotations() const { return m_RandomRotations; }
    void SetDetailResolution(int resolution, int patchSamples);
    // Layer `layer`'s counts over a block of the detail grid, [row][column].
    void GetLayer(int x, int y, int width, int height, int layer, int* out) const;
    void SetLayers(int x, int y, int width, int height, int layer, const int* in);
    // The layers present in any patch the block [x, x + width] x [y, y + height]
    // touches, ascending; none without patches.
    std::vector<int> GetSupportedLayers(int x, int y, int width, int height) const;
    // Every patch marked as drawn as it is.
    void ResetDirtyDetails();
    bool IsConsistent() const;

    // Rebuilds every prototype's run-time geometry (grass quads from their
    // texture, meshes from their prefab).
    void RefreshPrototypes();
    void RefreshPrototypesIfDirty()
    {
        if (m_IsPrototypesDirty)
            RefreshPrototypes();
    }
    const std::vector<DetailPrototypeGeometry>& GetPrototypeGeometry() const { return m_Geometry; }
    // The prototypes' textures packed into one (hide flags 13); the
    // geometry's texture coordinates point into it. Null before the first
    // refresh.
    Texture2D* GetAtlasTexture() const { return m_AtlasTexture.Dereference(); }
    // The textures packed into the atlas while the asset loads, one per
    // prototype.
    std::vector<PPtr<Texture2D>>& GetPreloadTextureAtlasData() { return m_PreloadTextureAtlasData; }
    // Loading thread: packs the preload textures into an atlas that is not
    // registered yet; the next RefreshPrototypes on the main thread
    // registers and uploads it. Nothing when a texture is not loaded.
    void GenerateTextureAtlasThreaded();
    // The atlas packed on the loading thread and not registered yet, or null.
    Texture2D* GetThreadedAtlas() const { return m_ThreadedAtlas; }
    // Every object of patch (px, py) of the render mode, placed, sized and
    // coloured; false when there is nothing to draw.
    bool BuildPatchGeometry(int px, int py, float sizeX, float sizeZ, int renderMode, float density,
                            DetailPatchGeometry& out);
    // The same as a new registered mesh (hide flags 13), or null.
    Mesh* CreatePatchMesh(int px, int py, float sizeX, float sizeZ, int renderMode, float density);

    ColorRGBAf m_WavingGrassTint = ColorRGBAf(0.7f, 0.6f, 0.5f, 0);
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;

private:
    TerrainData* m_TerrainData;
    TreeDatabase* m_TreeDatabase;
    std::vector<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    std::vector<Vector3f> m_RandomRotations;
    std::vector<PPtr<Texture2D>> m_PreloadTextureAtlasData;
    bool m_IsPrototypesDirty = true;
    std::vector<DetailPrototypeGeometry> m_Geometry;
    // Held by id: the engine's final clean-up may delete it first.
    PPtr<Texture2D> m_AtlasTexture;
    // Packed on the loading thread, owned here until registered; with the
    // rectangle of each prototype's texture in it.
    Texture2D* m_ThreadedAtlas = nullptr;
    std::vector<Rectf> m_AtlasRects;
    uint32_t m_Random[4] = {0, 1, 0x6C078966u, 0x714ACB3Fu};

    // Packs the prototypes' textures into the atlas and moves each
    // prototype's texture coordinates into its rectangle there.
    void PackPrototypeAtlas(const std::vector<Texture2D*>& textures);
};
