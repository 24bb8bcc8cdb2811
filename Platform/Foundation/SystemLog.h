#pragma once

#include <string>

// The platform's system log: one line per call on standard error, prefixed
// with the process name and id.
void SystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The platform's system name and version ("Linux", "6.1.0").
const char* PlatformSystemName();
const char* PlatformSystemVersion();
// The platform's machine (hardware model) name ("x86_64").
const char* PlatformMachineName();
// The user's first preferred language as the environment gives it (the
// first entry of LANGUAGE, else LC_ALL, LC_MESSAGES or LANG, as "en_GB" or
// "pt-BR"); empty when none is set.
std::string PlatformPreferredLanguage();
