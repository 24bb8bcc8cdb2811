/*
 * Draws a texture into a GUI rectangle, either as a plain quad or as a nine-slice grid whose
 * borders keep their pixel size. DrawGUITexture builds the vertices on the stack, binds the
 * texture to the material's property sheet, then sets up each pass and sends the same vertices
 * through the device's dynamic buffer. When the caller brings no material, a shared one is used,
 * created on first need and held in file-level pointers until the clean-up function forgets it.
 */
#include "Runtime/IMGUI/DrawGUITexture.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Graphics/DynamicVBO.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Geometry/Renderers/LineBuilder.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"

// Vertices run bottom left, bottom right, top left, top right; the two triangles share the edge
// between 1 and 2.
const uint16_t kGUIQuadIndices[6] = {0, 2, 1, 1, 2, 3};

namespace
{
Korva::Material* s_Material = nullptr;
Shader* s_Shader = nullptr;

int32_t MainTexID()
{
    static FastPropertyName name;
    // An index of -1 marks a name not yet resolved, so the text is looked up on the first call and
    // the index reused.
    if (name.index == -1)
        name.SetFromString("_MainTex");
    return name.index;
}

bool IsPOT(int v)
{
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64.
    // Zero needs its own test because it would pass the mask.
    return v > 0 && (v & (v - 1)) == 0;
}
} // namespace

// For each cell in row-major order, with a = 4 x row + column: (a, a + 4, a + 1)
// and (a + 1, a + 4, a + 5).
const uint16_t kGUINineSliceIndices[54] = {
    0, 4, 1, 1, 4, 5, 1, 5, 2, 2, 5, 6, 2, 6, 3, 3, 6, 7, 4, 8, 5, 5, 8, 9, 5, 9, 6, 6, 9, 10, 6, 10, 7, 7, 10, 11,
    8, 12, 9, 9, 12, 13, 9, 13, 10, 10, 13, 14, 10, 14, 11, 11, 14, 15};

int BuildGUITextureVertices(const Rectf& r, float tw, float th, const Rectf& src, int L, int R, int T, int B,
                            ColorRGBA32 color, GUITextureVertex* out)
{
    // Both edges are rounded, not the width, so rectangles that meet at a fractional coordinate
    // still share a pixel edge. With x 10.4 and width 20.3 the edges are 10 and 31.
    const float left = std::floor(r.x + 0.5f), right = std::floor(r.x + r.width + 0.5f);
    const float top = std::floor(r.y + 0.5f), bottom = std::floor(r.y + r.height + 0.5f);
    const float uL = src.x, uR = src.x + src.width, vB = src.y, vT = src.y + src.height;
    if (L == 0 && R == 0 && T == 0 && B == 0)
    {
        const float xs[2] = {left, right}, us[2] = {uL, uR};
        // Screen y grows downwards but v grows upwards, so the bottom edge is paired with the
        // lowest v.
        const float ys[2] = {bottom, top}, vs[2] = {vB, vT};
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                out[row * 2 + col] = GUITextureVertex{xs[col], ys[row], 0.0f, color, us[col], vs[row]};
        return 4;
    }
    // Borders are in texture pixels and are used unscaled on screen, so only the middle row and
    // column stretch. For a 64-pixel-wide texture with L 8 drawn at left 100, the second column
    // has x 108 and, from u 0, u 0.125.
    const float xs[4] = {left, left + L, right - R, right};
    const float us[4] = {uL, uL + L / tw, uR - R / tw, uR};
    const float ys[4] = {bottom, bottom - B, top + T, top};
    const float vs[4] = {vB, vB + B / th, vT - T / th, vT};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            out[row * 4 + col] = GUITextureVertex{xs[col], ys[row], 0.0f, color, us[col], vs[row]};
    return 16;
}

// The order is fixed: reserve a chunk, fill it, release it with the counts written, then draw it.
// The material pass must already be set, since its channel map is what DrawChunk receives.
bool DrawGUIVertices(const GUITextureVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                     const VertexChannelMap& channels)
{
    if (!IsGfxDevice() || vertexCount <= 0 || indexCount <= 0)
        return false;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* v = nullptr;
    void* i = nullptr;
    if (!vbo.GetChunk(kStreamVertexChannels, uint32_t(vertexCount), uint32_t(indexCount), DynamicVBO::kDrawTriangles,
                      &v, &i) ||
        !v || !i)
        return false;
    std::copy(vertices, vertices + vertexCount, static_cast<GUITextureVertex*>(v));
    std::copy(indices, indices + indexCount, static_cast<uint16_t*>(i));
    vbo.ReleaseChunk(uint32_t(vertexCount), uint32_t(indexCount));
    vbo.DrawChunk(channels);
    return true;
}

Korva::Material* GetGUITextureMaterial()
{
    if (!s_Material)
    {
        s_Shader = CastToClass<Shader>(
            GetBuiltinResourceManager().GetResource(Shader::GetClassIDStatic(), "Internal-GUITexture.shader"));
        // If the shader is not found the material stays null, and the next call looks for it
        // again.
        if (s_Shader)
            s_Material = Korva::Material::CreateMaterial(s_Shader, kGUIHideFlags);
    }
    return s_Material;
}

// Only drops the pointers and destroys nothing; the next GetGUITextureMaterial call makes a new
// material.
void CleanupGUITextureMaterial()
{
    s_Material = nullptr;
    s_Shader = nullptr;
}

bool GUITextureKeepsScale(Texture& texture, int width, int height)
{
    const int npot = gGraphicsCaps.npotSupport;
    // Mip-mapped textures need support level 2, others only level 1. At level 1 a 100 x 64 texture
    // therefore keeps its scale without mip maps but not with them.
    const bool npotCovered = texture.GetMipCount() > 1 ? npot >= 2 : npot > 0;
    return texture.GetDimension() != kTexDim2D || (IsPOT(width) && IsPOT(height)) || npotCovered;
}

void BindGUITexture(Glimweave::PropertySheet& sheet, Texture& texture)
{
    const int32_t id = MainTexID();
    sheet.SetTexture(id, &texture);
    const Glimweave::PropertySheet::TexEnvEntry* entry = sheet.FindTexEnvEntry(id);
    // Without an stVector the texture is still set, but its scale and offset are left alone.
    if (!entry || !entry->stVector)
        return;
    float sx = texture.GetUVScaleX(), sy = texture.GetUVScaleY();
    const int w = texture.GetPixelWidth(), h = texture.GetPixelHeight();
    const bool mips = texture.GetMipCount() > 1;
    if (!GUITextureKeepsScale(texture, w, h))
    {
        // Only mip-mapped textures are reduced by the master limit. The cap at 31 keeps the shift
        // below the width of an int, beyond which it is undefined.
        const int s = std::min(mips ? Texture::GetMasterTextureLimit() : 0, 31);
        const float storedW = float(std::max(texture.GetGLWidth() >> s, 1));
        const float storedH = float(std::max(texture.GetGLHeight() >> s, 1));
        // Scales to the used part of the padded image: 100 pixels stored in 128 gives 0.78125, and
        // with a shift of 1, 50 over 64 gives the same. The stored size is held to at least 1 so
        // this never divides by zero.
        sx *= float(w >> s) / storedW;
        sy *= float(h >> s) / storedH;
    }
    sheet.SetTextureScale(id, sx, sy);
    sheet.SetTextureOffset(id, 0, 0);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int L, int R, int T, int B,
                    ColorRGBA32 color, Korva::Material* material)
{
    if (!texture)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    // Called even when the caller supplies a material, so the shared one gets created either way.
    Korva::Material* shared = GetGUITextureMaterial();
    Korva::Material* m = material ? material : shared;
    if (!m || !IsGfxDevice())
        return;
    // Sixteen is the largest count BuildGUITextureVertices writes.
    GUITextureVertex grid[16];
    const int vertexCount = BuildGUITextureVertices(screenRect, float(texture->GetPixelWidth()),
                                                    float(texture->GetPixelHeight()), sourceRect, L, R, T, B, color,
                                                    grid);
    const uint16_t* table = vertexCount == 4 ? kGUIQuadIndices : kGUINineSliceIndices;
    const int indexCount = vertexCount == 4 ? 6 : 54;

    Glimweave::PropertySheet* sheet = m->GetProperties();
    // A material may not have its sheet yet, so it is built on demand before the texture is bound.
    if (!sheet)
    {
        m->BuildProperties();
        sheet = m->GetProperties();
    }
    if (sheet)
        BindGUITexture(*sheet, *texture);
    // After the binding: the pass set-up rereads the changed sheet.
    m->SetPropertiesChanged();
    const int passes = m->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        const VertexChannelMap* channels = m->SetPass(pass);
        // A pass without channels or a refused draw ends the whole call; passes already drawn
        // remain.
        if (!channels || !DrawGUIVertices(grid, vertexCount, table, indexCount, *channels))
            return;
    }
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Korva::Material* material)
{
    // The unit source rectangle covers the whole image, and zero borders select the four-vertex
    // quad.
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int L, int R, int T, int B, ColorRGBA32 color,
                    Korva::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), L, R, T, B, color, material);
}
