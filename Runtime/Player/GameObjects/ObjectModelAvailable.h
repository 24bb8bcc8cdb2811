#pragma once

// The game-object services below build on the object model (game objects,
// components, the class registry and the object table). They compile once
// the object model is part of the tree and are left out before that.
#if __has_include("Runtime/Core/GameCode/GameObject.h")
#define KORVA_PLAYER_HAS_OBJECT_MODEL 1
#else
#define KORVA_PLAYER_HAS_OBJECT_MODEL 0
#endif
