#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"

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
