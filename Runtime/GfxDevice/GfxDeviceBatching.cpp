#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
void BatchingUnavailable(const char* name)
{
    ErrorString(std::string("GfxDevice: ") + name + " is not available on this device");
}
} // namespace

void GfxDevice::BeginSkinning(int)
{
    BatchingUnavailable("BeginSkinning");
}

bool GfxDevice::SkinOnGPU(const GfxSkinJob&, VBO*)
{
    BatchingUnavailable("SkinOnGPU");
    return false;
}

void GfxDevice::EndSkinning() {}

bool GfxDevice::BeginStaticBatching(const VertexChannelMap&, int)
{
    BatchingUnavailable("BeginStaticBatching");
    return false;
}

int GfxDevice::StaticBatchMesh(uint32_t, uint32_t, const IndexBufferData&, int, int)
{
    return 0;
}

void GfxDevice::EndStaticBatching(VBO&, const Matrix4x4f&, int, int, int) {}

bool GfxDevice::BeginDynamicBatching(const VertexChannelMap&, uint32_t, uint32_t, uint32_t, int)
{
    BatchingUnavailable("BeginDynamicBatching");
    return false;
}

int GfxDevice::DynamicBatchMesh(const Matrix4x4f&, const VertexBufferData&, uint32_t, uint32_t, const IndexBufferData&,
                                int, int)
{
    return 0;
}

void GfxDevice::EndDynamicBatching(int) {}

int GfxDevice::DynamicBatchSprite(const Matrix4x4f*, const SpriteGeometry*, ColorRGBA32)
{
    return 0;
}

void GfxDevice::AddBatchingStats(int triangles, int vertices, int batchedDraws)
{
    m_Stats.Add(GfxDeviceStats::kBatches, 1);
    m_Stats.Add(GfxDeviceStats::kBatchedDrawCalls, batchedDraws);
    m_Stats.Add(GfxDeviceStats::kBatchedTriangles, triangles);
    m_Stats.Add(GfxDeviceStats::kBatchedVertices, vertices);
}

void GfxDevice::ImmediateShape(float, float, float, float, int)
{
    BatchingUnavailable("ImmediateShape");
}
