using System.Collections;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using T = ProtocolNames.Territory;

// The territory map: 33 plots of four sides, the sides' values, the
// player's balance, name, avatar and side, the build countdown with its
// finish-now, four timed actions with cooldowns, the notice line and the
// sliding menu. Its data is the record store's territory record, asked for
// every 15 s; pushes from the server's socket lines change it in between,
// each checked before the map changes. Every 17 s a map fight opens over it.
public class TerritoryMapScreen : MonoBehaviour
{
    public TerritoryPlot[] plots;
    public Vector3[] markerPositions;
    public GameObject noticeObject;
    public GameTextLabel noticeLabel;
    public UITextWidget dotsLabel;
    public UITextWidget[] actionLabels;
    public GameObject[] actionButtons;
    public UITextWidget[] sideLabels;
    public UITextWidget balanceLabel;
    public UITextWidget statusLabel;
    public UITextWidget timerLabel;
    public UITextWidget[] valueLabels;
    public UITextWidget nameLabel;
    public UIImageWidget sideImage;
    public UITextureWidget avatarWidget;
    public UIWidget awayObjectA;
    public UIWidget awayObjectB;
    public Transform extraSlots;
    public GameObject runningPanel;
    public Transform sideMarker;
    public UITweener menuTweenA;
    public UITweener menuTweenB;
    public GameObject[] actionPanels;
    public SideChannelPanel channelPanel;

    public int[] counters = new int[4];
    public float refreshPeriod = 15f;
    public int secondsLeft = TerritoryRules.NoCountdown;
    public bool menuForward = true;
    public bool firstRefresh = true;
    public int mode;
    public bool fightOpen;
    public bool exitRequested;
    public int fightsOpened;
    public int finishNowCost;

    static ScreenCallback s_CycleEndMessage;
    static ScreenCallback s_ExitMessage;

    public const string RefreshTimer = "OnRefreshTimer";
    public const string CloseTimer = "CloseAfterExit";
    public const string CycleRoutine = "CycleCoroutine";
    public const string LimitedCycleRoutine = "LimitedCycleCoroutine";

    static TerritoryRecord Record() { return RecordStore.Instance().GetTerritory(); }

    static UITextWidget Label(Component c) { return c != null ? c.GetComponent<UITextWidget>() : null; }

    static void Show(Component c, string text)
    {
        UITextWidget label = Label(c);
        if (label != null)
            label.SetText(text ?? "");
    }

    // The screen stack's open message: the map waits behind the stack's
    // blocker until its first record refresh.
    public void OnScreenOpen(ScreenOptions args)
    {
        if (args != null)
            args.animate = true;
        Init();
    }

    void Update() { PollBackKey(); }

    public void Init()
    {
        refreshPeriod = 15f;
        counters = new int[4];
        secondsLeft = TerritoryRules.NoCountdown;
        menuForward = true;
        firstRefresh = true;
        plots = (TerritoryPlot[])KorvaEngine.Object.FindObjectsOfType(typeof(TerritoryPlot));
        ScreenStack.Instance().CloseTop(gameObject);
        InvokeRepeating(RefreshTimer, 0f, refreshPeriod);
    }

    // The back key is the map's only while the map is the front: a screen
    // or a popup opened over it (the side overview and its lists, the leave
    // question itself) takes the key for itself. Each press is answered
    // once: a press the stack answered (the one that took a popup or a
    // screen above the map down) is taken for its frame and left alone
    // here, whichever of the two polls the key first, and the next press is
    // the map's, also in the map's first frame as the front. While the map
    // is the front the press is its own alone: the screen stack does not
    // take the map down as well.
    public void PollBackKey()
    {
        if (!Input.GetKeyDown(KeyCode.Escape) || !IsFront())
            return;
        // The press is the map's only where the stack would take the map
        // back (a guided sequence, a notice or a transition asks whether to
        // leave the game instead) and the stack has not answered it already.
        // Then the stack takes none of it in this frame either, also when
        // the map's Back has already taken the map down. While the blocker
        // is up the press does nothing at all.
        ScreenStack stack = ScreenStack.Instance();
        if (stack != null && (stack.BackKeyTaken() || !stack.LeavesBackKeyTo(gameObject)))
            return;
        if (stack != null)
            stack.TakeBackKey();
        if (GameObject.Find(T.BlockerName) == null)
            OnBack();
    }

    bool IsFront()
    {
        ScreenStack stack = ScreenStack.Instance();
        return stack == null || (stack.Top() == gameObject && !stack.IsPopupShown() && stack.exitPopup == null);
    }

    public void SetMode(int value)
    {
        mode = value;
        StartCoroutine(mode == 1 ? LimitedCycleRoutine : CycleRoutine);
    }

    public void OnRefreshTimer() { RequestRecord(); }

    public void RequestRecord()
    {
        RecordStore.Instance().RequestRecord();
        UpdateExtraSlots();
    }

    public void UpdateExtraSlots()
    {
        TerritoryRecord r = Record();
        if (r == null || extraSlots == null)
            return;
        for (int i = 0; i < 3 && i < extraSlots.childCount; ++i)
            extraSlots.GetChild(i).gameObject.SetActive(i < r.extraSlotCount);
    }

    // The record store's refresh message (part 0 after every record answer).
    public void OnRecordBoard(int part) { Refresh(part); }

    public void Refresh(int part)
    {
        TerritoryRecord r = Record();
        if (r == null)
        {
            ScreenStack.Instance().ShowTopOnly(gameObject);
            return;
        }
        if (firstRefresh)
        {
            StartCoroutine("DotsCoroutine");
            StartCoroutine("CooldownCoroutine");
            StartCoroutine("TimerCoroutine");
            if (channelPanel != null)
                channelPanel.Setup();
            // The side's chat channel: the board channel of the record's
            // side (entered only when a chat centre runs).
            ChatCenter chat = (ChatCenter)KorvaEngine.Object.FindObjectOfType(typeof(ChatCenter));
            if (chat != null)
                chat.EnterBoardChannel();
            firstRefresh = false;
        }
        if (part == 0 || part == 2)
            BindPlots();
        if (part == 0 || part == 1)
        {
            int[] order = { 2, 1, 3, 0 };
            for (int i = 0; i < 4; ++i)
                if (sideLabels != null && order[i] < sideLabels.Length)
                    Show(sideLabels[order[i]], TerritoryRules.MemberText(r.sideValues, TerritoryRules.SideKeys[i]));
            PlayerData player = PlayerSession.Instance().GetPlayer();
            if (player != null)
                Show(balanceLabel, TerritoryRules.Decimal(player.GetCurrency()));
            Show(statusLabel, TerritoryRules.Decimal(r.statusNumber));
            secondsLeft = r.countdownSeconds;
        }
        if (part == 0 || part == 4)
            for (int i = 0; i < 4; ++i)
                counters[i] = r.Cooldown(i);
        if (part == 0 || part == 3)
            ShowPlayer(r);
        if (part == 0 && noticeObject != null)
        {
            if (r.noticeState == 0)
                noticeObject.SetActive(false);
            else
            {
                noticeObject.SetActive(true);
                if (noticeLabel != null)
                {
                    if (r.noticeState == 2)
                        noticeLabel.SetTextKey(ProtocolNames.TextKeys.TerritoryStateTwo);
                    else if (r.noticeState == 1)
                        noticeLabel.SetTextKey(ProtocolNames.TextKeys.TerritoryStateOne);
                    noticeLabel.SetExtraArray(new string[] { TerritoryRules.MemberText(r.Plot(r.currentPlotId), T.PlotName) ?? "" });
                }
            }
        }
        ScreenStack.Instance().ShowTopOnly(gameObject);
    }

    void BindPlots()
    {
        if (plots == null)
            return;
        foreach (TerritoryPlot plot in plots)
            if (plot != null)
                plot.Bind(plot.gameObject.name);
    }

    // A push that changed some plots rebinds only what it can have changed:
    // those plots and, for owner changes, the plots that list one of them as
    // a neighbour (their marks depend on it). The rest keep their binding.
    void BindChanged(List<string> changed, bool neighboursToo)
    {
        TerritoryRecord r = Record();
        if (plots == null || r == null)
            return;
        foreach (TerritoryPlot plot in plots)
        {
            if (plot == null)
                continue;
            string name = plot.gameObject.name;
            string id = name.Length > T.PlotPrefix.Length ? name.Substring(T.PlotPrefix.Length) : "";
            bool touched = changed.Contains(id);
            if (!touched && neighboursToo)
            {
                string list = TerritoryRules.MemberText(r.Plot(id), T.PlotNeighbours);
                if (!string.IsNullOrEmpty(list))
                    foreach (string n in list.Split(','))
                        if (changed.Contains(n.Trim()))
                        {
                            touched = true;
                            break;
                        }
            }
            if (touched)
                plot.Bind(plot.gameObject.name);
        }
        ScreenStack.Instance().ShowTopOnly(gameObject);
    }

    void ShowPlayer(TerritoryRecord r)
    {
        if (valueLabels != null)
        {
            int[] values = { r.value1, r.value2, r.value3 };
            for (int i = 0; i < 3 && i < valueLabels.Length; ++i)
                Show(valueLabels[i], TerritoryRules.Decimal(values[i]));
        }
        PlayerData player = PlayerSession.Instance().GetPlayer();
        if (player != null)
            Show(nameLabel, player.GetName());
        if (sideImage != null)
            sideImage.SetImageName(T.SidePicturePrefix + TerritoryRules.Decimal(r.sideNumber));
        if (sideMarker != null && markerPositions != null && r.sideNumber < markerPositions.Length)
            sideMarker.localPosition = markerPositions[r.sideNumber];
        else if (sideMarker != null)
            Debug.LogWarning("TerritoryMapScreen: no marker position for side " + r.sideNumber);
    }

    // --- pushes: the socket lines of kinds 203 to 208 -------------------------

    public void OnTargetKind203(string json) { OnSideCounts(json); }
    public void OnTargetKind204(string json) { OnPlotOwners(json); }
    public void OnTargetKind205(string json) { OnRecordValues(json); }
    public void OnTargetKind206(string json) { OnPlotStock(json); }
    public void OnTargetKind207(string text) { SetStatusText(text); }
    public void OnTargetKind208(string key) { OnActionReady(key); }

    static void Refuse(string why) { Debug.LogWarning(T.PushRefused + why); }

    public void OnSideCounts(string json)
    {
        TerritoryRecord r = Record();
        string why;
        JsonData value = TerritoryRules.ParsePush(json, out why);
        why = why ?? TerritoryRules.CheckSideValues(value);
        if (r == null || why != null)
        {
            Refuse(why ?? "no record");
            return;
        }
        r.sideValues = value;
        Refresh(1);
    }

    public void OnPlotOwners(string json)
    {
        TerritoryRecord r = Record();
        string why;
        JsonData list = TerritoryRules.ParsePush(json, out why);
        why = why ?? TerritoryRules.CheckOwnersPush(list);
        if (r == null || why != null)
        {
            Refuse(why ?? "no record");
            return;
        }
        List<string> changed = new List<string>();
        for (int i = 0; i < list.Count(); ++i)
        {
            JsonData e = list.ItemAt(i);
            string id = TerritoryRules.MemberText(e, T.PlotId);
            r.Plot(id).SetMember(T.PlotOwner, JsonText.FromString(TerritoryRules.MemberText(e, T.PlotOwner)));
            changed.Add(id);
        }
        BindChanged(changed, true);
    }

    public void OnPlotStock(string json)
    {
        TerritoryRecord r = Record();
        string why;
        JsonData push = TerritoryRules.ParsePush(json, out why);
        why = why ?? TerritoryRules.CheckStockPush(push);
        if (r == null || why != null)
        {
            Refuse(why ?? "no record");
            return;
        }
        string plotId = TerritoryRules.MemberText(push, T.PlotId);
        r.Plot(plotId).SetMember(T.PlotStock, push.Find(T.PlotStock));
        BindChanged(new List<string> { plotId }, false);
    }

    public void OnRecordValues(string json)
    {
        TerritoryRecord r = Record();
        string why;
        JsonData push = TerritoryRules.ParsePush(json, out why);
        why = why ?? TerritoryRules.CheckValuesPush(push);
        if (r == null || why != null)
        {
            Refuse(why ?? "no record");
            return;
        }
        string[] keys = TerritoryRules.ValueKeys;
        if (push.HasKey(keys[0])) r.value3 = TerritoryRules.IntOr(TerritoryRules.MemberText(push, keys[0]), r.value3);
        if (push.HasKey(keys[1])) r.countdownSeconds = TerritoryRules.IntOr(TerritoryRules.MemberText(push, keys[1]), r.countdownSeconds);
        if (push.HasKey(keys[2])) r.extraSlotCount = TerritoryRules.IntOr(TerritoryRules.MemberText(push, keys[2]), r.extraSlotCount);
        if (push.HasKey(keys[3])) r.value2 = TerritoryRules.IntOr(TerritoryRules.MemberText(push, keys[3]), r.value2);
        if (push.HasKey(keys[4])) r.value1 = TerritoryRules.IntOr(TerritoryRules.MemberText(push, keys[4]), r.value1);
        Refresh(3);
    }

    public void SetStatusText(string text) { Show(statusLabel, text); }

    // --- menu, linked screen -------------------------------------------------

    public void ToggleMenu()
    {
        if (menuTweenA != null)
            menuTweenA.Run(menuForward);
        if (menuTweenB != null)
            menuTweenB.Run(menuForward);
        menuForward = !menuForward;
    }

    public void OpenLinkedScreen() { ScreenStack.Instance().Open(T.OverviewScreenPath); }

    // --- the fight cycle -----------------------------------------------------

    IEnumerator CycleCoroutine()
    {
        yield return new WaitForSeconds(17f);
        OpenFight();
    }

    IEnumerator LimitedCycleCoroutine()
    {
        for (int i = 0; i < 3; ++i)
        {
            yield return new WaitForSeconds(17f);
            OpenFight();
        }
        yield return new WaitForSeconds(5f);
        ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, s_CycleEndMessage ?? (s_CycleEndMessage = TwoKeys(T.CycleEndKeyA, T.CycleEndKeyB)));
        if (noticeObject != null)
            noticeObject.SetActive(false);
    }

    public void StopCycles()
    {
        StopCoroutine(CycleRoutine);
        StopCoroutine(LimitedCycleRoutine);
    }

    static ScreenCallback TwoKeys(string first, string second)
    {
        return popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
            if (panel != null)
                panel.SetTexts(first, second);
        };
    }

    void SetAway(bool shown)
    {
        if (awayObjectA != null && awayObjectA.transform.parent != null)
            awayObjectA.transform.parent.gameObject.SetActive(shown);
        if (awayObjectB != null && awayObjectB.transform.parent != null)
            awayObjectB.transform.parent.gameObject.SetActive(shown);
        if (menuTweenB != null)
            menuTweenB.gameObject.SetActive(shown);
    }

    public void OpenFight()
    {
        if (mode != 1)
            StartCoroutine(CycleRoutine);
        if (fightOpen)
            return;
        RequestRecord();
        fightOpen = true;
        ++fightsOpened;
        SetAway(false);
        FightController.OpenBattle(c => c.StartMapFight((won, info) => OnFightDone()));
    }

    public void OnFightDone()
    {
        if (this == null)
            return;
        if (exitRequested)
        {
            SendExitRequest();
            return;
        }
        UpdateExtraSlots();
        fightOpen = false;
        SetAway(true);
    }

    // --- exit and leave ------------------------------------------------------

    public void RequestExit()
    {
        if (exitRequested)
            return;
        exitRequested = true;
        if (!fightOpen)
            SendExitRequest();
    }

    public void SendExitRequest()
    {
        InvokeRepeating(CloseTimer, 5f, 1f);
        CancelInvoke(RefreshTimer);
        ScreenStack.Instance().CloseTop(gameObject);
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Common, 1);
        HttpRequester.Instance().Send(RequestPaths.TerritoryExit, form, OnExitAnswer);
    }

    // The exit answer is checked: only a successful one opens the screen its
    // result names; a refused or missing answer is logged (the requester's
    // error dialog shows the server's refusal) and the map stays until the
    // close timer.
    public void OnExitAnswer(Response response)
    {
        if (this == null)
            return;
        Debug.Log(response != null ? response.ToText() : "");
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (response == null || !response.IsSuccess())
        {
            Debug.LogWarning("TerritoryMapScreen: the exit was refused");
            return;
        }
        string result = TerritoryRules.MemberText(response.GetData(), T.ExitResult);
        if (result == ProtocolNames.Codes.Side3)
            ScreenStack.Instance().Open(T.ExitScreenK3);
        else if (result == ProtocolNames.Codes.Side2)
            ScreenStack.Instance().Open(T.ExitScreenK2);
        ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, s_ExitMessage ?? (s_ExitMessage = TwoKeys(T.ExitKeyA, T.ExitKeyB)));
    }

    public void CloseAfterExit()
    {
        CancelInvoke(CloseTimer);
        ScreenStack.Instance().Back(gameObject);
    }

    public void OnBack()
    {
        if (Record() != null && (runningPanel == null || !runningPanel.activeSelf))
        {
            ScreenStack.Instance().OpenOverlay(T.LeavePopupPath, popup => {
                ConfirmPopup confirm = popup != null ? popup.GetComponentInChildren<ConfirmPopup>() : null;
                if (confirm == null)
                    return;
                confirm.SetTextKey(ProtocolNames.TextKeys.TerritoryLeave);
                confirm.SetResultCallback(OnLeaveChoice);
            });
            return;
        }
        CancelInvoke(RefreshTimer);
        ScreenStack.Instance().Back(gameObject);
    }

    public void OnLeaveChoice(int result)
    {
        if (result != 1 || Record() == null)
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(T.PlotId, Record().currentPlotId);
        HttpRequester.Instance().Send(ProtocolNames.Paths.TerritoryLeave, form, OnLeaveAnswer);
    }

    // The leave answer is checked: the map goes back only when the server
    // let the player leave; on a refusal the map stays (the requester's
    // error dialog shows the server's refusal).
    public void OnLeaveAnswer(Response response)
    {
        if (this == null)
            return;
        if (response == null || !response.IsSuccess())
        {
            Debug.LogWarning("TerritoryMapScreen: the leave was refused");
            return;
        }
        CancelInvoke(RefreshTimer);
        ScreenStack.Instance().Back(gameObject);
    }

    public void Close()
    {
        CancelInvoke(RefreshTimer);
        ScreenStack.Instance().Back(gameObject);
    }

    // --- countdown, finish-now, dots ------------------------------------------

    void ShowRunning(bool running)
    {
        if (runningPanel != null)
            runningPanel.SetActive(running);
        if (extraSlots != null)
            extraSlots.gameObject.SetActive(!running);
    }

    IEnumerator TimerCoroutine()
    {
        yield return new WaitForSeconds(1f);
        UITextWidget timer = Label(timerLabel);
        while (true)
        {
            TimerTick(timer);
            yield return new WaitForSeconds(1f);
        }
    }

    internal void TimerTick(UITextWidget timer)
    {
        if (secondsLeft > 0 && secondsLeft != TerritoryRules.NoCountdown)
        {
            --secondsLeft;
            if (timer != null)
                timer.SetText(TerritoryRules.MinutesSeconds(secondsLeft));
            ShowRunning(true);
        }
        if (secondsLeft == 0)
        {
            UpdateExtraSlots();
            secondsLeft = -1;
        }
        if (secondsLeft < 0)
            ShowRunning(false);
    }

    public void OpenFinishNowDialog()
    {
        finishNowCost = TerritoryRules.FinishNowCost(secondsLeft);
        int cost = finishNowCost;
        ScreenStack.Instance().OpenOverlay(T.FinishNowPopupPath, popup => {
            LabelHolder holder = popup != null ? popup.GetComponentInChildren<LabelHolder>() : null;
            if (holder == null)
                return;
            holder.SetTextAndArray(ProtocolNames.TextKeys.TerritoryFinishNow, new string[] { TerritoryRules.Decimal(cost) });
            holder.SetResultCallback(OnFinishNowChoice);
        });
    }

    // The balance changes only by the server's answer: the finish-now is
    // posted whatever the shown balance (the server checks the price again),
    // and only its success takes the server's amount off the currency, ends
    // the countdown and shows the ready panel.
    public void OnFinishNowChoice(int result)
    {
        if (result != 1)
            return;
        RecordStore.Instance().RequestFinishNow(OnFinishedNow);
    }

    internal void OnFinishedNow()
    {
        if (this == null)
            return;
        PlayerData player = PlayerSession.Instance().GetPlayer();
        if (player != null)
            Show(balanceLabel, TerritoryRules.Decimal(player.GetCurrency()));
        ShowRunning(false);
        secondsLeft = TerritoryRules.NoCountdown;
        RequestRecord();
    }

    IEnumerator DotsCoroutine()
    {
        string text = "";
        int count = 0;
        while (true)
        {
            if (count == 3)
            {
                text = "";
                count = 0;
            }
            text += T.DotText;
            ++count;
            if (dotsLabel != null)
                dotsLabel.SetText(text);
            yield return new WaitForSeconds(1f);
        }
    }

    // --- actions and cooldowns -----------------------------------------------

    public void TogglePanel1() { TogglePanel(1); }
    public void TogglePanel2() { TogglePanel(2); }
    public void TogglePanel3() { TogglePanel(3); }
    public void TogglePanel4() { TogglePanel(4); }

    // Panel k (1-4) is actionPanels[k - 1].
    public void TogglePanel(int k)
    {
        if (actionPanels == null || k < 1 || k > actionPanels.Length || actionPanels[k - 1] == null)
            return;
        GameObject panel = actionPanels[k - 1];
        if (panel.activeSelf)
        {
            panel.SetActive(false);
            return;
        }
        for (int i = 0; i < actionPanels.Length; ++i)
            if (actionPanels[i] != null)
                actionPanels[i].SetActive(i == k - 1);
        int v;
        if (!TerritoryRules.TryInt(Label(balanceLabel) != null ? Label(balanceLabel).Text : null, out v))
        {
            // A balance label that holds no number opens no option.
            Debug.LogWarning("TerritoryMapScreen: the balance label holds no number");
            v = 0;
        }
        SetOption(panel, T.PanelOptionA, TerritoryRules.OptionAOn(k, v), T.OptionAOn1, T.OptionAOn2, T.OptionAOff1, T.OptionAOff2);
        if (TerritoryRules.HasOptionB(k))
            SetOption(panel, T.PanelOptionB, TerritoryRules.OptionBOn(k, v), T.OptionBOn1, T.OptionBOn2, T.OptionAOff1, T.OptionBOff2);
    }

    static void SetOption(GameObject panel, string child, bool on, string on1, string on2, string off1, string off2)
    {
        Transform option = panel.transform.Find(child);
        if (option == null)
            return;
        Collider collider = option.GetComponent<Collider>();
        if (collider != null)
            collider.enabled = on;
        SetImage(option, T.OptionImage1, on ? on1 : off1);
        SetImage(option, T.OptionImage2, on ? on2 : off2);
    }

    static void SetImage(Transform option, string child, string picture)
    {
        Transform t = option.Find(child);
        UIImageWidget image = t != null ? t.GetComponent<UIImageWidget>() : null;
        if (image != null)
            image.SetImageName(picture);
    }

    public void HidePanels()
    {
        if (actionPanels != null)
            foreach (GameObject p in actionPanels)
                if (p != null)
                    p.SetActive(false);
    }

    public void BuyAction1() { BuyAction(0); }
    public void BuyAction2() { BuyAction(1); }
    public void BuyAction3() { BuyAction(2); }
    public void BuyAction4() { BuyAction(3); }
    public void BuyAction5() { BuyAction(4); }
    public void BuyAction6() { BuyAction(5); }

    // Handler h (0-5): the action, its payment kind and the price the table
    // names; the shown balance and the counter change only in the success
    // callback.
    public void BuyAction(int handler)
    {
        TerritoryRecord r = Record();
        if (r == null)
            return;
        int i = TerritoryRules.BuyAction[handler];
        TerritoryAction action = r.actions[i];
        RecordStore.Instance().RequestAction(TerritoryRules.BuyKind[handler], action.actionId, action.costKind1, () => OnActionBought(handler));
        HidePanels();
    }

    public void OnActionBought(int handler)
    {
        if (this == null)
            return;
        TerritoryRecord r = Record();
        if (r == null)
            return;
        int i = TerritoryRules.BuyAction[handler];
        TerritoryAction action = r.actions[i];
        UITextWidget balance = Label(balanceLabel);
        if (balance != null)
            balance.SetText(TerritoryRules.Decimal(TerritoryRules.IntOr(balance.Text, 0) - TerritoryRules.BuyPrice(handler, action)));
        counters[i] = action.cooldown;
    }

    public void OnActionReady(string sideKey)
    {
        Debug.Log(T.ActionReadyLog + sideKey);
        int p = TerritoryRules.SideIndex(sideKey);
        TerritoryRecord r = Record();
        if (p >= 0 && r != null)
        {
            int left;
            JsonData entry = r.readiness.Find(sideKey);
            if (TerritoryRules.TryInt(TerritoryRules.MemberText(entry, T.ReadyMember), out left))
                counters[TerritoryRules.ReadyCounter[p]] = left - 1;
            else
                Refuse("the readiness of side " + sideKey + " is no integer");
        }
        Debug.Log(T.ActionReadyDone);
    }

    IEnumerator CooldownCoroutine()
    {
        while (true)
        {
            CooldownTick();
            yield return new WaitForSeconds(1f);
        }
    }

    internal void CooldownTick()
    {
        TerritoryRecord r = Record();
        for (int i = 0; i < 4; ++i)
        {
            Collider button = actionButtons != null && i < actionButtons.Length && actionButtons[i] != null
                                  ? actionButtons[i].GetComponent<Collider>() : null;
            UITextWidget label = actionLabels != null && i < actionLabels.Length ? actionLabels[i] : null;
            if (counters[i] > 0)
            {
                if (button != null)
                    button.enabled = false;
                --counters[i];
                if (label != null)
                    label.SetText(TerritoryRules.MinutesSeconds(counters[i]));
            }
            if (counters[i] == 0 && r != null)
            {
                if (button != null)
                    button.enabled = true;
                if (label != null)
                    label.SetText(r.actions[i].name ?? "");
                counters[i] = -1;
            }
        }
    }
}
