/*
 * Keeps at most one text control as first responder and models the keyboard as one up-or-down
 * flag, both shared by all controls. Taking or giving up focus changes that state first and then
 * posts the notifications. Frames are worked out from the screen size and orientation at each
 * call.
 */
#include "Platform/Views/TextInput.h"

#include <cstdio>

#include "Platform/Application/Application.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Screen/PlatformScreen.h"

const char* const kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const kKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
const char* const kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

namespace
{
TextInputView* s_FirstResponder = nullptr;
bool s_KeyboardShown = false;

// The screen's size in points as the interface is turned.
void ScreenSize(float* width, float* height)
{
    const PlatformScreen* screen = MainScreen();
    const int o = SharedApplicationState().statusBarOrientation;
    const bool landscape = o == 3 || o == 4;
    *width = landscape ? screen->boundsHeight : screen->boundsWidth;
    *height = landscape ? screen->boundsWidth : screen->boundsHeight;
}

void PostKeyboard(const char* name, const PlatformRect& frame)
{
    PlatformRef<PlatformDictionary> info(new PlatformDictionary);
    char text[128];
    // %g writes whole numbers without a decimal part: a portrait keyboard on a 320 by 480 screen
    // becomes "0 264 320 216".
    std::snprintf(text, sizeof(text), "%g %g %g %g", double(frame.x), double(frame.y), double(frame.width),
                  double(frame.height));
    info->values[kKeyboardFrameEndUserInfoKey] = text;
    NotificationCenter::Default().Post(name, nullptr, info.get());
}

PlatformRect OffScreenFrame()
{
    float w, h;
    ScreenSize(&w, &h);
    return {0, h, w, SystemKeyboardHeight()};
}
} // namespace

float SystemKeyboardHeight()
{
    const int o = SharedApplicationState().statusBarOrientation;
    return (o == 3 || o == 4) ? 162.0f : 216.0f;
}

bool IsSystemKeyboardShown()
{
    return s_KeyboardShown;
}

PlatformRect SystemKeyboardFrame()
{
    if (!s_KeyboardShown)
        return OffScreenFrame();
    float w, h;
    ScreenSize(&w, &h);
    // Docked to the bottom edge: 480 - 216 gives y = 264 in portrait, and 320 - 162 gives 158 in
    // landscape.
    return {0, h - SystemKeyboardHeight(), w, SystemKeyboardHeight()};
}

TextInputView::TextInputView(const PlatformRect& frame, bool multiline) : PlatformView(frame), multiline(multiline)
{
    SetFrame(frame);
}

TextInputView::~TextInputView()
{
    if (s_FirstResponder == this)
        s_FirstResponder = nullptr;
}

bool TextInputView::BecomeFirstResponder()
{
    if (s_FirstResponder == this)
        return true;
    // Focus passing straight from another control leaves the keyboard up, so the block below is
    // skipped and nothing is posted.
    s_FirstResponder = this;
    if (!s_KeyboardShown)
    {
        // Set before the frame is asked for, since SystemKeyboardFrame() gives the off-screen
        // frame while this is false.
        s_KeyboardShown = true;
        const PlatformRect frame = SystemKeyboardFrame();
        PostKeyboard(kKeyboardDidShowNotification, frame);
        PostKeyboard(kKeyboardDidChangeFrameNotification, frame);
    }
    return true;
}

bool TextInputView::ResignFirstResponder()
{
    if (s_FirstResponder != this)
        return true;
    s_FirstResponder = nullptr;
    if (s_KeyboardShown)
    {
        // Cleared before posting, so an observer that asks during the hide notification already
        // finds the keyboard down.
        s_KeyboardShown = false;
        const PlatformRect frame = OffScreenFrame();
        PostKeyboard(kKeyboardWillHideNotification, frame);
        PostKeyboard(kKeyboardDidChangeFrameNotification, frame);
    }
    return true;
}

bool TextInputView::IsFirstResponder() const
{
    return s_FirstResponder == this;
}

void TextInputView::PressReturn()
{
    if (shouldReturn)
        shouldReturn(this);
}

void ToolbarView::Tap(ToolbarItem::Kind kind) const
{
    for (const ToolbarItem& item : items)
        if (item.kind == kind && item.action)
        {
            // Only the first matching item with an action fires; returning at once also means the
            // list is not read again if the action changes it.
            item.action();
            return;
        }
}
