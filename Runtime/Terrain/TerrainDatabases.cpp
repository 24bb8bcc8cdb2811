/*
 * Holds the editing and derived-data code for a terrain's texture layers, trees and detail
 * objects. Layer weights live in alpha textures, four layers to a texture, and are blended with
 * the layer textures into one low-resolution basemap; edits either rebuild it at once or mark it
 * dirty for a later RecalculateBasemapIfDirty. Tree prototypes are turned into render data with
 * their own material copies, while tree instances refer to prototypes by index and are clamped
 * after each change. Detail counts are stored per square patch, one block of bytes for each layer
 * present there. Tree and detail edits reach the terrain's users through NotifyUsers, which runs
 * after the data has been updated.
 */
#include "Runtime/Terrain/TerrainDatabases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshFilter.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// Keeps a requested resolution within 16 to 2048, the same limits that SplatDatabase::IsConsistent
// accepts. A request for 5000 becomes 2048 and one for 0 becomes 16.
int SplatClampResolution(int r)
{
    return std::min(std::max(r, 16), 2048);
}
} // namespace

// ---- splat database ----------------------------------------------------

SplatDatabase::~SplatDatabase()
{
    // The basemap is an object that RecalculateBasemap creates for this database, so it has to be
    // deleted with it. The reference is null when no basemap was ever built.
    if (Texture2D* basemap = m_BaseMap.Dereference())
        DeleteObject(basemap);
}

int32_t SplatDatabase::OwnerID() const
{
    // Gives the object id that log messages are attached to, or 0 while no terrain data is set.
    return m_TerrainData ? m_TerrainData->GetInstanceID() : 0;
}

bool SplatDatabase::IsConsistent() const
{
    // Each alpha texture carries four layers, so the count is the number of splats divided by four
    // and rounded up: 5 splats need (5 + 3) / 4 = 2 textures, and 0 splats need none.
    return m_AlphaTextures.size() == (m_Splats.size() + 3) / 4 && m_AlphamapResolution >= 16 &&
           m_AlphamapResolution <= 2048 && m_BaseMapResolution >= 16 && m_BaseMapResolution <= 2048;
}

// Resolves an alpha texture and logs an error when it is gone, so callers only have to skip a null
// result. The index is not range checked here; it must be below m_AlphaTextures.size().
Texture2D* SplatDatabase::ResolveAlphaTexture(size_t index) const
{
    Texture2D* t = m_AlphaTextures[index].Dereference();
    if (!t)
    {
        char message[64];
        std::snprintf(message, sizeof(message), "splatdatabase alphamap %d is null", int(index));
        ErrorStringObject(message, OwnerID());
    }
    return t;
}

// Unlike ResolveAlphaTexture, this accepts any index and returns null without logging.
Texture2D* SplatDatabase::GetAlphaTexture(int index) const
{
    if (index < 0 || size_t(index) >= m_AlphaTextures.size())
        return nullptr;
    return m_AlphaTextures[size_t(index)].Dereference();
}

// Writes one colour to the whole top level and then applies it with mips. It copies four bytes per
// pixel, so the texture must use a 32-bit format.
void SplatDatabase::FillTexture(Texture2D& texture, const ColorRGBAf& color)
{
    if (!texture.GetRawImageData())
    {
        ErrorStringObject("Unable to retrieve image reference", texture.GetInstanceID());
        return;
    }
    const ColorRGBA32 packed = color.ToColorRGBA32();
    // The bytes go straight into raw memory, so their order has to match kTexFormatARGB32, the
    // format in which the alpha textures are created and resized.
    const uint8_t argb[4] = {packed.a, packed.r, packed.g, packed.b};
    const int count = texture.GetPixelWidth() * texture.GetPixelHeight();
    uint8_t* data = texture.GetRawImageData();
    for (int i = 0; i < count; ++i)
        std::copy(argb, argb + 4, data + size_t(i) * 4);
    texture.ApplyPixelsWithMips();
}

Texture2D* SplatDatabase::CreateAlphamapTexture(const ColorRGBAf& color)
{
    Texture2D* texture = static_cast<Texture2D*>(
        CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    if (!texture)
        return nullptr;
    texture->Reset();
    texture->Resize(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, true);
    texture->SetWrapMode(1);
    FillTexture(*texture, color);
    char name[64];
    // The number is the current list size. SetSplatPrototypes calls this before its push_back, so
    // there it equals the index the new texture is about to get.
    std::snprintf(name, sizeof(name), "SplatAlpha %u", unsigned(m_AlphaTextures.size()));
    texture->SetName(name);
    return texture;
}

void SplatDatabase::PostLoad(int mode)
{
    if (mode & 2)
        return;
    // Fills gaps left by loading: the list is grown to the needed length, and each entry that does
    // not resolve gets a new texture. The first one starts as pure red, which gives layer 0 full
    // weight; the others start at zero so that their layers stay invisible.
    const size_t needed = (m_Splats.size() + 3) / 4;
    if (m_AlphaTextures.size() < needed)
        m_AlphaTextures.resize(needed);
    for (size_t i = 0; i < needed; ++i)
        if (!m_AlphaTextures[i].Dereference())
            if (Texture2D* t = CreateAlphamapTexture(i == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0)))
                m_AlphaTextures[i] = PPtr<Texture2D>(t);
    // Only marks the basemap; the rebuild happens on the next RecalculateBasemapIfDirty.
    m_BaseMapDirty = true;
}

// Returns true only when a rebuild took place. RecalculateBasemap clears the flag, so a second
// call without edits in between does nothing.
bool SplatDatabase::RecalculateBasemapIfDirty()
{
    if (!m_BaseMapDirty)
        return false;
    RecalculateBasemap(true);
    return true;
}

void SplatDatabase::UploadBasemap()
{
    Texture2D* basemap = m_BaseMap.Dereference();
    if (!basemap)
        return;
    basemap->SetHideFlags(13);
    basemap->SetWrapMode(1);
    basemap->PostLoad(0);
}

// Changing the resolution discards the painted weights: each texture that resolves is resized and
// refilled, leaving layer 0 at full weight everywhere.
void SplatDatabase::SetAlphamapResolution(int resolution)
{
    // This must be set before the rebuild, because ExtractAlphamaps compares the texture widths
    // with it.
    m_AlphamapResolution = SplatClampResolution(resolution);
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
        if (Texture2D* t = m_AlphaTextures[i].Dereference())
        {
            t->Resize(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, true);
            FillTexture(*t, i == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
        }
    RecalculateBasemap(true);
}

void SplatDatabase::SetBaseMapResolution(int resolution)
{
    m_BaseMapResolution = SplatClampResolution(resolution);
    RecalculateBasemap(true);
}

// Replaces the layer list and fits the number of alpha textures to it. Textures that are still
// needed keep their weights, so going from 4 to 6 layers adds one zeroed texture and leaves the
// first untouched.
void SplatDatabase::SetSplatPrototypes(const std::vector<SplatPrototype>& splats)
{
    const size_t n = (splats.size() + 3) / 4;
    while (m_AlphaTextures.size() < n)
    {
        Texture2D* t = CreateAlphamapTexture(m_AlphaTextures.empty() ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
        m_AlphaTextures.push_back(PPtr<Texture2D>(t));
    }
    // Surplus textures are deleted while the list still refers to them; the resize that follows
    // would drop the references.
    for (size_t i = n; i < m_AlphaTextures.size(); ++i)
        if (Texture2D* t = m_AlphaTextures[i].Dereference())
            DeleteObject(t);
    m_AlphaTextures.resize(n);
    m_Splats = splats;
    RecalculateBasemap(true);
}

// Reads a rectangle of weights into out, which must hold width * height * layers floats. The
// weights of one pixel lie next to each other: with 6 layers, layer 5 of pixel 2 is at 2 * 6 + 5 =
// 17.
void SplatDatabase::GetAlphamaps(int x, int y, int width, int height, float* out) const
{
    const int layers = GetDepth();
    // Clearing first means that layers whose texture is missing or cannot be read come back as 0
    // and not as leftover memory.
    std::fill(out, out + size_t(width) * size_t(height) * size_t(layers), 0.0f);
    std::vector<ColorRGBAf> block(size_t(width) * size_t(height));
    for (size_t k = 0; k < m_AlphaTextures.size(); ++k)
    {
        Texture2D* t = ResolveAlphaTexture(k);
        if (!t)
            continue;
        if (!t->GetPixels(x, y, width, height, 0, block.data(), 0))
            continue;
        // The last texture may be only partly used. With 6 layers, texture 1 supplies min(4, 6 -
        // 4) = 2 channels; reading all four would spill into the next pixel's weights.
        const int channels = std::min(4, layers - int(k) * 4);
        for (size_t p = 0; p < block.size(); ++p)
        {
            const float c[4] = {block[p].r, block[p].g, block[p].b, block[p].a};
            for (int j = 0; j < channels; ++j)
                out[p * size_t(layers) + k * 4 + size_t(j)] = c[j];
        }
    }
}

// Writes a rectangle of weights laid out as in GetAlphamaps. The values are stored as given,
// without normalising them to a sum of 1.
void SplatDatabase::SetAlphamaps(int x, int y, int width, int height, const float* in)
{
    const int layers = GetDepth();
    std::vector<ColorRGBAf> block(size_t(width) * size_t(height));
    for (size_t k = 0; k < m_AlphaTextures.size(); ++k)
    {
        Texture2D* t = ResolveAlphaTexture(k);
        if (!t)
            continue;
        const int channels = std::min(4, layers - int(k) * 4);
        for (size_t p = 0; p < block.size(); ++p)
        {
            // Channels beyond the last layer are written as 0, so a layer added later in such a
            // channel starts without weight inside this rectangle.
            float c[4] = {0, 0, 0, 0};
            for (int j = 0; j < channels; ++j)
                c[j] = in[p * size_t(layers) + k * 4 + size_t(j)];
            block[p] = ColorRGBAf(c[0], c[1], c[2], c[3]);
        }
        t->SetPixels(x, y, width, height, int(block.size()), block.data(), 0, 0);
        t->ApplyPixelsWithMips();
    }
    // The rebuild is left to RecalculateBasemapIfDirty, so several edits in a row can share one.
    m_BaseMapDirty = true;
}

// Collects the weights of all layers as bytes, in the same per-pixel order as GetAlphamaps. A
// first pass reports missing or mismatched textures and a second copies those that fit. It can
// change m_AlphamapResolution, so callers must read that field afterwards.
void SplatDatabase::ExtractAlphamaps(std::vector<uint8_t>& out)
{
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
    {
        char message[192];
        Texture2D* t = m_AlphaTextures[i].Dereference();
        if (!t)
        {
            std::snprintf(message, sizeof(message), "splatdatabase alphamap %d is null", int(i));
            ErrorStringObject(message, OwnerID());
        }
        else if (t->GetPixelWidth() != m_AlphamapResolution)
        {
            if (i == 0)
            {
                std::snprintf(message, sizeof(message),
                              "splatdatabase alphamap %d texture size doesn't match alphamap resolution setting: "
                              "please resave the terrain asset.",
                              0);
                WarningStringObject(message, OwnerID());
                // The first texture decides the real resolution. If the setting is 512 but texture
                // 0 is 256 wide, the setting becomes 256, and any other texture that is still 512
                // wide is reported and then skipped below.
                m_AlphamapResolution = t->GetPixelWidth();
            }
            else
            {
                std::snprintf(message, sizeof(message),
                              "splatdatabase alphamap %d texture size doesn't match to other alphamap textures.",
                              int(i));
                ErrorStringObject(message, OwnerID());
            }
        }
    }
    const int r = m_AlphamapResolution, layers = GetDepth();
    out.assign(size_t(r) * size_t(r) * size_t(layers), 0);
    std::vector<ColorRGBA32> pixels(size_t(r) * size_t(r));
    for (size_t k = 0; k < m_AlphaTextures.size(); ++k)
    {
        Texture2D* t = m_AlphaTextures[k].Dereference();
        // GetPixels32 fills a buffer of exactly r * r pixels, so the size is checked before the
        // read. A skipped texture leaves its layers at weight 0.
        if (!t || t->GetPixelWidth() != r || t->GetPixelHeight() != r || !t->GetPixels32(0, pixels.data()))
        {
            char message[64];
            std::snprintf(message, sizeof(message), "splatdatabase alphamap %d is invalid", int(k));
            ErrorStringObject(message, OwnerID());
            continue;
        }
        const int channels = std::min(4, layers - int(k) * 4);
        for (size_t p = 0; p < pixels.size(); ++p)
            for (int j = 0; j < channels; ++j)
                out[p * size_t(layers) + k * 4 + size_t(j)] = pixels[p][j];
    }
}

namespace
{
// Nearest-texel stepping through one layer texture in 16.16 fixed point.
struct SplatSampler
{
    std::vector<ColorRGBA32> pixels;
    // The upper 16 bits of a position are the texel and the lower 16 the fraction. posU starts
    // again from startU on each row, while posV carries on from row to row.
    uint32_t maskU = 0, maskV = 0, stepU = 0, stepV = 0, startU = 0, posV = 0, posU = 0;
    int pitch = 0;
};
} // namespace

// Rebuilds the basemap in three stages: make sure a target texture of the right size exists,
// prepare one sampler per layer, then walk the target's pixels summing each layer's texel times
// its weight.
void SplatDatabase::RecalculateBasemap(bool upload)
{
    const int b = m_BaseMapResolution, layers = GetDepth();
    Texture2D* basemap = m_BaseMap.Dereference();
    if (!basemap)
    {
        basemap = static_cast<Texture2D*>(
            CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
        basemap->Reset();
        basemap->SetHideFlags(13);
        basemap->InitStorage(b, b, kTexFormatRGBA32, Texture2D::kMipmapMask | 4, 1);
        m_BaseMap = PPtr<Texture2D>(basemap);
    }
    else if (basemap->GetPixelWidth() != b || basemap->GetPixelHeight() != b ||
             basemap->GetTextureFormat() != kTexFormatRGBA32 || !basemap->HasMipChain())
        basemap->Resize(b, b, kTexFormatRGBA32, true);
    // Without terrain data a size of 1 on each axis keeps the tiling divisions below defined.
    const Vector3f size = m_TerrainData ? m_TerrainData->GetHeightmap().GetSize() : Vector3f(1, 1, 1);
    std::vector<SplatSampler> samplers(static_cast<size_t>(layers));
    int colorSpace = 0;
    for (int i = 0; i < layers; ++i)
    {
        SplatSampler& s = samplers[size_t(i)];
        const SplatPrototype& splat = m_Splats[size_t(i)];
        Texture2D* texture = splat.texture.Dereference();
        if (!texture)
        {
            char message[64];
            std::snprintf(message, sizeof(message), "Terrain splat %d is null.", i);
            ErrorStringObject(message, OwnerID());
            // The sampler stays at its zero defaults, so masks and steps keep it on this single
            // white pixel. The layer then shows as white wherever it has weight.
            s.pixels.assign(1, ColorRGBA32(255, 255, 255, 255));
            continue;
        }
        // One layer texture with a nonzero stored colour space is enough to set the basemap's to
        // 1.
        if (texture->GetStoredColorSpace() != 0)
            colorSpace = 1;
        const int w = texture->GetPixelWidth(), h = texture->GetPixelHeight();
        // Number of times the texture repeats across the terrain. A size of 1000 with a tile size
        // of 10 gives 100 repeats, so one repeat covers only 10 pixels of a 1024 pixel basemap.
        const float tilesU = size.x / splat.tileSize.x, tilesV = size.z / splat.tileSize.y;
        const int pxU = std::max(1, int(float(b) / tilesU)), pxV = std::max(1, int(float(b) / tilesV));
        const int ratio = (w * h) / (pxU * pxV);
        // Picks the mip whose texels come close to basemap pixels, to avoid skipping over texels.
        // Halving the logarithm of the area ratio gives the one per side: a 512 x 512 texture
        // shown on 10 x 10 pixels has a ratio of 2621, log2 is about 11.4, and half of that
        // truncates to mip 5, which is 16 x 16.
        int mip = ratio > 1 ? int(std::log2(float(ratio)) * 0.5f) : 0;
        mip = std::min(std::max(mip, 0), std::max(texture->GetMipCount() - 1, 0));
        const int levelW = std::max(1, w >> mip), levelH = std::max(1, h >> mip);
        s.pixels.assign(size_t(levelW) * size_t(levelH), ColorRGBA32());
        if (!texture->GetPixels32(mip, s.pixels.data()))
        {
            ErrorStringObject("Failed to get pixels of splat texture", OwnerID());
            std::fill(s.pixels.begin(), s.pixels.end(), ColorRGBA32());
        }
        // ANDing a position with this mask drops whole repeats and so tiles the texture. For a
        // level 16 texels wide it is 0xFFFFF.
        s.maskU = uint32_t(levelW) * 65536u - 1;
        s.maskV = uint32_t(levelH) * 65536u - 1;
        // Texels to advance per basemap pixel. With 100 repeats of a 16 texel level over 1024
        // pixels that is 1.5625 texels, or 102400 in fixed point.
        s.stepU = uint32_t(tilesU * float(levelW) / float(b) * 65536.0f);
        s.stepV = uint32_t(tilesV * float(levelH) / float(b) * 65536.0f);
        // The cast goes through a signed integer so that negative offsets wrap: minus one texel is
        // 0xFFFF0000, and ANDed with the mask of a 16 texel level it gives 0xF0000, texel 15.
        s.startU = uint32_t(int32_t(splat.tileOffset.x / size.x * tilesU * float(levelW) * 65536.0f));
        // The half step puts the sample in the middle of a pixel. It is added once here because
        // posV keeps running, while the same shift for U is added at each row start.
        s.posV = (uint32_t(int32_t(splat.tileOffset.y / size.z * tilesV * float(levelH) * 65536.0f)) + s.stepV / 2) &
                 s.maskV;
        s.pitch = levelW;
    }
    basemap->SetStoredColorSpaceNoApply(colorSpace);
    std::vector<uint8_t> weights;
    ExtractAlphamaps(weights);
    // Read only after ExtractAlphamaps, which may have changed the resolution; weights is sized by
    // the new value.
    const int r = m_AlphamapResolution;
    // Weight texels per basemap pixel in 16.16. With r = 512 and b = 1024 it is 32768, so two
    // neighbouring pixels share one weight.
    const uint32_t alphaStep = uint32_t((r << 16) / b);
    uint8_t* out = basemap->GetRawImageData();
    // With no layers there is nothing to blend, so all four bytes of each pixel become 255.
    if (layers == 0)
        std::fill(out, out + size_t(b) * size_t(b) * 4, uint8_t(255));
    else
        for (int y = 0; y < b; ++y)
        {
            std::vector<size_t> rowStart(samplers.size());
            for (size_t i = 0; i < samplers.size(); ++i)
            {
                samplers[i].posU = (samplers[i].startU + samplers[i].stepU / 2) & samplers[i].maskU;
                rowStart[i] = size_t(samplers[i].posV >> 16) * size_t(samplers[i].pitch);
            }
            const size_t alphaRow = size_t((uint32_t(y) * alphaStep) >> 16) * size_t(r);
            for (int x = 0; x < b; ++x)
            {
                const size_t alphaPixel = alphaRow + ((uint32_t(x) * alphaStep) >> 16);
                uint32_t sum = 0;
                for (size_t i = 0; i < samplers.size(); ++i)
                {
                    SplatSampler& s = samplers[i];
                    const size_t at = rowStart[i] + (s.posU >> 16);
                    // A position past the end of the pixel buffer yields a default colour instead
                    // of an out-of-range read.
                    const ColorRGBA32 texel = at < s.pixels.size() ? s.pixels[at] : ColorRGBA32();
                    const uint32_t a = weights[alphaPixel * size_t(layers) + i];
                    s.posU = (s.posU + s.stepU) & s.maskU;
                    // Sums red, green and blue in one 32-bit value, eight bits each. A texel of
                    // 200 at weight 255 adds 200 * 255 >> 8 = 199. While the weights of a pixel
                    // add up to no more than 255, no channel can overflow into its neighbour.
                    sum += ((uint32_t(texel.r) * a) >> 8) | ((uint32_t(texel.g) * a) >> 8) << 8 |
                           ((uint32_t(texel.b) * a) >> 8) << 16;
                }
                uint8_t* pixel = out + (size_t(y) * size_t(b) + size_t(x)) * 4;
                pixel[0] = uint8_t(sum);
                pixel[1] = uint8_t(sum >> 8);
                pixel[2] = uint8_t(sum >> 16);
                pixel[3] = uint8_t(sum >> 24);
            }
            // All columns of a row share one V position, so it advances only after the row is
            // done.
            for (SplatSampler& s : samplers)
                s.posV = (s.posV + s.stepV) & s.maskV;
        }
    basemap->RegenerateMips();
    if (upload)
        UploadBasemap();
    m_BaseMapDirty = false;
}

// ---- tree database -----------------------------------------------------

TreeDatabase::Prototype& TreeDatabase::Prototype::operator=(Prototype&& other) noexcept
{
    if (this == &other)
        return *this;
    // The id lists own the materials they name, so the ones held here are deleted before their ids
    // are overwritten.
    DestroyMaterials();
    prefab = other.prefab;
    mesh = other.mesh;
    inverseCutoffs = std::move(other.inverseCutoffs);
    meshMaterials = std::move(other.meshMaterials);
    baseColors = std::move(other.baseColors);
    imageMaterials = std::move(other.imageMaterials);
    treeHeight = other.treeHeight;
    treeTop = other.treeTop;
    treeWidth = other.treeWidth;
    aspect = other.aspect;
    bounds = other.bounds;
    bendFactor = other.bendFactor;
    // Ownership has moved to this object. Emptying the source's lists ensures that a later
    // DestroyMaterials on it cannot delete materials now used here.
    other.meshMaterials.clear();
    other.imageMaterials.clear();
    return *this;
}

void TreeDatabase::Prototype::DestroyMaterials()
{
    for (std::vector<int32_t>* list : {&meshMaterials, &imageMaterials})
    {
        for (int32_t id : *list)
            if (Korva::Material* m = PPtr<Korva::Material>(id).Dereference())
                DeleteObject(m);
        list->clear();
    }
}

// Makes the prototype's private copies of one source material. Returns false only when no
// billboard shader was found; a bad index or a source that is not a material changes nothing and
// still returns true.
bool TreeDatabase::Prototype::SetMaterial(int index, Object* source)
{
    Korva::Material* material = CastToClass<Korva::Material>(source);
    if (index < 0 || size_t(index) >= meshMaterials.size() || !material)
        return true;
    FastPropertyName color, cutoff;
    color.SetFromString("_Color");
    cutoff.SetFromString("_Cutoff");
    baseColors[size_t(index)] = material->HasProperty(color.index) ? material->GetColor(color.index)
                                                                    : ColorRGBAf(1, 1, 1, 1);
    // Stored as a factor that maps the cutoff to 0.5: a cutoff of 0.25 gives 2. Materials without
    // the property get 1.
    inverseCutoffs[size_t(index)] = material->HasProperty(cutoff.index) ? 0.5f / material->GetFloat(cutoff.index) : 1.0f;
    // The previous copies must go before their ids are replaced, or nothing would refer to them
    // any more.
    for (std::vector<int32_t>* list : {&meshMaterials, &imageMaterials})
        if (Korva::Material* old = PPtr<Korva::Material>((*list)[size_t(index)]).Dereference())
            DeleteObject(old);
    // Two copies are needed because the image copy has its shader swapped for the billboard one,
    // while the mesh copy keeps the source's shader.
    Korva::Material* meshCopy = Korva::Material::CreateMaterialFromMaterial(material, 13);
    Korva::Material* imageCopy = Korva::Material::CreateMaterialFromMaterial(material, 13);
    meshMaterials[size_t(index)] = meshCopy ? meshCopy->GetInstanceID() : 0;
    imageMaterials[size_t(index)] = imageCopy ? imageCopy->GetInstanceID() : 0;
    Shader* shader = imageCopy ? imageCopy->GetShader() : nullptr;
    Shader* billboard = shader ? shader->GetDependency("BillboardShader") : nullptr;
    if (!billboard)
        return false;
    imageCopy->SetShader(billboard);
    return true;
}

// Derives the render data of one tree from its prefab. When the prefab, mesh, renderer or a
// material is missing it logs and returns early, leaving the remaining fields as they were.
void TreeDatabase::Prototype::Set(const TreePrototype& source, float bend, TerrainData& owner)
{
    prefab = source.prefab;
    Korva::GameObject* go = prefab.Dereference();
    if (!go)
    {
        char message[512];
        std::snprintf(message, sizeof(message),
                      "A tree couldn't be loaded because the prefab is missing.\nPlease select any instance of the %s "
                      "asset in a scene and make it reference only tree prefabs that exist.",
                      owner.GetName());
        ErrorStringObject(message, owner.GetInstanceID());
        return;
    }
    MeshFilter* filter = static_cast<MeshFilter*>(go->FindComponentDerivedFrom(MeshFilter::GetClassIDStatic()));
    Mesh* m = filter ? filter->GetSharedMesh().Dereference() : nullptr;
    if (!m || !go->FindComponentDerivedFrom(25))
    {
        WarningStringObject(std::string("The tree ") + go->GetName() +
                                " couldn't be instanced because the prefab contains no valid mesh renderer",
                            go->GetInstanceID());
        return;
    }
    mesh = m->GetInstanceID();
    Renderer* renderer = static_cast<Renderer*>(go->FindComponentDerivedFrom(25));
    const int materialCount = renderer->GetMaterialCount();
    // All materials are checked before any is copied, so a prefab with a missing one creates no
    // copies.
    for (int j = 0; j < materialCount; ++j)
        if (!renderer->GetMaterial(j).Dereference())
        {
            WarningStringObject(std::string("The tree ") + go->GetName() +
                                    " couldn't be instanced because one of the materials is missing",
                                go->GetInstanceID());
            return;
        }
    // The four lists run in parallel and must have their full size before SetMaterial is called,
    // since it ignores an index outside meshMaterials.
    inverseCutoffs.assign(size_t(materialCount), 1.0f);
    meshMaterials.assign(size_t(materialCount), 0);
    baseColors.assign(size_t(materialCount), ColorRGBAf(1, 1, 1, 1));
    imageMaterials.assign(size_t(materialCount), 0);
    for (int j = 0; j < materialCount; ++j)
        if (!SetMaterial(j, renderer->GetMaterial(j).Dereference()))
            WarningStringObject(std::string("The tree ") + go->GetName() +
                                    " must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will "
                                    "not work correctly.",
                                go->GetInstanceID());
    const AABB b = m->GetLocalAABB();
    const Vector3f& c = b.m_Center;
    const Vector3f& e = b.m_Extent;
    bounds = b;
    treeHeight = 2 * e.y;
    treeTop = c.y + e.y;
    // Width is measured from the pivot, not the mesh centre, so an off-centre tree counts by its
    // farther side. With centre x = 1 and extent x = 2 the sides lie at -1 and 3, and if z reaches
    // less far the width is 1.9 * 3 = 5.7.
    treeWidth = 1.9f * std::max(std::max(std::fabs(c.x - e.x), std::fabs(c.x + e.x)),
                                std::max(std::fabs(c.z - e.z), std::fabs(c.z + e.z)));
    aspect = treeWidth / treeHeight;
    bendFactor = bend;
}

// Rebuilds the derived prototypes from scratch. A prototype that fails in Set still takes up its
// slot, so the index stored in a tree instance points to the same entry in both lists.
void TreeDatabase::RefreshPrototypes()
{
    m_Prototypes.clear();
    m_Prototypes.resize(m_TreePrototypes.size());
    for (size_t i = 0; i < m_TreePrototypes.size(); ++i)
        m_Prototypes[i].Set(m_TreePrototypes[i], m_TreePrototypes[i].bendFactor, *m_Owner);
    m_Owner->NotifyUsers(kReloadAll);
}

void TreeDatabase::SetTreePrototypes(const std::vector<TreePrototype>& prototypes)
{
    m_TreePrototypes = prototypes;
    // Instances are clamped against the new list before users are notified, so that they don't
    // meet an index past its end.
    ValidateTrees();
    RefreshPrototypes();
}

void TreeDatabase::UpdateTreeInstances()
{
    ValidateTrees();
    m_Owner->NotifyUsers(kTreesChanged);
}

// Puts the trees back on the ground after the heights have changed. The stored height is relative
// to the heightmap scale: an interpolated height of 150 with a scale of 600 is kept as 0.25.
void TreeDatabase::RecalculateTreePositions()
{
    const Heightmap& map = m_Owner->GetHeightmap();
    for (TreeInstance& tree : m_Instances)
        tree.position.y = map.GetInterpolatedHeight(tree.position.x, tree.position.z) / map.GetScale().y;
    ValidateTrees();
    m_Owner->NotifyUsers(kTreesChanged);
}

// Appends a copy of the tree. Its y is replaced by the ground height at x and z, whatever the
// caller passed.
void TreeDatabase::AddTree(const TreeInstance& tree)
{
    m_Instances.push_back(tree);
    const Heightmap& map = m_Owner->GetHeightmap();
    TreeInstance& added = m_Instances.back();
    added.position.y = map.GetInterpolatedHeight(added.position.x, added.position.z) / map.GetScale().y;
    ValidateTrees();
    m_Owner->NotifyUsers(kTreesChanged);
}

// Removes trees within a circle on the ground plane and returns how many went. The position's y is
// compared with the tree's z, the radius is in the same 0 to 1 units as tree positions, and a
// prototype of -1 matches all of them.
int TreeDatabase::RemoveTrees(const Vector2f& position, float radius, int prototype)
{
    std::vector<TreeInstance> kept;
    kept.reserve(m_Instances.size());
    for (const TreeInstance& tree : m_Instances)
    {
        const float dx = tree.position.x - position.x, dz = tree.position.z - position.y;
        if ((tree.index != prototype && prototype != -1) || dx * dx + dz * dz > radius * radius)
            kept.push_back(tree);
    }
    const int removed = int(m_Instances.size() - kept.size());
    // Nothing matched, so the list is left alone and users are not disturbed.
    if (removed == 0)
        return 0;
    m_Instances.swap(kept);
    ValidateTrees();
    m_Owner->NotifyUsers(kTreesChanged);
    return removed;
}

void TreeDatabase::RemoveTreePrototype(int)
{
    ErrorString("only implemented in editor");
}

void DetailDatabase::RemoveDetailPrototype(int)
{
    ErrorString("only implemented in editor");
}

// Brings instances back into range after edits: coordinates into 0 to 1 and the index into the
// prototype list. With 3 prototypes, index 7 becomes 2 and index -4 becomes 0.
void TreeDatabase::ValidateTrees()
{
    const int last = int(m_TreePrototypes.size()) - 1;
    // A coordinate that is not a number goes to 0, like one below the range.
    auto unit = [](float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; };
    for (TreeInstance& tree : m_Instances)
    {
        tree.position.x = unit(tree.position.x);
        tree.position.y = unit(tree.position.y);
        tree.position.z = unit(tree.position.z);
        tree.index = tree.index < 0 ? 0 : std::min(tree.index, last);
    }
}

// Empties all three lists without telling the users.
void TreeDatabase::FreeArrays()
{
    m_Prototypes.clear();
    m_Instances.clear();
    m_TreePrototypes.clear();
}

// ---- detail database ---------------------------------------------------

bool DetailDatabase::IsConsistent() const
{
    // The limits are tested first so that the products below are formed from values in a known
    // range. A patch count of 0 is valid and goes with an empty patch list.
    if (m_PatchCount < 0 || m_PatchCount > 10000 || m_PatchSamples < 8 || m_PatchSamples > 1000)
        return false;
    if (m_Patches.size() != size_t(m_PatchCount) * size_t(m_PatchCount))
        return false;
    const size_t cells = size_t(m_PatchSamples) * size_t(m_PatchSamples);
    for (const DetailPatch& patch : m_Patches)
    {
        // Each layer in a patch owns one block of cells bytes, in the order of layerIndices. With
        // 16 samples per side, 3 layers need 3 * 256 = 768 bytes.
        if (patch.numberOfObjects.size() != patch.layerIndices.size() * cells)
            return false;
        for (uint8_t layer : patch.layerIndices)
            if (layer >= m_DetailPrototypes.size())
                return false;
    }
    return true;
}

void DetailDatabase::SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes)
{
    m_DetailPrototypes = prototypes;
    m_IsPrototypesDirty = true;
    m_TerrainData->NotifyUsers(kReloadAll);
}

// Starts over with empty patches, so the objects placed so far are lost.
void DetailDatabase::SetDetailResolution(int resolution, int patchSamples)
{
    // Whole patches only: 1000 / 16 gives 62 per side and the remainder is dropped. The test keeps
    // a patch size of 0 from being used as a divisor.
    m_PatchCount = patchSamples != 0 ? std::min(std::max(resolution / patchSamples, 0), 10000) : 0;
    m_PatchSamples = std::min(std::max(patchSamples, 8), 1000);
    m_Patches.assign(size_t(m_PatchCount) * size_t(m_PatchCount), DetailPatch());
}

namespace
{
// Calls fn(patch, column, row, index into the caller's block) for every
// cell of the rectangle, patch by patch.
template <class Fn>
void DetailForEachCell(int patchCount, int s, int x, int y, int width, int height, Fn fn)
{
    // patchCount must be positive: with 0 these clamps would produce patch -1, which is why
    // GetLayer and SetLayers return early in that case.
    auto clamp = [](int v, int lo, int hi) { return std::min(std::max(v, lo), hi); };
    const int px0 = clamp(x / s, 0, patchCount - 1), px1 = clamp((x + width) / s, 0, patchCount - 1);
    const int py0 = clamp(y / s, 0, patchCount - 1), py1 = clamp((y + height) / s, 0, patchCount - 1);
    for (int py = py0; py <= py1; ++py)
        for (int px = px0; px <= px1; ++px)
        {
            // Cuts the rectangle down to this patch. With s = 8, x = 6 and width = 4, patch 0
            // covers columns 6 to 7 and patch 1 columns 0 to 1, which map to columns 0 to 3 of the
            // caller's block. If the rectangle ends exactly on a patch border, the next patch gets
            // an empty range.
            const int c0 = clamp(x - px * s, 0, s - 1), c1 = clamp(x + width - px * s, 0, s);
            const int r0 = clamp(y - py * s, 0, s - 1), r1 = clamp(y + height - py * s, 0, s);
            for (int r = r0; r < r1; ++r)
                for (int c = c0; c < c1; ++c)
                    fn(px + py * patchCount, c, r, (py * s + r - y) * width + (px * s + c - x));
        }
}
} // namespace

// Copies one layer's counts into out, row by row. Cells in patches that do not hold the layer are
// not written, so those entries keep what the caller put there.
void DetailDatabase::GetLayer(int x, int y, int width, int height, int layer, int* out) const
{
    if (m_PatchCount <= 0)
    {
        ErrorString("Terrain has zero detail resolution");
        return;
    }
    const int s = m_PatchSamples;
    DetailForEachCell(m_PatchCount, s, x, y, width, height,
                      [&](int patchIndex, int c, int r, int at)
                      {
                          const DetailPatch& patch = m_Patches[size_t(patchIndex)];
                          for (size_t k = 0; k < patch.layerIndices.size(); ++k)
                              if (patch.layerIndices[k] == layer)
                                  out[at] = patch.numberOfObjects[k * size_t(s * s) + size_t(r * s + c)];
                      });
}

// Works by whole patches, so a layer is listed when a touched patch holds it, even if its objects
// lie outside the rectangle. The result is ascending and free of duplicates.
std::vector<int> DetailDatabase::GetSupportedLayers(int x, int y, int width, int height) const
{
    std::vector<int> layers;
    if (m_PatchCount <= 0)
    {
        ErrorString("Terrain has zero detail resolution");
        return layers;
    }
    const int s = m_PatchSamples, p = m_PatchCount;
    // The extra 256 entries make any byte a valid index, even one beyond the prototype list.
    std::vector<bool> present(m_DetailPrototypes.size() + 256, false);
    auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
    for (int py = clamp(y / s, 0, p - 1); py <= clamp((y + height) / s, 0, p - 1); ++py)
        for (int px = clamp(x / s, 0, p - 1); px <= clamp((x + width) / s, 0, p - 1); ++px)
            for (uint8_t layer : m_Patches[size_t(px + py * p)].layerIndices)
                present[layer] = true;
    for (size_t l = 0; l < present.size(); ++l)
        if (present[l])
            layers.push_back(int(l));
    return layers;
}

void DetailDatabase::ResetDirtyDetails()
{
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}

// Writes one layer's counts for a rectangle, adding the layer to patches that lack it, then drops
// empty layers and notifies the users.
void DetailDatabase::SetLayers(int x, int y, int width, int height, int layer, const int* in)
{
    // Patches store layer indices as bytes, so a layer past 255 has no slot.
    if (layer < 0 || size_t(layer) >= m_DetailPrototypes.size() || layer > 255)
    {
        ErrorString("Detail index out of bounds in DetailDatabase.SetLayers");
        return;
    }
    if (m_PatchCount <= 0)
    {
        ErrorString("Terrain has zero detail resolution");
        return;
    }
    const int s = m_PatchSamples;
    const size_t cells = size_t(s) * size_t(s);
    DetailForEachCell(m_PatchCount, s, x, y, width, height,
                      [&](int patchIndex, int c, int r, int at)
                      {
                          DetailPatch& patch = m_Patches[size_t(patchIndex)];
                          size_t k = 0;
                          while (k < patch.layerIndices.size() && patch.layerIndices[k] != layer)
                              ++k;
                          if (k == patch.layerIndices.size())
                          {
                              patch.layerIndices.push_back(uint8_t(layer));
                              // Index and zeroed block are added together, which keeps the size
                              // rule that IsConsistent checks.
                              patch.numberOfObjects.resize(patch.numberOfObjects.size() + cells, 0);
                          }
                          // Counts are stored as bytes, so 300 is kept as 255 and -5 as 0.
                          const uint8_t count = uint8_t(std::min(std::max(in[at], 0), 255));
                          uint8_t& stored = patch.numberOfObjects[k * cells + size_t(r * s + c)];
                          // Only a real change marks the patch, so writing back identical counts
                          // leaves it unmarked.
                          if (stored != count)
                          {
                              stored = count;
                              patch.dirty = true;
                          }
                      });
    // Layers left without objects leave their patch.
    for (DetailPatch& patch : m_Patches)
        for (size_t k = patch.layerIndices.size(); k-- > 0;)
        {
            // Going from the last layer to the first means an erase shifts only blocks that have
            // already been examined. The block and its index must go together or the later blocks
            // would belong to the wrong layers.
            auto begin = patch.numberOfObjects.begin() + std::ptrdiff_t(k * cells);
            if (std::all_of(begin, begin + std::ptrdiff_t(cells), [](uint8_t v) { return v == 0; }))
            {
                patch.numberOfObjects.erase(begin, begin + std::ptrdiff_t(cells));
                patch.layerIndices.erase(patch.layerIndices.begin() + std::ptrdiff_t(k));
            }
        }
    // Users are notified while the dirty flags are still set, so they can tell which patches
    // changed; the flags are cleared only afterwards.
    m_TerrainData->NotifyUsers(kDetailPatchesDirty);
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}
