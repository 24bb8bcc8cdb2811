#pragma once

// Enters the mesh renderer and the skinned mesh renderer into the engine's
// class list (after the renderer base), connects the mesh filter to its
// renderer and puts the skinning pass into the player's frame.
void RegisterMeshRendererClasses();
