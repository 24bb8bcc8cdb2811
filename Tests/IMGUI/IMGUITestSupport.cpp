#include "Tests/IMGUI/IMGUITestSupport.h"

namespace
{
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
