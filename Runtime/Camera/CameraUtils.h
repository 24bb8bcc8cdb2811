#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"

// A rectangle in whole pixels.
struct PixelRect
{
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// x and y round to the nearest pixel; the far edges are rounded from the
// unrounded values, so a rect keeps its far edge where it was.
PixelRect RoundRectToPixels(const Rectf& rect);
// The device's vertical origin: OpenGL ES rectangles pass unchanged.
PixelRect FlipRectForDevice(const PixelRect& rect);
// Rounds (width and height truncated, never negative) and sets the viewport.
void SetViewportFromRect(const Rectf& rect);

// out = a * b.
Matrix4x4f MultiplyMatrices(const Matrix4x4f& a, const Matrix4x4f& b);
// Six planes (left, right, bottom, top, near, far) of a clip matrix, each
// with a unit normal pointing inside.
void ExtractProjectionPlanes(const Matrix4x4f& clip, Plane planes[6]);

// Orthographic projections loaded into the device.
void LoadPixelMatrixForRect(const Rectf& rect, bool identityView);
void LoadPixelMatrixForWindow();
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool noHalfTexelOffset);
// The OpenGL ES device needs no half-texel shift.
void ApplyHalfTexelOffset(Matrix4x4f& projection);

// Copies of the device's matrices, for putting them back after a render.
struct SavedDeviceMatrices
{
    Matrix4x4f world, view, projection;
};
void SaveDeviceMatrices(SavedDeviceMatrices& saved);
void RestoreDeviceMatrices(const SavedDeviceMatrices& saved);
void SaveDeviceViewProjection(SavedDeviceMatrices& saved);
void RestoreDeviceViewProjection(const SavedDeviceMatrices& saved);

// The six world-space clip planes of the device's projection and view as
// built-in shader values.
void SetCameraWorldClipPlanes();

// Clears the device inside a scissor of the rounded rect.
void ClearWithRect(uint32_t clearFlags, const Rectf& rect, const ColorRGBAf& color);

// sRGB to linear for one channel (above 1 raised without the offset), and
// for a colour's r, g and b (alpha unchanged).
float GammaToLinearChannel(float c);
ColorRGBAf GammaToLinear(const ColorRGBAf& c);
// The colour as the device takes it: converted when the effective colour
// space is linear.
ColorRGBAf GammaToActiveColorSpace(const ColorRGBAf& c);

// Built-in shader values by name, looked up once (-1 when unknown).
int CameraBuiltinVector(const char* name);
int CameraBuiltinMatrix(const char* name);
void SetBuiltinVector(int index, float x, float y, float z, float w);
void SetBuiltinMatrix(int index, const Matrix4x4f& m);
