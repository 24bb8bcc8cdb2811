#include "Runtime/Networking/NetworkManager.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkUtility.h"

namespace
{
const int kNetworkProtocolVersion = 1;
const char kRPCReceiveViewIDBatch[] = "__RPCReceiveViewIDBatch";
const char kRPCRequestViewIDBatch[] = "__RPCRequestViewIDBatch";

// The group's bit; groups 32 to 255 (after taking the low 8 bits) have none.
uint32_t NetworkManagerGroupBit(int group)
{
    const int low = group & 0xFF;
    return low < 32 ? 1u << low : 0u;
}

std::string NetworkManagerAddressText(const NetKit::SystemAddress& address)
{
    return address.IsUnassigned() ? "UNASSIGNED_SYSTEM_ADDRESS" : address.ToString();
}
} // namespace

#define NM_FMT NetworkFormat

void WriteNetworkAddress(NetKit::BitStream& out, const NetKit::SystemAddress& address)
{
    out.WriteUInt32(~ntohl(address.binaryAddress));
    out.WriteUInt16(address.port);
}

bool ReadNetworkAddress(NetKit::BitStream& in, NetKit::SystemAddress& address)
{
    uint32_t inverted = 0;
    uint16_t port = 0;
    if (!in.ReadUInt32(inverted) || !in.ReadUInt16(port))
        return false;
    address.binaryAddress = htonl(~inverted);
    address.port = port;
    return true;
}

bool NetworkManager::ConnectToFacilitator()
{
    ResolveServiceAddress(m_FacilitatorAddress, GetDefaultFacilitatorHost(),
                          "Cannot resolve facilitator address, make sure you are connected to the internet before "
                          "connecting to a server with NAT punchthrough enabled");
    return m_Peer.Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0);
}

void NetworkManager::ChangeFacilitator(const NetKit::SystemAddress& address)
{
    // Whether this peer was using the facilitator, before the close makes
    // the connection count as gone.
    const bool wasConnected = m_Peer.IsConnected(m_FacilitatorAddress);
    m_Peer.CloseConnection(m_FacilitatorAddress, true);
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (wasConnected && !ConnectToFacilitator())
        LogError("Internal problem connecting to new facilitator address");
}

int NetworkManager::ConnectToGuid(uint64_t guid, int listenPort, const std::string& password)
{
    m_UseNat = true;
    Disconnect(200, true);
    if (!m_Peer.Startup(2, (uint16_t)listenPort))
    {
        LogError("Failed to initialize network connection before connecting.");
        return -2;
    }
    if (!ConnectToFacilitator())
    {
        LogError(NM_FMT("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str()));
        return -2;
    }
    LogInfo(1, NM_FMT("Sent connect request to facilitator at %s\n", m_FacilitatorAddress.ToString().c_str()));
    if (!password.empty())
        m_ServerPassword = password;
    m_NATTargetGUID.g = guid;
    return 0;
}

bool NetworkManager::ConnectToProxy()
{
    return m_Peer.Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.data(),
                          (int)m_ProxyPassword.size());
}

NetworkManager::NetworkManager()
{
    // The engine's batch calls; the instantiate and destroy calls join them
    // with network instantiation.
    m_Peer.RegisterRemoteCall(kRPCReceiveViewIDBatch,
                              [this](NetKit::RemoteCallParameters& call) { HandleReceiveViewIDBatch(call); });
    m_Peer.RegisterRemoteCall(kRPCRequestViewIDBatch,
                              [this](NetKit::RemoteCallParameters& call) { HandleRequestViewIDBatch(call); });
    m_MinimumAllocatableViewIDs = 100;
    m_ConnectionTesterAddress.port = 10737;
    m_ProxyAddress.port = 10746;
    m_FacilitatorAddress.port = 50005;
    Disconnect(0, true);
}

int NetworkManager::TestConnection(bool natTest, bool forceTest)
{
    if (m_ConnectionTesterStatus != -1 && !forceTest)
        return m_ConnectionTesterStatus;
    if (!m_ConnectionTester)
    {
        ResolveServiceAddress(m_ConnectionTesterAddress, GetDefaultConnectionTesterHost(),
                              "Cannot resolve connection tester address, you must be connected to the internet before "
                              "performing this or set the address to something accessible to you.");
        m_ConnectionTester.reset(new ConnectionTester(*this, m_ConnectionTesterAddress));
    }
    m_ConnectionTesterStatus = m_ConnectionTester->StartTest(natTest);
    return m_ConnectionTesterStatus;
}

void NetworkManager::SetConnectionTesterAddress(const NetKit::SystemAddress& address)
{
    m_ConnectionTesterAddress = address;
    if (!m_ConnectionTester)
        m_ConnectionTester.reset(new ConnectionTester(*this, address));
    m_ConnectionTester->SetAddress(address);
    m_ConnectionTesterStatus = -1;
}

NetworkManager::~NetworkManager()
{
    m_ConnectionTester.reset();
    JoinPingThread();
    for (PingTime* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
    m_Peer.Shutdown(0);
}

void NetworkManager::LogError(const std::string& text) const
{
    if (m_DebugLevel >= 0)
        ErrorString(text);
}

void NetworkManager::LogInfo(int level, const std::string& text) const
{
    if (m_DebugLevel >= level)
        LogString(text);
}

void NetworkManager::LogAlways(const std::string& text) const
{
    LogString(text);
}

// A packet whose counts or lengths run past its end is not read further.
void NetworkManager::DropMalformed(const char* what, const NetKit::Packet& packet) const
{
    LogError(NM_FMT("Dropped a malformed %s message (%u bytes) from %s", what, (unsigned)packet.length(),
                    NetworkManagerAddressText(packet.address).c_str()));
}

void NetworkManager::SendToAll(const char* message)
{
    if (m_MessageSink)
        m_MessageSink(message, false, 0);
}

void NetworkManager::SendToAll(const char* message, int argument)
{
    if (m_MessageSink)
        m_MessageSink(message, true, argument);
}

bool NetworkManager::SendMessage(const NetKit::BitStream& stream, const NetKit::SystemAddress& to)
{
    return m_Peer.Send(stream, 1, NetKit::kReliableOrdered, 0, to, false);
}

int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    Disconnect(200, false);
    m_MaxConnections = connections;
    if (!m_Peer.Startup(connections + 2, (uint16_t)listenPort))
    {
        LogError("Failed to initialize network interface. Is the listen port already in use?");
        return -2;
    }
    m_Peer.SetMaximumIncomingConnections(connections);
    m_PlayerID = 0;
    m_HighestPlayerID = 0;
    m_SendingGroups = 0xFFFFFFFFu;
    m_ViewIDAllocator.Reset(50, m_MinimumAllocatableViewIDs, 0, -1);
    m_ViewIDAllocator.AddServerBatch(m_ViewIDAllocator.GrantBatch(0));
    m_PeerType = kServer;
    LogInfo(1, "Running as server. Player ID is 0.");
    m_UseNat = useNat;
    if (m_UseNat && !m_Peer.IsConnected(m_FacilitatorAddress) && !ConnectToFacilitator())
        LogError("Failed to connect to NAT facilitator\n");
    if (!m_UseProxy)
    {
        SendToAll("OnServerInitialized", 0);
        return 0;
    }
    // Published through the proxy: initialised once it answers.
    if (!ConnectToProxy())
        LogError(NM_FMT("Failed to connect to proxy server at %s.", m_ProxyAddress.ToString().c_str()));
    return 0;
}

int NetworkManager::Connect(const std::string& ip, int remotePort, int listenPort, const std::string& password)
{
    Disconnect(200, true);
    if (!m_Peer.Startup(2, (uint16_t)listenPort))
    {
        LogError("Failed to initialize network connection before connecting.");
        return -2;
    }
    return ConnectToServer(ip, remotePort, password);
}

int NetworkManager::ConnectToServer(const std::string& ip, int remotePort, const std::string& password)
{
    m_UseNat = false;
    if (m_UseProxy)
    {
        if (!ConnectToProxy())
        {
            LogError(NM_FMT("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()));
            return -2;
        }
        LogInfo(1, NM_FMT("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str()));
        m_ServerAddress = NetKit::SystemAddress::FromText(ip.c_str(), (uint16_t)remotePort);
        if (!password.empty())
            m_ServerPassword = password;
        LogInfo(1, "Running as client. No player ID set yet.");
        return 0;
    }
    if (!m_Peer.Connect(ip.c_str(), (uint16_t)remotePort, password.data(), (int)password.size()))
    {
        LogError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                 "connections.");
        return -3;
    }
    LogInfo(1, "Running as client. No player ID set yet.");
    return 0;
}

int NetworkManager::ConnectToAddressList(const std::vector<std::string>& ips, int remotePort, int listenPort,
                                         const std::string& password)
{
    if (ips.empty())
    {
        LogError("Empty host IP list given in Connect\n");
        return -4;
    }
    if (ips.size() == 1)
        return Connect(ips[0], remotePort, listenPort, password);
    if (!password.empty())
        m_ServerPassword = password;
    for (const std::string& ip : ips)
    {
        if (ip.empty())
            continue;
        if (!m_Peer.IsActive() && !m_Peer.Startup(2, (uint16_t)listenPort))
        {
            LogError("Failed to initialize network connection before connecting.");
            return -2;
        }
        m_Peer.PingUnconnected(ip.c_str(), (uint16_t)remotePort);
        m_AwaitingPong = true;
        m_PingSentTime = NetworkWallSeconds();
    }
    return 0;
}

void NetworkManager::Disconnect(int blockMilliseconds, bool resetSecurity)
{
    if (m_MasterServer)
    {
        m_MasterServer->UnregisterHost();
        m_MasterServer->DisconnectQueryPeer();
    }
    m_Peer.Shutdown(blockMilliseconds);
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendToAll("OnDisconnectedFromServer", NetKit::kEventDisconnectionNotification);
    if (resetSecurity)
        m_Peer.SetIncomingPassword(nullptr, 0);
    m_Players.clear();
    m_RPCBuffer.clear();
    m_PeerType = kDisconnected;
    m_MessageQueueRunning = true;
    m_SendingGroups = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = NetKit::SystemAddress();
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    m_LastSendTime = -1.0;
    m_AwaitingPong = false;
    m_PlayerInitIndices.clear();
}

void NetworkManager::CloseConnection(int player, bool sendNotification)
{
    const NetKit::SystemAddress address = GetPlayerAddress(player);
    if (address.IsUnassigned())
    {
        LogError("Couldn't close connection because the player is not connected.");
        return;
    }
    m_Peer.CloseConnection(address, sendNotification);
}

void NetworkManager::UpdateNetwork()
{
    NetKit::Packet* packet = m_MessageQueueRunning ? m_Peer.Receive() : nullptr;
    if (m_AwaitingPong && NetworkWallSeconds() - m_PingSentTime > 5.0)
    {
        m_AwaitingPong = false;
        LogError("Unable to connect internally to NAT target(s), no response.");
        FailedToConnect(-5);
    }
    if (m_ConnectionTester)
        m_ConnectionTesterStatus = m_ConnectionTester->PollTest();
    if (!m_PingQueue.empty() && !m_PingThreadRunning.load())
    {
        PingTime* next = m_PingQueue.front();
        m_PingQueue.pop_front();
        StartPingThread(next);
    }
    while (packet)
    {
        uint8_t id = packet->data.empty() ? 0 : packet->data[0];
        if (id == NetKit::kEventTimestamp && packet->length() > 9)
            id = packet->data[9];
        if (m_MasterServer && packet->address == m_MasterServer->GetMasterServerAddress())
            m_MasterServer->HandlePacket(*packet);
        else
            ProcessPacket(*packet, id);
        m_Peer.DeallocatePacket(packet);
        packet = m_MessageQueueRunning ? m_Peer.Receive() : nullptr;
    }
    // What this frame's handlers queued leaves together.
    m_Peer.Flush();
}

void NetworkManager::ProcessPacket(NetKit::Packet& packet, uint8_t id)
{
    const std::string from = NetworkManagerAddressText(packet.address);
    switch (id)
    {
    case 1:
        return;
    case NetKit::kEventRemoteCall:
        if (const char* error = m_Peer.ExecuteRemoteCall(packet.data.data(), packet.length(), packet.address))
            LogError(NM_FMT("%s", error));
        return;
    case NetKit::kEventConnectionAccepted:
    {
        const bool facilitatorHit = packet.address == m_FacilitatorAddress;
        if (m_UseNat && facilitatorHit && m_PeerType != kServer)
        {
            LogInfo(1, NM_FMT("Connected to facilitator at %s\n", from.c_str()));
            LogInfo(1, NM_FMT("Doing NAT punch through to %s using %s\n", m_NATTargetGUID.ToString().c_str(),
                              from.c_str()));
            m_Peer.OpenNat(m_NATTargetGUID, m_FacilitatorAddress);
            return;
        }
        if (facilitatorHit && m_PeerType == kServer)
        {
            LogInfo(1, NM_FMT("Connected to facilitator at %s\n", from.c_str()));
            return;
        }
        const bool proxyHit = packet.address == m_ProxyAddress;
        if (proxyHit && m_PeerType == kServer)
        {
            if (!m_UseProxy)
            {
                LogError("Connected to proxy server but proxy support not enabled.");
                return;
            }
            m_Scratch.Reset();
            m_Scratch.WriteUInt8(kMsgProxyServerSetup);
            m_Scratch.WriteUInt32(1);
            if (!SendMessage(m_Scratch, packet.address))
                LogError("Failed to send server init to proxy server.");
            else
                LogInfo(1, NM_FMT("Sending init req. to proxy server at %s", from.c_str()));
            return;
        }
        if (m_UseProxy)
        {
            m_Scratch.Reset();
            m_Scratch.WriteUInt8(kMsgProxyHello);
            m_Scratch.WriteUInt32(1);
            WriteNetworkAddress(m_Scratch, m_ServerAddress);
            m_Scratch.WriteBit(!m_ServerPassword.empty());
            if (!m_ServerPassword.empty())
            {
                m_Scratch.WriteUInt32((uint32_t)m_ServerPassword.size());
                m_Scratch.WriteBytes(m_ServerPassword.data(), m_ServerPassword.size());
            }
            m_Scratch.WriteBit(false); // no NAT
            m_Scratch.WriteUInt32(1);
            if (!SendMessage(m_Scratch, packet.address))
                LogError("Failed to send client init to server.");
            LogInfo(1, NM_FMT("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str()));
            LogInfo(1, NM_FMT("Connected to %s\n", from.c_str()));
            return;
        }
        m_ServerAddress = packet.address;
        m_Scratch.Reset();
        m_Scratch.WriteUInt8(kMsgClientHello);
        m_Scratch.WriteUInt32((uint32_t)kNetworkProtocolVersion);
        if (!SendMessage(m_Scratch, packet.address))
            LogError("Failed to send client init to server.");
        LogInfo(1, NM_FMT("Connected to %s\n", from.c_str()));
        return;
    }
    case NetKit::kEventConnectionAttemptFailed:
        LogError(
            NM_FMT("The connection request to %s failed. Are you sure the server can be connected to?", from.c_str()));
        FailedToConnect(id);
        return;
    case NetKit::kEventAlreadyConnected:
        LogError(NM_FMT("Failed to connect to %s because this system is already connected. This can occur when the "
                        "network connection is disconnected too quickly for the remote system to receive the "
                        "disconnect notification, for example when using Network.Disconnect(0).",
                        from.c_str()));
        FailedToConnect(id);
        return;
    case NetKit::kEventNewIncomingConnection:
        if (m_ConnectionTester && packet.address == m_ConnectionTesterAddress)
        {
            // The tester reached this server's port: the address is public
            // and connectable.
            m_ConnectionTester->FinishReachable();
            m_ConnectionTesterStatus = 2;
        }
        else if (m_PeerType == kServer)
            LogInfo(1, NM_FMT("New connection established (%s)", from.c_str()));
        else
        {
            m_Peer.CloseConnection(packet.address, true);
            LogError("New incoming connection but not a server.");
        }
        return;
    case NetKit::kEventNoFreeIncomingConnections:
        LogError("The system we attempted to connect to is not accepting new connections.");
        FailedToConnect(id);
        return;
    case NetKit::kEventPublicKeyMismatch:
        LogError("We preset an RSA public key which does not match what the system we connected to is using.");
        FailedToConnect(id);
        return;
    case NetKit::kEventConnectionBanned:
        LogError("We are banned from the system we attempted to connect to.");
        FailedToConnect(id);
        return;
    case NetKit::kEventInvalidPassword:
        LogError("The remote system is using a password and has refused our connection because we did not set the "
                 "correct password.");
        FailedToConnect(id);
        return;
    case NetKit::kEventModifiedPacket:
        LogError("A packet has been tampered with in transit.");
        return;
    case NetKit::kEventDisconnectionNotification:
    case NetKit::kEventConnectionLost:
        if (m_PeerType == kServer && !packet.address.IsUnassigned() &&
            (packet.address == m_PreviousMasterServerAddress || packet.address == m_PreviousFacilitatorAddress))
            return;
        if (m_ConnectionTester && packet.address == m_ConnectionTesterAddress)
            return;
        if (m_PeerType == kServer && packet.address == m_FacilitatorAddress)
        {
            if (ConnectToFacilitator())
                LogAlways("Connection lost to NAT facilitator, reconnecting.\n");
            else
                LogError(NM_FMT("Failed to reconnect to NAT facilitator at %s\n", from.c_str()));
            return;
        }
        if (packet.address == m_ProxyAddress && !m_ProxyAddress.IsUnassigned())
        {
            LogInfo(2, NM_FMT("Lost connection to proxy server at %s", from.c_str()));
            if (m_PeerType == kClient)
                SendToAll("OnDisconnectedFromServer", id);
            return;
        }
        if (m_PeerType == kServer)
        {
            LogInfo(1, NM_FMT("A client has disconnected from this server. Player ID %d, IP %s",
                              GetPlayerIDFromAddress(packet.address), from.c_str()));
            HandleClientDisconnected(packet.address);
        }
        else
        {
            LogAlways("The server has disconnected from the client. Most likely the server has shut down.");
            HandleServerDisconnected(id);
        }
        return;
    case NetKit::kEventPong:
        LogAlways(NM_FMT("Received pong from %s", from.c_str()));
        if (m_AwaitingPong)
        {
            m_AwaitingPong = false;
            ConnectToServer(packet.address.ToString(false), packet.address.port, m_ServerPassword);
        }
        return;
    case NetKit::kEventNatTargetNotConnected:
    case NetKit::kEventNatTargetConnectionLost:
    {
        NetKit::BitStream in(packet.data.data(), packet.length());
        in.IgnoreBits(8);
        NetKit::Guid target;
        in.ReadUInt64(target.g);
        if (id == NetKit::kEventNatTargetNotConnected)
            LogError(
                NM_FMT("NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(), from.c_str()));
        else
            LogError(NM_FMT("Connection to target %s lost\n", target.ToString().c_str()));
        FailedToConnect(id);
        return;
    }
    case NetKit::kEventNatPunchFailed:
    {
        NetKit::BitStream in(packet.data.data(), packet.length());
        in.IgnoreBits(8);
        bool initiator = false;
        in.ReadBit(initiator);
        if (initiator)
        {
            LogError(
                NM_FMT("Initiating NAT punchthrough attempt to target %s failed\n", packet.guid.ToString().c_str()));
            FailedToConnect(id);
        }
        else
            LogError(
                NM_FMT("Receiving NAT punchthrough attempt from target %s failed\n", packet.guid.ToString().c_str()));
        return;
    }
    case NetKit::kEventNatPunchSucceeded:
        if (packet.length() > 1 && packet.data[1] != 0)
        {
            LogInfo(1, NM_FMT("Successfully performed NAT punchthrough to %s\n", from.c_str()));
            m_ServerAddress = packet.address;
            if (!m_Peer.Connect(packet.address.ToString(false).c_str(), packet.address.port, m_ServerPassword.data(),
                                (int)m_ServerPassword.size()))
                LogError("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                         "existing connections.");
        }
        else
            LogInfo(1, NM_FMT("Successfully accepted NAT punchthrough connection from %s\n", from.c_str()));
        return;
    case kMsgClientWelcome:
        HandleClientInit(packet);
        return;
    case kMsgClientHello:
        if (m_PeerType != kServer)
            break;
        RegisterNewClient(packet, NetKit::SystemAddress());
        return;
    case kMsgRemoveBuffered:
        if (m_PeerType != kServer)
            break;
        HandleRemoveRPCsRequest(packet);
        return;
    case kMsgProxyRelayed:
        if (m_PeerType != kServer)
            break;
        HandleRelayed(packet);
        return;
    case kMsgProxyServerSetup:
        if (m_PeerType != kServer || packet.address != m_ProxyAddress)
            break;
        HandleProxyAnswer(packet);
        return;
    default:
        break;
    }
    LogError(NM_FMT("Unhandled message %d from %s", packet.data.empty() ? 0 : packet.data[0], from.c_str()));
}

void NetworkManager::HandleClientInit(NetKit::Packet& packet)
{
    NetKit::BitStream in(packet.data.data(), packet.length());
    in.IgnoreBits(8);
    uint32_t version = 0, serverPlayer = 0, ownPlayer = 0, batchSize = 0, count = 0;
    // The batch count is checked against what is left before any batch is
    // taken, so a damaged welcome changes nothing.
    if (!in.ReadUInt32(version) || !in.ReadUInt32(serverPlayer) || !in.ReadUInt32(ownPlayer) ||
        !in.ReadUInt32(batchSize) || !in.ReadUInt32(count) || count > in.GetNumberOfUnreadBits() / 32 ||
        (int32_t)batchSize <= 0)
    {
        DropMalformed("client welcome", packet);
        return;
    }
    m_PlayerID = (int)ownPlayer;
    m_ViewIDAllocator.Reset((int)batchSize, m_MinimumAllocatableViewIDs, (int)serverPlayer, (int)ownPlayer);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t batch = 0;
        in.ReadUInt32(batch);
        m_ViewIDAllocator.AddClientBatch((int)batch);
    }
    PlayerEntry server;
    server.playerID = (int)serverPlayer;
    server.initIndex = 0;
    server.address = packet.address;
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendingGroups = 0xFFFFFFFFu;
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendToAll("OnConnectedToServer");
    LogInfo(1, NM_FMT("Set player ID to %d\n", m_PlayerID));
}

void NetworkManager::RegisterNewClient(NetKit::Packet& packet, const NetKit::SystemAddress& relayedAddress)
{
    // A direct hello: the id, then the version. A relayed one: 135, the
    // client's address, 131, the proxy's version, then the version.
    NetKit::BitStream in(packet.data.data(), packet.length());
    in.IgnoreBits(relayedAddress.IsUnassigned() ? 8 : 8 + 48 + 8 + 32);
    uint32_t version = 0;
    if (!in.ReadUInt32(version))
    {
        DropMalformed("client hello", packet);
        return;
    }
    const int player = ++m_HighestPlayerID;
    LogInfo(2, NM_FMT("Network protocol version %d connected", (int)version));
    m_Scratch.Reset();
    PlayerEntry entry;
    entry.playerID = player;
    entry.initIndex = AllocatePlayerInitIndex();
    entry.guid = packet.guid.ToString();
    if (!relayedAddress.IsUnassigned())
    {
        entry.address = relayedAddress;
        entry.relayed = true;
        LogInfo(1, NM_FMT("Registering new proxied client %s", relayedAddress.ToString().c_str()));
        m_Scratch.WriteUInt8(kMsgProxyDownlink);
        WriteNetworkAddress(m_Scratch, relayedAddress);
    }
    else
        entry.address = packet.address;
    m_Players.push_back(entry);
    const PlayerEntry row = entry;

    const int batchSize = m_ViewIDAllocator.GetBatchSize();
    const int count = (int)((uint32_t)(m_MinimumAllocatableViewIDs - 1) / (uint32_t)batchSize + 1);
    m_Scratch.WriteUInt8(kMsgClientWelcome);
    m_Scratch.WriteUInt32((uint32_t)kNetworkProtocolVersion);
    m_Scratch.WriteUInt32((uint32_t)m_PlayerID);
    m_Scratch.WriteUInt32((uint32_t)player);
    m_Scratch.WriteUInt32((uint32_t)batchSize);
    m_Scratch.WriteUInt32((uint32_t)count);
    for (int i = 0; i < count; ++i)
        m_Scratch.WriteUInt32((uint32_t)m_ViewIDAllocator.GrantBatch(player));
    LogInfo(2, NM_FMT("Allocated %d batches of size %d for player %d", count, batchSize, player));
    if (SendMessage(m_Scratch, packet.address))
        LogInfo(1, NM_FMT("Sent initalization to player %d", player));
    else
        LogError("Failed to send initialization message to new client");
    // The buffer reaches the new player before the scripts hear of it.
    SendBufferedRPCs(row);
    SendToAll("OnPlayerConnected", player);
}

void NetworkManager::HandleRelayed(NetKit::Packet& packet)
{
    NetKit::BitStream in(packet.data.data(), packet.length());
    in.IgnoreBits(8);
    NetKit::SystemAddress client;
    if (!ReadNetworkAddress(in, client) || packet.length() < 8)
    {
        DropMalformed("relayed", packet);
        return;
    }
    m_ProxyAddress = packet.address;
    uint8_t inner = packet.data[7];
    if (inner == NetKit::kEventTimestamp)
    {
        if (packet.length() < 17)
        {
            DropMalformed("relayed", packet);
            return;
        }
        inner = packet.data[16];
    }
    switch (inner)
    {
    case NetKit::kEventRemoteCall:
        if (const char* error = m_Peer.ExecuteRemoteCall(packet.data.data() + 7, packet.length() - 7, client))
            LogError(NM_FMT("Error receiving proxy RPC: %s", error));
        return;
    case NetKit::kEventDisconnectionNotification:
        LogInfo(1, NM_FMT("A proxied client has disconnected from this server. Player ID %d, IP %s",
                          GetPlayerIDFromAddress(client), client.ToString().c_str()));
        HandleClientDisconnected(client);
        return;
    case kMsgClientHello:
    {
        uint32_t proxyVersion = 0;
        in.IgnoreBits(8);
        if (!in.ReadUInt32(proxyVersion))
        {
            DropMalformed("relayed hello", packet);
            return;
        }
        LogInfo(2, NM_FMT("Proxy version %d", (int)proxyVersion));
        RegisterNewClient(packet, client);
        return;
    }
    default:
        LogError(NM_FMT("Unhandled relayed message %d from %s", inner, packet.address.ToString().c_str()));
    }
}

void NetworkManager::HandleProxyAnswer(NetKit::Packet& packet)
{
    NetKit::BitStream in(packet.data.data(), packet.length());
    in.IgnoreBits(8);
    uint32_t version = 0;
    uint16_t port = 0;
    if (!in.ReadUInt32(version) || !in.ReadUInt16(port))
    {
        DropMalformed("proxy answer", packet);
        return;
    }
    LogInfo(2, NM_FMT("Proxy version %d", (int)version));
    if (port != 0)
    {
        m_RelayPort = port;
        LogInfo(2, NM_FMT("Successfully initialized relay service from proxy server. Using port %u.", port));
        SendToAll("OnServerInitialized", -2);
    }
    else
    {
        LogInfo(2, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendToAll("OnServerInitialized", -1);
    }
}

void NetworkManager::HandleClientDisconnected(const NetKit::SystemAddress& address)
{
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (m_Players[i].address != address)
            continue;
        m_Players[i].disconnected = true;
        const int player = m_Players[i].playerID;
        SendToAll("OnPlayerDisconnected", player);
        // The scripts may have changed the table; find the row again.
        for (size_t j = 0; j < m_Players.size(); ++j)
            if (m_Players[j].playerID == player)
            {
                const int index = m_Players[j].initIndex;
                if (index >= 0 && (size_t)index < m_PlayerInitIndices.size())
                    m_PlayerInitIndices[index] = false;
                m_Players.erase(m_Players.begin() + (long)j);
                break;
            }
        return;
    }
    LogError("A client which was not in the connected player list disconnected. ???");
}

void NetworkManager::HandleServerDisconnected(int reason)
{
    SendToAll("OnDisconnectedFromServer", reason);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

int NetworkManager::AllocatePlayerInitIndex()
{
    for (size_t i = 0; i < m_PlayerInitIndices.size(); ++i)
        if (!m_PlayerInitIndices[i])
        {
            m_PlayerInitIndices[i] = true;
            return (int)i;
        }
    m_PlayerInitIndices.push_back(true);
    return (int)m_PlayerInitIndices.size() - 1;
}

NetworkViewID NetworkManager::AllocateViewID()
{
    const int batches = m_ViewIDAllocator.BatchesToRequest();
    if (m_PeerType == kClient)
    {
        m_ViewIDAllocator.AddPendingBatches(batches);
        for (int i = 0; i < batches; ++i)
            if (!m_Peer.CallRemote(kRPCRequestViewIDBatch, nullptr, 1, NetKit::kReliableOrdered, 0, m_ServerAddress,
                                   false, nullptr))
                ErrorString("Failed to request view id batch");
        m_Peer.Flush();
    }
    else if (m_PeerType == kServer)
    {
        for (int i = 0; i < batches; ++i)
            m_ViewIDAllocator.AddServerBatch(m_ViewIDAllocator.GrantBatch(m_PlayerID));
    }
    const NetworkViewID id = m_ViewIDAllocator.TakeViewID();
    if (id == NetworkViewID())
        ErrorString("Failed to allocate view id because no NetworkView's were available to allocate from. You should "
                    "increase the minimum client NetworkViewID count.");
    LogInfo(1, NM_FMT("Allocating view ID %s.\n", id.ToString().c_str()));
    return id;
}

void NetworkManager::HandleRequestViewIDBatch(NetKit::RemoteCallParameters& call)
{
    if (m_PeerType != kServer)
        return;
    const int player = GetPlayerIDFromAddress(call.sender);
    if (player == -1)
    {
        LogError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const int batch = m_ViewIDAllocator.GrantBatch(player);
    NetKit::BitStream reply;
    reply.WriteUInt32((uint32_t)batch);
    // A relayed player is reached through the proxy, inside the downlink
    // wrapper with its address.
    const PlayerEntry* entry = GetPlayerEntry(player);
    NetKit::BitStream downlink;
    const bool relayed = entry && entry->relayed;
    if (relayed)
    {
        downlink.WriteUInt8(kMsgProxyDownlink);
        WriteNetworkAddress(downlink, call.sender);
    }
    if (m_Peer.CallRemote(kRPCReceiveViewIDBatch, &reply, 1, NetKit::kReliableOrdered, 0,
                          relayed ? m_ProxyAddress : call.sender, false, nullptr, relayed ? &downlink : nullptr))
        LogInfo(2, NM_FMT("Sent batch %d of size %d to %d\n", batch, m_ViewIDAllocator.GetBatchSize(), player));
    else
        LogError("Failed to send RPC batch to client!");
}

void NetworkManager::HandleReceiveViewIDBatch(NetKit::RemoteCallParameters& call)
{
    uint32_t batch = 0;
    if (!call.input->ReadUInt32(batch) || call.sender != m_ServerAddress)
    {
        LogError("Failed receiving RPC batch index");
        return;
    }
    m_ViewIDAllocator.AddClientBatch((int)batch);
    m_ViewIDAllocator.AddPendingBatches(-1);
}

int NetworkManager::GetPlayerIDFromAddress(const NetKit::SystemAddress& address) const
{
    for (const PlayerEntry& entry : m_Players)
        if (entry.address == address)
            return entry.playerID;
    return -1;
}

const PlayerEntry* NetworkManager::GetPlayerEntry(int player) const
{
    for (const PlayerEntry& entry : m_Players)
        if (entry.playerID == player)
            return &entry;
    return nullptr;
}

PlayerEntry* NetworkManager::FindEntry(int player)
{
    return const_cast<PlayerEntry*>(GetPlayerEntry(player));
}

NetKit::SystemAddress NetworkManager::GetPlayerAddress(int player) const
{
    const PlayerEntry* entry = GetPlayerEntry(player);
    return entry ? entry->address : NetKit::SystemAddress();
}

std::string NetworkManager::GetPlayerIP(int player) const
{
    const PlayerEntry* entry = GetPlayerEntry(player);
    return entry ? entry->address.ToString(false) : std::string();
}

int NetworkManager::GetPlayerPort(int player) const
{
    const PlayerEntry* entry = GetPlayerEntry(player);
    return entry ? entry->address.port : 0;
}

std::string NetworkManager::GetPlayerGuid(int player) const
{
    const PlayerEntry* entry = GetPlayerEntry(player);
    return entry ? entry->guid : "0";
}

int NetworkManager::GetLastPing(int player) const
{
    const PlayerEntry* entry = GetPlayerEntry(player);
    return entry ? m_Peer.GetLastPing(entry->address) : -1;
}

void NetworkManager::SetReceivingEnabled(int player, int group, bool enabled)
{
    PlayerEntry* entry = FindEntry(player);
    if (!entry)
    {
        LogError("SetReceivingEnabled failed because the player is not connected.");
        return;
    }
    const uint32_t bit = NetworkManagerGroupBit(group);
    entry->receiveGroups = enabled ? entry->receiveGroups | bit : entry->receiveGroups & ~bit;
}

void NetworkManager::SetSendingEnabled(int group, bool enabled)
{
    const uint32_t bit = NetworkManagerGroupBit(group);
    m_SendingGroups = enabled ? m_SendingGroups | bit : m_SendingGroups & ~bit;
}

void NetworkManager::SetSendingEnabled(int player, int group, bool enabled)
{
    LogInfo(1, NM_FMT(enabled ? "Enabling sending group %d for player %d" : "Disabling sending group %d for player %d",
                      group, player));
    PlayerEntry* entry = FindEntry(player);
    if (!entry)
    {
        LogError("SetSendingEnabled failed because the player is not connected.");
        return;
    }
    const uint32_t bit = NetworkManagerGroupBit(group);
    entry->sendGroups = enabled ? entry->sendGroups | bit : entry->sendGroups & ~bit;
}

bool NetworkManager::IsSendingEnabled(int group) const
{
    const uint32_t bit = NetworkManagerGroupBit(group);
    return bit && (m_SendingGroups & bit);
}

bool NetworkManager::MayReceiveFrom(const NetKit::SystemAddress& address, int group) const
{
    const uint32_t bit = NetworkManagerGroupBit(group);
    for (const PlayerEntry& entry : m_Players)
        if (entry.address == address)
            return bit && (entry.receiveGroups & bit);
    return false;
}

bool NetworkManager::MaySendTo(const NetKit::SystemAddress& address, int group) const
{
    const uint32_t bit = NetworkManagerGroupBit(group);
    for (const PlayerEntry& entry : m_Players)
        if (entry.address == address)
            return bit && (entry.sendGroups & bit);
    LogInfo(1, NM_FMT("NetworkPlayer instance not found for address %s, probably not connected",
                      address.ToString().c_str()));
    return false;
}

void NetworkManager::SetMinimumAllocatableViewIDs(int count)
{
    // At least one: the welcome's batch count divides count - 1.
    m_MinimumAllocatableViewIDs = count < 1 ? 1 : count;
    m_ViewIDAllocator.SetMinimumAvailable(m_MinimumAllocatableViewIDs);
}

void NetworkManager::SetMaxConnections(int count)
{
    if (count == -1)
        count = (int)m_Players.size();
    m_MaxConnections = count;
    m_Peer.SetMaximumIncomingConnections(count);
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    m_Peer.SetIncomingPassword(password.data(), (int)password.size());
}

void NetworkManager::StartPingThread(PingTime* ping)
{
    JoinPingThread();
    m_PingThreadRunning.store(true);
    m_PingThread = std::thread(
        [this, ping]
        {
            ping->Measure();
            m_PingThreadRunning.store(false, std::memory_order_release);
        });
}

void NetworkManager::JoinPingThread()
{
    if (m_PingThread.joinable())
        m_PingThread.join();
}

void NetworkManager::QueuePing(PingTime* ping)
{
    ping->Retain();
    if (m_PingThreadRunning.load())
        m_PingQueue.push_back(ping);
    else
        StartPingThread(ping);
}

void NetworkManager::RegisterRPC(const std::string& name, NetKit::RemoteCallHandler handler)
{
    m_Peer.RegisterRemoteCall(name, std::move(handler));
}

bool NetworkManager::SendRPCToRow(const std::string& name, const PlayerEntry& row, const NetKit::BitStream& stream,
                                  const uint64_t* sendTime)
{
    if (row.relayed)
    {
        NetKit::BitStream downlink;
        downlink.WriteUInt8(kMsgProxyDownlink);
        WriteNetworkAddress(downlink, row.address);
        return m_Peer.CallRemote(name, &stream, 1, NetKit::kReliableOrdered, 0, m_ProxyAddress, false, sendTime,
                                 &downlink);
    }
    return m_Peer.CallRemote(name, &stream, 1, NetKit::kReliableOrdered, 0, row.address, false, sendTime);
}

void NetworkManager::SendRPCByMode(const std::string& name, int mode, const NetKit::BitStream& stream,
                                   const NetworkViewID& viewID, int group)
{
    const uint64_t now = NetKit::GetTimeMS();
    if (m_PeerType == kServer)
    {
        BroadcastRPC(name, stream, 1, NetKit::SystemAddress(), &now, group);
        LogInfo(1, NM_FMT("Sent RPC call '%s' to all connected clients\n", name.c_str()));
        if (mode & kRPCBuffered)
            BufferRPC(name, m_PlayerID, viewID, group, stream);
    }
    else if (m_PeerType == kClient)
    {
        if (m_UseProxy && MaySendTo(m_ServerAddress, group))
        {
            LogInfo(2, NM_FMT("Performing proxied RPC '%s' to server %s", name.c_str(),
                              m_ServerAddress.ToString().c_str()));
            NetKit::BitStream uplink;
            uplink.WriteUInt8(kMsgProxyUplink);
            if (!m_Peer.CallRemote(name, &stream, 1, NetKit::kReliableOrdered, 0, m_ProxyAddress, false, &now, &uplink))
                LogError(NM_FMT("Couldn't send proxied RPC function '%s' to proxy server\n", name.c_str()));
        }
        else if (!m_Peer.CallRemote(name, &stream, 1, NetKit::kReliableOrdered, 0, m_ServerAddress, false, &now))
            LogError(NM_FMT("Couldn't send RPC function '%s' to server\n", name.c_str()));
    }
    m_Peer.Flush();
}

void NetworkManager::SendRPCToEntry(const std::string& name, const PlayerEntry& row, const NetKit::BitStream& stream,
                                    int group)
{
    const uint64_t now = NetKit::GetTimeMS();
    if (!MaySendTo(row.address, group))
        return;
    bool sent;
    if (m_PeerType == kServer && row.relayed)
    {
        LogInfo(2,
                NM_FMT("Server sending specific target RPC '%s' to %s", name.c_str(), row.address.ToString().c_str()));
        sent = SendRPCToRow(name, row, stream, &now);
    }
    else if (m_PeerType == kClient && m_UseProxy)
    {
        LogInfo(2,
                NM_FMT("Client sending specific target RPC '%s' to %s", name.c_str(), row.address.ToString().c_str()));
        NetKit::BitStream uplink;
        uplink.WriteUInt8(kMsgProxyUplink);
        sent = m_Peer.CallRemote(name, &stream, 1, NetKit::kReliableOrdered, 0, m_ProxyAddress, false, &now, &uplink);
    }
    else
        sent = m_Peer.CallRemote(name, &stream, 1, NetKit::kReliableOrdered, 0, row.address, false, &now);
    if (!sent)
        LogError(NM_FMT("Couldn't send RPC function '%s'\n", name.c_str()));
    m_Peer.Flush();
}

void NetworkManager::BroadcastRPC(const std::string& name, const NetKit::BitStream& stream, int,
                                  const NetKit::SystemAddress& excluded, const uint64_t* sendTime, int group)
{
    for (const PlayerEntry& row : m_Players)
    {
        if (row.address == excluded || row.disconnected || !MaySendTo(row.address, group))
            continue;
        if (!SendRPCToRow(name, row, stream, sendTime))
            LogError(NM_FMT(row.relayed ? "Couldn't send RPC function '%s' through proxy\n"
                                        : "Couldn't send RPC function '%s'\n",
                            name.c_str()));
    }
}

void NetworkManager::BufferRPC(const std::string& name, int playerID, const NetworkViewID& viewID, int group,
                               const NetKit::BitStream& stream)
{
    std::unique_ptr<BufferedRPC> record(new BufferedRPC);
    record->name = name;
    record->playerID = playerID;
    record->viewID = viewID;
    record->group = group;
    // The argument bits rounded up to whole bytes.
    record->stream.WriteBytes(stream.GetData(), stream.GetNumberOfBytesUsed());
    m_RPCBuffer.push_back(std::move(record));
    LogInfo(1, NM_FMT("Added RPC '%s' to buffer.", name.c_str()));
}

void NetworkManager::RelayRPC(const std::string& name, int mode, const NetworkViewID& viewID, int group,
                              uint64_t sendTime, const NetKit::SystemAddress& sender, const NetKit::BitStream& stream)
{
    LogInfo(2, NM_FMT("Relay RPC - name: %s - mode %d - sender %s", name.c_str(), mode & 3, sender.ToString().c_str()));
    if (m_PeerType != kServer)
        return;
    const int target = mode & 3;
    if (target == kRPCOthers || target == kRPCAll)
        BroadcastRPC(name, stream, 1, sender, &sendTime, group);
    if (mode & kRPCBuffered)
        BufferRPC(name, GetPlayerIDFromAddress(sender), viewID, group, stream);
    m_Peer.Flush();
}

void NetworkManager::RelayRPCToPlayer(const std::string& name, const NetKit::BitStream& stream, int target)
{
    const PlayerEntry* row = GetPlayerEntry(target);
    if (!row)
    {
        LogError(NM_FMT("Couldn't relay RPC call '%s' because the player %d is not connected", name.c_str(), target));
        return;
    }
    const uint64_t now = NetKit::GetTimeMS();
    if (row->relayed)
        LogInfo(2, NM_FMT("Server sending proxied relay specific target RPC '%s' to %s", name.c_str(),
                          row->address.ToString().c_str()));
    if (!SendRPCToRow(name, *row, stream, &now))
        LogError(NM_FMT("Couldn't relay RPC call '%s'", name.c_str()));
    m_Peer.Flush();
}

void NetworkManager::SendBufferedRPCs(const PlayerEntry& row)
{
    const uint64_t now = NetKit::GetTimeMS();
    for (const auto& record : m_RPCBuffer)
        if (!SendRPCToRow(record->name, row, record->stream, &now))
            LogError(row.relayed ? "Couldn't send buffered RPCs to proxied client"
                                 : "Couldn't send buffered RPCs to client");
}

void NetworkManager::RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerType == kClient)
    {
        m_Scratch.Reset();
        m_Scratch.WriteUInt8(kMsgRemoveBuffered);
        m_Scratch.WriteUInt32((uint32_t)player);
        viewID.Write(m_Scratch);
        m_Scratch.WriteUInt32(groupMask);
        if (SendMessage(m_Scratch, m_ServerAddress))
            LogInfo(1, "Sent remove RPCs player command to server");
        else
            LogError("Failed to send remove RPCs command to network");
        m_Peer.Flush();
        return;
    }
    int removed = 0;
    for (size_t i = 0; i < m_RPCBuffer.size();)
    {
        const BufferedRPC& record = *m_RPCBuffer[i];
        const uint32_t bit = record.group >= 0 && record.group < 32 ? 1u << record.group : 0u;
        if ((groupMask & bit) && (viewID == NetworkViewID() || viewID == record.viewID) &&
            (player == -1 || player == record.playerID))
        {
            LogInfo(1, NM_FMT("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.",
                              record.name.c_str(), record.viewID.ToString().c_str(), record.playerID, record.group));
            m_RPCBuffer.erase(m_RPCBuffer.begin() + (long)i);
            ++removed;
        }
        else
            ++i;
    }
    LogInfo(1, NM_FMT("%d RPC function were removed with RemoveRPC", removed));
}

void NetworkManager::HandleRemoveRPCsRequest(NetKit::Packet& packet)
{
    NetKit::BitStream in(packet.data.data(), packet.length());
    in.IgnoreBits(8);
    uint32_t player = 0, mask = 0;
    NetworkViewID viewID;
    if (!in.ReadUInt32(player) || !viewID.Read(in) || !in.ReadUInt32(mask))
    {
        DropMalformed("buffer removal", packet);
        return;
    }
    RemoveRPCs((int)player, viewID, mask);
}
