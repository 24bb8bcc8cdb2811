#include "Platform/Views/X11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cctype>
#include <csignal>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Application/RunLoop.h"
#include "Platform/Input/InputSource.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
Display* s_X11Display = nullptr;
Window s_Window = 0;
Atom s_DeleteWindow = 0;
// The input method and the window's input context: what a key press types
// comes from them as UTF-8 (any script the server's keyboard or input
// method makes); without an input method only Latin-1 can be looked up.
XIM s_InputMethod = nullptr;
XIC s_InputContext = nullptr;

// The window gone from under the run (destroyed by another client, or the
// display's connection lost): the run makes no X11 call on the display
// again. Only closing the window still does, and not on a lost connection.
bool s_Gone = false;
bool s_ConnectionLost = false;
// Xlib's handlers are the process's, not the display's: those in place
// before the window opened keep every other display's errors.
XErrorHandler s_PreviousErrorHandler = nullptr;
XIOErrorHandler s_PreviousIOErrorHandler = nullptr;

// The run ends as when the window is closed, saying why. Called from Xlib's
// handlers too, so it makes no X11 call.
void EndRunForGoneWindow(const char* why)
{
    if (s_Gone)
        return;
    s_Gone = true;
    ConsolePrint("-> %s; the run ends\n", why);
    RunLoop::Main().Stop();
}

// An error that names the window as a window or drawable means it has been
// destroyed (a request made before its destroy notice came in). Once the
// window is gone, the display's later errors are those of requests about
// what went, and are ignored as the run ends. Every other error goes where
// it went before the window opened (by default Xlib's, which prints it and
// exits).
int OnX11Error(Display* display, XErrorEvent* error)
{
    if (display == s_X11Display && s_X11Display)
    {
        const bool aboutWindow =
            (error->error_code == BadWindow || error->error_code == BadDrawable) && error->resourceid == s_Window;
        if (aboutWindow)
            EndRunForGoneWindow("the window was destroyed on the X11 display");
        if (aboutWindow || s_Gone)
            return 0;
    }
    return s_PreviousErrorHandler ? s_PreviousErrorHandler(display, error) : 0;
}

// The display's connection is lost (the server ended, or it closed the
// connection): Xlib's default would exit the process at once. The run ends
// instead, and Xlib returns to its caller (the display's exit handler does
// nothing), every later call on the display being a failed one.
int OnX11IOError(Display* display)
{
    if (display == s_X11Display && s_X11Display)
    {
        s_ConnectionLost = true;
        EndRunForGoneWindow("the connection to the X11 display was lost");
        return 0;
    }
    return s_PreviousIOErrorHandler ? s_PreviousIOErrorHandler(display) : 0;
}

void KeepRunningAfterIOError(Display*, void*) {}

// Opens the input method the user's locale and XMODIFIERS name (the
// server's own when there is none) and a context on the window that takes
// finished text only (no pre-edit or status drawn by the window). Without
// one the window falls back to the plain Latin-1 look-up.
void OpenInputContext()
{
    // Xlib's text functions follow the character type of the C library's
    // locale; the player keeps its numbers in the "C" locale, so only the
    // character type is taken from the environment, and only for the IM.
    const char* saved = std::setlocale(LC_CTYPE, nullptr);
    const std::string previous = saved ? saved : "C";
    if (!std::setlocale(LC_CTYPE, "") || !XSupportsLocale())
        std::setlocale(LC_CTYPE, previous.c_str());
    XSetLocaleModifiers("");
    s_InputMethod = XOpenIM(s_X11Display, nullptr, nullptr, nullptr);
    if (!s_InputMethod)
    {
        // An input method server named by XMODIFIERS that is not there: the
        // built-in one of Xlib still composes.
        XSetLocaleModifiers("@im=none");
        s_InputMethod = XOpenIM(s_X11Display, nullptr, nullptr, nullptr);
    }
    if (!s_InputMethod)
        return;
    s_InputContext = XCreateIC(s_InputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                               s_Window, XNFocusWindow, s_Window, nullptr);
    if (!s_InputContext)
    {
        XCloseIM(s_InputMethod);
        s_InputMethod = nullptr;
        return;
    }
    XSetICFocus(s_InputContext);
}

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
    KeySym symbol = NoSymbol;
    std::string typed;
    if (s_InputContext)
    {
        std::vector<char> bytes(64);
        Status status = 0;
        int count = Xutf8LookupString(s_InputContext, &xkey, bytes.data(), int(bytes.size()), &symbol, &status);
        if (status == XBufferOverflow)
        {
            bytes.resize(size_t(count) + 1);
            count = Xutf8LookupString(s_InputContext, &xkey, bytes.data(), int(bytes.size()), &symbol, &status);
        }
        if (status != XLookupKeySym && status != XLookupBoth)
            symbol = NoSymbol;
        if (status == XLookupChars || status == XLookupBoth)
            typed = TypedTextForX11Utf8(bytes.data(), count);
    }
    else
    {
        char bytes[32];
        const int count = XLookupString(&xkey, bytes, sizeof(bytes), &symbol, nullptr);
        typed = TypedTextForX11(bytes, count);
    }
    InputEvent event;
    event.type = InputEvent::kKeyboardTyped;
    if (symbol == XK_BackSpace)
        event.key = "backspace";
    else if (symbol == XK_Return || symbol == XK_KP_Enter)
        event.key = "return";
    else if (symbol == XK_Escape)
        event.key = "escape";
    else
        event.text = typed;
    if (!event.key.empty() || !event.text.empty())
        PostInputEvent(event);
}

void PostKey(XKeyEvent& xkey, bool down)
{
    if (down)
        PostTyped(xkey);
    const KeySym symbol = XLookupKeysym(&xkey, 0);
    // A Unicode keysym (a key that a layout or a typing tool maps to a
    // character with no keysym of its own) names none of the engine's keys,
    // and X11 makes a new text for its name at every look-up that nobody
    // frees: its name is not asked for.
    const bool unicode = (symbol & 0xff000000) == 0x01000000;
    const char* name = symbol == NoSymbol || unicode ? nullptr : XKeysymToString(symbol);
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

std::string TypedTextForX11Utf8(const char* utf8, int count)
{
    // The input method's text, whole characters only: control characters
    // (C0, delete, C1) type nothing, and a malformed sequence (a stray
    // continuation byte, a cut or overlong sequence, a surrogate) is
    // dropped with the bytes it spans rather than handed on.
    std::string text;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(utf8);
    int i = 0;
    while (i < count)
    {
        const unsigned char lead = bytes[i];
        int length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;
        if (length == 0)
        {
            ++i;
            continue;
        }
        uint32_t code = length == 1 ? lead : lead & (0x7f >> length);
        int n = 1;
        while (n < length && i + n < count && (bytes[i + n] & 0xc0) == 0x80)
            code = (code << 6) | (bytes[i + n++] & 0x3f);
        static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        const bool whole = n == length && code >= kSmallest[length] && code <= 0x10ffff &&
                           !(code >= 0xd800 && code <= 0xdfff);
        const bool control = code < 0x20 || (code >= 0x7f && code < 0xa0);
        if (whole && !control)
            text.append(utf8 + i, size_t(length));
        i += n;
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
    // The display's library writes to the server's socket without
    // suppressing SIGPIPE: a connection the server closes between its check
    // for input and a write (another client killing this one as the run
    // starts) would end the process without a word. Ignored, the write
    // fails and the connection is found lost through the IO error handler.
    // (The managed runtime, once started, ignores SIGPIPE too.)
    std::signal(SIGPIPE, SIG_IGN);
    s_X11Display = XOpenDisplay(name);
    if (!s_X11Display)
    {
        *error = std::string("cannot open the X11 display '") + name + "'";
        return false;
    }
    s_Gone = false;
    s_ConnectionLost = false;
    s_PreviousErrorHandler = XSetErrorHandler(&OnX11Error);
    s_PreviousIOErrorHandler = XSetIOErrorHandler(&OnX11IOError);
    XSetIOErrorExitHandler(s_X11Display, &KeepRunningAfterIOError, nullptr);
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
    OpenInputContext();
    if (s_InputContext)
    {
        // The input method may need events of its own on the window.
        long filtered = 0;
        if (!XGetICValues(s_InputContext, XNFilterEvents, &filtered, nullptr) && filtered)
        {
            XWindowAttributes attributes;
            XGetWindowAttributes(s_X11Display, s_Window, &attributes);
            XSelectInput(s_X11Display, s_Window, attributes.your_event_mask | filtered);
        }
    }
    s_DeleteWindow = XInternAtom(s_X11Display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(s_X11Display, s_Window, &s_DeleteWindow, 1);
    XMapWindow(s_X11Display, s_Window);
    XFlush(s_X11Display);
    return true;
}

bool X11WindowHasInputMethod()
{
    return s_InputContext != nullptr;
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
    // A display whose connection is lost takes no more calls: what Xlib
    // holds for it stays with the process. One whose window another client
    // destroyed still closes (the errors about the window are ignored).
    if (!s_ConnectionLost)
    {
        if (s_InputContext)
            XDestroyIC(s_InputContext);
        if (s_InputMethod)
            XCloseIM(s_InputMethod);
        XDestroyWindow(s_X11Display, s_Window);
        XCloseDisplay(s_X11Display);
    }
    s_InputContext = nullptr;
    s_InputMethod = nullptr;
    s_X11Display = nullptr;
    s_Window = 0;
    s_Gone = false;
    s_ConnectionLost = false;
    XSetErrorHandler(s_PreviousErrorHandler);
    XSetIOErrorHandler(s_PreviousIOErrorHandler);
}

bool X11WindowIsUsable()
{
    if (!s_X11Display || s_Gone)
        return false;
    // The window's destroy notice, taken from the queue or from what the
    // server has sent so far; reading finds a closed connection too (the IO
    // error handler then ends the run).
    XEvent event;
    if (XCheckTypedWindowEvent(s_X11Display, s_Window, DestroyNotify, &event))
        EndRunForGoneWindow("the window was destroyed on the X11 display");
    return !s_Gone;
}

bool HoldX11Window()
{
    if (!s_X11Display || s_Gone)
        return false;
    XGrabServer(s_X11Display);
    // A round trip under the hold: the window's attributes come back only
    // while it is there (a BadWindow error, or a lost connection, goes
    // through the handlers, which end the run); a destroy notice already
    // read counts too.
    XWindowAttributes attributes;
    const bool there = XGetWindowAttributes(s_X11Display, s_Window, &attributes) != 0;
    XEvent event;
    if (!s_Gone && XCheckTypedWindowEvent(s_X11Display, s_Window, DestroyNotify, &event))
        EndRunForGoneWindow("the window was destroyed on the X11 display");
    if (!there)
        EndRunForGoneWindow("the window was destroyed on the X11 display");
    if (s_Gone)
        ReleaseX11Window();
    return !s_Gone;
}

void ReleaseX11Window()
{
    if (!s_X11Display || s_ConnectionLost)
        return;
    XUngrabServer(s_X11Display);
    XFlush(s_X11Display);
}

void PumpX11WindowEvents()
{
    // A window that went away as the run started stopped a run loop that
    // was not running yet, and the loop's start clears a stop: every turn
    // stops it again.
    if (s_Gone)
        RunLoop::Main().Stop();
    if (!s_X11Display || s_Gone)
        return;
    while (!s_Gone && XPending(s_X11Display) > 0)
    {
        XEvent event;
        XNextEvent(s_X11Display, &event);
        // An event the input method takes (a key of a sequence it is still
        // composing) is its own, not the window's.
        if (s_InputContext && XFilterEvent(&event, None))
            continue;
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
        case MappingNotify:
            // Another client (a keyboard layout switch, a typing tool that
            // maps a key for a character) changed the keymap: look keys up
            // in the new one.
            if (event.xmapping.request == MappingKeyboard || event.xmapping.request == MappingModifier)
                XRefreshKeyboardMapping(&event.xmapping);
            break;
        case DestroyNotify:
            // Another client destroyed the window (the player destroys it
            // only as it closes the display).
            if (event.xdestroywindow.window == s_Window)
                EndRunForGoneWindow("the window was destroyed on the X11 display");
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
