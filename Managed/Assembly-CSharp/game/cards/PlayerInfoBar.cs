using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using C = ProtocolNames.Cards;

// The header strip of the lineup screens: the player's name, level,
// experience, cost limit and counters, the avatar, a line about the active
// lineup and one stored text.
public class PlayerInfoBar : MonoBehaviour
{
    public UITextWidget nameLabel;
    public UITextWidget expLabel;
    public UIImageWidget expBar;
    public UITextWidget counterALabel;
    public UITextWidget costLimitLabel;
    public UITextWidget lineupCaptionLabel;
    public UITextWidget lineupNumberLabel;
    public UITextWidget counterBLabel;
    public GameTextLabel fixedCaption;
    public UITextWidget storedInfoLabel;
    public UITextWidget levelLabel;
    public UIWidget avatar;

    public void SetFixedText()
    {
        if (fixedCaption != null)
            fixedCaption.SetTextKey(C.InfoCaptionKey);
    }

    static int Member(PlayerData player, string name) { return OwnedItems.OptionalInt(player.node, name); }

    public void Refresh()
    {
        PlayerSession session = PlayerSession.Instance();
        PlayerData player = session != null ? session.GetPlayer() : null;
        if (player == null)
            return;
        JsonData nameMember = player.node.Find(ProtocolNames.Player.Name);
        SetName(nameMember != null ? nameMember.ToText() ?? "" : "");
        int next = player.GetNextLevelExp(), exp = player.GetExp(), start = player.GetLevelStartExp();
        if (next == -1 || next <= start)
        {
            // The top level, or a level without a span: nothing is missing.
            SetExpText(0);
            SetExpRatio(1f);
        }
        else
        {
            SetExpText(next - exp);
            SetExpRatio((float)((double)(exp - start) / (next - start)));
        }
        SetCounterA(player.GetCounterA());
        SetCostLimit(player.GetCostLimit());
        SetGearValue(player.GetCounterB());
        SetLevel(Member(player, ProtocolNames.Player.Level));
        ShowStoredInfo();
        string avatarId = player.node.HasKey(C.PlayerAvatar) ? player.GetAvatarId() : ProtocolNames.Codes.ZeroText;
        LoadAvatar(avatarId, player.GetAvatarFlag() ? 0 : 1);
    }

    // The stored text: one member of the JSON value kept in the player
    // preferences; a value that does not parse shows nothing.
    void ShowStoredInfo()
    {
        string text = PlayerPrefs.GetString(C.InfoPrefsKey, "");
        if (string.IsNullOrEmpty(text))
            return;
        try
        {
            JsonData value = JsonText.Parse(text);
            JsonData member = value != null && value.IsObject() ? value.Find(C.InfoMember) : null;
            SetStoredText(member != null ? JsonText.ToDisplayString(member) : "");
        }
        catch (System.Exception e)
        {
            CardLog.Warn(C.InfoBadPrefs + e.Message);
        }
    }

    public void RefreshLineupLine()
    {
        LineupStore store = LineupStore.current;
        PlayerSession session = PlayerSession.Instance();
        PlayerData player = session != null ? session.GetPlayer() : null;
        if (store == null || player == null)
            return;
        List<string> keys = store.Keys();
        string defaultKey = store.defaultKey;
        bool hasDefault = defaultKey != ProtocolNames.Codes.NoneMarker;
        if (hasDefault)
        {
            int at = keys.IndexOf(defaultKey);
            if (at > 0)
            {
                keys[at] = keys[0];
                keys[0] = defaultKey;
            }
        }
        int d = keys.IndexOf(defaultKey);
        string active = player.node.HasKey(C.PlayerActiveLineup) ? player.GetActiveLineup() : null;
        int j = active != null ? keys.IndexOf(active) : -1;
        if (j >= 0)
        {
            int number = j + 1;
            if (d != -1)
                number = j == d ? 1 : j < d ? j + 2 : j + 1;
            ShowLineupNumber(number, hasDefault);
            SetCardValue(store.CardValue(keys[j]));
            SetGearValue(store.GearValue(keys[j]));
        }
        ShowStoredInfo();
        Debug.Log(C.InfoShownLine + Shown(expLabel) + Shown(counterALabel) + Shown(costLimitLabel) + Shown(counterBLabel) +
                  Shown(lineupCaptionLabel) + Shown(lineupNumberLabel));
    }

    static string Shown(UITextWidget label) { return "[" + (label != null ? label.Text : "-") + "]"; }

    public void ShowLineupNumber(int number, bool hasDefault)
    {
        if (hasDefault && number == 1)
            SetLineupText(Text(C.DefaultLineupKey));
        else
            SetLineupText(TextFormat.Fill(Text(C.NumberedLineupKey), new object[] { ViewParts.Decimal(hasDefault ? number - 1 : number) }));
    }

    static string Text(string key) { return TextTable.Instance().Get(key) ?? key; }

    public void SetName(string text) { ViewParts.SetText(nameLabel, text); }
    public void SetExpText(int value) { ViewParts.SetText(expLabel, ViewParts.Decimal(value)); }
    public void SetExpRatio(float ratio) { if (expBar != null) expBar.SetFillRatio(ratio); }
    public void SetCounterA(int value) { ViewParts.SetText(counterALabel, ViewParts.Decimal(value)); }
    public void SetCostLimit(int value) { ViewParts.SetText(costLimitLabel, ViewParts.Decimal(value)); }
    public void SetLineupText(string text) { ViewParts.SetText(lineupCaptionLabel, text); }
    public void SetCardValue(int value) { ViewParts.SetText(lineupNumberLabel, ViewParts.Decimal(value)); }
    public void SetGearValue(int value) { ViewParts.SetText(counterBLabel, ViewParts.Decimal(value)); }
    public void SetLevel(int value) { ViewParts.SetText(levelLabel, ViewParts.Decimal(value)); }
    public void SetStoredText(string text) { ViewParts.SetText(storedInfoLabel, text); }

    public void LoadAvatar(string avatarId, int variant)
    {
        string path = IconPath.IconFor(avatarId, ViewParts.Decimal(variant));
        if (path != null)
            AssetLoader.Instance().LoadAsync(path, OnAvatarLoaded);
    }

    public void OnAvatarLoaded(Object asset)
    {
        if (avatar != null)
            avatar.SetTexture(asset as Texture2D);
    }

    public static void LogValue(int value) { DebugConsole.Log(C.InfoLogValue + value); }
}
