#pragma once

// The platform's system log: one line per call on standard error, prefixed
// with the process name and id.
void SystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The platform's system name and version ("Linux", "6.1.0").
const char* PlatformSystemName();
const char* PlatformSystemVersion();
