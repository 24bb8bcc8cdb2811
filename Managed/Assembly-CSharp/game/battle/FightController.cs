using System;
using GameJson;
using KorvaEngine;
using B = ProtocolNames.Battle;

// The finish callback of a battle: the outcome and the result data.
public delegate void FightFinishedCallback(bool won, JsonData resultInfo);

// The battle screen's controller. Another screen opens the battle screen
// (FightController.OpenBattle) and calls one of the start operations, one
// per battle mode; the controller sends the start request, sets the two
// sides up from the first answer, hands every answer's log to the step
// player, sends the player's moves, and at the end shows the result popup,
// leaves the screen and calls the finish callback. Every way out sets the
// engine's time scale back to 1.
public class FightController : MonoBehaviour
{
    public string battleToken = "";
    public string opponentKey;
    public UIImageWidget statusImage;
    public UIImageWidget confirmImage;
    public JsonData steps;
    public JsonData resultInfo;
    public FightStepPlayer stepPlayer;
    public FightFinishedCallback onFinished;
    public Fighter firstFighter;
    public Fighter secondFighter;
    public Component confirmButton;
    public Component autoButton;
    // The panel that clips the play rows (its clip width tells how many play
    // slots show) and the layer gear effects are shown on.
    public UIWidgetPanel cardPanel;
    public Transform effectLayer;
    public Vector4 cardClip;
    public JsonData battleData;
    public int mode;
    public int result = -1;
    public bool moveReady;
    public bool manual = true;
    public int finishedLogs;
    public int answers;
    public bool left;
    bool quitting;

    // The entry point for other screens: opens the battle screen and hands
    // its controller to the caller, who then calls one start operation.
    public static void OpenBattle(Action<FightController> start)
    {
        ScreenStack.Instance().OpenWithCallback(B.BattleScreen, screen => {
            FightController c = Of(screen);
            if (c != null)
                start(c);
        });
    }

    // The controller of an opened battle screen, or none with a log line
    // (the stack was busy, or the screen has no controller).
    internal static FightController Of(GameObject screen)
    {
        FightController c = screen != null ? screen.GetComponent<FightController>() : null;
        if (c == null)
            BattleLog.Line(B.NoBattleScreen);
        return c;
    }

    public void OnScreenOpen(ScreenOptions options)
    {
        if (options != null)
            options.animate = true;
        Init();
    }

    public void Init()
    {
        stepPlayer = GetComponent<FightStepPlayer>();
        // The two sides belong to this battle.
        foreach (Fighter side in new[] { firstFighter, secondFighter })
            if (side != null && side.battle == null)
                side.battle = this;
        if (cardPanel != null && cardClip.z > 0f)
            cardPanel.SetClipRect(cardClip);
        SetButton(confirmButton, false);
        if (confirmImage != null)
            confirmImage.SetImageName(B.ConfirmIdleImage);
        manual = !PlayerPrefsFlag.Get();
    }

    static void SetButton(Component button, bool on)
    {
        if (button == null)
            return;
        Collider c = button.GetComponent<Collider>();
        if (c != null)
            c.enabled = on;
        UIImageWidget image = button.GetComponent<UIImageWidget>();
        if (image != null)
            image.SetColor(on ? Color.white : new Color(0.5f, 0.5f, 0.5f, 1f));
    }

    public bool IsButtonEnabled(Component button)
    {
        Collider c = button != null ? button.GetComponent<Collider>() : null;
        return c != null && c.enabled;
    }

    public void Prepare(FightFinishedCallback done)
    {
        onFinished = done;
        battleToken = "";
        result = -1;
        moveReady = false;
        left = false;
        ScreenStack.Instance().CloseTop(gameObject);
    }

    MultipartForm Form()
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Common, 1);
        return form;
    }

    static string Flag(bool on) { return on ? "1" : "0"; }

    void Begin(int battleMode, FightFinishedCallback done, int side)
    {
        mode = battleMode;
        Prepare(done);
        BattleSession.side = side;
    }

    void Send(string path, MultipartForm form) { HttpRequester.Instance().Send(path, form, OnAnswer); }

    public void StartMode0(string key, FightFinishedCallback done)
    {
        Begin(0, done, 0);
        opponentKey = key;
        MultipartForm form = Form();
        form.AddField(B.OpponentField, key ?? "");
        form.AddField(B.ManualField, Flag(manual));
        Send(ProtocolNames.Paths.FightMode0, form);
    }

    public void StartMode1(string key, FightFinishedCallback done)
    {
        StartMode0(key, done);
        mode = 1;
    }

    public void StartMode2(JsonData entry, string number, FightFinishedCallback done)
    {
        Begin(2, done, 0);
        MultipartForm form = Form();
        form.AddField(B.EntryTextField, BattleRead.Text(entry != null ? entry.Find(B.EntryText) : null) ?? "");
        form.AddField(B.ManualField2, Flag(manual));
        form.AddField(B.EntryNumberField, BattleRead.Text(entry != null ? entry.Find(B.EntryNumber) : null) ?? "");
        form.AddField(B.NumberField, number ?? "");
        Send(ProtocolNames.Paths.FightMode2, form);
    }

    // A record's battle: the path it carries is taken only when it is one
    // of the registry's battle paths, so server text never decides where a
    // request goes.
    public void StartMode3(string path, FightFinishedCallback done)
    {
        Begin(3, done, 0);
        string known = KnownReplayPath(path);
        if (known == null)
        {
            BattleLog.Line(B.RefusedPath + path);
            Leave();
            return;
        }
        Send(known, Form());
    }

    // A mode-3 battle against a player by identifier (the stage's opponent
    // list): the identifier goes as the text field to the registry's own
    // path, never as a request path; the server plays it alone.
    public void StartMode3Against(string playerId, FightFinishedCallback done)
    {
        Begin(3, done, 0);
        MultipartForm form = Form();
        form.AddField(B.TextField, playerId ?? "");
        Send(ProtocolNames.Paths.FightMode3, form);
    }

    internal static string KnownReplayPath(string path)
    {
        foreach (string p in new[] { ProtocolNames.Paths.BattleReplay, ProtocolNames.Paths.BattleRevenge })
            if (path == p)
                return p;
        return null;
    }

    public void StartStageFight(string text, FightFinishedCallback done)
    {
        Begin(4, done, 0);
        MultipartForm form = Form();
        form.AddField(B.TextField, text ?? "");
        Send(ProtocolNames.Paths.FightStage, form);
    }

    public void StartEventFight(FightFinishedCallback done)
    {
        Begin(5, done, 0);
        Send(ProtocolNames.Paths.FightEvent, Form());
    }

    public void StartMode7(FightFinishedCallback done, string text, bool flag)
    {
        Begin(7, done, 0);
        MultipartForm form = Form();
        form.AddField(B.ManualField, Flag(manual));
        form.AddField(B.TextField, text ?? "");
        if (!flag)
            form.AddField(B.ExtraField, B.ExtraValue);
        Send(ProtocolNames.Paths.FightMode7, form);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void StartMode8(FightFinishedCallback done, string text)
    {
        Begin(8, done, 0);
        MultipartForm form = Form();
        form.AddField(B.TextField, text ?? "");
        Send(ProtocolNames.Paths.FightMode8, form);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void StartMapFight(FightFinishedCallback done)
    {
        Begin(9, done, 1);
        Send(ProtocolNames.Paths.FightMap, Form());
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void StartMode10(FightFinishedCallback done, string text)
    {
        Begin(10, done, 0);
        MultipartForm form = Form();
        form.AddField(B.ManualField, Flag(manual));
        form.AddField(ProtocolNames.Player.Id, text ?? "");
        Send(RequestPaths.FightMode10, form);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void StartMode11(FightFinishedCallback done, int number)
    {
        Begin(11, done, 0);
        MultipartForm form = Form();
        form.AddField(B.NumberField, number);
        Send(RequestPaths.FightMode11, form);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnAnswer(Response response)
    {
        // The answer's size only: its whole text may carry what the log
        // should not keep.
        BattleLog.Line(B.AnswerLine + (response != null ? response.ToText().Length : 0));
        // A battle left (or its screen destroyed) before the start's answer
        // came takes nothing from it; the waiting overlay its start put up
        // went with its screen (the stack ends the transition of a screen it
        // removes).
        if (left || this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (response == null || !response.IsSuccess())
        {
            if (result == -1 && mode == 9)
                OnMapFightRefused(response);
            if (result == -1)
                Leave();
            else if (manual)
            {
                moveReady = true;
                SetButton(confirmButton, true);
            }
            return;
        }
        JsonData data = response.GetData();
        if (data == null)
        {
            // A success without data plays nothing: the start leaves, and a
            // move can be sent again as after a failed one.
            BattleLog.Line(B.NoAnswerData);
            if (result == -1)
                Leave();
            else if (manual)
            {
                moveReady = true;
                SetButton(confirmButton, true);
            }
            return;
        }
        if (mode == 9)
            Messaging.Send(B.MapBattleMessage);
        BattleSession.inBattle = true;
        answers += 1;
        string token = BattleRead.Text(data.Find(B.TokenMember));
        if (!string.IsNullOrEmpty(battleToken))
        {
            if (token != battleToken)
            {
                BattleLog.Line(B.TokenMismatch);
                Leave();
                return;
            }
        }
        else
        {
            battleData = data;
            battleToken = token ?? "";
            JsonData a = data.Find(B.FirstSideMember), b = data.Find(B.SecondSideMember);
            if (a == null || b == null)
            {
                BattleLog.Line(B.NoSides);
                Leave();
                return;
            }
            try
            {
                if (mode == 9 && BattleRead.Text(a.Find(B.FighterName)) != BattleSession.Name())
                {
                    firstFighter.Setup(b);
                    secondFighter.Setup(a);
                    Fighter t = firstFighter;
                    firstFighter = secondFighter;
                    secondFighter = t;
                }
                else
                {
                    firstFighter.Setup(a);
                    secondFighter.Setup(b);
                }
            }
            catch (FormatException x)
            {
                BattleLog.Line(B.NoSides + " " + x.Message);
                Leave();
                return;
            }
            SoundSettings.Instance().PlayMusicAt(ProtocolNames.ContentResources.BattleMusic);
        }
        result = BattleRead.IntOr(data.Find(B.ResultMember), 0);
        steps = data.Find(B.LogMember);
        resultInfo = data.Find(mode == 9 ? B.MapResultMember : B.ResultInfoMember);
        foreach (string extra in new[] { B.OptionalA, B.OptionalB })
        {
            JsonData v = data.Find(extra);
            if (v == null)
                continue;
            if (resultInfo == null)
                resultInfo = JsonText.Parse("{}");
            resultInfo.SetMember(extra, v);
        }
        if (result < 1)
        {
            SetButton(autoButton, true);
            if (statusImage != null)
                statusImage.SetImageName(B.RunningImage);
            SetButton(confirmButton, false);
            if (confirmImage != null)
                confirmImage.SetImageName(B.ConfirmIdleImage);
        }
        else
        {
            manual = false;
            moveReady = false;
            SetButton(autoButton, false);
            if (statusImage != null)
                statusImage.SetImageName(B.FinishedImage);
            SetButton(confirmButton, mode != 0);
            if (confirmImage != null)
                confirmImage.SetImageName(mode == 0 ? B.ConfirmIdleImage : B.ConfirmResultImage);
        }
        stepPlayer.AddSteps(steps);
        BattleGuide.NotifyWithArgument(5, GetPauseLock());
    }

    // A map fight the server refuses at its start: the server's reason is
    // for the log, in its own words; the error notice that the answer
    // handler opens after this callback shows the game's text in the
    // player's language. The fight is left, and the map is as it was.
    static void OnMapFightRefused(Response response)
    {
        if (response == null || response.IsEmpty())
            return;
        Debug.LogWarning(B.MapFightRefused + (response.GetMessage() ?? ""));
        string own = TextTable.Instance().Get(B.MapFightRefusedKey);
        if (!string.IsNullOrEmpty(own) && response.root != null && response.root.IsObject())
            response.root.SetMember(ProtocolNames.Members.Message, new JsonData(own));
    }

    public void OnLogFinished()
    {
        finishedLogs += 1;
        if (result < 1)
        {
            moveReady = true;
            if (confirmImage != null)
                confirmImage.SetImageName(B.ConfirmChooseImage);
            SetButton(confirmButton, true);
        }
        else
            ShowResult();
    }

    void SendChosen()
    {
        string keys = firstFighter.SelectedKeys();
        if (mode == 0 || mode == 1)
            SendMove(keys);
        else if (mode == 2)
            SendMoveMode2(keys);
        else if (mode == 7)
            SendMoveMode7(keys);
        else if (mode == 10)
            SendMoveMode10(keys);
    }

    public void OnConfirm()
    {
        if (result < 1 || mode == 0)
        {
            if (!manual || !moveReady)
                return;
            SendChosen();
            Messaging.Send(B.SecondSideMessage);
            BattleGuide.NotifyWithArgument(31, GetPauseLock());
            return;
        }
        if (stepPlayer != null)
            stepPlayer.paused = true;
        ShowResult();
    }

    public void OnAuto()
    {
        if (!manual)
            return;
        manual = false;
        SendChosen();
        // The guide's closing dialogs come on Auto: with the pause handle
        // they hold the replay of the rest of the battle while they show.
        BattleGuide.NotifyWithArgument(32, GetPauseLock());
    }

    bool RefuseMove(bool refused)
    {
        if (refused)
            BattleLog.Line(B.MoveRefused + result);
        return refused;
    }

    MultipartForm MoveForm(string manualField)
    {
        moveReady = false;
        ScreenStack.Instance().CloseTop(gameObject);
        MultipartForm form = Form();
        form.AddField(manualField, Flag(manual));
        form.AddField(ProtocolNames.Fields.Token, battleToken);
        return form;
    }

    public void SendMove(string keys)
    {
        if (RefuseMove(result > 0))
            return;
        MultipartForm form = MoveForm(B.ManualField);
        form.AddField(B.OpponentField, opponentKey ?? "");
        form.AddField(B.KeysField, keys);
        Send(ProtocolNames.Paths.FightMove, form);
    }

    public void SendMoveMode2(string keys)
    {
        if (RefuseMove(result == -1 || result > 0))
            return;
        MultipartForm form = MoveForm(B.ManualField2);
        form.AddField(B.OpponentField, opponentKey ?? "");
        form.AddField(B.KeysField, keys);
        Send(ProtocolNames.Paths.FightMove2, form);
    }

    public void SendMoveMode7(string keys)
    {
        if (RefuseMove(result == -1 || result > 0))
            return;
        MultipartForm form = MoveForm(B.ManualField2);
        form.AddField(B.KeysField, keys);
        Send(ProtocolNames.Paths.FightMove7, form);
    }

    public void SendMoveMode10(string keys)
    {
        if (RefuseMove(result == -1 || result > 0))
            return;
        MultipartForm form = MoveForm(B.ManualField);
        form.AddField(B.KeysField, keys);
        Send(RequestPaths.FightMove10, form);
    }

    public void BeginMoveWait()
    {
        if (result == -1 || result > 0)
        {
            DebugConsole.Log(B.NoMoveWait);
            return;
        }
        moveReady = false;
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void SetConfirmReady(bool ready)
    {
        if (!manual)
        {
            DebugConsole.Log(B.ConfirmNotManual);
            return;
        }
        UIImageWidget image = confirmButton != null ? confirmButton.GetComponentInChildren<UIImageWidget>() : null;
        if (image != null)
            image.SetImageName(ready ? B.ConfirmReadyImage : B.ConfirmChooseImage);
    }

    public void ShowResult()
    {
        Time.timeScale = 1f;
        ScreenStack.Instance().OpenAtDepth(B.ResultPopup, -1300, popup => {
            ResultPopup r = popup != null ? popup.GetComponent<ResultPopup>() : null;
            if (r == null)
            {
                // No popup to close: the battle ends here.
                BattleLog.Line(B.NoResultPopup);
                Leave();
                return;
            }
            FillResult(r);
        });
    }

    bool Won()
    {
        bool won = result == 1;
        if (mode == 9 && battleData != null)
        {
            JsonData a = battleData.Find(B.FirstSideMember);
            if (a != null && BattleRead.Text(a.Find(B.FighterName)) != BattleSession.Name())
                won = result != 1;
        }
        return won;
    }

    int RewardSum(string literal, string marker)
    {
        int sum = 0;
        if (resultInfo == null)
            return 0;
        foreach (string list in new[] { B.RewardListA, B.RewardListB, B.RewardListC })
        {
            JsonData l = resultInfo.Find(list);
            for (int i = 0, n = l != null && l.IsArray() ? l.Count() : 0; i < n; ++i)
            {
                string t = BattleRead.Text(l.ItemAt(i));
                if (t != null && t.StartsWith(literal, StringComparison.Ordinal))
                    sum += BattleRead.IntOr(new JsonData(t.Replace(marker, "")), 0);
            }
        }
        return sum;
    }

    int ResultInt(string member) { return resultInfo != null ? BattleRead.IntOr(resultInfo.Find(member), 0) : 0; }

    int RewardAmount(string member)
    {
        JsonData reward = resultInfo != null ? resultInfo.Find(B.RewardMember) : null;
        return reward != null ? BattleRead.IntOr(reward.Find(member), 0) : 0;
    }

    string RewardText(string member)
    {
        JsonData reward = resultInfo != null ? resultInfo.Find(B.RewardMember) : null;
        return (reward != null ? BattleRead.Text(reward.Find(member)) : null) ?? "";
    }

    public void FillResult(ResultPopup popup)
    {
        PlayerData player = BattleSession.Player();
        JsonData tracking = player != null && player.node != null ? player.GetTrackingList() : null;
        if (tracking != null && tracking.Count() == 2 && BattleSession.Get(ProtocolNames.Cards.OwnedExp) < 201)
            vesk_adv_lib.IosHelper.ReportAdEvent(B.ResultAdEvent, player.GetId());
        bool won = Won();
        popup.SetOutcome(won);
        // The popup picks one of its tips at random for the none marker.
        string random = ProtocolNames.Codes.NoneMarker;
        switch (mode)
        {
        case 0:
        case 1:
            {
                popup.ShowFirstNumber(RewardSum(B.RewardA, B.RewardAMarker));
                popup.ShowThirdNumber(RewardSum(B.RewardB, B.RewardBMarker));
                StageResultHint hint = StageResultHint.ForKey(opponentKey, won);
                if (hint.hint)
                    popup.ShowHint(hint.text, ResultInt(B.HintFlag) == 1);
                else
                    popup.ShowTip(hint.text);
                break;
            }
        case 8:
            // Once the territory is open the popup shows the reward texts.
            if (BattleSession.Get(ProtocolNames.Activity.UnlockValue) == 0)
            {
                popup.ShowFirstNumber(RewardAmount(B.RewardA));
                popup.ShowThirdNumber(RewardAmount(B.RewardB));
            }
            else
                popup.SetTexts(RewardText(B.RewardB), RewardText(B.RewardA), RewardText(B.RewardTextC));
            popup.ShowTip(random);
            break;
        case 2:
        case 4:
        case 5:
            popup.ShowFirstNumber(RewardAmount(B.RewardA));
            popup.ShowThirdNumber(RewardAmount(B.RewardB));
            if (mode == 5)
                popup.ShowCount(RewardAmount(B.RewardCount));
            else
                popup.ShowTip(random);
            break;
        case 3:
        case 7:
            popup.ShowFirstNumber(0);
            popup.ShowThirdNumber(0);
            popup.ShowTip(random);
            break;
        case 9:
            {
                JsonData a = battleData != null ? battleData.Find(B.FirstSideMember) : null;
                bool own = a != null && BattleRead.Text(a.Find(B.FighterName)) == BattleSession.Name();
                popup.ShowSecondNumber(resultInfo != null ? BattleRead.IntOr(resultInfo.Find(own ? B.MapScoreA : B.MapScoreB), 0) : 0);
                break;
            }
        case 10:
            BattleLog.Line(B.ResultLogLine + (resultInfo != null ? JsonText.Write(resultInfo) : "null"));
            popup.ShowGrade(ResultInt(B.GradeFirst), ResultInt(B.GradeMember), ResultInt(B.GradeSecond));
            if (resultInfo != null && resultInfo.HasKey(B.HintMember))
                popup.ShowHint(BattleRead.Text(resultInfo.Find(B.HintMember)), ResultInt(B.HintFlag) == 1);
            else
                popup.ShowTip(random);
            break;
        case 11:
            {
                BattleLog.Line(B.ResultLogLine + (resultInfo != null ? JsonText.Write(resultInfo) : "null"));
                int a = RewardAmount(B.RewardA);
                int seconds = ResultInt(B.TimeMember);
                popup.ShowDetails(BattleRead.Decimal(a), BattleRead.Decimal(RewardAmount(B.RewardB)),
                                  seconds == 0 ? random : TimeFormat.FormatSeconds(seconds, B.ResultTimeFormat));
                if (a > 0)
                    BattleSession.AddCurrencyA(a);
                popup.ShowTip(random);
                break;
            }
        default:
            popup.ShowTip(random);
            break;
        }
        popup.SetResultCallback(OnResultClosed);
        // Up and filled now: a scripted run's taps may follow this line.
        Debug.Log(B.ResultShownLine + (won ? "1" : "0"));
    }

    public void OnResultClosed(int code)
    {
        if (code == 0 || code == 1)
            Leave();
    }

    // Leaves the battle screen: the time scale goes back to 1 first, then
    // the normal music, the screen stack, the session flag and the caller's
    // finish callback.
    public void Leave()
    {
        Time.timeScale = 1f;
        if (left)
            return;
        left = true;
        SoundSettings.Instance().PlayMusicAt(B.NormalMusic);
        ScreenStack.Instance().Back(gameObject);
        BattleSession.inBattle = false;
        Resources.UnloadUnusedAssets();
        if (onFinished != null)
            onFinished(result == 1, resultInfo);
        // A guide that waited for the battle's end starts now, unless the
        // finish callback's screen holds it while the result plays out.
        GameFlow.Instance().BattleLeft();
    }

    // The screen goes away without leaving (a scene change when the game
    // restarts, or the stack dropping its screens): the replay's speed, the
    // battle's music and the in-battle flag must not outlive the battle (the
    // normal music comes back as after a leave), and a guide that waited
    // for the battle's end starts as after a leave (after a log-out the flow
    // is reset and starts none). The finish callback is not called: the
    // player never saw the battle's end. A battle that goes with the whole
    // player, as it quits, changes no music.
    void OnDestroy()
    {
        if (left)
            return;
        left = true;
        Time.timeScale = 1f;
        if (!quitting)
            SoundSettings.Instance().PlayMusicAt(B.NormalMusic);
        BattleSession.inBattle = false;
        GameFlow.Instance().BattleLeft();
    }

    // Sent to the active objects before the quitting player destroys them.
    void OnApplicationQuit() { quitting = true; }

    public void OnRestartAnswer(Response response)
    {
        if (response != null && response.IsSuccess())
            StartMode0(ProtocolNames.Codes.RandomTip, null);
        else
        {
            ScreenStack.Instance().ShowTopOnly(gameObject);
            Leave();
        }
    }

    public FightPauseLock GetPauseLock() { return stepPlayer != null ? stepPlayer.GetPauseLock() : null; }

    public int GetMode() { return mode; }
    public bool HasMode() { return mode != 0; }
    public bool HasAnswer() { return result != -1; }
    public bool IsRunning() { return result == 0; }
    public bool IsOver() { return result > 0; }
    public bool IsWon() { return result == 1; }
    public bool IsLost() { return result == 2; }
    public bool IsManual() { return manual; }
    public bool AcceptsInput() { return manual && moveReady; }
}

// What a stage battle's result popup (modes 0 and 1) shows under its
// numbers. The stage table's entry of a key is the progress table's step
// under that key, its steps the step's parts in position order; the
// player's progress on it is the progress book's record of the same key.
// The next step is 1 without progress, else the progress plus 1; a key
// without an entry, progress whose time has passed, or a next step past the
// entry's steps shows a random tip. Otherwise a won battle shows the step's
// hint and a lost one its tip. A step without the text shows a random tip
// and logs a line.
public struct StageResultHint
{
    public bool hint;
    public string text;

    // Where a step without its text is reported (the battle log).
    public static Action<string> log = BattleLog.Line;

    public static StageResultHint Random() { return new StageResultHint { hint = false, text = ProtocolNames.Codes.NoneMarker }; }

    public static StageResultHint Choose(StepDefinition entry, ProgressRecord progress, bool won, long now)
    {
        if (entry == null)
            return Random();
        try
        {
            if (progress != null && progress.IsDueAt(now))
                return Random();
            long next = progress == null ? 1 : (long)progress.GetProgress() + 1;
            if (next > entry.GetPartCount())
                return Random();
            StepPart step = entry.GetPart((int)next - 1);
            if (step == null)
                return Random();
            return won ? new StageResultHint { hint = true, text = step.GetHint() }
                       : new StageResultHint { hint = false, text = step.GetTip() };
        }
        catch (Exception e)
        {
            if (!(e is DataRecordError) && !(e is RecordError))
                throw;
            log(B.StageHintSkipped + e.Message);
            return Random();
        }
    }

    // The entry and progress of the key from the shared progress table and
    // the session's progress book (either may be missing).
    internal static StageResultHint ForKey(string key, bool won)
    {
        if (key == null)
            return Random();
        StepDefinition entry = SharedInstance<ProgressTable>.Instance().FindStep(key);
        PlayerSession session = PlayerSession.Instance();
        ProgressRecord progress = session != null && session.progress != null ? session.progress.GetRecord(key) : null;
        return Choose(entry, progress, won, Common.UnixNow());
    }
}
