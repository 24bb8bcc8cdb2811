#pragma once

#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Geometry/Renderers/LineBuilder.h"

// A polyline drawn as a camera-facing ribbon whose width and colour run
// linearly from the first point to the last; rebuilt into the device's
// dynamic buffer at every draw.
class LineRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(LineRenderer, Renderer, 120, "LineRenderer", false)
public:
    LineRenderer(MemLabel label, ObjectCreationMode mode);
    DECLARE_OBJECT_SERIALIZE()

    static void InitializeClass();

    void Reset() override;
    void PostLoad(int mode) override;
    void UpdateTransformInfo() override;
    void UpdateSceneMembership() override;
    void Render(int subsetIndex, const VertexChannelMap& channels) override;

    void SetVertexCount(int count);
    void SetPosition(int index, const Vector3f& point);
    void SetUseWorldSpace(bool worldSpace);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetWidth(float start, float end);
    void SetColors(const ColorRGBAf& start, const ColorRGBAf& end);
    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    const LineParameters& GetParameters() const { return m_Parameters; }

private:
    bool m_UseWorldSpace = false;
    LineParameters m_Parameters;
    std::vector<Vector3f> m_Positions;
};

// Working array of points for one draw: inline while small, else on the
// heap.
class StripPoints
{
public:
    explicit StripPoints(size_t count);
    Vector3f* data() { return m_Data; }

private:
    Vector3f m_Inline[165];
    std::vector<Vector3f> m_Heap;
    Vector3f* m_Data;
};

// Draws a strip built by BuildLineStrip from camera space: takes the chunk,
// builds, releases and draws it. False when the device refused the chunk.
bool DrawLineStrip(Renderer& renderer, LineParameters& parameters, const Vector3f* points, int count,
                   const VertexChannelMap& channels);
