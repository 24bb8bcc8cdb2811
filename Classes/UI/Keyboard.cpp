/*
 * Runs the on-screen keyboard through one delegate that owns a single-line field, a multi-line
 * text view and a toolbar. Show prepares the input and leaves the display to the next run-loop
 * turn; keyboard notifications then position the input above the keyboard and record its area.
 * Hide takes the views down, while the text and the done and canceled flags stay readable until
 * the next Show. The free functions, including the TouchScreenKeyboard ones, are entries to this
 * same state.
 */
#include "Classes/UI/Keyboard.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Classes/KorvaAppController.h"
#include "Classes/KorvaView.h"
#include "Classes/ScreenManagerIPhone.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/TextInput.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
KeyboardDelegate* s_Instance = nullptr;
// Kept outside the delegate so it can be set before a keyboard exists; each Show applies it.
bool s_HideInput = false;
// The keyboard's x, y, width and height in main view coordinates; KeyboardWillHide sets them to
// zero.
float s_Area[4] = {0, 0, 0, 0};

bool ReadEndFrame(const PlatformNotification& n, PlatformRect* out)
{
    const PlatformDictionary* info = dynamic_cast<const PlatformDictionary*>(n.UserInfo());
    if (!info)
        return false;
    const auto it = info->values.find(kKeyboardFrameEndUserInfoKey);
    if (it == info->values.end())
        return false;
    // The frame is stored as text, four numbers in the order x, y, width, height. With fewer than
    // four the result is false and the output may be partly written, so use it only on true.
    return std::sscanf(it->second.c_str(), "%f %f %f %f", &out->x, &out->y, &out->width, &out->height) == 4;
}

// The keyboard frame (window points) in the main view's coordinates.
PlatformRect ToMainView(const PlatformRect& rect)
{
    PlatformView* main = AppKorvaView();
    PlatformRect r = rect;
    // Subtracts the origin of the main view and of each view above it. With the main view at y 20
    // in a root at 0, a keyboard at y 264 becomes 244. The size is unchanged.
    for (const PlatformView* v = main; v; v = v->Superview())
    {
        r.x -= v->frameOrigin[0];
        r.y -= v->frameOrigin[1];
    }
    return r;
}

float MainViewHeight()
{
    PlatformView* main = AppKorvaView();
    return main ? main->bounds.height : 0.0f;
}

void AddToMainView(PlatformView* view)
{
    if (PlatformView* main = AppKorvaView())
        if (view->Superview() != main)
        {
            view->RemoveFromSuperview();
            main->AddSubview(view);
        }
}
} // namespace

void KeyboardDelegate::Initialize()
{
    // A second call reports the mistake and keeps the existing delegate.
    if (s_Instance)
    {
        AssertString("[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    s_Instance = new KeyboardDelegate;
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (!s_Instance)
        s_Instance = new KeyboardDelegate;
    return s_Instance;
}

bool KeyboardDelegate::Exists()
{
    return s_Instance != nullptr;
}

KeyboardDelegate::KeyboardDelegate()
{
    if (s_Instance)
        AssertString("You can have only one instance of KeyboardDelegate");
    m_TextView = new TextInputView({0, 480, 480, 30}, true);
    m_TextView->fontSize = 18;
    m_TextView->hidden = true;
    m_TextField = new TextInputView({0, 0, 120, 30}, false);
    m_TextField->roundedRectBorder = true;
    m_TextField->fontSize = 20;
    m_TextField->clearButtonWhileEditing = true;
    // The handler asks for the instance when it runs instead of capturing this.
    m_TextField->shouldReturn = [](TextInputView*) { KeyboardDelegate::Instance()->TextFieldShouldReturn(); };
    m_Toolbar = new ToolbarView({0, 160, 320, 64});
    m_Toolbar->hidden = true;

    // All three observers are registered under this, so the destructor's single RemoveObserver
    // call drops them together.
    NotificationCenter& center = NotificationCenter::Default();
    center.AddObserver(this, kKeyboardDidShowNotification,
                       [this](const PlatformNotification& n) { KeyboardDidShow(n); });
    center.AddObserver(this, kKeyboardWillHideNotification,
                       [this](const PlatformNotification&) { KeyboardWillHide(); });
    center.AddObserver(this, kKeyboardDidChangeFrameNotification,
                       [this](const PlatformNotification& n) { KeyboardDidChangeFrame(n); });
}

KeyboardDelegate::~KeyboardDelegate()
{
    // Observers go first, so no notification can reach views that are being deleted. The views
    // then leave their parents before they are freed.
    NotificationCenter::Default().RemoveObserver(this);
    m_TextView->RemoveFromSuperview();
    m_TextField->RemoveFromSuperview();
    m_Toolbar->RemoveFromSuperview();
    delete m_TextView;
    delete m_TextField;
    delete m_Toolbar;
    if (s_Instance == this)
        s_Instance = nullptr;
}

void KeyboardDelegate::Show(const KeyboardShowRequest& request)
{
    // Must run before the fields below change: Hide uses m_InputView and m_Multiline to take down
    // the previous input.
    if (m_Active)
        Hide();
    // Kept apart from the input's text, because GetText returns it after a cancel.
    m_InitialText = request.text ? request.text : "";
    m_Multiline = request.multiline;
    m_KeyboardType = request.keyboardType;
    if (!m_Multiline)
        m_TextField->placeholder = request.placeholder ? request.placeholder : "";
    TextInputView* input = m_Multiline ? m_TextView : m_TextField;
    input->text = m_InitialText;
    input->keyboardType = request.keyboardType;
    input->autocorrectionType = request.autocorrectionType;
    input->secureTextEntry = request.secure;
    input->keyboardAppearance = request.keyboardAppearance;
    m_InputView = input;

    // A single-line field sits inside the toolbar ahead of the buttons; the multi-line view is
    // added to the main view by ShowUI.
    m_Toolbar->items.clear();
    if (!m_Multiline)
    {
        ToolbarItem field{ToolbarItem::kCustomView};
        field.customView = m_TextField;
        m_Toolbar->items.push_back(field);
    }
    ToolbarItem done{ToolbarItem::kDone};
    done.action = []() { KeyboardDelegate::Instance()->TextInputDone(); };
    ToolbarItem cancel{ToolbarItem::kCancel};
    cancel.action = []() { KeyboardDelegate::Instance()->TextInputCancel(); };
    m_Toolbar->items.push_back(done);
    m_Toolbar->items.push_back(cancel);
    if (!m_Multiline)
    {
        m_TextField->RemoveFromSuperview();
        m_Toolbar->AddSubview(m_TextField);
    }

    // Reads m_Multiline and m_KeyboardType, so it has to follow their assignment.
    SetInputHidden(s_HideInput);
    m_TextField->returnKeyType = m_InputHidden ? kReturnKeyDone : kReturnKeyDefault;

    m_Done = false;
    m_Canceled = false;
    m_Active = true;
    // Each Show and Hide raises the serial, which voids a display still waiting. If Show sets 5
    // and Hide makes it 6 before the next turn, the waiting call compares 6 with 5 and does
    // nothing.
    const unsigned long serial = ++m_RequestSerial;
    RunLoop::Main().PerformOnNextTurn(
        [this, serial]()
        {
            // The instance is compared first, so no member is read once the delegate has been
            // deleted.
            if (s_Instance == this && m_RequestSerial == serial)
                ShowUI();
        });
}

// The toolbar joins the main view before focus is requested, since the single-line field lives
// inside it. Final positions come later, with the keyboard's notifications.
void KeyboardDelegate::ShowUI()
{
    AddToMainView(m_Toolbar);
    if (m_Multiline)
        AddToMainView(m_InputView);
    if (m_InputView)
        m_InputView->BecomeFirstResponder();
}

void KeyboardDelegate::Hide()
{
    ++m_RequestSerial;
    // Called directly so that the area and the active flag are cleared at once, without waiting
    // for the platform's notification.
    KeyboardWillHide();
    if (m_InputView)
    {
        m_InputView->ResignFirstResponder();
        if (m_Multiline)
            m_InputView->RemoveFromSuperview();
    }
    m_Toolbar->RemoveFromSuperview();
    // Also set when the keyboard is canceled or dismissed from code, so done means closed, not
    // confirmed.
    m_Done = true;
}

void KeyboardDelegate::SetInputHidden(bool flag)
{
    const int t = m_KeyboardType;
    // Hiding applies only to single-line input of these types. Type 4, for example, keeps its
    // field even when the flag is set.
    m_InputHidden = !m_Multiline && flag && (t == 0 || t == 1 || t == 2 || t == 3 || t == 7);
}

void KeyboardDelegate::UpdateInputHidden()
{
    // The Done button disappears with the toolbar, so the return key takes over its role.
    m_TextField->returnKeyType = m_InputHidden ? kReturnKeyDone : kReturnKeyDefault;
    m_Toolbar->hidden = m_InputHidden;
}

std::string KeyboardDelegate::GetText() const
{
    // After a cancel the typed text is still in the view, but callers get the text passed to Show.
    if (m_Canceled)
        return m_InitialText;
    return m_Multiline ? m_TextView->text : m_TextField->text;
}

// Changes only the visible input. The text a cancel returns to stays as Show set it, and null
// clears the input.
void KeyboardDelegate::SetText(const char* text)
{
    (m_Multiline ? m_TextView : m_TextField)->text = text ? text : "";
}

bool KeyboardDelegate::TextFieldShouldReturn()
{
    Hide();
    return true;
}

void KeyboardDelegate::TextInputDone()
{
    Hide();
}

void KeyboardDelegate::TextInputCancel()
{
    // Hide sets m_Done as well, so after a cancel both flags are true.
    m_Canceled = true;
    Hide();
}

void KeyboardDelegate::KeyboardDidShow(const PlatformNotification& n)
{
    PlatformRect end;
    // Without an input view no Show has run yet, so there is nothing to position.
    if (!ReadEndFrame(n, &end) || !m_InputView)
        return;
    const PlatformRect rect = ToMainView(end);
    PositionInput(rect, rect.x, rect.y);
    m_Active = true;
}

// Runs both from the notification and from Hide. The area is cleared even when there is no input
// view.
void KeyboardDelegate::KeyboardWillHide()
{
    s_Area[0] = s_Area[1] = s_Area[2] = s_Area[3] = 0;
    if (!m_InputView)
        return;
    m_Toolbar->hidden = true;
    m_TextView->hidden = true;
    m_Active = false;
}

void KeyboardDelegate::KeyboardDidChangeFrame(const PlatformNotification& n)
{
    m_Active = true;
    PlatformRect end;
    if (!ReadEndFrame(n, &end))
        return;
    const PlatformRect rect = ToMainView(end);
    // A top edge at or below the main view's bottom means the keyboard has left the screen: with
    // height 480, y 480 ends the active state while y 264 positions the input. Without a main view
    // the height is 0, so any y from 0 up counts as gone.
    if (rect.y >= MainViewHeight())
    {
        m_Active = false;
        m_Toolbar->hidden = true;
        m_TextView->hidden = true;
        return;
    }
    PositionInput(rect, rect.x, rect.y);
}

void KeyboardDelegate::PositionInput(const PlatformRect& rect, float x, float y)
{
    if (m_Multiline)
    {
        // The toolbar sits directly on the keyboard and the text view on the toolbar. For y 264
        // the toolbar starts at 216 and the text view at 116 with height 100, or at 141 with
        // height 75 on screens above 300 DPI.
        m_Toolbar->SetFrame({0, y - 48, rect.width, 48});
        ScreenManagerIPhone* screen = GetScreenManagerPtr();
        const float h = (screen && screen->GetDPI() > 300) ? 75.0f : 100.0f;
        m_TextView->SetFrame({0, y - 48 - h, rect.width, h});
        m_TextView->hidden = false;
    }
    else
    {
        // Single-line input moves up another 20 points unless the status bar is hidden: y 264 puts
        // the toolbar at 196 instead of 216.
        const float s = std::trunc(StatusBarHiddenFromInfoPlist() ? 0.0f : 20.0f);
        m_Toolbar->SetFrame({0, y - 48 - s, rect.width, 48});
        PlatformRect field = m_TextField->Frame();
        // Only the width follows the keyboard: 320 leaves 166 for the field. Its position and
        // height are kept.
        field.width = rect.width - 54 - 100;
        m_TextField->SetFrame(field);
    }
    // Covers the keyboard alone, without the toolbar or the text view above it.
    s_Area[0] = x;
    s_Area[1] = y;
    s_Area[2] = rect.width;
    s_Area[3] = rect.height;
    // Brings back the toolbar that KeyboardWillHide hid, unless the input is to stay hidden.
    UpdateInputHidden();
}

// Pairs with FinishReorientation: the input is hidden while the screen turns and shown again
// afterwards. Both do nothing when no keyboard is active.
void KeyboardDelegate::StartReorientation()
{
    if (!s_Instance || !s_Instance->m_Active)
        return;
    if (s_Instance->m_Multiline && s_Instance->m_InputView)
        s_Instance->m_InputView->hidden = true;
    s_Instance->m_Toolbar->hidden = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (!s_Instance || !s_Instance->m_Active)
        return;
    if (s_Instance->m_Multiline && s_Instance->m_InputView)
        s_Instance->m_InputView->hidden = false;
    s_Instance->m_Toolbar->hidden = false;
    if (TextInputView* input = s_Instance->m_InputView)
    {
        // Dropping and retaking focus brings the keyboard up again, so its notifications can
        // position the input for the new orientation.
        input->ResignFirstResponder();
        input->BecomeFirstResponder();
    }
}

void ShowKeyboard(int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                  const char* placeholder)
{
    KeyboardShowRequest request;
    request.text = text;
    request.placeholder = placeholder;
    request.keyboardType = type;
    // The flag maps inversely: true gives 0 and false gives 1.
    request.autocorrectionType = autocorrection ? 0 : 1;
    request.keyboardAppearance = alert ? 1 : 0;
    request.multiline = multiline;
    request.secure = secure;
    KeyboardDelegate::Instance()->Show(request);
}

// Like the state queries below, this does not create a delegate just to find it idle.
void DismissKeyboard()
{
    if (s_Instance)
        s_Instance->Hide();
}

void SetKeyboardText(const char* text)
{
    KeyboardDelegate::Instance()->SetText(text);
}

std::string GetKeyboardText()
{
    return s_Instance ? s_Instance->GetText() : std::string();
}

bool IsKeyboardActive()
{
    return s_Instance && s_Instance->IsActive();
}

bool IsKeyboardDone()
{
    return s_Instance && s_Instance->IsDone();
}

bool WasKeyboardCanceled()
{
    return s_Instance && s_Instance->WasCanceled();
}

void SetKeyboardInputHidden(bool hidden)
{
    // Stored for later Show calls, then applied at once to a delegate that already exists.
    s_HideInput = hidden;
    if (s_Instance)
    {
        s_Instance->SetInputHidden(hidden);
        s_Instance->UpdateInputHidden();
    }
}

bool IsKeyboardInputHidden()
{
    return s_HideInput;
}

void GetKeyboardArea(float* x, float* y, float* width, float* height)
{
    *x = s_Area[0];
    *y = s_Area[1];
    *width = s_Area[2];
    *height = s_Area[3];
}

// Fills the record with the settings needed to reopen the keyboard and opens it right away. The
// text is not kept in the record.
void TouchScreenKeyboard_InternalConstructorHelper(KeyboardRecord* record, const char* text, int type,
                                                   bool autocorrection, bool multiline, bool secure, bool alert,
                                                   const char* placeholder)
{
    record->keyboardType = type;
    record->placeholder = placeholder ? placeholder : "";
    record->autocorrection = autocorrection;
    record->multiline = multiline;
    record->secure = secure;
    record->alert = alert;
    ShowKeyboard(type, autocorrection, multiline, secure, alert, text, placeholder);
}

// Releases only the placeholder; a keyboard that is showing stays up.
void TouchScreenKeyboard_Destroy(KeyboardRecord* record)
{
    record->placeholder.clear();
    record->placeholder.shrink_to_fit();
}

bool TouchScreenKeyboard_get_active()
{
    return IsKeyboardActive();
}

void TouchScreenKeyboard_set_active(KeyboardRecord* record, int active)
{
    // Only the value 1 opens the keyboard; any other dismisses it. Reopening passes a null text,
    // so the input starts empty while the record's other settings are reused.
    if (active == 1)
        ShowKeyboard(record->keyboardType, record->autocorrection, record->multiline, record->secure, record->alert,
                     nullptr, record->placeholder.c_str());
    else
        DismissKeyboard();
}

// Visible and active are the same state here.
bool TouchScreenKeyboard_get_visible()
{
    return IsKeyboardActive();
}

bool TouchScreenKeyboard_get_done()
{
    return IsKeyboardDone();
}

bool TouchScreenKeyboard_get_wasCanceled()
{
    return WasKeyboardCanceled();
}

bool TouchScreenKeyboard_get_hideInput()
{
    return IsKeyboardInputHidden();
}

void TouchScreenKeyboard_set_hideInput(bool hidden)
{
    SetKeyboardInputHidden(hidden);
}

std::string TouchScreenKeyboard_get_text()
{
    return GetKeyboardText();
}

void TouchScreenKeyboard_set_text(const char* text)
{
    SetKeyboardText(text);
}

void TouchScreenKeyboard_get_area(float* x, float* y, float* width, float* height)
{
    GetKeyboardArea(x, y, width, height);
}

void HideKeyboard()
{
    DismissKeyboard();
}
