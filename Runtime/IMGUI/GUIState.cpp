/*
 * Holds the one GUI state of the process, gives controls their ids, decides what kind of event a
 * control sees and runs the button, toggle and label. BeginGUIPass attaches an id list; controls
 * then claim entries by hint in call order, and EndGUIPass detaches it. On a key press the same
 * claiming records the neighbours of the focused control, which NextKeyboardControl uses
 * afterwards. A clickable control that consumes an event sets its type to kGUIUsed, so later
 * controls no longer react to it.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows/GUIWindow.h"

namespace
{
GUIState* s_State = nullptr;

bool EventInside(const InputEventRecord& e, const Rectf& r)
{
    return r.Contains(e.mousePosition[0], e.mousePosition[1]);
}

int CurrentWindowID(GUIState& state)
{
    return g_GUICurrentWindowID ? g_GUICurrentWindowID(state) : -1;
}
} // namespace

int (*g_GUICurrentWindowID)(GUIState& state) = nullptr;
void (*g_GUIFocusWindow)(GUIState& state, int windowID) = nullptr;

// The entries survive; just the claim position and the notes for the Tab move start over, with -1
// for no control found. That is how ids stay the same from pass to pass.
void GUIControlIDList::BeginPass()
{
    scanState = kLookingForKeyboardControl;
    first = last = previous = next = -1;
    holdsKeyboardControl = false;
    currentIndex = 0;
}

GUIState::GUIState() : sharedIDs(std::make_shared<GUISharedIDs>())
{
    currentEvent = &ownEvent;
}

GUIState::~GUIState() = default;

GUIState& GetGUIState()
{
    if (!s_State)
        CreateGUIState();
    return *s_State;
}

bool HasGUIState()
{
    return s_State != nullptr;
}

void CreateGUIState()
{
    if (!s_State)
        s_State = new GUIState();
}

void DestroyGUIState()
{
    delete s_State;
    s_State = nullptr;
}

// The list is held by pointer until EndGUIPass and must outlive the pass. EndGUIPass leaves depth
// as it is, so the manager can read it afterwards.
int BeginGUIPass(GUIState& state, GUIControlIDList& list)
{
    state.currentIDList = &list;
    state.color = state.backgroundColor = state.contentColor = ColorRGBAf(1, 1, 1, 1);
    state.enabled = true;
    state.changed = false;
    state.depth = 1;
    list.BeginPass();
    return ++state.guiPassDepth;
}

void EndGUIPass(GUIState& state)
{
    state.nextControlName.reset();
    state.mouseTooltip.reset();
    state.keyboardTooltip.reset();
    state.currentIDList = nullptr;
    --state.guiPassDepth;
}

int GetPermanentControlID(GUIState& state)
{
    return state.sharedIDs->nextPermanentID++;
}

namespace
{
int ControlID(GUIState& state, int hint, int focusType, const Rectf* rect)
{
    GUIControlIDList* list = state.currentIDList;
    if (!list)
        return GetPermanentControlID(state);
    const int kind = state.Event().type;
    // A used event claims nothing and leaves the list position where it is.
    if (kind == kGUIUsed)
        return -1;

    // The search goes forward only, from the current position. With hints A, B, C and position 1,
    // a request for C takes index 2 and moves the position to 3; a later request for B in this
    // pass finds nothing and gets a new entry at index 3.
    int index = -1;
    for (int i = list->currentIndex; i < int(list->entries.size()); ++i)
        if (list->entries[i].hint == hint)
        {
            index = i;
            break;
        }
    if (index < 0)
    {
        GUIControlIDEntry entry;
        entry.hint = hint;
        entry.id = GetPermanentControlID(state);
        entry.focusable = focusType != kGUIFocusNative && focusType != kGUIFocusPassive;
        list->entries.push_back(entry);
        index = int(list->entries.size()) - 1;
    }
    list->currentIndex = index + 1;
    GUIControlIDEntry& entry = list->entries[index];
    const int id = entry.id;

    // Notes for the Tab move. For focusable ids 5, 6, 7 with 6 focused: 5 becomes first and
    // previous, 6 switches the scan state, 7 becomes next and last. With 7 focused, next stays -1.
    if (kind == kGUIKeyDown && state.enabled && entry.focusable)
    {
        if (list->scanState == GUIControlIDList::kFoundKeyboardControl)
        {
            list->next = id;
            list->scanState = GUIControlIDList::kFoundNext;
        }
        else if (list->scanState == GUIControlIDList::kLookingForKeyboardControl)
        {
            if (list->first == -1)
                list->first = id;
            if (id == state.keyboardControl)
            {
                list->scanState = GUIControlIDList::kFoundKeyboardControl;
                list->holdsKeyboardControl = true;
            }
            else
                list->previous = id;
        }
        list->last = id;
    }
    if (rect && kind != kGUILayout && kind != kGUIUsed && entry.focusable)
        entry.rect = *rect;
    // The pending name goes to the first control that is not passive, and is then spent so that
    // later controls do not take it over.
    if (focusType != kGUIFocusPassive && state.nextControlName)
    {
        if (!state.namedControls)
            state.namedControls.reset(new std::map<std::string, GUINamedControl>());
        (*state.namedControls)[*state.nextControlName] = GUINamedControl{id, CurrentWindowID(state)};
        state.nextControlName.reset();
    }
    return id;
}
} // namespace

int GetControlID(GUIState& state, int hint, int focusType)
{
    return ControlID(state, hint, focusType, nullptr);
}

int GetControlID(GUIState& state, int hint, int focusType, const Rectf& rect)
{
    return ControlID(state, hint, focusType, &rect);
}

void SetNextControlName(GUIState& state, const std::string& name)
{
    state.nextControlName.reset(new std::string(name));
}

std::string GetNameOfFocusedControl(GUIState& state)
{
    if (state.namedControls && state.keyboardControl != 0)
        for (const auto& named : *state.namedControls)
            if (named.second.controlID == state.keyboardControl)
                return named.first;
    return "";
}

// A name that no control has registered clears the keyboard focus and passes window id -1 to the
// hook.
void FocusControl(GUIState& state, const std::string& name)
{
    if (state.namedControls)
    {
        auto it = state.namedControls->find(name);
        if (it != state.namedControls->end())
        {
            state.keyboardControl = it->second.controlID;
            if (g_GUIFocusWindow)
                g_GUIFocusWindow(state, it->second.windowID);
            return;
        }
    }
    state.keyboardControl = 0;
    if (g_GUIFocusWindow)
        g_GUIFocusWindow(state, -1);
}

void SetTooltip(GUIState& state, const Utf16Text& tooltip)
{
    state.mouseTooltip.reset(new Utf16Text(tooltip));
    state.keyboardTooltip.reset(new Utf16Text(tooltip));
}

const Utf16Text* GetTooltip(const GUIState& state)
{
    if (state.mouseTooltip)
        return state.mouseTooltip.get();
    return state.keyboardTooltip.get();
}

int GetEventType(const GUIState& state, const InputEventRecord& e)
{
    const int kind = e.type;
    // A disabled GUI still lays out and paints, and used events stay visible as used; the rest is
    // hidden.
    if (!state.enabled)
        return kind == kGUIRepaint || kind == kGUILayout || kind == kGUIUsed ? kind : kGUIIgnore;
    const bool pointerKind = kind == kGUIMouseDown || kind == kGUIMouseUp || kind == kGUIDragUpdated ||
                             kind == kGUIDragPerform;
    if (pointerKind && !state.clipState.enabled)
        return kGUIIgnore;
    return kind;
}

// While a control is hot and the GUI enabled, it gets mouse and key events even outside the clip,
// so a drag can leave it. Other controls need the pointer inside, except that the keyboard control
// still gets keys. The range tests depend on the order of the event type enumerators.
int GetEventTypeForControl(const GUIState& state, const InputEventRecord& e, int c)
{
    const int hot = state.GetHotControl();
    if (hot == 0)
        return GetEventType(state, e);
    const int kind = e.type;
    const bool inside = state.clipState.enabled;
    if (kind >= kGUIKeyDown && kind <= kGUIScrollWheel)
        return state.enabled && (inside || c == hot || c == state.keyboardControl) ? kind : kGUIIgnore;
    if (kind > kGUIScrollWheel)
        return kind;
    if (kind >= kGUIMouseDown && kind <= kGUIMouseDrag)
        return state.enabled && (inside || c == hot) ? kind : kGUIIgnore;
    return kGUIIgnore;
}

int NextKeyboardControl(const std::vector<GUIControlIDList*>& lists, int direction)
{
    const int n = int(lists.size());
    if (n == 0)
        return 0;
    int q = -1;
    for (int i = 0; i < n; ++i)
        if (lists[i]->holdsKeyboardControl)
        {
            q = i;
            break;
        }
    if (direction > 0)
    {
        if (q >= 0 && lists[q]->next != -1)
            return lists[q]->next;
        // The search begins after the holder and wraps, reaching the holder itself last: with
        // three lists and holder 1 the order is 2, 0, 1. A single list therefore wraps from its
        // last control to its first.
        const int start = q >= 0 ? (q + 1) % n : 0;
        int i = start;
        do
        {
            if (lists[i]->first != -1)
                return lists[i]->first;
            i = (i + 1) % n;
        } while (i != start);
        return 0;
    }
    if (q >= 0 && lists[q]->previous != -1)
        return lists[q]->previous;
    // b is lowered before use, so with holder 1 of three lists the order is 0, 2, 1, and with no
    // holder it is 2, 1, 0.
    const int stop = q >= 0 ? q : 0;
    int b = q >= 0 ? q : n;
    for (;;)
    {
        b = b - 1 < 0 ? n - 1 : b - 1;
        if (lists[b]->last != -1)
            return lists[b]->last;
        if (b == stop)
            return 0;
    }
}

namespace
{
// The input handling shared by buttons and toggles; true for a click.
bool HandleClickable(GUIState& state, const Rectf& rect, int id)
{
    // A click is a press inside the rectangle followed by a release inside it. The press makes the
    // control hot; a release anywhere frees it and uses the event, but outside the rectangle it
    // does not count as a click.
    InputEventRecord& e = state.Event();
    switch (GetEventTypeForControl(state, e, id))
    {
        case kGUIMouseDown:
            if (EventInside(e, rect))
            {
                state.SetHotControl(id);
                e.type = kGUIUsed;
            }
            return false;
        case kGUIMouseUp:
            if (state.GetHotControl() == id)
            {
                state.SetHotControl(0);
                e.type = kGUIUsed;
                if (EventInside(e, rect))
                {
                    state.changed = true;
                    return true;
                }
            }
            return false;
        case kGUIMouseDrag:
            if (state.GetHotControl() == id)
                e.type = kGUIUsed;
            return false;
        case kGUIKeyDown:
            if (e.character == 32 && state.keyboardControl == id)
            {
                e.type = kGUIUsed;
                state.changed = true;
                return true;
            }
            return false;
        default:
            return false;
    }
}
} // namespace

bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, GUIStyle& style)
{
    // The id is claimed before the event type is looked at, so the list position moves alike in
    // layout, input and repaint passes.
    const int id = GetControlID(state, kGUIButtonHint, kGUIFocusNative, rect);
    if (GetEventTypeForControl(state, state.Event(), id) == kGUIRepaint)
    {
        style.DrawForControl(state, rect, content, id, false);
        return false;
    }
    return HandleClickable(state, rect, id);
}

bool DoToggle(GUIState& state, const Rectf& rect, int id, bool value, const GUIContent& content, GUIStyle& style)
{
    if (GetEventTypeForControl(state, state.Event(), id) == kGUIRepaint)
    {
        style.DrawForControl(state, rect, content, id, value);
        return value;
    }
    // The caller keeps the value: a click on a toggle passed false returns true, and without a
    // click the value comes back unchanged.
    return HandleClickable(state, rect, id) ? !value : value;
}

void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, GUIStyle& style)
{
    InputEventRecord& e = state.Event();
    if (e.type != kGUIRepaint)
        return;
    style.Draw(state, rect, content, false, false, false, false);
    const Rectf& visible = state.clipState.visibleRect;
    // The pointer must also be in the visible part, so a clipped-off piece of the label shows no
    // tooltip; of overlapping labels the one painted last wins.
    if (!content.tooltip.empty() && EventInside(e, rect) && EventInside(e, visible))
        state.mouseTooltip.reset(new Utf16Text(content.tooltip));
}
