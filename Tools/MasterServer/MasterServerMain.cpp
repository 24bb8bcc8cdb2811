// A master server on 127.0.0.1: prints "PORT <n>" and serves until its
// standard input closes. A host's row update creates or replaces its row in
// the table named by the game type and is answered with the row's
// identifier; a query is answered with the table (cells 0 to 3 are the
// server's own: identifier, seconds since the update, the owner's IP text
// and port; then the host's cells in the order sent; last the owner's
// GUID), or with "no such table". Only a row's owner may replace or remove
// it, and a host's rows go when it disconnects.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/Network/NetPeer.h"
#include "Platform/Network/NetTable.h"
#include "Tools/NetService/NetServiceLoop.h"

namespace
{
struct MasterRow
{
    uint32_t id;
    NetKit::SystemAddress owner;
    NetKit::Guid guid;
    uint64_t updated;
    std::vector<NetKit::TableColumnUpdate> columns;
};

std::map<std::string, std::vector<MasterRow>> g_MasterTables;
uint32_t g_MasterNextRow = 1;

void MasterSendRowID(NetKit::Peer& peer, const NetKit::SystemAddress& to, uint32_t id)
{
    NetKit::BitStream answer;
    answer.WriteUInt8(200);
    answer.WriteUInt32(id);
    peer.Send(answer, 1, NetKit::kReliableOrdered, 0, to, false);
}

void MasterUpdate(NetKit::Peer& peer, NetKit::Packet& packet)
{
    NetKit::BitStream in(packet.data.data(), packet.length());
    NetKit::TableUpdateRequest request;
    if (!NetKit::ReadTableUpdate(in, request) || request.table.empty())
    {
        std::printf("DROPPED malformed update from %s\n", packet.address.ToString().c_str());
        return;
    }
    std::vector<MasterRow>& rows = g_MasterTables[request.table];
    MasterRow* row = nullptr;
    for (MasterRow& r : rows)
        if (r.owner == packet.address && (!request.hasRowID || r.id == request.rowID))
            row = &r;
    if (!row)
    {
        rows.push_back(MasterRow{g_MasterNextRow++, packet.address, packet.guid, 0, {}});
        row = &rows.back();
    }
    row->columns = request.columns;
    row->updated = NetKit::GetTimeMS();
    std::printf("ROW %u %s %zu cells\n", row->id, request.table.c_str(), row->columns.size());
    MasterSendRowID(peer, packet.address, row->id);
}

void MasterQuery(NetKit::Peer& peer, NetKit::Packet& packet)
{
    NetKit::BitStream in(packet.data.data(), packet.length());
    in.IgnoreBits(8);
    std::string table;
    uint8_t version[3];
    NetKit::BitStream answer;
    if (!NetKit::StringCompressor::Instance().DecodeString(table, 4096, in) || !in.ReadBytes(version, 3))
    {
        std::printf("DROPPED malformed query from %s\n", packet.address.ToString().c_str());
        return;
    }
    auto found = g_MasterTables.find(table);
    if (found == g_MasterTables.end())
        answer.WriteUInt8(NetKit::kTableNoSuchTable);
    else
    {
        std::vector<NetKit::TableRow> rows;
        for (const MasterRow& r : found->second)
        {
            NetKit::TableRow row;
            row.cells.push_back(NetKit::TableCell::Number((int32_t)r.id));
            row.cells.push_back(NetKit::TableCell::Number((int32_t)((NetKit::GetTimeMS() - r.updated) / 1000)));
            row.cells.push_back(NetKit::TableCell::Text(r.owner.ToString(false)));
            row.cells.push_back(NetKit::TableCell::Number(r.owner.port));
            for (const NetKit::TableColumnUpdate& column : r.columns)
                row.cells.push_back(column.cell);
            row.cells.push_back(NetKit::TableCell::Text(r.guid.ToString()));
            rows.push_back(row);
        }
        answer.WriteUInt8(NetKit::kTableQueryResult);
        NetKit::WriteTable(answer, rows);
    }
    std::printf("QUERY %s\n", table.c_str());
    peer.Send(answer, 1, NetKit::kReliableOrdered, 0, packet.address, false);
}

void MasterRemove(NetKit::Packet& packet)
{
    NetKit::BitStream in(packet.data.data(), packet.length());
    in.IgnoreBits(8);
    std::string table;
    uint32_t id = 0;
    if (!NetKit::StringCompressor::Instance().DecodeString(table, 4096, in) || !in.ReadUInt32(id))
        return;
    std::vector<MasterRow>& rows = g_MasterTables[table];
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == id && rows[i].owner == packet.address)
        {
            rows.erase(rows.begin() + (long)i);
            std::printf("REMOVED %u\n", id);
            return;
        }
}

void MasterForget(const NetKit::SystemAddress& owner)
{
    for (auto& table : g_MasterTables)
        for (size_t i = table.second.size(); i-- > 0;)
            if (table.second[i].owner == owner)
                table.second.erase(table.second.begin() + (long)i);
}

void MasterHandle(NetKit::Peer& peer, NetKit::Packet& packet)
{
    switch (packet.data[0])
    {
    case NetKit::kTableUpdateRow:
        MasterUpdate(peer, packet);
        break;
    case NetKit::kTableQuery:
        MasterQuery(peer, packet);
        break;
    case NetKit::kTableRemoveRow:
        MasterRemove(packet);
        break;
    case NetKit::kEventDisconnectionNotification:
    case NetKit::kEventConnectionLost:
        MasterForget(packet.address);
        break;
    default:
        break;
    }
}
} // namespace

int main()
{
    return RunNetService(64, 60, &MasterHandle);
}
