#pragma once

#include <cstdint>

// Per-frame draw statistics kept by every device.
class GfxDeviceStats
{
public:
    enum Counter
    {
        kRenderTargetChanges = 0,
        kVertexUploads = 1,
        kVertexUploadBytes = 2,
        kIndexUploads = 3,
        kIndexUploadBytes = 4,
        kDrawCalls = 5,
        kTriangles = 6,
        kTrianglesSent = 7,
        kVertices = 8,
        kBatches = 9,
        kBatchedDrawCalls = 10,
        kBatchedTriangles = 11,
        kBatchedVertices = 12,
        kDrawTimeLow = 13,  // 13-14: 64-bit sum of host clock ticks spent in draw calls
        kBatchTimeLow = 15, // 15-16: 64-bit sum of ticks from the start to the end of each batch
        kCounterCount = 24
    };

    GfxDeviceStats();
    virtual ~GfxDeviceStats() {}
    virtual void SetScreenMemoryParams(int width, int height, int backBufferBytes, int frontBufferBytes, int depthBytes,
                                       int antiAliasing);
    virtual void Hook() {}

    // Clears the 24 counters only.
    void Reset();
    void BeginClientFrame();
    void EndClientFrame();
    // Copies the counters, the client frame time and the value after it.
    void CopyFrom(const GfxDeviceStats& other);

    int32_t Get(int counter) const { return m_Counters[counter]; }
    void Add(int counter, int32_t value) { m_Counters[counter] += value; }
    int64_t GetTicks(int lowCounter) const;
    void AddTicks(int lowCounter, int64_t ticks);
    // One draw of the primitive type with n indices (or vertices) and the
    // given number of vertices.
    void AddDrawCall(int primitiveType, int indexCount, int vertexCount);

    int GetScreenBytes() const { return m_ScreenBytes; }
    int64_t GetRenderTextureBytes() const { return m_RenderTextureBytes; }
    void AddRenderTextureBytes(int64_t bytes) { m_RenderTextureBytes += bytes; }
    float GetClientFrameTime() const { return m_ClientFrameTime; }
    bool IsTiming() const { return m_Timing; }

private:
    int32_t m_Counters[kCounterCount];
    int32_t m_ScreenWidth = 64;
    int32_t m_ScreenHeight = 64;
    int32_t m_FrontBufferBytesPerPixel = 4;
    int32_t m_BackBufferBytesPerPixel = 4;
    int32_t m_DepthBytesPerPixel = 4;
    int32_t m_AntiAliasing = 0;
    int32_t m_ScreenBytes = 49152;
    int64_t m_RenderTextureBytes = 0;
    double m_ClientFrameStart = 0.0;
    float m_ClientFrameTime = 0.0f;
    int32_t m_CopiedValue = 0;
    bool m_Timing = false;
};

// Primitive types of the device slots.
enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5
};

// Triangles of n indices or vertices of a primitive type (the statistics'
// count): n/3, n-2, (n/4)x2, n/2, n-1, n; 0 for any other type.
int GetPrimitiveTriangleCount(int primitiveType, int count);
