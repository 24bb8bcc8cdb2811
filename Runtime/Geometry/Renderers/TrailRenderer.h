#pragma once

#include <deque>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Geometry/Renderers/LineBuilder.h"

// The five colours of a trail from head to tail.
struct TrailColors
{
    ColorRGBA32 colors[5];

    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        char name[] = "m_Color[0]";
        for (int i = 0; i < 5; ++i)
        {
            name[8] = char('0' + i);
            transfer.Transfer(colors[i], name);
        }
    }
};

// A ribbon left behind a moving game object: world positions recorded as
// the object moves, each dropped once it is older than the trail's
// lifetime on the game clock.
class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer, Renderer, 96, "TrailRenderer", false)
public:
    TrailRenderer(MemLabel label, ObjectCreationMode mode);
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();

    void Reset() override;
    void UpdateTransformInfo() override;
    // The per-frame update: expiry, a new point when moved, re-queueing.
    void UpdateSceneMembership() override;
    void Render(int subsetIndex, const VertexChannelMap& channels) override;

    void OnTransformChanged();

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetStartWidth() const { return m_Parameters.startWidth; }
    void SetStartWidth(float width) { m_Parameters.startWidth = width; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetEndWidth(float width) { m_Parameters.endWidth = width; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool value) { m_Autodestruct = value; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    TrailColors& GetColors() { return m_Colors; }

    // Newest first.
    const std::deque<Vector3f>& GetPoints() const { return m_Points; }
    const std::deque<float>& GetTimes() const { return m_Times; }
    const LineBounds& GetBounds() const { return m_Bounds; }

private:
    bool m_WasMoved = false;
    bool m_HasDrawn = false;
    std::deque<Vector3f> m_Points;
    std::deque<float> m_Times;
    LineBounds m_Bounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    TrailColors m_Colors;
    LineParameters m_Parameters;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;
};
