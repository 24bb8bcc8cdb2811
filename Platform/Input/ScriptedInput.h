#pragma once

#include <map>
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
//
// Positions are main-screen pixels from the top left, accelerations in g.
// "lost" makes the platform stop reporting the finger without an end. Empty
// lines and lines starting with '#' are skipped; events of one frame keep
// their file order. The first frame runs before any input is read, so events
// of frames 1 and 2 all arrive before frame 2.
class ScriptedInput
{
public:
    // False with "<path>:<line>: <reason>" for a file that cannot be read or
    // a malformed line; nothing is loaded then.
    bool Load(const std::string& path, std::string* error);
    bool Parse(const std::string& text, const std::string& name, std::string* error);
    // The events of every frame up to and including `frame` not taken yet.
    std::vector<InputEvent> TakeEventsUpTo(int frame);
    bool Empty() const { return m_Events.empty(); }

private:
    std::multimap<int, InputEvent> m_Events;
};

// The scripted input of this process (empty unless -input named a file).
ScriptedInput& MainScriptedInput();
