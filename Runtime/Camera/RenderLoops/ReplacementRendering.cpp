/*
 * Gathers draws that use one replacement shader in place of the objects' own shaders, then sorts
 * and issues them. One entry point starts from visible nodes and the other from render records,
 * but both send each material slot through the same filter and share the sort and the draw. Both
 * return early when there is no replacement shader or no current camera. Items hold raw pointers
 * to nodes, materials and the shader, so the caller's lists must stay unchanged until the draw has
 * ended.
 */
#include "Runtime/Camera/RenderLoops/ReplacementRendering.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

using Korva::Material;

namespace
{
// The sorting key packs two signed 16-bit values. For 0xFFFF0002 this gives 2 and Order gives -1,
// so negative orders sort before zero.
int16_t Layer(uint32_t key)
{
    return int16_t(key & 0xFFFFu);
}
int16_t Order(uint32_t key)
{
    return int16_t(key >> 16);
}

int32_t TagID(const std::string& tag)
{
    return tag.empty() ? -1 : Glimweave::TagStringToID(tag.c_str());
}
} // namespace

void AddReplacementItem(ReplacementDrawItems& items, Material* material, Shader& replacement, bool noTag, int32_t tagID,
                        const VisibleNode& node, int materialIndex, uint32_t sortingKey, float depthKey)
{
    if (!material)
        material = Material::GetDefault();
    if (!material)
        return;
    int sub = 0;
    if (!noTag)
    {
        // A material without a shader takes the same way out as a negative tag value: the slot
        // adds no item.
        Shader* own = material->GetShader();
        const int32_t value = own ? own->GetActiveSubShaderTagValue(tagID) : -1;
        if (value < 0)
            return;
        sub = replacement.FindSubShaderWithTag(tagID, value);
        if (sub < 0)
            return;
    }
    items.push_back({depthKey, sub, material, &node, &replacement, materialIndex, sortingKey});
}

void SortReplacementItems(ReplacementDrawItems& items)
{
    // Depth decides only between items of equal layer, order and sub-shader, so a near object with
    // sub-shader 1 still draws after a far one with sub-shader 0. std::sort is not stable, so full
    // ties come out in no fixed order.
    std::sort(items.begin(), items.end(),
              [](const ReplacementDrawItem& a, const ReplacementDrawItem& b)
              {
                  if (Layer(a.sortingKey) != Layer(b.sortingKey))
                      return Layer(a.sortingKey) < Layer(b.sortingKey);
                  if (Order(a.sortingKey) != Order(b.sortingKey))
                      return Order(a.sortingKey) < Order(b.sortingKey);
                  if (a.subShaderIndex != b.subShaderIndex)
                      return a.subShaderIndex < b.subShaderIndex;
                  return a.depthKey > b.depthKey;
              });
}

void DrawReplacementItems(const Matrix4x4f& worldToCamera, const ReplacementDrawItems& items)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(worldToCamera);
    for (const ReplacementDrawItem& item : items)
    {
        float* scale = device.GetBuiltinParamValues().stateVector;
        scale[0] = scale[1] = scale[2] = 0.0f;
        scale[3] = 1.0f;
        const VisibleNode& node = *item.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        // The scope object needs its name: it then lives to the end of the iteration and spans
        // every pass below, where a temporary would be gone after this statement.
        const CustomPropertiesScope overrides = renderer.ApplyCustomPropertiesToMaterial(*item.material, item.shader, item.subShaderIndex);
        Glimweave::IntShader* parsed = item.shader->GetIntShader();
        // The index was chosen earlier, so it is checked against the parsed shader again before
        // GetSubShader uses it.
        if (!parsed || item.subShaderIndex >= parsed->GetSubShaderCount())
            continue;
        const int passes = parsed->GetSubShader(item.subShaderIndex).GetPassCount();
        for (int p = 0; p < passes; ++p)
        {
            const VertexChannelMap* channels = item.material->SetPassWithShader(p, item.shader, item.subShaderIndex);
            if (!channels)
                continue;
            device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
            renderer.Render(renderer.GetSubsetIndex(item.materialIndex), *channels);
        }
    }
}

void RenderNodesWithReplacement(const std::vector<VisibleNode>& nodes, Shader* replacement, const std::string& tag)
{
    Camera* camera = HasRenderManager() ? GetRenderManager().GetCurrentCamera() : nullptr;
    if (!replacement || !camera)
        return;
    const Matrix4x4f& m = camera->GetWorldToCameraMatrix();
    const int32_t tagID = TagID(tag);
    ReplacementDrawItems items;
    items.reserve(nodes.size() / 4);
    for (const VisibleNode& node : nodes)
    {
        if (!node.renderer)
            continue;
        const Vector3f c = node.worldAABB.m_Center;
        // Only the third row of the view matrix is needed for view-space z. Centres at z -5 and
        // -20 keep those values as keys, and the descending sort draws -5 first.
        const float z = c.x * m.Get(2, 0) + c.y * m.Get(2, 1) + c.z * m.Get(2, 2) + m.Get(2, 3);
        const int count = node.renderer->GetMaterialCount();
        for (int i = 0; i < count; ++i)
            AddReplacementItem(items, node.renderer->GetMaterial(i).Dereference(), *replacement, tag.empty(), tagID,
                               node, i, node.renderer->GetSortingKey(), z);
    }
    SortReplacementItems(items);
    DrawReplacementItems(m, items);
}

void RenderRecordsWithReplacement(const RenderObjectDataList& records, Shader* replacement, const std::string& tag)
{
    Camera* camera = HasRenderManager() ? GetRenderManager().GetCurrentCamera() : nullptr;
    if (!replacement || !camera)
        return;
    const int32_t tagID = TagID(tag);
    ReplacementDrawItems items;
    items.reserve(records.size() / 4);
    for (const RenderObjectData& rec : records)
    {
        if (!rec.visibleNode || !rec.visibleNode->renderer)
            continue;
        BaseRenderer& renderer = *rec.visibleNode->renderer;
        AddReplacementItem(items, renderer.GetMaterial(rec.materialIndex).Dereference(), *replacement, tag.empty(),
                           tagID, *rec.visibleNode, rec.materialIndex, renderer.GetSortingKey(), rec.distance);
    }
    SortReplacementItems(items);
    DrawReplacementItems(camera->GetWorldToCameraMatrix(), items);
}
