// A connection tester on 127.0.0.1: prints "PORT <n>" and serves until its
// standard input closes.
// - A NAT type request carries the client's own port: the same port as
//   seen here means no address translation (type 0), another one a
//   port-restricted translation (type 3).
// - A probe (253) carries the port of the client's game peer: the tester
//   connects to it from its own socket. When that connection is accepted
//   the client's game peer has seen the tester (and the tester leaves);
//   when it fails the client is told with 254.
#include <cstdio>
#include <map>

#include "Platform/Network/NetPeer.h"
#include "Tools/NetService/NetServiceLoop.h"

namespace
{
// Probe target -> the client that asked for it.
std::map<std::pair<uint32_t, uint16_t>, NetKit::SystemAddress> g_TesterProbes;

std::pair<uint32_t, uint16_t> TesterKey(const NetKit::SystemAddress& a)
{
    return {a.binaryAddress, a.port};
}

void TesterHandle(NetKit::Peer& peer, NetKit::Packet& packet)
{
    NetKit::BitStream in(packet.data.data(), packet.length());
    in.IgnoreBits(8);
    switch (packet.data[0])
    {
    case NetKit::kEventNatTypeDetectionRequest:
    {
        uint16_t ownPort = 0;
        if (!in.ReadUInt16(ownPort))
            return;
        NetKit::BitStream answer;
        answer.WriteUInt8(NetKit::kEventNatTypeDetectionResult);
        answer.WriteUInt8(ownPort == packet.address.port ? 0 : 3);
        peer.Send(answer, 1, NetKit::kReliable, 0, packet.address, false);
        std::printf("NATTYPE %s\n", packet.address.ToString().c_str());
        return;
    }
    case 253:
    {
        uint32_t port = 0;
        if (!in.ReadUInt32(port) || port == 0 || port > 0xFFFF)
            return;
        NetKit::SystemAddress target = packet.address;
        target.port = (uint16_t)port;
        g_TesterProbes[TesterKey(target)] = packet.address;
        std::printf("PROBE %s\n", target.ToString().c_str());
        if (!peer.Connect(target.ToString(false).c_str(), target.port, nullptr, 0, 4, 250))
        {
            NetKit::BitStream failed;
            failed.WriteUInt8(254);
            peer.Send(failed, 1, NetKit::kReliable, 0, packet.address, false);
        }
        return;
    }
    case NetKit::kEventConnectionAccepted:
        if (g_TesterProbes.erase(TesterKey(packet.address)))
        {
            std::printf("REACHED %s\n", packet.address.ToString().c_str());
            peer.CloseConnection(packet.address, true);
        }
        return;
    case NetKit::kEventConnectionAttemptFailed:
    case NetKit::kEventNoFreeIncomingConnections:
    case NetKit::kEventInvalidPassword:
    {
        auto probe = g_TesterProbes.find(TesterKey(packet.address));
        if (probe == g_TesterProbes.end())
            return;
        NetKit::BitStream failed;
        failed.WriteUInt8(254);
        peer.Send(failed, 1, NetKit::kReliable, 0, probe->second, false);
        std::printf("BLOCKED %s\n", packet.address.ToString().c_str());
        g_TesterProbes.erase(probe);
        return;
    }
    default:
        return;
    }
}
} // namespace

int main()
{
    return RunNetService(32, 16, &TesterHandle);
}
