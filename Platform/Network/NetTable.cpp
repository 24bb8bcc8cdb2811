/*
 * Turns table cells, tables and row-update requests into bit-stream data and back. Each reader
 * takes the fields in the order its writer put them, so a change to one side needs the same change
 * to the other. Readers compare a count or binary size with the unread bits before they allocate,
 * and return false at the first field that does not fit. Tables and updates both carry their cells
 * through WriteTableCell and ReadTableCell.
 */
#include "Platform/Network/NetTable.h"

namespace NetKit
{
namespace
{
// Table and column names and text cells keep at most this many bytes less one.
const int kNetTableTextLimit = 4096;
// A binary cell holds at most this many bytes.
const uint32_t kNetTableBinaryLimit = 65536;
} // namespace

TableCell TableCell::Number(int32_t value)
{
    TableCell cell;
    cell.present = true;
    cell.type = kTableNumber;
    cell.number = value;
    return cell;
}

TableCell TableCell::Text(const std::string& value)
{
    TableCell cell;
    cell.present = true;
    cell.type = kTableText;
    cell.text = value;
    return cell;
}

TableCell TableCell::Binary(const void* data, size_t size)
{
    TableCell cell;
    cell.present = true;
    cell.type = kTableBinary;
    cell.binary.assign((const uint8_t*)data, (const uint8_t*)data + size);
    return cell;
}

void WriteTableCell(BitStream& out, const TableCell& cell)
{
    // An absent cell costs this one bit; neither type nor value follows.
    out.WriteBit(cell.present);
    if (!cell.present)
        return;
    out.WriteUInt8(cell.type);
    if (cell.type == kTableNumber)
        out.WriteUInt32((uint32_t)cell.number);
    else if (cell.type == kTableText)
        StringCompressor::Instance().EncodeString(cell.text, kNetTableTextLimit, out);
    else
    {
        // Longer data is cut to the first 65536 bytes without notice, as the reader refuses a
        // larger size.
        const uint32_t size = (uint32_t)std::min<size_t>(cell.binary.size(), kNetTableBinaryLimit);
        out.WriteUInt32(size);
        out.WriteBytes(cell.binary.data(), size);
    }
}

bool ReadTableCell(BitStream& in, TableCell& cell)
{
    // Starts from defaults, so the value fields the type does not use stay empty; the cell's
    // comparison looks at them all. After a false return the cell may be partly filled.
    cell = TableCell();
    if (!in.ReadBit(cell.present))
        return false;
    if (!cell.present)
        return true;
    if (!in.ReadUInt8(cell.type))
        return false;
    if (cell.type == kTableNumber)
    {
        // Negative numbers travel as their 32-bit pattern: -1 is written as 0xFFFFFFFF and cast
        // back here.
        uint32_t value = 0;
        if (!in.ReadUInt32(value))
            return false;
        cell.number = (int32_t)value;
        return true;
    }
    if (cell.type == kTableText)
        return StringCompressor::Instance().DecodeString(cell.text, kNetTableTextLimit, in);
    // The type is checked before the size is read, and the size against the data left before the
    // resize, so a short message cannot ask for a large buffer.
    uint32_t size = 0;
    if (cell.type != kTableBinary || !in.ReadUInt32(size) || size > kNetTableBinaryLimit ||
        (size_t)size * 8 > in.GetNumberOfUnreadBits())
        return false;
    cell.binary.resize(size);
    return in.ReadBytes(cell.binary.data(), size);
}

void WriteTable(BitStream& out, const std::vector<TableRow>& rows)
{
    out.WriteUInt32((uint32_t)rows.size());
    for (const TableRow& row : rows)
    {
        out.WriteUInt16((uint16_t)row.cells.size());
        for (const TableCell& cell : row.cells)
            WriteTableCell(out, cell);
    }
}

bool ReadTable(BitStream& in, std::vector<TableRow>& rows)
{
    rows.clear();
    uint32_t count = 0;
    // Every row takes at least its 16-bit cell count.
    if (!in.ReadUInt32(count) || (size_t)count * 16 > in.GetNumberOfUnreadBits())
        return false;
    // The check above bounds this allocation: a count of 1000 needs at least 16000 unread bits.
    rows.resize(count);
    for (TableRow& row : rows)
    {
        uint16_t cells = 0;
        // A cell takes at least its present bit, so there cannot be more cells than unread bits.
        if (!in.ReadUInt16(cells) || cells > in.GetNumberOfUnreadBits())
        {
            rows.clear();
            return false;
        }
        row.cells.resize(cells);
        for (TableCell& cell : row.cells)
            if (!ReadTableCell(in, cell))
            {
                rows.clear();
                return false;
            }
    }
    return true;
}

void WriteTableUpdate(BitStream& out, const TableUpdateRequest& request)
{
    out.WriteUInt8(kTableUpdateRow);
    StringCompressor::Instance().EncodeString(request.table, kNetTableTextLimit, out);
    // The version goes out as three raw bytes with no length, so both sides must keep that size.
    out.WriteBytes(request.protocolVersion, 3);
    out.WriteUInt8(request.mode);
    out.WriteBit(request.hasRowID);
    if (request.hasRowID)
        out.WriteUInt32(request.rowID);
    out.WriteUInt16((uint16_t)request.columns.size());
    for (const TableColumnUpdate& column : request.columns)
    {
        StringCompressor::Instance().EncodeString(column.name, kNetTableTextLimit, out);
        WriteTableCell(out, column.cell);
    }
}

bool ReadTableUpdate(BitStream& in, TableUpdateRequest& request)
{
    // Clears what an earlier read left. On a false return the request may be partly filled and
    // must not be used.
    request = TableUpdateRequest();
    uint8_t id = 0;
    uint16_t columns = 0;
    // The order of these tests is the wire order, and evaluation stops at the first failure. The
    // row id is read only when its flag is set; otherwise it stays 0.
    if (!in.ReadUInt8(id) || id != kTableUpdateRow ||
        !StringCompressor::Instance().DecodeString(request.table, kNetTableTextLimit, in) ||
        !in.ReadBytes(request.protocolVersion, 3) || !in.ReadUInt8(request.mode) || !in.ReadBit(request.hasRowID) ||
        (request.hasRowID && !in.ReadUInt32(request.rowID)) || !in.ReadUInt16(columns) ||
        columns > in.GetNumberOfUnreadBits())
        return false;
    request.columns.resize(columns);
    for (TableColumnUpdate& column : request.columns)
        if (!StringCompressor::Instance().DecodeString(column.name, kNetTableTextLimit, in) ||
            !ReadTableCell(in, column.cell))
            return false;
    return true;
}
} // namespace NetKit
