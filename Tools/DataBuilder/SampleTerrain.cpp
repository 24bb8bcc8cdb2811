#include "Tools/DataBuilder/SampleTerrain.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
const char kSampleTerrainFile[] = "sharedassets0.assets";
const int kSampleTerrainPathID = 2300;
const int kSampleGrassSplatPathID = 2301;
const int kSampleRockSplatPathID = 2302;
const int kSampleSplatControlPathID = 2303;
const int kSampleGrassDetailPathID = 2304;
// The described tree prefab in the same file.
const int kSampleTreePrefabPathID = 2310;

const int kSampleTerrainResolution = 129;
const int kSampleControlResolution = 64;

// Low ground near z 0, hills past the middle.
float SampleTerrainHeight(float u, float v)
{
    const float ramp = v < 0.45f ? 0.0f : (v - 0.45f) / 0.55f;
    return 0.05f + ramp * ramp * (0.35f + 0.15f * std::sin(u * 12.0f) * std::cos(v * 9.0f));
}

Texture2D* SampleTerrainTexture(int pathID, const char* name, int size, int format, int flags)
{
    Texture2D* texture =
        ProduceEngineObjectForFile<Texture2D>(kSampleTerrainFile, pathID);
    if (!texture || !texture->InitStorage(size, size, format, flags, 1))
        return nullptr;
    texture->SetName(name);
    return texture;
}
} // namespace

std::vector<Object*> MakeSampleTerrainForFile(const std::string& fileName)
{
    std::vector<Object*> objects;
    if (fileName != kSampleTerrainFile)
        return objects;

    // Grass: 8 x 8 texels of two greens in a one-texel checker, point
    // sampled, so near the camera each texel shows one of the two greens;
    // the base map blends it from its 4 x 4 mip level, which is their
    // average.
    Texture2D* grass =
        SampleTerrainTexture(kSampleGrassSplatPathID, "Grass Splat", 8, kTexFormatRGBA32, Texture2D::kMipmapMask);
    Texture2D* rock = SampleTerrainTexture(kSampleRockSplatPathID, "Rock Splat", 8, kTexFormatRGBA32, 0);
    Texture2D* control =
        SampleTerrainTexture(kSampleSplatControlPathID, "SplatAlpha 0", kSampleControlResolution, kTexFormatARGB32, 0);
    Texture2D* detail = SampleTerrainTexture(kSampleGrassDetailPathID, "Grass Detail", 8, kTexFormatRGBA32, 0);
    TerrainData* terrain =
        ProduceEngineObjectForFile<TerrainData>(fileName, kSampleTerrainPathID);
    if (!grass || !rock || !control || !detail || !terrain)
    {
        ErrorString("The sample terrain could not be made.");
        return objects;
    }
    for (Texture2D* t : {grass, rock, detail})
    {
        t->SetFilterMode(0);
        t->SetWrapMode(0);
    }
    control->SetWrapMode(1);
    control->SetFilterMode(1);
    uint8_t* texels = grass->GetRawImageData();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool light = ((x + y) & 1) == 0;
            const uint8_t c[4] = {uint8_t(light ? 40 : 20), uint8_t(light ? 200 : 120), uint8_t(light ? 60 : 30), 255};
            std::copy(c, c + 4, texels + (y * 8 + x) * 4);
        }
    grass->RegenerateMips();
    texels = rock->GetRawImageData();
    for (int i = 0; i < 64; ++i)
    {
        const uint8_t c[4] = {150, 120, 90, 255};
        std::copy(c, c + 4, texels + i * 4);
    }
    texels = detail->GetRawImageData();
    for (int i = 0; i < 64; ++i)
    {
        const uint8_t c[4] = {90, 230, 70, 255};
        std::copy(c, c + 4, texels + i * 4);
    }
    // Control texture, bytes A, R, G, B: layer 0 (red) grass, layer 1
    // (green) rock on the strip x > 0.75.
    texels = control->GetRawImageData();
    for (int y = 0; y < kSampleControlResolution; ++y)
        for (int x = 0; x < kSampleControlResolution; ++x)
        {
            const bool isRock = x * 4 > kSampleControlResolution * 3;
            const uint8_t argb[4] = {0, uint8_t(isRock ? 0 : 255), uint8_t(isRock ? 255 : 0), 0};
            std::copy(argb, argb + 4, texels + (y * kSampleControlResolution + x) * 4);
        }

    terrain->SetName("Sample Terrain");
    Heightmap& map = terrain->GetHeightmap();
    map.SetResolution(kSampleTerrainResolution);
    map.SetSize(Vector3f(256, 40, 256));
    std::vector<float> heights(size_t(kSampleTerrainResolution) * kSampleTerrainResolution);
    for (int r = 0; r < kSampleTerrainResolution; ++r)
        for (int c = 0; c < kSampleTerrainResolution; ++c)
            heights[size_t(r) * kSampleTerrainResolution + size_t(c)] =
                SampleTerrainHeight(float(c) / (kSampleTerrainResolution - 1), float(r) / (kSampleTerrainResolution - 1));
    map.SetHeights(0, 0, kSampleTerrainResolution, kSampleTerrainResolution, heights.data(), false);

    // Two layers over the one control texture; the grass repeats every 4
    // units (half a unit a texel), the rock every 8.
    SplatDatabase& splats = terrain->GetSplatDatabase();
    std::vector<SplatPrototype> layers(2);
    layers[0].texture = PPtr<Texture2D>(grass);
    layers[0].tileSize = Vector2f(4, 4);
    layers[1].texture = PPtr<Texture2D>(rock);
    layers[1].tileSize = Vector2f(8, 8);
    // The stored form is written as is: the layer list and its one control
    // texture, made here rather than through the run-time setters.
    splats.SetStoredLayers(layers, std::vector<PPtr<Texture2D>>(1, PPtr<Texture2D>(control)));
    splats.SetAlphamapResolutionStored(kSampleControlResolution);
    splats.SetBaseMapResolutionStored(256);

    // One grass layer, four objects a cell in the near half.
    DetailDatabase& details = terrain->GetDetailDatabase();
    DetailPrototype grassDetail;
    grassDetail.prototypeTexture = PPtr<Texture2D>(detail);
    grassDetail.renderMode = 2;
    details.SetDetailResolution(64, 8);
    details.SetDetailPrototypes(std::vector<DetailPrototype>(1, grassDetail));
    // Its texture is packed into the detail atlas while the level loads.
    details.GetPreloadTextureAtlasData().assign(1, PPtr<Texture2D>(detail));
    std::vector<int> counts(64 * 32, 4);
    details.SetLayers(0, 0, 64, 32, 0, counts.data());

    // One tree kind; the first tree stands 24 units ahead of the terrain
    // camera (which looks along +z from (64, -, 8)), the others to the sides.
    TreeDatabase& trees = terrain->GetTreeDatabase();
    TreePrototype prototype;
    prototype.prefab.SetInstanceID(
        GetPersistentManagerInstance()->InstanceIDForPath(kSampleTerrainFile, kSampleTreePrefabPathID));
    prototype.bendFactor = 1;
    trees.GetTreePrototypes().assign(1, prototype);
    const float spots[][2] = {{64, 32}, {30, 60}, {100, 70}, {50, 150}, {150, 120}};
    for (const auto& spot : spots)
    {
        TreeInstance tree;
        tree.position = Vector3f(spot[0] / 256.0f, 0, spot[1] / 256.0f);
        tree.position.y = map.GetInterpolatedHeight(tree.position.x, tree.position.z) / 40.0f;
        tree.widthScale = 2;
        tree.heightScale = 8;
        trees.GetInstances().push_back(tree);
    }

    objects.push_back(grass);
    objects.push_back(rock);
    objects.push_back(control);
    objects.push_back(detail);
    objects.push_back(terrain);
    return objects;
}

bool IsSampleTerrainObject(const std::string& fileName, int pathID)
{
    return fileName == kSampleTerrainFile && pathID >= kSampleTerrainPathID && pathID <= kSampleGrassDetailPathID;
}
