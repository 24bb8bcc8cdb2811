/*
 * Keeps a list of points with widths and colours and draws it as a camera-facing ribbon. The
 * setters edit the list and mark the bounds or the scene entry as changed, and UpdateTransformInfo
 * later rebuilds the boxes from the points. Render brings the points to world space in a
 * StripPoints buffer and hands them to DrawLineStrip, which fills a dynamic vertex chunk through
 * BuildLineStrip and draws it. The output and bounds pointers in the shared parameters are set
 * only for the length of a draw.
 */
#include "Runtime/Geometry/Renderers/LineRenderer.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/SerializationRenames.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/Core/Graphics/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"

StripPoints::StripPoints(size_t count) : m_Data(m_Inline)
{
    // With 12-byte points, 165 need 1995 bytes and stay in the inline buffer, while 166 need 2007
    // and go to the heap.
    if (count * sizeof(Vector3f) + 15 >= 2000)
    {
        m_Heap.resize(count);
        m_Data = m_Heap.data();
    }
}

bool DrawLineStrip(Renderer& renderer, LineParameters& parameters, const Vector3f* points, int count,
                   const VertexChannelMap& channels)
{
    if (!IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    // Two vertices per point and no indices. On failure the function leaves before touching the
    // parameters.
    if (!vbo.GetChunk(kStreamVertexChannels, uint32_t(2 * count), 0, DynamicVBO::kDrawTriangleStrip, &vertices,
                      nullptr) ||
        !vertices)
        return false;
    Camera* camera = GetRenderManager().GetCurrentCamera();
    parameters.output = static_cast<StreamVertex*>(vertices);
    parameters.view = camera ? camera->GetWorldToCameraMatrix() : Matrix4x4f();
    BuildLineStrip(parameters, points, count);
    // The chunk memory is only borrowed for writing, so the pointer is dropped before the chunk is
    // released.
    parameters.output = nullptr;
    vbo.ReleaseChunk(uint32_t(2 * count), 0);
    // The vertices are already in camera space, so the camera-to-world matrix serves as their
    // world matrix and undoes the view transform applied while building.
    device.SetWorldMatrix(camera ? camera->GetCameraToWorldMatrix() : Matrix4x4f());
    if (const MaterialPropertyBlock* block = renderer.GetCustomProperties())
        device.SetCustomProperties(*block);
    vbo.DrawChunk(channels);
    return true;
}

LineRenderer::LineRenderer(MemLabel label, ObjectCreationMode mode) : Renderer(kRendererLine, label, mode)
{
    m_Parameters.startColor = ColorRGBA32(0, 0, 0, 0);
    m_Parameters.endColor = ColorRGBA32(0, 0, 0, 0);
}

void LineRenderer::InitializeClass()
{
    // Lets data stored under the name m_WorldSpace load into the field that Transfer calls
    // m_UseWorldSpace.
    RegisterFieldRename("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    m_Positions = {Vector3f(0, 0, 0), Vector3f(0, 0, 1)};
    m_Parameters.startColor = m_Parameters.endColor = ColorRGBA32(255, 255, 255, 255);
    SetVisible(true);
}

template <class TransferFunction> void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", 0x800);
    transfer.Transfer(m_Parameters, "m_Parameters", 0x800);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

void LineRenderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Fewer than two points make no segment, and Render would draw nothing.
    SetVisible(m_Positions.size() > 1);
    if (!(mode & 1))
        BoundsChanged();
}

void LineRenderer::UpdateSceneMembership()
{
    Renderer::UpdateSceneMembership();
    if (m_BoundsDirty)
        BoundsChanged();
}

void LineRenderer::SetVertexCount(int count)
{
    if (count < 0)
    {
        ErrorString("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!");
        count = 0;
    }
    QueueSceneUpdate(true);
    // Growing keeps the existing points and puts new ones at the origin; shrinking drops the tail.
    m_Positions.resize(size_t(count), Vector3f(0, 0, 0));
    SetVisible(count > 1);
    BoundsChanged();
}

void LineRenderer::SetPosition(int index, const Vector3f& point)
{
    QueueSceneUpdate(true);
    // A bad index is logged and stores nothing; the list grows only through SetVertexCount.
    if (index < 0 || size_t(index) >= m_Positions.size())
        ErrorString("LineRenderer.SetPosition index out of bounds!");
    else
        m_Positions[size_t(index)] = point;
    BoundsChanged();
}

void LineRenderer::SetUseWorldSpace(bool worldSpace)
{
    m_UseWorldSpace = worldSpace;
    QueueSceneUpdate(true);
    BoundsChanged();
}

void LineRenderer::SetWidth(float start, float end)
{
    m_Parameters.startWidth = start;
    m_Parameters.endWidth = end;
    BoundsChanged();
}

void LineRenderer::SetColors(const ColorRGBAf& start, const ColorRGBAf& end)
{
    // Colours do not affect the extent of the line, so the bounds stay valid.
    m_Parameters.startColor = start.ToColorRGBA32();
    m_Parameters.endColor = end.ToColorRGBA32();
}

void LineRenderer::UpdateTransformInfo()
{
    Transform* t = GetRenderTransform();
    if (!t)
        return;
    // The matrix is refreshed before the boxes because the local-space branch below uses it to
    // derive the world box.
    if (m_TransformDirty)
    {
        m_TransformInfo.transformType = int(t->ComputeWorldMatrix(m_TransformInfo.worldMatrix));
        m_TransformInfo.invScale = 1.0f;
    }
    if (!m_BoundsDirty)
        return;
    // Starts inverted so that the first point sets both corners. Points (0,0,0) and (0,0,1) give
    // centre (0,0,0.5) and extent (0,0,0.5).
    LineBounds box{Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY)};
    for (const Vector3f& p : m_Positions)
        box.Grow(p);
    const AABB aabb((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f);
    // The points' own space gets the tight box, and the other box is derived by transforming it.
    if (m_UseWorldSpace)
    {
        m_TransformInfo.worldAABB = aabb;
        m_TransformInfo.localAABB = TransformAABB(aabb, t->GetWorldToLocalMatrix());
    }
    else
    {
        m_TransformInfo.localAABB = aabb;
        m_TransformInfo.worldAABB = TransformAABB(aabb, m_TransformInfo.worldMatrix);
    }
}

void LineRenderer::Render(int, const VertexChannelMap& channels)
{
    const int count = int(m_Positions.size());
    if (count < 2)
        return;
    StripPoints points{size_t(count)};
    Transform* t = GetRenderTransform();
    const Matrix4x4f toWorld = !m_UseWorldSpace && t ? t->GetLocalToWorldMatrix() : Matrix4x4f();
    for (int i = 0; i < count; ++i)
        points.data()[i] = m_UseWorldSpace ? m_Positions[size_t(i)] : toWorld.MultiplyPoint3(m_Positions[size_t(i)]);
    LineBounds unused{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    // This box is thrown away; the renderer's bounds come from UpdateTransformInfo.
    m_Parameters.bounds = &unused;
    // Without a table, BuildLineStrip blends startColor into endColor.
    m_Parameters.colorTable = nullptr;
    DrawLineStrip(*this, m_Parameters, points.data(), count, channels);
    // The box is a local of this call, so the member must not keep pointing at it.
    m_Parameters.bounds = nullptr;
}
