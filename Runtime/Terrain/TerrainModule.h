#pragma once

// Registers the terrain classes (terrain data, tree, terrain collider) with the
// class registry; the terrain data's class start-up makes the terrain
// manager.
void RegisterTerrainModule();
// The class records alone, for hosts that list their classes themselves.
void RecordTerrainClasses();
