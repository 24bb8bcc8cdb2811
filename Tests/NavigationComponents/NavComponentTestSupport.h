#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Navigation/NavTestTileWriter.h"

// Starts the class registry with the player and navigation modules once per
// process, with the layer table and a clock of exactly 1/30 s a frame.
void StartNavigationEngine();

// The log lines emitted since the fixture started.
std::vector<std::string>& NavComponentLogLines();

struct NavComponentFixture : ::testing::Test
{
    std::vector<int32_t> made;
    NavMesh* mesh = nullptr;
    NavMeshSettings* settings = nullptr;

    void SetUp() override;
    void TearDown() override;

    // A level mesh of tiles x tiles tiles of 10 units, 4 cells each; `edit`
    // changes each tile before it is written. Without a call the level has
    // settings naming no mesh.
    void LoadLevelMesh(int tiles = 1, const std::function<void(NavTestTileSpec&)>& edit = nullptr);
    void UnloadLevelMesh();
    Korva::GameObject& Make(const char* name, const Vector3f& position);
    template <class T> T& Add(Korva::GameObject& go) { return *static_cast<T*>(AddByID(go, T::GetClassIDStatic())); }
    Object* AddByID(Korva::GameObject& go, int classID);
    static Transform& T(Korva::GameObject& go) { return *static_cast<Transform*>(go.GetTransformPtr()); }
    // One frame of the clock and of the navigation step.
    static void Frame();
    bool LogHas(const std::string& text) const;
};
