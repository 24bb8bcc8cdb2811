#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/TagManager/NamedObject.h"
#include "Runtime/Textures/Texture2D.h"

// Type-tree flag of the sprite's vector nodes.
const int kSpriteVectorMetaFlags = 0x200000;

struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;

    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(pos, "pos", kSpriteVectorMetaFlags);
        transfer.Transfer(uv, "uv", kSpriteVectorMetaFlags);
    }
};

struct SpriteRenderData
{
    PPtr<Texture2D> texture;
    std::vector<SpriteVertex> vertices;
    std::vector<uint16_t> indices;
    Rectf textureRect;
    Vector2f textureRectOffset;
    // Bit 0 packed, bit 1 tight packing, bits 2-5 packing rotation.
    uint32_t settingsRaw = 0;

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        transfer.Align();
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset", kSpriteVectorMetaFlags);
        transfer.Transfer(settingsRaw, "settingsRaw");
    }
};

typedef std::vector<std::vector<Vector2f>> SpriteOutlines;

// The mesh module's outline tracer and triangulator, registered at start-up:
// tracing gives closed outlines in block pixels; triangulation gives the
// points and the triangles (three indices each) over them.
struct SpriteOutlineFunctions
{
    void (*traceOutlines)(const ColorRGBA32* pixels, int width, int height, float detail, int settingA, int settingB,
                          int extrude, float scale, int mode, SpriteOutlines& outlines);
    void (*triangulate)(const SpriteOutlines& outlines, std::vector<Vector2f>& points, std::vector<int>& indices);
};
void SetSpriteOutlineFunctions(const SpriteOutlineFunctions& functions);

// A rectangle of a Texture2D prepared for 2D drawing: its place in the
// texture, pivot, pixels per world unit and a small mesh.
class Sprite : public NamedObject
{
    DECLARE_OBJECT_CLASS(Sprite, NamedObject, 213, "Sprite", false)
public:
    Sprite(MemLabel label, ObjectCreationMode mode);
    ~Sprite() override;

    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits, unsigned extrude,
                    int meshType);
    AABB GetBounds(float offsetX, float offsetY) const;
    // Outlines for the 2D polygon collider; a negative extrude means the
    // sprite's own. False when there is nothing to trace.
    bool GenerateOutline(float detail, int settingA, int settingB, SpriteOutlines& paths, int extrude) const;

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    const PPtr<Texture2D>& GetTextureReference() const { return m_RD.texture; }
    bool IsPacked() const { return (m_RD.settingsRaw & 1) != 0; }
    int GetPackingMode() const { return int((m_RD.settingsRaw >> 1) & 1); }
    int GetPackingRotation() const { return int((m_RD.settingsRaw >> 2) & 15); }
    // The script getters' refusals: the message, or null when readable.
    const char* TextureRectRefusal() const;
    const char* TextureRectOffsetRefusal() const;
    const char* PackedRefusal() const;

    // A device handle kept for the sprite; released at destruction when
    // in use.
    void SetDeviceHandle(intptr_t handle)
    {
        m_DeviceHandle = handle;
        m_DeviceHandleInUse = true;
    }

    DECLARE_OBJECT_SERIALIZE()

private:
    void GenerateQuadMesh(const Texture2D& texture);
    bool GenerateMesh(float detail, int settingA, int settingB, int extrude, SpriteOutlines* paths,
                      std::vector<SpriteVertex>* vertices, std::vector<uint16_t>* indices, Rectf* rect) const;

    Rectf m_Rect;
    Vector2f m_Offset;
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    intptr_t m_DeviceHandle = 0;
    bool m_DeviceHandleInUse = false;
};

// Centre and extents of the box between two corners.
AABB AABBFromMinMax(const Vector3f& min, const Vector3f& max);

// A shape as closed paths of 2D points; a new one is the unit square.
class Polygon2D
{
public:
    Polygon2D() { Reset(); }
    void Reset();
    void SetPoints(const Vector2f* points, int count);
    void SetPathCount(int count);
    void SetPath(int index, const std::vector<Vector2f>& points);
    void GenerateFromSprite(const Sprite& sprite, const Vector2f& offset, float detail, int settingA, int settingB);
    int GetPathCount() const { return int(m_Paths.size()); }
    const std::vector<Vector2f>& GetPath(int index) const { return m_Paths[size_t(index)]; }

private:
    SpriteOutlines m_Paths;
};

template <class TransferFunction> void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset", kSpriteVectorMetaFlags);
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
}
