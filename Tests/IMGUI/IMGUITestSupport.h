#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/IMGUI/DrawGUITexture.h"

// Collects the log lines emitted while it lives.
class LogLines
{
public:
    LogLines();
    ~LogLines();
    bool Has(const std::string& part) const;
    void Clear() { lines.clear(); }
    std::vector<std::string> lines;
};

// A 4 x 4 grid of GUI texture vertices as text, a row a line:
// "x,y@u,v" per vertex.
std::string DumpGUIGrid(const GUITextureVertex* grid);
