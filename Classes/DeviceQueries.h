#pragma once

#include <string>

// The device queries and switches behind the engine's system information:
// model and generation, identifiers, names, screen density, render size,
// language, reachability, the no-backup flag, standard folders, processor
// count, version range, the monotonic clock, the idle timer and vibration.
// Answers are worked out once and cached; a missing platform feature gives
// an empty or default answer, never an error.

const std::string& QueryHardwareModel();
const std::string& GetHardwareModel();
// The generation code of a model text (0 when it is not a known device).
int DeviceGenerationFromModel(const std::string& model);
// The generation of this device; a non-zero answer is cached.
int QueryDeviceGeneration();
bool IsIPhoneModel();

// The unique id: the MD5 of the "en0" hardware address before system 7.0,
// else (or when there is none) the vendor id, else the advertising id.
const std::string& QueryDeviceUniqueId();
// The unique id that a hardware address gives: the MD5 of its upper-case
// "%02X:...:%02X" text, as 32 lower-case hexadecimal digits.
std::string UniqueIdFromHardwareAddress(const unsigned char address[6]);
// The MD5 digest of a text as 32 lower-case hexadecimal digits.
std::string Md5Hex(const std::string& text);
void LoadVendorIdentifier();
const std::string& QueryVendorIdentifier();
// Reads the advertising id on every call when there is a manager.
const std::string& QueryAdvertisingId();
const std::string& GetAdvertisingIdText();
// The manager's answer, or the last stored one (initially false).
bool QueryAdvertisingTrackingEnabled();

const std::string& QueryDeviceName();
const std::string& QuerySystemName();
const std::string& QuerySystemVersion();

// Dots per inch: 160 on a phone or player, 130 on a tablet (167 for
// generation 15), times the screen scale.
float ScreenDpiForModel(const std::string& model, int generation, float scale);
float QueryScreenDpi();
// The rendering surface's size for a target-resolution setting on a screen
// of the given size and a device of the given generation.
void TargetRenderSizeFor(int targetResolution, int generation, unsigned screenW, unsigned screenH, unsigned* width,
                         unsigned* height);
// The size for the player's setting on the main display.
void QueryTargetRenderSize(unsigned* width, unsigned* height);
// Passes a new screen size to the screen manager.
void SetScreenSize(int width, int height);

int QuerySystemLanguage();
// 0 none, 1 carrier network, 2 local network, from the reachability flags.
int ReachabilityFromFlags(bool flagsRead, unsigned flags);
int QueryNetworkReachability();
int ApplyNoBackupFlag(const char* path);
int RemoveNoBackupFlag(const char* path);

// The platform's search-path directories in the user domain (9 documents,
// 5 library, 13 caches); empty for any other.
std::string GetSearchPathDirectory(int directory);
std::string GetDocumentsPath();
std::string GetLibraryPath();
std::string GetCachesPath();
const std::string& GetAppBundlePath();

int SysctlProcessorCount();
// Whether the system version is at least low and below high.
bool IsSystemVersionInRange(const char* low, const char* high);
bool VersionInRange(const char* version, const char* low, const char* high);
bool GetScreenCanDarken();
void SetScreenCanDarken(bool flag);
// Plays the vibration system sound (4095).
void Vibrate();
