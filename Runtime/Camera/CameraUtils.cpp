/*
 * Converts float rectangles to whole pixels, loads viewports and orthographic projections into the
 * graphics device, and keeps built-in shader values in step with it. Rectangles are rounded,
 * passed through the flip step and then given to the device as viewport or scissor. The matrix
 * loaders leave the world clip planes alone; the two restore functions recompute them, and other
 * callers must call SetCameraWorldClipPlanes themselves. Device state is the shared state here, so
 * a save has to come before its matching restore.
 */
#include "Runtime/Camera/CameraUtils.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Math/MathKernels.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// v + 0.5 truncated toward zero as an unsigned value; negative gives 0.
int TruncatedEdge(float v)
{
    const float e = v + 0.5f;
    // The test comes before the cast because converting a negative float to unsigned is undefined
    // in C++.
    return e <= 0.0f ? 0 : int(unsigned(e));
}
} // namespace

PixelRect RoundRectToPixels(const Rectf& rect)
{
    PixelRect r;
    // Floor, unlike a cast, also rounds negatives to the nearest pixel: -1.2 becomes floor(-0.7) =
    // -1, where a cast would give 0.
    r.x = int(std::floor(rect.x + 0.5f));
    r.y = int(std::floor(rect.y + 0.5f));
    // Width is the difference of two rounded edges: x 0.6 and width 1.8 give x 1, far edge 2 and
    // so width 1.
    r.width = TruncatedEdge(rect.x + rect.width) - r.x;
    r.height = TruncatedEdge(rect.y + rect.height) - r.y;
    return r;
}

PixelRect FlipRectForDevice(const PixelRect& rect)
{
    return rect;
}

void SetViewportFromRect(const Rectf& rect)
{
    if (!IsGfxDevice())
        return;
    PixelRect r;
    r.x = int(std::floor(rect.x + 0.5f));
    r.y = int(std::floor(rect.y + 0.5f));
    // The size is rounded on its own here, not from the far edge, so x 0.6 and width 1.8 give
    // width 2 where RoundRectToPixels gives 1.
    r.width = TruncatedEdge(rect.width);
    r.height = TruncatedEdge(rect.height);
    r = FlipRectForDevice(r);
    GetGfxDevice().SetViewport(r.x, r.y, r.width, r.height);
}

Matrix4x4f MultiplyMatrices(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrix4x4(&a, &b, &out);
    return out;
}

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    const float r3[4] = {m.Get(3, 0), m.Get(3, 1), m.Get(3, 2), m.Get(3, 3)};
    for (int i = 0; i < 6; ++i)
    {
        // Each row serves two planes, row 3 plus it and then row 3 minus it: i = 4 gives row 3 +
        // row 2 (near), i = 5 gives row 3 - row 2 (far).
        const int row = i / 2;
        const float sign = (i & 1) ? -1.0f : 1.0f;
        float p[4];
        for (int c = 0; c < 4; ++c)
            p[c] = r3[c] + sign * m.Get(row, c);
        Vector3f n(p[0], p[1], p[2]);
        const float length = Magnitude(n);
        // A zero-length normal yields an all-zero plane instead of a division by zero. The
        // distance is scaled by the same factor, which keeps the plane in place.
        const float inv = length > 0.0f ? 1.0f / length : 0.0f;
        planes[i].normal = n * inv;
        planes[i].distance = p[3] * inv;
    }
}

void ApplyHalfTexelOffset(Matrix4x4f&)
{
}

void LoadPixelMatrixForRect(const Rectf& rect, bool identityView)
{
    if (!IsGfxDevice())
        return;
    Matrix4x4f p;
    p.SetZero();
    // Width and height are divisors, so neither may be zero. With x 10 and width 200, x = 10 maps
    // to -1 and x = 210 to 1.
    p[0] = 2.0f / rect.width;
    p[5] = 2.0f / rect.height;
    // Together with element 14 this maps view z = 1 to -1 and z = -100 to 1.
    p[10] = -2.0f / 101.0f;
    p[12] = -(2.0f * rect.x + rect.width) / rect.width;
    p[13] = -(2.0f * rect.y + rect.height) / rect.height;
    p[14] = -99.0f / 101.0f;
    p[15] = 1.0f;
    ApplyHalfTexelOffset(p);
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(p);
    if (identityView)
        device.SetViewMatrix(Matrix4x4f());
}

void LoadPixelMatrixForWindow()
{
    if (!IsGfxDevice())
        return;
    const Rectf window = GetRenderManager().GetWindowRect();
    const PixelRect r = FlipRectForDevice(RoundRectToPixels(window));
    GetGfxDevice().SetViewport(r.x, r.y, r.width, r.height);
    // The projection takes the unrounded window, while the viewport above uses whole pixels.
    LoadPixelMatrixForRect(window, true);
}

void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool noHalfTexelOffset)
{
    if (!IsGfxDevice())
        return;
    Matrix4x4f p;
    p.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    if (!noHalfTexelOffset)
        ApplyHalfTexelOffset(p);
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(p);
    device.SetViewMatrix(Matrix4x4f());
}

void SaveDeviceMatrices(SavedDeviceMatrices& saved)
{
    GfxDevice& device = GetGfxDevice();
    saved.world = device.GetWorldMatrix();
    saved.view = device.GetViewMatrix();
    saved.projection = device.GetProjectionMatrix();
}

void RestoreDeviceMatrices(const SavedDeviceMatrices& saved)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(saved.view);
    device.SetWorldMatrix(saved.world);
    device.SetProjectionMatrix(saved.projection);
    // The planes derive from view and projection, so they are refreshed only after both are back.
    SetCameraWorldClipPlanes();
}

// Leaves saved.world untouched, so pair this with RestoreDeviceViewProjection;
// RestoreDeviceMatrices would also load that unsaved world matrix.
void SaveDeviceViewProjection(SavedDeviceMatrices& saved)
{
    GfxDevice& device = GetGfxDevice();
    saved.view = device.GetViewMatrix();
    saved.projection = device.GetProjectionMatrix();
}

void RestoreDeviceViewProjection(const SavedDeviceMatrices& saved)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(saved.view);
    device.SetProjectionMatrix(saved.projection);
    SetCameraWorldClipPlanes();
}

int CameraBuiltinVector(const char* name)
{
    int index = -1;
    return FindBuiltinVectorParam(name, index) ? index : -1;
}

int CameraBuiltinMatrix(const char* name)
{
    int index = -1;
    return FindBuiltinMatrixParam(name, index) ? index : -1;
}

void SetBuiltinVector(int index, float x, float y, float z, float w)
{
    // An index of -1 from a failed name lookup is ignored here, so callers can pass lookup results
    // straight in.
    if (index < 0 || index >= BuiltinParamValues::kVectorCount || !IsGfxDevice())
        return;
    float* v = GetGfxDevice().GetBuiltinParamValues().vectors[index];
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}

void SetBuiltinMatrix(int index, const Matrix4x4f& m)
{
    if (index < 0 || index >= BuiltinParamValues::kMatrixCount || !IsGfxDevice())
        return;
    GetGfxDevice().GetBuiltinParamValues().matrices[index] = m;
}

void SetCameraWorldClipPlanes()
{
    if (!IsGfxDevice())
        return;
    // Looked up on the first call that finds a device, then kept, including a failed result. The
    // six planes fill consecutive slots from this index.
    static const int first = CameraBuiltinVector("korva_CameraWorldClipPlanes0");
    if (first < 0)
        return;
    GfxDevice& device = GetGfxDevice();
    Plane planes[6];
    ExtractProjectionPlanes(MultiplyMatrices(device.GetDeviceProjectionMatrix(), device.GetViewMatrix()), planes);
    for (int i = 0; i < 6; ++i)
        SetBuiltinVector(first + i, planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance);
}

void ClearWithRect(uint32_t clearFlags, const Rectf& rect, const ColorRGBAf& color)
{
    if (!IsGfxDevice())
        return;
    const PixelRect r = FlipRectForDevice(RoundRectToPixels(rect));
    GfxDevice& device = GetGfxDevice();
    // Clears are bounded by the scissor, not the viewport. Scissoring is switched off afterwards,
    // so a scissor set by the caller does not survive this call.
    device.SetScissorRect(r.x, r.y, r.width, r.height);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    device.Clear(clearFlags, rgba, 1.0f, 0);
    device.DisableScissor();
}

float GammaToLinearChannel(float c)
{
    // Negative input also takes this linear branch, which keeps pow away from a negative base.
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    // Both curves give 1 at c = 1, so there is no jump; c = 2 gives about 5.28.
    return std::pow(c, 2.4f);
}

ColorRGBAf GammaToLinear(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearChannel(c.r), GammaToLinearChannel(c.g), GammaToLinearChannel(c.b), c.a);
}

ColorRGBAf GammaToActiveColorSpace(const ColorRGBAf& c)
{
    return GetEffectiveColorSpace() == 1 ? GammaToLinear(c) : c;
}
