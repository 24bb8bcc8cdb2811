using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using KorvaEngine;
using S = ProtocolNames.Screens;

// What one refresh of the main menu does, worked out from the player record
// and the screen's state before any object is touched, in the refresh's
// order.
public class MenuRefreshPlan
{
    public const string CreateSide = "CreateSideDecoration";
    public const string DestroySide = "DestroySideDecoration";
    public const string CreateTop = "CreateTopDecoration";
    public const string DestroyTop = "DestroyTopDecoration";
    public const string ShowNoticeC = "ShowNoticeC";
    public const string HideNoticeC = "HideNoticeC";

    public enum Timer { Hide, Start, Running, Idle }

    public string level, name, gems, coins;
    // The portrait path to load, or null when the portrait is the one loaded.
    public string portraitPath;
    public string portraitKey;
    public bool markerOn;
    // The operations handed to the next frame, in order.
    public readonly List<string> scheduled = new List<string>();
    public bool noticeA, noticeB, noticeD, noticeE;
    public Timer timer;
    public int timerSeconds;
    public bool shiftedActive;
    public float shiftedY;
    // null leaves a feature image as it is.
    public string feature1, feature2, feature3;
    public bool countShown;
    public string countImage;
    public string[] frameImages;

    // The screen's state a refresh reads.
    public struct State
    {
        public string portraitKey;
        public bool sideExists, topExists, hasExtra, timerStarted;
        public int extraState;
    }

    public static MenuRefreshPlan Make(PlayerProfile p, State s)
    {
        MenuRefreshPlan plan = new MenuRefreshPlan();
        int level = p.GetLevel();
        plan.level = Decimal(level);
        plan.name = p.GetName();
        plan.gems = Decimal(p.GetGems());
        plan.coins = Decimal(p.GetCoins());
        string portrait = p.GetPortraitId();
        // The icon paths are made of decimal ids only; another id from the
        // server loads no picture instead of failing the whole refresh.
        int number;
        if (s.portraitKey != portrait && int.TryParse(portrait, NumberStyles.None, CultureInfo.InvariantCulture, out number))
            plan.portraitPath = IconPath.Resolve(portrait, Decimal(p.GetPortraitVariant()));
        plan.portraitKey = portrait;
        plan.markerOn = p.GetMarkerFlag() != 0;
        int side = p.GetSideDecorationCount();
        if (side < 1 && s.sideExists)
            plan.scheduled.Add(DestroySide);
        if (side >= 1 && !s.sideExists)
            plan.scheduled.Add(CreateSide);
        if (s.hasExtra)
        {
            if (p.GetSideDecorationGate() > 0 && s.extraState == 1)
            {
                if (!s.sideExists)
                    plan.scheduled.Add(CreateSide);
            }
            else if (s.sideExists)
                plan.scheduled.Add(DestroySide);
        }
        int top = p.GetTopDecorationCount();
        if (top < 1 && s.topExists)
            plan.scheduled.Add(DestroyTop);
        if (top >= 1 && !s.topExists)
            plan.scheduled.Add(CreateTop);
        plan.noticeA = p.GetNoticeA() != 0;
        plan.noticeB = p.GetNoticeB() != 0;
        int c = p.GetNoticeC();
        if (c > 0)
            plan.scheduled.Add(ShowNoticeC);
        else if (c == 0)
            plan.scheduled.Add(HideNoticeC);
        int seconds = p.GetTimerSeconds();
        if (seconds == -1)
            plan.timer = Timer.Hide;
        else if (seconds == 0)
            plan.timer = Timer.Idle;
        else
        {
            plan.timer = s.timerStarted ? Timer.Running : Timer.Start;
            plan.timerSeconds = seconds;
        }
        plan.shiftedActive = p.GetShiftedPanelFlag() == 1;
        plan.shiftedY = plan.shiftedActive && plan.timer != Timer.Hide ? -290f : -200f;
        if (level > 6)
            plan.feature1 = S.MenuFeatureImage1;
        if (level > 10)
            plan.feature2 = S.MenuFeatureImage2;
        if (level > 20)
            plan.feature3 = S.MenuFeatureImage3;
        plan.noticeD = p.GetNoticeD() == 1;
        plan.noticeE = p.GetNoticeE() == 1;
        int count = p.GetCountValue();
        if (count < 1)
            plan.frameImages = new[] { S.MenuFrameNoneA, S.MenuFrameNone };
        else
        {
            plan.countShown = true;
            plan.countImage = S.MenuCountPrefix + Decimal(count);
            plan.frameImages = new[] { S.MenuFrameSomeA, S.MenuFrameSome };
        }
        return plan;
    }

    static string Decimal(int value) { return value.ToString(CultureInfo.InvariantCulture); }

    // The countdown's clock: total hours, minutes and seconds, two digits
    // each; a negative count shows zero.
    public static string Clock(int seconds)
    {
        if (seconds < 0)
            seconds = 0;
        TimeSpan t = TimeSpan.FromSeconds(seconds);
        int hours = t.Days * 24 + t.Hours;
        return hours.ToString("00", CultureInfo.InvariantCulture) + ":" + t.Minutes.ToString("00", CultureInfo.InvariantCulture) + ":" +
               t.Seconds.ToString("00", CultureInfo.InvariantCulture);
    }
}

// The main menu panel: the player's level, name, balances and portrait, the
// indicators lit from the player record, the decorations, the countdown
// clock and the level-gated feature images.
public partial class MainMenuScreen : MonoBehaviour
{
    public UITextWidget levelText;
    public UITextWidget nameText;
    public UITextWidget gemsText;
    public UITextWidget coinsText;
    public UITextWidget timerText;
    public Component sideDecorationParent;
    public Component topDecorationParent;
    public Component timerPanel;
    public Component shiftedPanel;
    public GameObject noticeObjectC;
    public UIWidget portraitWidget;
    public GameObject sideDecorationPrefab;
    public GameObject topDecorationPrefab;
    public GameObject noticeObjectA, noticeObjectB;
    public GameObject entryBadge;
    public GameObject noticeObjectD;
    public GameObject sideDecoration;
    public GameObject topDecoration;
    public GameObject noticeObjectE;
    public UIImageWidget countImage;
    public Component countPanel;
    public UIImageWidget countFrame;
    public UIImageWidget featureImage1, featureImage2, featureImage3;
    // Each gated feature's level caption and the caption of the row: a
    // caption says at which level its feature opens, so it shows only while
    // the feature is still closed, and the row's caption while one is.
    public GameObject featureLevel1, featureLevel2, featureLevel3;
    public GameObject featureCaption;
    public GameObject markerObject;
    public string portraitKey = "~~";
    public bool timerStarted;
    public int timerSeconds;
    string lastShown;

    // The gated features' row, laid out from its left end: the open
    // features first, then the row's caption while one is closed, then the
    // closed features with their levels, so the caption stands beside the
    // levels it speaks of. Each feature's light, level and name move
    // together under their own node.
    public const float FeatureRowLeft = -76f;
    public const float OpenFeatureWidth = 60f;
    public const float ClosedFeatureWidth = 62f;
    public const float FeatureCaptionWidth = 58f;
    // Where a feature's light sits in its share of the row.
    public const float FeatureLightInset = 22f;

    internal void PlaceFeatureRow(bool open1, bool open2, bool open3)
    {
        UIImageWidget[] lights = { featureImage1, featureImage2, featureImage3 };
        bool[] open = { open1, open2, open3 };
        float x = FeatureRowLeft;
        for (int pass = 0; pass < 2; ++pass)
        {
            bool placingOpen = pass == 0;
            if (!placingOpen && featureCaption != null && !(open1 && open2 && open3))
            {
                MoveX(featureCaption.transform, x + FeatureCaptionWidth / 2f);
                x += FeatureCaptionWidth;
            }
            for (int i = 0; i < lights.Length; ++i)
            {
                if (open[i] != placingOpen)
                    continue;
                if (lights[i] != null && lights[i].transform.parent != null)
                    MoveX(lights[i].transform.parent, x + FeatureLightInset);
                x += placingOpen ? OpenFeatureWidth : ClosedFeatureWidth;
            }
        }
    }

    static void MoveX(Transform t, float x)
    {
        Vector3 p = t.localPosition;
        t.localPosition = new Vector3(x, p.y, p.z);
    }

    public PlayerProfile GetProfile() { return PlayerSession.Profile; }

    public void OnProfileAnswer(Response answer)
    {
        if (!answer.IsSuccess())
        {
            DebugConsole.Log(S.MenuProfileFailed);
            return;
        }
        Refresh();
    }

    public void OnPlayer(Response answer) { OnProfileAnswer(answer); }

    // The player record's changed message (the session's tick after a
    // setter or an answer's balances changed the record): the panel shows
    // the record again, also while another screen covers home, so that
    // home shows the new balances when the player comes back to it.
    public void OnPlayerChanged()
    {
        Refresh();
        PlayerProfile profile = GetProfile();
        if (profile != null)
            Debug.Log(S.MenuChangedLine + profile.GetGems().ToString(CultureInfo.InvariantCulture) + S.MenuCoinsPart +
                      profile.GetCoins().ToString(CultureInfo.InvariantCulture));
    }

    static void SetText(UITextWidget w, string text)
    {
        if (w != null)
            w.SetText(text);
    }

    static void SetImage(UIImageWidget w, string name)
    {
        if (w != null && name != null)
            w.SetImageName(name);
    }

    static void SetActive(GameObject go, bool on)
    {
        if (go != null)
            go.SetActive(on);
    }

    static void SetActive(Component c, bool on)
    {
        if (c != null)
            c.gameObject.SetActive(on);
    }

    public void Refresh()
    {
        PlayerProfile profile = GetProfile();
        if (profile == null)
            return;
        MenuRefreshPlan.State state = new MenuRefreshPlan.State {
            portraitKey = portraitKey, sideExists = sideDecoration != null, topExists = topDecoration != null,
            hasExtra = true, extraState = profile.GetExtraState(), timerStarted = timerStarted,
        };
        MenuRefreshPlan plan = MenuRefreshPlan.Make(profile, state);
        SetText(levelText, plan.level);
        SetText(gemsText, plan.gems);
        SetText(coinsText, plan.coins);
        SetText(nameText, plan.name);
        // One line each time the bar shows another player or other figures:
        // which player home shows after a log-in or an account switch.
        string shown = plan.name + ", level " + plan.level + ", " + plan.gems + " gems, " + plan.coins + " coins";
        if (shown != lastShown)
        {
            lastShown = shown;
            Debug.Log(S.MenuShowsLine + shown);
        }
        if (plan.portraitPath != null)
        {
            Debug.Log(S.MenuLogPrefix + plan.portraitPath);
            AssetLoader.Instance().LoadAsync(plan.portraitPath, OnPortraitLoaded);
        }
        portraitKey = plan.portraitKey;
        if (plan.markerOn)
            SetActive(markerObject, true);
        foreach (string operation in plan.scheduled)
        {
            string name = operation;
            GameConfig.Instance.Delay(() => SendMessage(name, SendMessageOptions.DontRequireReceiver));
        }
        SetActive(noticeObjectA, plan.noticeA);
        SetActive(noticeObjectB, plan.noticeB);
        switch (plan.timer)
        {
            case MenuRefreshPlan.Timer.Hide:
                SetActive(timerPanel, false);
                break;
            case MenuRefreshPlan.Timer.Idle:
                SetActive(timerPanel, true);
                SetText(timerText, S.MenuIdleClock);
                break;
            default:
                SetActive(timerPanel, true);
                if (!timerStarted)
                {
                    timerStarted = true;
                    timerSeconds = plan.timerSeconds;
                    StartCoroutine(CountdownRoutine());
                }
                break;
        }
        if (shiftedPanel != null)
        {
            Vector3 p = shiftedPanel.transform.localPosition;
            shiftedPanel.transform.localPosition = new Vector3(p.x, plan.shiftedY, p.z);
            shiftedPanel.gameObject.SetActive(plan.shiftedActive);
        }
        SetImage(featureImage1, plan.feature1);
        SetImage(featureImage2, plan.feature2);
        SetImage(featureImage3, plan.feature3);
        SetActive(featureLevel1, plan.feature1 == null);
        SetActive(featureLevel2, plan.feature2 == null);
        SetActive(featureLevel3, plan.feature3 == null);
        SetActive(featureCaption, plan.feature1 == null || plan.feature2 == null || plan.feature3 == null);
        PlaceFeatureRow(plan.feature1 != null, plan.feature2 != null, plan.feature3 != null);
        SetActive(noticeObjectD, plan.noticeD);
        if (plan.noticeE)
            ShowNoticeE();
        else
            SetActive(noticeObjectE, false);
        if (plan.countShown)
        {
            SetActive(countPanel, true);
            SetImage(countImage, plan.countImage);
        }
        foreach (string image in plan.frameImages)
            SetImage(countFrame, image);
        if (countFrame != null)
            countFrame.SnapToPixels();
    }

    // The entry badge: lit while the list has entries and its first is not
    // done; put out for an empty or absent list or a done first entry; left
    // as it is without a first entry.
    public static bool? EntryBadge(int listCount, bool hasFirst, int firstState)
    {
        if (listCount <= 0)
            return false;
        if (!hasFirst)
            return null;
        return firstState != 2;
    }

    public void RefreshEntryBadge()
    {
        EntryBook book = PlayerSession.Instance().GetEntries();
        ListedEntry first = book != null ? book.GetEntryAt(0) : null;
        int count = 0;
        if (book != null)
            RecordRead.TryParseInt(RecordRead.TextOrEmpty(book.node, ProtocolNames.Collections.EntryNumber), out count);
        int state = 0;
        if (first != null)
            RecordRead.TryParseInt(RecordRead.TextOrEmpty(first.node, ProtocolNames.Records.EntryState), out state);
        bool? on = EntryBadge(count, first != null, state);
        if (on != null)
            SetActive(entryBadge, on.Value);
    }

    internal void ShowEntryBadge() { SetActive(entryBadge, true); }
    internal void HideEntryBadge() { SetActive(entryBadge, false); }
    internal void ShowNoticeA() { SetActive(noticeObjectA, true); }
    internal void HideNoticeA() { SetActive(noticeObjectA, false); }
    internal void ShowNoticeB() { SetActive(noticeObjectB, true); }
    internal void HideNoticeB() { SetActive(noticeObjectB, false); }
    public void ShowNoticeC() { SetActive(noticeObjectC, true); }
    public void HideNoticeC() { SetActive(noticeObjectC, false); }
    internal void ShowNoticeD() { SetActive(noticeObjectD, true); }
    internal void HideNoticeD() { SetActive(noticeObjectD, false); }

    internal void ShowNoticeE()
    {
        DebugConsole.Log(S.MenuNoticeELine);
        SetActive(noticeObjectE, true);
    }

    internal void HideNoticeE() { SetActive(noticeObjectE, false); }
    internal void ShowMarker() { SetActive(markerObject, true); }
    internal void HideMarker() { SetActive(markerObject, false); }

    GameObject CreateDecoration(GameObject existing, GameObject prefab, Component parent, Vector3 at)
    {
        if (existing != null || prefab == null || parent == null)
            return existing;
        GameObject go = (GameObject)Instantiate(prefab);
        go.transform.parent = parent.transform;
        go.transform.localPosition = at;
        go.transform.localScale = Vector3.one;
        return go;
    }

    public void CreateTopDecoration() { topDecoration = CreateDecoration(topDecoration, topDecorationPrefab, topDecorationParent, new Vector3(30f, 0f, -100f)); }
    public void CreateSideDecoration() { sideDecoration = CreateDecoration(sideDecoration, sideDecorationPrefab, sideDecorationParent, new Vector3(-87f, 0f, -1f)); }

    public void DestroyTopDecoration()
    {
        if (topDecoration != null)
            Destroy(topDecoration);
    }

    public void DestroySideDecoration()
    {
        if (sideDecoration != null)
            Destroy(sideDecoration);
    }

    public IEnumerator CountdownRoutine()
    {
        yield return new WaitForSeconds(1f);
        while (true)
        {
            if (timerSeconds > 0)
                --timerSeconds;
            SetText(timerText, MenuRefreshPlan.Clock(timerSeconds));
            yield return new WaitForSeconds(1f);
        }
    }

    public void LogCode(int code) { DebugConsole.Log(S.MenuCodeLine + code.ToString(CultureInfo.InvariantCulture)); }

    public void OnPortraitLoaded(KorvaEngine.Object asset)
    {
        if (portraitWidget != null)
            portraitWidget.SetTexture(asset as Texture2D);
    }

    internal void OnNothing() { }
}
