/*
 * Answers which IPv4 addresses this device has, holds the default service hosts as process-wide
 * strings, and times one ICMP echo over plain BSD sockets. GetLocalIP asks the routing table first
 * and falls back on the interface list of GetIPAddresses. HavePublicAddress passes that same list
 * on to IsLastAddressPublic and IsPublicAddress. A ping goes from PingTime::Measure through
 * BuildEchoRequest and InternetChecksum to the socket, and its result is read back under the
 * object's mutex. The host settings have no lock of their own.
 */
#include "Runtime/Networking/NetworkUtility.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
std::string s_LocalAddressProbe = "192.0.2.1";
std::string s_DefaultConnectionTesterHost;
std::string s_DefaultFacilitatorHost;
std::string s_DefaultProxyHost;
} // namespace

void SetDefaultFacilitatorHost(const char* host)
{
    // Null is stored as an empty string, since a std::string must not be assigned a null pointer.
    s_DefaultFacilitatorHost = host ? host : "";
}

const char* GetDefaultFacilitatorHost()
{
    // The pointer belongs to the stored string and holds only until the next call of the setter,
    // so a caller that keeps the host must copy it.
    return s_DefaultFacilitatorHost.c_str();
}

void SetDefaultProxyHost(const char* host)
{
    s_DefaultProxyHost = host ? host : "";
}

const char* GetDefaultProxyHost()
{
    return s_DefaultProxyHost.c_str();
}

void SetDefaultConnectionTesterHost(const char* host)
{
    s_DefaultConnectionTesterHost = host ? host : "";
}

const char* GetDefaultConnectionTesterHost()
{
    return s_DefaultConnectionTesterHost.c_str();
}

void SetLocalAddressProbe(const char* dottedAddress)
{
    s_LocalAddressProbe = dottedAddress ? dottedAddress : "";
}

const char* GetLocalAddressProbe()
{
    return s_LocalAddressProbe.c_str();
}

std::string GetLocalIP()
{
    const std::string fallback = "0.0.0.0";
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0)
    {
        perror("GetLocalIP: Error setting socket");
        return fallback;
    }
    sockaddr_in probe;
    std::memset(&probe, 0, sizeof probe);
    probe.sin_family = AF_INET;
    probe.sin_port = htons(80);
    inet_pton(AF_INET, s_LocalAddressProbe.c_str(), &probe.sin_addr);
    bool failed = false;
    sockaddr_in own;
    socklen_t ownSize = sizeof own;
    if (connect(sock, (sockaddr*)&probe, sizeof probe) < 0)
    {
        perror("GetLocalIP: Error during connect");
        failed = true;
    }
    else if (getsockname(sock, (sockaddr*)&own, &ownSize) < 0)
    {
        perror("GetLocalIP: Error using getsockname");
        failed = true;
    }
    // Both outcomes pass through this close, so the socket is released before the fallback runs.
    // After it, own is read only when getsockname has filled it.
    close(sock);
    if (failed)
    {
        IPAddressList list;
        return GetIPAddresses(list) > 0 ? std::string(list[0]) : fallback;
    }
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &own.sin_addr, text, sizeof text);
    return text;
}

int GetIPAddresses(IPAddressList& list)
{
    std::memset(list, 0, sizeof(IPAddressList));
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) < 0)
    {
        perror("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (ifaddrs* i = interfaces; i && count < kMaxIPAddresses; i = i->ifa_next)
    {
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || i->ifa_addr->sa_family != AF_INET)
            continue;
        char* slot = list[count];
        std::memset(slot, 0, kIPAddressSlot);
        if (!inet_ntop(AF_INET, &((sockaddr_in*)i->ifa_addr)->sin_addr, slot, kIPAddressSlot))
        {
            ConsolePrint("%s: inet_ntop failed!\n", i->ifa_name);
            continue;
        }
        // The loopback address is not kept: the next address takes its slot.
        if (std::strcmp(slot, "127.0.0.1") == 0)
        {
            std::memset(slot, 0, kIPAddressSlot);
            continue;
        }
        ++count;
    }
    freeifaddrs(interfaces);
    return count;
}

bool IsPublicAddress(uint32_t ip)
{
    const uint32_t a = ntohl(ip);
    auto inside = [a](uint32_t first, uint32_t last) { return a >= first && a <= last; };
    if (a == 0x7F000001u)
        return false;
    return !(inside(0x0A000001u, 0x0AFFFFFEu) || inside(0xA9FE0001u, 0xA9FEFFFEu) || inside(0xAC100001u, 0xAC1FFFFEu) ||
             inside(0xC0A80001u, 0xC0A8FFFEu));
}

bool IsLastAddressPublic(const IPAddressList& list, int count)
{
    if (count <= 0)
        return false;
    in_addr address;
    if (inet_pton(AF_INET, list[count - 1], &address) != 1)
        return false;
    return IsPublicAddress(address.s_addr);
}

bool HavePublicAddress()
{
    IPAddressList list;
    const int count = GetIPAddresses(list);
    return IsLastAddressPublic(list, count);
}

// A found address is kept in the caller's structure, so later calls return it without a lookup. A
// failed lookup leaves the word at 0, and the next call tries again.
uint32_t ResolveServiceAddress(NetKit::SystemAddress& address, const char* host, const char* message)
{
    if (address.binaryAddress != 0)
        return address.binaryAddress;
    uint32_t found = 0;
    if (!NetKit::LookupHostIPv4(host, found))
    {
        ErrorString(message);
        return 0;
    }
    address.binaryAddress = found;
    return found;
}

std::string NetworkFormat(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // Text longer than 1023 characters is cut off there, still terminated.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

double NetworkWallSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

uint16_t InternetChecksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
    {
        uint16_t word;
        // Words are summed in memory order, and the result is copied into the packet the same way,
        // so no byte swap is needed on either kind of machine. The memcpy also allows data at an
        // odd address.
        std::memcpy(&word, data + i, 2);
        sum += word;
    }
    if (size & 1)
        sum += data[size - 1];
    // Adds the carries back in. One pass may not be enough: 0x1FFFF folds to 0x10000, which folds
    // again to 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return (uint16_t)~sum;
}

void BuildEchoRequest(uint8_t (&packet)[64])
{
    std::memset(packet, 0, sizeof packet);
    packet[0] = 8;
    // Fills bytes 8 to 62, leaving byte 63 zero. The checksum is taken over the whole packet while
    // its own field, bytes 2 and 3, is still zero, and must therefore be stored last.
    std::memset(packet + 8, 'X', 55);
    const uint16_t checksum = InternetChecksum(packet, sizeof packet);
    std::memcpy(packet + 2, &checksum, 2);
}

PingTime::PingTime(const std::string& ip) : m_IP(ip) {}

void PingTime::Retain()
{
    Mutex::AutoLock lock(m_Mutex);
    ++m_RefCount;
}

// The count starts at 1 for the creator. The mutex is a member, so it has to be unlocked before
// delete; the decision is taken under the lock and carried out of it in last.
void PingTime::Release()
{
    m_Mutex.Lock();
    const bool last = --m_RefCount == 0;
    m_Mutex.Unlock();
    if (last)
        delete this;
}

int PingTime::GetTime()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Time;
}

bool PingTime::IsDone()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Done;
}

std::string PingTime::GetIP()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_IP;
}

// Works on a copy of the address, so the mutex is free during the network calls and the getters
// don't wait for the echo. A receive error such as a time-out ends as done with a time of -1,
// while the early returns leave m_Done false.
void PingTime::Measure()
{
    std::string ip;
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Time = -1;
        m_Done = false;
        ip = m_IP;
    }
    struct ReleaseOnExit
    {
        PingTime* ping;
        ~ReleaseOnExit() { ping->Release(); }
    } release{this};
    if (ip.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        return;
    }
    const int sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (sock < 0)
    {
        perror("Ping: Error creating socket");
        return;
    }
    timeval timeout = {1, 0};
    if (setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) < 0)
    {
        perror("Ping: Error setting socket options");
        close(sock);
        return;
    }
    sockaddr_in target;
    std::memset(&target, 0, sizeof target);
    target.sin_family = AF_INET;
    if (inet_pton(AF_INET, ip.c_str(), &target.sin_addr) != 1 || connect(sock, (sockaddr*)&target, sizeof target) < 0)
    {
        perror("Ping: Error during connect");
        close(sock);
        return;
    }
    uint8_t packet[64];
    BuildEchoRequest(packet);
    const uint64_t sent = NetKit::GetTimeMS();
    if (send(sock, packet, sizeof packet, 0) < (ssize_t)sizeof packet)
    {
        perror("Ping: Error sending ICMP packet");
        close(sock);
        return;
    }
    int echo = -1;
    uint8_t answer[64];
    const ssize_t received = recv(sock, answer, sizeof answer, 0);
    if (received < 0)
        perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
    else if (received == 0)
    {
        ConsolePrint("Ping: Nothing to receive\n");
        close(sock);
        return;
    }
    else
        echo = (int)(NetKit::GetTimeMS() - sent);
    if (close(sock) < 0)
        perror("Ping: Error closing socket");
    // Declared after release, this lock is destroyed before it. That order matters, because
    // Release takes the same mutex and may delete the object that holds it.
    Mutex::AutoLock lock(m_Mutex);
    m_Time = echo;
    m_Done = true;
}
