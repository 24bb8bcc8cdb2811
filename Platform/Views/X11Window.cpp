#include "Platform/Views/X11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "Platform/Application/RunLoop.h"
#include "Platform/Input/InputSource.h"

namespace
{
Display* s_X11Display = nullptr;
Window s_Window = 0;
Atom s_DeleteWindow = 0;

void PostPointer(InputEvent::Type type, int x, int y)
{
    InputEvent event;
    event.type = type;
    event.x = float(x);
    event.y = float(y);
    PostInputEvent(event);
}

// What a key press types into a text entry: its characters (with the
// shift and lock state applied, as UTF-8) or one of the editing keys.
void PostTyped(XKeyEvent& xkey)
{
    char bytes[32];
    KeySym symbol = NoSymbol;
    const int count = XLookupString(&xkey, bytes, sizeof(bytes), &symbol, nullptr);
    InputEvent event;
    event.type = InputEvent::kKeyboardTyped;
    if (symbol == XK_BackSpace)
        event.key = "backspace";
    else if (symbol == XK_Return || symbol == XK_KP_Enter)
        event.key = "return";
    else if (symbol == XK_Escape)
        event.key = "escape";
    else
        event.text = TypedTextForX11(bytes, count);
    if (!event.key.empty() || !event.text.empty())
        PostInputEvent(event);
}

void PostKey(XKeyEvent& xkey, bool down)
{
    if (down)
        PostTyped(xkey);
    const KeySym symbol = XLookupKeysym(&xkey, 0);
    const char* name = symbol == NoSymbol ? nullptr : XKeysymToString(symbol);
    const std::string key = name ? KeyNameForX11Keysym(name) : std::string();
    if (key.empty())
        return;
    InputEvent event;
    event.type = down ? InputEvent::kKeyDown : InputEvent::kKeyUp;
    event.key = key;
    PostInputEvent(event);
}
} // namespace

std::string TypedTextForX11(const char* latin1, int count)
{
    // X11's plain look-up gives Latin-1 characters; control characters
    // (tab, delete, ...) type nothing into an entry.
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        const unsigned char c = (unsigned char)latin1[i];
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
            continue;
        if (c < 0x80)
            text += char(c);
        else
        {
            text += char(0xc0 | (c >> 6));
            text += char(0x80 | (c & 0x3f));
        }
    }
    return text;
}

std::string KeyNameForX11Keysym(const char* keysymName)
{
    struct Rename
    {
        const char* x11;
        const char* engine;
    };
    static const Rename kRenames[] = {
        {"Return", "return"},
        {"KP_Enter", "enter"},
        {"Escape", "escape"},
        {"BackSpace", "backspace"},
        {"Tab", "tab"},
        {"space", "space"},
        {"Delete", "delete"},
        {"Insert", "insert"},
        {"Home", "home"},
        {"End", "end"},
        {"Prior", "page up"},
        {"Next", "page down"},
        {"Left", "left"},
        {"Right", "right"},
        {"Up", "up"},
        {"Down", "down"},
        {"Shift_L", "left shift"},
        {"Shift_R", "right shift"},
        {"Control_L", "left ctrl"},
        {"Control_R", "right ctrl"},
        {"Alt_L", "left alt"},
        {"Alt_R", "right alt"},
        {"minus", "-"},
        {"equal", "="},
        {"comma", ","},
        {"period", "."},
        {"slash", "/"},
        {"semicolon", ";"},
        {"apostrophe", "'"},
        {"bracketleft", "["},
        {"bracketright", "]"},
        {"backslash", "\\"},
        {"grave", "`"},
    };
    if (!keysymName || !*keysymName)
        return std::string();
    for (const Rename& r : kRenames)
        if (std::strcmp(keysymName, r.x11) == 0)
            return r.engine;
    // Letters and digits keep their (lower-case) names; function keys too.
    const size_t length = std::strlen(keysymName);
    if (length == 1 && std::isalnum((unsigned char)keysymName[0]))
        return std::string(1, char(std::tolower((unsigned char)keysymName[0])));
    if (keysymName[0] == 'F' && length <= 3 && std::isdigit((unsigned char)keysymName[1]))
        return std::string("f") + (keysymName + 1);
    return std::string();
}

bool OpenX11Window(unsigned width, unsigned height, const char* title, std::string* error)
{
    if (s_X11Display)
        return true;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
    {
        *error = "no X11 display to open a window on (DISPLAY is not set)";
        return false;
    }
    s_X11Display = XOpenDisplay(name);
    if (!s_X11Display)
    {
        *error = std::string("cannot open the X11 display '") + name + "'";
        return false;
    }
    const int screen = DefaultScreen(s_X11Display);
    // White until the first frame arrives, so a shown frame is plain to see.
    s_Window = XCreateSimpleWindow(s_X11Display, RootWindow(s_X11Display, screen), 0, 0, width, height, 0,
                                   BlackPixel(s_X11Display, screen), WhitePixel(s_X11Display, screen));
    XStoreName(s_X11Display, s_Window, title);
    XSizeHints hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = int(width);
    hints.min_height = hints.max_height = int(height);
    XSetWMNormalHints(s_X11Display, s_Window, &hints);
    XSelectInput(s_X11Display, s_Window,
                 ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                     PointerMotionMask | StructureNotifyMask);
    s_DeleteWindow = XInternAtom(s_X11Display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(s_X11Display, s_Window, &s_DeleteWindow, 1);
    XMapWindow(s_X11Display, s_Window);
    XFlush(s_X11Display);
    return true;
}

bool IsX11WindowOpen()
{
    return s_X11Display != nullptr;
}

void* X11WindowDisplay()
{
    return s_X11Display;
}

unsigned long X11WindowHandle()
{
    return s_Window;
}

void CloseX11Window()
{
    if (!s_X11Display)
        return;
    XDestroyWindow(s_X11Display, s_Window);
    XCloseDisplay(s_X11Display);
    s_X11Display = nullptr;
    s_Window = 0;
}

void PumpX11WindowEvents()
{
    if (!s_X11Display)
        return;
    while (XPending(s_X11Display) > 0)
    {
        XEvent event;
        XNextEvent(s_X11Display, &event);
        switch (event.type)
        {
        case ButtonPress:
            if (event.xbutton.button == Button1)
                PostPointer(InputEvent::kPointerDown, event.xbutton.x, event.xbutton.y);
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1)
                PostPointer(InputEvent::kPointerUp, event.xbutton.x, event.xbutton.y);
            break;
        case MotionNotify:
            PostPointer(InputEvent::kPointerMoved, event.xmotion.x, event.xmotion.y);
            break;
        case KeyPress:
            PostKey(event.xkey, true);
            break;
        case KeyRelease:
            PostKey(event.xkey, false);
            break;
        case ClientMessage:
            // The window manager (or anyone) asked the window to close.
            if (Atom(event.xclient.data.l[0]) == s_DeleteWindow)
                RunLoop::Main().Stop();
            break;
        default:
            break;
        }
    }
}
