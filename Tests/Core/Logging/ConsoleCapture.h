/*
 * Records formatted console lines so that tests can inspect their level and text. The constructor
 * sets the shared statics before it installs Hook, which formats each call and appends the result
 * under the current object's mutex. Lines and Text return copies taken under the same lock. The
 * current object is one static pointer, so a second live capture takes over the lines of the
 * first.
 */
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"

// Collects console output through the console hook for the lifetime of the
// object. Lines may come from any thread. The hook's result decides whether
// the line also reaches standard output (1) or not (anything else).
class ConsoleCapture
{
public:
    struct Line
    {
        int level;
        std::string text;
    };

    explicit ConsoleCapture(int hookResult = 0)
    {
        s_Current = this;
        s_HookResult = hookResult;
        SetConsoleHook(&ConsoleCapture::Hook);
    }
    ~ConsoleCapture()
    {
        SetConsoleHook(nullptr);
        s_Current = nullptr;
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::vector<Line> Lines()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Lines;
    }

    std::string Text()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::string all;
        for (const Line& line : m_Lines)
            all += line.text;
        return all;
    }

    bool Contains(const std::string& part) { return Text().find(part) != std::string::npos; }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines.clear();
    }

private:
    static int Hook(int level, const char* format, va_list args)
    {
        va_list sizing;
        // Measuring consumes the list, so it runs on a copy and args stays usable for the second
        // pass.
        va_copy(sizing, args);
        int length = std::vsnprintf(nullptr, 0, format, sizing);
        va_end(sizing);
        std::string text(length > 0 ? (size_t)length : 0, '\0');
        // The size includes the terminator, which lands on the string's own final null. A failed
        // measurement leaves an empty string.
        std::vsnprintf(&text[0], text.size() + 1, format, args);
        ConsoleCapture* current = s_Current;
        if (current)
        {
            std::lock_guard<std::mutex> lock(current->m_Mutex);
            current->m_Lines.push_back(Line{level, text});
        }
        return s_HookResult;
    }

    std::mutex m_Mutex;
    std::vector<Line> m_Lines;
    static inline std::atomic<ConsoleCapture*> s_Current{nullptr};
    static inline std::atomic<int> s_HookResult{0};
};
