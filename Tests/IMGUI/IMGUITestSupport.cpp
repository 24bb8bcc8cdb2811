/*
 * Catches log lines through the logging observer and prints a vertex grid as text that tests can
 * compare in one string.
 */
#include "Tests/IMGUI/IMGUITestSupport.h"

#include <sstream>

namespace
{
// The observer captures nothing, so it finds the collector through this pointer. Keep one LogLines
// alive at a time: a later one takes the lines over, and its end removes the observer.
LogLines* s_Active = nullptr;
}

LogLines::LogLines()
{
    s_Active = this;
    SetLogEntryObserver([](const char* text, int, const char*, int, int, int, int)
                        { if (s_Active) s_Active->lines.push_back(text ? text : ""); });
}

LogLines::~LogLines()
{
    SetLogEntryObserver(nullptr);
    s_Active = nullptr;
}

bool LogLines::Has(const std::string& part) const
{
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

std::string DumpGUIGrid(const GUITextureVertex* grid)
{
    std::ostringstream dump;
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            // Row first: row 2, column 1 is vertex 9.
            const GUITextureVertex& p = grid[4 * row + col];
            dump << p.x << "," << p.y << "@" << p.u << "," << p.v << (col < 3 ? " " : "");
        }
        dump << "\n";
    }
    return dump.str();
}
