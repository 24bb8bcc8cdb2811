using GameJson;
using KorvaEngine;

// What a popup shows of a card or rune of the data tables; found is false
// when the tables have no record of the id.
public struct CardFacts
{
    public bool found;
    public string key;
    public string name;
    public int grade;
}

// The player session's and the data tables' values that the popups read.
public static class PopupRecords
{
    static PlayerData Player()
    {
        PlayerSession session = PlayerSession.Instance();
        return session != null ? session.GetPlayer() : null;
    }

    public static int PlayerLevel()
    {
        PlayerData player = Player();
        return player != null ? player.GetLevel() : 0;
    }

    public static string PlayerName()
    {
        PlayerData player = Player();
        return player != null ? player.GetName() : "";
    }

    // The name the announcements give the player.
    internal static string PlayerAltName() { return PlayerName(); }

    public static string PlayerId()
    {
        PlayerData player = Player();
        return player != null ? player.GetId() : "";
    }

    internal static int PlayerKind()
    {
        PlayerData player = Player();
        return player != null ? player.GetKind() : 0;
    }

    // The player's icon text, for the level notice's icon.
    internal static string PlayerIcon()
    {
        PlayerProfile profile = PlayerSession.Profile;
        return profile != null ? profile.GetAccountText() : "";
    }

    // Selects the second name prefix of the marquee's messages about the
    // player.
    internal static bool PlayerTitleFlag()
    {
        PlayerData player = Player();
        return player != null && player.GetTitleFlag() != 0;
    }

    // While a screen shows an answer, toasts wait.
    public static bool ToastsHeld() { return PlayerSession.Instance().screenFlag4; }

    public static void SetToastsHeld(bool held) { PlayerSession.Instance().screenFlag4 = held; }

    internal static void ClearPendingResult()
    {
        PlayerSession session = PlayerSession.Instance();
        if (session.screenFlag3)
            session.screenFlag3 = false;
    }

    public static void RequestPlayer() { PlayerSession.Instance().RequestPlayer(); }

    // The record store's text for slot i, or null while its board is not
    // loaded.
    public static string SlotText(int i)
    {
        RecordBoard board = RecordStore.Instance().GetBoard();
        BoardSlot slot = board != null ? board.GetSlot(i) : null;
        return slot != null ? slot.text ?? "" : null;
    }

    public static CardFacts FindCard(string id)
    {
        CardInfo card = DataTable.Instance().Find(id);
        if (card == null)
            return new CardFacts();
        return new CardFacts { found = true, key = card.GetKey(), name = card.GetName(), grade = card.GetGrade() };
    }

    public static CardFacts FindRune(string id)
    {
        RuneInfo rune = ItemTemplateTable.Instance().Find(id);
        if (rune == null)
            return new CardFacts();
        return new CardFacts { found = true, key = rune.GetKey(), name = rune.GetName(), grade = rune.GetGrade() };
    }
}
