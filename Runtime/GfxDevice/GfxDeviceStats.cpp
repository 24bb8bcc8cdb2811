/*
 * Keeps the running totals for draws, screen memory and client frame time. Draws and tick sums go
 * into one array of 32-bit counters, where a 64-bit sum takes two neighbouring slots, low word
 * first. Reset and CopyFrom treat that array as one block, while the screen figures stay outside
 * both.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace
{
double MonotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

GfxDeviceStats::GfxDeviceStats()
{
    // The counter array has no default initialiser, so it holds garbage until this call.
    Reset();
}

void GfxDeviceStats::Reset()
{
    std::memset(m_Counters, 0, sizeof(m_Counters));
}

void GfxDeviceStats::SetScreenMemoryParams(int width, int height, int backBufferBytes, int frontBufferBytes,
                                           int depthBytes, int antiAliasing)
{
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    // A negative value keeps the earlier setting, whereas width and height are always replaced.
    if (backBufferBytes >= 0)
        m_BackBufferBytesPerPixel = backBufferBytes;
    if (frontBufferBytes >= 0)
        m_FrontBufferBytesPerPixel = frontBufferBytes;
    if (depthBytes >= 0)
        m_DepthBytesPerPixel = depthBytes;
    if (antiAliasing >= 0)
        m_AntiAliasing = antiAliasing;
    // Only the back and depth buffers scale with the sample count, and 0 counts as one sample. The
    // defaults give 64 * 64 * (4 + 1 * (4 + 4)) = 49152.
    m_ScreenBytes =
        m_ScreenWidth * m_ScreenHeight *
        (m_FrontBufferBytesPerPixel + std::max(m_AntiAliasing, 1) * (m_BackBufferBytesPerPixel + m_DepthBytesPerPixel));
}

void GfxDeviceStats::BeginClientFrame()
{
    m_Timing = true;
    m_ClientFrameStart = MonotonicSeconds();
}

void GfxDeviceStats::EndClientFrame()
{
    m_Timing = false;
    // Adds to the total, so several begin/end pairs sum up. Each needs its own BeginClientFrame
    // first, or the old start time is counted again.
    m_ClientFrameTime += float(MonotonicSeconds() - m_ClientFrameStart);
}

void GfxDeviceStats::CopyFrom(const GfxDeviceStats& other)
{
    std::memcpy(m_Counters, other.m_Counters, sizeof(m_Counters));
    m_ClientFrameTime = other.m_ClientFrameTime;
    m_CopiedValue = other.m_CopiedValue;
}

int64_t GfxDeviceStats::GetTicks(int lowCounter) const
{
    // Going through uint32_t stops sign extension: a stored low word of -1 must read as 0xFFFFFFFF
    // and not overwrite the high half.
    const uint64_t low = uint32_t(m_Counters[lowCounter]);
    const uint64_t high = uint32_t(m_Counters[lowCounter + 1]);
    return int64_t((high << 32) | low);
}

void GfxDeviceStats::AddTicks(int lowCounter, int64_t ticks)
{
    // Adding at full width carries between the slots: low 0xFFFFFFFF plus 1 tick gives low 0, high
    // 1.
    const uint64_t sum = uint64_t(GetTicks(lowCounter)) + uint64_t(ticks);
    m_Counters[lowCounter] = int32_t(uint32_t(sum));
    m_Counters[lowCounter + 1] = int32_t(uint32_t(sum >> 32));
}

void GfxDeviceStats::AddDrawCall(int primitiveType, int indexCount, int vertexCount)
{
    const int triangles = GetPrimitiveTriangleCount(primitiveType, indexCount);
    m_Counters[kDrawCalls] += 1;
    m_Counters[kTriangles] += triangles;
    m_Counters[kTrianglesSent] += triangles;
    m_Counters[kVertices] += vertexCount;
}

int GetPrimitiveTriangleCount(int primitiveType, int count)
{
    switch (primitiveType)
    {
    case kPrimitiveTriangles:
        return count / 3;
    case kPrimitiveTriangleStrip:
        return count - 2;
    case kPrimitiveQuads:
        // Divides first so that an incomplete quad adds nothing: 7 indices give 2 triangles.
        return (count / 4) * 2;
    case kPrimitiveLines:
        return count / 2;
    case kPrimitiveLineStrip:
        return count - 1;
    case kPrimitivePoints:
        return count;
    default:
        return 0;
    }
}
