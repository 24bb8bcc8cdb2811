#pragma once

#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

struct InputEventRecord;

// One area that GUI code draws into: a scroll view or a window.
struct GUIClipEntry
{
    // The area in absolute GUI coordinates, already cut to its parent.
    Rectf physicalRect;
    // The rect as pushed, in the parent's coordinates.
    Rectf rect;
    Vector2f scrollOffset;
    Vector2f accumulatedScrollOffset;
    Vector2f renderOffset;
};

// The stack of clip areas, the GUI matrix and the pointer position of the
// event being handled. Every change of the top re-expresses the event's
// pointer in the top entry's coordinates; on a repaint it also sets up the
// graphics device so that local drawing lands on screen, masked to the
// visible part of the area.
struct GUIClipState
{
    std::vector<GUIClipEntry> stack;
    Matrix4x4f matrix;
    Matrix4x4f inverseMatrix;
    Vector2f absoluteMousePosition;
    Vector2f lastAbsoluteMousePosition;
    Rectf visibleRect;
    bool enabled = false;
    // The rect the clip texture matrix maps onto its opaque inside.
    Rectf clipTextureRect;
    Matrix4x4f clipTextureMatrix;
};

namespace GUIClip
{
void BeginOnGUI(GUIClipState& state, InputEventRecord& event);
void EndOnGUI(GUIClipState& state, InputEventRecord& event);
void Push(GUIClipState& state, InputEventRecord& event, const Rectf& rect, Vector2f scrollOffset,
          const Vector2f& renderOffset, bool resetOffset);
void Pop(GUIClipState& state, InputEventRecord& event);
void Reapply(GUIClipState& state, InputEventRecord& event);
// Empties the stack (a GUI pass ended by an exception leaves clips pushed).
void Clear(GUIClipState& state);

Rectf GetTopRect(const GUIClipState& state);
Rectf GetTopmostRect(const GUIClipState& state);
Rectf GetVisibleRect(const GUIClipState& state);
const Matrix4x4f& GetMatrix(const GUIClipState& state);
void SetMatrix(GUIClipState& state, InputEventRecord& event, const Matrix4x4f& matrix);

Vector2f Unclip(const GUIClipState& state, const Vector2f& point);
Vector2f Clip(const GUIClipState& state, const Vector2f& point);
Rectf Unclip(const GUIClipState& state, const Rectf& rect);
Rectf Clip(const GUIClipState& state, const Rectf& rect);

// Maps the rect onto the opaque inside of the GUI clip texture and hands the
// matrix to the device's GUI clip matrix.
void SetClipTextureMatrix(GUIClipState& state, const Rectf& rect);
// Creates the 16 x 16 mask texture once and binds it as "_GUIClipTexture".
void InitializeGUIClipTexture();
void CleanupGUIClipTexture();

// A point carried through a matrix: (x, y, 0, 1) times the matrix, x and y
// divided by w; a w of magnitude 1e-7 or less gives (0, 0).
Vector2f TransformPoint(const Matrix4x4f& matrix, const Vector2f& point);
} // namespace GUIClip

// The device side of applying a clip entry on a repaint; the GUI module
// installs it at start-up (null: only the pointer and the visible rect are
// updated, as in tests without a device).
struct GUIClipDeviceHooks
{
    // The pixel size of the active render target (render texture or screen).
    void (*getTargetSize)(float* width, float* height);
    void (*applyDevice)(const Rectf& viewport, const Matrix4x4f& projection);
    void (*setClipTextureMatrix)(const Matrix4x4f& matrix);
};
GUIClipDeviceHooks& GetGUIClipDeviceHooks();
