using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using M = ProtocolNames.Maze;

// The floor description the server sends, read with checks before the board
// is built from it: the cell, horizontal-wall and vertical-wall arrays must
// hold the 32, 28 and 24 decimal values the board reads, every cell kind
// must be one the board draws, the counters must be counts (the remaining
// ones not above their totals) and the floor must lie within the floor count.
public static class MazeDescription
{
    public const int CellValues = MazeSearch.CellCount;
    public const int HWallValues = (MazeSearch.Columns - 1) * MazeSearch.Rows;
    public const int VWallValues = MazeSearch.Columns * (MazeSearch.Rows - 1);
    // The kinds a cell view has a picture for (0 and 1 are plain cells).
    public static readonly int[] Kinds = { 0, 1, 2, 3, 4, 5, MazeSearch.CornerKind };

    internal static bool TryInt(JsonData node, out int value)
    {
        value = 0;
        if (node == null || node.IsArray() || node.IsObject())
            return false;
        return int.TryParse(node.ToText(), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out value);
    }

    internal static int IntOr(JsonData node, int fallback)
    {
        int v;
        return TryInt(node, out v) ? v : fallback;
    }

    // A value the check passed.
    public static int Int(JsonData node) { return IntOr(node, 0); }

    public static bool IsTrue(JsonData node) { return node != null && node.GetKind() == JsonKind.Bool && JsonText.ToBool(node); }

    static string CheckArray(JsonData data, string member, int size, int[] allowed)
    {
        JsonData list = data.Find(member);
        if (list == null || !list.IsArray())
            return member + " is no list";
        if (list.Count() < size)
            return member + " holds " + list.Count() + " values, the board needs " + size;
        for (int i = 0; i < size; ++i)
        {
            int v;
            if (!TryInt(list.ItemAt(i), out v))
                return member + " element " + i + " is no number";
            if (allowed != null && Array.IndexOf(allowed, v) < 0)
                return member + " element " + i + " is the unknown kind " + v;
        }
        return null;
    }

    static string CheckCount(JsonData data, string member, out int value)
    {
        if (!TryInt(data.Find(member), out value))
            return member + " is no number";
        return value < 0 ? member + " is negative" : null;
    }

    // Null when the description can be built for the floor; else the reason.
    public static string Check(JsonData data, int floor)
    {
        if (data == null || !data.IsObject())
            return "no description";
        string reason = CheckArray(data, M.Cells, CellValues, Kinds) ?? CheckArray(data, M.HWalls, HWallValues, null) ??
                        CheckArray(data, M.VWalls, VWallValues, null);
        if (reason != null)
            return reason;
        int floors = 0, firstTotal = 0, firstLeft = 0, secondTotal = 0, secondLeft = 0;
        reason = CheckCount(data, M.FloorCount, out floors) ?? CheckCount(data, M.FirstTotal, out firstTotal) ??
                 CheckCount(data, M.FirstRemaining, out firstLeft) ?? CheckCount(data, M.SecondTotal, out secondTotal) ??
                 CheckCount(data, M.SecondRemaining, out secondLeft);
        if (reason != null)
            return reason;
        if (floor < 1 || floor > floors)
            return "floor " + floor + " is outside 1 to " + floors;
        if (firstLeft > firstTotal || secondLeft > secondTotal)
            return "a remaining count is above its total";
        return null;
    }
}

// A maze of the kit's maze table: the key the game names it by, the
// chapter table's maze stage that leads into it (if any), its identifier
// (sent with every floor request), its index and number.
public class MazeRecord
{
    public string key;
    public string stageId;
    public string id;
    public int index;
    public int number;

    public string GetId() { return id; }
    public int GetIndex() { return index; }
    public int GetNumber() { return number; }
}

// The kit's maze table by key, read once from its resource. A maze is
// found by its own key or by the id of the chapter table's maze stage that
// leads into it: the attempt popup of that stage names the stage.
public class MazeTable
{
    public readonly Dictionary<string, MazeRecord> byKey = new Dictionary<string, MazeRecord>(StringComparer.Ordinal);
    public readonly Dictionary<string, MazeRecord> byStage = new Dictionary<string, MazeRecord>(StringComparer.Ordinal);
    public bool loaded;

    public static MazeTable Instance() { return SharedInstance<MazeTable>.Instance(); }

    public MazeRecord Find(string key)
    {
        if (!loaded)
            Load();
        MazeRecord record;
        if (key == null)
            return null;
        return byKey.TryGetValue(key, out record) || byStage.TryGetValue(key, out record) ? record : null;
    }

    void Load()
    {
        loaded = true;
        TextAsset asset = Resources.Load(ProtocolNames.ContentPaths.TableFolder + M.TableName, typeof(TextAsset)) as TextAsset;
        if (asset == null)
        {
            Maze.Log(M.NoTableLine);
            return;
        }
        try
        {
            Take(JsonText.Parse(asset.text));
        }
        catch (Exception e)
        {
            Maze.Log(M.NoTableLine + " " + e.Message);
        }
    }

    // The records that carry a key and an identifier; others are skipped.
    public void Take(JsonData rows)
    {
        for (int i = 0, n = rows != null && rows.IsArray() ? rows.Count() : 0; i < n; ++i)
        {
            JsonData row = rows.ItemAt(i);
            string key = row != null ? BattleRead.Text(row.Find(M.RecordKey)) : null;
            string id = row != null ? BattleRead.Text(row.Find(ProtocolNames.Fields.MazeId)) : null;
            if (string.IsNullOrEmpty(key) || string.IsNullOrEmpty(id))
                continue;
            string stage = BattleRead.Text(row.Find(M.RecordStage));
            MazeRecord record = new MazeRecord { key = key, stageId = string.IsNullOrEmpty(stage) ? null : stage, id = id,
                                                 index = MazeDescription.IntOr(row.Find(M.RecordIndex), 0),
                                                 number = MazeDescription.IntOr(row.Find(M.RecordNumber), 0) };
            byKey[key] = record;
            if (record.stageId != null)
                byStage[record.stageId] = record;
        }
    }
}
