/*
 * Records the positions of a moving object and draws them as a ribbon in world space. A transform
 * change only sets flags; the per-frame update then expires old points, adds a new one and queues
 * itself again. Points and times are parallel queues, newest at the front, and must be pushed and
 * popped together. Bounds grow roughly during the update and are replaced by the measured ones
 * after a successful draw.
 */
#include "Runtime/Geometry/Renderers/TrailRenderer.h"

#include <cmath>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Renderers/LineRenderer.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
// The cast relies on InitializeClass registering this handler under the trail renderer's own class
// ID.
void TrailTransformChanged(Object* receiver, int, MessageArgument&)
{
    static_cast<TrailRenderer*>(receiver)->OnTransformChanged();
}

float GameTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time ? float(time->GetCurTime()) : 0.0f;
}
} // namespace

TrailRenderer::TrailRenderer(MemLabel label, ObjectCreationMode mode) : Renderer(kRendererTrail, label, mode) {}

void TrailRenderer::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, &TrailTransformChanged,
                           kTransformChanged.parameterClassID);
}

void TrailRenderer::Reset()
{
    Super::Reset();
    // Makes the next update record a starting point even if the object has not moved.
    m_WasMoved = true;
    m_Points.clear();
    m_Times.clear();
    for (int i = 0; i < 4; ++i)
        m_Colors.colors[i] = ColorRGBA32(255, 255, 255, 255);
    m_Colors.colors[4] = ColorRGBA32(255, 255, 255, 0);
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
}

template <class TransferFunction> void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", 0x800);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", 0x800);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", 0x800);
    transfer.Transfer(m_Colors, "m_Colors", 0x800);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    // Loading with auto-destruction off forgets that a trail was drawn, so switching it on later
    // destroys nothing until a new trail has appeared and faded.
    if (transfer.IsReading() && !m_Autodestruct)
        m_HasDrawn = false;
}

IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

void TrailRenderer::OnTransformChanged()
{
    m_TransformDirty = true;
    BoundsChanged();
    m_WasMoved = true;
}

void TrailRenderer::UpdateSceneMembership()
{
    Renderer::UpdateSceneMembership();
    const float now = GameTime();
    // A lifetime that is not a number compares false with everything, so no
    // point would ever leave and the trail would grow without end; it counts
    // as 0 (points last until the clock moves on). Negative lifetimes drop
    // points at the next update; an infinite one keeps them, as asked.
    const float lifetime = std::isnan(m_Time) ? 0.0f : m_Time;
    // The oldest point is at the back, so the loop can stop at the first one still alive. With a
    // lifetime of 5, a point recorded at time 2 leaves once the clock is past 7.
    while (!m_Times.empty() && now > m_Times.back() + lifetime)
    {
        m_Times.pop_back();
        m_Points.pop_back();
    }
    if (m_WasMoved)
    {
        Transform* t = GetRenderTransform();
        const Vector3f p = t ? t->GetPosition() : Vector3f(0, 0, 0);
        // Squared lengths are compared to avoid a root. An empty trail takes the point whatever
        // the distance, so front() below is valid.
        if (m_Points.empty() || SqrMagnitude(p - m_Points.front()) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_Points.push_front(p);
            m_Times.push_front(now);
        }
        // The ribbon reaches half its width to either side of a point, so the box is padded by
        // half of the larger width.
        const float h = std::max(m_Parameters.startWidth, m_Parameters.endWidth) * 0.5f;
        m_Bounds.Grow(m_Points.front() - Vector3f(h, h, h));
        m_Bounds.Grow(m_Points.front() + Vector3f(h, h, h));
        BoundsChanged();
    }
    // A trail that has never had two points is not destroyed; otherwise a new object would vanish
    // before it moved.
    if (m_Points.size() > 1)
        m_HasDrawn = true;
    else if (m_Autodestruct && m_HasDrawn)
        if (Korva::GameObject* go = GetGameObjectPtr())
            DestroyObjectDelayed(go, -100.0f);
    // Queued whether or not the object moved, since points of a resting object must still expire.
    QueueSceneUpdateNextFrame();
    m_WasMoved = false;
}

void TrailRenderer::UpdateTransformInfo()
{
    Transform* t = GetRenderTransform();
    if (!t)
        return;
    m_TransformInfo.transformType = int(t->ComputeWorldMatrix(m_TransformInfo.worldMatrix));
    m_TransformInfo.invScale = 1.0f;
    // The points are world positions, so the world box comes straight from m_Bounds, as centre and
    // half size: 0 to 4 on an axis gives 2 and 2. The local box is then worked back from it.
    m_TransformInfo.worldAABB = AABB((m_Bounds.min + m_Bounds.max) * 0.5f, (m_Bounds.max - m_Bounds.min) * 0.5f);
    Vector3f position;
    Quaternionf rotation;
    t->GetPositionAndRotation(position, rotation);
    m_TransformInfo.localAABB = InverseTransformAABB(m_TransformInfo.worldAABB, position, rotation);
}

void TrailRenderer::Render(int, const VertexChannelMap& channels)
{
    const int count = int(m_Points.size());
    if (count < 2)
        return;
    StripPoints points{size_t(count)};
    for (int i = 0; i < count; ++i)
        points.data()[i] = m_Points[size_t(i)];
    // The newest recorded point may lag by up to the minimum distance, so the head is drawn at the
    // object's current position.
    if (Transform* t = GetRenderTransform())
        points.data()[0] = t->GetPosition();
    // Starts inside out, so the first point taken in sets both corners.
    LineBounds box{Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY)};
    m_Parameters.colorTable = m_Colors.colors;
    m_Parameters.bounds = &box;
    const bool drawn = DrawLineStrip(*this, m_Parameters, points.data(), count, channels);
    // The box is a local variable, so the pointer to it must be cleared before this method
    // returns, drawn or not.
    m_Parameters.bounds = nullptr;
    if (!drawn)
        return;
    const float h = std::max(m_Parameters.startWidth, m_Parameters.endWidth) * 0.5f;
    const LineBounds grown{box.min - Vector3f(h, h, h), box.max + Vector3f(h, h, h)};
    if (grown.min != m_Bounds.min || grown.max != m_Bounds.max)
    {
        // This replaces the old box instead of growing it, so the bounds can shrink again as
        // points expire.
        m_Bounds = grown;
        BoundsChanged();
    }
}
