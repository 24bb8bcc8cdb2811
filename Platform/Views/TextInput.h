#pragma once

#include <string>
#include <vector>

#include "Platform/Views/PlatformView.h"

// The platform's text controls and its on-screen keyboard. A text control
// that becomes first responder brings the keyboard up; the keyboard posts
// its notifications with its end frame (window points, "x y width height")
// under kKeyboardFrameEndUserInfoKey in the user info.
extern const char* const kKeyboardDidShowNotification;
extern const char* const kKeyboardWillHideNotification;
extern const char* const kKeyboardDidChangeFrameNotification;
extern const char* const kKeyboardFrameEndUserInfoKey;

enum ReturnKeyType
{
    kReturnKeyDefault = 0,
    kReturnKeyDone = 9
};

// A text field (single line) or text view (multiple lines).
class TextInputView : public PlatformView
{
public:
    TextInputView(const PlatformRect& frame, bool multiline);
    ~TextInputView() override;

    const bool multiline;
    std::string text;
    std::string placeholder;
    float fontSize = 17;
    bool roundedRectBorder = false;
    bool clearButtonWhileEditing = false;
    int keyboardType = 0;
    int autocorrectionType = 0;
    int keyboardAppearance = 0;
    int returnKeyType = kReturnKeyDefault;
    bool secureTextEntry = false;

    bool BecomeFirstResponder();
    bool ResignFirstResponder();
    bool IsFirstResponder() const;
    // The Return key of the keyboard: asks the delegate whether to return.
    void PressReturn();
    void (*shouldReturn)(TextInputView*) = nullptr;
};

// A toolbar item: a system item (Done, Cancel) sending its action, or a
// control shown in the bar.
struct ToolbarItem
{
    enum Kind
    {
        kDone,
        kCancel,
        kCustomView
    };
    Kind kind;
    void (*action)() = nullptr;
    PlatformView* customView = nullptr;
};

class ToolbarView : public PlatformView
{
public:
    explicit ToolbarView(const PlatformRect& frame) : PlatformView(frame) {}
    std::vector<ToolbarItem> items;
    // Taps an item's action (a person's tap, or tests).
    void Tap(ToolbarItem::Kind kind) const;
};

// The keyboard's state: up or not, and its frame in window points.
bool IsSystemKeyboardShown();
PlatformRect SystemKeyboardFrame();
// The keyboard's height in points for the main screen's orientation.
float SystemKeyboardHeight();
