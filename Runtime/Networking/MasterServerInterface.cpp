/*
 * Registers this game as a host with the master server and fetches lists of hosts from it.
 * Registration runs over the network manager's peer and queries over m_QueryPeer, each connected
 * on demand. A request made too early is kept in the members with a flag, m_Connecting or
 * m_QueryPending, and HandlePacket repeats it once the connection is accepted. Update has to be
 * called regularly: it sends changed host data, drains the query peer and closes it when idle.
 * Registration and queries share m_GameType, and outcomes reach the game as messages through Send.
 */
#include "Runtime/Networking/MasterServerInterface.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Networking/NetworkUtility.h"

namespace
{
// Shared by all instances, and passed along whenever the master server address is resolved.
std::string s_DefaultMasterServerHost;

} // namespace

IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return static_cast<MasterServerInterface*>(GetGameManagerOrNull(kMasterServerInterface));
}

MasterServerInterface::MasterServerInterface(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_MasterServerAddress.port = kDefaultPort;
    // Starts the idle time from now; from zero, Update could see more than 20 seconds without a
    // query straight away.
    m_LastQueryTime = NetworkWallSeconds();
}

// Links the two objects in both directions. It can be called again until a network manager exists:
// it returns false as long as there is none and does nothing more once the link is made.
bool MasterServerInterface::BindEngineManager()
{
    if (!m_Manager)
    {
        m_Manager = GetNetworkManagerPtr();
        if (m_Manager)
            m_Manager->SetMasterServerInterface(this);
    }
    return m_Manager != nullptr;
}

// Takes its manager directly instead of waiting for BindEngineManager. The destructor calls back
// into the manager, so the manager has to outlive this object.
MasterServerInterface::MasterServerInterface(NetworkManager& manager)
    : GlobalGameManager(kMemBaseObject, kCreateObjectDefault), m_Manager(&manager)
{
    m_MasterServerAddress.port = kDefaultPort;
    m_LastQueryTime = NetworkWallSeconds();
    Manager().SetMasterServerInterface(this);
}

MasterServerInterface::~MasterServerInterface()
{
    // Clears the manager's pointer to this object, which would otherwise dangle. No manager is set
    // if binding never succeeded.
    if (m_Manager)
        m_Manager->SetMasterServerInterface(nullptr);
    m_QueryPeer.Shutdown(0);
}

void MasterServerInterface::SetDefaultMasterServerHost(const std::string& host)
{
    s_DefaultMasterServerHost = host;
}

// A message sink, when set, replaces the default delivery; a message never goes to both.
void MasterServerInterface::Send(const char* message, int argument)
{
    if (m_MessageSink)
        m_MessageSink(message, true, argument);
    else
        NetworkManager::SendDefaultMessage(message, true, argument);
}

// Texts with a higher level need a higher debug level: at debug level 1 a level 1 text is logged
// and a level 2 text is not.
void MasterServerInterface::LogInfo(int level, const std::string& text) const
{
    if (Manager().GetDebugLevel() >= level)
        LogString(text);
}

bool MasterServerInterface::ResolveMasterServer()
{
    return ResolveServiceAddress(m_MasterServerAddress, s_DefaultMasterServerHost.c_str(),
                                 "Cannot resolve master server address, you must be connected to the internet before "
                                 "using it or set the address to something accessible to you.") != 0;
}

// Starts a connection for queries and does not wait for it; the accepted event in HandlePacket
// carries on. Failures are told apart by the message argument: -2 when the peer does not start, -3
// when Connect fails with no connection open.
void MasterServerInterface::ConnectQueryPeer()
{
    ResolveMasterServer();
    if (!m_QueryPeer.IsActive() && !m_QueryPeer.Startup(1, 0))
        Send("OnFailedToConnectToMasterServer", -2);
    if (!m_QueryPeer.Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, nullptr, 0))
    {
        if (m_QueryPeer.GetConnectionCount() < 1)
        {
            ErrorString("Internal error while attempting to connect to master server.");
            Send("OnFailedToConnectToMasterServer", -3);
        }
        else
            ErrorString("Internal error while connecting to master server. Too many connected peers.");
    }
}

// True only if the connection is already up. False means that an attempt has begun, with
// m_Connecting set, or that it could not begin, with -5 sent. Callers stop on false, and a
// registration is repeated later from the stored names.
bool MasterServerInterface::EnsureRegistrationConnection()
{
    ResolveMasterServer();
    NetKit::Peer& peer = Manager().GetPeer();
    if (peer.IsActive() && peer.IsConnected(m_MasterServerAddress))
        return true;
    if (!peer.Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, nullptr, 0))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        Send("OnFailedToConnectToMasterServer", -5);
        return false;
    }
    peer.Flush();
    LogInfo(1, NetworkFormat("Attempting to connect to master server at %s:%d",
                             m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port));
    m_Connecting = true;
    return false;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // Calls are dropped without a message while a connection is being made or within 2 seconds of
    // the last update sent, so a burst of calls leads to one registration.
    if (m_Connecting || NetworkWallSeconds() - m_LastHostUpdate < 2.0)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        Send("OnMasterServerEvent", 0);
        return;
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        Send("OnMasterServerEvent", 1);
        return;
    }
    // A local port of 0 means that no server is running yet, so there would be nothing to list.
    if (Manager().GetOwnLocalPort() == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        Send("OnMasterServerEvent", 2);
        return;
    }
    // Stored before the connection is checked, because HandlePacket registers again from these
    // members when the connection comes up later.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    if (!EnsureRegistrationConnection())
        return;
    // The result is not needed here: a registration goes out even if no cell changed, while
    // SendHostUpdate sends only on a change.
    UpdateHostCells();
    m_LastHostUpdate = NetworkWallSeconds();
    SendRowUpdate(false);
    const bool password = Manager().HasIncomingPassword();
    // Cells 2 and 3 are the connected players and the player limit, so these indices depend on the
    // column order in UpdateHostCells.
    LogInfo(2, NetworkFormat("Sent host registration to master server, registering a %sNAT assisted game as\n "
                             "\"%s\", %d, %d, %s, \"%s\"",
                             "non-", m_GameName.c_str(), m_HostCells[2].cell.number, m_HostCells[3].cell.number,
                             password ? "password protected" : "not password protected", m_Comment.c_str()));
    m_Registered = true;
}

// Builds the host's row and stores it in m_HostCells if it differs from the stored one, returning
// whether it did. The stored cells count as sent, so a call that returns true has to be followed
// by a send, or the change is not noticed again.
bool MasterServerInterface::UpdateHostCells()
{
    IPAddressList list;
    const int count = GetIPAddresses(list);
    if (count == 0)
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    // A host that is not dedicated plays too and counts as one more: 3 connected players and a
    // maximum of 8 connections are listed as 4 and 9, by a dedicated server as 3 and 8.
    const int extra = m_DedicatedServer ? 0 : 1;
    // The order matters beyond this list: BuildHostList finds column i of these at cell i + 4 of a
    // received row, so "Port", at 6, is read from cell 10.
    std::vector<NetKit::TableColumnUpdate> cells = {
        {"NAT", NetKit::TableCell::Number(0)},
        {"Game name", NetKit::TableCell::Text(m_GameName)},
        {"Connected players", NetKit::TableCell::Number((int32_t)Manager().GetPlayers().size() + extra)},
        {"Player limit", NetKit::TableCell::Number(Manager().GetMaxConnections() + extra)},
        {"Password protected", NetKit::TableCell::Number(Manager().HasIncomingPassword() ? 1 : 0)},
        {"IP address", NetKit::TableCell::Binary(list, (size_t)count * kIPAddressSlot)},
        {"Port", NetKit::TableCell::Number(Manager().GetOwnLocalPort())},
        {"Comment", NetKit::TableCell::Text(m_Comment)},
    };
    // Only the cells are compared, since the column names are the same each time. The first call
    // finds m_HostCells empty, so the sizes differ and the row counts as changed.
    bool same = m_HostCells.size() == cells.size();
    for (size_t i = 0; same && i < cells.size(); ++i)
        same = m_HostCells[i].cell == cells[i].cell;
    if (same)
        return false;
    m_HostCells = cells;
    return true;
}

// Sends whatever m_HostCells holds, so UpdateHostCells has to run first. Without a row ID the
// request carries 0 with hasRowID false; with one it names the row given earlier by the master
// server.
void MasterServerInterface::SendRowUpdate(bool withRowID)
{
    NetKit::TableUpdateRequest request;
    request.table = m_GameType;
    std::memcpy(request.protocolVersion, m_ProtocolVersion, 3);
    request.mode = 1;
    request.hasRowID = withRowID;
    request.rowID = withRowID ? (uint32_t)m_RowID : 0;
    request.columns = m_HostCells;
    NetKit::BitStream out;
    NetKit::WriteTableUpdate(out, request);
    Manager().GetPeer().Send(out, 1, NetKit::kReliableOrdered, 0, m_MasterServerAddress, false);
    Manager().GetPeer().Flush();
}

void MasterServerInterface::SendHostUpdate()
{
    // The connection is tested first on purpose: if it is down, the cells are not replaced, and
    // the change is still seen as new when the update can be sent.
    if (!EnsureRegistrationConnection() || !UpdateHostCells())
        return;
    m_LastHostUpdate = NetworkWallSeconds();
    // -1 means that no identifier has arrived from the master server, so the row cannot be named
    // yet.
    if (m_RowID == -1)
    {
        SendRowUpdate(false);
        LogInfo(1, "Sent new host update to master server");
    }
    else
    {
        SendRowUpdate(true);
        LogInfo(1, NetworkFormat("Sent host update to master server with identifier %d", m_RowID));
    }
    m_Registered = true;
}

// The removal is sent only if the row is known and the connection is up, but the local
// registration is cleared in either case. The request needs the game type and the row ID, so it is
// built before they are reset. Clearing m_Registered stops the periodic updates.
void MasterServerInterface::UnregisterHost()
{
    NetKit::Peer& peer = Manager().GetPeer();
    if (peer.IsConnected(m_MasterServerAddress) && m_RowID != -1)
    {
        NetKit::BitStream out;
        out.WriteUInt8(NetKit::kTableRemoveRow);
        NetKit::StringCompressor::Instance().EncodeString(m_GameType, 4096, out);
        out.WriteUInt32((uint32_t)m_RowID);
        peer.Send(out, 1, NetKit::kReliableOrdered, 0, m_MasterServerAddress, false);
        peer.Flush();
    }
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Set before the early returns, so that even a repeated call during a pending query keeps the
    // query peer from being closed as idle.
    m_LastQueryTime = NetworkWallSeconds();
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    ResolveMasterServer();
    // With a live connection the query goes out at once. Otherwise only the connection is started,
    // and HandlePacket calls this method again with the stored game type.
    if (m_QueryPeer.IsActive() && m_QueryPeer.IsConnected(m_MasterServerAddress))
    {
        NetKit::BitStream out;
        out.WriteUInt8(NetKit::kTableQuery);
        NetKit::StringCompressor::Instance().EncodeString(m_GameType, 4096, out);
        out.WriteBytes(m_ProtocolVersion, 3);
        m_QueryPeer.Send(out, 1, NetKit::kReliableOrdered, 0, m_MasterServerAddress, false);
        m_QueryPeer.Flush();
        return;
    }
    ConnectQueryPeer();
    m_QueryPending = true;
}

void MasterServerInterface::DisconnectQueryPeer()
{
    m_QueryPeer.Shutdown(200);
}

void MasterServerInterface::Update()
{
    // A rate of zero or less turns the periodic update off. m_LastHostUpdate moves only when
    // something is sent, so once the interval has passed the cells are compared on each call: at a
    // rate of 10, a change after 30 quiet seconds goes out with the next Update.
    if (m_UpdateRate > 0 && m_Registered && NetworkWallSeconds() - m_LastHostUpdate > m_UpdateRate &&
        m_GameName.size() >= 2 && !m_Connecting)
        SendHostUpdate();
    if (!m_QueryPeer.IsActive())
        return;
    // Closes a query connection that has had no query for more than 20 seconds. A registered or
    // connecting host keeps it open.
    if (!m_Registered && !m_Connecting && NetworkWallSeconds() - m_LastQueryTime > 20.0)
    {
        m_QueryPeer.Shutdown(50);
        return;
    }
    while (NetKit::Packet* packet = m_QueryPeer.Receive())
    {
        HandlePacket(*packet);
        m_QueryPeer.DeallocatePacket(packet);
    }
}

void MasterServerInterface::HandlePacket(NetKit::Packet& packet)
{
    // An empty packet has no first byte to read and is handled as identifier 0.
    const uint8_t id = packet.data.empty() ? 0 : packet.data[0];
    const std::string from = packet.address.ToString();
    switch (id)
    {
    case NetKit::kEventConnectionAccepted:
        LogInfo(1, NetworkFormat("Connected to master server at %s", from.c_str()));
        if (m_Connecting)
        {
            // Cleared before the call, because RegisterHost returns at once while m_Connecting is
            // set.
            m_Connecting = false;
            // Copies, because RegisterHost takes references and assigns to these same members.
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            RegisterHost(type, name, comment);
        }
        if (m_QueryPending)
        {
            // Cleared first for the same reason: QueryHostList does nothing but note the time
            // while a query is pending.
            m_QueryPending = false;
            QueryHostList(m_GameType);
        }
        return;
    case NetKit::kEventConnectionAttemptFailed:
        ErrorString(NetworkFormat("Failed to connect to master server at %s", from.c_str()));
        Send("OnFailedToConnectToMasterServer", id);
        m_Connecting = false;
        m_Registered = false;
        return;
    case NetKit::kEventAlreadyConnected:
        ErrorString("Already connected to the master server, the server probably hasn't cleaned up because of an "
                    "abrupt disconnection.");
        Send("OnFailedToConnectToMasterServer", id);
        // Without this, later calls of QueryHostList would be dropped as if the query were still
        // waiting.
        m_QueryPending = false;
        return;
    case NetKit::kEventDisconnectionNotification:
        LogInfo(1, "Disconnected from master server");
        Send("OnDisconnectedFromMasterServer", id);
        m_QueryPending = false;
        return;
    case NetKit::kEventConnectionLost:
        if (Manager().GetPeerType() == kServer)
        {
            LogInfo(1, "Lost connection to master server, reconnecting and resending host info");
            // With the flags cleared, SendHostUpdate finds the connection gone and starts a new
            // one, which sets m_Connecting again. The accepted event then registers the host anew
            // from the stored names.
            m_Connecting = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            ErrorString("Connection with master server lost");
            Send("OnDisconnectedFromMasterServer", id);
            m_QueryPending = false;
        }
        return;
    case NetKit::kEventConnectionBanned:
        ErrorString("Temporarily banned from the master server");
        Send("OnFailedToConnectToMasterServer", id);
        return;
    case NetKit::kTableQueryResult:
        BuildHostList(packet);
        return;
    case NetKit::kTableNoSuchTable:
        ErrorString("Unkown game type");
        return;
    case NetKit::kTableWrongPassword:
        ErrorString("Incorrect master server password");
        return;
    case 200:
    {
        NetKit::BitStream in(packet.data.data(), packet.length());
        // Skips the identifier byte that the switch has already used; the payload starts after it.
        in.IgnoreBits(8);
        uint32_t row = 0;
        if (!in.ReadUInt32(row))
        {
            ErrorString(NetworkFormat("Dropped a malformed identifier message from %s", from.c_str()));
            return;
        }
        LogInfo(1, NetworkFormat("Received identifier %u from master server", row));
        Send("OnMasterServerEvent", 3);
        m_RowID = (int)row;
        return;
    }
    case 201:
    {
        NetKit::BitStream in(packet.data.data(), packet.length());
        in.IgnoreBits(8);
        NetKit::SystemAddress master, facilitator;
        // Both addresses are read before anything is changed, so a malformed message leaves the
        // current servers in place.
        if (!ReadNetworkAddress(in, master) || !ReadNetworkAddress(in, facilitator))
        {
            ErrorString(NetworkFormat("Dropped a malformed redirect message from %s", from.c_str()));
            return;
        }
        Manager().ChangeFacilitator(facilitator);
        const NetKit::SystemAddress old = m_MasterServerAddress;
        Manager().SetPreviousMasterServer(old);
        // The new address has to be in place before SendHostUpdate or QueryHostList runs below,
        // since both connect to whatever this member holds. The old one is kept in a local for
        // closing its connection.
        m_MasterServerAddress = master;
        m_Connecting = false;
        m_Registered = false;
        if (Manager().GetPeerType() == kServer)
        {
            Manager().GetPeer().CloseConnection(old, true);
            LogInfo(1, NetworkFormat("Redirecting master server host updates to %s", master.ToString().c_str()));
            LogInfo(1, NetworkFormat("Changing facilitator location to %s", facilitator.ToString().c_str()));
            SendHostUpdate();
        }
        else
        {
            LogInfo(1, NetworkFormat("Redirecting master server host list queries to %s", master.ToString().c_str()));
            LogInfo(1, NetworkFormat("Changing facilitator location to %s", facilitator.ToString().c_str()));
            // The query peer is shut down first, so that QueryHostList does not use the connection
            // to the old server but opens one to the new address.
            DisconnectQueryPeer();
            QueryHostList(m_GameType);
        }
        return;
    }
    case 202:
    {
        NetKit::BitStream in(packet.data.data(), packet.length());
        in.IgnoreBits(8);
        uint32_t length = 0;
        // The length comes from the message, so it is checked against the bits left before a
        // buffer of that size is made: a length of 10 needs at least 80 unread bits.
        if (in.ReadUInt32(length) && length > 0 && (size_t)length * 8 <= in.GetNumberOfUnreadBits())
        {
            std::string text(length, '\0');
            in.ReadBytes(&text[0], length);
            LogString("Message from master server: " + text);
        }
        return;
    }
    default:
        ErrorString(NetworkFormat("Unknown message from master server (%s) %d", from.c_str(), id));
    }
}

// Replaces m_HostList with the rows of a query reply and then sends event 4. A row lacking a name,
// addresses, a port or a guid is skipped with an error, and the remaining rows are still taken.
void MasterServerInterface::BuildHostList(NetKit::Packet& packet)
{
    LogInfo(1, "Incoming host list query response from master server.");
    NetKit::BitStream in(packet.data.data(), packet.length());
    in.IgnoreBits(8);
    std::vector<NetKit::TableRow> rows;
    const bool read = NetKit::ReadTable(in, rows);
    // Emptied before the rows are gone through, so hosts from an earlier reply never mix with new
    // ones, and a reply that cannot be read leaves the list empty.
    m_HostList.clear();
    for (const NetKit::TableRow& row : rows)
    {
        if (!read)
            break;
        // Gives null for a cell that is absent or beyond the row's end, so short rows can be
        // tested like incomplete ones.
        auto cell = [&row](size_t i) -> const NetKit::TableCell*
        { return i < row.cells.size() && row.cells[i].present ? &row.cells[i] : nullptr; };
        const NetKit::TableCell* name = cell(5);
        const NetKit::TableCell* addresses = cell(9);
        const NetKit::TableCell* port = cell(10);
        const NetKit::TableCell* guid = cell(12);
        if (!name || !addresses || addresses->binary.empty() || !port || port->number == 0 || !guid)
        {
            ErrorString("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        // The NAT flag, player numbers, password flag and comment may be missing; they then become
        // 0, false or an empty text.
        host.useNat = cell(4) ? cell(4)->number : 0;
        // Rows are labelled with the game type of the last request, not with one from the reply.
        host.gameType = m_GameType;
        host.gameName = name->text;
        host.connectedPlayers = cell(6) ? cell(6)->number : 0;
        host.playerLimit = cell(7) ? cell(7)->number : 0;
        host.passwordProtected = cell(8) && cell(8)->number != 0;
        // The addresses come in slots of fixed size, so any other total cannot be split. Such a
        // host is still listed, but without addresses.
        if (addresses->binary.size() % kIPAddressSlot != 0)
            ErrorString(NetworkFormat("Malformed data inside IP information packet. Size was %f",
                                      (double)addresses->binary.size()));
        else
            for (size_t at = 0; at < addresses->binary.size() && addresses->binary[at] != 0; at += kIPAddressSlot)
            {
                const char* slot = (const char*)addresses->binary.data() + at;
                // strnlen stops at the slot's end, because an address that fills its slot has no
                // terminating zero. A slot that begins with zero ends the list: if the third of
                // four does, two addresses are kept.
                host.IP.push_back(std::string(slot, strnlen(slot, kIPAddressSlot)));
            }
        host.port = port->number;
        host.comment = cell(11) ? cell(11)->text : "";
        host.guid = guid->text;
        m_HostList.push_back(host);
    }
    Send("OnMasterServerEvent", 4);
}

// Puts the address, names, flags and settings back to their starting state. No row removal is
// sent, and the row ID and address that one needs are lost here, so UnregisterHost has to come
// first if the row is to be taken off the master server.
void MasterServerInterface::Cleanup()
{
    m_QueryPeer.Shutdown(100);
    m_HostList.clear();
    m_MasterServerAddress = NetKit::SystemAddress();
    m_MasterServerAddress.port = kDefaultPort;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Connecting = m_QueryPending = m_Registered = false;
    m_RowID = -1;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}
