#pragma once

#include "Runtime/Core/Math/Rect.h"

class Texture2D;

// A node of the atlas packer's binary split tree, in atlas pixels.
struct AtlasNode
{
    AtlasNode* left = nullptr;
    AtlasNode* right = nullptr;
    float x = 0, y = 0, width = 0, height = 0;
    bool used = false;

    AtlasNode() {}
    AtlasNode(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}
    ~AtlasNode()
    {
        delete left;
        delete right;
    }
    AtlasNode(const AtlasNode&) = delete;
    AtlasNode& operator=(const AtlasNode&) = delete;

    // A free leaf of at least width x height (plus padding), split off this
    // subtree; null when none fits.
    AtlasNode* Insert(float width, float height, float padding, bool alignTo4);
};

// Copies the textures (null entries allowed, duplicates share a place) into
// one atlas and writes each one's rectangle in normalised atlas coordinates.
// False (atlas and rectangles untouched) when they cannot be placed.
bool PackTextureAtlas(Texture2D* atlas, int maxAtlasSize, int count, Texture2D* const* textures, Rectf* rects,
                      int padding, bool upload, bool makeNoLongerReadable);

// The packer proper, on distinct non-null textures.
bool PackTexturesIntoAtlas(Texture2D& atlas, int maxSize, int count, Texture2D* const* textures, Rectf* rects,
                           int padding, int storageFlags);
