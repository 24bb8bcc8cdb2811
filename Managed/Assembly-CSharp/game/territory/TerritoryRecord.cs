using System;
using GameJson;
using T = ProtocolNames.Territory;

// One timed action of the territory: the board entry read as an action.
public class TerritoryAction
{
    public string name;
    public int actionId;
    public int costKind2;
    public int costKind1;
    public int cooldown;
    public int extra1;
    public int extra2;

    internal static TerritoryAction FromSlot(BoardSlot slot)
    {
        if (slot == null)
            return null;
        TerritoryAction a = new TerritoryAction();
        a.name = slot.text;
        a.actionId = slot.value1;
        a.costKind2 = slot.value2;
        a.costKind1 = slot.value3;
        a.cooldown = slot.value4;
        a.extra1 = slot.value5;
        a.extra2 = slot.value6;
        return a;
    }
}

// The territory state: the record board's answer read as the four sides'
// values, the action readiness, four actions, their first cooldowns, the 33
// plots and the player's numbers. Built only from an answer that passes
// every count: four side values, four actions, four cooldowns, exactly the
// plots 1 to 33 and a side number 1 to 4.
public class TerritoryRecord
{
    public JsonData sideValues;
    public JsonData readiness;
    public TerritoryAction[] actions = new TerritoryAction[TerritoryRules.SideCount];
    public JsonData cooldowns;
    public JsonData plots;
    public int extraSlotCount;
    public int currentPlotId;
    public int noticeState;
    public int statusNumber;
    public int countdownSeconds;
    public int sideNumber;
    public int value1;
    public int value2;
    public int value3;

    // Board value positions (0-based) of the record's integers.
    public const int ExtraSlotsIndex = 0;
    public const int CurrentPlotIndex = 1;
    public const int NoticeIndex = 2;
    public const int StatusIndex = 3;
    public const int CountdownIndex = 4;
    public const int Value1Index = 5;
    public const int Value2Index = 6;
    public const int Value3Index = 7;
    public const int SideIndex = RecordBoard.GroupValueIndex;

    public JsonData Plot(int id) { return Plot(TerritoryRules.Decimal(id)); }

    public JsonData Plot(string id) { return plots != null && id != null ? plots.Find(id) : null; }

    public int Cooldown(int i)
    {
        return cooldowns != null && i >= 0 && i < cooldowns.Count() ? TerritoryRules.IntOr(cooldowns.ItemAt(i).ToText(), 0) : 0;
    }

    // The record from a board and its answer data; null (with the reason)
    // when a count or number does not hold.
    public static TerritoryRecord Build(RecordBoard board, JsonData data, out string why)
    {
        why = null;
        if (board == null || data == null || !data.IsObject())
        {
            why = "no answer data";
            return null;
        }
        TerritoryRecord r = new TerritoryRecord();
        why = TerritoryRules.CheckSideValues(board.first);
        if (why != null)
            return null;
        r.sideValues = board.first;
        if (board.second == null || !board.second.IsObject())
        {
            why = "no action readiness";
            return null;
        }
        r.readiness = board.second;
        for (int i = 0; i < r.actions.Length; ++i)
        {
            r.actions[i] = TerritoryAction.FromSlot(board.GetSlot(i));
            if (r.actions[i] == null)
            {
                why = "action " + i + " is missing or holds no numbers";
                return null;
            }
        }
        JsonData cooldowns = data.Find(T.Cooldowns);
        if (cooldowns == null || !cooldowns.IsArray() || cooldowns.Count() != TerritoryRules.SideCount)
        {
            why = "the record holds no four cooldowns";
            return null;
        }
        for (int i = 0; i < cooldowns.Count(); ++i)
        {
            int v;
            if (!TerritoryRules.TryInt(cooldowns.ItemAt(i).ToText(), out v) || v < 0)
            {
                why = "a cooldown is no count of seconds";
                return null;
            }
        }
        r.cooldowns = cooldowns;
        why = TerritoryRules.CheckPlots(board.third);
        if (why != null)
            return null;
        r.plots = board.third;
        r.extraSlotCount = board.GetValue(ExtraSlotsIndex);
        r.currentPlotId = board.GetValue(CurrentPlotIndex);
        r.noticeState = board.GetValue(NoticeIndex);
        r.statusNumber = board.GetValue(StatusIndex);
        r.countdownSeconds = board.GetValue(CountdownIndex);
        r.value1 = board.GetValue(Value1Index);
        r.value2 = board.GetValue(Value2Index);
        r.value3 = board.GetValue(Value3Index);
        r.sideNumber = board.GetValue(SideIndex);
        if (r.sideNumber < 1 || r.sideNumber > TerritoryRules.SideCount)
        {
            why = "the side number is not 1 to 4";
            return null;
        }
        if (r.extraSlotCount < 0 || r.extraSlotCount > 3)
        {
            why = "the extra slot count is not 0 to 3";
            return null;
        }
        return r;
    }
}
