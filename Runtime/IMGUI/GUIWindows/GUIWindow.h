#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Geometry/Text/TextLayout.h"
#include "Runtime/IMGUI/GUIState.h"

class GUIStyle;
struct GUIContent;

// The managed references a window holds from its declaration to the end of
// the event: its callback, skin and style, as GC handles (0 = none).
struct GUIWindowReferences
{
    uint32_t callback = 0;
    uint32_t skin = 0;
    uint32_t style = 0;
};

struct GUIWindow
{
    int id = 0;
    GUIControlIDList controlIDs;
    Rectf rect;
    int depth = -1;
    // Own copies of the content: a window outlives the managed strings of
    // its declaration.
    Utf16Text title;
    Utf16Text tooltip;
    int image = 0;
    bool used = false;
    bool moved = false;
    bool forceRect = false;
    GUIWindowReferences references;
    // The native style drawing the window's background and title, or null.
    GUIStyle* style = nullptr;
    ColorRGBAf color, backgroundColor, contentColor;
    Matrix4x4f matrix;
    bool enabled = true;

    // Runs the window's GUI code inside its own clip area and id list, with
    // its colours, matrix and enabled state, and its background drawn on
    // repaint.
    void OnGUI(GUIState& s);
};

// The windows of the GUI state, front (smallest depth) first.
struct GUIWindowState
{
    std::vector<std::unique_ptr<GUIWindow>> windows;
    int focusedWindow = -1;
    bool needsSort = false;
    GUIWindow* currentWindow = nullptr;
    std::unique_ptr<GUIWindow> modalWindow;
    // The drag in progress (one at a time: there is one hot control).
    Vector2f dragStart;
    Vector2f dragSize;

    GUIWindow* Find(int id) const;
    void SortIfNeeded();
};

// How a window's callback runs: the managed side installs the call that
// invokes the window function with its skin and style and releases handles;
// null runs no callback.
struct GUIWindowCallbacks
{
    // Returns false when the callback ended by an exception that was logged.
    void (*callWindow)(GUIState& state, GUIWindow& window);
    void (*releaseReferences)(GUIWindowReferences& references);
};
GUIWindowCallbacks& GetGUIWindowCallbacks();

Rectf DoWindow(GUIState& state, int id, const Rectf& rect, const GUIWindowReferences& references,
               const GUIContent& content, GUIStyle* style, bool forceRect, bool modal);
void BeginWindows(GUIState& state, bool applyClip, bool noModal);
void EndWindows(GUIState& state, bool noModal);
void DrawModalWindow(GUIState& state);
void DragWindow(GUIState& state, const Rectf& rect);
void BringWindowToFront(GUIState& state, int id);
void BringWindowToBack(GUIState& state, int id);
void FocusWindow(GUIState& state, int id);
void MoveWindow(GUIState& state, int id, const Rectf& rect);
Rectf GetWindowsBounds(GUIState& state);
void ReleaseWindowReferences(GUIState& state);
GUIWindow* GetFocusedWindow(GUIState& state);
bool HasModalWindow(const GUIState& state);
