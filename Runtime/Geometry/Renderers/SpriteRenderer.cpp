/*
 * Draws sprites by copying their vertices and indices into the device's dynamic buffer, either one
 * renderer at a time with positions as stored or as runs merged into shared chunks in world space.
 * Setting or loading a sprite marks the bounds as changed and puts its texture into the property
 * block that both drawing paths hand to the device. Counts are taken first and geometry is written
 * second, so GetGeometrySize and WriteGeometry have to agree about the same sprite data.
 * PlanSpriteBatches decides which neighbours share a chunk, and RenderMultiple draws the resulting
 * groups in order.
 */
#include "Runtime/Geometry/Renderers/SpriteRenderer.h"
#include "Runtime/Geometry/Renderers/SpriteRendererAnimationBinding.h"

#include <cmath>

#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/Core/Graphics/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Sprite.h"

namespace
{
// The name is looked up on the first call only; an index of -1 marks it as not yet resolved.
int32_t MainTexID()
{
    static FastPropertyName name;
    if (name.index == -1)
        name.SetFromString("_MainTex");
    return name.index;
}

int32_t MainTexTexelSizeID()
{
    static FastPropertyName name;
    if (name.index == -1)
        name.SetFromString("_MainTex_TexelSize");
    return name.index;
}

// A missing builtin resource gives a reference with instance ID 0 instead of failing.
PPtr<Korva::Material> DefaultSpriteMaterial()
{
    Object* material = GetBuiltinResourceManager().GetResource(21, "Sprites-Default.mat");
    return PPtr<Korva::Material>(material ? material->GetInstanceID() : 0);
}
} // namespace

// Greedy and order-preserving: an item joins the open group while both totals stay within their
// limits. With index counts 1500, 600 and 300, the second would make 2100, over 2048, so the
// groups are {0} and {1, 2}.
std::vector<std::vector<size_t>> PlanSpriteBatches(const std::vector<int>& indexCounts,
                                                   const std::vector<uint32_t>& vertexCounts)
{
    std::vector<std::vector<size_t>> groups;
    std::vector<size_t> open;
    uint32_t total = 0;
    uint64_t vertexTotal = 0;
    for (size_t i = 0; i < indexCounts.size();)
    {
        // A skipped item does not close the open group, so the items on either side of it can
        // still share a batch.
        if (indexCounts[i] < 0)
        {
            ++i;
            continue;
        }
        const uint32_t count = uint32_t(indexCounts[i]);
        // An item without a matching vertex count is taken to have 0 vertices.
        const uint32_t vertices = i < vertexCounts.size() ? vertexCounts[i] : 0;
        // A group also stops before its vertices outgrow what a 16-bit index
        // can reach, or the later sprites' indices would wrap.
        if (total + count <= kMaxSpriteBatchIndices && vertexTotal + vertices <= kMaxSpriteBatchVertices)
        {
            open.push_back(i);
            total += count;
            vertexTotal += vertices;
            ++i;
        }
        else if (!open.empty())
        {
            // The item that did not fit is not consumed: i stays put, and the next pass tests the
            // same item against an empty group.
            groups.push_back(open);
            open.clear();
            total = 0;
            vertexTotal = 0;
        }
        else
        {
            // With nothing open both totals are 0, so this item exceeds a limit by itself.
            // Advancing here is what lets the loop end.
            groups.push_back(std::vector<size_t>(1, i));
            ++i;
        }
    }
    // A last group whose items have no indices at all is dropped. A group closed inside the loop
    // gets no such test, so callers must still expect an index total of 0.
    if (!open.empty() && total != 0)
        groups.push_back(open);
    return groups;
}

SpriteRenderer::SpriteRenderer(MemLabel label, ObjectCreationMode mode) : Renderer(kRendererSprite, label, mode)
{
    SetCastShadows(false);
    SetReceiveShadows(false);
}

void SpriteRenderer::InitializeClass()
{
    InitializeSpriteRendererAnimationBinding();
}

void SpriteRenderer::CleanupClass()
{
    CleanupSpriteRendererAnimationBinding();
}

void SpriteRenderer::ResetWithDefaults()
{
    SetMaterialCount(1);
    SetMaterialID(DefaultSpriteMaterial(), 0);
}

template <class TransferFunction> void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
}

IMPLEMENT_OBJECT_SERIALIZE(SpriteRenderer)

void SpriteRenderer::PostLoad(int mode)
{
    // The base class loads first; the bounds and texture properties are then refreshed because
    // loading fills m_Sprite without going through SetSprite.
    Super::PostLoad(mode);
    BoundsChanged();
    UpdateTextureProperties();
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    if (sprite == m_Sprite)
        return;
    // The new reference must be stored before the two calls below, since the texture properties
    // are read from m_Sprite.
    m_Sprite = sprite;
    BoundsChanged();
    UpdateTextureProperties();
}

// Puts the sprite's texture and its texel data into the property block, then refreshes the block's
// hash so that it matches the new contents. Without a sprite the block is left as it was.
void SpriteRenderer::UpdateTextureProperties()
{
    Sprite* sprite = m_Sprite.Dereference();
    if (!sprite)
        return;
    MaterialPropertyBlock& block = GetOrCreateCustomProperties();
    Texture2D* texture = sprite->GetRenderData().texture.Dereference();
    // A sprite without a texture binds a default TextureID and an all-zero texel vector, so values
    // of an earlier texture do not linger.
    block.SetTexture(MainTexID(), kTexDim2D, texture ? texture->GetTextureID() : TextureID());
    float texel[4] = {0, 0, 0, 0};
    if (texture)
    {
        texel[0] = texture->GetTexelSizeX();
        texel[1] = texture->GetTexelSizeY();
        texel[2] = float(texture->GetGLWidth());
        texel[3] = float(texture->GetGLHeight());
    }
    block.SetVector(MainTexTexelSizeID(), texel);
    UpdateCustomPropertiesHash();
}

// Without a sprite the box shrinks to a point at the local origin.
void SpriteRenderer::UpdateLocalAABB()
{
    if (Sprite* sprite = m_Sprite.Dereference())
        m_TransformInfo.localAABB = sprite->GetBounds(0.0f, 0.0f);
    else
        m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void SpriteRenderer::UpdateTransformInfo()
{
    Transform* t = GetRenderTransform();
    if (!t)
        return;
    if (m_TransformDirty)
    {
        // Sprites are always drawn as if non-uniformly scaled: the scale
        // bits of the transform kind are set to 2.
        const int kind = int(t->ComputeWorldMatrix(m_TransformInfo.worldMatrix));
        // Both scale bits are cleared before one is set, so the uniform flag cannot remain beside
        // the non-uniform one; the other bits of the kind pass through.
        m_TransformInfo.transformType = (kind & ~int(kUniformScaleTransform | kNonUniformScaleTransform)) |
                                        int(kNonUniformScaleTransform);
        m_TransformInfo.invScale = 1.0f;
    }
    // The local box has to be current before the world box is derived from it.
    if (m_BoundsDirty)
        UpdateLocalAABB();
    m_TransformInfo.worldAABB = TransformAABBByCorners(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix);
}

void SpriteRenderer::GetGeometrySize(uint32_t* vertices, uint32_t* indices) const
{
    *vertices = *indices = 0;
    if (Sprite* sprite = m_Sprite.Dereference())
    {
        const SpriteRenderData& rd = sprite->GetRenderData();
        // Vertices without indices cannot be drawn, so such a sprite reports 0 for both counts.
        if (!rd.indices.empty())
        {
            *indices = uint32_t(rd.indices.size());
            *vertices = uint32_t(rd.vertices.size());
        }
    }
}

ColorRGBA32 SpriteRenderer::GetDrawColor() const
{
    ColorRGBAf c = m_Color;
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings && settings->GetActiveColorSpace() == 1)
    {
        // Only the colour channels are converted; alpha is left as it is.
        c.r = GammaToLinearSpace(c.r);
        c.g = GammaToLinearSpace(c.g);
        c.b = GammaToLinearSpace(c.b);
    }
    return c.ToColorRGBA32();
}

void SpriteRenderer::WriteGeometry(const Matrix4x4f* world, StreamVertex* vertices, uint16_t* indices,
                                   uint32_t firstVertex) const
{
    Sprite* sprite = m_Sprite.Dereference();
    if (!sprite)
        return;
    const SpriteRenderData& rd = sprite->GetRenderData();
    const ColorRGBA32 color = GetDrawColor();
    for (size_t i = 0; i < rd.vertices.size(); ++i)
    {
        const SpriteVertex& v = rd.vertices[i];
        vertices[i] = StreamVertex{world ? world->MultiplyPoint3(v.pos) : v.pos, color, v.uv};
    }
    // Indices are shifted to where the sprite's vertices start in the shared chunk: with
    // firstVertex 4, a sprite index of 2 becomes 6. The sum must fit in 16 bits, which is why
    // batches have a vertex limit.
    for (size_t i = 0; i < rd.indices.size(); ++i)
        indices[i] = uint16_t(rd.indices[i] + firstVertex);
}

void SpriteRenderer::Render(int, const VertexChannelMap& channels)
{
    uint32_t vertexCount, indexCount;
    GetGeometrySize(&vertexCount, &indexCount);
    if (indexCount == 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kStreamVertexChannels, vertexCount, indexCount, DynamicVBO::kDrawTriangles, &vertices,
                      &indices) ||
        !vertices || !indices)
        return;
    // No matrix is passed, so the positions go out as stored in the sprite and the transform is
    // left to the device.
    WriteGeometry(nullptr, static_cast<StreamVertex*>(vertices), static_cast<uint16_t*>(indices), 0);
    vbo.ReleaseChunk(vertexCount, indexCount);
    if (m_CustomProperties)
        device.SetCustomProperties(*m_CustomProperties);
    vbo.DrawChunk(channels);
}

// Works in two passes: the counts of all entries are gathered and cut into groups, then each group
// is sized, written into one chunk and drawn with one call.
void SpriteRenderer::RenderMultiple(const BatchEntry* entries, int count, const VertexChannelMap& channels)
{
    // The collector hands sprite runs only: every entry's renderer is a
    // sprite renderer.
    const auto rendererAt = [entries](size_t i) { return static_cast<SpriteRenderer*>(entries[i].renderer); };
    std::vector<int> indexCounts(size_t(std::max(count, 0)));
    std::vector<uint32_t> vertexCounts(indexCounts.size());
    for (int i = 0; i < count; ++i)
    {
        uint32_t v, n;
        rendererAt(size_t(i))->GetGeometrySize(&v, &n);
        // An entry whose sprite does not resolve becomes -1, which PlanSpriteBatches leaves out of
        // every group.
        indexCounts[size_t(i)] = rendererAt(size_t(i))->GetSprite().Dereference() ? int(n) : -1;
        vertexCounts[size_t(i)] = v;
    }
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    for (const std::vector<size_t>& group : PlanSpriteBatches(indexCounts, vertexCounts))
    {
        uint32_t vertexTotal = 0, indexTotal = 0;
        for (size_t i : group)
        {
            uint32_t v, n;
            rendererAt(size_t(i))->GetGeometrySize(&v, &n);
            vertexTotal += v;
            indexTotal += n;
        }
        // The group is a single draw, so the first entry's properties, the texture among them,
        // serve every sprite in it.
        if (const MaterialPropertyBlock* block = rendererAt(group[0])->GetCustomProperties())
            device.SetCustomProperties(*block);
        // One chunk for the group, positions in world space.
        DynamicVBO& vbo = device.GetDynamicVBO();
        void* vertices = nullptr;
        void* indices = nullptr;
        // A group with no indices, or one whose chunk is refused, is passed over and the remaining
        // groups are still drawn.
        if (indexTotal == 0 || !vbo.GetChunk(kStreamVertexChannels, vertexTotal, indexTotal,
                                             DynamicVBO::kDrawTriangles, &vertices, &indices) ||
            !vertices || !indices)
            continue;
        uint32_t firstVertex = 0, firstIndex = 0;
        for (size_t i : group)
        {
            uint32_t v, n;
            rendererAt(size_t(i))->GetGeometrySize(&v, &n);
            // WriteGeometry would still write the vertices of a sprite that has no indices,
            // although GetGeometrySize counted none for it, so such an entry must not reach it.
            if (n == 0)
                continue;
            rendererAt(size_t(i))->WriteGeometry(&entries[i].matrix, static_cast<StreamVertex*>(vertices) + firstVertex,
                                             static_cast<uint16_t*>(indices) + firstIndex, firstVertex);
            if (Sprite* sprite = rendererAt(size_t(i))->GetSprite().Dereference())
                sprite->SetDeviceHandle(0);
            // Both offsets advance by exactly the counts the chunk was sized with, which keeps
            // each sprite's writes within its own part.
            firstVertex += v;
            firstIndex += n;
        }
        vbo.ReleaseChunk(firstVertex, firstIndex);
        device.SetObjectScaleParam(1.0f);
        // The positions already went through each entry's matrix, so the draw must not apply an
        // object transform again.
        device.SetWorldMatrix(Matrix4x4f());
        vbo.DrawChunk(channels);
        device.AddBatchingStats(int(indexTotal / 3), int(vertexTotal), int(group.size()));
    }
}
