#pragma once
// The multiplayer session of one process over the network kit's peer: the
// role (disconnected, server, client), the player table with its group
// masks, the view-id allocator and the batch protocol, the per-frame
// receive loop and the dispatch of the kit's events and the engine's own
// messages. Script messages go to the message sink the engine installs
// (every active game object); logging follows "m_DebugLevel".
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Network/NetPeer.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Serialize/SortedVectorMap.h"
#include "Runtime/Core/Utilities/KorvaGUID.h"
#include "Runtime/Networking/NetworkViewIDAllocator.h"

namespace Korva
{
class GameObject;
}
class ConnectionTester;
class NetworkView;
class MasterServerInterface;
class PingTime;

enum PeerType
{
    kDisconnected = 0,
    kServer = 1,
    kClient = 2,
};

// Engine message ids (the first byte of a packet).
enum NetworkMessageID : uint8_t
{
    kMsgStateUpdate = 127,
    kMsgStateInitial = 128,
    kMsgClientWelcome = 129,
    kMsgRemoveBuffered = 130,
    kMsgClientHello = 131,
    kMsgProxyHello = 132,
    kMsgProxyUplink = 133,
    kMsgProxyDownlink = 134,
    kMsgProxyRelayed = 135,
    kMsgProxyServerSetup = 136,
};

// An address in an engine message: the IPv4 word with every bit inverted,
// then the port.
void WriteNetworkAddress(NetKit::BitStream& out, const NetKit::SystemAddress& address);
bool ReadNetworkAddress(NetKit::BitStream& in, NetKit::SystemAddress& address);

struct PlayerEntry
{
    int playerID = -1;
    int initIndex = 0;
    NetKit::SystemAddress address;
    uint32_t receiveGroups = 0xFFFFFFFFu;
    uint32_t sendGroups = 0xFFFFFFFFu;
    bool disconnected = false;
    bool relayed = false;
    std::string guid;
};

// A call kept for players that join later.
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    int playerID = 0;
    int group = 0;
    NetKit::BitStream stream;
};

// Remote-call modes: the target in bits 0 and 1, buffering in bit 2.
enum RPCMode
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCPlayer = 3,
    kRPCBuffered = 4,
};

// A script message: its name and, when it has one, its int argument.
typedef std::function<void(const char* message, bool hasArgument, int argument)> NetworkMessageSink;

// A prefab's asset GUID as the data files hold it: four unsigned words,
// ordered word by word from the first.
struct NetworkPrefabGUID
{
    uint32_t data[4] = {0, 0, 0, 0};
    static const char* GetTypeString() { return "GUID"; }
    bool operator<(const NetworkPrefabGUID& o) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != o.data[i])
                return data[i] < o.data[i];
        return false;
    }
    bool operator==(const NetworkPrefabGUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

class NetworkManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager, 149, "NetworkManager", false)
public:
    explicit NetworkManager(MemLabel label = kMemBaseObject, ObjectCreationMode mode = kCreateObjectDefault);
    ~NetworkManager() override;
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;
    DECLARE_OBJECT_SERIALIZE()
    void PostLoad(int mode) override;
    // The player loop's per-frame and quit hooks.
    void PollConnections() override { UpdateNetwork(); }
    void CloseConnections() override { ShutdownNetwork(); }
    // On application quit (unless a script cancelled it): disconnect and
    // put the services' settings back to their defaults.
    void ShutdownNetwork();

    void SetMessageSink(NetworkMessageSink sink) { m_MessageSink = std::move(sink); }
    // Where the script messages of a manager without a sink of its own go
    // (the engine installs every active game object).
    static void SetDefaultMessageSink(void (*sink)(const char* message, bool hasArgument, int argument));
    static void SendDefaultMessage(const char* message, bool hasArgument, int argument);

    // The view registries: every loaded view, and the enabled views with
    // and without state synchronisation.
    void LinkView(NetworkView& view);
    void UnlinkView(NetworkView& view);
    void AddEnabledView(NetworkView& view, bool synced);
    void RemoveEnabledView(NetworkView& view);
    NetworkView* ViewIDToNetworkView(const NetworkViewID& viewID) const;
    NetworkViewID GetNextSceneViewID() const;
    NetworkViewID ValidateSceneViewID(const NetworkView& view, const NetworkViewID& viewID) const;
    size_t GetInitIndexCount() const { return m_PlayerInitIndices.size(); }
    NetKit::SystemAddress GetOwnAddress() const { return m_Peer.GetInternalID(); }
    void LogErrorLine(const std::string& text) const { LogError(text); }
    const SortedVectorMap<NetworkPrefabGUID, PPtr<Korva::GameObject>>& GetAssetToPrefab() const
    {
        return m_AssetToPrefab;
    }

    int InitializeServer(int connections, int listenPort, bool useNat);
    int Connect(const std::string& ip, int remotePort, int listenPort, const std::string& password);
    int ConnectToServer(const std::string& ip, int remotePort, const std::string& password);
    // Connects to a server behind address translation, found through the
    // facilitator by its GUID.
    int ConnectToGuid(uint64_t guid, int listenPort, const std::string& password);
    int ConnectToAddressList(const std::vector<std::string>& ips, int remotePort, int listenPort,
                             const std::string& password);
    void Disconnect(int blockMilliseconds, bool resetSecurity);
    void CloseConnection(int player, bool sendNotification);

    // Once per frame: receive and dispatch, then the send interval.
    void UpdateNetwork();

    PeerType GetPeerType() const { return m_PeerType; }
    int GetPlayerID() const { return m_PlayerID; }
    const std::vector<PlayerEntry>& GetPlayers() const { return m_Players; }
    int GetPlayerIDFromAddress(const NetKit::SystemAddress& address) const;
    const PlayerEntry* GetPlayerEntry(int player) const;
    const PlayerEntry* GetPlayerEntryFromAddress(const NetKit::SystemAddress& address) const;
    NetKit::SystemAddress GetPlayerAddress(int player) const;
    std::string GetPlayerIP(int player) const;
    int GetPlayerPort(int player) const;
    std::string GetPlayerGuid(int player) const;
    int GetLastPing(int player) const;
    std::string GetOwnGuid() const { return m_Peer.GetMyGuid().ToString(); }
    int GetOwnLocalPort() const { return m_Peer.IsActive() ? m_Peer.GetInternalID().port : 0; }

    void SetReceivingEnabled(int player, int group, bool enabled);
    void SetSendingEnabled(int group, bool enabled);
    void SetSendingEnabled(int player, int group, bool enabled);
    bool IsSendingEnabled(int group) const;
    bool MayReceiveFrom(const NetKit::SystemAddress& address, int group) const;
    bool MaySendTo(const NetKit::SystemAddress& address, int group) const;

    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    int GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    void SetMinimumAllocatableViewIDs(int count);
    int GetMaxConnections() const { return m_MaxConnections; }
    void SetMaxConnections(int count);
    void SetIncomingPassword(const std::string& password);
    std::string GetIncomingPassword() const { return m_Peer.GetIncomingPassword(); }
    bool HasIncomingPassword() const { return !m_Peer.GetIncomingPassword().empty(); }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    int GetLevelPrefix() const { return m_LevelPrefix; }

    // Remote calls: sending by mode, to one row or every row, the server's
    // relay of received calls, and the buffer late joiners receive.
    void RegisterRPC(const std::string& name, NetKit::RemoteCallHandler handler);
    void SendRPCByMode(const std::string& name, int mode, const NetKit::BitStream& stream, const NetworkViewID& viewID,
                       int group);
    void SendRPCToEntry(const std::string& name, const PlayerEntry& row, const NetKit::BitStream& stream, int group);
    void BroadcastRPC(const std::string& name, const NetKit::BitStream& stream, int priority,
                      const NetKit::SystemAddress& excluded, const uint64_t* sendTime, int group);
    void BufferRPC(const std::string& name, int playerID, const NetworkViewID& viewID, int group,
                   const NetKit::BitStream& stream);
    void RelayRPC(const std::string& name, int mode, const NetworkViewID& viewID, int group, uint64_t sendTime,
                  const NetKit::SystemAddress& sender, const NetKit::BitStream& stream);
    void RelayRPCToPlayer(const std::string& name, const NetKit::BitStream& stream, int target);
    void SendBufferedRPCs(const PlayerEntry& row);
    void RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask);
    size_t GetBufferedRPCCount() const { return m_RPCBuffer.size(); }

    NetworkViewID AllocateViewID();
    // Network instantiation of a prefab listed in "m_AssetToPrefab" with one
    // allocated view id per network view of its hierarchy, and destruction
    // by view id; every peer does the same.
    Object* Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group);
    Object* InstantiateFromStream(NetKit::BitStream& stream, const NetKit::SystemAddress& sender, uint64_t sendTime);
    void Destroy(const NetworkViewID& viewID);
    void DestroyPlayerObjects(int player);
    // Only while the peer is not active: every connection started afterwards
    // is secured by the kit, until a Disconnect that resets security.
    void InitializeSecurity();
    // Resolves the default facilitator host while its IP is unset.
    void ResolveFacilitatorAddress();
    const std::string& GetProxyPassword() const { return m_ProxyPassword; }
    void AddPrefab(const NetworkPrefabGUID& guid, Korva::GameObject* prefab);
    bool IsMine(const NetworkViewID& id) const { return m_ViewIDAllocator.OwnerOf(id) == m_PlayerID; }
    int GetOwner(const NetworkViewID& id) const { return m_ViewIDAllocator.OwnerOf(id); }
    const NetworkViewIDAllocator& GetViewIDAllocator() const { return m_ViewIDAllocator; }

    double GetTime() const { return (double)NetKit::GetTimeMS() / 1000.0; }
    // Measures the ping on the manager's ping thread, one at a time.
    void QueuePing(PingTime* ping);

    // The connection tester's status: from the last test unless forceTest
    // or none ran yet; -1 while a test runs.
    int TestConnection(bool natTest, bool forceTest);
    void SetConnectionTesterAddress(const NetKit::SystemAddress& address);
    const NetKit::SystemAddress& GetConnectionTesterAddress() const { return m_ConnectionTesterAddress; }
    int GetConnectionTesterStatus() const { return m_ConnectionTesterStatus; }
    // The time between the connection attempts to the tester (500 ms unless
    // set; a test against a tester that is not there sets it shorter).
    void SetConnectionTesterAttemptInterval(int milliseconds);
    // An informational line at the given level.
    void LogLevel(int level, const std::string& text) const { LogInfo(level, text); }

    void SetUseNat(bool use) { m_UseNat = use; }
    bool GetUseNat() const { return m_UseNat; }
    void SetFacilitatorAddress(const NetKit::SystemAddress& address) { m_FacilitatorAddress = address; }
    // A redirect by the master server: the old facilitator's and master's
    // disconnection notices are ignored from then on.
    void ChangeFacilitator(const NetKit::SystemAddress& address);
    void SetPreviousMasterServer(const NetKit::SystemAddress& address) { m_PreviousMasterServerAddress = address; }
    const NetKit::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }

    // The proxy server: a server publishes itself through it, a client
    // reaches its server through it.
    void SetUseProxy(bool use) { m_UseProxy = use; }
    bool GetUseProxy() const { return m_UseProxy; }
    void SetProxyAddress(const NetKit::SystemAddress& address) { m_ProxyAddress = address; }
    const NetKit::SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    int GetRelayPort() const { return m_RelayPort; }

    NetKit::Peer& GetPeer() { return m_Peer; }
    // Packets from its master server address go to the interface.
    void SetMasterServerInterface(MasterServerInterface* master) { m_MasterServer = master; }
    const NetKit::SystemAddress& GetServerAddress() const { return m_ServerAddress; }

private:
    void ProcessPacket(NetKit::Packet& packet, uint8_t id);
    void OnConnectionAccepted(const NetKit::Packet& packet, const std::string& from);
    void OnConnectionClosed(const NetKit::Packet& packet, uint8_t id, const std::string& from);
    void HandleStateUpdate(NetKit::BitStream& in, const NetKit::SystemAddress& sender);
    void RebuildPrefabMaps();
    bool IsProxiedServerPlayer(int player) const;
    void SendStates();
    void HandleClientInit(NetKit::Packet& packet);
    void HandleRelayed(NetKit::Packet& packet);
    void HandleRemoveRPCsRequest(NetKit::Packet& packet);
    // Sends one call to one row: through the proxy inside the downlink
    // wrapper for a relayed row, directly otherwise.
    bool SendRPCToRow(const std::string& name, const PlayerEntry& row, const NetKit::BitStream& stream,
                      const uint64_t* sendTime);
    void HandleProxyAnswer(NetKit::Packet& packet);
    bool ConnectToProxy();
    bool ConnectToFacilitator();
    void RegisterNewClient(NetKit::Packet& packet, const NetKit::SystemAddress& relayedAddress);
    void HandleClientDisconnected(const NetKit::SystemAddress& address);
    void HandleServerDisconnected(int reason);
    void HandleRequestViewIDBatch(NetKit::RemoteCallParameters& call);
    void HandleNetworkInstantiate(NetKit::RemoteCallParameters& call);
    void HandleNetworkDestroy(NetKit::RemoteCallParameters& call);
    void DestroyViewObject(NetworkView& view);
    void HandleReceiveViewIDBatch(NetKit::RemoteCallParameters& call);
    int AllocatePlayerInitIndex();
    bool SendMessage(const NetKit::BitStream& stream, const NetKit::SystemAddress& to);
    void SendToAll(const char* message);
    void SendToAll(const char* message, int argument);
    void FailedToConnect(int code) { SendToAll("OnFailedToConnect", code); }
    void LogError(const std::string& text) const;
    void LogInfo(int level, const std::string& text) const;
    void LogAlways(const std::string& text) const;
    void DropMalformed(const char* what, const NetKit::Packet& packet) const;
    PlayerEntry* FindEntry(int player);
    void StartPingThread(PingTime* ping);
    void JoinPingThread();

    NetKit::Peer m_Peer;
    MasterServerInterface* m_MasterServer = nullptr;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    int m_ConnectionTesterStatus = -1;
    NetKit::SystemAddress m_ConnectionTesterAddress;
    int m_ConnectionTesterAttemptIntervalMs = 500;
    bool m_UseNat = false;
    NetKit::SystemAddress m_FacilitatorAddress;
    NetKit::Guid m_NATTargetGUID;
    NetKit::SystemAddress m_PreviousFacilitatorAddress, m_PreviousMasterServerAddress;
    bool m_UseProxy = false;
    NetKit::SystemAddress m_ProxyAddress;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    NetworkMessageSink m_MessageSink;
    NetKit::BitStream m_Scratch;
    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0f;
    double m_LastSendTime = -1.0; // the last state send (real time)
    int m_DebugLevel = 0;
    PeerType m_PeerType = kDisconnected;
    int m_PlayerID = -1;
    int m_HighestPlayerID = 0;
    int m_MinimumAllocatableViewIDs = 100;
    int m_LevelPrefix = 0;
    int m_MaxConnections = 0;
    NetKit::SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    std::vector<PlayerEntry> m_Players;
    std::vector<std::unique_ptr<BufferedRPC>> m_RPCBuffer;
    NetworkViewIDAllocator m_ViewIDAllocator;
    uint32_t m_SendingGroups = 0;
    std::vector<bool> m_PlayerInitIndices;
    bool m_AwaitingPong = false;
    double m_PingSentTime = 0;
    std::thread m_PingThread;
    std::atomic<bool> m_PingThreadRunning{false};
    std::deque<PingTime*> m_PingQueue;
    std::vector<NetworkView*> m_AllViews, m_SyncedViews, m_NonSyncedViews;
    SortedVectorMap<NetworkPrefabGUID, PPtr<Korva::GameObject>> m_AssetToPrefab;
    std::map<int32_t, NetworkPrefabGUID> m_PrefabToAsset;
};

// The engine's one manager, or null while none is loaded.
NetworkManager* GetNetworkManagerPtr();

template <class TransferFunction> void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", 1);
}
