// One member of a network session, in its own process:
//   KorvaNetSession server <clients>   starts a server on a free port, prints
//                                      "PORT <n>", and runs until <clients>
//                                      players have connected and left;
//   KorvaNetSession client <port>      connects, prints its player id and
//                                      the view ids it allocates, and leaves
//                                      when its standard input closes.
// Every script message is printed as "MSG <name>[(<argument>)]".
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/Network/NetTypes.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Tools/NetService/NetServiceLoop.h"

namespace
{
int g_NetSessionConnected = 0, g_NetSessionDisconnected = 0;
bool g_NetSessionWelcomed = false, g_NetSessionLeft = false;

void NetSessionPrintMessage(const char* message, bool hasArgument, int argument)
{
    if (hasArgument)
        std::printf("MSG %s(%d)\n", message, argument);
    else
        std::printf("MSG %s\n", message);
    std::fflush(stdout);
    if (!std::strcmp(message, "OnPlayerConnected"))
        ++g_NetSessionConnected;
    if (!std::strcmp(message, "OnPlayerDisconnected"))
        ++g_NetSessionDisconnected;
    if (!std::strcmp(message, "OnConnectedToServer"))
        g_NetSessionWelcomed = true;
    if (!std::strcmp(message, "OnDisconnectedFromServer") || !std::strcmp(message, "OnFailedToConnect"))
        g_NetSessionLeft = true;
}

int NetSessionServer(int clients)
{
    NetworkManager manager;
    manager.SetMessageSink(&NetSessionPrintMessage);
    if (manager.InitializeServer(clients + 1, 0, false) != 0)
        return 2;
    std::printf("PORT %d\n", manager.GetOwnLocalPort());
    std::fflush(stdout);
    const uint64_t end = NetKit::GetTimeMS() + 30000;
    while (NetKit::GetTimeMS() < end && !(g_NetSessionConnected >= clients && g_NetSessionDisconnected >= clients))
    {
        manager.GetPeer().Service(2);
        manager.UpdateNetwork();
    }
    const bool done = g_NetSessionDisconnected >= clients;
    manager.Disconnect(100, true);
    return done ? 0 : 1;
}

int NetSessionClient(int port)
{
    NetworkManager manager;
    manager.SetMessageSink(&NetSessionPrintMessage);
    if (manager.Connect("127.0.0.1", port, 0, "") != 0)
        return 2;
    const uint64_t end = NetKit::GetTimeMS() + 30000;
    bool reported = false;
    while (NetKit::GetTimeMS() < end && !g_NetSessionLeft)
    {
        manager.GetPeer().Service(2);
        manager.UpdateNetwork();
        if (g_NetSessionWelcomed && !reported)
        {
            reported = true;
            std::printf("PLAYER %d\n", manager.GetPlayerID());
            std::printf("VIEWID %u\n", manager.AllocateViewID().m_ID);
            std::fflush(stdout);
        }
        if (reported && NetServiceInputClosed())
        {
            manager.Disconnect(200, true);
            return 0;
        }
    }
    return g_NetSessionLeft ? 3 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && !std::strcmp(argv[1], "server"))
        return NetSessionServer(std::atoi(argv[2]));
    if (argc == 3 && !std::strcmp(argv[1], "client"))
        return NetSessionClient(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: KorvaNetSession server <clients> | client <port>\n");
    return 64;
}
