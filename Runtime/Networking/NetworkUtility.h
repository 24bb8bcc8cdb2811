#pragma once
// The networking layer's own socket uses: this device's IPv4 addresses,
// whether one is public, the default host of an outside service, and the
// echo time of one ping.
#include <cstdint>
#include <string>

#include "Platform/Network/NetTypes.h"
#include "Runtime/Core/Threads/Mutex.h"

const int kMaxIPAddresses = 10;
const int kIPAddressSlot = 16;
typedef char IPAddressList[kMaxIPAddresses][kIPAddressSlot];

// The outside address whose route picks the local address (nothing is sent
// to it: a UDP connect only chooses the route). A setting.
void SetLocalAddressProbe(const char* dottedAddress);
const char* GetLocalAddressProbe();

// The default hosts of the connection tester, the NAT facilitator and the
// proxy (looked up while that address is unset); settings with no value
// until one is given.
void SetDefaultConnectionTesterHost(const char* host);
void SetDefaultFacilitatorHost(const char* host);
const char* GetDefaultFacilitatorHost();
void SetDefaultProxyHost(const char* host);
const char* GetDefaultProxyHost();
const char* GetDefaultConnectionTesterHost();

std::string GetLocalIP();
int GetIPAddresses(IPAddressList& list);
// ip in network byte order.
bool IsPublicAddress(uint32_t ip);
// Whether the last listed address is public (false with none).
bool IsLastAddressPublic(const IPAddressList& list, int count);
bool HavePublicAddress();
// The address's IPv4 word, looking the default host up when it is 0 (the
// port is kept); logs message and answers 0 when the lookup fails.
uint32_t ResolveServiceAddress(NetKit::SystemAddress& address, const char* host, const char* message);

// printf-style text for log lines.
std::string NetworkFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Wall-clock seconds (the time-outs of connects, tests and host updates).
double NetworkWallSeconds();

// The Internet checksum of a buffer (RFC 1071), as stored in the packet.
uint16_t InternetChecksum(const uint8_t* data, size_t size);
// The 64-byte echo request a ping sends.
void BuildEchoRequest(uint8_t (&packet)[64]);

// One ping, shared by the script's Ping object and the ping thread; every
// field is read and written under its mutex.
class PingTime
{
public:
    explicit PingTime(const std::string& ip);
    void Retain();
    void Release();
    int GetTime();
    bool IsDone();
    std::string GetIP();
    // The ping thread's routine: one echo, at most a second's wait. Gives
    // back the thread's reference on every way out.
    void Measure();

private:
    ~PingTime() = default;
    Mutex m_Mutex;
    int m_Time = -1;
    bool m_Done = false;
    std::string m_IP;
    int m_RefCount = 1;
};
