#pragma once

class MonoBehaviour;

// The built-in GUI skins: slot 0 holds the default skin, loaded on first
// request from the built-in resource "GameSkin/GameSkin.guiskin"; slots 1
// and 2 stay empty. Null for an empty slot, an index outside 0-2, or while no
// skin can be loaded.
MonoBehaviour* GetBuiltinSkin(int index);
MonoBehaviour* GetDefaultSkin();
