using System.Globalization;
using GameJson;
using KorvaEngine;

// A popup of one formatted message and three button layouts: the single
// acknowledge button, two buttons, and the layout of mode 4.
public class MessageDialog : PopupBase
{
    public const string SingleButtonMode = ProtocolNames.Popups.SingleButtonMode;

    public GameTextLabel label;
    public GameObject singleLayout;
    public GameObject doubleLayout;
    public GameObject modeFourLayout;
    public int mode;

    public void Show(string key, string[] arguments, bool flag, string buttonMode, int newMode)
    {
        label.SetTextKey(key);
        if (arguments != null)
            label.SetExtraArray(arguments);
        bool single = buttonMode == SingleButtonMode;
        mode = single ? 0 : newMode;
        Show(singleLayout, single);
        Show(doubleLayout, !single && newMode != 4);
        Show(modeFourLayout, !single && newMode == 4);
    }

    public void ShowSimple(string key, string[] arguments, string buttonMode) { Show(key, arguments, false, buttonMode, 1); }

    static void Show(GameObject layout, bool on)
    {
        if (layout != null)
            layout.SetActive(on);
    }

    public void OnButton0() { CloseWith(0); }

    public void OnButton1() { CloseWith(1); }

    public void OnButton4() { CloseWith(4); }
}

// A popup of one localised line.
public class TextPanel : PopupBase
{
    public GameTextLabel label;

    public void SetTextKey(string key) { label.SetTextKey(key); }

    public void OnConfirm() { CloseWith(1); }
}

// The widgets of the notice popup's reward and summary contents.
public class NoticeContent : MonoBehaviour
{
    public UIImageWidget icon;
    public GameTextLabel caption;
    public UITextWidget amount;
    public GameTextLabel[] values = new GameTextLabel[7];
}

// What the screens do once the queued notices are shown: announce a rare
// card, check whether the player's level went up, and keep the highest
// record id the player has been told about.
public static class NoticeFollowUp
{
    public const string AnnouncePath = ProtocolNames.Popups.AnnouncePopup;
    public const int AnnounceDepth = -1200;
    public const int RareGrade = 5;

    // Set by the marked announcement of a single record.
    public static bool markedAnnouncement;

    // What the follow-ups read and change in the game: the player, the
    // preferences, the announcement popup and the player reload.
    public interface IWorld
    {
        string PlayerId();
        int PlayerLevel();
        int HighestAnnounced(string playerId);
        void StoreMark(string playerId, int id);
        void OpenAnnouncement(CardFacts rare);
        void RequestPlayer();
        void Warn(string line);
    }

    // The game's own: the player session, the preferences and the stack.
    public sealed class GameWorld : IWorld
    {
        public string PlayerId() { return PopupRecords.PlayerId(); }

        public int PlayerLevel() { return PopupRecords.PlayerLevel(); }

        public int HighestAnnounced(string playerId) { return PlayerPrefs.GetInt(MarkKey(playerId), 0); }

        public void StoreMark(string playerId, int id)
        {
            PlayerPrefs.SetInt(MarkKey(playerId), id);
            PlayerPrefs.Save();
        }

        public void OpenAnnouncement(CardFacts rare) { Announce(rare); }

        public void RequestPlayer() { PopupRecords.RequestPlayer(); }

        public void Warn(string line) { PopupLog.Warn(line); }
    }

    // Replaced only where the follow-ups are checked without the engine.
    public static IWorld world = new GameWorld();

    public static bool IsRare(CardFacts card) { return card.found && card.grade >= RareGrade; }

    internal static void Announce(CardFacts rare)
    {
        if (!IsRare(rare))
            return;
        string[] arguments = { rare.grade.ToString(CultureInfo.InvariantCulture), rare.name, PopupRecords.PlayerAltName() };
        ScreenStack.Instance().OpenAtDepth(AnnouncePath, AnnounceDepth, popup => {
            MessageDialog dialog = popup != null ? popup.GetComponent<MessageDialog>() : null;
            if (dialog != null)
                dialog.ShowSimple(ProtocolNames.TextKeys.AnnounceRare, arguments, MessageDialog.SingleButtonMode);
        });
    }

    // The announcement of one card without notices (a screen that gives a
    // single card): a rare card sets the owner's flag and is announced as
    // every other announcement is; any other card does neither. The
    // high-water mark holds record ids and is neither read nor raised here:
    // a card key stored in it would hide the notices of every record below
    // it. True when the announcement was opened.
    public static bool AnnounceMarked(CardFacts rare)
    {
        if (!IsRare(rare))
            return false;
        markedAnnouncement = true;
        world.OpenAnnouncement(rare);
        return true;
    }

    // The continuation of a buy or a reward result: the rare card, if one
    // came, once the notices are gone.
    public static ChoiceCallback AnnounceAfterNotices(CardFacts rare) { return choice => Announce(rare); }

    // Reloads the player when the answer's level is above the player's. The
    // level text is taken when the closure is made, before the shared answer
    // is reset; a text that is no number is logged and changes nothing.
    public static ChoiceCallback LevelCheckAfterNotices(JsonData data, string member)
    {
        string text = LevelText(data, member);
        return choice => LevelCheck(text);
    }

    public static string LevelText(JsonData data, string member)
    {
        JsonData node = data != null && data.IsObject() && data.HasKey(member) ? data.Find(member) : null;
        return node != null ? node.ToText() : null;
    }

    public static bool LevelCheck(string levelText)
    {
        int level;
        if (!int.TryParse(levelText, NumberStyles.Integer, CultureInfo.InvariantCulture, out level))
        {
            world.Warn(ProtocolNames.Popups.LevelNotNumber + (levelText ?? "(none)"));
            return false;
        }
        if (level <= world.PlayerLevel())
            return false;
        world.RequestPlayer();
        return true;
    }

    // The reward dialog of a detail result: the second record's info text
    // and the player's name. Its button (choice 4) claims the reward once;
    // any other choice leaves the dialog as it is.
    public static ScreenCallback RewardDialog(string infoText, string recordId)
    {
        return popup => {
            MessageDialog dialog = popup != null ? popup.GetComponent<MessageDialog>() : null;
            if (dialog == null)
                return;
            string[] arguments = { infoText, PopupRecords.PlayerAltName() };
            dialog.Show(ProtocolNames.TextKeys.AnnounceReward, arguments, true, MessageDialog.SingleButtonMode, 1);
            dialog.SetResultCallback(choice => {
                if (choice != 4)
                    return;
                MultipartForm form = new MultipartForm();
                form.AddField(ProtocolNames.Fields.Id, recordId);
                HttpRequester.Instance().Send(ProtocolNames.Paths.RewardClaimed, form, RewardClaimed());
                dialog.SetResultCallback(null);
            });
        };
    }

    static ResponseCallback rewardClaimed;

    // A claimed reward reloads the player.
    static ResponseCallback RewardClaimed()
    {
        if (rewardClaimed == null)
            rewardClaimed = answer => {
                if (answer.IsSuccess())
                    PopupRecords.RequestPlayer();
            };
        return rewardClaimed;
    }

    // The continuation of a detail result once the notices are shown: the
    // record's follow-up notices on its first opening, then the reward dialog
    // (a reward record) or the rare card's announcement, then the story
    // notices, the guided flow's step 3 and the level check. The answer's
    // level is taken now, before the shared answer is reset.
    public static ChoiceCallback DetailResultAfterNotices(bool firstTime, JsonData followUps, bool rewardRecord, string infoText,
                                                          string rewardId, CardFacts rare, JsonData data, string levelMember)
    {
        string level = LevelText(data, levelMember);
        return choice => {
            if (firstTime && followUps != null && followUps.IsArray() && followUps.Count() > 0)
                MarqueeQueue.Load(followUps);
            if (rewardRecord)
                ScreenStack.Instance().OpenAtDepth(AnnouncePath, AnnounceDepth, RewardDialog(infoText, rewardId));
            else
                Announce(rare);
            MarqueeQueue.ShowNext(shown => {
                GameFlow.Instance().RunStep(3);
                LevelCheck(level);
            });
        };
    }

    // The highest record id announced to the player on this device; every
    // player has a key of their own.
    public static string MarkKey(string playerId) { return PlayerSession.PlayerKey(playerId, ProtocolNames.Prefs.AnnouncedSuffix); }

    public static int HighestAnnounced(string playerId) { return world.HighestAnnounced(playerId); }

    // Stores the id when it is above the mark (a lower or equal id never
    // lowers it); true when it was stored. An id that is no number is logged
    // and stores nothing.
    public static bool RaiseMark(string playerId, string recordId, int highest)
    {
        int id;
        if (!int.TryParse(recordId, NumberStyles.Integer, CultureInfo.InvariantCulture, out id))
        {
            world.Warn(ProtocolNames.Popups.RecordNotNumber + (recordId ?? "(none)"));
            return false;
        }
        if (id <= highest)
            return false;
        world.StoreMark(playerId, id);
        return true;
    }

    // The open-record continuation: raise the mark for the record, then go
    // on with the screen's next step.
    public static ChoiceCallback RaiseMarkAfterNotices(string recordId, SimpleCallback next)
    {
        string playerId = world.PlayerId();
        int highest = HighestAnnounced(playerId);
        return choice => {
            RaiseMark(playerId, recordId, highest);
            if (next != null)
                next();
        };
    }
}

// The notice popup filled with a gained reward or an answer's summary. The
// values are copied from the answer when the callback is made: the popup
// arrives after the requester has reset its shared answer.
public static class NoticeFills
{
    public const string PopupPath = NoticeQueue.PopupPath;
    public const int Depth = -1200;

    static readonly string[] Icons = { ProtocolNames.Popups.RewardIcon1, ProtocolNames.Popups.RewardIcon2,
                                       ProtocolNames.Popups.RewardIcon3, ProtocolNames.Popups.RewardIcon4 };

    static void WithContent(GameObject popup, string contentName, System.Action<NoticeContent> fill)
    {
        PrefabFactory window = popup != null ? popup.GetComponent<PrefabFactory>() : null;
        if (window == null)
        {
            PopupLog.Warn(ProtocolNames.Popups.NoticeNoWindow);
            return;
        }
        window.LoadByName(contentName, () => {
            NoticeContent content = window != null && window.content != null ? window.content.GetComponent<NoticeContent>() : null;
            if (content != null)
                fill(content);
            else
                PopupLog.Warn(ProtocolNames.Popups.NoticeNoContent + contentName);
        });
    }

    // Reward type 0 to 3. Null when the answer has no amount (logged).
    public static ScreenCallback Reward(Response answer, int type)
    {
        JsonData data = answer.GetData();
        JsonData node = data != null && data.HasKey(ProtocolNames.Popups.RewardAmount) ? data.Find(ProtocolNames.Popups.RewardAmount) : null;
        if (node == null || type < 0 || type > 3)
        {
            PopupLog.Warn(ProtocolNames.Popups.RewardUnfit + type);
            return null;
        }
        string amount = node.ToText();
        return popup => WithContent(popup, ProtocolNames.Popups.RewardContent, content => {
            Transform holder = content.icon.transform.parent;
            holder.localPosition = new Vector3(amount.Length >= 5 ? -90f : -60f, -19.13919f, -2.67041f);
            string affix = type == 0 ? ProtocolNames.Popups.RewardAffix1 : ProtocolNames.Popups.RewardAffix2;
            bool rtl = GameConfig.GetLocale() == GameConfig.RightToLeftLocale;
            content.amount.SetText(rtl ? amount + affix : affix + amount);
            content.icon.SetImageName(Icons[type]);
            if (type == 0)
                content.caption.SetText(ProtocolNames.Popups.RewardCaption);
        });
    }

    internal static void OpenReward(Response answer, int type)
    {
        ScreenCallback fill = Reward(answer, type);
        if (fill != null)
            ScreenStack.Instance().OpenAtDepth(PopupPath, Depth, fill);
    }

    static readonly string[] GroupGMembers = { ProtocolNames.Popups.Summary1, ProtocolNames.Popups.Summary2,
                                               ProtocolNames.Popups.Summary4, ProtocolNames.Popups.Summary5,
                                               ProtocolNames.Popups.Summary6, ProtocolNames.Popups.Summary7 };

    static string MemberText(JsonData group, string member)
    {
        JsonData node = group != null && group.HasKey(member) ? group.Find(member) : null;
        return node != null ? node.ToText() : null;
    }

    // The summary's seven values in the labels' order: 1, 7, 6, 4, 2, 5 of
    // group G and 3 of group H. Null when a value is missing (logged).
    public static ScreenCallback Summary(Response answer)
    {
        JsonData data = answer.GetData();
        JsonData g = data != null && data.HasKey(ProtocolNames.Popups.SummaryGroupG) ? data.Find(ProtocolNames.Popups.SummaryGroupG) : null;
        JsonData h = data != null && data.HasKey(ProtocolNames.Popups.SummaryGroupH) ? data.Find(ProtocolNames.Popups.SummaryGroupH) : null;
        string[] byNumber = new string[8];
        for (int i = 0; i < GroupGMembers.Length; ++i)
            byNumber[i < 2 ? i + 1 : i + 2] = MemberText(g, GroupGMembers[i]);
        byNumber[3] = MemberText(h, ProtocolNames.Popups.Summary3);
        int[] order = { 1, 7, 6, 4, 2, 5, 3 };
        string[] shown = new string[7];
        for (int i = 0; i < 7; ++i)
        {
            shown[i] = byNumber[order[i]];
            if (shown[i] == null)
            {
                PopupLog.Warn(ProtocolNames.Popups.SummaryUnfit + order[i]);
                return null;
            }
        }
        return popup => WithContent(popup, ProtocolNames.Popups.SummaryContent, content => {
            bool rtl = GameConfig.GetLocale() == GameConfig.RightToLeftLocale;
            for (int i = 0; i < 7 && i < content.values.Length; ++i)
            {
                string[] one = { shown[i] };
                if (rtl)
                    one[0] = RtlShaper.Shape(one[0], true, false, false, 999);
                if (content.values[i] != null)
                    content.values[i].SetExtraArray(one);
            }
        });
    }

    internal static void OpenSummary(Response answer)
    {
        ScreenCallback fill = Summary(answer);
        if (fill != null)
            ScreenStack.Instance().OpenAtDepth(PopupPath, Depth, fill);
    }
}

// The fill callbacks of the screens' confirmation and message popups: each
// takes the popup's panel, sets its texts and hooks the owner's handler to
// the panel's result. Arguments are copied when the callback is made.
public static class DialogFills
{
    public const string CommonSecondKey = ProtocolNames.TextKeys.ButtonOk;

    static string[] Copy(string[] arguments) { return arguments != null ? (string[])arguments.Clone() : null; }

    public static ScreenCallback TwoLabels(string key, string[] arguments)
    {
        string[] copy = Copy(arguments);
        return popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
            if (panel == null)
                return;
            panel.SetTexts(key, CommonSecondKey);
            if (copy != null)
                panel.SetFirstArray(copy);
        };
    }

    // The panel is kept in the slot for the owner to read later.
    internal static ScreenCallback TwoLabelsKept(string key, TwoLabelPanel[] slot)
    {
        return popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
            slot[0] = panel;
            if (panel != null)
                panel.SetTexts(key, CommonSecondKey);
        };
    }

    internal static ScreenCallback Labelled(string key, string[] arguments, ChoiceCallback hook)
    {
        string[] copy = Copy(arguments);
        return popup => {
            LabelHolder panel = popup != null ? popup.GetComponent<LabelHolder>() : null;
            if (panel == null)
                return;
            panel.SetTextAndArray(key, copy);
            panel.SetResultCallback(hook);
        };
    }

    internal static ScreenCallback LabelledWithArgs(string key, string[] arguments, ChoiceCallback hook)
    {
        string[] copy = Copy(arguments);
        return popup => {
            LabelHolder panel = popup != null ? popup.GetComponent<LabelHolder>() : null;
            if (panel == null)
                return;
            panel.SetTextKey(key);
            if (copy != null)
                panel.SetArgs(copy);
            panel.SetResultCallback(hook);
        };
    }

    internal static ScreenCallback OneLine(string key, ChoiceCallback hook)
    {
        return popup => {
            TextPanel panel = popup != null ? popup.GetComponent<TextPanel>() : null;
            if (panel == null)
                return;
            panel.SetTextKey(key);
            panel.SetResultCallback(hook);
        };
    }
}
