#pragma once

#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"

class Shader;
struct VisibleNode;
namespace Korva
{
class Material;
}

// One draw of an image drawn with one shader for everything (depth and
// depth-normals textures): the replacement shader's sub-shader chosen by a
// tag of the object's own shader, drawn front to back without lights.
struct ReplacementDrawItem
{
    // Larger is nearer.
    float depthKey;
    int32_t subShaderIndex;
    Korva::Material* material;
    const VisibleNode* visibleNode;
    Shader* shader;
    int32_t materialIndex;
    uint32_t sortingKey;
};
typedef std::vector<ReplacementDrawItem> ReplacementDrawItems;

// Appends the draw of one material slot (the default material for an empty
// one): sub-shader 0 without a tag; with one, the first sub-shader of the
// replacement whose value of the tag equals the one on the active
// sub-shader of the material's own shader; no draw when either is missing.
void AddReplacementItem(ReplacementDrawItems& items, Korva::Material* material, Shader& replacement, bool noTag,
                        int32_t tagID, const VisibleNode& node, int materialIndex, uint32_t sortingKey, float depthKey);
// Sorts by sorting layer, sorting order, sub-shader, then nearer first.
void SortReplacementItems(ReplacementDrawItems& items);
// Draws every pass of each item's sub-shader under the camera's view.
void DrawReplacementItems(const Matrix4x4f& worldToCamera, const ReplacementDrawItems& items);

// Every material slot of every visible node, nearer by the view-space depth
// of the bounds' centre under the current camera.
void RenderNodesWithReplacement(const std::vector<VisibleNode>& nodes, Shader* replacement, const std::string& tag);
// The records' own material slots, nearer by their sort distance.
void RenderRecordsWithReplacement(const RenderObjectDataList& records, Shader* replacement, const std::string& tag);
