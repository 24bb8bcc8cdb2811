/*
 * Reads version texts as runs of digits and compares them number by number to fill one
 * process-wide set of flags. Until DetectOSVersion runs, OSVersion returns every flag false; a
 * null or empty system version gives the same result.
 */
#include "Classes/OSVersion.h"

#include <cctype>

namespace
{
OSVersionFlags s_Flags;

// Reads the next number of a version text; false at the end.
bool NextPart(const char*& p, unsigned long& value)
{
    while (*p && !std::isdigit((unsigned char)*p))
        ++p;
    if (!*p)
        return false;
    value = 0;
    while (std::isdigit((unsigned char)*p))
        value = value * 10 + unsigned(*p++ - '0');
    return true;
}
} // namespace

int CompareVersionStrings(const char* a, const char* b)
{
    const char* pa = a ? a : "";
    const char* pb = b ? b : "";
    for (;;)
    {
        unsigned long va = 0, vb = 0;
        bool ha = NextPart(pa, va);
        bool hb = NextPart(pb, vb);
        // A finished text keeps yielding 0, so "6" against "6.0" stays equal until both end, while
        // "6.1.3" against "6.0" is settled at 1 over 0.
        if (!ha && !hb)
            return 0;
        if (va != vb)
            return va < vb ? -1 : 1;
    }
}

const OSVersionFlags& OSVersion()
{
    return s_Flags;
}

void DetectOSVersion(const char* systemVersion)
{
    // A flag is true unless the system version compares lower.
    s_Flags.atLeast42 = CompareVersionStrings(systemVersion, "4.2") >= 0;
    s_Flags.atLeast43 = CompareVersionStrings(systemVersion, "4.3") >= 0;
    s_Flags.atLeast50 = CompareVersionStrings(systemVersion, "5.0") >= 0;
    s_Flags.atLeast60 = CompareVersionStrings(systemVersion, "6.0") >= 0;
    s_Flags.atLeast70 = CompareVersionStrings(systemVersion, "7.0") >= 0;
}
