#include "Platform/Input/ScriptedInput.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
bool ParseFloat(const std::string& text, float* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text.c_str(), &end);
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

bool ParseInt(const std::string& text, long min, long max, int* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < min || v > max)
        return false;
    *out = int(v);
    return true;
}

bool TouchPhase(const std::string& word, InputEvent::Type* type)
{
    static const struct
    {
        const char* name;
        InputEvent::Type type;
    } kPhases[] = {{"began", InputEvent::kTouchBegan},           {"moved", InputEvent::kTouchMoved},
                   {"stationary", InputEvent::kTouchStationary}, {"ended", InputEvent::kTouchEnded},
                   {"cancelled", InputEvent::kTouchCancelled},   {"lost", InputEvent::kTouchLost}};
    for (const auto& p : kPhases)
        if (word == p.name)
        {
            *type = p.type;
            return true;
        }
    return false;
}

// The text of a keyboard text line: what follows the one space or tab after
// its third word (or `words`-th), with "\n" and "\\" unescaped; false for
// another escape.
bool KeyboardText(const std::string& line, std::string* text, int words = 3)
{
    size_t at = 0;
    for (int word = 0; word < words; ++word)
    {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
    }
    text->clear();
    if (at == std::string::npos)
        return true;
    for (size_t i = at + 1; i < line.size(); ++i)
    {
        if (line[i] != '\\')
        {
            *text += line[i];
            continue;
        }
        if (++i == line.size() || (line[i] != 'n' && line[i] != '\\'))
            return false;
        *text += line[i] == 'n' ? '\n' : '\\';
    }
    return true;
}

// One line, split at spaces and tabs; false with the reason.
bool ParseLine(const std::string& line, const std::vector<std::string>& w, int* frame, InputEvent* e,
               std::string* reason)
{
    if (!ParseInt(w[0], 1, 2147483647, frame))
    {
        *reason = "the frame must be a whole number from 1, not '" + w[0] + "'";
        return false;
    }
    if (w.size() < 2)
    {
        *reason = "an event is missing after the frame";
        return false;
    }
    const std::string& kind = w[1];
    if (kind == "touch")
    {
        if (w.size() < 4 || !ParseInt(w[2], 0, 1000000, &e->finger) || !TouchPhase(w[3], &e->type))
        {
            *reason = "a touch is '<frame> touch <finger> <phase> <x> <y>' with a phase of began, moved, "
                      "stationary, ended, cancelled or lost";
            return false;
        }
        if (e->type == InputEvent::kTouchLost)
        {
            if (w.size() != 4)
            {
                *reason = "a lost touch has no position";
                return false;
            }
            return true;
        }
        if (w.size() != 6 || !ParseFloat(w[4], &e->x) || !ParseFloat(w[5], &e->y))
        {
            *reason = "a touch needs a position <x> <y> in pixels";
            return false;
        }
        return true;
    }
    if (kind == "key")
    {
        // Some key names are two words ("left shift"): the name is every
        // word between "key" and the last one.
        if (w.size() < 4 || (w.back() != "down" && w.back() != "up"))
        {
            *reason = "a key is '<frame> key <name> down|up'";
            return false;
        }
        e->type = w.back() == "down" ? InputEvent::kKeyDown : InputEvent::kKeyUp;
        e->key = w[2];
        for (size_t i = 3; i + 1 < w.size(); ++i)
            e->key += " " + w[i];
        return true;
    }
    if (kind == "accel")
    {
        e->type = InputEvent::kAcceleration;
        if (w.size() != 5 || !ParseFloat(w[2], &e->x) || !ParseFloat(w[3], &e->y) || !ParseFloat(w[4], &e->z))
        {
            *reason = "an accelerometer sample is '<frame> accel <x> <y> <z>'";
            return false;
        }
        return true;
    }
    if (kind == "keyboard")
    {
        if (w.size() >= 3 && w[2] == "text")
        {
            e->type = InputEvent::kKeyboardText;
            if (!KeyboardText(line, &e->text))
            {
                *reason = "a keyboard text escapes only a line break (\\n) and a backslash (\\\\)";
                return false;
            }
            return true;
        }
        if (w.size() != 3 || (w[2] != "done" && w[2] != "cancel"))
        {
            *reason = "the keyboard is '<frame> keyboard text <text>' or '<frame> keyboard done|cancel'";
            return false;
        }
        e->type = w[2] == "done" ? InputEvent::kKeyboardDone : InputEvent::kKeyboardCancel;
        return true;
    }
    if (kind == "page")
    {
        if (w.size() >= 4 && w[2] == "answer")
        {
            e->type = InputEvent::kPageAnswer;
            e->key = w[3];
            if (!KeyboardText(line, &e->text, 4))
            {
                *reason = "a page answer escapes only a line break (\\n) and a backslash (\\\\)";
                return false;
            }
            return true;
        }
        if (w.size() != 4 || w[2] != "navigate")
        {
            *reason = "a page line is '<frame> page answer <script> <result>' or '<frame> page navigate <address>'";
            return false;
        }
        e->type = InputEvent::kPageNavigate;
        e->text = w[3];
        return true;
    }
    if (kind == "quit")
    {
        if (w.size() != 2)
        {
            *reason = "a quit is '<frame> quit'";
            return false;
        }
        e->type = InputEvent::kQuit;
        return true;
    }
    if (kind == "wait" || kind == "when")
    {
        e->type = kind == "wait" ? InputEvent::kWait : InputEvent::kWhen;
        if (!KeyboardText(line, &e->text, 2) || e->text.find('\n') != std::string::npos ||
            e->text.find_first_not_of(" \t") == std::string::npos)
        {
            *reason = "a " + kind + " is '<frame> " + kind + " <text>' with a text of one line (a backslash escaped as \\\\)";
            return false;
        }
        return true;
    }
    if (kind == "screenshot")
    {
        if (w.size() != 3)
        {
            *reason = "a screenshot is '<frame> screenshot <path>' (a path without spaces)";
            return false;
        }
        e->type = InputEvent::kScreenshot;
        e->text = w[2];
        return true;
    }
    *reason = "unknown event '" + kind + "' (touch, key, accel, keyboard, page, screenshot, wait, when or quit)";
    return false;
}
} // namespace

bool ScriptedInput::Load(const std::string& path, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        *error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str(), path, error);
}

bool ScriptedInput::Parse(const std::string& text, const std::string& name, std::string* error)
{
    std::multimap<int, InputEvent> events;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty() || w[0][0] == '#')
            continue;
        int frame = 0;
        InputEvent event;
        std::string reason;
        if (!ParseLine(line, w, &frame, &event, &reason))
        {
            *error = name + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
        events.emplace(frame, event);
    }
    m_Events.swap(events);
    m_Delay = 0;
    m_HasWaits = false;
    m_WindowPassed = true;
    for (const auto& event : m_Events)
        m_HasWaits = m_HasWaits || event.second.type == InputEvent::kWait || event.second.type == InputEvent::kWhen;
    std::lock_guard<std::mutex> lock(m_OutputLock);
    m_Output.clear();
    return true;
}

void ScriptedInput::NoteOutput(const char* text)
{
    if (!text)
        return;
    std::lock_guard<std::mutex> lock(m_OutputLock);
    m_Output += text;
    // Only what a wait may still look for is kept: a long stretch of output
    // between two taps keeps its last part.
    if (m_Output.size() > kOutputKept)
        m_Output.erase(0, m_Output.size() - kOutputKept / 2);
}

bool ScriptedInput::OutputHolds(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_OutputLock);
    return m_Output.find(text) != std::string::npos;
}

std::vector<InputEvent> ScriptedInput::TakeNextFrameUpTo(int frame)
{
    std::vector<InputEvent> result;
    // The waits that are due: each passes once its text was printed since
    // the first acting event after the previous wait or when; one that has
    // not yet holds every later event, whose frames then count from the
    // frame the wait passes. A when at the front passes as soon as its text
    // was printed in that same window, and at its frame at the latest: the
    // later events' frames then count from the frame it passed, so that the
    // first of them comes now. (Frames and delays are summed in 64 bits: a
    // frame near the largest one and a delay do not overflow.)
    const auto due = [this, frame](int named) { return int64_t(named) + m_Delay <= frame; };
    while (!m_Events.empty())
    {
        const int named = m_Events.begin()->first;
        const InputEvent& gate = m_Events.begin()->second;
        if (gate.type == InputEvent::kWhen)
        {
            const bool printed = OutputHolds(gate.text);
            if (!printed && !due(named))
                return result;
            if (printed)
                m_Delay = int(std::min<int64_t>(m_Delay, int64_t(frame) - named));
        }
        else if (gate.type == InputEvent::kWait && due(named))
        {
            if (!OutputHolds(gate.text))
            {
                m_Delay = frame - named;
                return result;
            }
            m_Delay = std::max(m_Delay, frame - named);
        }
        else
            break;
        m_Events.erase(m_Events.begin());
        m_WindowPassed = true;
    }
    if (m_Events.empty() || !due(m_Events.begin()->first))
        return result;
    // One named frame's events, up to a wait or when among them.
    const int named = m_Events.begin()->first;
    auto it = m_Events.begin();
    bool acting = false;
    while (it != m_Events.end() && it->first == named && it->second.type != InputEvent::kWait &&
           it->second.type != InputEvent::kWhen)
    {
        acting = acting || (it->second.type != InputEvent::kScreenshot && it->second.type != InputEvent::kQuit);
        result.push_back(it->second);
        it = m_Events.erase(it);
    }
    // A wait looks at what the input before it caused: the output before
    // the first acting event after the previous wait is no longer looked at
    // (a tap repeated until it lands keeps what its first try caused).
    if (acting && m_HasWaits && m_WindowPassed)
    {
        m_WindowPassed = false;
        std::lock_guard<std::mutex> lock(m_OutputLock);
        m_Output.clear();
    }
    return result;
}

ScriptedInput& MainScriptedInput()
{
    static ScriptedInput s_Input;
    return s_Input;
}
