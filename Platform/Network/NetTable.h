#pragma once
// The network kit's table client: row updates, queries and row removals
// sent to a table server (the master server), and the tables it answers
// with. Requests and answers are kit packets whose first byte is the id
// below; every count and length is checked against what is left.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Network/NetBitStream.h"

namespace NetKit
{
enum TableMessageID : uint8_t
{
    kTableUpdateRow = 75,
    kTableQuery = 76,
    kTableRemoveRow = 77,
    kTableQueryResult = 78,
    kTableNoSuchTable = 79,
    kTableWrongPassword = 80,
};

enum TableCellType : uint8_t
{
    kTableNumber = 0,
    kTableText = 1,
    kTableBinary = 2,
};

struct TableCell
{
    bool present = false;
    uint8_t type = kTableNumber;
    int32_t number = 0;
    std::string text;
    std::vector<uint8_t> binary;

    static TableCell Number(int32_t value);
    static TableCell Text(const std::string& value);
    static TableCell Binary(const void* data, size_t size);
    bool operator==(const TableCell& o) const
    {
        return present == o.present && type == o.type && number == o.number && text == o.text && binary == o.binary;
    }
};

// A named cell of a row update.
struct TableColumnUpdate
{
    std::string name;
    TableCell cell;
};

struct TableRow
{
    std::vector<TableCell> cells;
};

void WriteTableCell(BitStream& out, const TableCell& cell);
bool ReadTableCell(BitStream& in, TableCell& cell);

void WriteTable(BitStream& out, const std::vector<TableRow>& rows);
// False (rows empty) on any count or length past the data.
bool ReadTable(BitStream& in, std::vector<TableRow>& rows);

struct TableUpdateRequest
{
    std::string table;
    uint8_t protocolVersion[3] = {0, 0, 0};
    uint8_t mode = 1;
    bool hasRowID = false;
    uint32_t rowID = 0;
    std::vector<TableColumnUpdate> columns;
};
void WriteTableUpdate(BitStream& out, const TableUpdateRequest& request);
bool ReadTableUpdate(BitStream& in, TableUpdateRequest& request);
} // namespace NetKit
