using System;
using System.Globalization;
using GameJson;
using KorvaEngine;
using A = ProtocolNames.Activity;

// The sign-in screen: one row per day's reward, the last day's card and the
// embedded 20-day calendar.
public class SignInScreen : MonoBehaviour
{
    public GameObject cardPanelPrefab;
    public GameObject cardPanelAnchor;
    public GameObject calendarPrefab;
    public GameObject rowPrefab;
    public UIChildLayout rowGrid;
    public GameObject[] rows;
    public GameObject cardPanel;

    public void OnScreenOpen(ScreenOptions args) { OnScreenOpened(args); }
    public void OnScreenOpened(ScreenOptions args)
    {
        if (args != null)
            args.animate = true;
        HttpRequester.Instance().Send(RequestPaths.SignIn, null, OnRewardsAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnRewardsAnswer(Response response)
    {
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        JsonData data = response != null && !response.IsEmpty() && response.IsSuccess() ? response.GetData() : null;
        if (data == null || !data.IsArray())
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        rows = new GameObject[data.Count()];
        for (int i = 0; i < data.Count(); ++i)
        {
            JsonData e = data.ItemAt(i);
            GameObject row = ActivityViews.Place(rowPrefab, rowGrid != null ? rowGrid.transform : transform, new Vector3(0f, 0f, -1f));
            if (row == null)
                continue;
            rows[i] = row;
            row.name = ActivityRules.IntOr(e, A.Day, 0).ToString(A.NumberFormat, CultureInfo.InvariantCulture);
            RewardRow r = row.GetComponent<RewardRow>();
            if (r != null)
                r.Setup(e, i);
        }
        if (rowGrid != null)
            rowGrid.ArrangeChildren();
        if (data.Count() > 0)
        {
            cardPanel = ActivityViews.Place(cardPanelPrefab, cardPanelAnchor != null ? cardPanelAnchor.transform : transform,
                                            new Vector3(0f, 0f, -1f));
            JsonData last = data.ItemAt(data.Count() - 1);
            string cardId = ActivityRules.Text(last, A.Value);
            SignInCardPanel panel = cardPanel != null ? cardPanel.GetComponent<SignInCardPanel>() : null;
            if (panel != null)
                panel.Show(cardId);
            // The card summary on the same panel shows the card's record
            // with the day of its reward as its given number.
            CardSummaryPanel summary = cardPanel != null ? cardPanel.GetComponent<CardSummaryPanel>() : null;
            CardFace card = CardFace.Find(cardId);
            if (summary != null && card != null)
                summary.Show(card, ActivityRules.IntOr(last, A.Day, 0));
        }
        GameObject calendar = ActivityViews.Place(calendarPrefab, transform, new Vector3(0f, 0f, -20f));
        SignInCalendar c = calendar != null ? calendar.GetComponent<SignInCalendar>() : null;
        if (c != null)
            c.Show(data, A.ModeEmbedded);
    }

    public void GoToBoard() { ActivityNavBar.ToBoard(gameObject); }
    public void GoToPageC() { ActivityNavBar.ToPageC(gameObject); }
    public void GoBack() { ScreenStack.Instance().Back(gameObject); }

    public void GoToRewards()
    {
        ScreenStack.Instance().Back(gameObject);
        ScreenStack.Instance().OpenWithCallback(A.RewardPagePath, null);
    }

    internal void OnNothing() { }
}

public class RewardRow : MonoBehaviour
{
    public UIImageWidget kindIcon;
    public UIWidget picture;
    public GameTextLabel dayLabel;
    public GameTextLabel nameLabel;

    static readonly string[] s_Images = { A.RowImage1, A.RowImage2, A.RowImage3 };
    static readonly string[] s_Keys = { A.RowKey1, A.RowKey2, A.RowKey3 };

    public void Setup(JsonData reward, int index)
    {
        string[] args = new string[1];
        int kind = ActivityRules.IntOr(reward, A.Type, 0);
        string value = ActivityRules.Text(reward, A.Value);
        string key = null;
        if (kind >= 1 && kind <= 3)
        {
            ActivityViews.SetImage(kindIcon, s_Images[kind - 1]);
            if (kindIcon != null && kindIcon.transform.parent != null)
                kindIcon.transform.parent.gameObject.SetActive(true);
            args[0] = value;
            key = s_Keys[kind - 1];
            ActivityViews.Show(kindIcon, true);
        }
        else if (kind == 4)
        {
            ActivityViews.LoadPicture(picture, ActivityViews.CardIcon(value), value);
            CardFace card = CardFace.Find(value);
            args[0] = card != null ? card.name : "";
            ActivityViews.Show(picture, true);
            key = A.RowCardKey;
        }
        else if (kind == 5)
        {
            ActivityViews.LoadPicture(picture, ActivityViews.GearIcon(value), value);
            GearFace gear = GearFace.Find(value);
            args[0] = gear != null ? gear.name : "";
            ActivityViews.Show(picture, true);
            key = ProtocolNames.TextKeys.GearName;
        }
        if (key != null && nameLabel != null)
        {
            if (GameConfig.GetLocale() == GameConfig.RightToLeftLocale)
                for (int i = 0; i < args.Length; ++i)
                    args[i] = PopupText.Shape(args[i], 0);
            nameLabel.SetTextKey(key);
            nameLabel.SetExtraArray(args);
        }
        if (dayLabel != null)
            dayLabel.SetExtraArray(new[] { ActivityRules.Text(reward, A.Day) });
    }

    public void LogValue(int value) { DebugConsole.Log(A.ValueLog + value); }
}

// The card of the last sign-in day at a glance.
public class SignInCardPanel : MonoBehaviour
{
    public UIImageWidget typeImage;
    public UIWidget picture;
    public UITextWidget firstStatLabel;
    public UITextWidget secondStatLabel;
    public UITextWidget nameLabel;
    public ObjectList stars;
    public UITextWidget costLabel;
    public string cardId;

    static readonly string[] s_Types = {
        ProtocolNames.Cards.SummaryFrame1, ProtocolNames.Cards.SummaryFrame2, ProtocolNames.Cards.SummaryFrame3, ProtocolNames.Cards.SummaryFrame4
    };

    public void Show(string id)
    {
        CardFace card = CardFace.Find(id);
        cardId = id;
        if (card == null)
            return;
        ActivityViews.SetText(nameLabel, card.name);
        int first, second;
        ActivityViews.SetText(firstStatLabel, CardFace.TryStat(card.statsA, 0, out first) ? ActivityRules.Decimal(first) : "");
        ActivityViews.SetText(secondStatLabel, CardFace.TryStat(card.statsB, 0, out second) ? ActivityRules.Decimal(second) : "");
        if (stars != null)
            stars.ShowFirst(card.stars);
        int type;
        SetTypeImage(RecordRead.TryParseInt(card.type, out type) ? type : 0);
        ActivityViews.SetText(costLabel, ActivityRules.Decimal(card.cost));
        string path = IconPath.CardPicture(card.id);
        if (picture != null)
            AssetLoader.Instance().LoadAsync(path, asset => {
                if (picture != null)
                    picture.SetTexture(asset as Texture2D);
                if (asset == null)
                    Debug.LogWarning(A.NoPictureLog + path);
            });
    }

    public void SetTypeImage(int type)
    {
        if (type >= 1 && type <= 4)
            ActivityViews.SetImage(typeImage, s_Types[type - 1]);
    }

    public void OnTap() { ScreenOpener.Open(cardId, null, null, (a, b) => { }, false); }

    public void LogValue(int value) { DebugConsole.Log(A.ValueLog + value); }
}

// The 20-day calendar, five days a row: the days taken are marked and
// today's is animated.
public class SignInCalendar : PopupBase
{
    public GameObject dayGrid;
    public GameObject dayCellPrefab;
    public UITextWidget monthLabel;
    public GameObject announcementPopup;
    public GameObject popupBackdrop;
    public GameObject[] dayCells;
    public string mode = "";

    public void Show(JsonData list, string showMode)
    {
        if (announcementPopup != null)
        {
            ActivityViews.Show(announcementPopup, false);
            ActivityViews.Show(popupBackdrop, false);
            if (Announcement.TakePending())
            {
                ActivityViews.Show(announcementPopup, true);
                ActivityViews.Show(popupBackdrop, true);
                Announcement.FetchPicture(OnPopupPictureLoaded);
            }
        }
        mode = showMode;
        ActivityViews.SetText(monthLabel, ActivityRules.Decimal(DateTime.Now.Month));
        dayCells = new GameObject[ActivityRules.CalendarDays];
        int count = list != null && list.IsArray() ? list.Count() : 0;
        for (int i = 0; i < count; ++i)
        {
            JsonData e = list.ItemAt(i);
            int j = ActivityRules.DayIndex(e);
            // A day outside 1 to 20 (or a second entry for a day) is skipped.
            if (j < 0 || dayCells[j] != null)
                continue;
            CalendarDayCell cell = MakeCell(j);
            if (cell != null)
                cell.Show(ActivityRules.Text(e, A.Type), ActivityRules.Text(e, A.Value));
        }
        for (int i = 0; i < ActivityRules.CalendarDays; ++i)
            if (dayCells[i] == null)
            {
                CalendarDayCell cell = MakeCell(i);
                if (cell != null)
                    cell.Show(null, null);
            }
        if (ActivitySession.Player() == null)
            return;
        int[] marks = ActivityRules.DayMarks(SignInCheck.Days(ActivitySession.Record()));
        for (int i = 0; i < marks.Length; ++i)
        {
            CalendarDayCell cell = dayCells[i] != null ? dayCells[i].GetComponent<CalendarDayCell>() : null;
            if (cell == null)
                continue;
            if (marks[i] == ActivityRules.MarkTaken)
                cell.MarkTaken();
            else if (marks[i] == ActivityRules.MarkToday)
                cell.MarkToday();
        }
    }

    CalendarDayCell MakeCell(int j)
    {
        GameObject o = ActivityViews.Place(dayCellPrefab, dayGrid != null ? dayGrid.transform : transform, ActivityRules.DayPosition(j));
        dayCells[j] = o;
        if (o == null)
            return null;
        o.name = ActivityRules.Decimal(j + 1);
        return o.GetComponent<CalendarDayCell>();
    }

    public void OnClose()
    {
        if (mode == A.ModeOverlay)
            ScreenStack.Instance().ClosePopup(gameObject);
        else if (mode == A.ModeEmbedded)
            KorvaEngine.Object.Destroy(gameObject);
    }

    public void OpenPopupLink()
    {
        Debug.Log(A.TapLog + "announcement");
        if (announcementPopup != null)
        {
            ActivityViews.Show(announcementPopup, false);
            ActivityViews.Show(popupBackdrop, false);
        }
        Announcement.OpenLink();
    }

    public void ClosePopup()
    {
        if (announcementPopup == null)
            return;
        ActivityViews.Show(announcementPopup, false);
        ActivityViews.Show(popupBackdrop, false);
    }

    public void OnPopupPictureLoaded(WWW download) { Announcement.SetPicture(announcementPopup, download); }
}

public class CalendarDayCell : MonoBehaviour
{
    public GameObject takenMarker;
    public UIImageWidget rewardImage;
    public GameObject cardViewPrefab;
    public float unusedDelay = 1.5f;

    static readonly string[] s_Images = { A.DayImage1, A.DayImage2, A.DayImage3 };

    public void Show(string kind, string value)
    {
        if (kind == null && value == null)
            return;
        int k;
        if (!RecordRead.TryParseInt(kind, out k))
            return;
        if (k >= 1 && k <= 3)
        {
            ActivityViews.SetImage(rewardImage, s_Images[k - 1]);
            if (rewardImage != null)
                rewardImage.SnapToPixels();
            ActivityViews.Show(rewardImage, true);
        }
        else if (k == 4 || k == 5)
        {
            GameObject view = ActivityViews.Place(cardViewPrefab, transform, new Vector3(0f, 0f, -1f));
            CardStarsView stars = view != null ? view.GetComponent<CardStarsView>() : null;
            if (stars != null)
                stars.Show(value);
        }
    }

    public void MarkTaken() { ActivityViews.Show(takenMarker, true); }

    public void MarkToday()
    {
        ActivityViews.Show(takenMarker, true);
        Behaviour animation = Animation();
        if (animation != null)
            animation.enabled = true;
    }

    // The marker's animation: its behaviour that is not the picture itself.
    public Behaviour Animation()
    {
        if (takenMarker == null)
            return null;
        foreach (Component c in takenMarker.GetComponents(typeof(Behaviour)))
            if (!(c is UIWidget))
                return (Behaviour)c;
        return null;
    }

    public bool IsTaken() { return takenMarker != null && takenMarker.activeSelf; }
}

public class CardStarsView : MonoBehaviour
{
    public UIWidget picture;
    public ObjectList stars;

    public void Show(string cardId)
    {
        CardFace card = CardFace.Find(cardId);
        if (stars != null)
        {
            stars.ShowFirst(card != null ? card.stars : 0);
            stars.gameObject.SetActive(true);
        }
        string id = card != null ? card.id : cardId;
        string path = ActivityViews.CardIcon(id);
        if (path == null)
        {
            if (picture != null)
                picture.SetTexture(null);
            DebugConsole.LogTimed(A.NoPictureLog + id);
            return;
        }
        AssetLoader.Instance().LoadAsync(path, PictureApply(picture, card, path));
    }

    // The card entry's picture: the texture on the picture widget, which is
    // then shown; a timed console line with the path when nothing loaded,
    // under the same text as the reward dialog's card icon.
    public static AssetCallback PictureApply(UIWidget picture, CardFace card, string path)
    {
        return new TextureApply {
            widget = picture, record = card != null ? card.record : null, idMember = ProtocolNames.CardTemplate.Key, path = path,
            activate = true, log = TextureApply.FailureLog.TimedWhenLoadedNone,
        }.Callback();
    }

    public void LogValue(int value) { DebugConsole.Log(A.ValueLog + value); }
}

// Whether the calendar must be shown again when a player record arrives:
// the record's sign-in day count or the day changed since the last arrival.
// The two preferences are kept per player.
public class SignInCheck : MonoBehaviour
{
    public static string DateKey(string playerId) { return PlayerSession.PlayerKey(playerId, A.DateSuffix); }
    public static string ValueKey(string playerId) { return PlayerSession.PlayerKey(playerId, A.ValueSuffix); }

    internal static int Days(PlayerData record) { return record != null ? record.GetSignInDays() : 0; }

    public static void Check() { Check(PlayerSession.Instance() != null ? PlayerSession.Instance().GetPlayer() : null); }

    public static void Check(PlayerData record)
    {
        if (record == null)
            return;
        string id = record.GetId();
        if (!PlayerPrefs.HasKey(DateKey(id)) || !PlayerPrefs.HasKey(ValueKey(id)))
            return;
        if (ActivityRules.CalendarDue(PlayerPrefs.GetString(DateKey(id), ""), PlayerPrefs.GetString(ValueKey(id), ""), Days(record), DateTime.Now))
            Request();
    }

    // The session stores the arrival after the check; the store saves.
    public static void Store(PlayerData record)
    {
        if (record == null)
            return;
        string id = record.GetId();
        PlayerPrefs.SetString(DateKey(id), DateTime.Now.ToString(A.DateFormat, CultureInfo.InvariantCulture));
        PlayerPrefs.SetString(ValueKey(id), ActivityRules.Decimal(Days(record)));
    }

    public static void Request() { HttpRequester.Instance().Send(RequestPaths.SignInCalendar, null, OnCalendar); }

    public static void OnCalendar(Response response)
    {
        if (response == null || response.IsEmpty() || !response.IsSuccess())
            return;
        JsonData data = response.GetData();
        ScreenStack.Instance().OpenOverlay(A.CalendarPath, popup => {
            SignInCalendar calendar = popup != null ? popup.GetComponent<SignInCalendar>() : null;
            if (calendar != null)
                calendar.Show(data, A.ModeOverlay);
        });
    }
}
