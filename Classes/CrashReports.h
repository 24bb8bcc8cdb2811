#pragma once

#include <string>
#include <vector>

// Crash reports left by earlier runs: one file per report in the folder
// "CrashReports" of the caches folder, identified by its file name.
//
// A report file is text: the line "KorvaCrashReport 1", then header lines
// "Name: value" up to an empty line, then the report's body. The header
// "Timestamp" holds the crash time in seconds since 1970 (a decimal
// number); a report without it has none. Its plain-text rendering is
// everything after the first line.
std::string CrashReportsFolder();

// The file names in the folder in the order the file system lists them;
// none when the folder is missing or unreadable.
std::vector<std::string> ListCrashReports();

// Decodes the named report: its text, and its timestamp in whole seconds
// (0 without one). A report that cannot be read or decoded prints
// "CrashReporter: failed to init crash report\n" and leaves both outputs as
// they were. A name that is not a plain file name (empty, ".", "..", or
// holding a '/') reads nothing, so a script cannot reach outside the folder.
bool ReadCrashReport(const std::string& name, double* time, std::string* text);

// Deletes the named report; false when it could not be removed or the name
// is not a plain file name.
bool RemoveCrashReport(const std::string& name);

// Whether the data is a report in the format above; the decoded parts.
bool DecodeCrashReport(const std::string& data, double* time, std::string* text);
