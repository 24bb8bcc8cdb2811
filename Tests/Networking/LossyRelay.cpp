/*
 * Two loopback UDP sockets and one worker thread carry datagrams both ways between a client and a
 * target port. The constructor binds both sockets before it starts the thread, so the port can be
 * read as soon as construction ends; the destructor stops and joins the thread before it closes
 * them. A datagram first goes through the tap, if there is one, and then a single random roll
 * decides whether it is dropped, held back or sent. The seed makes the rolls repeatable, but which
 * datagram meets which roll still depends on the order of arrival.
 */
#include "Tests/Networking/LossyRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace
{
int LossyRelayBind(uint16_t& port)
{
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(sock, (sockaddr*)&address, sizeof address);
    // The zeroed address asked for port 0, so the system picked a free port; getsockname reads it
    // back in network byte order.
    socklen_t size = sizeof address;
    getsockname(sock, (sockaddr*)&address, &size);
    port = ntohs(address.sin_port);
    return sock;
}
} // namespace

LossyRelay::LossyRelay(uint16_t targetPort, int dropPercent, int reorderPercent, uint32_t seed, Tap tap)
    : m_TargetPort(targetPort), m_DropPercent(dropPercent), m_ReorderPercent(reorderPercent), m_Seed(seed),
      m_Tap(std::move(tap))
{
    m_ClientSocket = LossyRelayBind(m_Port);
    uint16_t unused = 0;
    m_TargetSocket = LossyRelayBind(unused);
    m_Thread = std::thread([this] { Run(); });
}

LossyRelay::~LossyRelay()
{
    // Run notices the flag after at most about one poll timeout. The join has to come before the
    // closes because the thread still uses both descriptors.
    m_Stop = true;
    m_Thread.join();
    close(m_ClientSocket);
    close(m_TargetSocket);
}

void LossyRelay::Run()
{
    std::mt19937 random(m_Seed);
    sockaddr_in client;
    bool haveClient = false;
    sockaddr_in target;
    std::memset(&target, 0, sizeof target);
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(m_TargetPort);
    // One held-back datagram per direction.
    std::vector<uint8_t> held[2];
    bool holding[2] = {false, false};
    // The datagrams dropped in a row in each direction, up to the last one.
    int dropped[2] = {0, 0};
    uint8_t buffer[65536];
    while (!m_Stop)
    {
        pollfd fds[2] = {{m_ClientSocket, POLLIN, 0}, {m_TargetSocket, POLLIN, 0}};
        // The 10 ms timeout brings the loop back to m_Stop even when no datagram arrives.
        if (poll(fds, 2, 10) <= 0)
            continue;
        for (int side = 0; side < 2; ++side)
        {
            if (!(fds[side].revents & POLLIN))
                continue;
            sockaddr_in from;
            socklen_t fromSize = sizeof from;
            const ssize_t n = recvfrom(fds[side].fd, buffer, sizeof buffer, 0, (sockaddr*)&from, &fromSize);
            if (n <= 0)
                continue;
            if (side == 0)
            {
                // The reply address follows the latest sender on this side; until one is known,
                // datagrams from the target are discarded.
                client = from;
                haveClient = true;
            }
            else if (!haveClient)
                continue;
            const int out = side == 0 ? m_TargetSocket : m_ClientSocket;
            const sockaddr_in& to = side == 0 ? target : client;
            auto sendOne = [&](const uint8_t* data, size_t size)
            {
                sendto(out, data, size, 0, (const sockaddr*)&to, sizeof to);
                ++m_Forwarded;
            };
            std::vector<uint8_t> datagram(buffer, buffer + n);
            if (m_Tap && !m_Tap(side, datagram))
            {
                ++m_Dropped;
                continue;
            }
            // With 20 and 20, rolls 0 to 19 drop, 20 to 39 hold back and 40 to 99 send. Once
            // kDropsInARow is reached, a low roll falls through to the hold-back test instead.
            const int roll = (int)(random() % 100);
            if (roll < m_DropPercent && dropped[side] < kDropsInARow)
            {
                ++dropped[side];
                ++m_Dropped;
                continue;
            }
            dropped[side] = 0;
            if (!holding[side] && roll < m_DropPercent + m_ReorderPercent)
            {
                held[side] = datagram;
                holding[side] = true;
                ++m_Reordered;
                continue;
            }
            // The newer datagram leaves first and the held one right behind it, which makes the
            // reordering. While one is held, a roll in the hold-back range sends instead, so at
            // most one waits per direction.
            sendOne(datagram.data(), datagram.size());
            if (holding[side])
            {
                sendOne(held[side].data(), held[side].size());
                holding[side] = false;
            }
        }
    }
}
