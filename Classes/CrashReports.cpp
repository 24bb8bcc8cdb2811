#include "Classes/CrashReports.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
const char kMagicLine[] = "KorvaCrashReport 1";

bool CheckedPath(const std::string& name, std::string* path)
{
    if (!IsCrashReportName(name))
    {
        ConsolePrint("CrashReporter: '%s' is not the name of a report in the crash-report folder\n", name.c_str());
        return false;
    }
    *path = CrashReportsFolder() + "/" + name;
    return true;
}
} // namespace

std::string CrashReportsFolder()
{
    return GetApplicationCachesFolder() + "/CrashReports";
}

bool IsCrashReportName(const std::string& name)
{
    return IsPlainFileName(name) && name.find(':') == std::string::npos;
}

std::vector<std::string> ListCrashReports()
{
    std::set<std::string> entries;
    ListDirectory(CrashReportsFolder(), entries);
    std::vector<std::string> names;
    for (const std::string& entry : entries)
    {
        const size_t slash = entry.find_last_of('/');
        names.push_back(slash == std::string::npos ? entry : entry.substr(slash + 1));
    }
    return names;
}

bool DecodeCrashReport(const std::string& bytes, DecodedCrashReport* report)
{
    std::istringstream in(bytes);
    std::string line;
    if (!std::getline(in, line) || line != kMagicLine)
        return false;
    DecodedCrashReport decoded;
    while (std::getline(in, line) && !line.empty())
    {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            return false;
        if (line.compare(0, colon, "Time") == 0)
        {
            char* end = nullptr;
            decoded.time = std::strtod(line.c_str() + colon + 2, &end);
            if (end == line.c_str() + colon + 2 || !std::isfinite(decoded.time))
                return false;
            decoded.hasTime = true;
        }
    }
    std::ostringstream rest;
    rest << in.rdbuf();
    decoded.text = rest.str();
    *report = decoded;
    return true;
}

bool ReadCrashReport(const std::string& name, double* time, std::string* text)
{
    std::string path;
    if (!CheckedPath(name, &path))
        return false;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    DecodedCrashReport report;
    if (file)
        bytes << file.rdbuf();
    if (!file || !DecodeCrashReport(bytes.str(), &report))
    {
        ConsolePrint("CrashReporter: failed to init crash report\n");
        return false;
    }
    *text = report.text;
    *time = report.hasTime ? std::trunc(report.time) : 0.0;
    return true;
}

bool RemoveCrashReport(const std::string& name)
{
    std::string path;
    if (!CheckedPath(name, &path))
        return false;
    return std::remove(path.c_str()) == 0;
}
