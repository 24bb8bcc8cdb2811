using System;
using System.Globalization;
using GameJson;
using B = ProtocolNames.Battle;

// The battle's data model: one side's card (nested in Fighter, see
// Fighter.cs) and its gear items. They wrap their entries of the battle
// answer, cache the values the battle changes and point to their views.
public partial class Fighter
{
    public class Card
    {
        public enum State
        {
            NotDrawn = 0,
            InHand = 1,
            InPlay = 2,
            Discarded = 3
        }

        public JsonData data;
        public FightCard handView;
        public FightCard playView;
        public FightCard discardView;
        public Fighter owner;
        public State state;
        public int gauge;
        public int health;
        public int waitCount;

        public Card(JsonData entry)
        {
            data = entry;
            Refresh();
        }

        public void Refresh()
        {
            health = GetHealthMax();
            gauge = GetGaugeMax();
            waitCount = GetWaitStart();
        }

        public string GetKey() { return JsonText.ToDisplayString(data.Find(B.CardKey)); }
        public string GetDefId() { return JsonText.ToDisplayString(data.Find(B.CardDefId)); }
        public string GetText3() { return JsonText.ToDisplayString(data.Find(B.CardText3)); }
        internal int GetGaugeMax() { return Required(B.CardGauge); }
        internal int GetHealthMax() { return Required(B.Health); }
        internal int GetWaitStart() { return Optional(B.CardWait); }
        public int GetLevel() { return Required(B.Level); }
        public int GetExtraSkill() { return Optional(B.CardExtraSkill); }
        public int GetEvolution() { return Optional(B.CardEvolution); }

        public int GetExtraCount()
        {
            if (!data.HasKey(B.CardExtraCount))
                return 0;
            return Optional(B.CardExtraCount);
        }

        // Reads every number of the entry: a missing required one or one
        // that is no 32-bit decimal throws FormatException.
        internal void CheckNumbers()
        {
            GetGaugeMax();
            GetHealthMax();
            GetWaitStart();
            GetLevel();
            GetExtraSkill();
            GetEvolution();
            GetExtraCount();
        }

        int Required(string member) { return BattleRead.Int(data.Find(member)); }

        int Optional(string member)
        {
            JsonData node = data.Find(member);
            return node != null ? BattleRead.Int(node) : 0;
        }

        // The local player's prefix is the first one when the session's side
        // flag is 1, else the second; the prefix test is ordinal, so the key
        // means the same side in every locale.
        public bool IsOwnSide() { return KeyBegins(OwnPrefix()); }

        public bool IsOtherSide() { return KeyBegins(OwnPrefix() == B.SidePrefixA ? B.SidePrefixB : B.SidePrefixA); }

        bool KeyBegins(string prefix)
        {
            string key = GetKey();
            return key != null && key.StartsWith(prefix, StringComparison.Ordinal);
        }

        internal static string OwnPrefix() { return BattleSession.Side() == 1 ? B.SidePrefixA : B.SidePrefixB; }

        public bool IsReady() { return state == State.InHand && waitCount == 0; }

        public void AddWait(int amount)
        {
            waitCount += amount;
            if (waitCount < 0)
                waitCount = 0;
            if (handView != null)
                handView.RefreshWait();
        }

        public void SetWait(int value)
        {
            waitCount = value;
            if (handView != null)
                handView.RefreshWait();
        }
    }
}

// A gear item a side brings into the battle, shown by one icon slot.
public class FighterGear
{
    public JsonData data;
    public FighterGearIcon icon;
    public Fighter owner;
    public RuneInfo definition;

    public FighterGear(JsonData entry, FighterGearIcon gearIcon)
    {
        data = entry;
        icon = gearIcon;
        definition = ItemTemplateTable.Instance().Find(GetDefId());
        if (icon != null)
            icon.Bind(this);
    }

    public string GetKey() { return JsonText.ToDisplayString(data.Find(B.CardKey)); }
    public string GetDefId() { return JsonText.ToDisplayString(data.Find(B.CardDefId)); }
    public string GetText3() { return JsonText.ToDisplayString(data.Find(B.CardText3)); }
    public int GetLevel() { return BattleRead.Int(data.Find(B.Level)); }
}

// Numbers of the battle answer: a node's text parsed as a decimal int32.
public static class BattleRead
{
    public static int Int(JsonData node)
    {
        if (node == null)
            throw new FormatException(B.MissingMember);
        try
        {
            return int.Parse(JsonText.ToDisplayString(node), NumberStyles.Integer, CultureInfo.InvariantCulture);
        }
        catch (OverflowException x)
        {
            // A number beyond the 32-bit range is as unreadable as a word:
            // the event or side that holds it is skipped like any other bad
            // member, rather than the exception stopping the replay.
            throw new FormatException(x.Message);
        }
    }

    internal static int IntOr(JsonData node, int fallback)
    {
        int v;
        if (node == null || !int.TryParse(JsonText.ToDisplayString(node), NumberStyles.Integer, CultureInfo.InvariantCulture, out v))
            return fallback;
        return v;
    }

    public static bool IsInt(JsonData node)
    {
        int v;
        return node != null && int.TryParse(JsonText.ToDisplayString(node), NumberStyles.Integer, CultureInfo.InvariantCulture, out v);
    }

    public static string Text(JsonData node) { return node != null ? JsonText.ToDisplayString(node) : null; }

    internal static string Decimal(int v) { return v.ToString(CultureInfo.InvariantCulture); }
}

// The session's battle state (the side flag and the in-battle flag) and
// the player record's values the battle screens read and change.
public static class BattleSession
{
    public static int side;
    public static bool inBattle;

    public static int Side() { return side; }

    public static PlayerData Player()
    {
        PlayerSession session = PlayerSession.Instance();
        return session != null ? session.GetPlayer() : null;
    }

    public static int Get(string member)
    {
        PlayerData p = Player();
        return p != null && p.node != null ? BattleRead.IntOr(p.node.Find(member), 0) : 0;
    }

    // A value that differs from the one held raises the record's changed
    // mark, as the record's own setters do: the open screens (home's bar,
    // the point bar and label) show it after the session's next tick, also
    // while the battle or the chapter map covers them.
    public static void Set(string member, int value)
    {
        PlayerData p = Player();
        if (p != null && p.node != null)
            new PlayerProfile(p).Write(member, value);
    }

    public static string Name()
    {
        PlayerData p = Player();
        return p != null && p.node != null ? p.GetName() : null;
    }

    public static int Level() { return Get(ProtocolNames.Player.Level); }

    // The player's two balances through the record's own accessors: the
    // coins (currency A), which battles pay out, and the gems (currency B,
    // the record's currency member), which bought tries and speed-ups
    // spend; the same balances home and the shops show.
    public static void AddCurrencyA(int amount)
    {
        PlayerData p = Player();
        if (p != null && p.node != null)
            p.SetCurrencyA(p.GetCurrencyA() + amount);
    }

    public static void SpendCurrencyB(int amount)
    {
        PlayerData p = Player();
        if (p != null && p.node != null)
            p.SetCurrency(p.GetCurrency() - amount);
    }
}

// The battle's saved preferences: the replay speed and the per-player flag
// that the player runs battles without choosing cards.
public static class PlayerPrefsFlag
{
    public static int GetBattleSpeed() { return KorvaEngine.PlayerPrefs.GetInt(B.SpeedPrefsKey, 1); }

    // The speed is saved at once, so that a player ended without its quit
    // (killed, or crashed) keeps the speed its person chose.
    public static void SetBattleSpeed(int speed)
    {
        KorvaEngine.PlayerPrefs.SetInt(B.SpeedPrefsKey, speed);
        KorvaEngine.PlayerPrefs.Save();
    }

    // The battle's per-account, per-player flag is the account store's
    // player flag: one key (the stored account, the player's id) that the
    // account's own code keeps, true only when it holds 1.
    public static bool Get() { return AccountStore.GetPlayerFlag(); }
}

// The battle's log lines: on the game's console and in the engine log, so a
// skipped event or a refused answer is seen without a console too.
public static class BattleLog
{
    public static void Line(string text)
    {
        DebugConsole.LogTimedAlt(text);
        KorvaEngine.Debug.Log(text);
    }
}
