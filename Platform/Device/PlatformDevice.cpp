/*
 * Answers questions about the machine from system calls, files under /etc and /sys, and
 * environment variables. The functions returning bool write their result only just before
 * returning true, so on false the caller's value is unchanged. The advertising manager and the
 * system sound counters are the state kept between calls, and s_DeviceMutex guards both. The
 * environment is consulted for the advertising manager on the first request, unless one was set or
 * removed before that.
 */
#include "Platform/Device/PlatformDevice.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "Platform/Foundation/SystemLog.h"

namespace
{
std::mutex s_DeviceMutex;
// True once the environment has been read or a manager has been set; the environment is not
// consulted for it again.
bool s_AdvertisingConfigured = false;
// Kept apart from the manager itself, because a manager with an empty identifier still counts as
// present.
bool s_HasAdvertisingManager = false;
PlatformAdvertisingManager s_AdvertisingManager;
std::map<unsigned, unsigned long> s_SystemSounds;

// Extended attributes that scripts and the shell name without a namespace go
// into the user one, the only one an unprivileged process may write.
std::string AttributeName(const char* name)
{
    // "note" becomes "user.note". The name must not be null.
    return std::string("user.") + name;
}
} // namespace

bool PlatformSysctlString(const char* name, std::string* out)
{
    if (!name || std::strcmp(name, "hw.machine") != 0)
        return false;
    // A variable that is set but empty still counts and gives an empty model.
    if (const char* model = std::getenv("KORVA_DEVICE_MODEL"))
    {
        *out = model;
        return true;
    }
    *out = PlatformMachineName();
    return true;
}

int PlatformSysctlProcessorCount()
{
    // Counts configured processors, including those offline. sysconf returns -1 on failure, which
    // becomes 1.
    long n = sysconf(_SC_NPROCESSORS_CONF);
    return n > 0 ? int(n) : 1;
}

bool PlatformDeviceStringProperty(const char* selector, std::string* out)
{
    if (!selector)
        return false;
    if (std::strcmp(selector, "name") == 0)
    {
        char host[256] = {};
        // The last byte is held back and stays zero, because gethostname need not terminate a name
        // it had to cut.
        if (gethostname(host, sizeof(host) - 1) != 0)
            return false;
        *out = host;
        return true;
    }
    if (std::strcmp(selector, "systemName") == 0)
    {
        *out = PlatformSystemName();
        return true;
    }
    if (std::strcmp(selector, "systemVersion") == 0)
    {
        *out = PlatformSystemVersion();
        return true;
    }
    return false;
}

bool PlatformVendorIdentifier(std::string* out)
{
    std::ifstream file("/etc/machine-id");
    std::string id;
    // Reading with >> takes the first word without its line end, so the length test sees only the
    // digits.
    if (!(file >> id) || id.size() != 32)
        return false;
    std::string uuid;
    for (size_t i = 0; i < id.size(); ++i)
    {
        // Dashes before digits 8, 12, 16 and 20 give the 8-4-4-4-12 grouping.
        if (i == 8 || i == 12 || i == 16 || i == 20)
            uuid += '-';
        const char c = id[i];
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        uuid += char(std::toupper(static_cast<unsigned char>(c)));
    }
    *out = uuid;
    return true;
}

// The pointer leads to this file's own object: the caller must not free it, and a later
// SetPlatformAdvertisingManager changes what it shows.
const PlatformAdvertisingManager* PlatformAdvertisingSharedManager()
{
    std::lock_guard<std::mutex> lock(s_DeviceMutex);
    if (!s_AdvertisingConfigured)
    {
        s_AdvertisingConfigured = true;
        if (const char* id = std::getenv("KORVA_ADVERTISING_ID"))
        {
            s_HasAdvertisingManager = true;
            s_AdvertisingManager.advertisingIdentifier = id;
            const char* tracking = std::getenv("KORVA_ADVERTISING_TRACKING");
            // Only the exact text "1" allows tracking; an unset variable or "true" does not.
            s_AdvertisingManager.advertisingTrackingEnabled = tracking && std::strcmp(tracking, "1") == 0;
        }
    }
    return s_HasAdvertisingManager ? &s_AdvertisingManager : nullptr;
}

void SetPlatformAdvertisingManager(const PlatformAdvertisingManager* manager)
{
    std::lock_guard<std::mutex> lock(s_DeviceMutex);
    // Set even for null, so a removed manager is not brought back from the environment.
    s_AdvertisingConfigured = true;
    s_HasAdvertisingManager = manager != nullptr;
    s_AdvertisingManager = manager ? *manager : PlatformAdvertisingManager();
}

bool PlatformInterfaceHardwareAddress(const char* interfaceName, uint8_t address[6])
{
    // The name becomes part of a path below, so names that would lead out of the interface folder
    // are refused.
    if (!interfaceName || !*interfaceName || std::strchr(interfaceName, '/') || std::strcmp(interfaceName, "..") == 0)
        return false;
    std::ifstream file(std::string("/sys/class/net/") + interfaceName + "/address");
    std::string text;
    if (!(file >> text))
        return false;
    unsigned b[6];
    char tail;
    // The trailing %c detects extra text: an address longer than six bytes matches a seventh item
    // and is refused, as is a shorter one.
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        address[i] = uint8_t(b[i]);
    return true;
}

bool PlatformReachabilityFlags(uint32_t* flags)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    uint32_t result = 0;
    for (ifaddrs* it = list; it; it = it->ifa_next)
    {
        // An interface can be listed without an address, so the pointer is tested before the
        // family is read.
        if (!it->ifa_addr || (it->ifa_flags & IFF_LOOPBACK) || !(it->ifa_flags & IFF_UP) ||
            !(it->ifa_flags & IFF_RUNNING))
            continue;
        const int family = it->ifa_addr->sa_family;
        // Linux also lists a link-level entry for an interface; without this test one with no IP
        // address would count as reachable.
        if (family != AF_INET && family != AF_INET6)
            continue;
        result |= kReachabilityReachable;
        if (std::strncmp(it->ifa_name, "wwan", 4) == 0)
            result |= kReachabilityIsWWAN;
    }
    freeifaddrs(list);
    *flags = result;
    return true;
}

int PlatformSetFileAttribute(const char* path, const char* name, const void* value, size_t size)
{
    // Flags of 0 create the attribute or replace an existing one.
    return setxattr(path, AttributeName(name).c_str(), value, size, 0) == 0 ? 0 : -1;
}

int PlatformRemoveFileAttribute(const char* path, const char* name)
{
    return removexattr(path, AttributeName(name).c_str()) == 0 ? 0 : -1;
}

long PlatformGetFileAttribute(const char* path, const char* name, void* value, size_t size)
{
    // A size of 0 asks only for the attribute's length and writes nothing.
    ssize_t n = getxattr(path, AttributeName(name).c_str(), value, size);
    return n < 0 ? -1 : long(n);
}

void PlatformPlaySystemSound(unsigned soundId)
{
    {
        // The inner block releases the mutex before the log call.
        std::lock_guard<std::mutex> lock(s_DeviceMutex);
        ++s_SystemSounds[soundId];
    }
    SystemLog("system sound %u played", soundId);
}

unsigned long PlatformSystemSoundCount(unsigned soundId)
{
    std::lock_guard<std::mutex> lock(s_DeviceMutex);
    // Uses find, so that asking about a sound does not add an entry for it.
    auto it = s_SystemSounds.find(soundId);
    return it == s_SystemSounds.end() ? 0 : it->second;
}
