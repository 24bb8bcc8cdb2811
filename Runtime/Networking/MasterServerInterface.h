#pragma once
// The client side of the master server: a running server registers its
// game as a row of the table named after its game type (over the game's
// own peer, so the master sees its real address) and keeps the row up to
// date; any peer queries a game type's hosts over a peer of its own.
// Results reach scripts as messages and through the host list.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Network/NetPeer.h"
#include "Platform/Network/NetTable.h"
#include "Runtime/Networking/NetworkManager.h"

class MasterServerInterface;
// The engine's one interface, or null while none is loaded.
MasterServerInterface* GetMasterServerInterfacePtr();

struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

class MasterServerInterface : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, 155, "MasterServerInterface", false)
public:
    static const uint16_t kDefaultPort = 23466;

    explicit MasterServerInterface(NetworkManager& manager);
    // The engine's interface: it works over the engine's network manager,
    // found when it is first needed.
    MasterServerInterface(MemLabel label, ObjectCreationMode mode);
    ~MasterServerInterface() override;
    MasterServerInterface(const MasterServerInterface&) = delete;
    MasterServerInterface& operator=(const MasterServerInterface&) = delete;
    DECLARE_OBJECT_SERIALIZE()
    // The player loop's per-frame and quit hooks.
    void PollConnections() override { Update(); }
    void CloseConnections() override { Cleanup(); }
    // Binds the interface to the engine's network manager; false while
    // there is none.
    bool BindEngineManager();

    void SetMessageSink(NetworkMessageSink sink) { m_MessageSink = std::move(sink); }
    // The host looked up while the master's address is unset; a setting.
    static void SetDefaultMasterServerHost(const std::string& host);

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    void ClearHostList() { m_HostList.clear(); }
    const std::vector<HostData>& GetHostList() const { return m_HostList; }

    const NetKit::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const NetKit::SystemAddress& address) { m_MasterServerAddress = address; }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    int GetRowID() const { return m_RowID; }
    bool IsRegistered() const { return m_Registered; }

    void HandlePacket(NetKit::Packet& packet);
    void Update();
    void Cleanup();
    void DisconnectQueryPeer();

private:
    bool ResolveMasterServer();
    void ConnectQueryPeer();
    bool EnsureRegistrationConnection();
    bool UpdateHostCells();
    void SendRowUpdate(bool withRowID);
    void BuildHostList(NetKit::Packet& packet);
    void Send(const char* message, int argument);
    void LogInfo(int level, const std::string& text) const;

    NetworkManager& Manager() const { return *m_Manager; }
    NetworkManager* m_Manager = nullptr;
    NetworkMessageSink m_MessageSink;
    NetKit::Peer m_QueryPeer;
    bool m_Connecting = false;
    bool m_QueryPending = false;
    std::string m_GameType, m_GameName, m_Comment;
    std::vector<HostData> m_HostList;
    int m_RowID = -1;
    bool m_Registered = false;
    double m_LastHostUpdate = 0;
    NetKit::SystemAddress m_MasterServerAddress;
    uint8_t m_ProtocolVersion[3] = {2, 0, 0};
    int m_UpdateRate = 10;
    std::vector<NetKit::TableColumnUpdate> m_HostCells;
    bool m_DedicatedServer = false;
    double m_LastQueryTime = 0;
};

template <class TransferFunction> void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
