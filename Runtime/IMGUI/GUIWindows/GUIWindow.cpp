/*
 * Keeps IMGUI windows alive between events and decides which of them runs for which event. GUI
 * code declares its windows through DoWindow, which records rect, content, look and managed
 * handles in the state's window list. BeginWindows hands input events to one chosen window before
 * that GUI code runs, while EndWindows lays out and paints the windows after it, and
 * DrawModalWindow then paints the modal one on top. The list is kept front first through depth
 * numbers and a deferred sort. Handles stay in place after a layout event so that the next input
 * event can still call the window, and are released at the end of other events.
 */
#include "Runtime/IMGUI/GUIWindows/GUIWindow.h"

#include <algorithm>
#include <cfloat>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/IMGUI/GUIStyle.h"

namespace
{
GUIWindowCallbacks s_Callbacks = {};

// OnGUI overwrites these values with the window's own and leaves them so. BeginWindows and
// EndWindows therefore take a copy first and put it back once their windows have run.
struct SavedGUIState
{
    ColorRGBAf color, backgroundColor, contentColor;
    bool enabled;
    Matrix4x4f matrix;

    explicit SavedGUIState(const GUIState& s)
        : color(s.color), backgroundColor(s.backgroundColor), contentColor(s.contentColor), enabled(s.enabled),
          matrix(s.clipState.matrix)
    {
    }
    void Restore(GUIState& s) const
    {
        s.color = color;
        s.backgroundColor = backgroundColor;
        s.contentColor = contentColor;
        s.enabled = enabled;
        GUIClip::SetMatrix(s.clipState, s.Event(), matrix);
    }
};

Vector2f Pointer(const GUIState& s)
{
    return Vector2f(s.currentEvent->mousePosition[0], s.currentEvent->mousePosition[1]);
}

// The list is front first, so the first hit is the topmost window. With a modal window up, the
// others are not considered at all.
GUIWindow* FindWindowUnderPointer(GUIState& s)
{
    GUIWindowState& w = *s.windows;
    const Vector2f p = Pointer(s);
    if (w.modalWindow)
        return w.modalWindow->rect.Contains(p.x, p.y) ? w.modalWindow.get() : nullptr;
    for (const std::unique_ptr<GUIWindow>& window : w.windows)
    {
        // The rect is in the window's own space, so the pointer is taken back through its matrix:
        // with a matrix that scales by 2, a pointer at (200, 100) is tested as (100, 50). A matrix
        // without an inverse leaves the pointer as it is.
        Matrix4x4f inverse;
        Vector2f q = p;
        if (InvertMatrix4x4Full(window->matrix, inverse))
            q = GUIClip::TransformPoint(inverse, p);
        if (window->rect.Contains(q.x, q.y))
            return window.get();
    }
    return nullptr;
}

void ReleaseReferences(GUIWindow& window)
{
    if (s_Callbacks.releaseReferences)
        s_Callbacks.releaseReferences(window.references);
    // Clearing the handles keeps a second release from passing on the same ones, and a zero
    // callback tells BeginWindows not to run the window.
    window.references = GUIWindowReferences();
}

int WindowIDInCall(GUIState& s)
{
    return s.windows && s.windows->currentWindow ? s.windows->currentWindow->id : -1;
}

} // namespace

void GUIWindow::OnGUI(GUIState& s)
{
    GUIWindow& w = *this;
    GUIWindowState& ws = *s.windows;
    InputEventRecord& e = s.Event();
    // The look recorded by DoWindow replaces the caller's, since the window runs later than the
    // code that declared it.
    s.color = w.color;
    s.backgroundColor = w.backgroundColor;
    s.contentColor = w.contentColor;
    s.enabled = w.enabled;
    GUIClip::SetMatrix(s.clipState, e, w.matrix);
    // Marks the stretch in which DragWindow and WindowIDInCall can tell which window is running;
    // it ends after the clip is popped.
    ws.currentWindow = &w;
    const Vector2f p = Pointer(s);
    const bool repaint = e.type == kGUIRepaint;
    if (repaint && w.rect.Contains(p.x, p.y))
        s.mouseUsed = true;
    const bool focused = ws.focusedWindow == w.id;
    const bool previousFocusAllowed = s.keyboardFocusAllowed;
    s.keyboardFocusAllowed = focused && previousFocusAllowed;
    // The background is drawn before the clip is pushed because the rect is given in the
    // coordinates outside the window.
    if (repaint && w.style)
    {
        GUIContent content;
        content.text = w.title;
        content.tooltip = w.tooltip;
        content.image = w.image;
        w.style->Draw(s, w.rect, content, w.rect.Contains(p.x, p.y), false, focused, false);
    }
    GUIClip::Push(s.clipState, e, w.rect, Vector2f(0, 0), Vector2f(0, 0), false);
    GUIControlIDList* previousList = s.currentIDList;
    // The pass starts on the window's own id list, but at the depth the caller had, so the depth
    // is noted before BeginGUIPass and written back after it.
    const int depth = s.depth;
    BeginGUIPass(s, w.controlIDs);
    s.depth = depth;
    s.keyboardFocusAllowed = focused;
    if (s_Callbacks.callWindow)
        s_Callbacks.callWindow(s, w);
    EndGUIPass(s);
    s.currentIDList = previousList;
    GUIClip::Pop(s.clipState, s.Event());
    ws.currentWindow = nullptr;
    s.keyboardFocusAllowed = previousFocusAllowed;
}

namespace
{
// Releases handles but keeps the windows, which hold their place, focus and depth until a layout
// event finds them undeclared.
void ReleaseAll(GUIState& s)
{
    if (!s.windows)
        return;
    for (const std::unique_ptr<GUIWindow>& w : s.windows->windows)
        ReleaseReferences(*w);
    if (s.windows->modalWindow)
        ReleaseReferences(*s.windows->modalWindow);
}

// The constructor of the static object below fills the two hooks during static initialisation, so
// no explicit setup call is needed.
struct InstallWindowHooks
{
    InstallWindowHooks()
    {
        g_GUICurrentWindowID = &WindowIDInCall;
        g_GUIFocusWindow = &FocusWindow;
    }
} s_InstallWindowHooks;
} // namespace

GUIWindowCallbacks& GetGUIWindowCallbacks()
{
    return s_Callbacks;
}

GUIWindow* GUIWindowState::Find(int id) const
{
    for (const std::unique_ptr<GUIWindow>& w : windows)
        if (w->id == id)
            return w.get();
    return modalWindow && modalWindow->id == id ? modalWindow.get() : nullptr;
}

void GUIWindowState::SortIfNeeded()
{
    if (!needsSort)
        return;
    // Depths are renumbered from 0 after sorting, so a depth of -1 puts a window ahead of the ones
    // already sorted. With depths 0, 1, 2 and the last set to -1, that window becomes 0 and the
    // others 1 and 2. The stable sort keeps windows of equal depth in their present order.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const std::unique_ptr<GUIWindow>& a, const std::unique_ptr<GUIWindow>& b)
                     { return a->depth < b->depth; });
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = int(i);
    needsSort = false;
}

// Creates the window on its first declaration and refreshes it on later ones, matching by id. The
// window's code does not run here. The returned rect carries any move made since the last call, so
// the caller must pass it back in next time.
Rectf DoWindow(GUIState& s, int id, const Rectf& rect, const GUIWindowReferences& references,
               const GUIContent& content, GUIStyle* style, bool forceRect, bool modal)
{
    if (!s.windows)
        s.windows.reset(new GUIWindowState());
    GUIWindowState& ws = *s.windows;
    GUIWindow* w = ws.Find(id);
    if (!w)
    {
        if (modal && ws.modalWindow)
        {
            ErrorString("You cannot show two modal windows at once");
            return rect;
        }
        std::unique_ptr<GUIWindow> made(new GUIWindow());
        made->id = id;
        // Starts a new window in front, ahead of the depths from 0 up.
        made->depth = -1;
        w = made.get();
        if (modal)
            ws.modalWindow = std::move(made);
        else
        {
            ws.windows.push_back(std::move(made));
            ws.needsSort = true;
        }
    }
    else if (modal && ws.modalWindow.get() != w)
    {
        if (!ws.modalWindow)
        {
            // An ordinary window that turns modal changes owner, not address, so w stays valid.
            // The emptied slot has to go, since the loops over the list dereference each entry.
            for (auto it = ws.windows.begin(); it != ws.windows.end(); ++it)
                if (it->get() == w)
                {
                    ws.modalWindow = std::move(*it);
                    ws.windows.erase(it);
                    break;
                }
            ws.needsSort = true;
        }
        else
            ErrorString("Attempting to show modal windows at once; the newer windows will not be modal");
    }
    // After DragWindow or MoveWindow the caller's rect is out of date and is passed over once. If
    // a window declared at x 10 was dragged to 30, this call gets 10 and returns 30.
    if (w->moved)
        w->moved = false;
    else
        w->rect = rect;
    w->title = content.text;
    w->tooltip = content.tooltip;
    w->image = content.image;
    // The handles of the previous declaration are given up before they are overwritten; afterwards
    // nothing would refer to them.
    ReleaseReferences(*w);
    w->references = references;
    w->style = style;
    w->used = true;
    w->enabled = s.enabled;
    w->color = s.color;
    w->backgroundColor = s.backgroundColor;
    w->contentColor = s.contentColor;
    w->matrix = s.clipState.matrix;
    w->forceRect = forceRect;
    return w->rect;
}

void BeginWindows(GUIState& s, bool applyClip, bool)
{
    if (!s.windows)
        return;
    GUIWindowState& ws = *s.windows;
    const SavedGUIState saved(s);
    InputEventRecord& e = s.Event();
    if (applyClip)
        GUIClip::BeginOnGUI(s.clipState, e);
    ws.SortIfNeeded();
    GUIWindow* target = nullptr;
    GUIWindow* modal = ws.modalWindow.get();
    const int kind = e.type;
    switch (kind)
    {
        case kGUIMouseDown:
            // Focus is dropped first, so a press outside the windows leaves none focused.
            ws.focusedWindow = -1;
            target = modal ? modal : FindWindowUnderPointer(s);
            if (target)
            {
                // The sort moves owning pointers, not windows, so target is still valid when it is
                // run below.
                target->depth = -1;
                ws.focusedWindow = target->id;
                ws.needsSort = true;
                ws.SortIfNeeded();
            }
            break;
        case kGUIMouseUp:
        case kGUIMouseMove:
        case kGUIMouseDrag:
            if (modal)
                target = modal;
            else if (s.GetHotControl() != 0)
                target = ws.Find(ws.focusedWindow);
            else
                target = FindWindowUnderPointer(s);
            break;
        case kGUIScrollWheel:
        case kGUIDragUpdated:
        case kGUIDragPerform:
        case kGUIContextClick:
            target = modal ? modal : FindWindowUnderPointer(s);
            break;
        case kGUIRepaint:
            // Windows are painted later, in EndWindows. Controls outside them may show hover only
            // where no window covers the pointer.
            s.sharedIDs->hoverAllowed = !modal && FindWindowUnderPointer(s) == nullptr;
            return;
        case kGUILayout:
            // Each DoWindow call of this layout event sets the mark again, and EndWindows removes
            // the windows still without it.
            for (const std::unique_ptr<GUIWindow>& w : ws.windows)
                w->used = false;
            if (modal)
                modal->used = false;
            break;
        default:
            target = modal ? modal : ws.Find(ws.focusedWindow);
            break;
    }
    if (target && target->references.callback)
        target->OnGUI(s);
    if (ws.modalWindow)
    {
        // The type is read again because the window may have used the event. What is left of a
        // press, scroll or move is hidden from the GUI behind the modal window, but a move or
        // release belonging to a hot control passes. The range test depends on the numeric order
        // of the mouse event types.
        const int now = e.type;
        if (now == kGUIMouseDown || now == kGUIScrollWheel ||
            (now >= kGUIMouseUp && now <= kGUIMouseDrag && s.GetHotControl() == 0))
            e.type = kGUIIgnore;
    }
    saved.Restore(s);
    if (applyClip)
        GUIClip::EndOnGUI(s.clipState, e);
}

void EndWindows(GUIState& s, bool)
{
    if (!s.windows)
        return;
    GUIWindowState& ws = *s.windows;
    const SavedGUIState saved(s);
    InputEventRecord& e = s.Event();
    const int kind = e.type;
    if (kind == kGUIRepaint)
    {
        GUIWindow* modal = ws.modalWindow.get();
        GUIWindow* target = modal ? modal : FindWindowUnderPointer(s);
        // Painting runs from the back of the list so that the front window ends up on top.
        for (size_t i = ws.windows.size(); i-- > 0;)
        {
            GUIWindow& w = *ws.windows[i];
            s.sharedIDs->hoverAllowed = &w == target && !modal;
            w.OnGUI(s);
        }
        if (!modal)
            s.sharedIDs->hoverAllowed = true;
    }
    else if (kind == kGUILayout)
    {
        // Going down the list keeps the indices still to be visited valid when an entry is erased.
        for (size_t i = ws.windows.size(); i-- > 0;)
            if (!ws.windows[i]->used)
            {
                ReleaseReferences(*ws.windows[i]);
                ws.windows.erase(ws.windows.begin() + long(i));
                ws.needsSort = true;
            }
        if (!ws.Find(ws.focusedWindow))
            ws.focusedWindow = -1;
        if (ws.modalWindow && !ws.modalWindow->used)
        {
            ReleaseReferences(*ws.modalWindow);
            ws.modalWindow.reset();
            if (ws.focusedWindow != -1 && !ws.Find(ws.focusedWindow))
                ws.focusedWindow = -1;
        }
        ws.SortIfNeeded();
        if (ws.modalWindow)
            ws.modalWindow->OnGUI(s);
        // An index stays usable if a window's callback declares another window and the vector
        // grows, where an iterator would not.
        for (size_t i = 0; i < ws.windows.size(); ++i)
            ws.windows[i]->OnGUI(s);
    }
    saved.Restore(s);
    // With a modal window the handles are still needed, and DrawModalWindow releases them after
    // painting it.
    if (kind != kGUILayout && !ws.modalWindow)
        ReleaseAll(s);
}

void DrawModalWindow(GUIState& s)
{
    if (!s.windows)
        return;
    if (s.Event().type == kGUIRepaint)
    {
        s.sharedIDs->hoverAllowed = true;
        if (s.windows->modalWindow)
            s.windows->modalWindow->OnGUI(s);
    }
    if (s.Event().type != kGUILayout)
        ReleaseAll(s);
}

// Works in absolute pointer coordinates, because positions relative to the window shift as the
// window itself moves.
void DragWindow(GUIState& s, const Rectf& rect)
{
    GUIWindow* w = s.windows ? s.windows->currentWindow : nullptr;
    if (!w)
    {
        ErrorString("Dragwindow can only be called within a window callback");
        return;
    }
    GUIWindowState& ws = *s.windows;
    // The id is taken for every event type, since IMGUI controls must ask for ids in the same
    // order in each pass.
    const int id = GetControlID(s, 0, kGUIFocusPassive);
    InputEventRecord& e = s.Event();
    const Vector2f absolute = s.clipState.absoluteMousePosition;
    switch (GetEventTypeForControl(s, e, id))
    {
        case kGUIMouseDown:
            if (rect.Contains(e.mousePosition[0], e.mousePosition[1]))
            {
                s.SetHotControl(id);
                // Keeps the pointer's distance from the window's corner. With an identity matrix,
                // a window at (100, 50) pressed at (130, 60) stores (30, 10), and a pointer at
                // (150, 90) then places it at (120, 80).
                ws.dragStart = absolute - GUIClip::TransformPoint(w->matrix, Vector2f(w->rect.x, w->rect.y));
                ws.dragSize = Vector2f(w->rect.width, w->rect.height);
                e.type = kGUIUsed;
            }
            break;
        case kGUIMouseDrag:
            if (s.GetHotControl() == id)
            {
                Matrix4x4f inverse;
                if (!InvertMatrix4x4Full(w->matrix, inverse))
                    inverse.SetIdentity();
                const Vector2f p = GUIClip::TransformPoint(inverse, absolute - ws.dragStart);
                w->rect = Rectf(p.x, p.y, ws.dragSize.x, ws.dragSize.y);
                w->moved = true;
                e.type = kGUIUsed;
            }
            break;
        case kGUIMouseUp:
            if (s.GetHotControl() == id)
            {
                s.SetHotControl(0);
                e.type = kGUIUsed;
            }
            break;
        default:
            break;
    }
}

// Only marks the list for sorting, so it can be called from a window's callback without reordering
// the list under a running loop. Among depths 0, 1, 2 the window gets -1, and another one raised
// before the sort gets -2.
void BringWindowToFront(GUIState& s, int id)
{
    if (!s.windows)
        return;
    GUIWindowState& ws = *s.windows;
    GUIWindow* target = nullptr;
    int smallest = 0;
    for (const std::unique_ptr<GUIWindow>& w : ws.windows)
    {
        smallest = std::min(smallest, w->depth);
        if (w->id == id)
            target = w.get();
    }
    if (!target)
        return;
    target->depth = smallest - 1;
    ws.needsSort = true;
}

void BringWindowToBack(GUIState& s, int id)
{
    if (!s.windows)
        return;
    GUIWindowState& ws = *s.windows;
    GUIWindow* target = nullptr;
    int largest = 0;
    for (const std::unique_ptr<GUIWindow>& w : ws.windows)
    {
        largest = std::max(largest, w->depth);
        if (w->id == id)
            target = w.get();
    }
    if (!target)
        return;
    target->depth = largest + 1;
    ws.needsSort = true;
}

void FocusWindow(GUIState& s, int id)
{
    if (!s.windows)
        return;
    // The id is not looked up here; the next layout in EndWindows resets it to -1 if no window has
    // it.
    s.windows->focusedWindow = id;
}

void MoveWindow(GUIState& s, int id, const Rectf& r)
{
    GUIWindow* w = s.windows ? s.windows->Find(id) : nullptr;
    if (!w)
        return;
    // An unchanged rect must not set the moved mark, or DoWindow would pass over the caller's next
    // rect for nothing.
    if (w->rect.x != r.x || w->rect.y != r.y || w->rect.width != r.width || w->rect.height != r.height)
    {
        w->rect = r;
        w->moved = true;
    }
}

Rectf GetWindowsBounds(GUIState& s)
{
    if (!s.windows)
        return Rectf();
    // The bounds start inside out so that the first window sets all four. Without any window x0
    // stays above x1, which yields the empty rect below.
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    auto add = [&](const GUIWindow& w)
    {
        x0 = std::min(x0, w.rect.x);
        y0 = std::min(y0, w.rect.y);
        x1 = std::max(x1, w.rect.x + w.rect.width);
        y1 = std::max(y1, w.rect.y + w.rect.height);
    };
    for (const std::unique_ptr<GUIWindow>& w : s.windows->windows)
        add(*w);
    if (s.windows->modalWindow)
        add(*s.windows->modalWindow);
    if (x0 > x1)
        return Rectf();
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

void ReleaseWindowReferences(GUIState& s)
{
    ReleaseAll(s);
}

GUIWindow* GetFocusedWindow(GUIState& s)
{
    return s.windows && s.windows->focusedWindow != -1 ? s.windows->Find(s.windows->focusedWindow) : nullptr;
}

bool HasModalWindow(const GUIState& s)
{
    return s.windows && s.windows->modalWindow;
}
