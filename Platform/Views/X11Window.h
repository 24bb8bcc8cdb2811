#pragma once

#include <string>

// The window of a run for a person (-window): one X11 window of the main
// screen's pixel size that shows the main screen's presented frames through
// EGL on the same X11 display. Its pointer and key events go to the input
// source; closing it ends the run loop, and so does its going away (see
// X11WindowIsUsable). Main thread only.

// Opens the display named by DISPLAY and maps the window; false, with the
// reason, when there is no display to open.
bool OpenX11Window(unsigned width, unsigned height, const char* title, std::string* error);
bool IsX11WindowOpen();
// The X11 display (a Display*) and window of the open window.
void* X11WindowDisplay();
unsigned long X11WindowHandle();
// Closes the window and the display connection.
void CloseX11Window();
// Handles the window's pending events (one run-loop turn's worth).
void PumpX11WindowEvents();
// False once the window is gone: destroyed on the display by another client
// (the server's notice of it, or an X error naming it), or the display's
// connection lost. The first time the window is found gone, the console
// says why and the main run loop stops, as when the window is closed; no
// X11 call is made on the display after that. The question looks at what
// the server has sent without waiting, so a connection that closed since
// the last turn's events is found here.
bool X11WindowIsUsable();
// Holds the display while the window's surface is made: the server carries
// out no other client's request (a destroy of the window, a kill of this
// connection) until ReleaseX11Window; this connection's own requests go on.
// True while the window is there; false, holding nothing, once it has gone
// (found as X11WindowIsUsable finds it, with its console line, the run
// ending as for a later loss).
bool HoldX11Window();
void ReleaseX11Window();
// The input source's key name for an X11 key symbol name ("Escape" ->
// "escape", "Left" -> "left", "KP_Enter" -> "enter"); empty for keys the
// engine does not name.
std::string KeyNameForX11Keysym(const char* keysymName);
// The text a key press types into an entry from X11's Latin-1 look-up, as
// UTF-8; control characters type nothing.
std::string TypedTextForX11(const char* latin1, int count);
// The text a key press types from the input method's UTF-8 look-up: whole
// characters only, control characters and malformed bytes dropped.
std::string TypedTextForX11Utf8(const char* utf8, int count);
// True while the window has an input method and context (its typed text is
// any the server's keyboard and input method produce), false when the
// server has none and only Latin-1 can be typed.
bool X11WindowHasInputMethod();
