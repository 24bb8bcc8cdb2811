#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainPatchRenderer.h"

// The object model with the player, geometry, texture, physics and terrain
// classes and a physics manager, brought up once per process.
void StartTerrainEngine();

// A terrain data asset of the given resolution and size, its heights from
// f(u, v) (normalised), fully computed level-of-detail data.
TerrainData* MakeTerrainData(int resolution, const Vector3f& size, float (*f)(float u, float v));

// A game object with a transform at `position`, destroyed by the fixture.
Korva::GameObject& MakeTerrainTestObject(const char* name, const Vector3f& position);
void DestroyTerrainTestObjects();

// The "OnTerrainChanged" arguments a recorder component received, with the
// width its data's heightmap had at that moment.
struct TerrainChangeRecord
{
    int flags;
    int heightmapWidth;
};
extern std::vector<TerrainChangeRecord> g_TerrainChanges;
// Adds a recorder that reads `data` when the message arrives.
void AddTerrainChangeRecorder(Korva::GameObject& go, TerrainData* data);

// Four 65 x 65 tiles of 64 x 64 units in a 2 x 2 grid over one continuous
// surface f(x, y) (x and y in tiles, 0..2), with their patch renderers
// linked as neighbours, the patches selected for the view (max LOD 0, no
// base map), balanced across the tiles and listed. Tile i sits at
// ((i % 2) 64, 0, (i / 2) 64); the grid deletes its renderers and tiles.
struct TerrainTileGrid
{
    TerrainData* tiles[4] = {};
    TerrainPatchRenderer* renderers[4] = {};
    std::vector<TerrainPatchDraw> draws[4];

    TerrainTileGrid(float height, float (*f)(float x, float y), const TerrainCameraView& view, float pixelError);
    ~TerrainTileGrid();
    TerrainTileGrid(const TerrainTileGrid&) = delete;
    TerrainTileGrid& operator=(const TerrainTileGrid&) = delete;
};

// Tree prototype 0 of a terrain: a prefab whose one-triangle mesh is 10 high
// and 4 wide, drawn with one flat material; prototype 1: a prefab without a
// mesh. Release() deletes the mesh and the material (the prefabs go with the
// test objects).
struct TerrainTestTrees
{
    Mesh* mesh = nullptr;
    Korva::Material* material = nullptr;
    void Make(TerrainData& data);
    void Release();
};
