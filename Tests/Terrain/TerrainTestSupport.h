#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Terrain/TerrainData.h"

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
