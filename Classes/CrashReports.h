#pragma once

#include <string>
#include <vector>

// Crash reports that the crash reporter wrote on an earlier run, as files in
// the caches folder's "CrashReports" folder; a report is named by its file
// name. Names come from scripts: only a single plain name inside the folder
// is accepted ("..", paths and addresses are refused with an error line).

std::string CrashReportsFolder();
// The folder's entries; none when the folder is missing.
std::vector<std::string> ListCrashReports();
// False (with the error printed) when the name is refused or the report is
// missing or cannot be decoded; time and text are then left as they were.
bool ReadCrashReport(const std::string& name, double* time, std::string* text);
bool RemoveCrashReport(const std::string& name);
// Whether a name from a script names a file directly inside the folder.
bool IsCrashReportName(const std::string& name);

// The crash-report component: a stored report is a text file whose first
// line is "KorvaCrashReport 1", then header lines "Key: value" (a "Time"
// line gives the seconds since 1970), an empty line and the report text.
struct DecodedCrashReport
{
    bool hasTime = false;
    double time = 0;
    std::string text;
};
bool DecodeCrashReport(const std::string& bytes, DecodedCrashReport* report);
