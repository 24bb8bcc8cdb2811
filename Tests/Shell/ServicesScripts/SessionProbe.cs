using System;
using System.Collections;
using KorvaEngine;

// An open screen that counts the session's and the record store's messages
// and, once a player is loaded, shows the player's name and a green bar as
// wide in pixels as the player's currency.
public class SessionScreenProbe : MonoBehaviour
{
    public int players, boards, boardFailures, submitted = -1, cards, items, peers, paid, paidOther, changed;
    static Texture2D s_Green;

    void OnPlayer(Response answer) { ++players; }
    void OnRecordBoard(object argument) { ++boards; }
    void OnRecordBoardFailed() { ++boardFailures; }
    void OnRecordSubmitted(object position) { submitted = (int)position; }
    void OnCards(Response answer) { ++cards; }
    void OnItems(Response answer) { ++items; }
    void OnPeers(Response answer) { ++peers; }
    // Kinds 0 and 1 answer under one name, the screens' speed-up answer:
    // the probe tells them apart by the amount each answer names.
    void OnSpeedUpAnswer(Response answer)
    {
        int amount;
        if (PlayerSession.TryAnswerAmount(answer, out amount) && amount == 20)
            ++paidOther;
        else
            ++paid;
    }
    void OnPlayerChanged() { ++changed; }

    void OnGUI()
    {
        PlayerData player = PlayerSession.Instance().GetPlayer();
        if (player == null || name != "Main")
            return;
        if (s_Green == null)
        {
            s_Green = new Texture2D(1, 1);
            s_Green.SetPixel(0, 0, new Color(0f, 1f, 0f, 1f));
            s_Green.Apply();
        }
        GUI.Label(new Rect(20, 100, 400, 40), player.GetName() + " " + player.GetCurrency());
        GUI.DrawTexture(new Rect(0, 200, player.GetCurrency(), 40), s_Green);
    }
}

// The screens' side of the session as the probe sees it: every notice and
// daily reset is printed; a notice is answered at once.
public class ProbeSessionScreens : ISessionScreens
{
    public void PushNotice(string text) { SessionProbe.Say("notice text " + text); }

    public void EnqueueNotice(int depth, ChoiceCallback callback)
    {
        SessionProbe.Say("notice queued at " + depth);
        callback(1);
        SessionProbe.Say("guide step run");
    }

    public void CheckDayChange(PlayerData previous) { SessionProbe.Say("day change after " + (previous != null ? previous.GetId() : "none")); }

    // The finish-now overlay: its key, cost and whether it confirms; a
    // confirming one is confirmed at once.
    public bool FillLabelHolder(GameObject overlay, string textKey, string[] args, ChoiceCallback confirm)
    {
        SessionProbe.Say("finish-now overlay " + overlay.name + " " + textKey + " cost " + (args[0] ?? "none") + " confirms " + (confirm != null));
        if (confirm != null)
            confirm(1);
        return true;
    }
}

// A level script for the player session and the record store against the
// game-server peer: the game log-in, the player's load and its level change,
// a log-out and a second log-in, the board's four requests, a paid
// finish-now, refused answers, the per-player preferences and the
// broadcasts to an open and a closed screen. Then it quits.
public class SessionProbe : MonoBehaviour
{
    SessionScreenProbe m_Main, m_Detail;
    PlatformResult m_Login;

    public static void Say(string text) { Console.WriteLine("SessionProbe: " + text); }

    void Awake()
    {
        ProbeUI.MakeRoot();
        GameConfig config = GameConfig.Instance;
        Say("config " + (config != null));
    }

    void Start() { StartCoroutine(Run()); }

    // Waits in wall time (at most 30 s) until the condition holds.
    IEnumerator Until(Func<bool> condition)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < 120)
            yield return null;
    }

    IEnumerator LogIn(string what)
    {
        m_Login = null;
        GameJson.JsonData account = GameJson.JsonText.Parse("{\"" + ProtocolNames.Login.AccountRequired + "\": \"1001\", \"" + ProtocolNames.Login.AccountId + "\": \"1001\", \"" +
                                                            ProtocolNames.Login.AccountFirst + "\": \"t\"}");
        PlatformClient.GameLogin(account, "", "", "", r => m_Login = r);
        yield return StartCoroutine(Until(() => m_Login != null));
        Say(what + " closed " + PlayerSession.Instance().closed);
    }

    IEnumerator LoadPlayer()
    {
        int before = m_Main.players;
        PlayerSession.Instance().RequestPlayer();
        yield return StartCoroutine(Until(() => m_Main.players > before));
    }

    static string Describe(PlayerData p)
    {
        return p == null ? "none" : "name " + p.GetName() + " level " + p.GetLevel() + " currency " + p.GetCurrency();
    }

    IEnumerator Run()
    {
        // The configuration attached the game's own screens side at its start.
        yield return null;
        Say("screens attached " + (PlayerSession.screens is SessionScreens));
        PlayerSession.screens = new ProbeSessionScreens();
        yield return null;
        ScreenStack stack = ScreenStack.Instance();
        GameObject main = null, detail = null;
        stack.OpenWithCallback("Main", s => main = s);
        stack.OpenWithCallback("Game/Detail", s => detail = s);
        m_Main = main.AddComponent<SessionScreenProbe>();
        m_Detail = detail.AddComponent<SessionScreenProbe>();
        PlayerSession session = PlayerSession.Instance();

        yield return StartCoroutine(LogIn("log-in"));
        yield return StartCoroutine(LoadPlayer());
        Say("loaded " + Describe(session.GetPlayer()) + " first level " + session.firstLevel + " detail heard " + m_Detail.players);
        Say("last seen kept " + PlayerPrefs.HasKey(PlayerSession.LastSeenKey("1001")) + " reset mark " +
            PlayerPrefs.GetString(PlayerSession.ResetMarkKey("1001")));
        // The day-change check against the values the session just stored:
        // nothing changed, then another reset mark, then another day.
        bool same = DayChange.Check(null);
        PlayerPrefs.SetString(PlayerSession.ResetMarkKey("1001"), "3");
        bool otherMark = DayChange.Check(null);
        PlayerPrefs.SetString(PlayerSession.ResetMarkKey("1001"), "4");
        string seen = PlayerPrefs.GetString(PlayerSession.LastSeenKey("1001"));
        PlayerPrefs.SetString(PlayerSession.LastSeenKey("1001"),
                              DateTime.Now.AddDays(-1).ToString(ProtocolNames.Session.LastSeenFormat, System.Globalization.CultureInfo.InvariantCulture));
        bool otherDay = DayChange.Check(null);
        PlayerPrefs.SetString(PlayerSession.LastSeenKey("1001"), seen);
        Say("day check same " + same + " other mark " + otherMark + " other day " + otherDay);

        // The detail screen closes; the next broadcast reaches only the open one.
        stack.Back(detail);
        yield return null;
        yield return StartCoroutine(LoadPlayer());
        Say("level change " + Describe(session.GetPlayer()) + " level mark " + session.levelMark + " main heard " + m_Main.players +
            " detail closed " + (m_Detail == null));

        // A log-out closes the session: a player answer clears the player and
        // is not broadcast. The refresh, started once, stops with it.
        session.StartRefresh();
        session.StartRefresh();
        bool refreshing = session.IsInvoking(PlayerSession.RefreshMethod);
        session.Reset();
        bool stopped = !session.IsInvoking(PlayerSession.RefreshMethod) && !session.refreshStarted;
        int heard = m_Main.players;
        bool asked = false;
        HttpRequester.Instance().Send(ProtocolNames.Paths.Player, null, answer => {
            session.OnPlayer(answer);
            asked = true;
        });
        yield return StartCoroutine(Until(() => asked));
        Say("after log-out " + Describe(session.GetPlayer()) + " broadcast " + (m_Main.players != heard));
        yield return StartCoroutine(LogIn("second log-in"));
        yield return StartCoroutine(LoadPlayer());
        Say("reloaded " + Describe(session.GetPlayer()));
        session.StartRefresh();
        Say("refresh " + refreshing + " after reset stopped " + stopped + " again " + session.IsInvoking(PlayerSession.RefreshMethod) +
            " tick " + session.IsInvoking(PlayerSession.TickMethod));

        AccountStore.Save("{\"" + ProtocolNames.Login.AccountRequired + "\": \"a7\", \"" + ProtocolNames.Login.AccountId + "\": \"a7\"}");
        Say("player flag before " + AccountStore.GetPlayerFlag());
        AccountStore.SetPlayerFlag(true);
        Say("player flag after " + AccountStore.GetPlayerFlag() + " key " + AccountStore.PlayerFlagKey());
        // A battle reads the same flag: with it set, the fight runs without
        // card choices; cleared, the person picks the cards.
        bool battleFlagOn = PlayerPrefsFlag.Get();
        AccountStore.SetPlayerFlag(false);
        Say("battle flag set " + battleFlagOn + " cleared " + PlayerPrefsFlag.Get());

        // The board: refresh, submit (which refreshes), claim and buy.
        RecordStore store = RecordStore.Instance();
        store.Refresh();
        yield return StartCoroutine(Until(() => m_Main.boards > 0));
        RecordBoard board = store.GetBoard();
        Say("board " + store.GetBoardNumber() + " slot 0 " + board.slots[0].text + " " + board.slots[0].value6 + " slot 3 " +
            (board.slots[3] == null ? "none" : board.slots[3].text) + " value 1 " + board.values[0]);
        store.Submit(5, 2, false);
        yield return StartCoroutine(Until(() => m_Main.submitted >= 0 && m_Main.boards > 1));
        Say("submitted " + m_Main.submitted + " boards " + m_Main.boards);
        bool claimed = false;
        int currency = session.GetPlayer().GetCurrency();
        HttpRequester.Instance().Send(ProtocolNames.Paths.RecordClaim, null, answer => {
            store.OnClaim(answer);
            claimed = true;
        });
        yield return StartCoroutine(Until(() => claimed));
        Say("claim took " + (currency - session.GetPlayer().GetCurrency()));
        bool bought = false;
        store.Buy(1, 7, 100, () => bought = true);
        yield return StartCoroutine(Until(() => bought));
        yield return null;
        Say("bought " + bought + " currency " + session.GetPlayer().GetCurrency());

        // Finish-now of 601 seconds asks 10; the answer's amount is what is taken.
        session.finishNowSeconds = 601;
        int beforePaid = session.GetPlayer().GetCurrency();
        session.ConfirmFinishNow1(0);
        session.ConfirmFinishNow1(1);
        yield return StartCoroutine(Until(() => m_Main.paid > 0));
        Say("finish-now took " + (beforePaid - session.GetPlayer().GetCurrency()) + " paid answers " + m_Main.paid);

        // The overlay of kind 1 at 61 seconds asks 20 and sends it; a kind
        // outside 0 to 3 has no cost and no confirmation.
        session.OpenFinishNowDialog(7, 61);
        session.OpenFinishNowDialog(1, 61);
        yield return StartCoroutine(Until(() => m_Main.paidOther > 0));
        Say("finish-now overlay took " + (beforePaid - 7 - session.GetPlayer().GetCurrency()));

        // Answers that break their records store nothing but still reach the screens.
        session.RequestCards();
        session.RequestPeers();
        session.RequestItems();
        yield return StartCoroutine(Until(() => m_Main.cards > 0 && m_Main.peers > 0 && m_Main.items > 0));
        Say("cards " + (session.GetCards() == null ? "none" : "stored") + " peers " + (session.GetPeers() == null ? "none" : "stored") +
            " items " + (session.GetItems() != null ? session.GetItems().GetItemCount().ToString() : "none"));

        // A player answer without a level keeps the record it had.
        yield return StartCoroutine(LoadPlayer());
        Say("bad player answer kept " + Describe(session.GetPlayer()));

        // The first cached value stays.
        session.CacheIfMissing("k", 1);
        session.CacheIfMissing("k", 2);
        Say("cached " + session.cache["k"]);

        // Page 3 of 10 asks from 20.
        PageCursor.Shared().page = 3;
        session.RequestPage();
        PageCursor.Shared().page = 0;
        session.RequestPage();
        yield return StartCoroutine(Until(() => session.GetPage() != null));
        Say("page " + (session.GetPage() != null));

        // An opened popup gets the arguments captured at the opening and the
        // key pair of the identity the session holds when it exists.
        GameObject dialog = (GameObject)Resources.Load(ScreenStack.ScreenFolder + "Common/Dialog");
        TwoLabelPanel panel = dialog.AddComponent<TwoLabelPanel>();
        panel.firstLabelObject = new GameObject("Message");
        panel.secondLabelObject = new GameObject("Title");
        panel.firstLabelObject.AddComponent<GameTextLabel>();
        panel.secondLabelObject.AddComponent<GameTextLabel>();
        panel.firstLabelObject.transform.parent = panel.secondLabelObject.transform.parent = dialog.transform;
        string[] args = { "Red Fox" };
        GameObject popup = null;
        ScreenCallback fill = ScreenOpenCallbacks.IdentityPanel(args);
        args[0] = "changed later";
        session.SetSocketIdentity(new SocketIdentity(GameJson.JsonText.Parse("{\"" + ProtocolNames.Records.UserNumber + "\": 3, \"" +
                                                                            ProtocolNames.Records.IdentityValue2 + "\": 1}")));
        stack.OpenOverlay("Common/Dialog", s => {
            fill(s);
            popup = s;
        });
        yield return StartCoroutine(Until(() => popup != null));
        TwoLabelPanel opened = popup.GetComponent<TwoLabelPanel>();
        // The message of the identity's key pair on the first label, filled
        // with the captured text; the common acknowledgement on the second.
        GameTextLabel message = opened.firstLabelObject.GetComponent<GameTextLabel>();
        Say("identity popup " + message.GetTextKey() + " [" + message.GetProcessedText() + "] | " +
            opened.secondLabelObject.GetComponent<GameTextLabel>().GetTextKey());

        session.NotifyIfChanged();
        Say("changed heard " + m_Main.changed);
        for (int i = 0; i < 3; ++i)
            yield return null;
        Application.CaptureScreenshot("session.png");
        for (int i = 0; i < 3; ++i)
            yield return null;
        Say("done");
        Application.Quit();
    }
}
