/*
 * Converts IPv4 addresses to and from text, reads a steady clock and resolves host names through
 * the system resolver, which can block the calling thread.
 */
#include "Platform/Network/NetTypes.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <chrono>
#include <cstring>

namespace NetKit
{
SystemAddress SystemAddress::FromText(const char* dotted, uint16_t port)
{
    // Text that does not parse leaves the address at 0 but still takes the port, so with a nonzero
    // port IsUnassigned returns false.
    SystemAddress address;
    in_addr parsed;
    if (dotted && inet_pton(AF_INET, dotted, &parsed) == 1)
        address.binaryAddress = parsed.s_addr;
    address.port = port;
    return address;
}

std::string SystemAddress::ToString(bool withPort) const
{
    char text[INET_ADDRSTRLEN] = "";
    in_addr in;
    in.s_addr = binaryAddress;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return withPort ? std::string(text) + ":" + std::to_string(port) : std::string(text);
}

uint64_t GetTimeMS()
{
    // The clock's starting point is arbitrary, so only differences between two readings mean
    // anything.
    return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool LookupHostIPv4(const char* host, uint32_t& address)
{
    if (!host || !*host)
        return false;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    // The cast holds because the hints ask for AF_INET only.
    address = ((sockaddr_in*)found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}
} // namespace NetKit
