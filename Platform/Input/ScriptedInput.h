#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Input/InputSource.h"

// The scripted input of a headless run (the player's -input option): a text
// file of lines "<frame> <event> ...", where <frame> is the player-loop frame
// (1 is the first) before which the event arrives:
//
//   <frame> touch <finger> began|moved|stationary|ended|cancelled <x> <y>
//   <frame> touch <finger> lost
//   <frame> key <key name> down|up
//   <frame> accel <x> <y> <z>
//   <frame> keyboard text <text>
//   <frame> keyboard done|cancel
//   <frame> page answer <script> <result>
//   <frame> page navigate <address>
//   <frame> screenshot <path>
//   <frame> wait <text>
//   <frame> when <text>
//   <frame> quit
//
// Positions are main-screen pixels from the top left, accelerations in g.
// A keyboard text is everything after the one space that follows "text"
// (spaces kept, "\n" a line break, "\\" a backslash) and replaces the text
// of the on-screen keyboard that is up; done and cancel press its buttons.
// Page lines drive the page of the front-most visible web view: its script
// <script> (one word) evaluates to <result> (the rest of the line, escaped
// as a keyboard text) from then on, or it navigates to <address> as a link
// tap would.
// "lost" makes the platform stop reporting the finger without an end. Empty
// lines and lines starting with '#' are skipped; events of one frame keep
// their file order. The player's first two frames run before any input is
// read; the events of a frame that ran without a read arrive at the next
// reads, one named frame per read, so that each frame's events still close
// a touch frame of their own (a press and the slide that follows it never
// merge into one press where the finger ended up).
// A screenshot writes the frame presented last as a PNG file. A wait holds
// the events after it until a console line holding <text> (everything
// after the one space that follows "wait", escaped as a keyboard text) was
// printed since the first touch, key, keyboard or page event taken after
// the previous wait or when (or the start): while it holds, the later
// events' frames count from the frame it passes, so that an input file's
// taps wait for the answers they need however slowly they come. A when
// brings the events after it forward: as soon as a console line holding
// <text> (escaped as a wait's) was printed in the same window, the later
// events' frames count from the frame it passes, so that the first of them
// comes at that read; without the line it passes at its own frame
// (counted as the events before it count theirs) and nothing moves. A tap
// comes as soon as the game says it is ready for it, then, and its named
// frame is the latest it comes. A quit ends the run as its frame limit
// does.
class ScriptedInput
{
public:
    // False with "<path>:<line>: <reason>" for a file that cannot be read or
    // a malformed line; nothing is loaded then.
    bool Load(const std::string& path, std::string* error);
    bool Parse(const std::string& text, const std::string& name, std::string* error);
    // The events of the earliest frame not taken yet, when that frame is at
    // most `frame`; none otherwise. A later frame's events wait for a later
    // call even when they are due too.
    std::vector<InputEvent> TakeNextFrameUpTo(int frame);
    bool Empty() const { return m_Events.empty(); }
    // Whether the loaded input holds a wait or a when (the console's lines
    // then go to NoteOutput).
    bool HasWaits() const { return m_HasWaits; }
    // Frames the waits held the events so far, less the frames the whens
    // brought them forward.
    int Delay() const { return m_Delay; }
    // A console text the waits and whens look for; safe from any thread.
    void NoteOutput(const char* text);

private:
    bool OutputHolds(const std::string& text);

    static const size_t kOutputKept = 1 << 20;
    std::multimap<int, InputEvent> m_Events;
    int m_Delay = 0;
    bool m_HasWaits = false;
    // Set until the first acting event after a wait passed (or the start).
    bool m_WindowPassed = true;
    std::mutex m_OutputLock;
    std::string m_Output;
};

// The scripted input of this process (empty unless -input named a file).
ScriptedInput& MainScriptedInput();
