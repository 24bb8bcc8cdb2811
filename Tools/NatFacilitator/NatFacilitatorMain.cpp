// A NAT facilitator on 127.0.0.1: prints "PORT <n>" and serves until its
// standard input closes. Peers stay connected to it; a peer asking for the
// way to another one (by GUID) gets "target not connected" when that GUID
// is not here, else both sides get the go-ahead with the other side's
// address as this facilitator sees it.
#include <cstdio>
#include <map>

#include "Platform/Network/NetPeer.h"
#include "Tools/NetService/NetServiceLoop.h"

namespace
{
std::map<uint64_t, NetKit::SystemAddress> g_FacilitatorPeers; // GUID -> address

void FacilitatorGo(NetKit::Peer& peer, const NetKit::SystemAddress& to, uint8_t side,
                   const NetKit::SystemAddress& other, uint64_t otherGuid)
{
    NetKit::BitStream go;
    go.WriteUInt8(NetKit::kEventNatPunchGo);
    go.WriteUInt8(side);
    go.WriteUInt32(~other.binaryAddress);
    go.WriteUInt16(other.port);
    go.WriteUInt64(otherGuid);
    peer.Send(go, 1, NetKit::kReliableOrdered, 0, to, false);
}

void FacilitatorHandle(NetKit::Peer& peer, NetKit::Packet& packet)
{
    switch (packet.data[0])
    {
    case NetKit::kEventNewIncomingConnection:
        g_FacilitatorPeers[packet.guid.g] = packet.address;
        break;
    case NetKit::kEventDisconnectionNotification:
    case NetKit::kEventConnectionLost:
        g_FacilitatorPeers.erase(packet.guid.g);
        break;
    case NetKit::kEventNatPunchRequest:
    {
        NetKit::BitStream in(packet.data.data(), packet.length());
        in.IgnoreBits(8);
        uint64_t target = 0;
        if (!in.ReadUInt64(target))
            break;
        auto found = g_FacilitatorPeers.find(target);
        if (found == g_FacilitatorPeers.end() || target == packet.guid.g)
        {
            NetKit::BitStream missing;
            missing.WriteUInt8(NetKit::kEventNatTargetNotConnected);
            missing.WriteUInt64(target);
            peer.Send(missing, 1, NetKit::kReliableOrdered, 0, packet.address, false);
            std::printf("MISSING %llu\n", (unsigned long long)target);
            break;
        }
        FacilitatorGo(peer, found->second, 0, packet.address, packet.guid.g);
        FacilitatorGo(peer, packet.address, 1, found->second, target);
        std::printf("PUNCH %s -> %s\n", packet.address.ToString().c_str(), found->second.ToString().c_str());
        break;
    }
    default:
        break;
    }
}
} // namespace

int main()
{
    return RunNetService(64, 60, &FacilitatorHandle);
}
