using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using C = ProtocolNames.Cards;

// What the lineup screens read and change of the signed-in player's record:
// the level, the active lineup's key and the two currencies.
public static class LineupPlayer
{
    static PlayerData Player()
    {
        PlayerSession session = PlayerSession.Instance();
        return session != null ? session.GetPlayer() : null;
    }

    public static int Level() { PlayerData p = Player(); return p != null ? OwnedItems.OptionalInt(p.node, ProtocolNames.Player.Level) : 0; }

    public static string ActiveLineup()
    {
        PlayerData p = Player();
        return p != null && p.node.HasKey(C.PlayerActiveLineup) ? p.GetActiveLineup() : null;
    }

    public static void SetActiveLineup(string key)
    {
        PlayerData p = Player();
        if (p != null)
            p.SetActiveLineup(key);
    }

    public static int CurrencyA() { PlayerData p = Player(); return p != null ? p.GetCurrencyA() : 0; }

    public static void SetCurrencyA(int value) { PlayerData p = Player(); if (p != null) p.SetCurrencyA(value); }

    public static int CurrencyB() { PlayerData p = Player(); return p != null ? OwnedItems.OptionalInt(p.node, ProtocolNames.Player.Currency) : 0; }

    public static void SetCurrencyB(int value) { PlayerData p = Player(); if (p != null) RecordRead.SetInt(p.node, ProtocolNames.Player.Currency, value); }

    public static LineupStore Store()
    {
        PlayerSession session = PlayerSession.Instance();
        return session != null && session.lineups != null ? session.lineups : LineupStore.current;
    }
}

// The lineup positions of a level and the answer's special lineup, and the
// lineup list laid out on them. Both lineup screens use the same steps; the
// list screen shows one position more than the lineup screen below level 35.
public static class LineupPositions
{
    public static int Count(int level, int special, int extra, int bonus, bool listScreen)
    {
        bool withSpecial = special != 0;
        if (level < 15)
            return listScreen ? 2 : 1;
        int more = listScreen ? 1 : 0;
        if (level < 25)
            return (withSpecial ? 3 : 2) + more;
        if (level < 35)
            return (withSpecial ? 4 : 3) + more;
        return extra + (withSpecial ? 5 : 4) + (bonus != 0 ? 1 : 0);
    }

    internal static int IntMember(JsonData data, string name)
    {
        return data != null ? OwnedItems.OptionalInt(data, name) : 0;
    }

    internal static string KeyOf(JsonData entry)
    {
        JsonData key = entry != null ? entry.Find(C.LineupKey) : null;
        return key != null ? key.ToText() : null;
    }

    // The list's lineups on `count` positions: the special lineup moves to
    // position 0 and the lineup there takes its place. Lineups beyond the
    // positions are left out with a log line instead of failing the screen.
    public static JsonData[] Arrange(JsonData list, int count, int special)
    {
        JsonData[] positions = new JsonData[count < 0 ? 0 : count];
        int n = list != null && list.IsArray() ? list.Count() : 0;
        if (n > positions.Length)
            CardLog.Warn(C.LineupSurplus + (n - positions.Length));
        string specialText = special.ToString(CultureInfo.InvariantCulture);
        for (int j = 0; j < n && j < positions.Length; ++j)
        {
            JsonData entry = list.ItemAt(j);
            if (special != 0 && KeyOf(entry) == specialText && j > 0)
            {
                positions[j] = positions[0];
                positions[0] = entry;
            }
            else
                positions[j] = entry;
        }
        return positions;
    }
}

// A lineup's custom name lives in the player preferences under the lineup
// key behind a fixed prefix: a key the server sends can then never name
// another preference (the saved login, for one).
public static class LineupNames
{
    public static string PrefsKey(string lineupKey) { return C.NamePrefsPrefix + (lineupKey ?? ""); }

    internal static bool Has(string lineupKey) { return lineupKey != null && PlayerPrefs.HasKey(PrefsKey(lineupKey)); }

    public static string Get(string lineupKey) { return PlayerPrefs.GetString(PrefsKey(lineupKey)); }

    public static void Set(string lineupKey, string name)
    {
        PlayerPrefs.SetString(PrefsKey(lineupKey), name);
        PlayerPrefs.Save();
    }
}

// The screens' waiting blocker, their message popup and request sending.
public static class ScreenSteps
{
    public static void BeginWait(GameObject owner) { ScreenStack.Instance().CloseTop(owner); }

    public static void EndWait(GameObject owner) { ScreenStack.Instance().ShowTopOnly(owner); }

    // A lineup answer the screens may show: a success that the session did
    // not refuse when it checked the lists against each other.
    internal static bool LineupsTaken(Response answer)
    {
        if (!Response.Succeeded(answer))
            return false;
        PlayerSession session = PlayerSession.Instance();
        if (session == null || session.refusedLineups != answer)
            return true;
        CardLog.Warn(C.LineupsRefusedLine);
        return false;
    }

    public static void Send(string path, MultipartForm form, ResponseCallback callback)
    {
        HttpRequester.Instance().Send(path, form, callback ?? (answer => { }));
    }

    // The common message popup with two keys.
    public static void Message(string firstKey, string secondKey)
    {
        ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
            if (panel != null)
                panel.SetTexts(firstKey, secondKey);
        });
    }

    internal static string Decimal(int n) { return n.ToString(CultureInfo.InvariantCulture); }

    public static void Reposition(UIChildLayout layout)
    {
        if (layout != null)
            layout.ArrangeChildren();
    }

    public static void ReapplyScroll(Transform container)
    {
        Transform parent = container != null ? container.parent : null;
        UIScrollArea area = parent != null ? parent.GetComponent<UIScrollArea>() : null;
        if (area != null)
            area.ReapplyOffsets();
    }

    internal static void DestroyAll(IList<GameObject> objects)
    {
        if (objects == null)
            return;
        foreach (GameObject o in objects)
            if (o != null)
            {
                o.SetActive(false);
                Object.Destroy(o);
            }
    }

    // A clone of the prefab under the parent at (0, 0, z) with scale 1.
    public static GameObject Place(GameObject prefab, Transform parent, string name, float z)
    {
        GameObject clone = prefab != null ? Object.Instantiate(prefab) as GameObject : null;
        if (clone == null)
            return null;
        Transform t = clone.transform;
        t.parent = parent;
        t.localScale = Vector3.one;
        t.localPosition = new Vector3(0f, 0f, z);
        clone.name = name;
        return clone;
    }

    public static void Show(Component c, bool shown)
    {
        if (c != null)
            c.gameObject.SetActive(shown);
    }

    public static bool Shown(Component c) { return c != null && c.gameObject.activeSelf; }
}

// Buying one more lineup: the confirmation with the store's price, the
// request behind the waiting blocker, and the price taken off the second
// currency once the server took the purchase.
public static class LineupPurchase
{
    public static int Price() { LineupStore store = LineupPlayer.Store(); return store != null ? store.price : 0; }

    public static void Ask(ChoiceCallback onResult) { ScreenStack.Instance().OpenOverlay(C.LineupBuyPopup, popup => Fill(popup, onResult)); }

    public static void Fill(GameObject popup, ChoiceCallback onResult)
    {
        LabelHolder holder = popup != null ? popup.GetComponentInChildren<LabelHolder>() : null;
        if (holder == null)
            return;
        holder.SetTextAndArray(ProtocolNames.TextKeys.LineupBuy, new[] { ScreenSteps.Decimal(Price()) });
        holder.SetResultCallback(onResult);
    }

    public static void Send(GameObject owner, string path, ResponseCallback onAnswer)
    {
        ScreenSteps.BeginWait(owner);
        ScreenSteps.Send(path, null, onAnswer);
    }

    // True when the purchase went through (and was paid for).
    internal static bool Paid(GameObject owner, Response response)
    {
        ScreenSteps.EndWait(owner);
        if (!Response.Succeeded(response))
            return false;
        LineupPlayer.SetCurrencyB(LineupPlayer.CurrencyB() - Price());
        return true;
    }
}
