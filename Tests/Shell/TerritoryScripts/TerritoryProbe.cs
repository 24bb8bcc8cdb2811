using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using T = ProtocolNames.Territory;

// Opens the content kit's territory map against the game-server peer and
// logs ("TerritoryProbe <what>") what it shows: the 33 plots bound from the
// record, the labels, the popup a scripted tap on plot 7 opens, a map fight
// through the battle screen whose start pushes three lines (a forged sender,
// a plot outside the 33 and plot 20's new owner) and whose win takes plot 7,
// finish-now against the peer, the action panels' gates at the new balance,
// the timed card offer's polls on the virtual clock, the side screens, the
// back key on the map's leave question (one answer for each press), then
// the region map over the territory map with a site challenged. Screenshots:
// map.png before the fight, after.png after it, regions.png of the region
// map.
public class TerritoryProbe : MonoBehaviour
{
    static void Log(string line) { Console.WriteLine("TerritoryProbe " + line); }

    static string I(float v) { return ((int)Math.Round(v)).ToString(CultureInfo.InvariantCulture); }

    void Start() { StartCoroutine(Run()); }

    // The frame the input file's press came in (0 before it): the input
    // holds the tap until the map is up, however long that takes.
    int pressFrame;

    // While the back-key step watches: the presses of the back key the
    // input file made, and every leave question seen in those frames (by
    // instance), so that a press answered twice or not at all shows.
    bool watchBackKey;
    int backPresses;
    readonly HashSet<int> leaveQuestions = new HashSet<int>();

    void Update()
    {
        if (pressFrame == 0 && Input.touchCount > 0 && Input.GetTouch(0).phase == TouchStage.Began)
            pressFrame = Time.frameCount;
        if (!watchBackKey)
            return;
        if (Input.GetKeyDown(KeyCode.Escape))
            ++backPresses;
        foreach (ConfirmPopup question in LeaveQuestions())
            leaveQuestions.Add(question.GetInstanceID());
    }

    static List<ConfirmPopup> LeaveQuestions()
    {
        List<ConfirmPopup> found = new List<ConfirmPopup>();
        foreach (ConfirmPopup p in FindObjectsOfType(typeof(ConfirmPopup)))
            if (p != null && p.label != null && p.label.GetTextKey() == ProtocolNames.TextKeys.TerritoryLeave)
                found.Add(p);
        return found;
    }

    static IEnumerator Until(Func<bool> condition, int frames)
    {
        for (int i = 0; i < frames && !condition(); ++i)
            yield return null;
    }

    // Waits for an answer of a peer: until the condition holds, at most two
    // minutes of wall time, each frame 5 ms longer while it does not, so the
    // frames (and the virtual clock) move on little while the peer answers.
    static IEnumerator UntilAnswered(Func<bool> condition)
    {
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!condition() && clock.Elapsed.TotalSeconds < 120)
        {
            System.Threading.Thread.Sleep(5);
            yield return null;
        }
    }

    static IEnumerator Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            yield return null;
    }

    static void LogRect(string name, Transform t, float w, float h)
    {
        UICamera ui = ScreenStack.Instance().uiCamera;
        Camera camera = ui != null ? ui.GetComponent<Camera>() : null;
        if (camera == null || t == null)
        {
            Log("rect " + name + " none");
            return;
        }
        Vector3 a = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(-w / 2, h / 2, 0f)));
        Vector3 b = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(w / 2, -h / 2, 0f)));
        Log("rect " + name + " " + I(a.x) + " " + I(Screen.height - a.y) + " " + I(b.x) + " " + I(Screen.height - b.y));
    }

    // A widget of its own game object under the parent.
    static TW Widget<TW>(Transform parent, string name) where TW : Component
    {
        GameObject o = new GameObject(name);
        o.transform.parent = parent;
        o.transform.localScale = Vector3.one;
        return o.AddComponent<TW>();
    }

    static string Joined<TW>(TW[] items, Func<TW, string> text)
    {
        List<string> parts = new List<string>();
        foreach (TW item in items)
            parts.Add(item != null ? text(item) ?? "null" : "none");
        return string.Join(" ", parts.ToArray());
    }

    static string Extra(GameTextLabel label) { return label.formatArgs != null && label.formatArgs.Length > 0 ? label.formatArgs[0] : "none"; }

    static TerritoryPlot Plot(TerritoryMapScreen map, int id)
    {
        foreach (TerritoryPlot p in map.plots)
            if (p != null && p.gameObject.name == T.PlotPrefix + id)
                return p;
        return null;
    }

    static string Picture(TerritoryMapScreen map, int id)
    {
        TerritoryPlot p = Plot(map, id);
        return p != null && p.picture != null ? p.picture.GetImageName() : "none";
    }

    readonly List<ResultPopup> closedPopups = new List<ResultPopup>();

    ResultPopup NewPopup()
    {
        foreach (ResultPopup p in FindObjectsOfType(typeof(ResultPopup)))
            if (p != null && !closedPopups.Contains(p) && p.gameObject.activeInHierarchy)
            {
                closedPopups.Add(p);
                return p;
            }
        return null;
    }

    static string OptionLine(GameObject panel, string option)
    {
        Transform o = panel.transform.Find(option);
        if (o == null)
            return option + " none";
        Collider c = o.GetComponent<Collider>();
        UIImageWidget image = o.Find(T.OptionImage1).GetComponent<UIImageWidget>();
        return option + " " + (c != null && c.enabled) + " " + image.GetImageName();
    }

    // The walk's steps in order: each logs its name first, so a check that
    // fails, or a wait that never ends, is placed by the last step line.
    KeyValuePair<string, Func<IEnumerator>>[] Steps()
    {
        return new[] {
            new KeyValuePair<string, Func<IEnumerator>>("log in", LogInStep),
            new KeyValuePair<string, Func<IEnumerator>>("map", MapStep),
            new KeyValuePair<string, Func<IEnumerator>>("plot tap", PlotTapStep),
            new KeyValuePair<string, Func<IEnumerator>>("refused fight", RefusedFightStep),
            new KeyValuePair<string, Func<IEnumerator>>("map fight", MapFightStep),
            new KeyValuePair<string, Func<IEnumerator>>("action panels", ActionPanelsStep),
            new KeyValuePair<string, Func<IEnumerator>>("finish now", FinishNowStep),
            new KeyValuePair<string, Func<IEnumerator>>("plot choice", PlotChoiceStep),
            new KeyValuePair<string, Func<IEnumerator>>("offer", OfferStep),
            new KeyValuePair<string, Func<IEnumerator>>("amount picker", AmountPickerStep),
            new KeyValuePair<string, Func<IEnumerator>>("side board", SideBoardStep),
            new KeyValuePair<string, Func<IEnumerator>>("back key", BackKeyStep),
            new KeyValuePair<string, Func<IEnumerator>>("regions", RegionsStep),
            new KeyValuePair<string, Func<IEnumerator>>("refused leave", RefusedLeaveStep)
        };
    }

    bool stopped;

    // What the steps hand on to the later ones.
    ScreenStack stack;
    TerritoryMapScreen map;
    TerritoryPlot plot7;
    TerritoryPlot plot20;
    TimedCardOfferScreen offer;
    SideBoardScreen board;

    // A step that cannot go on ends the walk with its line.
    void Stop(string line)
    {
        Log(line);
        stopped = true;
        Application.Quit();
    }

    IEnumerator Run()
    {
        foreach (KeyValuePair<string, Func<IEnumerator>> step in Steps())
        {
            Log("step " + step.Key);
            yield return StartCoroutine(step.Value());
            if (stopped)
                yield break;
        }
        Log("done");
        Application.Quit();
    }

    IEnumerator LogInStep()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null, 1200));
        DataTable.Instance().Fill(JsonText.Parse("[{\"key\": \"101\", \"name\": \"Flame Knight\", \"grade\": 3, \"type\": \"1\"}]"));
        PlayerSession.Instance().player = new PlayerData(JsonText.Parse(
            "{\"id\": \"1001\", \"name\": \"Ann\", \"level\": 12, \"" + ProtocolNames.Player.Currency + "\": 290}"));
        PlatformResult login = null;
        JsonData account = JsonText.Parse("{\"" + ProtocolNames.Login.AccountRequired + "\": \"1001\", \"" + ProtocolNames.Login.AccountId + "\": \"1001\", \"" +
                                          ProtocolNames.Login.AccountFirst + "\": \"t\"}");
        PlatformClient.GameLogin(account, "", "", "", answer => login = answer);
        yield return StartCoroutine(UntilAnswered(() => login != null));
        AccountStore.account = account;
        ChatCenter chat = ChatCenter.Instance();
        chat.Connect();
        // The channel's TLS handshake and login run on the socket's thread,
        // in wall time: under load they took longer than 1200 frames.
        yield return StartCoroutine(UntilAnswered(() => chat.loggedIn));
        Log("chat logged in " + chat.loggedIn);
        // The refused game log-in's error dialog is dismissed, as a player would.
        stack = ScreenStack.Instance();
        for (int dismissed = 0; stack.popupQueue.Count > 0 && dismissed < 10; ++dismissed)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
            yield return null;
        }
    }

    IEnumerator MapStep()
    {
        ScreenStack.Instance().Open(T.MapScreenPath);
        map = null;
        yield return StartCoroutine(UntilAnswered(() => (map = FindObjectOfType(typeof(TerritoryMapScreen)) as TerritoryMapScreen) != null &&
                                                        !map.firstRefresh && Picture(map, 7) != "none"));
        if (map == null || map.firstRefresh)
        {
            Stop("no map");
            yield break;
        }
        yield return StartCoroutine(UntilAnswered(() => Plot(map, 7).neighbourEffect != null));
        yield return StartCoroutine(Frames(10));
        int bound = 0;
        foreach (TerritoryPlot p in map.plots)
            bound += p.node != null ? 1 : 0;
        Log("effects p7 border " + (Plot(map, 7).neighbourEffect != null) + " p6 border " + (Plot(map, 6).neighbourEffect != null) +
            " p25 border " + (Plot(map, 25).neighbourEffect != null) + " p8 border " + (Plot(map, 8).neighbourEffect != null));
        Log("map " + map.gameObject.name + " plots " + map.plots.Length + " bound " + bound + " p6 " + Picture(map, 6) + " p7 " + Picture(map, 7) +
            " p8 " + Picture(map, 8) + " p20 " + Picture(map, 20));
        Log("labels sides " + map.sideLabels[0].Text + " " + map.sideLabels[1].Text + " " + map.sideLabels[2].Text + " " + map.sideLabels[3].Text +
            " balance " + map.balanceLabel.Text + " status " + map.statusLabel.Text + " name " + map.nameLabel.Text + " side " +
            map.sideImage.GetImageName() + " marker " + I(map.sideMarker.localPosition.x) + " values " + map.valueLabels[0].Text + " " +
            map.valueLabels[1].Text + " " + map.valueLabels[2].Text);
        Log("notice " + map.noticeObject.activeSelf + " " + map.noticeLabel.GetTextKey() + " countdown running " + map.runningPanel.activeSelf);
        // The countdown shown and the seconds of the record's answer: the
        // peer counts its countdown in wall time, the map on from the answer
        // in the game's seconds.
        Log("countdown shown " + map.secondsLeft + " answered " + RecordStore.Instance().GetTerritory().countdownSeconds);
        Log("channel " + map.channelPanel.label.GetTextKey() + " side " + map.channelPanel.sideText + " shown " +
            map.channelPanel.label.gameObject.activeInHierarchy);
        plot7 = Plot(map, 7);
        plot20 = Plot(map, 20);
        LogRect("p7", plot7.transform, 90, 90);
        LogRect("p20", plot20.transform, 90, 90);
        Application.CaptureScreenshot("map.png");
        Log("map up before the tap " + (pressFrame == 0) + " at frame " + Time.frameCount);
        yield return StartCoroutine(Frames(3));
    }

    IEnumerator PlotTapStep()
    {
        // The scripted tap on plot 7 (the input's wait holds it until the
        // line above): an unowned plot next to the player's side opens the
        // neutral popup with the four sides' stock.
        yield return StartCoroutine(UntilAnswered(() => pressFrame > 0 && Time.frameCount > pressFrame + 20));
        NeutralPlotPopup neutral = plot7.popup != null ? plot7.popup.GetComponent<NeutralPlotPopup>() : null;
        Log("tap popup " + (neutral != null) + " name " + (plot7.popup != null ? plot7.popup.name : "none") +
            (neutral != null ? " stock " + neutral.stockLabel1.Text + " " + neutral.stockLabel2.Text + " " + neutral.stockLabel3.Text + " " +
                                   neutral.stockLabel4.Text + " choice " + neutral.sideChoice + " caption hidden " +
                                   !plot7.transform.Find(T.HiddenChildName).gameObject.activeSelf : ""));
        // The popup goes by itself after its 5 seconds of the game clock:
        // each frame steps it a tenth of a second meanwhile, in place of the
        // hundreds of frames a free-running clock draws in those seconds.
        Time.captureFramerate = 10;
        yield return StartCoroutine(Until(() => plot7.popup == null, 600));
        Time.captureFramerate = 0;
        Log("popup gone " + (plot7.popup == null) + " caption back " + plot7.transform.Find(T.HiddenChildName).gameObject.activeSelf);
        // The plot's timed notice: the flash under the plot, taken down here
        // at once rather than after its 5 seconds.
        plot7.ShowNotice();
        yield return StartCoroutine(Until(() => plot7.popup != null, 600));
        GameObject flash = plot7.popup;
        Log("plot notice " + (flash != null ? flash.name + " under plot " + (flash.transform.parent == plot7.transform) + " z " +
                                                  flash.transform.localPosition.z + " scale " + flash.transform.localScale.x + " " +
                                                  flash.transform.localScale.z : "none"));
        Destroy(flash);
        yield return StartCoroutine(Until(() => plot7.popup == null, 600));
    }

    IEnumerator RefusedFightStep()
    {
        // Mode 1 (set here without starting its cycle) opens no further fight.
        map.mode = 1;

        // A map fight the peer refuses at its start (the scenario's first
        // answer): the fight is left at once, the map keeps its plots, its
        // balance and the player's energy, and the error notice shows the
        // game's own text.
        {
            foreach (TwoLabelPanel old in FindObjectsOfType(typeof(TwoLabelPanel)))
                Destroy(old.gameObject);
            yield return StartCoroutine(Frames(3));
            string balance = map.balanceLabel.Text;
            int energy = new PlayerProfile(PlayerSession.Instance().GetPlayer()).GetEnergy();
            map.OpenFight();
            yield return StartCoroutine(UntilAnswered(() => !map.fightOpen && FindObjectsOfType(typeof(TwoLabelPanel)).Length > 0 &&
                                                            FindObjectOfType(typeof(FightController)) == null));
            yield return StartCoroutine(Frames(10));
            List<string> shown = new List<string>();
            foreach (TwoLabelPanel panel in FindObjectsOfType(typeof(TwoLabelPanel)))
            {
                GameTextLabel first = panel.firstLabelObject != null ? panel.firstLabelObject.GetComponent<GameTextLabel>() : null;
                shown.Add(first != null ? first.GetText() : "-");
            }
            TerritoryRecord kept = RecordStore.Instance().GetTerritory();
            Log("refused fight open " + map.fightOpen + " battle " + (FindObjectOfType(typeof(FightController)) != null) + " p7 " +
                Picture(map, 7) + " p20 " + Picture(map, 20) + " owners " + TerritoryRules.MemberText(kept.Plot(7), T.PlotOwner) + " " +
                TerritoryRules.MemberText(kept.Plot(20), T.PlotOwner) + " balance " + (map.balanceLabel.Text == balance) + " energy " +
                (new PlayerProfile(PlayerSession.Instance().GetPlayer()).GetEnergy() == energy) + " notices " + shown.Count + " [" +
                string.Join("|", shown.ToArray()) + "]");
            Application.CaptureScreenshot("refused.png");
            yield return StartCoroutine(Frames(3));
            foreach (TwoLabelPanel panel in FindObjectsOfType(typeof(TwoLabelPanel)))
                panel.OnConfirm();
            yield return StartCoroutine(Frames(3));
        }
    }

    IEnumerator MapFightStep()
    {
        // The map fight: the battle screen over the map; its start pushes
        // three lines, its win takes plot 7.
        // The fight's moves play in the game clock's seconds: each frame
        // steps it a twentieth of a second until the fight is over.
        Time.captureFramerate = 20;
        map.OpenFight();
        FightController battle = null;
        yield return StartCoroutine(Until(() => (battle = FindObjectOfType(typeof(FightController)) as FightController) != null &&
                                                (battle.moveReady || battle.IsOver()), 12000));
        Log("fight mode " + (battle != null ? battle.GetMode() : -1) + " open " + map.fightOpen);
        for (int move = 0; move < 4 && battle != null && !battle.IsOver(); ++move)
        {
            battle.OnConfirm();
            yield return StartCoroutine(Until(() => !battle.moveReady, 60));
            yield return StartCoroutine(Until(() => battle.moveReady || battle.IsOver(), 6000));
        }
        ResultPopup popup = null;
        yield return StartCoroutine(Until(() => (popup = NewPopup()) != null, 6000));
        Time.captureFramerate = 0;
        if (popup != null)
            popup.Close(false);
        yield return StartCoroutine(UntilAnswered(() => !map.fightOpen && Picture(map, 7) == T.PlotPicture2 && Picture(map, 20) == T.PlotPicture4));
        // The border marks load asynchronously: under load a mark can take
        // more than a few frames to arrive.
        yield return StartCoroutine(UntilAnswered(() => plot7.neighbourEffect == null && Plot(map, 8).neighbourEffect != null));
        yield return StartCoroutine(Frames(10));
        TerritoryRecord r = RecordStore.Instance().GetTerritory();
        Log("after fight open " + map.fightOpen + " p7 " + Picture(map, 7) + " p20 " + Picture(map, 20) + " p1 " + Picture(map, 1) + " owners " +
            TerritoryRules.MemberText(r.Plot(7), T.PlotOwner) + " " + TerritoryRules.MemberText(r.Plot(20), T.PlotOwner) + " " +
            TerritoryRules.MemberText(r.Plot(1), T.PlotOwner));
        // Plot 7 now the player's: its own mark goes, plot 8 beside it gets one.
        Log("effects after p7 border " + (plot7.neighbourEffect != null) + " p8 border " + (Plot(map, 8).neighbourEffect != null));
        Application.CaptureScreenshot("after.png");
        yield return StartCoroutine(Frames(3));
    }

    IEnumerator ActionPanelsStep()
    {
        // The action panels' gates at the balance 290: panel 1's option A
        // opens (above 150), panel 3's A stays shut (not above 300) while its
        // B opens (above 160); panel 1's option (action 2, 60 from the
        // balance) bought at the peer.
        map.TogglePanel(1);
        Log("panel 1 " + map.actionPanels[0].activeSelf + " " + OptionLine(map.actionPanels[0], T.PanelOptionA));
        map.TogglePanel(3);
        Log("panel 3 " + map.actionPanels[2].activeSelf + " others " + map.actionPanels[0].activeSelf + " " +
            OptionLine(map.actionPanels[2], T.PanelOptionA) + " " + OptionLine(map.actionPanels[2], T.PanelOptionB));
        map.BuyAction(0);
        yield return StartCoroutine(UntilAnswered(() => map.counters[2] > 100));
        Log("bought balance " + map.balanceLabel.Text + " currency " + PlayerSession.Instance().GetPlayer().GetCurrency() + " counter " +
            (map.counters[2] > 170) + " panels " + map.actionPanels[2].activeSelf);
    }

    IEnumerator FinishNowStep()
    {
        // Finish-now: the dialog's price, then the balance only from the
        // server's answer.
        int before = map.secondsLeft;
        map.OpenFinishNowDialog();
        LabelHolder dialog = null;
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0 && stack.popupQueue.Peek() != null &&
                                                 (dialog = stack.popupQueue.Peek().GetComponentInChildren<LabelHolder>()) != null, 600));
        Log("finish-now cost " + map.finishNowCost + " expected " + TerritoryRules.FinishNowCost(before) + " key " +
            (dialog != null ? dialog.label.GetTextKey() : "none") + " balance " + map.balanceLabel.Text);
        if (dialog != null)
            dialog.OnButton1();
        yield return StartCoroutine(UntilAnswered(() => map.balanceLabel.Text != "230"));
        yield return StartCoroutine(Frames(90));
        Log("finished balance " + map.balanceLabel.Text + " currency " + PlayerSession.Instance().GetPlayer().GetCurrency() + " running " +
            map.runningPanel.activeSelf + " extra " + map.extraSlots.gameObject.activeSelf);
    }

    IEnumerator PlotChoiceStep()
    {
        // With no countdown running a plot's choice is sent: a double tap on
        // the side popup of plot 8 sends one choice.
        {
            TerritoryPlot plot8 = Plot(map, 8);
            plot8.OnPress();
            PlotPopupBase chooser = plot8.popup != null ? plot8.popup.GetComponent<PlotPopupBase>() : null;
            bool found = chooser != null;
            if (found)
            {
                chooser.Choose();
                chooser.Choose();
            }
            yield return StartCoroutine(UntilAnswered(() => plot8.popup == null));
            yield return StartCoroutine(Frames(30));
            Log("plot choice popup " + found + " gone " + (plot8.popup == null));
        }
    }

    IEnumerator OfferStep()
    {
        // The offer polls every 5 s of the virtual clock and counts down
        // between them.
        // The kit's offer screen, opened by its path, starts its polls as
        // it opens.
        ScreenStack.Instance().Open(ProtocolNames.Territory.OfferScreenPath);
        offer = null;
        yield return StartCoroutine(Until(() => (offer = FindObjectOfType(typeof(TimedCardOfferScreen)) as TimedCardOfferScreen) != null, 600));
        if (offer == null)
        {
            Stop("offer none");
            yield break;
        }
        // The polls' seconds are the game clock's: each frame steps it a
        // twentieth of a second, in place of the many more frames a
        // free-running clock draws in those seconds.
        Time.captureFramerate = 20;
        float started = Time.time;
        List<string> polls = new List<string>();
        int seen = 0;
        while (Time.time - started < 11.5f)
        {
            if (offer.polls != seen)
            {
                seen = offer.polls;
                polls.Add(I(Time.time - started));
                // The clock holds while the poll's answer (the peer's
                // 3725 s) is on its way, as a device's clock runs on little
                // in the few milliseconds a local answer takes: frames that
                // cost next to nothing would pass seconds of it meanwhile.
                Time.timeScale = 0f;
                yield return StartCoroutine(UntilAnswered(() => offer.remainingSeconds == 3725));
                Time.timeScale = 1f;
            }
            yield return null;
        }
        Time.captureFramerate = 0;
        Log("offer polls " + string.Join(",", polls.ToArray()) + " remaining below 3725 " + (offer.remainingSeconds > 3700 && offer.remainingSeconds < 3725) +
            " card " + offer.offerCardId);
        LogRect("offercard", offer.cardPicture.transform, 1f, 1f);
        Application.CaptureScreenshot("offer.png");
        yield return StartCoroutine(Frames(3));
    }

    IEnumerator AmountPickerStep()
    {
        // The amount picker from the offer: its range is the offer's minimum
        // to the balance; confirmed at the peer it closes and the offer
        // polls again (the peer's minimum is now one above the amount). An
        // amount above the balance is refused by the peer and the picker
        // stays.
        offer.StopAllCoroutines();
        offer.OfferAmount();
        AmountPickerPopup picker = null;
        foreach (AmountPickerPopup a in FindObjectsOfType(typeof(AmountPickerPopup)))
            if (a.owner == offer)
                picker = a;
        if (picker == null)
        {
            Stop("picker none balance " + offer.balanceLabel.Text + " minimum " + offer.minimumLabel.Text);
            yield break;
        }
        Log("picker range " + picker.minimum + " " + picker.maximum + " amount " + picker.arguments[0]);
        int pollsBefore = offer.polls;
        // A double tap on the confirm button offers the amount once.
        picker.Confirm();
        picker.Confirm();
        AmountPickerPopup confirmed = picker;
        yield return StartCoroutine(UntilAnswered(() => confirmed == null && offer.polls > pollsBefore && offer.minimumLabel.Text != "100"));
        Log("picker confirmed closed " + (confirmed == null) + " polls " + (offer.polls - pollsBefore) + " minimum " + offer.minimumLabel.Text);
        offer.OfferAmount();
        picker = null;
        foreach (AmountPickerPopup a in FindObjectsOfType(typeof(AmountPickerPopup)))
            if (a.owner == offer)
                picker = a;
        if (picker != null)
        {
            picker.arguments[0] = "100000";
            picker.Confirm();
            // The peer's refusal is in once the picker no longer sends; a
            // taken offer would have closed it in the same answer, and the
            // frames after it let a close land before the check.
            AmountPickerPopup refused = picker;
            yield return StartCoroutine(UntilAnswered(() => refused == null || !refused.sending));
            Log("picker refusal answered " + (refused == null || !refused.sending));
            yield return StartCoroutine(Frames(10));
        }
        Log("picker over balance kept " + (picker != null) + " minimum " + offer.minimumLabel.Text);
        string sentence = picker != null && picker.sentenceLabel != null ? picker.sentenceLabel.Text : "none";
        if (picker != null)
            picker.Cancel();
        yield return StartCoroutine(Frames(3));
        Log("picker sentence [" + sentence + "] cancelled " + (FindObjectOfType(typeof(AmountPickerPopup)) == null));
        // Left with a picker up, the offer takes its picker along: none stays
        // over the screen beneath to take its taps.
        offer.OfferAmount();
        bool pickerUp = FindObjectOfType(typeof(AmountPickerPopup)) != null;
        offer.OnBack();
        yield return StartCoroutine(Until(() => FindObjectOfType(typeof(TimedCardOfferScreen)) == null, 600));
        yield return StartCoroutine(Frames(3));
        Log("offer closed " + (FindObjectOfType(typeof(TimedCardOfferScreen)) == null) + " picker up " + pickerUp + " picker left " +
            (FindObjectOfType(typeof(AmountPickerPopup)) != null));
    }

    IEnumerator SideBoardStep()
    {
        // The refusal's message popup is answered first: it draws in front
        // of the screens opened after it.
        foreach (TwoLabelPanel refusal in FindObjectsOfType(typeof(TwoLabelPanel)))
            refusal.OnConfirm();
        yield return StartCoroutine(Frames(3));

        // The side board against the peer: four entries with emblems, names
        // and member counts (the fourth side lists no members).
        // The kit's board screen, opened by its path: it asks the peer when
        // it opens.
        ScreenStack.Instance().Open(ProtocolNames.Territory.BoardScreenPath);
        board = null;
        yield return StartCoroutine(UntilAnswered(() => (board = FindObjectOfType(typeof(SideBoardScreen)) as SideBoardScreen) != null));
        if (board == null)
        {
            Stop("side board none");
            yield break;
        }
        yield return StartCoroutine(UntilAnswered(() => board.codes != null && board.codes[3] != null));
        Log("side board codes " + string.Join(" ", board.codes) + " emblems " + Joined(board.emblems, e => e.GetImageName()) + " names " +
            Joined(board.captionLabels, Extra) + " counts " + Joined(board.countLabels, Extra) + " header " + board.headerLabel.Text);
        yield return StartCoroutine(Frames(5));
        for (int i = 0; i < 4; ++i)
            LogRect("board" + i, board.emblems[i].transform, 1f, 1f);
        Application.CaptureScreenshot("board.png");
        yield return StartCoroutine(Frames(3));

        // The overview: the own side's marker, the first three members and
        // the values of each side.
        // The kit's overview screen, opened by its path over the board.
        ScreenStack.Instance().Open(ProtocolNames.Territory.OverviewScreenPath);
        SideOverviewScreen overview = null;
        yield return StartCoroutine(UntilAnswered(() => (overview = FindObjectOfType(typeof(SideOverviewScreen)) as SideOverviewScreen) != null));
        if (overview == null)
        {
            Stop("side overview none");
            yield break;
        }
        yield return StartCoroutine(UntilAnswered(() => overview.codes != null && overview.codes[3] != null));
        SideEntryView second = overview.entryViews[1];
        Log("side overview markers " + Joined(overview.entryViews, v => v.ownSideMarker.GetImageName() == "" ? "-" : v.ownSideMarker.GetImageName()) +
            " emblems " + Joined(overview.entryViews, v => v.emblem.GetImageName()) + " top " + Joined(second.topMemberLabels, l => l.Text) +
            " first " + Joined(second.firstValues, l => l.Text) + " further " + Joined(second.furtherValues, l => l.Text) + " shared " +
            Joined(second.sharedValues, l => l.Text) + " caption " + Extra(second.caption));
        yield return StartCoroutine(Frames(5));
        for (int i = 0; i < 4; ++i)
            LogRect("overview" + i, overview.entryViews[i].emblem.transform, 1f, 1f);
        LogRect("own", second.ownSideMarker.transform, 1f, 1f);
        Application.CaptureScreenshot("overview.png");
        yield return StartCoroutine(Frames(3));
        overview.OnBack();
        yield return StartCoroutine(Until(() => FindObjectOfType(typeof(SideOverviewScreen)) == null, 600));
        Log("side overview closed " + (FindObjectOfType(typeof(SideOverviewScreen)) == null));

        // The board's detail button of the second side opens the kit's
        // members popup: one row per member.
        board.OpenDetail1();
        SideMembersPopup members = null;
        yield return StartCoroutine(UntilAnswered(() => (members = FindObjectOfType(typeof(SideMembersPopup)) as SideMembersPopup) != null &&
                                                        members.rowLayout.GetComponentsInChildren<SideMemberRow>().Length > 0));
        if (members == null)
        {
            Stop("side members none");
            yield break;
        }
        SideMemberRow[] rows = members.rowLayout.GetComponentsInChildren<SideMemberRow>();
        Log("side members rows " + rows.Length + " emblem " + members.emblem.GetImageName() + " title " + members.titleLabel.Text +
            (rows.Length > 0 ? " first " + rows[0].rankLabel.Text + " " + rows[0].nameLabel.Text + " " + Extra(rows[0].valueLabel) + " " +
                                   rows[0].icon.GetImageName() + " markup " + rows[0].nameLabel.SupportsEncoding : ""));
        members.OnBack();
        yield return StartCoroutine(Until(() => FindObjectOfType(typeof(SideMembersPopup)) == null, 600));
        Log("side members closed " + (FindObjectOfType(typeof(SideMembersPopup)) == null));
        board.OnBack();
        yield return StartCoroutine(Until(() => FindObjectOfType(typeof(SideBoardScreen)) == null, 600));
        Log("side board closed " + (FindObjectOfType(typeof(SideBoardScreen)) == null));
    }

    IEnumerator BackKeyStep()
    {
        // The map is the front again (the side screens closed). Its back
        // button asks whether to leave; the input file's first press of the
        // back key takes that question down, its second comes in the very
        // next frame: the map asks again, once, and the stack does not take
        // the map down as well. The second round has the configuration's
        // update (the stack's poll of the key) run after the map's, so that
        // the map is first the front in the frame after the closing press,
        // the frame of the second press.
        Log("back key front " + (stack.Top() == map.gameObject) + " first " + (stack.First() == map.gameObject) + " popups " + stack.popupQueue.Count);
        for (int round = 1; round <= 2; ++round)
        {
            if (round == 2)
            {
                GameConfig.Instance.enabled = false;
                GameConfig.Instance.enabled = true;
            }
            map.OnBack();
            yield return StartCoroutine(UntilAnswered(() => LeaveQuestions().Count == 1 && stack.IsPopupShown()));
            backPresses = 0;
            leaveQuestions.Clear();
            watchBackKey = true;
            yield return null;
            Log("back question up " + round);
            yield return StartCoroutine(Until(() => backPresses >= 2, 1200));
            // The question the second press opens is loaded before it shows;
            // one a press answered twice would come in the frames after it.
            yield return StartCoroutine(Until(() => leaveQuestions.Count >= 2, 60));
            yield return StartCoroutine(Frames(10));
            watchBackKey = false;
            Log("back key " + round + " presses " + backPresses + " questions " + leaveQuestions.Count + " open " + LeaveQuestions().Count +
                " map front " + (map != null && stack.Top() == map.gameObject));
            foreach (ConfirmPopup question in LeaveQuestions())
                question.OnBackKey(false);
            yield return StartCoroutine(Frames(3));
        }
    }

    IEnumerator RegionsStep()
    {
        // The same session goes on to the region map over the territory map:
        // the peer's status (region 2 current at level 15, three attempts
        // used: two pips), the current node entered, its first site
        // challenged, and the opponent screen from the peer's answer.
        ScreenStack.Instance().Open(ProtocolNames.Regions.RegionMapPath);
        RegionMap regionMap = null;
        yield return StartCoroutine(UntilAnswered(() => (regionMap = FindObjectOfType(typeof(RegionMap)) as RegionMap) != null && regionMap.Pips() != null));
        if (regionMap == null || regionMap.Pips() == null)
        {
            Stop("region map none");
            yield break;
        }
        yield return StartCoroutine(Frames(5));
        RegionContext regions = RegionContext.Instance();
        PipBar regionPips = regionMap.Pips();
        string pipsShown = "";
        foreach (UIImageWidget p in regionPips.pips)
            pipsShown += p.gameObject.activeInHierarchy ? "1" : "0";
        RegionNode currentNode = regionMap.nodes[regions.currentRegionIndex].GetComponent<RegionNode>();
        Log("region map current " + regions.currentRegionIndex + " pips " + regionPips.value + " shown " + pipsShown + " marker " +
            currentNode.lockMarker.gameObject.activeInHierarchy);
        for (int i = 0; i < 5; ++i)
            LogRect("pip" + (i + 1), regionPips.pips[i].transform, 1f, 1f);
        Application.CaptureScreenshot("regions.png");
        yield return StartCoroutine(Frames(3));
        currentNode.OnClick();
        RegionDetail regionDetail = null;
        yield return StartCoroutine(UntilAnswered(() => (regionDetail = FindObjectOfType(typeof(RegionDetail)) as RegionDetail) != null &&
                                                        regionDetail.siteNameLabels != null && regionDetail.siteNameLabels[0] != null &&
                                                        regionDetail.siteNameLabels[0].Text.Length > 0));
        if (regionDetail == null)
        {
            Stop("region detail none");
            yield break;
        }
        yield return StartCoroutine(Frames(3));
        regionDetail.OnSiteClick1();
        OpponentInfo opponent = null;
        yield return StartCoroutine(UntilAnswered(() => (opponent = FindObjectOfType(typeof(OpponentInfo)) as OpponentInfo) != null && opponent.data != null));
        Log("region challenge site [" + regionDetail.siteNameLabels[0].Text + "] opponent " + (opponent != null) +
            (opponent != null ? " [" + opponent.opponentNameLabel.Text + "]" : ""));
    }

    IEnumerator RefusedLeaveStep()
    {
        // A leave the peer refuses (for a plot that is not the player's):
        // the map stays, and the only message is the error dialog with the
        // server's refusal.
        {
            foreach (TwoLabelPanel old in FindObjectsOfType(typeof(TwoLabelPanel)))
                Destroy(old.gameObject);
            yield return StartCoroutine(Frames(3));
            RecordStore.Instance().GetTerritory().currentPlotId = 0;
            map.OnLeaveChoice(1);
            yield return StartCoroutine(UntilAnswered(() => FindObjectsOfType(typeof(TwoLabelPanel)).Length > 0));
            yield return StartCoroutine(Frames(60));
            List<string> keys = new List<string>();
            foreach (TwoLabelPanel panel in FindObjectsOfType(typeof(TwoLabelPanel)))
            {
                GameTextLabel first = panel.firstLabelObject != null ? panel.firstLabelObject.GetComponent<GameTextLabel>() : null;
                keys.Add(first != null ? first.GetTextKey() : "-");
            }
            Log("leave refused map open " + (map != null) + " messages " + keys.Count + " [" + string.Join(",", keys.ToArray()) + "]");
        }
    }
}
