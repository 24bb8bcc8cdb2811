/*
 * Builds a sprite's mesh from a rectangle of a texture, as a traced outline or a four-vertex quad,
 * and edits polygon paths that can come from the same tracer. Initialize stores the rectangle,
 * offset, scale and texture first, because both mesh builders read them from the object, then
 * tries tracing and falls back to the quad. GenerateMesh can produce paths, a mesh and a covered
 * rectangle, depending on which pointers it gets; GenerateOutline asks it for paths alone, and
 * Polygon2D builds on that. Tracing fails until SetSpriteOutlineFunctions has supplied the
 * functions.
 */
#include "Runtime/Textures/Sprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

IMPLEMENT_OBJECT_SERIALIZE(Sprite)

namespace
{
SpriteOutlineFunctions s_Outline = {};
const int kTightMeshMinimumSize = 32;
const int kMaxOutlineExtrude = 32;
} // namespace

void SetSpriteOutlineFunctions(const SpriteOutlineFunctions& functions)
{
    s_Outline = functions;
}

AABB AABBFromMinMax(const Vector3f& min, const Vector3f& max)
{
    return AABB(Vector3f((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f),
                Vector3f((max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f));
}

Sprite::Sprite(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

Sprite::~Sprite()
{
    // The OpenGL ES device keeps nothing for a sprite's handle; the flag
    // records that one was attached.
    m_DeviceHandleInUse = false;
    m_DeviceHandle = 0;
}

void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                        unsigned extrude, int meshType)
{
    m_Rect = rect;
    // The rectangle's position cancels out, leaving the pivot's distance from the centre in
    // pixels. A 100 by 50 rectangle with pivot (0, 0.5) gives (-50, 0); a centred pivot gives (0,
    // 0).
    m_Offset = Vector2f(rect.x + pivot.x * rect.width - (rect.width * 0.5f + rect.x),
                        rect.y + pivot.y * rect.height - (rect.height * 0.5f + rect.y));
    m_PixelsToUnits = pixelsToUnits;
    m_Extrude = extrude;
    m_RD.texture = PPtr<Texture2D>(texture);
    m_RD.settingsRaw = 0;
    m_RD.vertices.clear();
    m_RD.indices.clear();
    // Both sides must reach 32 pixels and the texture must have raw image data. A 31 by 200 sprite
    // goes straight to the quad, without the warning that a failed trace gives.
    const bool tight = meshType == 1 && rect.width >= kTightMeshMinimumSize && rect.height >= kTightMeshMinimumSize &&
                       texture && texture->GetRawImageData();
    Rectf covered;
    if (tight && GenerateMesh(-1.0f, 0, 1, int(extrude), nullptr, &m_RD.vertices, &m_RD.indices, &covered))
        m_RD.textureRect = Rectf(rect.x + covered.x, rect.y + covered.y, covered.width, covered.height);
    else
    {
        if (tight)
            WarningStringObject("Sprite outline tracing is not available; the sprite gets a rectangle mesh",
                                GetInstanceID());
        // Without a texture there is no size to divide the UVs by, so the mesh stays empty.
        if (texture)
            GenerateQuadMesh(*texture);
        m_RD.textureRect = rect;
    }
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);
}

void Sprite::GenerateQuadMesh(const Texture2D& texture)
{
    // The scale must not be zero. Subtracting the offset puts the pivot at the origin: 100 pixels
    // at 100 per unit with offset -50 run from x 0 to 1.
    const float u = 1.0f / m_PixelsToUnits;
    const float w = m_Rect.width, h = m_Rect.height, ox = m_Offset.x, oy = m_Offset.y;
    const float gw = float(texture.GetGLWidth()), gh = float(texture.GetGLHeight());
    const float left = -w * 0.5f * u - ox * u, right = w * 0.5f * u - ox * u;
    const float top = h * 0.5f * u - oy * u, bottom = -h * 0.5f * u - oy * u;
    const float u0 = m_Rect.x / gw, u1 = (m_Rect.x + w) / gw, v0 = m_Rect.y / gh, v1 = (m_Rect.y + h) / gh;
    m_RD.vertices = {{Vector3f(left, top, 0), Vector2f(u0, v1)},
                     {Vector3f(right, top, 0), Vector2f(u1, v1)},
                     {Vector3f(left, bottom, 0), Vector2f(u0, v0)},
                     {Vector3f(right, bottom, 0), Vector2f(u1, v0)}};
    // Vertices run top left, top right, bottom left, bottom right. Both triangles share the edge
    // 1-2 and wind clockwise.
    m_RD.indices = {0, 1, 2, 2, 1, 3};
}

bool Sprite::GenerateMesh(float detail, int settingA, int settingB, int extrude, SpriteOutlines* paths,
                          std::vector<SpriteVertex>* vertices, std::vector<uint16_t>* indices, Rectf* rect) const
{
    Texture2D* texture = m_RD.texture.Dereference();
    // The triangulator is required just when a mesh is wanted, so outlines can be had with the
    // tracer alone.
    if (!texture || !s_Outline.traceOutlines || (vertices && !s_Outline.triangulate))
        return false;
    // The pixel block under the rectangle, cut to the texture's pixels so
    // that nothing outside its buffer is read.
    const int width = texture->GetPixelWidth(), height = texture->GetPixelHeight();
    // Fractional edges widen outwards to whole pixels: x 10.5 with width 20 covers columns 10 to
    // 30, so x0 is 10 and x1 is 31.
    const int x0 = std::max(0, int(std::floor(m_Rect.x))), y0 = std::max(0, int(std::floor(m_Rect.y)));
    const int x1 = std::min(int(std::ceil(m_Rect.x + m_Rect.width)), std::min(texture->GetGLWidth(), width));
    const int y1 = std::min(int(std::ceil(m_Rect.y + m_Rect.height)), std::min(texture->GetGLHeight(), height));
    const int bw = x1 - x0, bh = y1 - y0;
    if (bw <= 0 || bh <= 0)
        return false;
    // The whole of level 0 is fetched even for a small sprite, so the cost follows the texture's
    // size, not the rectangle's.
    std::vector<ColorRGBA32> all(size_t(width) * height);
    if (!texture->GetPixels32(0, all.data()))
        return false;
    std::vector<ColorRGBA32> block(size_t(bw) * bh);
    for (int y = 0; y < bh; ++y)
        std::copy_n(&all[size_t(y0 + y) * width + x0], bw, &block[size_t(y) * bw]);

    // Detail from 0 to 1 is inverted for the tracer: 0.25 becomes 0.75, and anything above 1
    // becomes 0. A negative value passes unchanged, as Initialize does with -1.
    const float outlineDetail = detail < 0.0f ? detail : 1.0f - std::min(detail, 1.0f);
    SpriteOutlines outlines;
    s_Outline.traceOutlines(block.data(), bw, bh, outlineDetail, settingA, settingB,
                            std::min(extrude, kMaxOutlineExtrude), 1.0f, 1, outlines);

    // The pivot in block pixels. For a whole-pixel rectangle inside the texture the last term is
    // zero, so width 100 and offset -50 give px 0 and the block's left edge lands on x 0.
    const float px = float(bw) * 0.5f + m_Offset.x - (m_Rect.x - float(x0));
    const float py = float(bh) * 0.5f + m_Offset.y - (m_Rect.y - float(y0));
    // Shared by the paths and the vertices, so a collider outline and the mesh use the same origin
    // and scale.
    auto place = [&](const Vector2f& p)
    { return Vector2f((p.x - px) / m_PixelsToUnits, (p.y - py) / m_PixelsToUnits); };
    if (paths)
    {
        paths->clear();
        for (const std::vector<Vector2f>& outline : outlines)
        {
            std::vector<Vector2f> path;
            for (const Vector2f& p : outline)
                path.push_back(place(p));
            paths->push_back(path);
        }
    }
    if (vertices && indices)
    {
        // Triangulation takes the outlines still in pixels, because each point is needed in pixels
        // for its UV and placed for its position.
        std::vector<Vector2f> points;
        std::vector<int> triangles;
        s_Outline.triangulate(outlines, points, triangles);
        vertices->clear();
        indices->clear();
        const float gw = float(texture->GetGLWidth()), gh = float(texture->GetGLHeight());
        for (const Vector2f& p : points)
        {
            const Vector2f placed = place(p);
            vertices->push_back(
                {Vector3f(placed.x, placed.y, 0.0f), Vector2f((p.x + m_Rect.x) / gw, (p.y + m_Rect.y) / gh)});
        }
        // Walking backwards flips each triangle's winding: 0 1 2 3 4 5 is stored as 5 4 3 2 1 0.
        // Indices must fit in 16 bits.
        for (auto it = triangles.rbegin(); it != triangles.rend(); ++it)
            indices->push_back(uint16_t(*it));
    }
    if (rect)
    {
        float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
        for (const std::vector<Vector2f>& outline : outlines)
            for (const Vector2f& p : outline)
            {
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
                maxX = std::max(maxX, p.x);
                maxY = std::max(maxY, p.y);
            }
        *rect = minX <= maxX ? Rectf(minX, minY, maxX - minX, maxY - minY)
                             : Rectf(float(x0), float(y0), float(bw), float(bh));
    }
    return true;
}

bool Sprite::GenerateOutline(float detail, int settingA, int settingB, SpriteOutlines& paths, int extrude) const
{
    return GenerateMesh(detail, settingA, settingB, extrude < 0 ? int(m_Extrude) : extrude, &paths, nullptr, nullptr,
                        nullptr);
}

AABB Sprite::GetBounds(float offsetX, float offsetY) const
{
    const float u = 1.0f / m_PixelsToUnits;
    const float hw = m_Rect.width * u * 0.5f, hh = m_Rect.height * u * 0.5f;
    const float ox = m_Offset.x * u, oy = m_Offset.y * u;
    // The box follows the full rectangle even when the mesh is tighter. The mesh lies at z 0, and
    // 0.1 either side gives the box some thickness.
    return AABBFromMinMax(Vector3f(offsetX - ox - hw, offsetY - oy - hh, -0.1f),
                          Vector3f(offsetX - ox + hw, offsetY - oy + hh, 0.1f));
}

const char* Sprite::TextureRectRefusal() const
{
    return (m_RD.settingsRaw & 3) == 1 ? "Sprite is not rectangle-packed. TextureRect is invalid." : nullptr;
}

const char* Sprite::TextureRectOffsetRefusal() const
{
    return (m_RD.settingsRaw & 3) == 1 ? "Sprite is not rectangle-packed. TextureRectOffset is invalid." : nullptr;
}

const char* Sprite::PackedRefusal() const
{
    return IsPacked() ? nullptr : "Sprite is not packed.";
}

void Polygon2D::Reset()
{
    m_Paths.assign(1, {Vector2f(-1, -1), Vector2f(-1, 1), Vector2f(1, 1), Vector2f(1, -1)});
}

void Polygon2D::SetPoints(const Vector2f* points, int count)
{
    // A negative count is treated as 0 and leaves one path without points.
    m_Paths.assign(1, std::vector<Vector2f>(points, points + std::max(count, 0)));
}

void Polygon2D::SetPathCount(int count)
{
    // Growing appends empty paths, shrinking drops them from the end, and the others keep their
    // points.
    m_Paths.resize(size_t(std::max(count, 0)));
}

void Polygon2D::SetPath(int index, const std::vector<Vector2f>& points)
{
    // A shape without paths accepts index 0 by making one; otherwise the index must be below the
    // path count.
    if (m_Paths.empty() && index == 0)
        m_Paths.resize(1);
    if (index < 0 || index >= int(m_Paths.size()))
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return;
    }
    m_Paths[size_t(index)] = points;
}

void Polygon2D::GenerateFromSprite(const Sprite& sprite, const Vector2f& offset, float detail, int settingA,
                                   int settingB)
{
    // Cleared first because GenerateOutline can return false before touching the list; the shape
    // then has no paths instead of its old ones.
    m_Paths.clear();
    sprite.GenerateOutline(detail, settingA, settingB, m_Paths, -1);
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    for (std::vector<Vector2f>& path : m_Paths)
        for (Vector2f& p : path)
        {
            p.x += offset.x;
            p.y += offset.y;
        }
}
