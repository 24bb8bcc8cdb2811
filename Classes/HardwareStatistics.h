#pragma once

#include <string>

class WWW;

// The one-time hardware statistics report: a form-encoded POST describing
// the device to the statistics endpoint's "/HWStats.cgi", at most once per
// installation (the "StatsDone" preference), never in batch or automated runs.

// Where the report goes and the text its hash is keyed with, both settings
// of the application's Info.plist. Without an endpoint or a hash text no
// report is made.
struct HardwareStatisticsSettings
{
    std::string endpoint; // scheme and host, e.g. "https://stats.example"
    std::string hashText;
};
HardwareStatisticsSettings ReadHardwareStatisticsSettings();

// The values the report describes the device with.
struct HardwareStatisticsValues
{
    std::string os, cpu, gfxname, gfxvendor, gfxversion, gfxdriver, appId;
    int cpucount = 0, ram = 0, vram = 0;
    std::string screen, uuid, model, adid, adtrack, korva, build;
    unsigned flags = 0;
};
HardwareStatisticsValues CollectHardwareStatisticsValues();

// The GPU version text without the driver text (and the character before
// it) when the driver text occurs in it at a position of 2 or more.
std::string StripDriverFromVersion(const std::string& version, const std::string& driver);
// Spaces become '+'; control and non-ASCII bytes and the characters
// @&;:<=>?"'/\!#%+ become '%' and two lower-case hex digits.
std::string URLEncodeStatsValue(const std::string& text);
// MD5 of hashText, uuid, os, cpu, gfxname, gfxvendor and gfxversion, in hex.
std::string HardwareStatisticsHash(const std::string& hashText, const HardwareStatisticsValues& values);
std::string HardwareStatisticsForm(const HardwareStatisticsValues& values, const std::string& hash);

// Sends the report when it is due; the started request goes into holder.
void SendHardwareStatistics(WWW** holder, const HardwareStatisticsSettings& settings);
// The player's start-up step and its clean-up (the holder is process-wide).
void StartHardwareStatistics();
void ReleaseHardwareStatistics();
