/*
 * Runs one peer's network session: it starts and ends the session as server or client, takes
 * packets from m_Peer and acts on them, and sends states and RPCs. UpdateNetwork drives it: a
 * received packet goes to the master server interface or to ProcessPacket, which picks a handler
 * by message id. A client joins by sending a hello, for which the server adds a table row, grants
 * view id batches and returns a welcome. The handlers share the player table, the view lists, the
 * RPC buffer and one scratch stream. InitializeServer, Connect and ConnectToGuid go through
 * Disconnect first, so they start from reset state.
 */
#include "Runtime/Networking/NetworkManager.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Player/Loading/CloneObject.h"

namespace
{
// Written into the direct hello and into the welcome. The server logs a client's value and the
// client reads past the server's, so changing the number alone turns no peer away.
const int kNetworkProtocolVersion = 1;
// These strings are how peers find each other's handlers: the constructor registers a handler
// under the name and the sender passes the same name to CallRemote, so a renamed call no longer
// reaches peers that still use the old name.
const char kRPCReceiveViewIDBatch[] = "__RPCReceiveViewIDBatch";
const char kRPCRequestViewIDBatch[] = "__RPCRequestViewIDBatch";
const char kRPCNetworkInstantiate[] = "__RPCNetworkInstantiate";
const char kRPCNetworkDestroy[] = "__RPCNetworkDestroy";
// Passing an IsDerivedFrom test against this id is what makes the static_cast to NetworkView in
// NetworkManagerCollectViews valid.
const int kNetworkViewClassID = 148;
const int kNetworkScriptClassID = 114;

// The network views of a hierarchy, depth first: a game object's
// components in list order, then its children in order. Counting adds one
// per view; assigning hands each view the next id, and a level whose ids
// ran out stops with the count at -1.
void NetworkManagerCollectViews(Transform& transform, const NetworkViewID*& cursor, int& count, bool assign)
{
    // Runs twice per instantiation: Instantiate counts the prefab's views to know how many ids to
    // allocate, then InstantiateFromStream assigns the received ids to the clone's views. Both
    // passes share this code so that they meet the views in the same order.
    Korva::GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject)
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            // A slot may hold no component, so null is tested before the type.
            Korva::Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (!component || !component->IsDerivedFrom(kNetworkViewClassID))
                continue;
            // The counting pass is given a null cursor, so it must leave before the cursor is
            // read.
            if (!assign)
            {
                ++count;
                continue;
            }
            // With two ids and three views the count runs 2, 1, 0, and the third view sets it to
            // -1. Callers further up go on to their other children, but the count stays at or
            // below zero, so the cursor is not read past the last id.
            if (count <= 0)
            {
                count = -1;
                return;
            }
            // Cursor and count are references shared by the whole recursion, so a child level goes
            // on where its parent stopped.
            static_cast<NetworkView*>(component)->SetViewID(*cursor++);
            --count;
        }
    // Children come after the object's own components. The message links an id to a view by
    // position alone, so changing this order on one peer would give views different ids than on
    // the others.
    for (int i = 0; i < transform.GetChildCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            NetworkManagerCollectViews(*child, cursor, count, assign);
}

// The instantiation message: group, prefab GUID, component index (255 for
// the game object), position, rotation, then the count and the view ids.
struct NetworkInstantiatePayload
{
    // First in the message, so that HandleNetworkInstantiate can read the group alone, test it,
    // and rewind before the full parse.
    uint32_t group = 0;
    NetworkPrefabGUID guid;
    uint8_t componentIndex = 0;
    Vector3f position;
    Quaternionf rotation;
    // In the order in which NetworkManagerCollectViews meets the views.
    std::vector<NetworkViewID> ids;
};

// False for a message cut short, or whose count is more ids than the rest
// can hold (each takes at least 16 bits).
bool ReadNetworkInstantiatePayload(NetKit::BitStream& stream, NetworkInstantiatePayload& payload)
{
    uint32_t count = 0;
    // The reads are chained through ok, so after the first failure nothing more is taken from the
    // stream and the single test below covers them together.
    bool ok = stream.ReadUInt32(payload.group);
    for (uint32_t& word : payload.guid.data)
        ok = ok && stream.ReadUInt32(word);
    Vector3f& p = payload.position;
    Quaternionf& q = payload.rotation;
    ok = ok && stream.ReadUInt8(payload.componentIndex) && stream.ReadFloat(p.x) && stream.ReadFloat(p.y) &&
         stream.ReadFloat(p.z) && stream.ReadFloat(q.x) && stream.ReadFloat(q.y) && stream.ReadFloat(q.z) &&
         stream.ReadFloat(q.w) && stream.ReadUInt32(count);
    // Tested before the resize, so a false count cannot cause a huge allocation: 1000 ids need at
    // least 16000 bits, and a message with 800 bits left is refused. The product is taken in 64
    // bits because a count of 0x10000000 times 16 would wrap to 0 in 32 bits and pass.
    if (!ok || (uint64_t)count * 16u > stream.GetNumberOfUnreadBits())
        return false;
    payload.ids.resize(count);
    // The test above uses the smallest size of an id, so longer ids can still run out of data
    // here.
    for (NetworkViewID& id : payload.ids)
        if (!id.Read(stream))
            return false;
    return true;
}

// Tells the scripts of a new clone who instantiated it and when, an object before its children.
// InstantiateFromStream calls it last, once the views have their ids and PostLoadClonedObjects has
// run, so a script may use its network view from the hook.
void NetworkManagerSendInstantiated(Transform& transform, const NetworkMessageInfo& info)
{
    const NetworkViewScriptHooks& hooks = GetNetworkViewScriptHooks();
    Korva::GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject && hooks.networkInstantiated)
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Korva::Component* component = gameObject->GetComponentPtrAtIndex(i);
            // A false return from the hook is taken as a component whose script is missing. It is
            // logged and the walk goes on, so one broken component does not keep the others from
            // being told.
            if (component && component->IsDerivedFrom(kNetworkScriptClassID) &&
                !hooks.networkInstantiated(*component, info))
                ErrorStringObject(NetworkFormat("Network instantiated object, %s, has a missing script component "
                                                "attached",
                                                gameObject->GetName())
                                      .c_str(),
                                  gameObject->GetInstanceID());
        }
    for (int i = 0; i < transform.GetChildCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            NetworkManagerSendInstantiated(*child, info);
}

// The group's bit; groups 32 to 255 (after taking the low 8 bits) have none.
uint32_t NetworkManagerGroupBit(int group)
{
    // Group 5 gives 1 << 5 = 32, group 40 gives 0, and group 256 wraps to group 0 and gives 1. The
    // range test is needed because shifting a 32-bit value by 32 or more is undefined. Callers
    // read a result of 0 as a group that is not enabled.
    const int low = group & 0xFF;
    return low < 32 ? 1u << low : 0u;
}

// Used for log text, so that a packet without a sender address still gets a readable name.
std::string NetworkManagerAddressText(const NetKit::SystemAddress& address)
{
    return address.IsUnassigned() ? "UNASSIGNED_SYSTEM_ADDRESS" : address.ToString();
}

// Shared by the whole process, and used by SendToAll when the manager has no sink of its own.
// While both are unset, messages are dropped silently.
void (*s_NetworkDefaultMessageSink)(const char*, bool, int) = nullptr;

// Removes the first match and keeps the order of the rest. One removal is enough because LinkView
// and AddEnabledView keep a view from being in a list twice. A view that is not in the list is no
// error, which lets UnlinkView try the three lists without asking.
void NetworkManagerUnlinkFrom(std::vector<NetworkView*>& list, NetworkView& view)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == &view)
        {
            list.erase(list.begin() + (long)i);
            return;
        }
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

NetworkManager* GetNetworkManagerPtr()
{
    // The cast is unchecked and relies on the kNetworkManager slot holding a NetworkManager.
    return static_cast<NetworkManager*>(GetGameManagerOrNull(kNetworkManager));
}

void NetworkManager::SetDefaultMessageSink(void (*sink)(const char*, bool, int))
{
    s_NetworkDefaultMessageSink = sink;
}

// Goes straight to the shared sink and needs no manager instance. The flag tells the sink whether
// the argument means anything, since an argument of 0 is also a valid value.
void NetworkManager::SendDefaultMessage(const char* message, bool hasArgument, int argument)
{
    if (s_NetworkDefaultMessageSink)
        s_NetworkDefaultMessageSink(message, hasArgument, argument);
}

#define NM_FMT NetworkFormat

void WriteNetworkAddress(NetKit::BitStream& out, const NetKit::SystemAddress& address)
{
    out.WriteUInt32(~ntohl(address.binaryAddress));
    out.WriteUInt16(address.port);
}

// Reads into locals first, so a message cut short leaves the caller's address as it was.
bool ReadNetworkAddress(NetKit::BitStream& in, NetKit::SystemAddress& address)
{
    uint32_t inverted = 0;
    uint16_t port = 0;
    if (!in.ReadUInt32(inverted) || !in.ReadUInt16(port))
        return false;
    // Undoes WriteNetworkAddress: 0x80FFFFFE inverts to 0x7F000001, and htonl puts it back into
    // the network order in which binaryAddress is kept.
    address.binaryAddress = htonl(~inverted);
    address.port = port;
    return true;
}

// True means that the request went out, not that the facilitator answered. The answer comes later
// as a connection event, which OnConnectionAccepted handles.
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
    // Saved before it is overwritten: on a server, OnConnectionClosed uses it to ignore the end of
    // the old facilitator connection, which would otherwise be handled as a client that left.
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    // A peer that was not using the facilitator just stores the address; the next
    // ConnectToFacilitator call picks it up.
    if (wasConnected && !ConnectToFacilitator())
        LogError("Internal problem connecting to new facilitator address");
}

// Starts a join by way of the facilitator. Once that connection is accepted, OnConnectionAccepted
// asks for a punch-through to the target, and a successful punch makes ProcessPacket connect to
// the opened address. So 0 means that the first request was sent, and -2 that the peer or the
// facilitator connection could not be started.
int NetworkManager::ConnectToGuid(uint64_t guid, int listenPort, const std::string& password)
{
    // Disconnect does not touch this flag. OnConnectionAccepted tests it to tell a punch-through
    // join from other connections.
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
    // Stored after Disconnect, which clears the password. An empty argument therefore leaves no
    // password from an earlier session.
    if (!password.empty())
        m_ServerPassword = password;
    // Setting the target after the request is early enough, because the facilitator's answer is
    // not handled before the next UpdateNetwork.
    m_NATTargetGUID.g = guid;
    return 0;
}

// Logs in with the proxy's own password. The game server's password travels separately, in the
// hello that OnConnectionAccepted sends through the proxy.
bool NetworkManager::ConnectToProxy()
{
    ResolveServiceAddress(m_ProxyAddress, GetDefaultProxyHost(),
                          "Cannot resolve proxy address, make sure you are connected to the internet before connecting "
                          "to a server.");
    return m_Peer.Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.data(),
                          (int)m_ProxyPassword.size());
}

// The handlers registered here capture this, so the peer must not run remote calls after the
// manager is gone; the destructor shuts the peer down.
NetworkManager::NetworkManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // The engine's batch calls; the instantiate and destroy calls join them
    // with network instantiation.
    m_Peer.RegisterRemoteCall(kRPCNetworkInstantiate,
                              [this](NetKit::RemoteCallParameters& call) { HandleNetworkInstantiate(call); });
    m_Peer.RegisterRemoteCall(kRPCReceiveViewIDBatch,
                              [this](NetKit::RemoteCallParameters& call) { HandleReceiveViewIDBatch(call); });
    m_Peer.RegisterRemoteCall(kRPCRequestViewIDBatch,
                              [this](NetKit::RemoteCallParameters& call) { HandleRequestViewIDBatch(call); });
    m_Peer.RegisterRemoteCall(kRPCNetworkDestroy,
                              [this](NetKit::RemoteCallParameters& call) { HandleNetworkDestroy(call); });
    // ShutdownNetwork puts back this count and the three ports below, so a changed default has to
    // be changed there too.
    m_MinimumAllocatableViewIDs = 100;
    m_ConnectionTesterAddress.port = 10737;
    m_ProxyAddress.port = 10746;
    m_FacilitatorAddress.port = 50005;
    // Uses the same reset as the end of a session, so a new manager and a disconnected one agree:
    // player id -1, no sending groups, an empty player table and a running message queue.
    Disconnect(0, true);
}

// Returns the last status unless it is -1, which stands for no result yet, or the caller forces a
// new test. UpdateNetwork refreshes the status by polling, so a script can call this repeatedly
// and see the result arrive.
int NetworkManager::TestConnection(bool natTest, bool forceTest)
{
    if (m_ConnectionTesterStatus != -1 && !forceTest)
        return m_ConnectionTesterStatus;
    if (!m_ConnectionTester)
    {
        ResolveServiceAddress(m_ConnectionTesterAddress, GetDefaultConnectionTesterHost(),
                              "Cannot resolve connection tester address, you must be connected to the internet before "
                              "performing this or set the address to something accessible to you.");
        // The tester is built on first use and dropped by ShutdownNetwork, so the stored attempt
        // interval has to be handed to each new one.
        m_ConnectionTester.reset(new ConnectionTester(*this, m_ConnectionTesterAddress));
        m_ConnectionTester->SetAttemptInterval(m_ConnectionTesterAttemptIntervalMs);
    }
    m_ConnectionTesterStatus = m_ConnectionTester->StartTest(natTest);
    return m_ConnectionTesterStatus;
}

void NetworkManager::SetConnectionTesterAttemptInterval(int milliseconds)
{
    // Zero and negative values fall back to 500: -3 is stored as 500, while 250 stays 250. The
    // value is kept in the manager so that a tester created later also gets it.
    m_ConnectionTesterAttemptIntervalMs = milliseconds > 0 ? milliseconds : 500;
    if (m_ConnectionTester)
        m_ConnectionTester->SetAttemptInterval(m_ConnectionTesterAttemptIntervalMs);
}

void NetworkManager::SetConnectionTesterAddress(const NetKit::SystemAddress& address)
{
    m_ConnectionTesterAddress = address;
    if (!m_ConnectionTester)
    {
        m_ConnectionTester.reset(new ConnectionTester(*this, address));
        m_ConnectionTester->SetAttemptInterval(m_ConnectionTesterAttemptIntervalMs);
    }
    m_ConnectionTester->SetAddress(address);
    // The old status describes the old address. Setting it to -1 makes the next TestConnection
    // start a test even when it is not forced.
    m_ConnectionTesterStatus = -1;
}

// The tester refers to this manager and the ping thread writes m_PingThreadRunning, so both have
// to end before the members are destroyed. Joining may block until the running measurement
// returns.
NetworkManager::~NetworkManager()
{
    m_ConnectionTester.reset();
    JoinPingThread();
    // Pings that were never started still hold the reference taken in QueuePing, so it is given
    // back here.
    for (PingTime* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
    m_Peer.Shutdown(0);
}

// Errors show from debug level 0 up; a negative level silences them.
void NetworkManager::LogError(const std::string& text) const
{
    if (m_DebugLevel >= 0)
        ErrorString(text);
}

// The level is the lowest debug level that shows the text: a level 2 line is hidden while
// m_DebugLevel is 1.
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

// The manager's own sink replaces the shared one; a message does not go to both. The sink is
// called directly and may run script code that changes the session, so callers must not trust
// iterators or pointers into the player table afterwards.
void NetworkManager::SendToAll(const char* message)
{
    if (m_MessageSink)
        m_MessageSink(message, false, 0);
    else if (s_NetworkDefaultMessageSink)
        s_NetworkDefaultMessageSink(message, false, 0);
}

// Passes true for the flag, so an argument of 0, such as the server's player id, is still
// delivered as an argument.
void NetworkManager::SendToAll(const char* message, int argument)
{
    if (m_MessageSink)
        m_MessageSink(message, true, argument);
    else if (s_NetworkDefaultMessageSink)
        s_NetworkDefaultMessageSink(message, true, argument);
}

// Goes reliably and ordered on channel 0, as the RPCs sent here do. That shared order is what lets
// RegisterNewClient send the welcome and then the buffered calls at once: the client gets its
// player id and batches before the first call arrives.
bool NetworkManager::SendMessage(const NetKit::BitStream& stream, const NetKit::SystemAddress& to)
{
    return m_Peer.Send(stream, 1, NetKit::kReliableOrdered, 0, to, false);
}

// Opens a session as player 0. Failing to start the peer gives -2. A facilitator or proxy that
// cannot be reached is logged, and the server keeps running with a result of 0.
int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    // Security and the incoming password are kept, unlike in the client paths, so that both can be
    // set up before the server starts.
    Disconnect(200, false);
    m_MaxConnections = connections;
    // Two slots more than the player limit, for connections the server opens itself, such as those
    // to the facilitator and the proxy. With a limit of 32 the peer has 34 slots, of which at most
    // 32 take incoming connections.
    if (!m_Peer.Startup(connections + 2, (uint16_t)listenPort))
    {
        LogError("Failed to initialize network interface. Is the listen port already in use?");
        return -2;
    }
    m_Peer.SetMaximumIncomingConnections(connections);
    m_PlayerID = 0;
    m_HighestPlayerID = 0;
    // Opens the 32 groups that have a bit. Disconnect left the mask at 0, and SendStates would
    // send nothing with it.
    m_SendingGroups = 0xFFFFFFFFu;
    // Batches hold 50 ids. The server decides this size and its welcome passes it on, so clients
    // divide the ids in the same way.
    m_ViewIDAllocator.Reset(50, m_MinimumAllocatableViewIDs, 0, -1);
    // The server grants itself a first batch, so ids are at hand before any client asks for one.
    // This must follow Reset, which starts the allocator anew.
    m_ViewIDAllocator.AddServerBatch(m_ViewIDAllocator.GrantBatch(0));
    m_PeerType = kServer;
    LogInfo(1, "Running as server. Player ID is 0.");
    m_UseNat = useNat;
    if (m_UseNat && !m_Peer.IsConnected(m_FacilitatorAddress) && !ConnectToFacilitator())
        LogError("Failed to connect to NAT facilitator\n");
    if (!m_UseProxy)
    {
        // The argument is the server's player id. With a proxy the message waits for
        // HandleProxyAnswer, which sends -2 for a working relay or -1 when the proxy has no port.
        SendToAll("OnServerInitialized", 0);
        return 0;
    }
    // Published through the proxy: initialised once it answers.
    if (!ConnectToProxy())
        LogError(NM_FMT("Failed to connect to proxy server at %s.", m_ProxyAddress.ToString().c_str()));
    return 0;
}

// Returns 0 once the request is sent. Whether the server accepts is learned later, through the
// messages OnConnectedToServer or a failed connection.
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

// Leaves the running session state alone because ProcessPacket calls it after a pong, with the
// peer already started. It passes m_ServerPassword by reference there, so a Disconnect in here
// would empty the very password about to be sent.
int NetworkManager::ConnectToServer(const std::string& ip, int remotePort, const std::string& password)
{
    // Otherwise a flag left from an earlier punch-through could send OnConnectionAccepted down the
    // facilitator path.
    m_UseNat = false;
    if (m_UseProxy)
    {
        if (!ConnectToProxy())
        {
            LogError(NM_FMT("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()));
            return -2;
        }
        LogInfo(1, NM_FMT("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str()));
        // Behind a proxy this holds the real server's address, because the hello has to name it.
        // HandleClientInit replaces it with the proxy's address once the welcome arrives. On the
        // direct path, OnConnectionAccepted sets it.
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

// With several addresses, pings them and lets UpdateNetwork connect to whichever answers first,
// which suits a host that is known by more than one address. An empty list gives -4. A result of 0
// means that the search was started, not that a host was found.
int NetworkManager::ConnectToAddressList(const std::vector<std::string>& ips, int remotePort, int listenPort,
                                         const std::string& password)
{
    if (ips.empty())
    {
        LogError("Empty host IP list given in Connect\n");
        return -4;
    }
    // With a single address there is nothing to choose, so the ping round is skipped.
    if (ips.size() == 1)
        return Connect(ips[0], remotePort, listenPort, password);
    // Kept until a pong arrives, when ProcessPacket hands it to ConnectToServer.
    if (!password.empty())
        m_ServerPassword = password;
    for (const std::string& ip : ips)
    {
        if (ip.empty())
            continue;
        // The peer is started at the first usable address; for the later ones it is already
        // active.
        if (!m_Peer.IsActive() && !m_Peer.Startup(2, (uint16_t)listenPort))
        {
            LogError("Failed to initialize network connection before connecting.");
            return -2;
        }
        m_Peer.PingUnconnected(ip.c_str(), (uint16_t)remotePort);
        m_AwaitingPong = true;
        // Each ping restarts the clock, so the five seconds that UpdateNetwork allows count from
        // the last one.
        m_PingSentTime = NetworkWallSeconds();
    }
    return 0;
}

// Ends any session and returns the session state to its starting values; settings such as the
// facilitator and proxy addresses stay. It is also called with no session running, from the
// constructor and before a new start, so the steps must work on a peer that was never started.
void NetworkManager::Disconnect(int blockMilliseconds, bool resetSecurity)
{
    if (m_MasterServer)
    {
        // Comes before the shutdown, because the host row is registered over the game's own peer
        // and can no longer be withdrawn once that is closed.
        m_MasterServer->UnregisterHost();
        m_MasterServer->DisconnectQueryPeer();
    }
    m_Peer.Shutdown(blockMilliseconds);
    // Tests the peer type before it is reset below, so a second Disconnect sends nothing. The
    // player table is still filled at this point, and scripts can look players up while they
    // handle the message.
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendToAll("OnDisconnectedFromServer", NetKit::kEventDisconnectionNotification);
    if (resetSecurity)
    {
        m_Peer.DisableSecurity();
        m_Peer.SetIncomingPassword(nullptr, 0);
    }
    m_Players.clear();
    m_RPCBuffer.clear();
    m_PeerType = kDisconnected;
    // A session that was paused when it ended would otherwise keep the next one from receiving
    // anything.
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
    // Views outlive the session, while the init indices start again at 0. Without this reset,
    // flags kept for the old index 0 would be applied to the next session's first player.
    for (NetworkView* view : m_AllViews)
        view->ResetPerPlayerState();
}

// Asks the peer to close the connection and leaves the player's row in place. Single rows are
// erased by HandleClientDisconnected, which also frees the init index.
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

// Called regularly to move the session on: time-outs and pings first, then the received packets,
// then the states. Scripts run inside the handlers, so the session may have changed or ended
// between two packets.
void NetworkManager::UpdateNetwork()
{
    // While the queue is paused nothing is taken from the peer. The same test is made again after
    // each packet, because a handler may pause the queue in the middle of the loop.
    NetKit::Packet* packet = m_MessageQueueRunning ? m_Peer.Receive() : nullptr;
    // With the last ping at 100.0 seconds, the first update after 105.0 reports the failure.
    // Clearing the flag keeps it from being reported again and makes a late pong harmless.
    if (m_AwaitingPong && NetworkWallSeconds() - m_PingSentTime > 5.0)
    {
        m_AwaitingPong = false;
        LogError("Unable to connect internally to NAT target(s), no response.");
        FailedToConnect(-5);
    }
    if (m_ConnectionTester)
        m_ConnectionTesterStatus = m_ConnectionTester->PollTest();
    // One ping is measured at a time. The ones queued by QueuePing wait here until the thread has
    // cleared its flag.
    if (!m_PingQueue.empty() && !m_PingThreadRunning.load())
    {
        PingTime* next = m_PingQueue.front();
        m_PingQueue.pop_front();
        StartPingThread(next);
    }
    while (packet)
    {
        // An empty packet counts as id 0, so the first byte is not read from nothing.
        uint8_t id = packet->data.empty() ? 0 : packet->data[0];
        // A stamped packet holds the timestamp id in byte 0, the time in bytes 1 to 8 and the real
        // id in byte 9, so it needs at least 10 bytes. A shorter one keeps the timestamp id and
        // ends as an unhandled message.
        if (id == NetKit::kEventTimestamp && packet->length() > 9)
            id = packet->data[9];
        // Packets from the master server are diverted whole, connection events included, so
        // ProcessPacket does not take that connection for a player's.
        if (m_MasterServer && packet->address == m_MasterServer->GetMasterServerAddress())
            m_MasterServer->HandlePacket(*packet);
        else
            ProcessPacket(*packet, id);
        // The packet is freed here, so handlers must copy what they want to keep.
        m_Peer.DeallocatePacket(packet);
        packet = m_MessageQueueRunning ? m_Peer.Receive() : nullptr;
    }
    // Tested after the loop, since a handler may have shut the peer down.
    if (m_Peer.IsActive())
        SendStates();
    // What this frame's handlers queued leaves together.
    m_Peer.Flush();
}

// Sends at most m_Sendrate rounds a second: at 20, a round needs more than 0.05 seconds since the
// last. A rate of 0 makes the interval infinite, so nothing is sent. Without players there is
// nobody to send to, and the clock is left as it was.
void NetworkManager::SendStates()
{
    const double now = NetworkWallSeconds();
    if (m_Players.empty() || !(now > m_LastSendTime + 1.0 / (double)m_Sendrate))
        return;
    const NetKit::SystemAddress own = GetOwnAddress();
    // A view's send may change nothing of the list, but a state callback
    // runs script code: walk a copy.
    const std::vector<NetworkView*> views = m_SyncedViews;
    for (NetworkView* view : views)
    {
        if (!IsSendingEnabled(view->GetGroup()))
            continue;
        // A client speaks for the views it owns and sends them to the server alone. The server
        // broadcasts every synced view whose group is enabled, which is how one client's state
        // reaches the others.
        if (m_PeerType == kClient && view->GetOwnerAddress() == own)
            view->SendState(m_ServerAddress, false);
        else if (m_PeerType == kServer)
            view->BroadcastState();
    }
    m_LastSendTime = now;
}

// Reads a state message from its id byte on, with or without a time stamp in front, and passes it
// to the view when the sender may write to it. HandleRelayed calls it too, with the proxied
// client's address as sender, so the same ownership rules hold there.
void NetworkManager::HandleStateUpdate(NetKit::BitStream& in, const NetKit::SystemAddress& sender)
{
    uint8_t id = 0;
    // Stays at -1 for a message without a stamp, so the view can tell an unknown time from time 0.
    double time = -1.0;
    if (!in.ReadUInt8(id))
        return;
    if (id == NetKit::kEventTimestamp)
    {
        uint64_t ms = 0;
        if (!in.ReadUInt64(ms) || !in.ReadUInt8(id))
        {
            LogError(NM_FMT("Dropped a malformed state update from %s", NetworkManagerAddressText(sender).c_str()));
            return;
        }
        // The stamp is in milliseconds and message info uses seconds: 1500 becomes 1.5.
        time = (double)ms / 1000.0;
    }
    NetworkViewID viewID;
    if (!viewID.Read(in))
    {
        LogError(NM_FMT("Dropped a malformed state update from %s", NetworkManagerAddressText(sender).c_str()));
        return;
    }
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (!view)
    {
        LogError(NM_FMT("Received state update for view id' %s' but the NetworkView doesn't exist",
                        viewID.ToString().c_str()));
        return;
    }
    // Also false for a sender without a row in the player table, so updates from strangers end
    // here and senderID below belongs to a known player.
    if (!MayReceiveFrom(sender, view->GetGroup()))
    {
        LogInfo(1, NM_FMT("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                          viewID.ToString().c_str(), view->GetGroup()));
        return;
    }
    const int senderID = GetPlayerIDFromAddress(sender);
    if (m_PeerType == kClient)
    {
        if (view->GetOwnerAddress().binaryAddress != 0)
        {
            LogError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // Behind a proxy the server's messages arrive from the proxy's address.
        if (sender != (m_UseProxy ? m_ProxyAddress : m_ServerAddress))
        {
            LogError(NM_FMT("State update was received from someone else than the server. Packet was ignored. Sender "
                            "was %s",
                            NetworkManagerAddressText(sender).c_str()));
            return;
        }
    }
    else if (m_PeerType == kServer && senderID != GetOwner(viewID))
    {
        LogError(NM_FMT("State update for view ID %s from player %d, who does not own it, was ignored.",
                        viewID.ToString().c_str(), senderID));
        return;
    }
    else if (m_PeerType == kDisconnected)
        return;
    NetworkMessageInfo info = {time, senderID, viewID};
    // The stream now stands just past the view id, where the view's own data begins. The id lets
    // the view tell an initial state from an ordinary one.
    view->ReceiveState(in, info, id);
}

// m_AllViews holds the linked views whether or not they are enabled. The lists keep plain
// pointers, so a view must be unlinked before it is destroyed. Linking twice does nothing.
void NetworkManager::LinkView(NetworkView& view)
{
    for (NetworkView* known : m_AllViews)
        if (known == &view)
            return;
    m_AllViews.push_back(&view);
}

// Takes the view out of the enabled lists as well, so a view destroyed while enabled leaves no
// pointer behind.
void NetworkManager::UnlinkView(NetworkView& view)
{
    NetworkManagerUnlinkFrom(m_AllViews, view);
    NetworkManagerUnlinkFrom(m_SyncedViews, view);
    NetworkManagerUnlinkFrom(m_NonSyncedViews, view);
}

void NetworkManager::AddEnabledView(NetworkView& view, bool synced)
{
    // Removing first keeps the view in exactly one of the two lists, also when it switches between
    // synced and not synced.
    RemoveEnabledView(view);
    (synced ? m_SyncedViews : m_NonSyncedViews).push_back(&view);
}

// The view stays in m_AllViews, so it still counts when scene ids are chosen and when per-player
// scope is set.
void NetworkManager::RemoveEnabledView(NetworkView& view)
{
    NetworkManagerUnlinkFrom(m_SyncedViews, view);
    NetworkManagerUnlinkFrom(m_NonSyncedViews, view);
}

// Searches enabled views only, so a disabled view counts as not found. It logs the miss itself,
// and callers that add a message of their own produce a second line.
NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& viewID) const
{
    for (const std::vector<NetworkView*>* list : {&m_SyncedViews, &m_NonSyncedViews})
        for (NetworkView* view : *list)
            if (view->GetViewID() == viewID)
                return view;
    LogError(NM_FMT("View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str()));
    return nullptr;
}

// One above the highest scene id in use: with 1, 2 and 7 the result is 8, and gaps are not filled.
// Disabled views count too. With no scene view it gives 1, which keeps 0 free as the invalid value
// that ValidateSceneViewID rejects.
NetworkViewID NetworkManager::GetNextSceneViewID() const
{
    uint32_t highest = 0;
    for (NetworkView* view : m_AllViews)
        if (view->GetViewID().IsScene() && view->GetViewID().m_ID > highest)
            highest = view->GetViewID().m_ID;
    return NetworkViewID::Scene(highest + 1);
}

// Returns the id unchanged if it is a scene id, not 0, and held by no other enabled view.
// Otherwise it returns a new one, so of two views with scene id 3 the one being checked moves to
// the next free number. The caller has to store the result, as nothing is changed here.
NetworkViewID NetworkManager::ValidateSceneViewID(const NetworkView& view, const NetworkViewID& viewID) const
{
    bool taken = false;
    for (const std::vector<NetworkView*>* list : {&m_SyncedViews, &m_NonSyncedViews})
        for (NetworkView* other : *list)
            if (other != &view && other->GetViewID() == viewID)
                taken = true;
    if (viewID.IsScene() && viewID.m_ID != 0 && !taken)
        return viewID;
    LogAlways(NM_FMT("Fixing invalid scene view ID %s", viewID.ToString().c_str()));
    return GetNextSceneViewID();
}

void NetworkManager::PostLoad(int mode)
{
    GlobalGameManager::PostLoad(mode);
    NetworkView::RegisterKnownRPCNames(*this);
    // The inverse map is derived from m_AssetToPrefab, so it can be built only once that has been
    // loaded.
    RebuildPrefabMaps();
}

// The GUID order, and the inverse map in which a prefab listed twice keeps
// the GUID that comes first.
void NetworkManager::RebuildPrefabMaps()
{
    // The order matters for the loop below: insert keeps an entry that already exists. If a prefab
    // is listed under GUIDs A and B with A before B, Instantiate will send A, whatever the order
    // in which they were added.
    m_AssetToPrefab.SortByKey();
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset.insert(std::make_pair(entry.second.GetInstanceID(), entry.first));
}

// Goes further than Disconnect: it also puts the settings back to their defaults, among them the
// service addresses and ports, the proxy use and its password, and the connection test status.
void NetworkManager::ShutdownNetwork()
{
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = 100;
    // The allocator keeps its own copy of the minimum, so it has to be set along with the member.
    m_ViewIDAllocator.SetMinimumAvailable(100);
    SetUseNat(false);
    m_FacilitatorAddress = NetKit::SystemAddress();
    m_FacilitatorAddress.port = 50005;
    m_ConnectionTesterAddress = NetKit::SystemAddress();
    m_ConnectionTesterAddress.port = 10737;
    m_ConnectionTester.reset();
    m_MaxConnections = 0;
    m_ConnectionTesterStatus = -1;
    // Waits for a ping that is still being measured, so this call can block.
    JoinPingThread();
    m_ProxyAddress = NetKit::SystemAddress();
    m_ProxyAddress.port = 10746;
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

// A connection this peer asked for was accepted: by the NAT facilitator (a
// client goes on to punch through to its target), by the proxy server (a
// server sets up through it), or by the server itself, directly or through
// the proxy, which then hears the client's hello.
void NetworkManager::OnConnectionAccepted(const NetKit::Packet& packet, const std::string& from)
{
    // The tests run from the special services to the general case. What is left at the end is
    // taken to be the game server, so a new kind of service connection has to be recognised before
    // that point.
    const bool facilitatorHit = packet.address == m_FacilitatorAddress;
    if (m_UseNat && facilitatorHit && m_PeerType != kServer)
    {
        LogInfo(1, NM_FMT("Connected to facilitator at %s\n", from.c_str()));
        LogInfo(1,
                NM_FMT("Doing NAT punch through to %s using %s\n", m_NATTargetGUID.ToString().c_str(), from.c_str()));
        m_Peer.OpenNat(m_NATTargetGUID, m_FacilitatorAddress);
        return;
    }
    // A server only needs to stay connected to the facilitator in order to be found, so there is
    // nothing to send.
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
        // m_Scratch is one stream shared by several senders in this class. It has to be reset
        // before use and must not hold unsent data across a call that may also write to it.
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
        // The message carries the hello id, a version, the real server's address, a password flag
        // with an optional length and text, a NAT flag and another version number. The reader
        // depends on this exact order.
        m_Scratch.Reset();
        m_Scratch.WriteUInt8(kMsgProxyHello);
        m_Scratch.WriteUInt32(1);
        WriteNetworkAddress(m_Scratch, m_ServerAddress);
        // The flag lets the reader know whether a length and a text follow; without a password the
        // single bit is sent.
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
    // From now on this is the one address whose welcome ProcessPacket accepts on a direct
    // connection, so it is set before the hello goes out.
    m_ServerAddress = packet.address;
    m_Scratch.Reset();
    m_Scratch.WriteUInt8(kMsgClientHello);
    m_Scratch.WriteUInt32((uint32_t)kNetworkProtocolVersion);
    if (!SendMessage(m_Scratch, packet.address))
        LogError("Failed to send client init to server.");
    LogInfo(1, NM_FMT("Connected to %s\n", from.c_str()));
}

// A connection ended, by notice or by loss: the facilitator's and the master
// server's old connections and the tester's are no player's; a lost
// facilitator is reconnected; otherwise a client or the server is gone.
void NetworkManager::OnConnectionClosed(const NetKit::Packet& packet, uint8_t id, const std::string& from)
{
    // The address must be assigned before it is compared: the remembered addresses may never have
    // been set, and an empty sender would then match them and be dropped.
    if (m_PeerType == kServer && !packet.address.IsUnassigned() &&
        (packet.address == m_PreviousMasterServerAddress || packet.address == m_PreviousFacilitatorAddress))
        return;
    if (m_ConnectionTester && packet.address == m_ConnectionTesterAddress)
        return;
    // A server keeps this link for as long as it runs, so that further clients can punch through
    // to it; a loss leads to a new request at once.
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
        // Returns before the general case, where a server would look for a player at the proxy's
        // address.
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
        // A client gets here when no service matched, so the connection that ended is taken as the
        // one to the server.
        LogAlways("The server has disconnected from the client. Most likely the server has shut down.");
        HandleServerDisconnected(id);
    }
}

void NetworkManager::ProcessPacket(NetKit::Packet& packet, uint8_t id)
{
    // The id argument is the real message id that UpdateNetwork found behind any time stamp, while
    // data[0] may still be the timestamp id.
    const std::string from = NetworkManagerAddressText(packet.address);
    // Punch-through results are the facilitator's to give; from anyone else
    // they would only be made-up connection failures.
    if ((id == NetKit::kEventNatTargetNotConnected || id == NetKit::kEventNatTargetConnectionLost ||
         id == NetKit::kEventNatPunchFailed) &&
        packet.address != m_FacilitatorAddress)
    {
        LogError(NM_FMT("Ignored a punch-through result from %s, which is not the NAT facilitator", from.c_str()));
        return;
    }
    // Cases that handled their message return. A break leads to the unhandled-message error at the
    // end, which is how a message meant for another role is reported, such as a client hello that
    // reaches a client.
    switch (id)
    {
    case NetKit::kEventKitInternal:
        return;
    case NetKit::kEventRemoteCall:
        // ExecuteRemoteCall returns null on success and the text of the error otherwise.
        if (const char* error = m_Peer.ExecuteRemoteCall(packet.data.data(), packet.length(), packet.address))
            LogError(NM_FMT("%s", error));
        return;
    case NetKit::kEventConnectionAccepted:
        OnConnectionAccepted(packet, from);
        return;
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
            // Only a server takes incoming connections, so any other peer closes one at once and
            // tells the other side.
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
        if (!m_ProxyAddress.IsUnassigned() && packet.address == m_ProxyAddress)
            LogError("The proxy server is using a password and has refused our connection because we did not set it "
                     "correctly.");
        else
            LogError("The remote system is using a password and has refused our connection because we did not set "
                     "the correct password.");
        FailedToConnect(id);
        return;
    case NetKit::kEventModifiedPacket:
        LogError("A packet has been tampered with in transit.");
        return;
    case NetKit::kEventDisconnectionNotification:
    case NetKit::kEventConnectionLost:
        OnConnectionClosed(packet, id, from);
        return;
    case NetKit::kEventPong:
        LogAlways(NM_FMT("Received pong from %s", from.c_str()));
        // The first pong decides. The flag is cleared before connecting, so answers from the other
        // pinged addresses are logged and otherwise ignored.
        if (m_AwaitingPong)
        {
            m_AwaitingPong = false;
            // The address is the one that answered, and the password is the one
            // ConnectToAddressList stored.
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
        // Both ends hear of a failed punch. Only the end that asked for it was trying to connect,
        // so only that one reports a failed connection to the scripts.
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
        // A second byte other than 0 marks the end that asked for the punch, which now opens the
        // connection. The other end just waits for it to come in. A packet without that byte is
        // treated as the waiting end.
        if (packet.length() > 1 && packet.data[1] != 0)
        {
            LogInfo(1, NM_FMT("Successfully performed NAT punchthrough to %s\n", from.c_str()));
            // Set before connecting, so the target is known while the request is under way.
            m_ServerAddress = packet.address;
            if (!m_Peer.Connect(packet.address.ToString(false).c_str(), packet.address.port, m_ServerPassword.data(),
                                (int)m_ServerPassword.size()))
                LogError("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                         "existing connections.");
        }
        else
            LogInfo(1, NM_FMT("Successfully accepted NAT punchthrough connection from %s\n", from.c_str()));
        return;
    case kMsgStateUpdate:
    case kMsgStateInitial:
    {
        NetKit::BitStream in(packet.data.data(), packet.length());
        HandleStateUpdate(in, packet.address);
        return;
    }
    case kMsgClientWelcome:
        // Only the server this peer connected to (or the proxy that stands
        // for it) welcomes it; a welcome sent to a server by one of its
        // clients would turn the server into a client.
        if (m_PeerType == kServer ||
            (packet.address != m_ServerAddress && !(m_UseProxy && packet.address == m_ProxyAddress)))
        {
            LogError(NM_FMT("Ignored a client welcome from %s, which is not this peer's server", from.c_str()));
            return;
        }
        HandleClientInit(packet);
        return;
    case kMsgClientHello:
        if (m_PeerType != kServer)
            break;
        // The empty address marks the hello as direct; HandleRelayed passes the proxied client's
        // address instead.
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
        // A relayed message names the client it speaks for; only the proxy
        // this server set up with may do that, or any client could speak
        // for another player.
        if (!m_UseProxy || packet.address != m_ProxyAddress)
        {
            LogError(NM_FMT("Ignored a relayed message from %s, which is not this server's proxy", from.c_str()));
            return;
        }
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

// Turns this peer into a client. The welcome holds the server's version and player id, this peer's
// id, the batch size, the batch count and then that many 32-bit batch numbers, in the order in
// which RegisterNewClient writes them.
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
    // Nothing is changed before this point, so a refused welcome leaves the peer as it was.
    m_PlayerID = (int)ownPlayer;
    // Comes before the batches are added, as it starts the allocator anew with the server's batch
    // size. A size of 0x80000000 or more would turn negative in this cast, which the test above
    // excludes.
    m_ViewIDAllocator.Reset((int)batchSize, m_MinimumAllocatableViewIDs, (int)serverPlayer, (int)ownPlayer);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t batch = 0;
        // The result needs no test: the count was checked against the remaining bits, so three
        // batches are read only if 96 bits were there.
        in.ReadUInt32(batch);
        m_ViewIDAllocator.AddClientBatch((int)batch);
    }
    // A client's table holds one row, the server. Group checks, sender lookup and Destroy find the
    // server through it.
    PlayerEntry server;
    server.playerID = (int)serverPlayer;
    server.initIndex = 0;
    server.address = packet.address;
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendingGroups = 0xFFFFFFFFu;
    // The real server's address was needed for the hello. From here on, traffic to the server goes
    // to the proxy, and the address now matches the row added above, so MaySendTo finds it.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Sent after the id, the batches, the row and the peer type are set, so a script can
    // instantiate or send from within the message.
    SendToAll("OnConnectedToServer");
    LogInfo(1, NM_FMT("Set player ID to %d\n", m_PlayerID));
}

// The server's half of the handshake: gives the newcomer a player id and an init index, adds its
// row, grants its first view id batches and sends the welcome, then the buffered RPCs. For a
// relayed client the packet comes from the proxy, and the second argument names the client.
void NetworkManager::RegisterNewClient(NetKit::Packet& packet, const NetKit::SystemAddress& relayedAddress)
{
    // A direct hello: the id, then the version. A relayed one: 135, the
    // client's address, 131, the proxy's version, then the version.
    NetKit::BitStream in(packet.data.data(), packet.length());
    // Both layouts end with the client's version. A direct hello has 8 bits before it; a relayed
    // one has 8 + 48 + 8 + 32 = 96 bits, or 12 bytes.
    in.IgnoreBits(relayedAddress.IsUnassigned() ? 8 : 8 + 48 + 8 + 32);
    uint32_t version = 0;
    if (!in.ReadUInt32(version))
    {
        DropMalformed("client hello", packet);
        return;
    }
    // A connection says hello once: a second hello would add another row
    // and more view-id batches for the same address.
    const NetKit::SystemAddress clientAddress = relayedAddress.IsUnassigned() ? packet.address : relayedAddress;
    for (const PlayerEntry& existing : m_Players)
        if (existing.address == clientAddress)
        {
            LogError(NM_FMT("Ignored a repeated hello from %s, already player %d",
                            NetworkManagerAddressText(clientAddress).c_str(), existing.playerID));
            return;
        }
    // The first client is player 1, the server being 0. Numbers are not reused within a session,
    // so buffered calls left by a player who is gone cannot be mistaken for a newcomer's. The init
    // index, in contrast, is reused.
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
        // The downlink id and the client's address go in front, and the welcome follows in the
        // same stream. The proxy needs them to know whom the message is for.
        m_Scratch.WriteUInt8(kMsgProxyDownlink);
        WriteNetworkAddress(m_Scratch, relayedAddress);
    }
    else
        entry.address = packet.address;
    m_Players.push_back(entry);
    const PlayerEntry row = entry;

    const int batchSize = m_ViewIDAllocator.GetBatchSize();
    // Rounds up, so that the batches cover the minimum: with a batch size of 50, a minimum of 100
    // gives 99 / 50 + 1 = 2 batches, 101 gives 3 and 1 gives 1.
    const int count = (int)((uint32_t)(m_MinimumAllocatableViewIDs - 1) / (uint32_t)batchSize + 1);
    m_Scratch.WriteUInt8(kMsgClientWelcome);
    m_Scratch.WriteUInt32((uint32_t)kNetworkProtocolVersion);
    m_Scratch.WriteUInt32((uint32_t)m_PlayerID);
    m_Scratch.WriteUInt32((uint32_t)player);
    m_Scratch.WriteUInt32((uint32_t)batchSize);
    m_Scratch.WriteUInt32((uint32_t)count);
    // The client reads exactly as many numbers as the count says, so this loop and the count
    // written above must agree.
    for (int i = 0; i < count; ++i)
        m_Scratch.WriteUInt32((uint32_t)m_ViewIDAllocator.GrantBatch(player));
    LogInfo(2, NM_FMT("Allocated %d batches of size %d for player %d", count, batchSize, player));
    // Sent to the address the packet came from, which for a relayed client is the proxy.
    if (SendMessage(m_Scratch, packet.address))
        LogInfo(1, NM_FMT("Sent initalization to player %d", player));
    else
        LogError("Failed to send initialization message to new client");
    // The buffer reaches the new player before the scripts hear of it.
    SendBufferedRPCs(row);
    SendToAll("OnPlayerConnected", player);
}

// Unwraps a message that the proxy passes on for a client: one id byte, six bytes of client
// address, then the client's own message from byte 7. The inner message is handled much as a
// direct one, with the client's address standing in for the sender.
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
        // Behind the wrapper, a stamped message has the timestamp id in byte 7, the time in bytes
        // 8 to 15 and the real id in byte 16, so it needs 17 bytes.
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
        // Starts at byte 7, where the call begins as it would in a direct packet, and passes the
        // client as sender, so handlers look up the right player instead of the proxy.
        if (const char* error = m_Peer.ExecuteRemoteCall(packet.data.data() + 7, packet.length() - 7, client))
            LogError(NM_FMT("Error receiving proxy RPC: %s", error));
        return;
    case kMsgStateUpdate:
    case kMsgStateInitial:
        LogInfo(2, NM_FMT("State update from client %s, through proxy", client.ToString().c_str()));
        // The stream already stands at byte 7, past the id and the address, which is where
        // HandleStateUpdate expects the message to begin.
        HandleStateUpdate(in, client);
        return;
    case NetKit::kEventDisconnectionNotification:
        LogInfo(1, NM_FMT("A proxied client has disconnected from this server. Player ID %d, IP %s",
                          GetPlayerIDFromAddress(client), client.ToString().c_str()));
        // A proxied client has no connection of its own to this server, so its leaving arrives as
        // a relayed message.
        HandleClientDisconnected(client);
        return;
    case kMsgClientHello:
    {
        uint32_t proxyVersion = 0;
        // Skips the inner hello id. The proxy's version is read to be logged; RegisterNewClient
        // parses the packet again from its start.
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

// The proxy's answer to the setup request from OnConnectionAccepted. It completes the start of a
// proxied server, whose scripts have not yet heard OnServerInitialized.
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
        // GetPlayerPort returns this port for player -2, the server as seen through the proxy. It
        // is stored before the message with -2 goes out, so a script can ask for it at once.
        m_RelayPort = port;
        LogInfo(2, NM_FMT("Successfully initialized relay service from proxy server. Using port %u.", port));
        SendToAll("OnServerInitialized", -2);
    }
    else
    {
        // Port 0 means that the proxy had none to give. The scripts are told with -1, and the
        // server itself goes on running.
        LogInfo(2, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendToAll("OnServerInitialized", -1);
    }
}

// Tells the scripts that a player left and then removes its row. An address without a row is
// logged and changes nothing.
void NetworkManager::HandleClientDisconnected(const NetKit::SystemAddress& address)
{
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (m_Players[i].address != address)
            continue;
        // The row stays while the scripts run, so they can still ask for the player's address, and
        // the flag makes BroadcastRPC skip it in the meantime.
        m_Players[i].disconnected = true;
        const int player = m_Players[i].playerID;
        SendToAll("OnPlayerDisconnected", player);
        // The scripts may have changed the table; find the row again.
        for (size_t j = 0; j < m_Players.size(); ++j)
            if (m_Players[j].playerID == player)
            {
                const int index = m_Players[j].initIndex;
                // Frees the index for the next player that joins. The index is checked against the
                // list first, since the scripts have run since the row was made.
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
    // Sent before the type and the table are reset, so scripts still see the session that is
    // ending. Unlike Disconnect, this neither shuts the peer down nor resets the other session
    // state.
    SendToAll("OnDisconnectedFromServer", reason);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

// Gives a player the lowest free slot for the per-player flags that the views keep. With slots
// used, free, used, the result is 1; with no free slot the list grows by one. Reuse keeps the
// indices small however many players come and go.
int NetworkManager::AllocatePlayerInitIndex()
{
    for (size_t i = 0; i < m_PlayerInitIndices.size(); ++i)
        if (!m_PlayerInitIndices[i])
        {
            m_PlayerInitIndices[i] = true;
            // The slot still carries the flags of the player who had it before. Without clearing
            // them, a view would count its initial state as already sent and the new player would
            // not get it.
            for (NetworkView* view : m_AllViews)
            {
                view->SetInitialStateSent((int)i, false);
                view->SetScopeByIndex((int)i, true);
            }
            return (int)i;
        }
    m_PlayerInitIndices.push_back(true);
    const int index = (int)m_PlayerInitIndices.size() - 1;
    // A new slot has had no earlier player, so only the scope is set.
    for (NetworkView* view : m_AllViews)
        view->SetScopeByIndex(index, true);
    return index;
}

// Returns an id from the batches at hand and orders more when the allocator asks for them. A
// client does not wait for the answer, so the minimum has to be large enough to last until the
// server replies. If no id is left, the empty id is logged and returned, and the caller has to
// expect it.
NetworkViewID NetworkManager::AllocateViewID()
{
    const int batches = m_ViewIDAllocator.BatchesToRequest();
    if (m_PeerType == kClient)
    {
        // Records what is under way. HandleReceiveViewIDBatch takes one off for each batch that
        // arrives, so the two have to stay in balance.
        m_ViewIDAllocator.AddPendingBatches(batches);
        for (int i = 0; i < batches; ++i)
            if (!m_Peer.CallRemote(kRPCRequestViewIDBatch, nullptr, 1, NetKit::kReliableOrdered, 0, m_ServerAddress,
                                   false, nullptr))
                ErrorString("Failed to request view id batch");
        // Sends the requests now instead of at the end of the next UpdateNetwork, which shortens
        // the wait for new ids.
        m_Peer.Flush();
    }
    else if (m_PeerType == kServer)
    {
        // The server owns the numbering, so it grants itself batches on the spot.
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

// The server's answer to a client that is running low. One call grants one batch, so a client that
// needs three calls three times. Calls that reach another kind of peer are ignored.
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
        // For a relayed player, call.sender is the client's own address, which HandleRelayed put
        // there. The proxy needs it to pass the answer on.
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
    // Batches are accepted from the server alone. Behind a proxy, m_ServerAddress holds the
    // proxy's address by now, so the test holds there too.
    if (!call.input->ReadUInt32(batch) || call.sender != m_ServerAddress)
    {
        LogError("Failed receiving RPC batch index");
        return;
    }
    m_ViewIDAllocator.AddClientBatch((int)batch);
    // Balances AddPendingBatches in AllocateViewID, which counted this batch when it was
    // requested.
    m_ViewIDAllocator.AddPendingBatches(-1);
}

// Gives -1 for an address without a row. That includes this peer's own: a server's table holds its
// clients and a client's table holds the server, so neither finds itself.
int NetworkManager::GetPlayerIDFromAddress(const NetKit::SystemAddress& address) const
{
    const PlayerEntry* entry = GetPlayerEntryFromAddress(address);
    return entry ? entry->playerID : -1;
}

// The pointer leads into m_Players and is good only until the table changes, which a message to
// the scripts may cause.
const PlayerEntry* NetworkManager::GetPlayerEntryFromAddress(const NetKit::SystemAddress& address) const
{
    for (const PlayerEntry& entry : m_Players)
        if (entry.address == address)
            return &entry;
    return nullptr;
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
    // The const_cast is sound because this method is not const, so the row it finds may be
    // changed.
    return const_cast<PlayerEntry*>(GetPlayerEntry(player));
}

// An unknown player gives an unassigned address, which CloseConnection uses as its test for not
// connected.
NetKit::SystemAddress NetworkManager::GetPlayerAddress(int player) const
{
    const PlayerEntry* entry = GetPlayerEntry(player);
    return entry ? entry->address : NetKit::SystemAddress();
}

// Player -2 is this server as the proxy publishes it, while it uses one.
bool NetworkManager::IsProxiedServerPlayer(int player) const
{
    return player == -2 && m_PeerType == kServer && m_UseProxy;
}

// An unknown player gives an empty text here, port 0 from GetPlayerPort, the text 0 from
// GetPlayerGuid and -1 from GetLastPing.
std::string NetworkManager::GetPlayerIP(int player) const
{
    if (IsProxiedServerPlayer(player))
        return m_ProxyAddress.ToString(false);
    const PlayerEntry* entry = GetPlayerEntry(player);
    return entry ? entry->address.ToString(false) : std::string();
}

int NetworkManager::GetPlayerPort(int player) const
{
    // The port the proxy opened for this server, not the port of the connection to the proxy.
    if (IsProxiedServerPlayer(player))
        return m_RelayPort;
    const PlayerEntry* entry = GetPlayerEntry(player);
    return entry ? entry->address.port : 0;
}

std::string NetworkManager::GetPlayerGuid(int player) const
{
    if (IsProxiedServerPlayer(player))
        return m_Peer.GetGuidFromAddress(m_ProxyAddress).ToString();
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
    // Group 3 has bit 8: enabling ors it in, disabling clears it. Groups without a bit give 0, so
    // either call leaves the mask unchanged, and MayReceiveFrom goes on refusing them.
    const uint32_t bit = NetworkManagerGroupBit(group);
    entry->receiveGroups = enabled ? entry->receiveGroups | bit : entry->receiveGroups & ~bit;
}

// Changes the mask that SendStates reads for all receivers together. The RPC paths here go by the
// receiver's own sendGroups through MaySendTo.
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
    // Applies to this one player. BroadcastRPC and SendRPCToEntry check it through MaySendTo.
    entry->sendGroups = enabled ? entry->sendGroups | bit : entry->sendGroups & ~bit;
}

bool NetworkManager::IsSendingEnabled(int group) const
{
    const uint32_t bit = NetworkManagerGroupBit(group);
    // A group without a bit is refused even when the mask has all 32 bits set.
    return bit && (m_SendingGroups & bit);
}

bool NetworkManager::MayReceiveFrom(const NetKit::SystemAddress& address, int group) const
{
    const uint32_t bit = NetworkManagerGroupBit(group);
    const PlayerEntry* entry = GetPlayerEntryFromAddress(address);
    // Three things have to hold: the sender has a row, the group has a bit, and that bit is set
    // for this sender.
    return entry && bit && (entry->receiveGroups & bit);
}

// Refuses a receiver that has no row, and logs it.
bool NetworkManager::MaySendTo(const NetKit::SystemAddress& address, int group) const
{
    const uint32_t bit = NetworkManagerGroupBit(group);
    if (const PlayerEntry* entry = GetPlayerEntryFromAddress(address))
        return bit && (entry->sendGroups & bit);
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
    // -1 sets the limit to the players now connected: with 5 in the table the limit is 5, which
    // closes the server to newcomers without dropping anyone.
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
    // A thread that has finished its work is still joinable, and assigning to a joinable
    // std::thread ends the program, so the old one is joined first.
    JoinPingThread();
    // Set before the thread exists. If the thread set it itself, a second QueuePing could slip in
    // before that and start another one.
    m_PingThreadRunning.store(true);
    m_PingThread = std::thread(
        [this, ping]
        {
            // The flag is cleared after the measurement, as the last thing the thread does, so a
            // join that follows a cleared flag hardly waits.
            ping->Measure();
            m_PingThreadRunning.store(false, std::memory_order_release);
        });
}

void NetworkManager::JoinPingThread()
{
    // Joining a thread that was never started would throw, hence the test. Otherwise this blocks
    // until the measurement returns.
    if (m_PingThread.joinable())
        m_PingThread.join();
}

void NetworkManager::QueuePing(PingTime* ping)
{
    // Takes a reference, so the ping outlives the caller while it waits or is measured on the
    // other thread.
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

// Delivers one call to one player, directly or wrapped for the proxy. It does not look at groups:
// BroadcastRPC checks them first, while RelayRPCToPlayer and SendBufferedRPCs send without that
// check.
bool NetworkManager::SendRPCToRow(const std::string& name, const PlayerEntry& row, const NetKit::BitStream& stream,
                                  const uint64_t* sendTime)
{
    // A relayed player has no connection to this server, so the call goes to the proxy with the
    // player's address in front.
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

// Sends a call that starts on this peer. A server broadcasts it and may buffer it; a client hands
// it to the server, whose handler takes care of passing it on. While disconnected nothing is sent.
// Running the call locally is left to the caller.
void NetworkManager::SendRPCByMode(const std::string& name, int mode, const NetKit::BitStream& stream,
                                   const NetworkViewID& viewID, int group)
{
    const uint64_t now = NetKit::GetTimeMS();
    if (m_PeerType == kServer)
    {
        // The empty address excludes no real player, so every row that allows the group gets the
        // call.
        BroadcastRPC(name, stream, 1, NetKit::SystemAddress(), &now, group);
        LogInfo(1, NM_FMT("Sent RPC call '%s' to all connected clients\n", name.c_str()));
        // Recorded under the server's player id, so RemoveRPCs can find it by player. Clients keep
        // no buffer of their own for this; RelayRPC records their calls on the server.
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
    // A call in a group that is disabled for this player is dropped without an error.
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
        // The uplink wrapper carries no address, unlike the downlink one: a client's message
        // through the proxy goes to its server, so there is no choice to make.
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

// A null sendTime sends the call without a time stamp. A failure for one player is logged, and the
// others still get the call.
void NetworkManager::BroadcastRPC(const std::string& name, const NetKit::BitStream& stream, int,
                                  const NetKit::SystemAddress& excluded, const uint64_t* sendTime, int group)
{
    for (const PlayerEntry& row : m_Players)
    {
        // Skips the excluded peer, a player whose disconnection the scripts are just being told
        // about, and players for whom the group is disabled.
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
    // The record holds its own copy of the arguments, because the caller's stream does not outlive
    // the call that is being handled.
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

// Run on the server for a client's call: passes it to the other clients with its original send
// time and buffers it if asked. On any other peer it logs and returns, so handlers can call it
// without testing their role.
void NetworkManager::RelayRPC(const std::string& name, int mode, const NetworkViewID& viewID, int group,
                              uint64_t sendTime, const NetKit::SystemAddress& sender, const NetKit::BitStream& stream)
{
    LogInfo(2, NM_FMT("Relay RPC - name: %s - mode %d - sender %s", name.c_str(), mode & 3, sender.ToString().c_str()));
    if (m_PeerType != kServer)
        return;
    // The low two bits hold the target, and the buffering flag is tested on the full mode, so a
    // call can be both sent on and buffered.
    const int target = mode & 3;
    // The sender is left out for both targets; for an instantiation it has already made its own
    // copy.
    if (target == kRPCOthers || target == kRPCAll)
        BroadcastRPC(name, stream, 1, sender, &sendTime, group);
    // Recorded under the player who sent it, not the server, so that removing that player's calls
    // later finds it.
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
    // The call is stamped with the time of relaying, where RelayRPC keeps the sender's time.
    const uint64_t now = NetKit::GetTimeMS();
    if (row->relayed)
        LogInfo(2, NM_FMT("Server sending proxied relay specific target RPC '%s' to %s", name.c_str(),
                          row->address.ToString().c_str()));
    if (!SendRPCToRow(name, *row, stream, &now))
        LogError(NM_FMT("Couldn't relay RPC call '%s'", name.c_str()));
    m_Peer.Flush();
}

// Brings a newcomer up to date by replaying the buffer in the order it was recorded. As the
// channel is ordered, an instantiation arrives before later calls that concern its views. The
// stamp is the time of sending, not the time of the original call.
void NetworkManager::SendBufferedRPCs(const PlayerEntry& row)
{
    const uint64_t now = NetKit::GetTimeMS();
    for (const auto& record : m_RPCBuffer)
        if (!SendRPCToRow(record->name, row, record->stream, &now))
            LogError(row.relayed ? "Couldn't send buffered RPCs to proxied client"
                                 : "Couldn't send buffered RPCs to client");
}

// Removes buffered calls that match on group, view and player together. An empty view id matches
// any view and player -1 any player: player 2 with the empty id and mask 1 removes player 2's
// calls in group 0. The buffer lives on the server, so a client sends the request there and
// changes nothing locally.
void NetworkManager::RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerType == kClient)
    {
        m_Scratch.Reset();
        m_Scratch.WriteUInt8(kMsgRemoveBuffered);
        // Player -1 travels as 0xFFFFFFFF and becomes -1 again in the cast in
        // HandleRemoveRPCsRequest.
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
        // Groups outside 0 to 31 get no bit, so their records stay, whatever the mask.
        const uint32_t bit = record.group >= 0 && record.group < 32 ? 1u << record.group : 0u;
        if ((groupMask & bit) && (viewID == NetworkViewID() || viewID == record.viewID) &&
            (player == -1 || player == record.playerID))
        {
            LogInfo(1, NM_FMT("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.",
                              record.name.c_str(), record.viewID.ToString().c_str(), record.playerID, record.group));
            // Comes after the log line, which still reads the record through a reference. The
            // index stays where it is, because the next record moves into this place.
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

void NetworkManager::InitializeSecurity()
{
    // The keys have to exist before the peer is started. InitializeServer keeps them when it
    // resets the session, while Connect and ConnectToGuid switch security off.
    if (m_Peer.IsActive())
    {
        LogError("You may not be connected when initializing security layer.");
        return;
    }
    if (!m_Peer.InitializeSecurity())
        LogError("Could not generate the security keys; connections stay unsecured.");
}

void NetworkManager::ResolveFacilitatorAddress()
{
    ResolveServiceAddress(m_FacilitatorAddress, GetDefaultFacilitatorHost(),
                          "Cannot resolve facilitator address, make sure you are connected to the internet before "
                          "connecting to a server with NAT punchthrough enabled");
}

void NetworkManager::AddPrefab(const NetworkPrefabGUID& guid, Korva::GameObject* prefab)
{
    m_AssetToPrefab.push_back(std::make_pair(guid, PPtr<Korva::GameObject>(prefab)));
    // The new entry was appended at the end, so the order and the inverse map have to be restored
    // before the next lookup.
    RebuildPrefabMaps();
}

// Creates a prefab on all connected peers and returns the local copy. It allocates ids for the
// prefab's views, sends a buffered call that describes the instance, and then builds the local
// copy from that same message. The argument may be the prefab's game object or one of its
// components; for a component, the clone's matching component is returned.
Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group)
{
    if (m_PeerType == kDisconnected)
    {
        LogError("Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    Korva::GameObject* gameObject = dynamic_korva_cast<Korva::GameObject>(&prefab);
    Korva::Component* component = nullptr;
    if (!gameObject && (component = dynamic_korva_cast<Korva::Component>(&prefab)))
        gameObject = component->GetGameObjectPtr();
    if (!gameObject)
    {
        LogError(NM_FMT("The prefab '%s' reference must be a component or game object.", prefab.GetName()));
        return nullptr;
    }
    // The lookup goes by instance id of the game object, so only an object listed as a prefab is
    // found; a copy of it in the scene is refused.
    auto asset = m_PrefabToAsset.find(gameObject->GetInstanceID());
    if (asset == m_PrefabToAsset.end())
    {
        LogError(NM_FMT("The object %s must be a prefab in the project view.", gameObject->GetName()));
        return nullptr;
    }
    // Sent as one byte. The value 255 says that the game object itself was given, so it cannot
    // also name a component.
    const int componentIndex = component ? gameObject->IndexOfComponent(component) : 255;
    Transform* root = static_cast<Transform*>(gameObject->GetTransformPtr());
    int count = 0;
    const NetworkViewID* none = nullptr;
    // Counts on the prefab, because the ids have to be in the message before any copy exists.
    if (root)
        NetworkManagerCollectViews(*root, none, count, false);
    std::vector<NetworkViewID> ids;
    // One id per view, in the order of the walk. On a client these come from its own batches,
    // which the server checks on arrival.
    for (int i = 0; i < count; ++i)
        ids.push_back(AllocateViewID());
    NetKit::BitStream stream;
    // From here to the ids, the order and widths must match ReadNetworkInstantiatePayload.
    stream.WriteUInt32((uint32_t)group);
    for (uint32_t word : asset->second.data)
        stream.WriteUInt32(word);
    stream.WriteUInt8((uint8_t)componentIndex);
    stream.WriteFloat(position.x);
    stream.WriteFloat(position.y);
    stream.WriteFloat(position.z);
    stream.WriteFloat(rotation.x);
    stream.WriteFloat(rotation.y);
    stream.WriteFloat(rotation.z);
    stream.WriteFloat(rotation.w);
    stream.WriteUInt32((uint32_t)ids.size());
    for (const NetworkViewID& id : ids)
        id.Write(stream);
    // Sent before the local copy is made, so calls that its scripts make while it starts up follow
    // the instantiation on the wire. The first id labels the record when the server buffers its
    // own call, so it can be removed by view.
    SendRPCByMode(kRPCNetworkInstantiate, kRPCAll | kRPCBuffered, stream, ids.empty() ? NetworkViewID() : ids[0],
                  group);
    // Reading back the bytes that were just sent puts the local copy through the same code as the
    // remote ones.
    stream.SetReadOffset(0);
    return InstantiateFromStream(stream, GetOwnAddress(), NetKit::GetTimeMS());
}

// Builds the instance that a message describes, for the local caller and for remote ones. It
// returns null, after logging most causes, if the message is damaged, the prefab is unknown or the
// cloning fails. Nothing is cloned before the message has been read completely and the prefab
// found.
Object* NetworkManager::InstantiateFromStream(NetKit::BitStream& stream, const NetKit::SystemAddress& sender,
                                              uint64_t sendTime)
{
    NetworkInstantiatePayload payload;
    if (!ReadNetworkInstantiatePayload(stream, payload))
    {
        LogError(
            NM_FMT("Dropped a malformed network instantiation from %s", NetworkManagerAddressText(sender).c_str()));
        return nullptr;
    }
    const NetworkPrefabGUID& guid = payload.guid;
    const uint8_t componentIndex = payload.componentIndex;
    const Vector3f& position = payload.position;
    const Quaternionf& rotation = payload.rotation;
    std::vector<NetworkViewID>& ids = payload.ids;
    const PPtr<Korva::GameObject>* prefabRef = m_AssetToPrefab.Find(guid);
    if (!prefabRef)
    {
        LogError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the "
                 "project");
        return nullptr;
    }
    // The GUID may be listed while its object cannot be had, so the pointer is tested separately
    // from the lookup.
    Korva::GameObject* prefab = *prefabRef;
    if (!prefab)
    {
        LogError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (componentIndex != 255)
    {
        // The index comes from another peer, whose prefab may have more components than this one.
        if (componentIndex >= prefab->GetComponentCount())
        {
            LogError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = prefab->GetComponentPtrAtIndex(componentIndex);
    }
    if (!source)
        return nullptr;
    TempRemapTable table;
    Object* clone = InstantiateObjectWithTable(*source, position, rotation, table);
    if (!clone)
        return nullptr;
    Korva::GameObject* cloneObject = dynamic_korva_cast<Korva::GameObject>(clone);
    // Cloning a component yields a component, so the views are searched from the game object that
    // it belongs to.
    if (!cloneObject)
        if (Korva::Component* component = dynamic_korva_cast<Korva::Component>(clone))
            cloneObject = component->GetGameObjectPtr();
    Transform* root = cloneObject ? static_cast<Transform*>(cloneObject->GetTransformPtr()) : nullptr;
    int left = (int)ids.size();
    const NetworkViewID* cursor = ids.data();
    if (root)
        NetworkManagerCollectViews(*root, cursor, left, true);
    // Zero means that ids and views matched. With 3 ids and 2 views, 1 is left; with 2 ids and 3
    // views it is -1. Either is logged, and the clone is kept.
    if (left != 0)
        LogError("Network.Instantiate received non-matching number of view id's as contained in prefab");
    // Runs after the ids are assigned, so the views already have their final ids when their
    // loading is completed.
    PostLoadClonedObjects(table);
    if (root)
    {
        // The time goes from milliseconds to seconds. For a local call the sender is this peer,
        // which has no row of its own, so its player id shows as -1.
        NetworkMessageInfo info = {(double)sendTime / 1000.0, GetPlayerIDFromAddress(sender), NetworkViewID()};
        NetworkManagerSendInstantiated(*root, info);
    }
    return clone;
}

// Takes an instantiation from another peer. The stream is read up to four times, for the group,
// the ownership check, the clone and the relay, so it is rewound before each new reading.
void NetworkManager::HandleNetworkInstantiate(NetKit::RemoteCallParameters& call)
{
    NetKit::BitStream& in = *call.input;
    uint32_t group = 0;
    if (!in.ReadUInt32(group))
    {
        LogError(NM_FMT("Dropped a malformed network instantiation from %s",
                        NetworkManagerAddressText(call.sender).c_str()));
        return;
    }
    if (!MayReceiveFrom(call.sender, (int)group))
    {
        LogInfo(1, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // A call without a time stamp counts as sent at time 0.
    const uint64_t sendTime = call.hasTimestamp ? call.timestamp : 0;
    in.SetReadOffset(0);
    // A client instantiates only with ids of its own batches: the ids name
    // the owner of every copy on every peer.
    if (m_PeerType == kServer)
    {
        NetworkInstantiatePayload payload;
        if (!ReadNetworkInstantiatePayload(in, payload))
        {
            LogError(NM_FMT("Dropped a malformed network instantiation from %s",
                            NetworkManagerAddressText(call.sender).c_str()));
            return;
        }
        const int sender = GetPlayerIDFromAddress(call.sender);
        for (const NetworkViewID& id : payload.ids)
            if (sender == -1 || GetOwner(id) != sender)
            {
                LogError(NM_FMT("Network.Instantiate from player %d names view ID '%s', which it does not own; "
                                "ignored.",
                                sender, id.ToString().c_str()));
                return;
            }
        in.SetReadOffset(0);
    }
    InstantiateFromStream(in, call.sender, sendTime);
    in.SetReadOffset(0);
    // Passes the original bytes on to the other clients and buffers them for later ones. On a
    // client RelayRPC returns without sending, so no test of the role is needed here.
    RelayRPC(kRPCNetworkInstantiate, kRPCAll | kRPCBuffered, NetworkViewID(), (int)group, sendTime, call.sender, in);
}

// The destroying itself is done by the script hook; without a hook, or for a view without a game
// object, nothing happens. Callers must treat the view as gone afterwards.
void NetworkManager::DestroyViewObject(NetworkView& view)
{
    Korva::GameObject* gameObject = view.GetGameObjectPtr();
    const NetworkViewScriptHooks& hooks = GetNetworkViewScriptHooks();
    if (gameObject && hooks.destroyObject)
        hooks.destroyObject(*gameObject);
}

// Destroys the object here and tells the others: a client tells the server, which passes it on,
// and a server tells its clients. When the view is not found, nothing is sent.
void NetworkManager::Destroy(const NetworkViewID& viewID)
{
    if (m_DebugLevel >= 1)
        LogAlways(NM_FMT("Destroying object with view ID '%s'", viewID.ToString().c_str()));
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (!view)
    {
        LogError("Couldn't destroy object because the associate network view was not found");
        return;
    }
    // Read before the object is destroyed, since the view may go with it. The id parameter is
    // still needed afterwards for the message.
    const int group = view->GetGroup();
    DestroyViewObject(*view);
    NetKit::BitStream stream;
    viewID.Write(stream);
    if (m_PeerType == kClient)
    {
        // Player 0 is the server, the one row in a client's table.
        if (const PlayerEntry* server = GetPlayerEntry(0))
            SendRPCToEntry(kRPCNetworkDestroy, *server, stream, group);
    }
    else if (m_PeerType == kServer)
        BroadcastRPC(kRPCNetworkDestroy, stream, 1, NetKit::SystemAddress(), nullptr, group);
}

void NetworkManager::HandleNetworkDestroy(NetKit::RemoteCallParameters& call)
{
    NetKit::BitStream& in = *call.input;
    NetworkViewID viewID;
    if (!viewID.Read(in))
    {
        LogError(
            NM_FMT("Dropped a malformed network destruction from %s", NetworkManagerAddressText(call.sender).c_str()));
        return;
    }
    LogInfo(2, NM_FMT("Network destroying view ID '%s'", viewID.ToString().c_str()));
    // A client may destroy only the objects it owns; the server's word
    // stands for everyone.
    const int sender = GetPlayerIDFromAddress(call.sender);
    // Sender and owner are compared before the view is looked up, so a refused call changes
    // nothing and is not passed on.
    if (m_PeerType == kServer && sender != GetOwner(viewID))
    {
        LogError(NM_FMT("Network.Destroy of view ID '%s' from player %d, who does not own it, was ignored.",
                        viewID.ToString().c_str(), sender));
        return;
    }
    // Stays at 0 when this server has no such view. The call is still passed on below, under group
    // 0, so clients that do have the object can remove it.
    int group = 0;
    if (NetworkView* view = ViewIDToNetworkView(viewID))
    {
        // Taken before the destruction, for the same reason as in Destroy.
        group = view->GetGroup();
        DestroyViewObject(*view);
    }
    else
        LogError(NM_FMT("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                        viewID.ToString().c_str()));
    if (m_PeerType == kServer)
    {
        in.SetReadOffset(0);
        // Leaves out the sender, which destroyed its own copy before it sent the call.
        BroadcastRPC(kRPCNetworkDestroy, in, 1, call.sender, nullptr, group);
    }
}

// Destroys what one player owns, here and on the other peers, by calling Destroy for each enabled
// view of that player. A server may do this for any player, a client for itself only.
void NetworkManager::DestroyPlayerObjects(int player)
{
    if (m_PeerType == kClient && player != m_PlayerID)
    {
        LogError(NM_FMT("A client can only destroy his own player objects, %d is a remote player", player));
        return;
    }
    LogInfo(1, NM_FMT("Destroying objects belonging to player %d", player));
    // The ids are collected first because destroying an object can change the view lists during
    // the walk. Ids are kept instead of pointers, since one object may hold several views: once
    // the first has taken the object away, the id of the second is just not found, where a pointer
    // would be left dangling.
    std::vector<NetworkViewID> owned;
    for (const std::vector<NetworkView*>* list : {&m_SyncedViews, &m_NonSyncedViews})
        for (NetworkView* view : *list)
            if (GetOwner(view->GetViewID()) == player)
                owned.push_back(view->GetViewID());
    for (const NetworkViewID& id : owned)
        Destroy(id);
    if (owned.empty())
        LogAlways(NM_FMT("No objects for the given player ID were deleted %d", player));
}
