/*
 * Keeps a stack of nested GUI clip rectangles and rewrites the current event's mouse position and
 * delta into the coordinates of the top one. BeginOnGUI saves the absolute mouse positions and
 * pushes a root clip, Push and Pop nest inside it, and EndOnGUI gives the event its absolute
 * values back. Changes to the stack or matrix go through Apply, which derives the event's values,
 * the enabled flag and the visible rectangle anew. On repaint events Apply also sends a projection
 * and clip texture matrix to the device through hooks. The state belongs to the caller; only the
 * hooks are global to the file.
 */
#include "Runtime/IMGUI/GUIClip.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Utilities/InputEventRecord.h"

namespace
{
// All hooks start null and are tested before use, so the clip arithmetic works without a device.
GUIClipDeviceHooks s_DeviceHooks = {};

enum
{
    kEventMouseDrag = 3,
    kEventRepaint = 7,
    kEventKind6 = 6,
    kEventIgnore = 11,
    kEventUsed = 12
};

float Nearest(float v)
{
    return std::floor(v + 0.5f);
}

Vector2f EventPosition(const InputEventRecord& e)
{
    return Vector2f(e.mousePosition[0], e.mousePosition[1]);
}

void SetEventPosition(InputEventRecord& e, const Vector2f& p)
{
    e.mousePosition[0] = p.x;
    e.mousePosition[1] = p.y;
}

// Starts from the saved absolute positions, not from the event's current ones, so repeated calls
// do not add up offsets.
void Apply(GUIClipState& state, InputEventRecord& e)
{
    if (state.stack.empty())
        return;
    const GUIClipEntry& t = state.stack.back();
    SetEventPosition(e, GUIClip::Clip(state, state.absoluteMousePosition));
    // Only the matrix is undone here, because physicalRect is not relative to the clip's own
    // scrolled origin.
    const Vector2f inside = GUIClip::TransformPoint(state.inverseMatrix, state.absoluteMousePosition);
    state.enabled = t.physicalRect.Contains(inside.x, inside.y);
    if (e.type != kEventKind6)
    {
        // Both positions go through the same clip, so its offsets cancel and the delta is the
        // motion in local units: under a matrix scaling by 2, 10 pixels become 5. Events of type 6
        // keep the delta they came with.
        const Vector2f last = GUIClip::Clip(state, state.lastAbsoluteMousePosition);
        e.delta[0] = e.mousePosition[0] - last.x;
        e.delta[1] = e.mousePosition[1] - last.y;
    }
    // The visible part in local coordinates: a 200 x 100 clip scrolled by (0, -30) sees (0, 30,
    // 200, 100).
    state.visibleRect = Rectf(-t.scrollOffset.x, -t.scrollOffset.y, t.physicalRect.width, t.physicalRect.height);
    if (e.type != kEventRepaint)
        return;

    const Vector2f origin(Nearest(t.physicalRect.x - t.renderOffset.x), Nearest(t.physicalRect.y - t.renderOffset.y));
    const float w = Nearest(std::max(0.0f, t.physicalRect.width));
    const float h = Nearest(std::max(0.0f, t.physicalRect.height));
    float tw = 0, th = 0;
    if (s_DeviceHooks.getTargetSize)
        s_DeviceHooks.getTargetSize(&tw, &th);
    if (s_DeviceHooks.applyDevice && tw > 0 && th > 0)
    {
        // The share of the target that the clip covers: 200 pixels of an 800-pixel target give
        // 0.25. A target size of 0, also the result without a size hook, skips this block.
        const Vector2f k(w / tw, h / th);
        const Vector2f o = GUIClip::TransformPoint(state.matrix, origin);
        Matrix4x4f translate, scale;
        translate.SetTranslate(Vector3f(o.x * k.x, o.y * k.y, 0));
        scale.SetScale(Vector3f(k.x, k.y, 1));
        Matrix4x4f placement = translate;
        placement *= scale;
        placement *= state.matrix;
        const Vector2f uv = GUIClip::TransformPoint(state.matrix, Vector2f(-t.scrollOffset.x, -t.scrollOffset.y));
        const float left = uv.x * k.x, top = uv.y * k.y;
        Matrix4x4f projection;
        // The lower edge is passed ahead of the upper one, which makes y grow downwards.
        projection.SetOrtho(left, left + Nearest(t.physicalRect.width), top + Nearest(t.physicalRect.height), top,
                            -1.0f, 100.0f);
        projection *= placement;
        s_DeviceHooks.applyDevice(Rectf(0, 0, tw, th), projection);
    }
    GUIClip::SetClipTextureMatrix(state, state.visibleRect);
}
} // namespace

GUIClipDeviceHooks& GetGUIClipDeviceHooks()
{
    return s_DeviceHooks;
}

namespace GUIClip
{
// Transforms a point at z 0 with a column-major matrix, where elements 12 and 13 are the
// translation, then divides by w. A w near zero gives the origin instead of a huge or infinite
// result.
Vector2f TransformPoint(const Matrix4x4f& m, const Vector2f& p)
{
    const float x = m[0] * p.x + m[4] * p.y + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[13];
    const float w = m[3] * p.x + m[7] * p.y + m[15];
    if (std::fabs(w) <= 1e-7f)
        return Vector2f(0, 0);
    return Vector2f(x / w, y / w);
}

void BeginOnGUI(GUIClipState& state, InputEventRecord& e)
{
    state.absoluteMousePosition = EventPosition(e);
    // The previous position is recovered from the delta now, before Apply overwrites both in the
    // event.
    state.lastAbsoluteMousePosition = Vector2f(e.mousePosition[0] - e.delta[0], e.mousePosition[1] - e.delta[1]);
    state.matrix.SetIdentity();
    state.inverseMatrix.SetIdentity();
    // Also discards clips left over from an earlier pass that was not balanced.
    state.stack.clear();
    GUIClipEntry root;
    // The root's position and scroll offset cancel, so its local coordinates equal absolute ones:
    // 5 + 10000 - 10000 is 5. Its size lets it reach from -10000 to 30000 on both axes.
    root.physicalRect = root.rect = Rectf(-10000, -10000, 40000, 40000);
    root.scrollOffset = Vector2f(10000, 10000);
    root.accumulatedScrollOffset = Vector2f(0, 0);
    root.renderOffset = Vector2f(0, 0);
    state.stack.push_back(root);
    Apply(state, e);
}

void EndOnGUI(GUIClipState& state, InputEventRecord& e)
{
    // Ignored and used events may end with an unbalanced stack without a report.
    if (state.stack.size() != 1 && e.type != kEventIgnore && e.type != kEventUsed)
    {
        // Pop never removes the root, so an empty stack here comes from Clear or from a missing
        // BeginOnGUI. The event is then left as it is.
        if (state.stack.empty())
        {
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    // Removes one entry only; any others stay until the next BeginOnGUI or Clear.
    if (!state.stack.empty())
        state.stack.pop_back();
    SetEventPosition(e, state.absoluteMousePosition);
    e.delta[0] = state.absoluteMousePosition.x - state.lastAbsoluteMousePosition.x;
    e.delta[1] = state.absoluteMousePosition.y - state.lastAbsoluteMousePosition.y;
}

void Push(GUIClipState& state, InputEventRecord& e, const Rectf& r, Vector2f s, const Vector2f& o, bool reset)
{
    if (state.stack.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    // A copy, since push_back may move the stack's storage and leave a reference dangling.
    const GUIClipEntry p = state.stack.back();
    const Rectf& pr = p.physicalRect;
    float x = r.x + pr.x + p.scrollOffset.x;
    if (x < pr.x)
    {
        // The part cut off at the parent's edge moves into the scroll offset, so the content stays
        // where it was. With a parent at 100, no scrolling and r.x -20, x would be 80; it becomes
        // 100 and s.x drops by 20, leaving the content origin at 80.
        s.x += x - pr.x;
        x = pr.x;
    }
    float y = r.y + pr.y + p.scrollOffset.y;
    if (y < pr.y)
    {
        s.y += y - pr.y;
        y = pr.y;
    }
    const float right = std::min(r.x + r.width + pr.x + p.scrollOffset.x, pr.x + pr.width);
    const float bottom = std::min(r.y + r.height + pr.y + p.scrollOffset.y, pr.y + pr.height);
    GUIClipEntry entry;
    // A child wholly outside its parent gets a size of zero, never a negative one.
    entry.physicalRect = Rectf(x, y, std::max(right, x) - x, std::max(bottom, y) - y);
    entry.rect = r;
    entry.scrollOffset = s;
    // Uses s after the edge correction above, so the sum includes the parts that were cut off.
    entry.accumulatedScrollOffset = p.accumulatedScrollOffset + s;
    // With reset the render offset starts afresh from this clip's content origin; otherwise it
    // builds on the parent's.
    entry.renderOffset = reset ? Vector2f(x + s.x + o.x, y + s.y + o.y) : p.renderOffset + o;
    state.stack.push_back(entry);
    Apply(state, e);
}

void Pop(GUIClipState& state, InputEventRecord& e)
{
    // The root entry is kept for EndOnGUI to remove.
    if (state.stack.size() < 2)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    state.stack.pop_back();
    Apply(state, e);
}

// Derives everything again without changing the stack. With a clip on the stack, a mouse position
// the caller wrote into the event is replaced.
void Reapply(GUIClipState& state, InputEventRecord& e)
{
    Apply(state, e);
}

// Leaves the matrices and visibleRect as they are; until BeginOnGUI runs again, Apply does nothing
// and Push is refused.
void Clear(GUIClipState& state)
{
    state.stack.clear();
}

// The rectangle as it was given to Push, relative to the parent and not cut to it.
Rectf GetTopRect(const GUIClipState& state)
{
    return state.stack.empty() ? Rectf() : state.stack.back().rect;
}

// Unlike GetTopRect, this one is already cut to all enclosing clips.
Rectf GetTopmostRect(const GUIClipState& state)
{
    return state.stack.empty() ? Rectf() : state.stack.back().physicalRect;
}

Rectf GetVisibleRect(const GUIClipState& state)
{
    return state.visibleRect;
}

const Matrix4x4f& GetMatrix(const GUIClipState& state)
{
    return state.matrix;
}

void SetMatrix(GUIClipState& state, InputEventRecord& e, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // Inverting into a local first means a refused matrix leaves the old matrix and its inverse as
    // a matching pair.
    if (!InvertMatrix4x4Full(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale "
                    "by 0 on Z-axis?");
        return;
    }
    state.matrix = matrix;
    state.inverseMatrix = inverse;
    // With an empty stack the pair is only stored, and BeginOnGUI will set it back to identity.
    if (!state.stack.empty())
        Apply(state, e);
}

Vector2f Unclip(const GUIClipState& state, const Vector2f& p)
{
    if (state.stack.empty())
        return Vector2f(0, 0);
    const GUIClipEntry& t = state.stack.back();
    const Vector2f q = TransformPoint(state.matrix, p);
    return Vector2f(q.x + t.scrollOffset.x + t.physicalRect.x, q.y + t.scrollOffset.y + t.physicalRect.y);
}

// Undoes the matrix first, then takes off the top clip's scroll offset and position. With the
// identity matrix, a clip at x 100 and no scroll, 130 becomes 30.
Vector2f Clip(const GUIClipState& state, const Vector2f& p)
{
    if (state.stack.empty())
        return Vector2f(0, 0);
    const GUIClipEntry& t = state.stack.back();
    const Vector2f q = TransformPoint(state.inverseMatrix, p);
    return Vector2f(q.x - t.scrollOffset.x - t.physicalRect.x, q.y - t.scrollOffset.y - t.physicalRect.y);
}

// Only shifts the rectangle by the top clip's scroll offset and position; the matrix is not
// applied and the size is kept.
Rectf Unclip(const GUIClipState& state, const Rectf& r)
{
    if (state.stack.empty())
        return Rectf();
    const GUIClipEntry& t = state.stack.back();
    return Rectf(r.x + t.scrollOffset.x + t.physicalRect.x, r.y + t.scrollOffset.y + t.physicalRect.y, r.width,
                 r.height);
}

Rectf Clip(const GUIClipState& state, const Rectf& r)
{
    if (state.stack.empty())
        return Rectf();
    const GUIClipEntry& t = state.stack.back();
    return Rectf(r.x - t.accumulatedScrollOffset.x - t.physicalRect.x,
                 r.y - t.accumulatedScrollOffset.y - t.physicalRect.y, r.width, r.height);
}

void SetClipTextureMatrix(GUIClipState& state, const Rectf& r)
{
    state.clipTextureRect = r;
    Matrix4x4f m;
    const float inf = std::numeric_limits<float>::infinity();
    // Maps the rectangle onto 0.0625 to 0.9375 of the clip texture, leaving a sixteenth free on
    // each side. For x 0 and width 200, the left edge gives 0.0625, the middle 0.5 and the right
    // edge 0.9375.
    m.Get(0, 0) = r.width <= 0 ? inf : 0.875f / r.width;
    m.Get(1, 1) = r.height <= 0 ? inf : 0.875f / r.height;
    m.Get(0, 3) = 0.0625f - m.Get(0, 0) * r.x;
    m.Get(1, 3) = 0.0625f - m.Get(1, 1) * r.y;
    state.clipTextureMatrix = m;
    if (s_DeviceHooks.setClipTextureMatrix)
        s_DeviceHooks.setClipTextureMatrix(m);
}
} // namespace GUIClip
