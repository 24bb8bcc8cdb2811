#pragma once

#include <gtest/gtest.h>

#include <string>

// Collects what the engine prints to the console (either stream) while it
// lives, so tests can look for the log lines they expect.
class StreamCapture
{
public:
    StreamCapture()
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    ~StreamCapture()
    {
        if (!m_Done)
            Text();
    }
    // Stops capturing and returns both streams' text.
    std::string Text()
    {
        if (!m_Done)
        {
            m_Text = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
            m_Done = true;
        }
        return m_Text;
    }

private:
    bool m_Done = false;
    std::string m_Text;
};

inline int CountOccurrences(const std::string& text, const std::string& word)
{
    int count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}
