using System;
using GameJson;
using P = ProtocolNames.Screens;

// The player record's members that the home screen, the main menus, the
// top bar and the extras menu read and write. A member that is missing or
// no number reads 0, so a record without them shows nothing lit.
public class PlayerProfile
{
    public readonly PlayerData record;

    public PlayerProfile(PlayerData data) { record = data; }

    // The session's player as the screens read it; null before the player
    // answer arrived.
    public static Func<PlayerData> current = () => {
        PlayerSession session = PlayerSession.Instance();
        return session != null ? session.GetPlayer() : null;
    };

    // 0 at start, -1 once the achievement screen's first-visit hint was
    // answered; not a member of the record.
    public int hintState;

    // 1 once a setter changed the profile here on the device.
    public int changedFlag;

    JsonData Node { get { return record.node; } }

    public int Read(string name)
    {
        int value;
        return RecordRead.TryParseInt(RecordRead.TextOrEmpty(Node, name), out value) ? value : 0;
    }

    // Stores the member; a value that differs from the one held raises the
    // record's changed mark, so that the open screens (home's bar among
    // them) show it after the session's next tick.
    public void Write(string name, int value)
    {
        bool same = RecordRead.TextOrEmpty(Node, name).Length > 0 && Read(name) == value;
        RecordRead.SetInt(Node, name, value);
        if (!same)
            record.RaiseChanged();
    }

    // The named setters: the value is stored only when it differs, and then
    // the changed flag goes up.
    void Store(string name, int value)
    {
        if (RecordRead.TextOrEmpty(Node, name).Length > 0 && Read(name) == value)
            return;
        Write(name, value);
        changedFlag = 1;
    }

    public int GetLevel() { return Read(ProtocolNames.Player.Level); }
    public string GetName() { return RecordRead.TextOrEmpty(Node, ProtocolNames.Player.Name); }
    public string GetUserId() { return RecordRead.TextOrEmpty(Node, ProtocolNames.Player.Id); }
    // The record's account text: the account the platform front's payments
    // name, and the level notice's icon text.
    public string GetAccountText() { return RecordRead.Text(Node, ProtocolNames.Player.Member03); }
    // The key of the player's limit record in the session's limit table.
    public string GetLimitKey() { return RecordRead.TextOrEmpty(Node, ProtocolNames.Collections.LimitKey); }
    public int GetGems() { return Read(ProtocolNames.Player.Currency); }
    public void SetGems(int value) { Store(ProtocolNames.Player.Currency, value); }
    public int GetCoins() { return Read(P.Coins); }
    public void SetCoins(int value) { Store(P.Coins, value); }
    // The third currency, the member the reward lists credit.
    public int GetThirdCurrency() { return Read(ProtocolNames.Rewards.ThirdCurrency); }
    public void SetThirdCurrency(int value) { Store(ProtocolNames.Rewards.ThirdCurrency, value); }
    public int GetEnergy() { return Read(P.Energy); }
    public void SetEnergy(int value) { Store(P.Energy, value); }
    public int GetEnergyCap() { return Read(P.EnergyCap); }
    public int GetRefillCost() { return Read(P.RefillCostMember); }
    public void SetRefillCost(int value) { Store(P.RefillCostMember, value); }
    public void SetRefillCount(int value) { Store(P.RefillCount, value); }
    public string GetPortraitId() { return RecordRead.TextOrEmpty(Node, P.Portrait); }
    public void SetPortraitId(string id) { RecordRead.SetText(Node, P.Portrait, id); }
    // The most friends the player may have.
    public int GetFriendLimit() { return Read(ProtocolNames.Friends.FriendLimit); }
    // The player's share code, which the share reward screen shows.
    public string GetShareValue() { return RecordRead.TextOrEmpty(Node, ProtocolNames.Social.ShareValueMember); }
    // The count of rewards waiting in the reward list, cleared when it opens.
    public void SetRewardCount(int value) { Store(ProtocolNames.Rewards.RewardCount, value); }
    internal int GetPortraitVariant() { return Read(P.PortraitVariant); }
    public int GetGroupId() { return Read(P.GroupId); }
    public int GetHintFlag() { return Read(P.HintFlag); }
    public int GetBadgeState() { return RecordRead.TextOrEmpty(Node, P.BadgeState).Length == 0 ? -1 : Read(P.BadgeState); }
    internal void SetBadgeState(int value) { Write(P.BadgeState, value); }
    internal void SetBadgeFlag(int value) { Write(P.BadgeFlag, value); }
    public int GetMarkerFlag() { return Read(P.MarkerFlag); }
    public int GetSideDecorationCount() { return Read(P.SideCount); }
    public int GetSideDecorationGate() { return Read(P.SideGate); }
    public int GetTopDecorationCount() { return Read(P.TopCount); }
    public void SetSideDecorationCount(int value) { Store(P.SideCount, value); }
    public void SetSideDecorationGate(int value) { Store(P.SideGate, value); }
    public void SetTopDecorationCount(int value) { Store(P.TopCount, value); }
    // The experience, the battle counter and the battle limit (-1 for no
    // limit) that a battle's answer hands back.
    public void SetExperience(int value) { Store(ProtocolNames.Cards.OwnedExp, value); }
    public void SetBattleCounter(int value) { Store(ProtocolNames.Maze.BattleCount, value); }
    public void SetBattleLimit(int value) { Store(ProtocolNames.Maze.BattleLimit, value); }
    public int GetNoticeA() { return Read(P.NoticeA); }
    public int GetNoticeB() { return Read(P.NoticeB); }
    public int GetNoticeC() { return Read(P.NoticeC); }
    public int GetNoticeD() { return Read(P.NoticeD); }
    public int GetNoticeE() { return Read(P.NoticeE); }
    public int GetTimerSeconds() { return Read(P.TimerSeconds); }
    public int GetShiftedPanelFlag() { return Read(P.ShiftedFlag); }
    public int GetCountValue() { return Read(P.CountValue); }
    // The number of chapters the map shows; 0 leaves it to the chapter table.
    public int GetChapterCount() { return Read(ProtocolNames.Campaign.ChapterCountMember); }
    internal int GetExtraState() { return Read(P.ExtraState); }
    internal int GetUnreadFlag() { return Read(P.UnreadFlag); }
    internal void SetUnreadFlag(int value) { Write(P.UnreadFlag, value); }
    internal void SetSeenFlag(int value) { Write(P.SeenFlag, value); }
    public int GetNewItemCount() { return Read(P.NewItemCount); }
    public int GetNoticeFlag() { return Read(P.NoticeFlag); }

    // The level gates of the screens: a feature opens above its level.
    public static bool Opens(PlayerProfile profile, int above) { return profile != null && profile.GetLevel() > above; }
}
