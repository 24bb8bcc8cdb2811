#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Geometry/Text/TextLayout.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/Player/Utilities/InputEventRecord.h"

struct GUIWindowState;
struct GUIContent;
class GUIStyle;

// The event kinds the native GUI acts on.
enum GUIEventType
{
    kGUIMouseDown = 0,
    kGUIMouseUp = 1,
    kGUIMouseMove = 2,
    kGUIMouseDrag = 3,
    kGUIKeyDown = 4,
    kGUIKeyUp = 5,
    kGUIScrollWheel = 6,
    kGUIRepaint = 7,
    kGUILayout = 8,
    kGUIDragUpdated = 9,
    kGUIDragPerform = 10,
    kGUIIgnore = 11,
    kGUIUsed = 12,
    kGUIContextClick = 15
};

// How a control takes part in keyboard focus.
enum GUIFocusType
{
    kGUIFocusNative = 0,
    kGUIFocusKeyboard = 1,
    kGUIFocusPassive = 2
};

struct GUIControlIDEntry
{
    int hint = 0;
    int id = 0;
    bool focusable = false;
    Rectf rect = Rectf(-1, -1, -1, -1);
};

// The control ids of one behaviour or window: entries in call order, so that
// controls asked for in the same order get the same ids in every pass, and
// the tab-cycling bookkeeping of the current pass.
struct GUIControlIDList
{
    enum ScanState
    {
        kLookingForKeyboardControl = 1,
        kFoundKeyboardControl = 2,
        kFoundNext = 3
    };
    int scanState = kLookingForKeyboardControl;
    int first = -1;
    int last = -1;
    int previous = -1;
    int next = -1;
    bool holdsKeyboardControl = false;
    std::vector<GUIControlIDEntry> entries;
    int currentIndex = 0;

    void BeginPass();
};

// State shared by every GUI state: the permanent id counter, the hot
// control and whether hover looks may show.
struct GUISharedIDs
{
    int nextPermanentID = 1;
    int hotControl = 0;
    bool hoverAllowed = true;
};

struct GUINamedControl
{
    int controlID;
    int windowID;
};

// The one record through which all immediate-mode GUI code talks.
struct GUIState
{
    GUIState();
    ~GUIState();

    int keyboardControl = 0;
    std::unique_ptr<std::map<std::string, GUINamedControl>> namedControls;
    std::unique_ptr<GUIWindowState> windows;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf backgroundColor = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf contentColor = ColorRGBAf(1, 1, 1, 1);
    bool enabled = true;
    bool changed = false;
    int depth = 0;
    bool keyboardFocusAllowed = true;
    std::unique_ptr<std::string> nextControlName;
    std::unique_ptr<Utf16Text> mouseTooltip;
    std::unique_ptr<Utf16Text> keyboardTooltip;
    GUIControlIDList* currentIDList = nullptr;
    GUIClipState clipState;
    bool mouseUsed = false;
    std::shared_ptr<GUISharedIDs> sharedIDs;
    // The event being handled: the state's own record until the managed
    // master event is installed.
    InputEventRecord* currentEvent = nullptr;
    InputEventRecord ownEvent;
    int guiPassDepth = 0;

    // The hover-tooltip flag of the current control drawing.
    bool hoverTooltip = false;

    int GetHotControl() const { return sharedIDs->hotControl; }
    void SetHotControl(int id) { sharedIDs->hotControl = id; }
    InputEventRecord& Event() { return *currentEvent; }
};

GUIState& GetGUIState();
bool HasGUIState();
void CreateGUIState();
void DestroyGUIState();

// The window id of the window whose code runs, -1 outside windows; the
// window module fills it.
extern int (*g_GUICurrentWindowID)(GUIState& state);
// Focuses a window by id (-1: none); filled by the window module.
extern void (*g_GUIFocusWindow)(GUIState& state, int windowID);

int BeginGUIPass(GUIState& state, GUIControlIDList& list);
void EndGUIPass(GUIState& state);
int GetControlID(GUIState& state, int hint, int focusType);
int GetControlID(GUIState& state, int hint, int focusType, const Rectf& rect);
int GetPermanentControlID(GUIState& state);

void SetNextControlName(GUIState& state, const std::string& name);
std::string GetNameOfFocusedControl(GUIState& state);
void FocusControl(GUIState& state, const std::string& name);

void SetTooltip(GUIState& state, const Utf16Text& tooltip);
// The mouse tooltip if set, else the keyboard tooltip; null when neither.
const Utf16Text* GetTooltip(const GUIState& state);

int GetEventType(const GUIState& state, const InputEventRecord& event);
int GetEventTypeForControl(const GUIState& state, const InputEventRecord& event, int controlID);

int NextKeyboardControl(const std::vector<GUIControlIDList*>& lists, int direction);

// The natively implemented controls.
enum
{
    kGUIButtonHint = 2001146706
};
bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, GUIStyle& style);
bool DoToggle(GUIState& state, const Rectf& rect, int controlID, bool value, const GUIContent& content,
              GUIStyle& style);
void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, GUIStyle& style);
