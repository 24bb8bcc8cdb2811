#include <cstddef>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/VBOGLES20.h"

namespace
{
// The immediate-mode colour truncates without the half added (0.5 stores
// 127), unlike ColorRGBAf::ToColorRGBA32: the device's immediate colour is
// fixed so, and scripts drawing through GL see those bytes.
uint8_t ColorByte(float v)
{
    if (v < 0.0f)
        return 0;
    if (v > 1.0f)
        return 255;
    return uint8_t(v * 255.0f);
}
} // namespace

void GfxDeviceGLES20::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeRecordGLES20& im = m_State.immediate;
    const size_t n = im.vertices.size();
    if (n >= ImmediateModeRecordGLES20::kBatchLimit && n % (im.shape == 0 ? 3 : 4) == 0)
    {
        const int shape = im.shape;
        ImmediateEnd();
        ImmediateBegin(shape);
    }
    im.current.position[0] = x;
    im.current.position[1] = y;
    im.current.position[2] = z;
    im.vertices.push_back(im.current);
}

void GfxDeviceGLES20::ImmediateNormal(float x, float y, float z)
{
    float* n = m_State.immediate.current.normal;
    n[0] = x;
    n[1] = y;
    n[2] = z;
}

void GfxDeviceGLES20::ImmediateColor(float r, float g, float b, float a)
{
    uint8_t* c = m_State.immediate.current.color;
    c[0] = ColorByte(r);
    c[1] = ColorByte(g);
    c[2] = ColorByte(b);
    c[3] = ColorByte(a);
}

void GfxDeviceGLES20::ImmediateTexCoordAll(float x, float y, float z)
{
    for (int i = 0; i < gGraphicsCaps.maxTexCoords && i < 8; ++i)
        ImmediateTexCoord(i, x, y, z);
}

void GfxDeviceGLES20::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit >= 8)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    float* t = m_State.immediate.current.texCoords[unit];
    t[0] = x;
    t[1] = y;
    t[2] = z;
}

void GfxDeviceGLES20::ImmediateBegin(int shape)
{
    m_State.immediate.shape = shape;
    m_State.immediate.vertices.clear();
}

void GfxDeviceGLES20::ImmediateEnd()
{
    ImmediateModeRecordGLES20& im = m_State.immediate;
    const uint32_t n = uint32_t(im.vertices.size());
    if (n == 0)
        return;
    ResetVertexAttributes();
    DynamicGLES2VBO& dynamic = static_cast<DynamicGLES2VBO&>(GetDynamicVBO());
    const uint32_t bytes = n * uint32_t(sizeof(ImmediateVertexGLES20));
    uint8_t* room = dynamic.BeginVertexWrite(bytes);
    if (!room)
    {
        im.vertices.clear();
        return;
    }
    std::memcpy(room, im.vertices.data(), bytes);
    if (im.shape == 2 && !im.quadIndexBuffer)
    {
        g_GL.GenBuffers(1, &im.quadIndexBuffer);
        g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, im.quadIndexBuffer);
        g_GL.BufferData(GL_ELEMENT_ARRAY_BUFFER, 12288, im.quadIndices.data(), GL_STATIC_DRAW);
        g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    const unsigned arrayBuffer = dynamic.FinishVertexWrite(bytes);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
    g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, im.shape == 2 ? im.quadIndexBuffer : 0);
    const uint8_t* base = arrayBuffer ? nullptr : room;
    const GLsizei stride = GLsizei(sizeof(ImmediateVertexGLES20));
    g_GL.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(ImmediateVertexGLES20, position));
    g_GL.EnableVertexAttribArray(0);
    g_GL.VertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(ImmediateVertexGLES20, normal));
    g_GL.EnableVertexAttribArray(2);
    g_GL.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(ImmediateVertexGLES20, color));
    g_GL.EnableVertexAttribArray(1);
    for (int i = 0; i < gGraphicsCaps.maxTexImageUnits && 3 + i < gGraphicsCaps.maxVertexAttribs && i < 8; ++i)
    {
        g_GL.VertexAttribPointer(3 + i, 3, GL_FLOAT, GL_FALSE, stride,
                                 base + offsetof(ImmediateVertexGLES20, texCoords) + 12 * i);
        g_GL.EnableVertexAttribArray(3 + i);
    }
    SetVertexColorPresent(true);
    BeforeDrawCall(true);
    int primitives = -1;
    switch (im.shape)
    {
    case 0:
        g_GL.DrawArrays(GL_TRIANGLES, 0, GLsizei(n));
        primitives = int(n / 3);
        break;
    case 1:
        g_GL.DrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(n));
        primitives = int(n) - 2;
        break;
    case 2:
        g_GL.DrawElements(GL_TRIANGLES, GLsizei(n / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
        primitives = int(n / 2);
        break;
    case 3:
        g_GL.DrawArrays(GL_LINES, 0, GLsizei(n));
        primitives = int(n / 2);
        break;
    default:
        break;
    }
    if (primitives >= 0)
    {
        m_Stats.Add(GfxDeviceStats::kDrawCalls, 1);
        m_Stats.Add(GfxDeviceStats::kTriangles, primitives);
        m_Stats.Add(GfxDeviceStats::kTrianglesSent, primitives);
        m_Stats.Add(GfxDeviceStats::kVertices, int32_t(n));
    }
    g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
    g_GL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ResetVertexAttributes();
    im.vertices.clear();
}
