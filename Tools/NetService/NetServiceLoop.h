#pragma once
// The loop shared by our local network services (master server, proxy,
// NAT facilitator, connection tester): a kit peer on 127.0.0.1 on a free
// port, announced as "PORT <n>" on standard output, that hands every packet
// to the service and runs until its standard input closes.
#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "Platform/Network/NetPeer.h"

inline bool NetServiceInputClosed()
{
    pollfd in = {0, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0)
        return false;
    char buffer[64];
    return read(0, buffer, sizeof buffer) <= 0;
}

template <class Handle> int RunNetService(int slots, int maxIncoming, Handle handle)
{
    NetKit::Peer peer;
    if (!peer.Startup(slots, 0, "127.0.0.1"))
        return 2;
    peer.SetMaximumIncomingConnections(maxIncoming);
    std::printf("PORT %d\n", peer.GetInternalID().port);
    std::fflush(stdout);
    while (!NetServiceInputClosed())
    {
        peer.Service(5);
        while (NetKit::Packet* packet = peer.Receive())
        {
            handle(peer, *packet);
            peer.DeallocatePacket(packet);
            std::fflush(stdout);
        }
        peer.Flush();
    }
    peer.Shutdown(100);
    return 0;
}
