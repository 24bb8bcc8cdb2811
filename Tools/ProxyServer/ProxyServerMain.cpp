// A proxy server on 127.0.0.1: prints "PORT <n>" and relays until its
// standard input closes.
// - A server's setup request (136) is answered with the proxy's version and
//   a relay port (this proxy's own port).
// - A client's hello (132) names its server: the proxy passes the client's
//   own hello to that server inside 135 with the client's address, and
//   from then on every uplink message (133) of the client the same way.
//   A remote call a client sends to the proxy itself is passed on the same way.
// - A server's downlink message (134) goes, unwrapped, to the client it
//   names; a client leaving reaches its server as a relayed 19.
// Clients may only reach servers that set up with this proxy, and servers
// only clients that named them.
#include <cstdio>
#include <map>
#include <vector>

#include "Platform/Network/NetPeer.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Tools/NetService/NetServiceLoop.h"

namespace
{
const uint32_t kProxyVersion = 1;

typedef std::pair<uint32_t, uint16_t> ProxyKey;
ProxyKey ProxyKeyOf(const NetKit::SystemAddress& a)
{
    return {a.binaryAddress, a.port};
}

std::vector<NetKit::SystemAddress> g_ProxyServers;
std::map<ProxyKey, NetKit::SystemAddress> g_ProxyClientServer; // client -> its server

bool ProxyIsServer(const NetKit::SystemAddress& a)
{
    for (const auto& s : g_ProxyServers)
        if (s == a)
            return true;
    return false;
}

// Sends to a server: 135, the client's address, then the inner message.
void ProxyRelay(NetKit::Peer& peer, const NetKit::SystemAddress& server, const NetKit::SystemAddress& client,
                const uint8_t* inner, size_t length)
{
    NetKit::BitStream out;
    out.WriteUInt8(kMsgProxyRelayed);
    WriteNetworkAddress(out, client);
    out.WriteBytes(inner, length);
    peer.Send(out, 1, NetKit::kReliableOrdered, 0, server, false);
}

void ProxyHandle(NetKit::Peer& peer, NetKit::Packet& packet)
{
    NetKit::BitStream in(packet.data.data(), packet.length());
    in.IgnoreBits(8);
    switch (packet.data[0])
    {
    case kMsgProxyServerSetup:
    {
        NetKit::BitStream answer;
        answer.WriteUInt8(kMsgProxyServerSetup);
        answer.WriteUInt32(kProxyVersion);
        answer.WriteUInt16(peer.GetInternalID().port);
        if (!ProxyIsServer(packet.address))
            g_ProxyServers.push_back(packet.address);
        peer.Send(answer, 1, NetKit::kReliableOrdered, 0, packet.address, false);
        std::printf("SERVER %s\n", packet.address.ToString().c_str());
        return;
    }
    case kMsgProxyHello:
    {
        uint32_t one = 0;
        NetKit::SystemAddress server;
        if (!in.ReadUInt32(one) || !ReadNetworkAddress(in, server) || !ProxyIsServer(server))
        {
            std::printf("REFUSED %s\n", packet.address.ToString().c_str());
            peer.CloseConnection(packet.address, true);
            return;
        }
        g_ProxyClientServer[ProxyKeyOf(packet.address)] = server;
        // The client's hello as the server reads it: 131, the proxy's
        // version, the protocol version.
        NetKit::BitStream hello;
        hello.WriteUInt8(kMsgClientHello);
        hello.WriteUInt32(kProxyVersion);
        hello.WriteUInt32(1);
        ProxyRelay(peer, server, packet.address, hello.GetData(), hello.GetNumberOfBytesUsed());
        std::printf("CLIENT %s -> %s\n", packet.address.ToString().c_str(), server.ToString().c_str());
        return;
    }
    case kMsgProxyUplink:
    {
        auto found = g_ProxyClientServer.find(ProxyKeyOf(packet.address));
        if (found != g_ProxyClientServer.end() && packet.length() > 1)
            ProxyRelay(peer, found->second, packet.address, packet.data.data() + 1, packet.length() - 1);
        return;
    }
    case NetKit::kEventRemoteCall:
    case NetKit::kEventTimestamp:
    {
        // A client's remote call sent straight to the proxy (the engine's
        // own calls take that path) goes on to its server like an uplink.
        auto found = g_ProxyClientServer.find(ProxyKeyOf(packet.address));
        if (found != g_ProxyClientServer.end())
            ProxyRelay(peer, found->second, packet.address, packet.data.data(), packet.length());
        return;
    }
    case kMsgProxyDownlink:
    {
        NetKit::SystemAddress client;
        auto found =
            ReadNetworkAddress(in, client) ? g_ProxyClientServer.find(ProxyKeyOf(client)) : g_ProxyClientServer.end();
        if (found == g_ProxyClientServer.end() || found->second != packet.address || packet.length() <= 7)
            return;
        peer.Send(packet.data.data() + 7, packet.length() - 7, 1, NetKit::kReliableOrdered, 0, client, false);
        std::printf("DOWNLINK %s %u\n", client.ToString().c_str(), packet.data[7]);
        return;
    }
    case NetKit::kEventDisconnectionNotification:
    case NetKit::kEventConnectionLost:
    {
        auto found = g_ProxyClientServer.find(ProxyKeyOf(packet.address));
        if (found != g_ProxyClientServer.end())
        {
            const uint8_t left = NetKit::kEventDisconnectionNotification;
            ProxyRelay(peer, found->second, packet.address, &left, 1);
            g_ProxyClientServer.erase(found);
        }
        for (size_t i = 0; i < g_ProxyServers.size(); ++i)
            if (g_ProxyServers[i] == packet.address)
                g_ProxyServers.erase(g_ProxyServers.begin() + (long)i);
        return;
    }
    default:
        return;
    }
}
} // namespace

int main()
{
    return RunNetService(32, 30, &ProxyHandle);
}
