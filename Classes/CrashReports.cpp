#include "Classes/CrashReports.h"

#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Classes/ScreenManagerIPhone.h"

namespace
{
const char kReportMagic[] = "KorvaCrashReport 1";
const char kTimestampHeader[] = "Timestamp:";

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string ReportPath(const std::string& name)
{
    return CrashReportsFolder() + "/" + name;
}
} // namespace

std::string CrashReportsFolder()
{
    return GetCachesFolder() + "/CrashReports";
}

std::vector<std::string> ListCrashReports()
{
    std::vector<std::string> names;
    DIR* folder = opendir(CrashReportsFolder().c_str());
    if (!folder)
        return names;
    while (dirent* entry = readdir(folder))
    {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(folder);
    return names;
}

bool DecodeCrashReport(const std::string& data, double* time, std::string* text)
{
    const size_t firstLineEnd = data.find('\n');
    std::string firstLine = data.substr(0, firstLineEnd);
    if (!firstLine.empty() && firstLine.back() == '\r')
        firstLine.pop_back();
    if (firstLine != kReportMagic)
        return false;
    const std::string rest = firstLineEnd == std::string::npos ? std::string() : data.substr(firstLineEnd + 1);
    double seconds = 0;
    std::istringstream lines(rest);
    std::string line;
    while (std::getline(lines, line) && !line.empty() && line != "\r")
    {
        if (line.compare(0, sizeof(kTimestampHeader) - 1, kTimestampHeader) != 0)
            continue;
        char* end = nullptr;
        const char* value = line.c_str() + sizeof(kTimestampHeader) - 1;
        const double parsed = std::strtod(value, &end);
        if (end == value || !std::isfinite(parsed))
            return false;
        seconds = parsed;
    }
    *time = std::trunc(seconds);
    *text = rest;
    return true;
}

bool ReadCrashReport(const std::string& name, double* time, std::string* text)
{
    std::string data;
    bool read = false;
    if (IsPlainFileName(name))
    {
        std::ifstream file(ReportPath(name), std::ios::binary);
        if (file)
        {
            std::ostringstream content;
            content << file.rdbuf();
            data = content.str();
            read = true;
        }
    }
    double decodedTime = 0;
    std::string decodedText;
    if (!read || !DecodeCrashReport(data, &decodedTime, &decodedText))
    {
        std::printf("CrashReporter: failed to init crash report\n");
        std::fflush(stdout);
        return false;
    }
    *time = decodedTime;
    *text = decodedText;
    return true;
}

bool RemoveCrashReport(const std::string& name)
{
    return IsPlainFileName(name) && unlink(ReportPath(name).c_str()) == 0;
}
