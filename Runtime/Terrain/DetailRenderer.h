#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Shaders/Material.h"

class Camera;
class Mesh;
class TerrainData;

// Draws the detail objects of one terrain for one camera: the patches
// round the camera, each render mode's combined patch mesh made once and
// cached, queued within the view distance, and dropped once a frame passes
// without it being asked for.
class DetailRenderer
{
public:
    DetailRenderer(PPtr<TerrainData> data, const Vector3f& position, int lightmapIndex);
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    // Returns the number of patch meshes queued.
    int Render(Camera* camera, const Vector3f& cameraPosition, float viewDistance, int layer, float density);
    void ReloadDirtyPatches();
    void ResetAll();
    void SetLightmapIndex(int index) { m_LightmapIndex = uint8_t(index); }
    size_t GetCachedPatchCount() const;

private:
    struct CachedPatch
    {
        int32_t mesh = 0; // held by id: the engine's final clean-up may delete it first
        bool empty = false;
        uint32_t lastFrame = 0;
    };
    CachedPatch& GetPatch(int px, int py, int mode, float density);
    static void DeleteMesh(CachedPatch& patch);

    PPtr<Korva::Material> m_Materials[3];
    PPtr<TerrainData> m_TerrainData;
    Vector3f m_TerrainSize = Vector3f(1, 1, 1);
    uint8_t m_LightmapIndex;
    std::map<int, CachedPatch> m_Patches[3];
    Vector3f m_Position;
    uint32_t m_Frame = 0;
    float m_WavePhase = 0;
};
