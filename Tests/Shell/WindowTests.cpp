#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <cerrno>
#include <sstream>
#include <utility>
#include <vector>
#include <string>
#include <thread>

#include "Platform/Input/InputSource.h"
#include "Platform/Views/X11Window.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
// A virtual X server of its own for one test; the server picks a free
// display number itself (tests run in parallel) and reports it on a pipe.
// Stopped when the test ends.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        int report[2];
        if (pipe(report) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            close(report[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            const std::string fd = std::to_string(report[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   (char*)nullptr);
            _exit(127);
        }
        close(report[1]);
        std::string number;
        char c;
        while (m_Pid > 0 && read(report[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(report[0]);
        if (number.empty())
        {
            Stop();
            return;
        }
        m_Name = ":" + number;
    }
    ~VirtualDisplay() { Stop(); }
    bool Ready() const { return m_Pid > 0 && !m_Name.empty(); }
    const std::string& Name() const { return m_Name; }

private:
    void Stop()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
        m_Pid = -1;
    }
    pid_t m_Pid = -1;
    std::string m_Name;
};

int IgnoreXError(Display*, XErrorEvent*);

// The window with a name, among the root's children. A child may go away
// while they are read (a player that ends): its X error is ignored here
// rather than ending the test process, and that child has no name.
Window FindWindowNamed(Display* display, const char* name)
{
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    XErrorHandler previous = XSetErrorHandler(&IgnoreXError);
    for (unsigned i = 0; i < count && !found; ++i)
    {
        char* title = nullptr;
        if (XFetchName(display, children[i], &title) && title)
        {
            if (std::string(title) == name)
                found = children[i];
            XFree(title);
        }
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    if (children)
        XFree(children);
    return found;
}

// A window found by its name may not be mapped yet, and reading an unmapped
// window's pixels is an X error, which by default ends the whole test
// process: the read waits for the window to be viewable, and a window that
// goes away before the check or between the check and the read gives an
// error this handler leaves to the caller (no image).
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The RGB of a window pixel (from the top left); ~0 when it cannot be read.
unsigned long WindowPixel(Display* display, Window window, int x, int y)
{
    XErrorHandler previous = XSetErrorHandler(&IgnoreXError);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
    {
        XSetErrorHandler(previous);
        return ~0ul;
    }
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!image)
        return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

// A pixel half-way across and a quarter down: background, above the
// sample level's cube in the middle of the screen.
unsigned long PixelAboveCube(Display* display, Window window, int width, int height)
{
    return WindowPixel(display, window, width / 2, height / 4);
}

// The sample level's sky, which its main camera clears the screen to (its
// front face is 0.4, 0.6, 0.9).
bool IsSky(unsigned long p)
{
    const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
    return std::abs(r - 102) <= 2 && std::abs(g - 153) <= 2 && std::abs(b - 230) <= 2;
}

// Waits for what the window shows, looking every 50 ms. A loaded machine
// draws the window's frames slowly; the bound (two minutes) only keeps a
// run that never gets there from looking on for ever, and the run's own
// time-out governs the test.
template <class Condition> bool WaitFor(Condition condition)
{
    for (int tries = 0; tries < 2400; ++tries)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
} // namespace

TEST(Window, ARunForAPersonShowsTheFramesInAnX11WindowAndEndsWhenItIsClosed)
{
    VirtualDisplay server;
    ASSERT_TRUE(server.Ready()) << "Xvfb (installed by scripts/bootstrap) did not start";
    std::string output;
    int status = -1;
    // The tick bound only keeps a failing run from going on for long.
    std::thread player(
        [&]()
        {
            status = RunPlayer("DISPLAY=" + server.Name() + " KORVA_BUNDLE_PATH=" + KORVA_SAMPLE_BUNDLE,
                               "-window -frames 1800", &output);
        });

    Display* display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(nullptr, display);
    Window window = 0;
    EXPECT_TRUE(WaitFor([&]() { return (window = FindWindowNamed(display, "Korva Player")) != 0; }));
    if (window)
    {
        // The main screen's pixel size; white until a frame is shown, then
        // the frame (the sample level's main camera clears the screen to the
        // level's sky, whose front face is 0.4, 0.6, 0.9).
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
        EXPECT_EQ(640, attributes.width);
        EXPECT_EQ(960, attributes.height);
        EXPECT_TRUE(WaitFor([&]() { return IsSky(PixelAboveCube(display, window, 640, 960)); }))
            << std::hex << PixelAboveCube(display, window, 640, 960);

        // Closing the window ends the run like the end of its ticks.
        XEvent close = {};
        close.xclient.type = ClientMessage;
        close.xclient.window = window;
        close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        XSendEvent(display, window, False, NoEventMask, &close);
        XFlush(display);
    }
    player.join();
    XCloseDisplay(display);
    EXPECT_EQ(0, status) << output;
    EXPECT_NE(std::string::npos, output.find("-> opened a 640x960 window on the X11 display\n")) << output;
    EXPECT_NE(std::string::npos, output.find("-> applicationWillTerminate()\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("after 1800 display-link ticks")) << output;
    EXPECT_EQ(std::string::npos, output.find("cannot show")) << output;
}

TEST(Window, WithoutADisplayTheWindowOptionFailsClearly)
{
    struct Case
    {
        const char* environment;
        const char* message;
    };
    const Case cases[] = {
        {"env -u DISPLAY", "-window: no X11 display to open a window on (DISPLAY is not set)\n"},
        {"DISPLAY=:119", "-window: cannot open the X11 display ':119'\n"},
    };
    for (const Case& c : cases)
    {
        std::string output;
        EXPECT_EQ(1, RunPlayer(std::string(c.environment) + " KORVA_BUNDLE_PATH=" + KORVA_SAMPLE_BUNDLE,
                               "-window -frames 3", &output));
        EXPECT_NE(std::string::npos, output.find(c.message)) << output;
        EXPECT_EQ(std::string::npos, output.find("-> applicationDidFinishLaunching()")) << output;
    }
}

TEST(Window, TheWindowsPointerAndKeyEventsReachTheInputSource)
{
    VirtualDisplay server;
    ASSERT_TRUE(server.Ready()) << "Xvfb (installed by scripts/bootstrap) did not start";
    const char* saved = std::getenv("DISPLAY");
    const std::string savedDisplay = saved ? saved : "";
    setenv("DISPLAY", server.Name().c_str(), 1);
    std::string error;
    ASSERT_TRUE(OpenX11Window(64, 96, "Input test", &error)) << error;
    if (saved)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    Display* display = static_cast<Display*>(X11WindowDisplay());
    const Window window = X11WindowHandle();
    TakeInputEvents();

    XEvent press = {};
    press.xbutton.type = ButtonPress;
    press.xbutton.display = display;
    press.xbutton.window = window;
    press.xbutton.button = Button1;
    press.xbutton.x = 10;
    press.xbutton.y = 20;
    XSendEvent(display, window, False, ButtonPressMask, &press);
    XEvent key = {};
    key.xkey.type = KeyPress;
    key.xkey.display = display;
    key.xkey.window = window;
    key.xkey.keycode = XKeysymToKeycode(display, XK_Escape);
    XSendEvent(display, window, False, KeyPressMask, &key);
    XEvent release = press;
    release.xbutton.type = ButtonRelease;
    release.xbutton.x = 12;
    XSendEvent(display, window, False, ButtonReleaseMask, &release);
    XSync(display, False);

    std::vector<InputEvent> events;
    WaitFor(
        [&]()
        {
            PumpX11WindowEvents();
            for (const InputEvent& e : TakeInputEvents())
                events.push_back(e);
            return events.size() >= 4;
        });
    if (events.size() != 4u)
        CloseX11Window();
    ASSERT_EQ(4u, events.size());
    EXPECT_EQ(InputEvent::kPointerDown, events[0].type);
    EXPECT_EQ(10.0f, events[0].x);
    EXPECT_EQ(20.0f, events[0].y);
    // A key press is what it types into an entry, then the key itself.
    EXPECT_EQ(InputEvent::kKeyboardTyped, events[1].type);
    EXPECT_EQ("escape", events[1].key);
    EXPECT_EQ(InputEvent::kKeyDown, events[2].type);
    EXPECT_EQ("escape", events[2].key);
    EXPECT_EQ(InputEvent::kPointerUp, events[3].type);
    EXPECT_EQ(12.0f, events[3].x);
    CloseX11Window();
    EXPECT_FALSE(IsX11WindowOpen());
}

TEST(Window, X11KeyNamesBecomeTheEnginesKeyNames)
{
    struct Case
    {
        const char* x11;
        const char* engine;
    };
    const Case cases[] = {
        {"a", "a"},           {"Q", "q"},           {"7", "7"},
        {"Escape", "escape"}, {"Return", "return"}, {"KP_Enter", "enter"},
        {"Left", "left"},     {"Prior", "page up"}, {"Shift_L", "left shift"},
        {"F12", "f12"},       {"Multi_key", ""},    {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.engine, KeyNameForX11Keysym(c.x11)) << c.x11;
}

TEST(Window, X11TextBecomesTheTextAnEntryIsTyped)
{
    struct Case
    {
        const char* latin1;
        int count;
        const char* typed;
    };
    const Case cases[] = {
        {"a", 1, "a"}, {"Q", 1, "Q"}, {" ", 1, " "}, {"\xe9", 1, "\xc3\xa9"}, {"\xff", 1, "\xc3\xbf"},
        {"\t", 1, ""}, {"\x7f", 1, ""}, {"\x85", 1, ""}, {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.typed, TypedTextForX11(c.latin1, c.count)) << int((unsigned char)c.latin1[0]);
}

TEST(Window, InputMethodTextTypesWholeCharactersOnly)
{
    struct Case
    {
        const char* utf8;
        const char* typed;
    };
    const Case cases[] = {
        // Letters of any script, as they come.
        {"a", "a"},
        {"\xd7\x90\xd7\x91", "\xd7\x90\xd7\x91"},                 // Hebrew alef bet
        {"\xe3\x81\x82\xe6\xbc\xa2", "\xe3\x81\x82\xe6\xbc\xa2"}, // hiragana a, a kanji
        {"\xf0\x9f\x82\xa1", "\xf0\x9f\x82\xa1"},                 // a playing card, four bytes
        // Control characters: C0, delete, C1 (two bytes in UTF-8).
        {"\t\x7f\xc2\x85x", "x"},
        // Malformed: a stray continuation byte, a cut sequence, an overlong
        // slash, a surrogate, a byte no sequence starts with.
        {"\x80y", "y"},
        {"z\xe3\x81", "z"},
        {"\xc0\xafq", "q"},
        {"\xed\xa0\x80w", "w"},
        {"\xffv", "v"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.typed, TypedTextForX11Utf8(c.utf8, int(std::strlen(c.utf8)))) << c.utf8;
}

// The window's key presses go through the server's input method: a key the
// keymap makes type a Hebrew letter, and one that types a Japanese kana,
// arrive at the input source as those characters in UTF-8, beyond what the
// Latin-1 look-up can give.
TEST(Window, KeysOfAnyScriptTypeTheirCharactersThroughTheInputMethod)
{
    VirtualDisplay server;
    ASSERT_TRUE(server.Ready()) << "Xvfb (installed by scripts/bootstrap) did not start";
    const char* saved = std::getenv("DISPLAY");
    const std::string savedDisplay = saved ? saved : "";
    setenv("DISPLAY", server.Name().c_str(), 1);
    std::string error;
    ASSERT_TRUE(OpenX11Window(64, 96, "Typing test", &error)) << error;
    if (saved)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    EXPECT_TRUE(X11WindowHasInputMethod());
    Display* display = static_cast<Display*>(X11WindowDisplay());
    const Window window = X11WindowHandle();
    // Two keycodes the server leaves unused take the two characters'
    // key symbols (the Unicode key symbols 0x1000000 + code point).
    int lowest = 0, highest = 0;
    XDisplayKeycodes(display, &lowest, &highest);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display, KeyCode(lowest), highest - lowest + 1, &perCode);
    std::vector<int> spare;
    for (int code = highest; code >= lowest && spare.size() < 2; --code)
    {
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            empty = empty && map[(code - lowest) * perCode + i] == NoSymbol;
        if (empty)
            spare.push_back(code);
    }
    XFree(map);
    ASSERT_EQ(2u, spare.size());
    KeySym alef = 0x10005d0, kana = 0x1003042;
    XChangeKeyboardMapping(display, spare[0], 1, &alef, 1);
    XChangeKeyboardMapping(display, spare[1], 1, &kana, 1);
    XSync(display, False);
    TakeInputEvents();
    // Xlib reads the new keymap when it sees the server's mapping notice.
    std::vector<InputEvent> events;
    for (int code : spare)
    {
        XEvent key = {};
        key.xkey.type = KeyPress;
        key.xkey.display = display;
        key.xkey.window = window;
        key.xkey.keycode = unsigned(code);
        XSendEvent(display, window, False, KeyPressMask, &key);
    }
    XSync(display, False);
    std::string typed;
    WaitFor(
        [&]()
        {
            PumpX11WindowEvents();
            for (const InputEvent& e : TakeInputEvents())
                if (e.type == InputEvent::kKeyboardTyped)
                    typed += e.text;
            return typed.size() >= 5;
        });
    CloseX11Window();
    EXPECT_EQ("\xd7\x90\xe3\x81\x82", typed);
}

namespace
{
// What a person does in the window: a click at a point (pixels from the top
// left) and typing, one key press and release per character.
void Click(Display* display, Window window, int x, int y)
{
    XEvent press = {};
    press.xbutton.type = ButtonPress;
    press.xbutton.display = display;
    press.xbutton.window = window;
    press.xbutton.button = Button1;
    press.xbutton.x = x;
    press.xbutton.y = y;
    XSendEvent(display, window, False, ButtonPressMask, &press);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XEvent release = press;
    release.xbutton.type = ButtonRelease;
    XSendEvent(display, window, False, ButtonReleaseMask, &release);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void PressKey(Display* display, Window window, KeySym symbol, unsigned state)
{
    XEvent key = {};
    key.xkey.type = KeyPress;
    key.xkey.display = display;
    key.xkey.window = window;
    key.xkey.keycode = XKeysymToKeycode(display, symbol);
    key.xkey.state = state;
    XSendEvent(display, window, False, KeyPressMask, &key);
    key.xkey.type = KeyRelease;
    XSendEvent(display, window, False, KeyReleaseMask, &key);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

void Type(Display* display, Window window, const std::string& text)
{
    // Letters and digits are their own key symbols' names; upper case is
    // the shifted letter key.
    for (char c : text)
    {
        const bool upper = std::isupper((unsigned char)c) != 0;
        const KeySym symbol = c == '-' ? XK_minus : XStringToKeysym(std::string(1, char(std::tolower((unsigned char)c))).c_str());
        PressKey(display, window, symbol, upper ? ShiftMask : 0);
    }
}

// A person who types at once after clicking an entry: the click's press and
// release and the keys go to the server together, so the player takes them
// in one frame, the keys after the click that focuses the entry.
void ClickAndType(Display* display, Window window, int x, int y, const std::string& text)
{
    XEvent press = {};
    press.xbutton.type = ButtonPress;
    press.xbutton.display = display;
    press.xbutton.window = window;
    press.xbutton.button = Button1;
    press.xbutton.x = x;
    press.xbutton.y = y;
    XSendEvent(display, window, False, ButtonPressMask, &press);
    XEvent release = press;
    release.xbutton.type = ButtonRelease;
    XSendEvent(display, window, False, ButtonReleaseMask, &release);
    for (char c : text)
    {
        const bool upper = std::isupper((unsigned char)c) != 0;
        XEvent key = {};
        key.xkey.type = KeyPress;
        key.xkey.display = display;
        key.xkey.window = window;
        key.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym(std::string(1, char(std::tolower((unsigned char)c))).c_str()));
        key.xkey.state = upper ? ShiftMask : 0;
        XSendEvent(display, window, False, KeyPressMask, &key);
        key.xkey.type = KeyRelease;
        XSendEvent(display, window, False, KeyReleaseMask, &key);
    }
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// A person who types in their own script has a keyboard whose keys stay
// what they are: each character of the text goes on a key the server leaves
// unused (its Unicode key symbol, 0x1000000 + code point) before any is
// typed. A typing tool that finds no key for a character maps one key for
// each in turn and unmaps it after its press, and the window, which reads
// the key's symbol when it takes the event, gets no character for a press
// it takes after the key was unmapped (on a loaded machine it does).
void MapKeysForText(Display* display, const std::string& text)
{
    std::vector<KeySym> symbols;
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char lead = (unsigned char)text[i];
        const int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        unsigned long point = length == 1 ? lead : lead & (0x3f >> (length - 1));
        for (int k = 1; k < length && i + size_t(k) < text.size(); ++k)
            point = (point << 6) | ((unsigned char)text[i + size_t(k)] & 0x3f);
        i += size_t(length);
        const KeySym symbol = KeySym(0x1000000 + point);
        if (point >= 0x80 && std::find(symbols.begin(), symbols.end(), symbol) == symbols.end())
            symbols.push_back(symbol);
    }
    int lowest = 0, highest = 0;
    XDisplayKeycodes(display, &lowest, &highest);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display, KeyCode(lowest), highest - lowest + 1, &perCode);
    size_t next = 0;
    for (int code = highest; code >= lowest && next < symbols.size(); --code)
    {
        bool empty = true;
        for (int i = 0; i < perCode; ++i)
            empty = empty && map[(code - lowest) * perCode + i] == NoSymbol;
        if (!empty)
            continue;
        KeySym both[2] = {symbols[next], symbols[next]};
        XChangeKeyboardMapping(display, code, 2, both, 1);
        ++next;
    }
    XFree(map);
    XSync(display, False);
    EXPECT_EQ(symbols.size(), next) << "unused keys for the characters of " << text;
}


bool IsOrange(unsigned long p)
{
    const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
    return p != ~0ul && r > 200 && g > 130 && g < 210 && b < 90;
}

bool IsLight(unsigned long p)
{
    const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
    return p != ~0ul && r > 200 && g > 200 && b > 180;
}
} // namespace

namespace
{
// The peers a world's folder recorded (its pids file: "<peer> <pid>" lines).
std::vector<std::pair<std::string, pid_t>> RecordedPeers(const std::string& world)
{
    std::vector<std::pair<std::string, pid_t>> peers;
    std::istringstream lines(ReadText(world + "/pids"));
    std::string peer;
    long pid = 0;
    while (lines >> peer >> pid)
        if (pid > 1)
            peers.emplace_back(peer, pid_t(pid));
    return peers;
}

// Whether a process runs (a zombie, which no parent reaped yet, has ended).
bool ProcessRuns(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// What the run command has printed so far, read while it runs: the thread
// that reads its pipe appends, the test looks for a line.
class RunOutput
{
public:
    // Runs the command, taking its output as it comes, and returns its exit
    // status (-1 when it did not exit). Each read takes what the pipe holds:
    // a read that waited for a full buffer would hold back a line the test
    // waits for until the command had printed more (a player in the window
    // prints little between its screens), and the test would wait on with it.
    // The command's shell runs in a process group of its own, which a test
    // that gives up on the run can end whole (EndWhole); a command that
    // begins with exec makes its program the shell's process (Signal).
    int Run(const std::string& command)
    {
        int out[2];
        if (pipe(out) != 0)
            return -1;
        const char* text = command.c_str();
        const pid_t child = fork();
        if (child < 0)
        {
            close(out[0]);
            close(out[1]);
            return -1;
        }
        if (child == 0)
        {
            setpgid(0, 0);
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execl("/bin/sh", "sh", "-c", text, (char*)nullptr);
            _exit(127);
        }
        close(out[1]);
        m_Pid = child;
        char buffer[4096];
        for (;;)
        {
            const ssize_t n = read(out[0], buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            Append(buffer, size_t(n));
        }
        close(out[0]);
        int result = 0;
        while (waitpid(child, &result, 0) < 0 && errno == EINTR)
        {
        }
        return WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    }
    // A signal to the command's own process, once it has started.
    bool Signal(int signal)
    {
        const pid_t pid = m_Pid;
        return pid > 0 && kill(pid, signal) == 0;
    }
    pid_t Pid() const { return m_Pid; }
    // Kills every process of the command's group (a run that did not end).
    void EndWhole()
    {
        const pid_t pid = m_Pid;
        if (pid > 0)
            killpg(pid, SIGKILL);
    }
    void Append(const char* bytes, size_t size)
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Text.append(bytes, size);
    }
    bool Has(const std::string& line)
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Text.find(line + "\n") != std::string::npos;
    }
    std::string Text()
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Text;
    }
    // What a wait that did not end saw: whether the line came, the pixel,
    // and the output's last part.
    std::string Seen(const std::string& line, unsigned long pixel)
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        char colour[16];
        std::snprintf(colour, sizeof(colour), "%06lx", pixel & 0xFFFFFF);
        return std::string(m_Text.find(line + "\n") != std::string::npos ? "the line came" : "no line") + " \"" + line +
               "\", pixel " + colour + "; the output's end:\n" + m_Text.substr(m_Text.size() > 6000 ? m_Text.size() - 6000 : 0);
    }

private:
    std::mutex m_Lock;
    std::string m_Text;
    std::atomic<pid_t> m_Pid{0};
};

// A command run by RunOutput on a thread of its own, which the test waits
// for a bounded time: a run that does not end by then is killed whole, and
// the wait says so.
class BackgroundRun
{
public:
    explicit BackgroundRun(const std::string& command)
        : m_Thread(
              [this, command]()
              {
                  m_Status = printed.Run(command);
                  m_Ended = true;
              })
    {
    }
    ~BackgroundRun()
    {
        if (m_Thread.joinable())
            Join(0);
    }
    // True when the command ended within the seconds given.
    bool Join(double seconds)
    {
        const auto start = std::chrono::steady_clock::now();
        while (!m_Ended && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool ended = m_Ended;
        // Killed again until it has ended: a command only just forked may
        // not have its process group yet.
        while (!m_Ended)
        {
            printed.EndWhole();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_Thread.join();
        return ended;
    }
    int ExitStatus() const { return m_Status; }
    RunOutput printed;

private:
    std::atomic<bool> m_Ended{false};
    std::atomic<int> m_Status{-1};
    std::thread m_Thread;
};

// The role screen's line once it is placed and set up: its taps may follow.
// A light panel where the role screen has its own is not the sign: on a
// loaded machine one is up seconds before the role screen's scripts start,
// and a click on the name entry then is lost with the keys typed after it.
const char* const kRoleScreenReady = "RoleCreationScreen: ready for input";

// The milliseconds between the characters xdotool types (see their use).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int kTypingDelayMs = 600;
#else
const int kTypingDelayMs = 200;
#endif
} // namespace

// A person plays with the README's command, `scripts/run -window`, on a
// display of its own: the command starts the world's peers (in a world
// folder of the test's own, KORVA_WORLD_DIR; its build is the one under
// test, KORVA_RUN_BUILT) and opens the game's window. The person clicks the
// title's start, clicks the account and password entries of the launch
// scene and types into them with the keyboard (Return closes each entry),
// clicks log in, types a role name and creates the role; home comes up.
// The window closed, the command has stopped every peer it started. The
// typed texts reached the platform, never the output.
TEST(Window, APersonClicksAndTypesThroughTheLogInInTheWindowOfTheRunCommand)
{
    VirtualDisplay server;
    ASSERT_TRUE(server.Ready()) << "Xvfb (installed by scripts/bootstrap) did not start";
    const std::string folder = MakeTempFolder("korva-window-run-");
    const std::string worldFolder = folder + "/World";
    RunOutput printed;
    int status = -1;
    std::thread run(
        [&]()
        {
            const std::string command = "DISPLAY=" + server.Name() + " KORVA_WORLD_DIR=" + worldFolder + " KORVA_BUILD_DIR=" +
                                        KORVA_BUILD_DIR + " KORVA_BUNDLE_PATH=" + KORVA_GAME_BUNDLE +
                                        " KORVA_RUN_BUILT=1 KORVA_AUDIO_OUTPUT=none " + KORVA_SOURCE_DIR +
                                        "/scripts/run -window -frames 18000 2>&1";
            status = printed.Run(command);
        });
    Display* display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(nullptr, display);
    Window window = 0;
    EXPECT_TRUE(WaitFor([&]() { return (window = FindWindowNamed(display, "Korva Player")) != 0; }));
    // The window is up once the command's world has started: the peers it
    // recorded, and an account of that world's platform for the person.
    const std::vector<std::pair<std::string, pid_t>> peers = RecordedPeers(worldFolder);
    WriteTextFile(folder + "/password", "pw-Window-7\n");
    const bool registered = std::system((std::string(KORVA_PYTHON) + " " + std::string(KORVA_SOURCE_DIR) + "/Tools/Peers/world.py account --world " +
                                         worldFolder + " --protocol " + KORVA_PROTOCOL_JSON + " winnie " + folder +
                                         "/password > /dev/null")
                                            .c_str()) == 0;
    EXPECT_TRUE(registered);
    bool roleScreen = false, mainScene = false;
    if (window && registered)
    {
        // The title's start button, then the launch scene's log-in button.
        EXPECT_TRUE(WaitFor([&]() { return IsOrange(WindowPixel(display, window, 320, 680)); }));
        EXPECT_TRUE(WaitFor(
            [&]()
            {
                Click(display, window, 320, 680);
                return IsOrange(WindowPixel(display, window, 320, 780));
            }));
        Click(display, window, 320, 360);
        Type(display, window, "winnie");
        PressKey(display, window, XK_Return, 0);
        Click(display, window, 320, 460);
        Type(display, window, "pw-Window-8");
        PressKey(display, window, XK_BackSpace, 0);
        Type(display, window, "7");
        PressKey(display, window, XK_Return, 0);
        Click(display, window, 320, 780);
        // Role creation, once the screen says it takes taps: its light panel
        // high up, where the main scene is dark.
        roleScreen = WaitFor([&]() { return printed.Has(kRoleScreenReady) && IsLight(WindowPixel(display, window, 320, 230)); });
        EXPECT_TRUE(roleScreen) << printed.Seen(kRoleScreenReady, WindowPixel(display, window, 320, 230));
        // A person waits for the screen to settle: while the screen stack's
        // transition runs, its overlay takes the taps, and an overlay that
        // lasts 0.8 s dims the screen with its waiting sign. So the panel
        // must stay light for a second (twenty looks) before the name entry
        // is clicked.
        int steady = 0;
        EXPECT_TRUE(WaitFor([&]() { return (steady = IsLight(WindowPixel(display, window, 320, 230)) ? steady + 1 : 0) >= 20; }));
        // The role's name is typed at once after the click on its entry.
        ClickAndType(display, window, 320, 360, "Winna");
        PressKey(display, window, XK_Return, 0);
        // Create is clicked until it is gone; the main scene's home then
        // shows the first guide's dialogs to the new player (a window's world
        // is guided), each left by its Continue, or the world's notice,
        // closed by its button, and then its light main menu panel at the
        // top, its dark backdrop where the role's panel was and its feature
        // buttons below.
        mainScene = WaitFor(
            [&]()
            {
                if (IsOrange(WindowPixel(display, window, 320, 680)))
                    Click(display, window, 320, 680);
                // Home's notice of the world is closed by its button.
                if (IsOrange(WindowPixel(display, window, 320, 610)))
                    Click(display, window, 320, 610);
                // A guide's dialog goes on by its Continue.
                if (IsOrange(WindowPixel(display, window, 320, 806)))
                    Click(display, window, 320, 806);
                return !IsLight(WindowPixel(display, window, 320, 230)) && IsLight(WindowPixel(display, window, 320, 20)) &&
                       IsOrange(WindowPixel(display, window, 240, 300)) && !IsOrange(WindowPixel(display, window, 320, 680));
            });
        EXPECT_TRUE(mainScene);
    }
    if (window)
    {
        XEvent close = {};
        close.xclient.type = ClientMessage;
        close.xclient.window = window;
        close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        XSendEvent(display, window, False, NoEventMask, &close);
        XFlush(display);
    }
    run.join();
    XCloseDisplay(display);
    const std::string output = printed.Text();
    EXPECT_EQ(0, status) << output;
    // Every peer of the world (the game server, the payment platform, the
    // pages, the ad events and the social network) was started by the
    // command and is stopped now that the window has closed.
    EXPECT_EQ(5u, peers.size()) << ReadText(worldFolder + "/pids");
    for (const auto& peer : peers)
        EXPECT_FALSE(ProcessRuns(peer.second)) << peer.first << " " << peer.second << " still runs";
    EXPECT_NE(0, access((worldFolder + "/pids").c_str(), F_OK)) << "the pids file is gone with the peers";
    // Whatever failed above, nothing of the world is left running.
    StopWorldPeers(worldFolder);
    EXPECT_TRUE(LinesInOrder(output, {"world: a new world in " + worldFolder, "TitleScreen: start tapped", "LoginScreen: account log-in",
                                      "LoginScreen: account answer code 0", "account: player information code 1",
                                      "RoleCreationScreen: role sent", "RoleCreationScreen: role created",
                                      "LoadingScreen: done, data version"}))
        << output;
    EXPECT_NE(std::string::npos, ReadText(worldFolder + "/game_server/players.json").find("\"Winna\""))
        << ReadText(worldFolder + "/game_server/players.json");
    EXPECT_EQ(std::string::npos, output.find("pw-Window")) << output;
}

// A person who reads Hebrew, and one who reads Japanese, play the bundle of
// their locale in the window of the run command and type their role's name
// in their own script: xdotool types it as the X server's keyboard does
// (through the test extension, each character on a key of the person's
// keymap, set before typing), the window's input method turns the keys into the characters, the name entry
// takes them, and the world records the role under that name.
TEST(Window, APersonTypesARoleNameInHebrewOrJapaneseAndTheWorldRecordsIt)
{
    ASSERT_EQ(0, std::system("command -v xdotool > /dev/null")) << "xdotool (installed by scripts/bootstrap) is missing";
    struct Case
    {
        const char* locale;
        const char* name;
    };
    const Case cases[] = {
        {"he", "\xd7\x93\xd7\xa0\xd7\x94"},         // Dana in Hebrew letters
        {"ja", "\xe3\x81\x95\xe3\x81\x8f\xe3\x82\x89"}, // Sakura in hiragana
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.locale);
        VirtualDisplay server;
        ASSERT_TRUE(server.Ready()) << "Xvfb (installed by scripts/bootstrap) did not start";
        const std::string folder = MakeTempFolder((std::string("korva-window-typing-") + c.locale + "-").c_str());
        const std::string worldFolder = folder + "/World";
        RunOutput printed;
        int status = -1;
        std::thread run(
            [&]()
            {
                const std::string command = "DISPLAY=" + server.Name() + " KORVA_WORLD_DIR=" + worldFolder +
                                            " KORVA_BUILD_DIR=" + KORVA_BUILD_DIR + " KORVA_RUN_BUILT=1 KORVA_AUDIO_OUTPUT=none " +
                                            KORVA_SOURCE_DIR + "/scripts/run -window -locale " + c.locale +
                                            " -frames 18000 2>&1";
                status = printed.Run(command);
            });
        Display* display = XOpenDisplay(server.Name().c_str());
        ASSERT_NE(nullptr, display);
        Window window = 0;
        EXPECT_TRUE(WaitFor([&]() { return (window = FindWindowNamed(display, "Korva Player")) != 0; }));
        WriteTextFile(folder + "/password", "pw-Window-7\n");
        const bool registered =
            std::system((std::string(KORVA_PYTHON) + " " + std::string(KORVA_SOURCE_DIR) + "/Tools/Peers/world.py account --world " + worldFolder +
                         " --protocol " + KORVA_PROTOCOL_JSON + " winnie " + folder + "/password > /dev/null")
                            .c_str()) == 0;
        EXPECT_TRUE(registered);
        const std::string players = worldFolder + "/game_server/players.json";
        bool recorded = false;
        if (window && registered)
        {
            EXPECT_TRUE(WaitFor([&]() { return IsOrange(WindowPixel(display, window, 320, 680)); }));
            EXPECT_TRUE(WaitFor(
                [&]()
                {
                    Click(display, window, 320, 680);
                    return IsOrange(WindowPixel(display, window, 320, 780));
                }));
            Click(display, window, 320, 360);
            Type(display, window, "winnie");
            PressKey(display, window, XK_Return, 0);
            Click(display, window, 320, 460);
            Type(display, window, "pw-Window-7");
            PressKey(display, window, XK_Return, 0);
            Click(display, window, 320, 780);
            EXPECT_TRUE(WaitFor([&]() { return printed.Has(kRoleScreenReady) && IsLight(WindowPixel(display, window, 320, 230)); }))
                << printed.Seen(kRoleScreenReady, WindowPixel(display, window, 320, 230));
            int steady = 0;
            EXPECT_TRUE(WaitFor([&]() { return (steady = IsLight(WindowPixel(display, window, 320, 230)) ? steady + 1 : 0) >= 20; }));
            Click(display, window, 320, 360);
            // The Japanese screen offers a name drawn from its lists: the
            // person clears it first.
            for (int i = 0; i < 16; ++i)
                PressKey(display, window, XK_BackSpace, 0);
            // The keys go where the pointer is (the server's focus follows
            // it): over the window, then the name, then Return. xdotool
            // binds each character in turn to the same spare key, and the
            // player reads a key through the map it has when its frame takes
            // the event: the characters come further apart than a frame of
            // a loaded machine's player, so that each key is read before the
            // next character takes it; a sanitized build's player draws its
            // frames several times slower and gets them further apart still.
            const std::string xdotool = "DISPLAY=" + server.Name() + " xdotool";
            MapKeysForText(display, c.name);
            EXPECT_EQ(0, std::system((xdotool + " mousemove --window " + std::to_string(window) + " 320 360").c_str()));
            EXPECT_EQ(0, std::system((xdotool + " type --delay " + std::to_string(kTypingDelayMs) + " '" + c.name + "'").c_str()));
            EXPECT_EQ(0, std::system((xdotool + " key Return").c_str()));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Create, clicked until the world has the role.
            recorded = WaitFor(
                [&]()
                {
                    if (IsOrange(WindowPixel(display, window, 225, 680)))
                        Click(display, window, 225, 680);
                    return ReadText(players).find(std::string("\"") + c.name + "\"") != std::string::npos;
                });
            // The world records the role before it answers: the window is
            // closed once the player has the answer and its role panel has
            // gone for the next screen.
            EXPECT_TRUE(recorded && WaitFor([&]() { return !IsLight(WindowPixel(display, window, 320, 230)); }));
        }
        if (window)
        {
            XEvent close = {};
            close.xclient.type = ClientMessage;
            close.xclient.window = window;
            close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            close.xclient.format = 32;
            close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
            XSendEvent(display, window, False, NoEventMask, &close);
            XFlush(display);
        }
        run.join();
        XCloseDisplay(display);
        StopWorldPeers(worldFolder);
        const std::string output = printed.Text();
        EXPECT_EQ(0, status) << output;
        EXPECT_TRUE(recorded) << ReadText(players) << output.substr(output.size() > 6000 ? output.size() - 6000 : 0);
        EXPECT_TRUE(LinesInOrder(output, {"RoleCreationScreen: role sent", "RoleCreationScreen: role created"})) << output;
    }
}

namespace
{
// The player the tests run (as RunPlayer picks it).
std::string TestPlayer()
{
#ifdef KORVA_AOT_PLAYER_EXE
    return TestPlayerIsFullAot() ? KORVA_AOT_PLAYER_EXE : KORVA_PLAYER_EXE;
#else
    return KORVA_PLAYER_EXE;
#endif
}
} // namespace

// Another client takes the window away: it destroys the window, or has the
// server close the player's connection, while the window shows the frames
// or the moment it is mapped, before the player has made its EGL surface
// (the driver crashed making the surface of a destroyed window, and a start
// whose connection had gone failed to start the graphics). The run notices
// and ends as a closed window ends it, saying why, well within its ticks; a
// run that went on drawing into the window's lost connection would spin in
// the driver's swap for ever.
TEST(Window, ARunWhoseWindowGoesAwayEndsAsWhenItIsClosed)
{
    struct Case
    {
        const char* how;
        bool killClient;
        bool atMapping;
        const char* line;
    };
    const Case cases[] = {
        {"destroyed", false, false, "-> the window was destroyed on the X11 display; the run ends"},
        {"client killed", true, false, "-> the connection to the X11 display was lost; the run ends"},
        {"destroyed as it is mapped", false, true, "-> the window was destroyed on the X11 display; the run ends"},
        {"client killed as it is mapped", true, true, "-> the connection to the X11 display was lost; the run ends"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        VirtualDisplay server;
        ASSERT_TRUE(server.Ready()) << "Xvfb (installed by scripts/bootstrap) did not start";
        Display* display = XOpenDisplay(server.Name().c_str());
        ASSERT_NE(nullptr, display);
        // The root's notices of its children, taken before the player starts.
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
        BackgroundRun run("exec env DISPLAY=" + server.Name() + " KORVA_BUNDLE_PATH=" + KORVA_SAMPLE_BUNDLE + " " +
                          TestPlayer() + " -window -frames 1800 2>&1");
        Window window = 0;
        if (c.atMapping)
        {
            // The window the moment the server maps it, looked for every
            // millisecond.
            for (int tries = 0; tries < 120000 && !window; ++tries)
            {
                while (!window && XPending(display) > 0)
                {
                    XEvent event;
                    XNextEvent(display, &event);
                    if (event.type == MapNotify)
                        window = event.xmap.window;
                }
                if (!window)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_NE(0u, window) << run.printed.Text();
        }
        else
        {
            EXPECT_TRUE(WaitFor([&]() { return (window = FindWindowNamed(display, "Korva Player")) != 0; }));
            // The window shows the level's frames before it goes.
            EXPECT_TRUE(WaitFor([&]() { return IsSky(PixelAboveCube(display, window, 640, 960)); }));
        }
        if (window)
        {
            const XErrorHandler previous = XSetErrorHandler(&IgnoreXError);
            if (c.killClient)
                XKillClient(display, window);
            else
                XDestroyWindow(display, window);
            XSync(display, False);
            XSetErrorHandler(previous);
        }
        const bool ended = run.Join(60);
        XCloseDisplay(display);
        const std::string output = run.printed.Text();
        EXPECT_TRUE(ended) << "the run went on after its window went away:\n" << output;
        EXPECT_EQ(0, run.ExitStatus()) << output;
        EXPECT_TRUE(LinesInOrder(output, {c.line, "-> applicationWillTerminate()"})) << output;
        EXPECT_EQ(std::string::npos, output.find("after 1800 display-link ticks")) << output;
    }
}

// The player process below the process with this pid (0 while there is
// none): the command's child, or its child's (the road's player), whose
// name begins "KorvaPlayer".
pid_t PlayerBelow(pid_t ancestor)
{
    std::vector<std::pair<pid_t, pid_t>> parents; // pid, parent
    std::vector<pid_t> players;
    if (DIR* proc = opendir("/proc"))
    {
        while (dirent* entry = readdir(proc))
        {
            if (!std::isdigit((unsigned char)entry->d_name[0]))
                continue;
            const std::string stat = ReadText(std::string("/proc/") + entry->d_name + "/stat");
            const size_t open = stat.find('('), close = stat.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size())
                continue;
            const pid_t pid = pid_t(std::atoi(entry->d_name));
            parents.emplace_back(pid, pid_t(std::atoi(stat.c_str() + stat.find(' ', close + 3) + 1)));
            if (stat.compare(open + 1, 11, "KorvaPlayer") == 0)
                players.push_back(pid);
        }
        closedir(proc);
    }
    for (pid_t player : players)
        for (pid_t pid = player, depth = 0; pid > 1 && depth < 64; ++depth)
        {
            const auto found = std::find_if(parents.begin(), parents.end(),
                                            [&](const std::pair<pid_t, pid_t>& p) { return p.first == pid; });
            if (found == parents.end())
                break;
            pid = found->second;
            if (pid == ancestor)
                return player;
        }
    return 0;
}

// A build folder of the test's own for the headless road of the README's
// command, which writes its road and takes its road lock there: the
// build's player, protocol table, game data and bundle, linked.
std::string RoadBuildFolder(const std::string& folder)
{
    const std::string build = folder + "/build";
    mkdir(build.c_str(), 0700);
    for (const char* name : {"Classes", "Generated", "GameData", "GameBundle", "CMakeCache.txt"})
        if (symlink((std::string(KORVA_BUILD_DIR) + "/" + name).c_str(), (build + "/" + name).c_str()) != 0)
            ADD_FAILURE() << "cannot link " << name << " into " << build;
    return build;
}

// A person's run of the README's command is ended with a signal sent to the
// command alone (SIGTERM, as a service manager or a test harness stops it;
// SIGINT): the player's run ends at its next frame through the application's
// end, the command exits with the signal's status, and every peer of the
// world it started is stopped, with no player left running. Three rounds:
// SIGTERM once the window's frames show, which the player answers at its
// next frame; SIGINT the moment the window's player process is there,
// before it has taken the signal (bash starts a background command with
// SIGINT ignored, and a Ctrl-C that early was lost: the run went on); and
// SIGTERM to the headless road (the command with no options), once its
// player is under way: the command ran the road in the foreground and held
// the signal until the whole road had ended.
TEST(Window, ASIGTERMToTheRunCommandEndsTheWindowsRunAndStopsItsPeers)
{
    VirtualDisplay server;
    ASSERT_TRUE(server.Ready()) << "Xvfb (installed by scripts/bootstrap) did not start";
    enum Moment
    {
        kFramesShow,
        kPlayerStarts,
        kRoadPlays
    };
    const struct
    {
        int signal;
        Moment moment;
        int status;
        const char* name;
    } rounds[] = {{SIGTERM, kFramesShow, 143, "SIGTERM while the frames show"},
                  {SIGINT, kPlayerStarts, 130, "SIGINT as the player starts"},
                  {SIGTERM, kRoadPlays, 143, "SIGTERM while the headless road plays"}};
    for (const auto& round : rounds)
    {
        SCOPED_TRACE(round.name);
        const std::string folder = MakeTempFolder("korva-window-term-");
        const std::string worldFolder = folder + "/World";
        const bool road = round.moment == kRoadPlays;
        const std::string build = road ? RoadBuildFolder(folder) : std::string(KORVA_BUILD_DIR);
        BackgroundRun run("exec env DISPLAY=" + server.Name() + " KORVA_WORLD_DIR=" + worldFolder +
                          " KORVA_BUILD_DIR=" + build + " KORVA_BUNDLE_PATH=" + KORVA_GAME_BUNDLE +
                          " KORVA_RUN_BUILT=1 KORVA_AUDIO_OUTPUT=none " + KORVA_SOURCE_DIR + "/scripts/run" +
                          (road ? "" : " -window -frames 18000") + " 2>&1");
        std::vector<std::pair<std::string, pid_t>> peers;
        pid_t player = 0;
        if (round.moment == kPlayerStarts)
        {
            // Looked for every millisecond (for two minutes at most): the
            // player takes SIGINT some tens of milliseconds after it starts.
            const auto start = std::chrono::steady_clock::now();
            while (!player && std::chrono::steady_clock::now() - start < std::chrono::minutes(2))
            {
                player = run.printed.Pid() > 0 ? PlayerBelow(run.printed.Pid()) : 0;
                if (!player)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_NE(0, player) << run.printed.Text();
            peers = RecordedPeers(worldFolder);
        }
        else if (road)
        {
            // The road's player is under way: it has launched (and taken
            // the signals) and printed so to the road's log.
            EXPECT_TRUE(WaitFor([&]() {
                return ReadText(build + "/Road/player.log").find("-> applicationDidBecomeActive()") !=
                       std::string::npos;
            })) << run.printed.Text();
            player = run.printed.Pid() > 0 ? PlayerBelow(run.printed.Pid()) : 0;
            peers = RecordedPeers(worldFolder);
        }
        else
        {
            Display* display = XOpenDisplay(server.Name().c_str());
            ASSERT_NE(nullptr, display);
            Window window = 0;
            EXPECT_TRUE(WaitFor([&]() { return (window = FindWindowNamed(display, "Korva Player")) != 0; }));
            peers = RecordedPeers(worldFolder);
            player = run.printed.Pid() > 0 ? PlayerBelow(run.printed.Pid()) : 0;
            // The run is under way: its frames show in the window.
            EXPECT_TRUE(window && WaitFor([&]() { return IsOrange(WindowPixel(display, window, 320, 680)); }));
            XCloseDisplay(display);
        }
        EXPECT_TRUE(run.printed.Signal(round.signal));
        const bool ended = run.Join(60);
        const std::string output = run.printed.Text();
        EXPECT_TRUE(ended) << "the run went on after the signal:\n" << output;
        EXPECT_EQ(round.status, run.ExitStatus()) << output;
        if (round.moment == kFramesShow)
        {
            EXPECT_TRUE(LinesInOrder(output, {"-> SIGTERM received; the run ends", "-> applicationWillTerminate()"}))
                << output;
        }
        if (road)
        {
            // The road handed the signal on to its player, which ended
            // through the application's end.
            const std::string log = ReadText(build + "/Road/player.log");
            EXPECT_TRUE(LinesInOrder(log, {"-> SIGTERM received; the run ends", "-> applicationWillTerminate()"}))
                << log;
            EXPECT_TRUE(LinesInOrder(output, {"road: SIGTERM received; the road ends"})) << output;
        }
        EXPECT_NE(0, player);
        if (player)
            EXPECT_FALSE(ProcessRuns(player)) << "the player " << player << " still runs";
        EXPECT_EQ(5u, peers.size()) << ReadText(worldFolder + "/pids");
        for (const auto& peer : peers)
            EXPECT_FALSE(ProcessRuns(peer.second)) << peer.first << " " << peer.second << " still runs";
        EXPECT_NE(0, access((worldFolder + "/pids").c_str(), F_OK)) << "the pids file is gone with the peers";
        // Whatever failed above, nothing of the world is left running.
        StopWorldPeers(worldFolder);
    }
}
