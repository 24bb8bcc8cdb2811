#pragma once

#include <cstdint>
#include <string>

// The device as the platform describes it: its model, identifiers, network
// state, file attributes and vibration. On this machine the answers come from
// the system (uname, the machine id, the network interfaces, extended
// attributes); the model and the advertising manager can be set by
// configuration (the environment) or by tests.

// The system control texts the shell reads; only "hw.machine" is known. The
// model is KORVA_DEVICE_MODEL when it is set, else the machine's hardware
// name. False for an unknown name.
bool PlatformSysctlString(const char* name, std::string* out);
// The number of processors the machine has ("hw.ncpu"); at least 1.
int PlatformSysctlProcessorCount();

// The device object's texts: "name" (the host name), "systemName" and
// "systemVersion" (the kernel's). False when the device does not answer.
bool PlatformDeviceStringProperty(const char* selector, std::string* out);

// The vendor identifier: the machine id as an upper-case UUID text. False
// when the machine has none.
bool PlatformVendorIdentifier(std::string* out);

// The advertising manager. There is none unless configuration gives one:
// KORVA_ADVERTISING_ID (with KORVA_ADVERTISING_TRACKING=1 to allow
// tracking), or a test through SetPlatformAdvertisingManager.
struct PlatformAdvertisingManager
{
    std::string advertisingIdentifier;
    bool advertisingTrackingEnabled = false;
};
// Null when the framework is missing.
const PlatformAdvertisingManager* PlatformAdvertisingSharedManager();
// Installs (or with null removes) the manager that later calls see.
void SetPlatformAdvertisingManager(const PlatformAdvertisingManager* manager);

// The hardware address of a network interface; false when there is no such
// interface or it has no 6-byte address.
bool PlatformInterfaceHardwareAddress(const char* interfaceName, uint8_t address[6]);

// Reachability flags of the default route, in the platform's bits.
enum
{
    kReachabilityReachable = 1 << 1,
    kReachabilityConnectionRequired = 1 << 2,
    kReachabilityIsWWAN = 1 << 18
};
// Flags from the network interfaces: reachable when an interface other than
// loopback is up and running with an address; the carrier-network bit when
// such an interface is a mobile-broadband one ("wwan*"). False when the
// interfaces cannot be read.
bool PlatformReachabilityFlags(uint32_t* flags);

// Extended attributes of files, in the user namespace this system allows.
// 0 on success, -1 on failure (errno set), like the system calls.
int PlatformSetFileAttribute(const char* path, const char* name, const void* value, size_t size);
int PlatformRemoveFileAttribute(const char* path, const char* name);
// The attribute's size, or -1 when it is missing.
long PlatformGetFileAttribute(const char* path, const char* name, void* value, size_t size);

// Plays a system sound. The machine has no vibration motor: the request is
// counted and logged so a run shows that it happened.
void PlatformPlaySystemSound(unsigned soundId);
unsigned long PlatformSystemSoundCount(unsigned soundId);
