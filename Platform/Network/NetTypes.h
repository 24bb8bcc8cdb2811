#pragma once
// The network kit's address, GUID and clock.
#include <cstdint>
#include <string>

namespace NetKit
{
// An IPv4 address (its word in network byte order) and a port; as text the
// dotted address, a colon and the port.
struct SystemAddress
{
    uint32_t binaryAddress = 0;
    uint16_t port = 0;

    static SystemAddress FromText(const char* dotted, uint16_t port);
    std::string ToString(bool withPort = true) const;
    bool IsUnassigned() const { return binaryAddress == 0 && port == 0; }
    bool operator==(const SystemAddress& o) const { return binaryAddress == o.binaryAddress && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
};

// A peer's 64-bit identity; as text, decimal.
struct Guid
{
    uint64_t g = 0;
    std::string ToString() const { return std::to_string(g); }
    bool operator==(const Guid& o) const { return g == o.g; }
    bool operator!=(const Guid& o) const { return g != o.g; }
};

// Milliseconds of a monotonic clock.
uint64_t GetTimeMS();

// The first IPv4 address the system gives for a host name, in network byte
// order; false when there is none.
bool LookupHostIPv4(const char* host, uint32_t& address);
} // namespace NetKit
