#pragma once

// Whether the system version is at least each of the versions that gate
// shell behaviour. Set once at process entry.
struct OSVersionFlags
{
    bool atLeast42 = false;
    bool atLeast43 = false;
    bool atLeast50 = false;
    bool atLeast60 = false;
    bool atLeast70 = false;
};

const OSVersionFlags& OSVersion();
// Sets the flags from a system version text.
void DetectOSVersion(const char* systemVersion);
// Numeric comparison of dotted version texts ("4.10" is later than "4.2");
// missing parts count as 0 and any non-digit separates parts. Returns -1, 0
// or 1.
int CompareVersionStrings(const char* a, const char* b);
