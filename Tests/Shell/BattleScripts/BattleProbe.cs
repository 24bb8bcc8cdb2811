using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using B = ProtocolNames.Battle;

// Plays battles on the content kit's battle screen against the game-server
// peer and logs ("BattleProbe <what>") what the screen shows: the card
// states and values after the first log, the completions of its events, the
// two moves of a mode-7 battle, the result popup and the way out; then a
// mode-0 battle whose move answer carries another token, a start the server
// refuses and a mode-8 battle the server plays alone. Screenshots: field.png
// after the first log, result.png with the result popup. The "units" suite
// checks the battle's parts one at a time in the player.
public class BattleProbe : MonoBehaviour
{
    public string suite = "battle";
    // The scripted input's tap frames and points (the "lists" suite): the
    // opponent list's second row, its first row, its challenge control.
    public string taps = "";
    public string points = "";
    ScriptedTaps tapList;

    static void Log(string line) { Console.WriteLine("BattleProbe " + line); }

    static string F(float v) { return v.ToString("0.##", CultureInfo.InvariantCulture); }

    static string I(float v) { return ((int)Math.Round(v)).ToString(CultureInfo.InvariantCulture); }

    void Start()
    {
        tapList = new ScriptedTaps(taps, points);
        StartCoroutine(suite == "units" ? Units() : suite == "lists" ? Lists() : suite == "speed" ? SpeedAcrossStarts() : Run());
    }

    // Holds the frames before a tap the probe is not ready for yet.
    void Update() { tapList.Pace(); }

    // Waits until tap n is in, after logging that the probe is ready for it
    // (once its point has settled) and what the tap's point hits.
    IEnumerator Tap(int n)
    {
        yield return StartCoroutine(tapList.Settle(n));
        Log("ready for tap " + n + " " + tapList.Reach(n) + " hits " + ProbeSteps.HitAt(tapList.X(n), tapList.Y(n)));
        yield return StartCoroutine(tapList.Past(n));
        yield return StartCoroutine(Frames(2));
    }

    // Waits at most the given number of frames until the condition holds.
    static IEnumerator Until(Func<bool> condition, int frames)
    {
        for (int i = 0; i < frames && !condition(); ++i)
            yield return null;
    }

    // Waits at most the given number of frames until the condition holds,
    // each frame stepping the game's clock by 1/rate of a second (times the
    // time scale): a replay whose frames no check reads plays in a fraction
    // of the frames the display's 60 a second would draw.
    static IEnumerator UntilStepped(Func<bool> condition, int frames, int rate)
    {
        Time.captureFramerate = rate;
        for (int i = 0; i < frames && !condition(); ++i)
            yield return null;
        Time.captureFramerate = 0;
    }

    // The event screen waits for the peer unless it is in a poll delay.
    static bool AwaitingPeer(EventBattleScreen screen) { return !(screen.joinPending && screen.pollAttempts == screen.pollsSent + 1); }

    // Waits at most the given number of frames until the condition holds,
    // the game's clock stepping a tenth of a second a frame while the
    // screen sits in a poll delay (the delay's seconds are the game
    // clock's, and the frames drawn in it show nothing new) and as usual
    // while an answer is on its way (those frames last 40 ms longer).
    static IEnumerator UntilAnsweredStepping(Func<bool> condition, EventBattleScreen screen, int frames)
    {
        for (int i = 0; i < frames && !condition(); ++i)
        {
            bool awaiting = AwaitingPeer(screen);
            Time.captureFramerate = awaiting ? 0 : 10;
            if (awaiting)
                System.Threading.Thread.Sleep(40);
            yield return null;
        }
        Time.captureFramerate = 0;
    }

    // A battle the server played alone (its first answer already holds the
    // result) goes to its result popup at the confirm control's tap, as the
    // player may do, rather than after the whole replay: taps the kit's
    // control once the answer is in and waits for the popup.
    IEnumerator SkipToResult(Func<FightController> battle, Action<ResultPopup> shown)
    {
        FightController c = null;
        yield return StartCoroutine(Until(() => (c = battle()) != null && c.HasAnswer(), 900));
        if (c != null && c.IsOver())
            c.confirmButton.gameObject.SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
        ResultPopup popup = null;
        yield return StartCoroutine(Until(() => (popup = NewPopup()) != null, 12000));
        shown(popup);
    }

    static IEnumerator Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            yield return null;
    }

    static void FillTables()
    {
        DataTable.Instance().Fill(JsonText.Parse(
            "[{\"key\": \"101\", \"name\": \"Flame Knight\", \"grade\": 5, \"type\": \"1\"}, {\"key\": \"102\", \"name\": \"Tide Mage\", \"grade\": 3, \"type\": \"3\"}]"));
        ItemTemplateTable.Instance().Fill(JsonText.Parse("[{\"rune_key\": \"201\", \"rune_name\": \"Blade\", \"grade\": 1, \"rune_type\": \"2\"}]"));
    }

    static void SetPlayer(int privilege)
    {
        PlayerSession.Instance().player = new PlayerData(JsonText.Parse(
            "{\"id\": \"1001\", \"name\": \"Ann\", \"level\": 12, \"" + B.PlayerPrivilege + "\": " + privilege + "}"));
    }

    FightController controller;
    bool finishedCalled;
    bool finishedWon;
    readonly Dictionary<int, int> completions = new Dictionary<int, int>();

    void Finished(bool won, JsonData info)
    {
        finishedCalled = true;
        finishedWon = won;
        Log("finished won " + won + " info " + (info != null ? JsonText.Write(info) : "null") + " timeScale " + F(Time.timeScale));
    }

    IEnumerator Open(Action<FightController> start)
    {
        controller = null;
        finishedCalled = false;
        bool opened = false;
        FightController.OpenBattle(c => {
            controller = c;
            opened = true;
            start(c);
        });
        // Until the screen's start ran: a start that is refused at once
        // leaves the screen (the controller is gone then) in the same call.
        yield return StartCoroutine(Until(() => opened, 600));
    }

    // The battle's speed across two starts of the player on one home: the
    // first start taps the kit battle screen's speed button twice (speed 4)
    // and ends as a killed player ends, without the quit that saves the
    // preferences; the second start's battle screen shows the speed saved.
    IEnumerator SpeedAcrossStarts()
    {
        bool first = !PlayerPrefs.HasKey(B.SpeedPrefsKey);
        PlayerSession.Instance().player = new PlayerData(JsonText.Parse("{\"" + B.PlayerPrivilege + "\": 1}"));
        ScreenStack.Instance().Open(B.BattleScreen);
        // Until the screen's step player started and showed its speed button
        // (the screen, opened with no battle, waits behind its overlay for
        // an answer that never comes).
        FightStepPlayer steps = null;
        yield return StartCoroutine(Until(() => (steps = FindObjectOfType(typeof(FightStepPlayer)) as FightStepPlayer) != null && steps.speedImage != null &&
                                                steps.speedImage.transform.parent != null && steps.speedImage.transform.parent.gameObject.activeInHierarchy, 600));
        yield return StartCoroutine(Frames(10));
        if (steps == null || steps.speedImage == null)
        {
            Log("speed: no battle screen with a speed button");
            Application.Quit();
            yield break;
        }
        GameObject button = steps.speedImage.transform.parent.gameObject;
        if (first)
        {
            for (int i = 0; i < 2; ++i)
                button.SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
            Log("speed first start " + steps.speed + " picture " + steps.speedImage.GetImageName());
            Console.Out.Flush();
            System.Diagnostics.Process.GetCurrentProcess().Kill();
            yield break;
        }
        Log("speed second start " + steps.speed + " picture " + steps.speedImage.GetImageName() + " button " + button.activeSelf + " timeScale " +
            F(Time.timeScale));
        Application.Quit();
    }

    static void SetPlayerValue(string member, int value) { RecordRead.SetInt(PlayerSession.Instance().GetPlayer().node, member, value); }

    static string CardLine(Fighter.Card c)
    {
        return c.GetKey() + " " + (int)c.state + " hp " + c.health + " gauge " + c.gauge + " wait " + c.waitCount;
    }

    void LogSides()
    {
        foreach (Fighter side in new[] { controller.firstFighter, controller.secondFighter })
        {
            List<string> keys = new List<string>(side.cards.Keys);
            keys.Sort(StringComparer.Ordinal);
            foreach (string k in keys)
                Log("card " + CardLine(side.cards[k]));
            Log("side " + BattleRead.Text(side.info.Find(B.FighterName)) + " health " + side.health + " bar " + side.healthBar.GetValue() +
                " hand " + side.handRow.Count + " play " + side.playRow.Count + " discard " + side.discardPile.Count + " scroll " + side.scroll);
        }
    }

    // A card view on its way to its slot, its tween a little way in.
    static FightCard MovingCard()
    {
        foreach (FightCard view in FindObjectsOfType(typeof(FightCard)))
            if (view.mover != null && view.mover.enabled && view.mover.Progress > 0.1f && view.mover.Progress < 0.5f &&
                (view.mover.toValue - view.mover.fromValue).magnitude > 150f)
                return view;
        return null;
    }

    static Effect LiveEffect(string name)
    {
        foreach (Effect e in FindObjectsOfType(typeof(Effect)))
            if (e.name == name && e.alive)
                return e;
        return null;
    }

    // The first log as it plays at speed 4: a card on its way to its slot in
    // two screenshots a frame apart (move1.png, move2.png), the damage
    // number rising over its card with its burst of sparks (effects.png),
    // and an attack's flash stepping through its frames while it shakes and
    // the hit card jolts.
    IEnumerator WatchFirstLog()
    {
        FightCard moving = null;
        yield return StartCoroutine(Until(() => (moving = MovingCard()) != null, 3000));
        if (moving == null)
            Log("moving none");
        else
        {
            LogRect("move1", moving.GetMoverTransform(), 84, 112);
            Application.CaptureScreenshot("move1.png");
            yield return null;
            LogRect("move2", moving.GetMoverTransform(), 84, 112);
            Application.CaptureScreenshot("move2.png");
        }
        NumberEffect number = null;
        yield return StartCoroutine(Until(() => {
            Fighter.Card b1 = controller.secondFighter.FindCard("b_c1");
            number = b1 != null && b1.playView != null ? b1.playView.GetComponentInChildren<NumberEffect>() : null;
            return number != null;
        }, 6000));
        if (number == null)
            Log("number none");
        else
        {
            float low = number.numberLabel.transform.localPosition.y;
            yield return null;
            yield return null;
            ParticleSystem sparks = number.GetComponentInChildren<ParticleSystem>();
            Log("number " + number.numberLabel.Text + " rises " + (number.numberLabel.transform.localPosition.y > low) + " sparks " +
                (sparks != null ? sparks.particleCount + " playing " + sparks.isPlaying : "none"));
            Fighter.Card b1 = controller.secondFighter.FindCard("b_c1");
            LogRect("rivalplay", b1.playView.transform, 84, 112);
            LogRect("sparks", b1.playView.transform, 300, 300);
            Application.CaptureScreenshot("effects.png");
        }
        Effect hit = null;
        yield return StartCoroutine(Until(() => (hit = LiveEffect(B.AttackEffectA)) != null, 6000));
        if (hit == null)
        {
            Log("flash none");
            yield break;
        }
        UIImageFlipbook flash = hit.GetComponentInChildren<UIImageFlipbook>();
        ShakeEffect shake = hit.GetComponentInChildren<ShakeEffect>();
        // The card the flash stands on jolts when the hit lands.
        FightCard target = null;
        for (Transform t = hit.transform; t != null && target == null; t = t.parent)
            target = t.GetComponent<FightCard>();
        Animation jolt = target != null ? target.GetComponent<Animation>() : null;
        int first = flash != null ? flash.FrameIndex : -1, last = first, lastAt = 0;
        bool shook = false, jolted = false;
        for (int i = 0; i < 12 && hit != null; ++i)
        {
            yield return null;
            shook |= shake != null && shake.remaining >= 0 && shake.remaining < 50;
            jolted |= jolt != null && jolt.isPlaying && target.GetMoverTransform().GetChild(0).localPosition.x != 0f;
            if (flash != null && flash.FrameIndex > last)
            {
                last = flash.FrameIndex;
                lastAt = i + 1;
            }
        }
        Log("flash frames " + first + " to " + last + " of " + (flash != null ? flash.FrameCount : 0) + " in " + lastAt + " shook " + shook + " jolted " + jolted);
        // The shake over its whole time, sampled each frame while the hit
        // lives: a step a frame, every offset diagonal, at rest at its base
        // after the last step, and the hit still there when it comes.
        if (shake == null)
        {
            Log("shake sampled none");
            yield break;
        }
        Transform shaken = shake.target;
        int steps = 0, moved = 0, frames = 0, lastRemaining = shake.remaining;
        bool diagonal = true;
        while (hit != null && shake != null && shake.remaining > 0 && frames < 240)
        {
            yield return null;
            ++frames;
            if (hit == null || shake == null)
                break;
            if (shake.remaining != lastRemaining)
                ++steps;
            lastRemaining = shake.remaining;
            Vector3 d = shaken.position - shake.basePosition;
            if (d != Vector3.zero)
                ++moved;
            // Float sums of a base and an offset differ per axis in their
            // last bits.
            diagonal &= Mathf.Abs(d.x - d.y) < 1e-4f && Mathf.Abs(d.y - d.z) < 1e-4f;
        }
        bool alive = hit != null && shake != null;
        Log("shake sampled to " + (alive ? shake.remaining.ToString() : "gone") + " steps " + (steps + 12 >= 50) + " moved " + (moved > 30) +
            " diagonal " + diagonal + " at rest " + (alive && shaken.position == shake.basePosition) + " hit alive " + alive +
            " sparks over " + (alive && hit.particles != null && hit.particles.particleCount == 0) + " flash " +
            (alive && flash != null ? (flash.IsPlaying() ? "playing" : "ends on " + flash.GetComponent<UIImageWidget>().GetImageName()) : "none"));
    }

    static Camera UICameraOf()
    {
        UICamera ui = ScreenStack.Instance().uiCamera;
        return ui != null ? ui.GetComponent<Camera>() : null;
    }

    // The shown keyed labels under a transform, each as "node=text", in
    // their order in the hierarchy.
    static string Captions(Transform root)
    {
        List<string> shown = new List<string>();
        if (root != null)
            foreach (GameTextLabel label in root.GetComponentsInChildren<GameTextLabel>(false))
                if (!string.IsNullOrEmpty(label.GetTextKey()))
                    shown.Add(label.gameObject.name + "=" + label.GetText());
        return string.Join(",", shown.ToArray());
    }

    // A view's rectangle on the screen (top-left origin), from its back's size.
    static void LogRect(string name, Transform t, float w, float h)
    {
        Camera camera = UICameraOf();
        if (camera == null || t == null)
        {
            Log("rect " + name + " none");
            return;
        }
        Vector3 a = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(-w / 2, h / 2, 0f)));
        Vector3 b = camera.WorldToScreenPoint(t.TransformPoint(new Vector3(w / 2, -h / 2, 0f)));
        Log("rect " + name + " " + I(a.x) + " " + I(Screen.height - a.y) + " " + I(b.x) + " " + I(Screen.height - b.y));
    }

    IEnumerator Run()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null, 1200));
        FillTables();
        SetPlayer(1);
        PlayerPrefsFlag.SetBattleSpeed(4);
        List<string> guide = new List<string>();
        BattleGuide.hook = (trigger, target) => guide.Add(trigger + (target != null ? "+lock" : ""));
        FightEventExecutor.eventCompleted = e => {
            FightEventExecutor x = controller != null ? controller.GetComponent<FightEventExecutor>() : null;
            int serial = x != null ? x.serial : -1;
            int n;
            completions.TryGetValue(serial, out n);
            completions[serial] = n + 1;
        };

        // Mode 7: the first log, two moves, the result popup, the way out.
        yield return StartCoroutine(Open(c => c.StartMode7(Finished, "opp-7", true)));
        if (controller == null)
        {
            Log("no battle screen");
            Application.Quit();
            yield break;
        }
        Log("opened mode " + controller.GetMode() + " waiting " + ScreenStack.Instance().IsTransitionRunning());
        yield return StartCoroutine(Until(() => controller.HasAnswer(), 900));
        FightStepPlayer player = controller.GetComponent<FightStepPlayer>();
        Log("answer result " + controller.result + " token " + controller.battleToken + " speed " + player.speed + " timeScale " + F(Time.timeScale));
        Coroutine watch = StartCoroutine(WatchFirstLog());
        yield return StartCoroutine(Until(() => controller.moveReady, 12000));
        yield return watch;
        FightEventExecutor executor = controller.GetComponent<FightEventExecutor>();
        int twice = 0;
        foreach (KeyValuePair<int, int> p in completions)
            if (p.Value != 1)
                ++twice;
        Log("first log done " + controller.moveReady + " events " + executor.serial + " completed " + executor.completedEvents + " twice " + twice +
            " pending " + executor.pending + " logs " + controller.finishedLogs);
        LogSides();
        Fighter me = controller.firstFighter, rival = controller.secondFighter;
        Fighter.Card a1 = me.FindCard("a_c1"), a3 = me.FindCard("a_c3"), b1 = rival.FindCard("b_c1");
        Log("markers a_c1 " + string.Join(",", Keys(a1.playView.effects)) + " a_c3 " + string.Join(",", Keys(a3.playView.effects)));
        Log("gear " + me.FindGear("a_gear1").icon.iconImage.GetImageName() + " rival gear " + rival.FindGear("b_gear1").icon.iconImage.GetImageName());
        Log("guide " + string.Join(" ", guide.ToArray()));
        Fighter.Card a8 = me.FindCard("a_c8");
        Log("ready a_c8 " + a8.IsReady() + " accepts " + controller.AcceptsInput() + " confirm " + controller.IsButtonEnabled(controller.confirmButton));
        LogRect("hand", a8.handView.transform, 84, 112);
        LogRect("play", a1.playView.transform, 84, 112);
        LogRect("rivalplay", b1.playView.transform, 84, 112);
        // What tells the figures apart: the captions of a hand card's and a
        // play card's figures, the turn number's and the status picture's,
        // and the two portraits on their circle round the turn number.
        Log("captions hand " + Captions(a8.handView.transform));
        Log("captions play " + Captions(a1.playView.transform));
        Log("captions field " + Captions(controller.transform.Find("TurnCaption")) + "|" + Captions(controller.transform.Find("StatusCaption")));
        LogRect("turncaption", controller.transform.Find("TurnCaption"), 60f / 18f, 20f / 18f);
        LogRect("portraitA", player.portraitA.transform, 1, 1);
        LogRect("portraitB", player.portraitB.transform, 1, 1);
        Application.CaptureScreenshot("field.png");
        yield return StartCoroutine(Frames(3));
        // A tap on the opponent's card or a gear icon opens the detail popup
        // and the replay waits while it shows; each popup's close button
        // unlocks once, so the replay goes on after the last one.
        b1.playView.gameObject.SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
        me.FindGear("a_gear1").icon.gameObject.SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
        yield return StartCoroutine(Until(() => FindObjectsOfType(typeof(ItemInfoPopup)).Length >= 2, 600));
        Log("detail tap paused " + player.IsPaused() + " lock " + player.GetPauseLock().count + " popups " + FindObjectsOfType(typeof(ItemInfoPopup)).Length);
        // The shown popup is the front of the stack's queue: its close button
        // is pressed twice (a repeated tap unlocks nothing more), then the
        // next popup comes to the front.
        for (int i = 0; i < 2 && ScreenStack.Instance().popupQueue.Count > 0; ++i)
        {
            ItemInfoPopup shown = ScreenStack.Instance().popupQueue.Peek().GetComponentInChildren<ItemInfoPopup>();
            Log("detail front lock " + player.GetPauseLock().count + " " + (shown != null));
            if (shown == null)
                break;
            shown.OnButtonB();
            shown.OnButtonB();
            yield return StartCoroutine(Frames(3));
        }
        yield return StartCoroutine(Frames(10));
        Log("detail closed paused " + player.IsPaused() + " lock " + player.GetPauseLock().count);

        // Move 1: a tap on the ready hand card chooses it, then the confirm
        // control sends it.
        Log("tap kind " + (int)a8.handView.displayKind + " owner " + (a8.owner == me) + " interactive " + me.interactive + " battle " + (me.battle == controller) + " null " + (me.battle == null) + " name " + (me.nameLabel != null) +
            " view card " + (a8.handView.card == a8));
        // The taps reach the card and the confirm control the way the UI
        // camera sends them: a click message to the tapped object.
        a8.handView.gameObject.SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
        yield return StartCoroutine(Until(() => a8.playView != null && me.HasSelection(), 300));
        Log("chosen " + me.SelectedKeys() + " state " + (int)a8.state);
        yield return StartCoroutine(Frames(30));
        controller.confirmButton.gameObject.SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
        yield return StartCoroutine(Until(() => !controller.moveReady, 60));
        yield return StartCoroutine(UntilStepped(() => controller.moveReady, 6000, 20));
        Log("move 1 done answers " + controller.answers + " a_c8 " + CardLine(a8) + " rival health " + rival.health);
        Fighter.Card a9 = me.FindCard("a_c9");
        a9.handView.OnClick();
        yield return StartCoroutine(Until(() => a9.playView != null && me.HasSelection(), 300));
        yield return StartCoroutine(Frames(30));
        controller.OnConfirm();
        ResultPopup popup = null;
        yield return StartCoroutine(UntilStepped(() => (popup = NewPopup()) != null, 6000, 20));
        Log("result " + controller.result + " won " + controller.IsWon() + " popup " + (popup != null) + " timeScale " + F(Time.timeScale) +
            " a_c9 " + CardLine(a9) + " rival health " + rival.health + " own health " + me.health);
        yield return StartCoroutine(Frames(10));
        if (popup != null)
        {
            LogRect("popup", popup.transform, 500, 600);
            // A field card's picture that lies under the popup's panel.
            LogRect("covered", rival.FindCard("b_c2").playView.picture.transform, 1, 1);
            // The outcome's picture (the win's gold star).
            LogRect("picture", popup.picture.transform, 0.6f, 0.6f);
            Log("popup numbers " + popup.firstNumberLabel.Text + " " + popup.thirdNumberLabel.Text + " outcome " + popup.outcomeImage.GetImageName());
            Log("popup tip [" + popup.tipLabel.GetText() + "]");
        }
        Application.CaptureScreenshot("result.png");
        yield return StartCoroutine(Frames(3));
        if (popup != null)
            popup.Close(false);
        yield return StartCoroutine(Until(() => finishedCalled, 300));
        Log("left " + controller.left + " in battle " + BattleSession.inBattle);
        yield return StartCoroutine(Frames(30));

        // Mode 0: the move's answer carries another token; the battle is
        // left, with the previous answer's result data and won false.
        yield return StartCoroutine(Open(c => c.StartMode0("opp-0", Finished)));
        yield return StartCoroutine(UntilStepped(() => controller.moveReady, 12000, 20));
        controller.GetComponent<FightStepPlayer>().SetSpeed(4);
        Log("mode 0 ready " + controller.moveReady + " timeScale " + F(Time.timeScale));
        controller.OnAuto();
        yield return StartCoroutine(Until(() => finishedCalled, 600));
        Log("mode 0 left " + controller.left + " won " + finishedWon + " timeScale " + F(Time.timeScale));
        yield return StartCoroutine(Frames(30));

        // A start the server refuses leaves at once.
        Time.timeScale = 3f;
        yield return StartCoroutine(Open(c => c.StartStageFight("stage-1", Finished)));
        yield return StartCoroutine(Until(() => finishedCalled, 600));
        Log("failed start left " + controller.left + " answers " + controller.answers + " timeScale " + F(Time.timeScale));
        yield return StartCoroutine(Frames(30));

        // Mode 8: the server plays the whole battle; its log ends in the
        // result popup. With the territory open the popup shows the reward
        // texts in place of the numbers.
        BattleSession.Set(ProtocolNames.Activity.UnlockValue, 1);
        yield return StartCoroutine(Open(c => c.StartMode8(Finished, "rank-8")));
        popup = null;
        yield return StartCoroutine(SkipToResult(() => controller, p => popup = p));
        Log("mode 8 result " + controller.result + " popup " + (popup != null) + " confirm " + controller.IsButtonEnabled(controller.confirmButton));
        if (popup != null)
            Log("mode 8 texts " + popup.textLabelA.Text + "|" + popup.textLabelB.Text + "|" + popup.textLabelC.Text +
                " shown " + popup.sectionC.activeSelf + " numbers " + popup.sectionA.activeSelf);
        BattleSession.Set(ProtocolNames.Activity.UnlockValue, 0);
        if (popup != null)
            popup.Close(false);
        yield return StartCoroutine(Until(() => finishedCalled, 300));
        Log("mode 8 left " + controller.left + " won " + finishedWon);
        yield return StartCoroutine(Frames(30));

        // A record's battle: a path that is no battle path of the registry
        // is refused and the screen left; a registry path is sent.
        yield return StartCoroutine(Open(c => c.StartMode3("/api/../../admin/reset", Finished)));
        yield return StartCoroutine(Until(() => finishedCalled, 300));
        Log("mode 3 forged left " + controller.left + " answers " + controller.answers + " timeScale " + F(Time.timeScale));
        yield return StartCoroutine(Frames(30));
        yield return StartCoroutine(Open(c => c.StartMode3(ProtocolNames.Paths.BattleReplay, Finished)));
        ResultPopup replayPopup = null;
        yield return StartCoroutine(SkipToResult(() => controller, p => replayPopup = p));
        if (replayPopup != null)
            replayPopup.Close(false);
        yield return StartCoroutine(Until(() => finishedCalled, 600));
        Log("mode 3 replay left " + controller.left);
        yield return StartCoroutine(Frames(30));

        // Leaving mid-move: the battle is left in the frame a play-row card
        // ends a move the replay still waits for, so the move's handlers and
        // the replay's delayed re-run come after the screen has gone.
        yield return StartCoroutine(Open(c => c.StartMode7(Finished, "opp-7", true)));
        FightCard moving = null;
        int movingEvent = 0;
        yield return StartCoroutine(UntilStepped(() => controller == null || controller.moveReady || (moving = PendingPlayMove(out movingEvent)) != null, 12000, 20));
        bool midMove = moving != null;
        if (midMove)
        {
            FightController leaving = controller;
            moving.AddMoveFinished(() => leaving.Leave());
            // A chosen card's arrival handler, as a tapped hand card leaves
            // on its play view: it runs after the leave destroyed the view.
            moving.AddMoveFinished(moving.OnArrived);
            Log("leaving mid-move event " + movingEvent);
            yield return StartCoroutine(Frames(30));
        }
        Log("left mid-move " + midMove + " left " + (controller == null) + " in battle " + BattleSession.inBattle);
        Log("done");
        Application.Quit();
    }

    // A play-row view whose move the current play or discard event of the
    // replay waits for, with the event's type; none otherwise.
    FightCard PendingPlayMove(out int type)
    {
        type = 0;
        FightEventExecutor x = controller.GetComponent<FightEventExecutor>();
        if (x == null || x.completed || x.pending < 1)
            return null;
        type = x.GetEventType();
        // The play event scrolls the row before the played card has a view
        // there: the moves of the row end in one frame, and the last of
        // their handlers re-runs the event on a later frame.
        Fighter.Card actor = type == 1002 ? SideCard(x.GetActorKey()) : null;
        if (actor == null || actor.playView != null)
            return null;
        foreach (Fighter side in new[] { controller.firstFighter, controller.secondFighter })
            foreach (Fighter.Card card in side.playRow)
                if (card != null && card.playView != null && card.playView.onMoveFinished.Count > 0)
                    return card.playView;
        return null;
    }

    Fighter.Card SideCard(string key)
    {
        Fighter.Card card = controller.firstFighter.FindCard(key);
        return card != null ? card : controller.secondFighter.FindCard(key);
    }

    static string[] Keys(Dictionary<int, Effect> effects)
    {
        List<string> keys = new List<string>();
        foreach (int k in effects.Keys)
            keys.Add(k.ToString(CultureInfo.InvariantCulture));
        keys.Sort(StringComparer.Ordinal);
        return keys.ToArray();
    }

    readonly HashSet<ResultPopup> closedPopups = new HashSet<ResultPopup>();

    // A result popup this probe has not closed yet.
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

    static string Faces(GameObject[] faces)
    {
        string line = "";
        foreach (GameObject o in faces)
            line += o != null && o.activeSelf ? "1" : "0";
        return line;
    }

    static string RowLine(OpponentListItem item)
    {
        return item.nameLabel.Text + " " + item.levelLabel.Text + " " + item.rateLabel.Text + " " + item.totalLabel.Text + " " + item.numberLabel.Text +
               " marker " + item.marker.gameObject.activeSelf + " " + item.background.GetImageName();
    }

    // The opponent list screen of the kit against the peer: its rows, a
    // battle against the selected opponent, and the list again afterwards.
    IEnumerator Lists()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null, 1200));
        FillTables();
        SetPlayer(0);
        ScreenStack.Instance().Open(B.OpponentScreen);
        OpponentListScreen screen = null;
        yield return StartCoroutine(Until(() => (screen = FindObjectOfType(typeof(OpponentListScreen)) as OpponentListScreen) != null &&
                                                screen.items != null && screen.items.Length > 0, 900));
        if (screen == null || screen.items == null)
        {
            Log("no opponent list");
            Application.Quit();
            yield break;
        }
        yield return StartCoroutine(Frames(20));
        foreach (GameObject row in screen.items)
            Log("opponent " + row.name + " " + RowLine(row.GetComponent<OpponentListItem>()));
        Log("opponent selected " + (screen.selected == screen.items[0].GetComponent<OpponentListItem>()));
        LogRect("opponent0", screen.items[0].transform, 600, 100);
        LogRect("opponent1", screen.items[1].transform, 600, 100);
        Application.CaptureScreenshot("opponents.png");
        yield return StartCoroutine(Frames(3));

        // Taps: the second row takes the selection, the first takes it back,
        // and the challenge control starts the battle against it.
        if (tapList.Count == 3)
        {
            yield return StartCoroutine(Tap(0));
            Log("tapped second row selected " + (screen.selected != null ? screen.selected.nameLabel.Text : "none"));
            yield return StartCoroutine(Tap(1));
            Log("tapped first row selected " + (screen.selected != null ? screen.selected.nameLabel.Text : "none"));
            yield return StartCoroutine(Tap(2));
        }
        else
            screen.OnChallenge();
        // The battle's replays are not what this run reads: they play on a
        // clock stepped six times as far a frame.
        FightController battle = null;
        yield return StartCoroutine(UntilStepped(() => (battle = FindObjectOfType(typeof(FightController)) as FightController) != null && battle.moveReady, 12000, 10));
        Log("opponent battle mode " + (battle != null ? battle.GetMode() : -1));
        for (int move = 0; move < 2 && battle != null; ++move)
        {
            battle.OnConfirm();
            yield return StartCoroutine(Until(() => !battle.moveReady, 60));
            yield return StartCoroutine(UntilStepped(() => battle.moveReady || battle.IsOver(), 6000, 10));
        }
        ResultPopup popup = null;
        yield return StartCoroutine(UntilStepped(() => (popup = NewPopup()) != null, 6000, 10));
        int notices = NoticeQueue.Count;
        if (popup != null)
            popup.Close(false);
        yield return StartCoroutine(Until(() => screen.items != null && screen.items.Length == 3 &&
                                                screen.items[0].GetComponent<OpponentListItem>().totalLabel.Text == "5", 900));
        yield return StartCoroutine(Frames(10));
        Log("opponent after battle " + RowLine(screen.items[0].GetComponent<OpponentListItem>()) + " top " + ScreenStack.Instance().Top().name +
            " notices before " + notices);

        // The battle records: trends and markers; a record's replay plays
        // the server's battle; a record whose path is no battle path of the
        // registry opens nothing on the server.
        ScreenStack.Instance().Open(B.RecordScreen);
        BattleRecordScreen records = null;
        yield return StartCoroutine(Until(() => (records = FindObjectOfType(typeof(BattleRecordScreen)) as BattleRecordScreen) != null &&
                                                records.items != null && records.items.Length > 0, 900));
        yield return StartCoroutine(Frames(10));
        foreach (BattleRecordItem item in records.items)
            Log("record " + item.nameLabel.Text + " " + item.levelLabel.Text + " " + item.trendImage.GetImageName() + " [" + item.trendLabel.Text +
                "] marker " + item.markerImage.GetImageName() + " time set " + (item.timeLabel.Text.Length > 0));
        records.items[0].OnChallenge();
        popup = null;
        yield return StartCoroutine(SkipToResult(() => FindObjectOfType(typeof(FightController)) as FightController, p => popup = p));
        FightController replay = FindObjectOfType(typeof(FightController)) as FightController;
        Log("record replay mode " + (replay != null ? replay.GetMode() : -1) + " result " + (replay != null ? replay.result : -1) + " popup " + (popup != null));
        if (popup != null)
            popup.Close(false);
        yield return StartCoroutine(Until(() => ScreenStack.Instance().Top().name == "records", 600));
        yield return StartCoroutine(Frames(30));
        // Until the battle screen it opened refused the path (the game's
        // log line says so) and the records are back on top, 120 frames at
        // most.
        bool refused = false;
        Application.RegisterLogCallback((text, trace, type) => refused |= text.StartsWith(B.RefusedPath, StringComparison.Ordinal));
        records.items[2].OnChallenge();
        yield return StartCoroutine(Until(() => refused && ScreenStack.Instance().Top().name == "records" && !ScreenStack.Instance().IsTransitionRunning(), 120));
        Application.RegisterLogCallback(null);
        yield return StartCoroutine(Frames(10));
        Log("record forged top " + ScreenStack.Instance().Top().name + " timeScale " + F(Time.timeScale));

        // The event battle: the state, a join whose queue is ready at the
        // second poll, the event fight (the opponent's health concealed) and
        // the state again, with the progress the fight took.
        // The event's reward icons show card templates with their cost.
        DataTable.Instance().Fill(JsonText.Parse(
            "[{\"key\": \"101\", \"name\": \"Flame Knight\", \"grade\": 5, \"type\": \"1\", \"" + ProtocolNames.CardTemplate.M16 + "\": 4}, " +
            "{\"key\": \"102\", \"name\": \"Tide Mage\", \"grade\": 3, \"type\": \"3\", \"" + ProtocolNames.CardTemplate.M16 + "\": 2}]"));
        ScreenStack.Instance().Open(B.EventBattleScreenPath);
        EventBattleScreen ev = null;
        yield return StartCoroutine(Until(() => (ev = FindObjectOfType(typeof(EventBattleScreen)) as EventBattleScreen) != null &&
                                                ev.progressMaximum > 0, 900));
        Log("event state " + ev.progressLabel.Text + " standing " + ev.standingLabel.Text + " bar " + I(ev.progressBar.localScale.x) + " states " +
            ev.noProgressState.activeSelf + " " + ev.unusedState.activeSelf + " " + ev.progressState.activeSelf + " clocks " +
            ev.eventCountdown.GetSeconds() + " " + ev.waitCountdown.GetSeconds());
        // The queue's poll delay (ten seconds; the units run waits it out) is
        // one second here: the road, not the wait, is what this run shows.
        ev.pollDelay = 1f;
        float joined = Time.time;
        ev.OnJoinPressed();
        FightController fight = null;
        yield return StartCoroutine(Until(() => (fight = FindObjectOfType(typeof(FightController)) as FightController) != null && fight.HasAnswer(), 60 * 40));
        Log("event fight mode " + (fight != null ? fight.GetMode() : -1) + " after polls " + ev.pollsSent + " in " + I(Time.time - joined) + " s rival bar " +
            (fight != null ? fight.secondFighter.healthBar.label.Text + " concealed " + fight.secondFighter.healthBar.concealed : "-"));
        popup = null;
        yield return StartCoroutine(SkipToResult(() => fight, p => popup = p));
        Log("event popup " + (popup != null));
        if (popup != null)
            popup.Close(false);
        yield return StartCoroutine(Until(() => ev == null || ev.progressBar == null ||
                                                (ScreenStack.Instance().Top().name == "event_battle" && ev.progressLabel.Text == "600/1000"), 900));
        if (ev == null || ev.progressBar == null)
        {
            // A failed state request (an error dialog) takes the screen down:
            // the run ends here rather than at the frame cap.
            Log("event screen gone after the fight");
            Application.Quit();
            yield break;
        }
        Log("event after fight " + ev.progressLabel.Text + " bar " + I(ev.progressBar.localScale.x) + " pending " + ev.joinPending);

        // The event screen as the kit builds it: the main reward and the
        // event's reward icons from the state, the rewards tab shown; a tap
        // on the ranking tab shows the ranking page, whose opener opens the
        // event's ranking screen; its back control returns.
        Log("event icons main " + ev.mainReward.cardId + " " + ev.mainReward.number + " icons " + ev.rewardIcons.Length + " " +
            ev.rewardIcons[0].cardId + " " + ev.rewardIcons[1].cardId + " pictures " + (ev.rewardIcons[0].picture.GetTexture() != null) + " " +
            (ev.rewardIcons[1].picture.GetTexture() != null) + " pages " + Faces(ev.firstFaces) + " " + Faces(ev.secondFaces));
        // The overlays still queued over the screen (the fight's reward
        // notice, a result popup behind it) are closed first: they cover
        // the tabs.
        string overlaysClosed = "";
        while (ScreenStack.Instance().popupQueue.Count > 0 && overlaysClosed.Length < 5)
        {
            GameObject front = ScreenStack.Instance().popupQueue.Peek();
            PrefabFactory notice = front.GetComponent<PrefabFactory>();
            ResultPopup result = front.GetComponentInChildren<ResultPopup>();
            if (notice != null)
                notice.Confirm();
            else if (result != null)
                result.Close(false);
            else
                break;
            overlaysClosed += notice != null ? "N" : "R";
            yield return StartCoroutine(Frames(2));
        }
        Log("event overlays closed " + overlaysClosed);
        Transform tabRewards = ev.transform.Find("TabRewards"), tabRanking = ev.transform.Find("TabRanking");
        LogRect("eventicon0", ev.rewardIcons[0].transform, 80, 80);
        LogRect("eventicon1", ev.rewardIcons[1].transform, 80, 80);
        LogRect("tabrewards", tabRewards, 200, 50);
        LogRect("tabranking", tabRanking, 200, 50);
        Application.CaptureScreenshot("event_rewards.png");
        yield return StartCoroutine(Frames(3));
        tabRanking.gameObject.SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
        yield return StartCoroutine(Frames(3));
        Log("event ranking tab pages " + Faces(ev.firstFaces) + " " + Faces(ev.secondFaces) + " marks " + ev.firstTab.activeSelf + " " + ev.secondTab.activeSelf);
        Application.CaptureScreenshot("event_ranking_tab.png");
        yield return StartCoroutine(Frames(3));
        ev.transform.Find("RankingPage").gameObject.SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
        RankingScreen rankingScreen = null;
        yield return StartCoroutine(Until(() => (rankingScreen = FindObjectOfType(typeof(RankingScreen)) as RankingScreen) != null &&
                                                rankingScreen.rowContainer.transform.childCount == 2, 900));
        yield return StartCoroutine(Frames(3));
        if (rankingScreen != null)
        {
            Transform rankRows = rankingScreen.rowContainer.transform;
            RankingRow top = rankRows.GetChild(0).GetComponent<RankingRow>();
            Log("event ranking " + ScreenStack.Instance().Top().name + " rows " + rankRows.childCount + " " + top.rankLabel.Text + " " + top.nameLabel.Text + " " +
                top.levelLabel.Text + " " + top.scoreLabel.Text + " picture " + (top.picture.GetTexture() != null) + " standing " + rankingScreen.standing +
                " own " + rankingScreen.storedStart);
            LogRect("rankrow0", rankRows.GetChild(0), 600, 64);
            Application.CaptureScreenshot("event_ranking.png");
            yield return StartCoroutine(Frames(3));
            // The rewards control opens the event's reward lists with the
            // standing handed over; its back control returns to the ranking.
            rankingScreen.transform.Find("Rewards").gameObject.SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
            RewardListPopup rewards = null;
            yield return StartCoroutine(Until(() => (rewards = FindObjectOfType(typeof(RewardListPopup)) as RewardListPopup) != null &&
                                                    rewards.container.transform.childCount > 0, 900));
            yield return StartCoroutine(Frames(3));
            if (rewards != null)
            {
                Transform entries = rewards.container.transform;
                string shown = "";
                for (int i = 0; i < entries.childCount; ++i)
                {
                    RewardEntry e = entries.GetChild(i).GetComponent<RewardEntry>();
                    shown += " " + e.nameLabel.Text + "|" + e.countLabel.Text + "|" + e.frameImage.GetImageName();
                }
                Log("event rewards " + ScreenStack.Instance().Top().name + " standing " + rewards.standingLabel.Text + " entries " + entries.childCount + shown);
                LogRect("rewardrange0", entries.GetChild(entries.childCount - 2), 600, 72);
                Application.CaptureScreenshot("event_rewards_list.png");
                yield return StartCoroutine(Frames(3));
                rewards.transform.Find("Back").gameObject.SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
                yield return StartCoroutine(Until(() => ScreenStack.Instance().Top().name == "event_ranking", 300));
                yield return StartCoroutine(Frames(3));
            }
            Log("event rewards back top " + ScreenStack.Instance().Top().name + " waiting " + ScreenStack.Instance().IsTransitionRunning());
            rankingScreen.transform.Find("Back").gameObject.SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
            yield return StartCoroutine(Until(() => ScreenStack.Instance().Top().name == "event_battle", 300));
        }
        Log("event ranking back top " + ScreenStack.Instance().Top().name);

        // The ranking list of the kit: ten recycled rows over twelve
        // entries, the first selected; a tap selects the second.
        ScreenStack.Instance().Open(B.RankingListScreenPath);
        RankingListScreen rankingList = null;
        yield return StartCoroutine(Until(() => (rankingList = FindObjectOfType(typeof(RankingListScreen)) as RankingListScreen) != null &&
                                                rankingList.rows.Count == 10, 900));
        yield return StartCoroutine(Frames(3));
        if (rankingList != null)
        {
            int listShown = 0;
            foreach (RankingListScreen.Row r in rankingList.rows)
                listShown += r.rowObject.activeSelf ? 1 : 0;
            PlayerEntryItem second = rankingList.rows[1].rowObject.GetComponent<PlayerEntryItem>();
            second.gameObject.SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
            yield return StartCoroutine(Frames(3));
            PlayerEntryItem firstItem = rankingList.rows[0].rowObject.GetComponent<PlayerEntryItem>();
            Log("ranking list " + ScreenStack.Instance().Top().name + " rows " + rankingList.rows.Count + " shown " + listShown + " " +
                firstItem.nameLabel.Text + " " + firstItem.rateLabel.Text + " selected " + rankingList.selectedId + " images " +
                firstItem.background.GetImageName() + " " + second.background.GetImageName() + " clip " + (rankingList.panel != null));
            LogRect("rankinglist0", rankingList.rows[0].rowObject.transform, 600, 100);
            LogRect("rankinglist1", rankingList.rows[1].rowObject.transform, 600, 100);
            Application.CaptureScreenshot("ranking_list.png");
            yield return StartCoroutine(Frames(3));
            rankingList.transform.Find("Back").gameObject.SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
            yield return StartCoroutine(Until(() => ScreenStack.Instance().Top().name == "event_battle", 300));
        }
        Log("ranking list back top " + ScreenStack.Instance().Top().name);

        // The timed challenge: a mode-8 battle against the selected entry
        // starts the 600 s cooldown and uses one challenge; the player record
        // takes the result's values; one challenge bought.
        BattleSession.Set(B.ChallengeCount, 3);
        // The coins (50) and the gems (100) the record holds: the battle's
        // coins join the first, a bought challenge's price leaves the second.
        SetPlayerValue(ProtocolNames.Screens.Coins, 50);
        SetPlayerValue(ProtocolNames.Player.Currency, 100);
        ScreenStack.Instance().Open(B.ChallengeScreenPath);
        TimedChallengeScreen ch = null;
        yield return StartCoroutine(Until(() => (ch = FindObjectOfType(typeof(TimedChallengeScreen)) as TimedChallengeScreen) != null &&
                                                ch.items != null && ch.items.Length > 0, 900));
        yield return StartCoroutine(Frames(10));
        PlayerEntryItem entry0 = ch.items[0].GetComponent<PlayerEntryItem>();
        Log("challenge rows " + ch.items.Length + " " + entry0.nameLabel.Text + " " + entry0.rateLabel.Text + " selected " + (ch.selected == entry0) +
            " cooldown " + ch.CooldownLeft() + " price " + ch.priceText + " own " + ch.ownNumberLabel.Text + " count " + ch.countLabel.Text);
        ch.OnChallenge();
        popup = null;
        yield return StartCoroutine(SkipToResult(() => FindObjectOfType(typeof(FightController)) as FightController, p => popup = p));
        FightController rank = FindObjectOfType(typeof(FightController)) as FightController;
        Log("challenge battle mode " + (rank != null ? rank.GetMode() : -1));
        if (popup != null)
            popup.Close(false);
        yield return StartCoroutine(Until(() => ScreenStack.Instance().Top().name == "timed_challenge", 900));
        yield return StartCoroutine(Frames(30));
        Log("challenge after battle cooldown " + (ch.CooldownLeft() > 590) + " count " + ch.countLabel.Text + " exp " +
            BattleSession.Get(ProtocolNames.Cards.OwnedExp) + " next " + BattleSession.Get(ProtocolNames.Cards.PlayerNextExp) + " coins " +
            BattleSession.Player().GetCurrencyA() + " gems " + BattleSession.Player().GetCurrency() + " speed-up price " + (ch.SpeedUpPrice() >= 9 && ch.SpeedUpPrice() <= 10));
        ch.OnBuyConfirmed(0);
        ch.OnBuyConfirmed(1);
        yield return StartCoroutine(Until(() => ch.priceText == "30", 300));
        Log("challenge bought count " + ch.countLabel.Text + " price " + ch.priceText + " gems " + BattleSession.Player().GetCurrency() + " coins " + BattleSession.Player().GetCurrencyA());
        Log("done");
        Application.Quit();
    }

    // A screen of the kit, made from its prefab and placed as the screen
    // stack places it, without the stack's opening message, whose requests
    // the units leave out.
    static GameObject KitScreen(string path)
    {
        return ProbeSteps.PlaceKitScreen(path, ScreenStack.NameOf(path) + "Probe");
    }

    // The kit's battle screen, made from its prefab beside the screen stack
    // with no battle started, for the battle's parts that live on it.
    static FightController KitBattle(string name)
    {
        GameObject battle = KitScreen(B.BattleScreen);
        if (battle == null)
            return null;
        battle.name = name;
        return battle.GetComponent<FightController>();
    }

    // The units suite's steps in order: each logs its name first, so a check
    // that fails, or a wait that never ends, is placed by the last step line.
    KeyValuePair<string, Func<IEnumerator>>[] UnitSteps()
    {
        return new[] {
            new KeyValuePair<string, Func<IEnumerator>>("set-up", UnitSetUpStep),
            new KeyValuePair<string, Func<IEnumerator>>("shake", UnitShakeStep),
            new KeyValuePair<string, Func<IEnumerator>>("bar", UnitBarStep),
            new KeyValuePair<string, Func<IEnumerator>>("targets", UnitTargetsStep),
            new KeyValuePair<string, Func<IEnumerator>>("dropped battle", UnitDroppedBattleStep),
            new KeyValuePair<string, Func<IEnumerator>>("bad answers", UnitBadAnswersStep),
            new KeyValuePair<string, Func<IEnumerator>>("card model", UnitCardModelStep),
            new KeyValuePair<string, Func<IEnumerator>>("play view", UnitPlayViewStep),
            new KeyValuePair<string, Func<IEnumerator>>("gear icon", UnitGearIconStep),
            new KeyValuePair<string, Func<IEnumerator>>("pause lock", UnitPauseLockStep),
            new KeyValuePair<string, Func<IEnumerator>>("step player", UnitStepPlayerStep),
            new KeyValuePair<string, Func<IEnumerator>>("result codes", UnitResultCodesStep),
            new KeyValuePair<string, Func<IEnumerator>>("ranking list", UnitRankingListStep),
            new KeyValuePair<string, Func<IEnumerator>>("record rows", UnitRecordRowsStep),
            new KeyValuePair<string, Func<IEnumerator>>("event ranking", UnitEventRankingStep),
            new KeyValuePair<string, Func<IEnumerator>>("timed challenge", UnitTimedChallengeStep),
            new KeyValuePair<string, Func<IEnumerator>>("event battle", UnitEventBattleStep)
        };
    }

    // The kit battle the targets, pause-lock and result-code steps share.
    GameObject battleObject;

    IEnumerator Units()
    {
        foreach (KeyValuePair<string, Func<IEnumerator>> step in UnitSteps())
        {
            Log("step " + step.Key);
            yield return StartCoroutine(step.Value());
        }
        // The kit screens the units made (two battles are still open) draw at
        // the UI root's scale, as the stack's screens do: a batch at another
        // scale draws its screen's pixels as camera units.
        yield return null;
        Log("kit screen " + ProbeSteps.BatchScales());
        Log("done");
        Application.Quit();
    }

    IEnumerator UnitSetUpStep()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null, 1200));
        FillTables();
        SetPlayer(0);
    }

    IEnumerator UnitShakeStep()
    {
        // The shake of the kit's hit effect: 50 to 59 diagonal steps of its
        // flash, at most one a frame, then rest. The hit's own effect is
        // switched off: its sparks end it within a tenth of a second, before
        // the whole shake can be counted.
        GameObject hit = (GameObject)Instantiate(Resources.Load(ProtocolNames.Cards.EffectFolder + B.AttackEffectA));
        hit.name = "Shaken";
        hit.GetComponent<Effect>().enabled = false;
        hit.transform.position = new Vector3(1f, 2f, 3f);
        ShakeEffect shake = hit.GetComponentInChildren<ShakeEffect>();
        yield return null;
        // The shaken transform is the one its start took.
        Transform shaken = shake.target;
        // The step count is read straight after a start: a frame's tick
        // may already have taken one step after the component's own start.
        shake.Begin();
        int steps = shake.remaining;
        yield return null;
        Vector3 d = shaken.position - shake.basePosition;
        bool diagonal = Math.Abs(d.x - d.y) < 1e-5f && Math.Abs(d.y - d.z) < 1e-5f;
        int before = shake.remaining;
        shake.Tick();
        bool sameFrameStep = shake.remaining != before;
        yield return StartCoroutine(Frames(70));
        Log("shake steps " + (steps >= 50 && steps <= 59) + " diagonal " + diagonal + " same frame step " + sameFrameStep + " rest " +
            (shaken.position == shake.basePosition) + " remaining " + shake.remaining);
        Destroy(hit);
    }

    IEnumerator UnitBarStep()
    {
        // The bar: every AnimateTo reports once, also an unchanged or a
        // concealed one.
        // The bars are the kit battle screen's two health bars.
        FightController bars = KitBattle("Bars");
        ValueBar bar = bars.firstFighter.healthBar;
        bar.maximum = 20;
        bar.SetValue(10);
        int unchanged = 0, changed = 0, concealed = 0;
        ValueBar.AnimateTo(bar, 10, 0.3f, () => ++unchanged);
        int atOnce = unchanged;
        ValueBar.AnimateTo(bar, 15, 0.3f, () => ++changed);
        yield return StartCoroutine(Frames(60));
        ValueBar hidden = bars.secondFighter.healthBar;
        hidden.Conceal();
        ValueBar.AnimateTo(hidden, 4, 0.3f, () => ++concealed);
        yield return StartCoroutine(Frames(3));
        Log("bar unchanged " + unchanged + " (in the call " + atOnce + ") changed " + changed + " value " + bar.GetValue() + " concealed " + concealed);
        Destroy(bars.gameObject);
    }

    IEnumerator UnitTargetsStep()
    {
        // Targets: a text, nested arrays of texts; numbers are ignored.
        battleObject = KitBattle("Battle Units").gameObject;
        FightEventExecutor executor = battleObject.GetComponent<FightEventExecutor>();
        executor.targets = null;
        executor.eventData = JsonText.Parse("{\"type\": \"1030\", \"targets\": [\"a_x\", [\"a_y\", [\"a_z\"]], 5]}");
        Log("targets " + string.Join(" ", executor.GetTargets().ToArray()));
        executor.eventData = JsonText.Parse("{\"type\": \"1021\"}");
        executor.targets = null;
        Log("no targets " + (executor.GetTargets() == null) + " amount " + executor.GetAmount());
        // An amount beyond the 32-bit range is skipped like a word: the
        // event completes once and nothing escapes to the step player.
        int completedBefore = executor.completedEvents;
        string escaped = "none";
        try
        {
            executor.PlayEvent(JsonText.Parse("{\"type\": \"1022\", \"targets\": \"b_\", \"amount\": \"99999999999\"}"));
        }
        catch (Exception x)
        {
            escaped = x.GetType().Name;
        }
        Log("overflow completed " + (executor.completedEvents - completedBefore) + " escaped " + escaped + " pending " + executor.pending);
        yield break;
    }

    IEnumerator UnitDroppedBattleStep()
    {
        // A battle screen that goes away without leaving (a scene change)
        // still puts the time scale back to 1, the normal music back in
        // place of the battle's and clears the in-battle flag.
        GameObject droppedBattle = KitBattle("Dropped Battle").gameObject;
        SoundSettings sound = SoundSettings.Instance();
        sound.PlayMusicAt(ProtocolNames.ContentResources.BattleMusic);
        Func<string> music = () => sound.musicSource != null && sound.musicSource.clip != null ? sound.musicSource.clip.name : "none";
        string battleMusic = ProtocolNames.ContentResources.BattleMusic;
        battleMusic = battleMusic.Substring(battleMusic.LastIndexOf('/') + 1);
        yield return StartCoroutine(Until(() => music() == battleMusic, 120));
        string during = music();
        Time.timeScale = 3f;
        BattleSession.inBattle = true;
        Destroy(droppedBattle);
        yield return StartCoroutine(Until(() => music() != battleMusic, 120));
        Log("dropped battle timeScale " + F(Time.timeScale) + " in battle " + BattleSession.inBattle + " music " + during + " then " + music());

        // A guide that waits for the battle's end to take the player to its
        // screen (the title, below the battle on the stack): the stack drops
        // the battle screen without its leave, and the guide starts then as
        // after a leave, on its screen now on top.
        ScreenStack stack = ScreenStack.Instance();
        string below = ProbeSteps.TopScreen();
        stack.Open(B.BattleScreen);
        yield return StartCoroutine(Until(() => stack.Top() != null && stack.Top().GetComponent<FightController>() != null, 600));
        BattleSession.inBattle = true;
        GameFlow flow = GameFlow.Instance();
        GuideDefinition definition = new GuideDefinition {
            key = "probe.after_battle", buildLimit = 1, minLevel = 1, triggers = new[] { 90 }, startPath = below, finalStep = 1, completion = 1,
            steps = new[] { new GuideStepRow(1, 91, 1, "H") }
        };
        Guide waiting = new Guide(flow, definition);
        flow.pending[definition.key] = waiting;
        flow.ready = true;
        flow.RunStep(90);
        bool held = waiting.queued && !waiting.running;
        stack.BackToFirst();
        yield return StartCoroutine(Frames(2));
        Log("guide after the dropped battle held " + held + " started " + waiting.running + " on " + ProbeSteps.TopScreen() + " (below " + below + ") in battle " +
            BattleSession.inBattle);
        flow.Reset();
    }

    IEnumerator UnitBadAnswersStep()
    {
        // Answers a battle cannot play: a first answer whose card entry has
        // no level, or a number that does not read, leaves the battle; a
        // move answer without data lets the player send the move again.
        FightController bad = KitBattle("Bad Answers");
        GameObject badBattle = bad.gameObject;
        bad.Init();
        string badSide = "{\"name\": \"Ann\", \"lv\": \"3\", \"hp\": \"50\", \"cards\": [{\"key\": \"a_k1\", \"def\": \"101\", \"gauge\": \"5\", \"hp\": \"9\"CARD}], \"gears\": [{\"key\": \"a_g1\", \"def\": \"201\", \"lv\": \"1\"}, {\"key\": \"a_g2\", \"def\": \"201\"}]}";
        string goodSide = "{\"name\": \"Bo\", \"lv\": \"3\", \"hp\": \"50\", \"cards\": []}";
        string badAnswers = "";
        foreach (string members in new[] { "", ", \"lv\": \"2\", \"evolution\": \"x\"", ", \"lv\": \"2\", \"wait\": \"99999999999\"", ", \"lv\": \"2\"" })
        {
            bad.Prepare(null);
            Response start = new Response();
            start.SetRoot(JsonText.Parse("{\"code\": 1, \"data\": {\"token_id\": \"t1\", \"result\": \"0\", \"log\": [], \"side_a\": " +
                                         badSide.Replace("CARD", members) + ", \"side_b\": " + goodSide + "}}"));
            bad.OnAnswer(start);
            badAnswers += " " + (bad.left ? "left" : "kept");
        }
        bad.moveReady = false;
        bad.manual = true;
        Response noData = new Response();
        noData.SetRoot(JsonText.Parse("{\"code\": 1}"));
        bad.OnAnswer(noData);
        Log("bad answers" + badAnswers + " gear " + string.Join(" ", new List<string>(bad.firstFighter.gearItems.Keys).ToArray()) + " no data move ready " + bad.moveReady + " left " + bad.left);
        // A map battle whose first side is the other player: the scene's
        // first fighter shows the player (the second side's info), and the
        // controller's first fighter is the one holding the first side.
        Fighter sceneFirst = bad.firstFighter;
        bad.Prepare(null);
        bad.mode = 9;
        Response map = new Response();
        map.SetRoot(JsonText.Parse("{\"code\": 1, \"data\": {\"token_id\": \"t9\", \"result\": \"0\", \"log\": [], \"side_a\": " +
                                   goodSide.Replace("Bo", "Zed") + ", \"side_b\": " + goodSide.Replace("Bo", "Ann") + "}}"));
        bad.OnAnswer(map);
        Log("map battle scene first " + BattleRead.Text(sceneFirst.info.Find(B.FighterName)) + " first " +
            BattleRead.Text(bad.firstFighter.info.Find(B.FighterName)) + " swapped " + (bad.secondFighter == sceneFirst));
        // A log of steps and events that are no objects, members of the wrong
        // kind and numbers that do not read: every event completes once,
        // skipped with a log line, and the log plays to its end.
        yield return StartCoroutine(Until(() => bad.stepPlayer.finished, 300));
        FightEventExecutor badExecutor = bad.GetComponent<FightEventExecutor>();
        int badBefore = badExecutor.completedEvents;
        int badLogs = bad.finishedLogs;
        bad.stepPlayer.AddSteps(JsonText.Parse("[\"x\", 5, {\"events\": \"no\"}, {\"turn\": \"a\", \"side\": \"q\", \"events\": [\"bad\", 7, " +
                                               "{\"type\": \"1030\", \"actor\": 5, \"targets\": {\"k\": 1}}, {\"type\": \"1040\", \"targets\": [[\"a_k1\"]], \"amount\": \"-2\"}, " +
                                               "{\"type\": \"1003\", \"actor\": [\"a_k1\"]}, {\"type\": \"1021\", \"targets\": \"a_zz\", \"amount\": \"q\"}]}]"));
        yield return StartCoroutine(Until(() => bad.stepPlayer.finished && bad.finishedLogs > badLogs, 300));
        Log("bad log finished " + bad.stepPlayer.finished + " events " + (badExecutor.completedEvents - badBefore) + " pending " + badExecutor.pending);
        Destroy(badBattle);
    }

    IEnumerator UnitCardModelStep()
    {
        // The card model.
        Fighter.Card card = new Fighter.Card(JsonText.Parse("{\"key\": \"a_k1\", \"def\": \"101\", \"gauge\": \"5\", \"hp\": \"9\", \"lv\": \"2\", \"wait\": \"3\"}"));
        card.AddWait(-5);
        int afterAdd = card.waitCount;
        card.SetWait(-1);
        card.state = Fighter.Card.State.InHand;
        bool readyAtMinus = card.IsReady();
        card.SetWait(0);
        bool readyInHand = card.IsReady();
        card.state = Fighter.Card.State.InPlay;
        bool readyInPlay = card.IsReady();
        Fighter.Card noWait = new Fighter.Card(JsonText.Parse("{\"key\": \"b_k2\", \"def\": \"101\", \"gauge\": \"5\", \"hp\": \"9\", \"lv\": \"2\", \"extra_count\": null}"));
        BattleSession.side = 1;
        bool ownA = card.IsOwnSide(), otherB = noWait.IsOtherSide();
        BattleSession.side = 0;
        bool ownB = noWait.IsOwnSide();
        Log("card wait after -5 " + afterAdd + " ready at -1 " + readyAtMinus + " in hand " + readyInHand + " in play " + readyInPlay + " no member " +
            noWait.waitCount + " extra " + noWait.GetExtraCount() + " own a_ at 1 " + ownA + " other b_ at 1 " + otherB + " own b_ at 0 " + ownB);
        yield break;
    }

    IEnumerator UnitPlayViewStep()
    {
        // A play view from the kit's prefab: selection moves it once, a
        // second number effect of one value replaces the first.
        FightCard view = null;
        AssetLoader.Instance().LoadAsync(B.PlayPrefab, prefab => {
            GameObject go = prefab != null ? Instantiate(prefab) as GameObject : null;
            view = go != null ? go.GetComponent<FightCard>() : null;
        });
        yield return StartCoroutine(Until(() => view != null, 60));
        Fighter.Card viewCard = new Fighter.Card(JsonText.Parse("{\"key\": \"a_v1\", \"def\": \"101\", \"gauge\": \"5\", \"hp\": \"9\", \"lv\": \"2\"}"));
        BattleSession.side = 1;
        view.Setup(viewCard);
        float y0 = view.GetMoverTransform().localPosition.y;
        view.SetSelected(true);
        view.SetSelected(true);
        float y1 = view.GetMoverTransform().localPosition.y;
        Effect firstMark = null, secondMark = null;
        view.PlayNumberEffect(1101, e => firstMark = e);
        yield return StartCoroutine(Until(() => firstMark != null, 60));
        view.PlayNumberEffect(1101, e => secondMark = e);
        yield return StartCoroutine(Until(() => secondMark != null, 60));
        yield return null;
        Log("view raised " + I(y1 - y0) + " marks " + view.effects.Count + " first gone " + (firstMark == null) + " second kept " + (view.effects[1101] == secondMark));
        view.SetDestroyOnArrive(true);
        view.OnClick();
        Log("flying copy tap ignored " + (view != null));
    }

    IEnumerator UnitGearIconStep()
    {
        // A gear icon: two activations play once and both report; a reset
        // shows the acted picture; a tap on an unbound slot does nothing.
        // The icon is the kit battle screen's first gear icon of the player.
        FightController gearBattle = KitBattle("Gear Icon Battle");
        yield return null;
        FighterGearIcon icon = gearBattle.firstFighter.gearIcons[0];
        FightStepPlayer gearSteps = gearBattle.GetComponent<FightStepPlayer>();
        // An unbound slot draws nothing and takes no tap: every slot of the
        // screen's two sides, before the battle binds any gear.
        int emptyShown = 0;
        foreach (FighterGearIcon slot in gearBattle.GetComponentsInChildren<FighterGearIcon>())
            if (slot.iconImage.gameObject.activeSelf || slot.GetComponent<Collider>().enabled)
                ++emptyShown;
        icon.OnClick();
        bool unboundPaused = gearSteps.IsPaused();
        FighterGear gear = new FighterGear(JsonText.Parse("{\"key\": \"a_gear9\", \"def\": \"201\", \"lv\": \"1\"}"), icon);
        string bound = icon.iconImage.GetImageName();
        bool boundShown = icon.iconImage.gameObject.activeSelf && icon.GetComponent<Collider>().enabled;
        int activations = 0;
        icon.Activate(() => ++activations);
        icon.Activate(() => ++activations);
        yield return StartCoroutine(Frames(30));
        icon.Reset();
        Log("gear bound " + bound + " activations " + activations + " reset " + icon.iconImage.GetImageName() + " active " + icon.activated +
            " unbound tap paused " + unboundPaused + " item " + (gear.icon == icon) + " empty slots shown " + emptyShown + " bound shown " + boundShown);
        Destroy(gearBattle.gameObject);
    }

    IEnumerator UnitPauseLockStep()
    {
        // The pause lock and the speeds.
        FightStepPlayer player = battleObject.GetComponent<FightStepPlayer>();
        FightPauseLock pauseLock = player.GetPauseLock();
        pauseLock.Lock();
        pauseLock.Lock();
        pauseLock.Unlock();
        bool heldAfterOne = player.IsPaused();
        pauseLock.Unlock();
        bool heldAfterTwo = player.IsPaused();
        pauseLock.Unlock();
        Log("lock after one unlock " + heldAfterOne + " after two " + heldAfterTwo + " count after three " + pauseLock.count + " same " +
            (player.GetPauseLock() == pauseLock));
        List<string> speeds = new List<string>();
        foreach (int v in new[] { 1, 2, 4 })
        {
            player.SetSpeed(v);
            speeds.Add(v + ":" + F(Time.timeScale));
        }
        player.SetSpeed(1);
        for (int i = 0; i < 3; ++i)
        {
            player.ToggleSpeed();
            speeds.Add("toggle " + player.speed + ":" + F(Time.timeScale));
        }
        Log("speeds " + string.Join(" ", speeds.ToArray()) + " saved " + PlayerPrefsFlag.GetBattleSpeed());
        yield break;
    }

    IEnumerator UnitStepPlayerStep()
    {
        // The step player: a list added while one plays extends it; an
        // empty step moves on.
        GameObject replayObject = KitBattle("Replay Units").gameObject;
        FightStepPlayer replay = replayObject.GetComponent<FightStepPlayer>();
        FightEventExecutor replayExecutor = replayObject.GetComponent<FightEventExecutor>();
        yield return null;
        replay.AddSteps(JsonText.Parse("[{\"turn\": 1, \"side\": 1, \"events\": []}, {\"turn\": 2, \"side\": 1, \"events\": [{\"type\": \"x\"}]}]"));
        yield return null;
        replay.AddSteps(JsonText.Parse("[{\"turn\": 3, \"side\": 1, \"events\": [{\"type\": \"y\"}, {\"type\": \"z\"}]}]"));
        yield return StartCoroutine(Until(() => replay.finished, 300));
        Log("replay finished " + replay.finished + " events " + replayExecutor.completedEvents + " steps " + replay.stepIndex);
    }

    IEnumerator UnitResultCodesStep()
    {
        // The controller's result codes: 2 does not leave.
        FightController controller = battleObject.GetComponent<FightController>();
        controller.OnResultClosed(2);
        Log("result closed 2 left " + controller.left);
        yield break;
    }

    IEnumerator UnitRankingListStep()
    {
        // The ranking list, the kit's: 50 entries in ten rows; a drag of 12
        // row pitches recycles rows to the end; the selection follows the id.
        // Its scroll area and panel are taken as its opening takes them (the
        // opening's own list request is left out: the rows are this list's).
        RankingListScreen ranking = KitScreen(B.RankingListScreenPath).GetComponent<RankingListScreen>();
        ranking.scrollArea = ranking.grid.transform.parent.GetComponent<UIScrollArea>();
        ranking.panel = ranking.scrollArea.GetComponent<UIWidgetPanel>();
        Transform panelObject = ranking.panel.transform;
        float pitch = ranking.grid.cellSizeY;
        System.Text.StringBuilder list = new System.Text.StringBuilder("[");
        for (int i = 0; i < 50; ++i)
            list.Append(i > 0 ? "," : "").Append("{\"id\": \"p" + i + "\", \"name\": \"P" + i + "\", \"lv\": \"" + i + "\", \"wins\": \"3\", \"losses\": \"1\"}");
        ranking.Fill(JsonText.Parse(list.Append("]").ToString()));
        ranking.rows[1].rowObject.GetComponent<PlayerEntryItem>().OnSelect();
        int shown = 0;
        foreach (RankingListScreen.Row r in ranking.rows)
            shown += r.rowObject.activeSelf ? 1 : 0;
        Log("ranking rows " + ranking.rows.Count + " shown " + shown + " selected " + ranking.selectedId + " rate " +
            BattleListRows.Rate(3, 1) + " " + BattleListRows.Rate(1, 2) + " " + BattleListRows.Rate(0, 0));
        panelObject.localPosition = new Vector3(0f, ranking.baseY + 12f * pitch, 0f);
        ranking.UpdateRows();
        Log("ranking dragged first " + ranking.rows[0].index + " last " + ranking.rows[ranking.rows.Count - 1].index + " selected row " +
            (ranking.FindRowObject("p1") != null));
        panelObject.localPosition = new Vector3(0f, ranking.baseY - 3f * pitch, 0f);
        ranking.UpdateRows();
        int hiddenNegative = 0;
        foreach (RankingListScreen.Row r in ranking.rows)
            hiddenNegative += r.index < 0 && !r.rowObject.activeSelf ? 1 : 0;
        PlayerEntryItem back = ranking.FindRowObject("p1").GetComponent<PlayerEntryItem>();
        Log("ranking back first " + ranking.rows[0].index + " hidden below zero " + hiddenNegative + " p1 selected " +
            (back.background == null ? "no image" : back.background.GetImageName()));
        Destroy(ranking.gameObject);
        yield break;
    }

    IEnumerator UnitRecordRowsStep()
    {
        // Record rows, the kit's record screen's: the number's sign picks the
        // image and the prefix.
        GameObject recordScreen = KitScreen(B.RecordScreen);
        GameObject recordPrefab = recordScreen.GetComponent<BattleRecordScreen>().itemPrefab;
        List<string> trends = new List<string>();
        foreach (string n in new[] { "-3", "0", "5" })
        {
            BattleRecordItem record = ((GameObject)Instantiate(recordPrefab)).GetComponent<BattleRecordItem>();
            record.Setup(JsonText.Parse("{\"number\": \"" + n + "\", \"time\": \"0\", \"marker\": \"w\"}"), null);
            trends.Add(record.trendImage.GetImageName() + " [" + record.trendLabel.Text + "]");
            Destroy(record.gameObject);
        }
        Destroy(recordScreen);
        Log("record trends " + string.Join(" ", trends.ToArray()));
        yield break;
    }

    IEnumerator UnitEventRankingStep()
    {
        // The event ranking, the kit's: pages of rows from the top, then from
        // the player's own rank; a failed page keeps the rows and the rank.
        RankingScreen rankScreen = KitScreen(B.RankingScreenPath).GetComponent<RankingScreen>();
        Transform rowsObject = rankScreen.rowContainer.transform;
        int startBefore = rankScreen.storedStart;
        rankScreen.ShowOwnRank();
        yield return StartCoroutine(Until(() => rowsObject.childCount == 2, 300));
        RankingRow firstRow = rowsObject.GetChild(0).GetComponent<RankingRow>();
        Log("ranking page from " + startBefore + " rows " + rowsObject.childCount + " " + rowsObject.GetChild(0).name + " " +
            firstRow.nameLabel.Text + " " + firstRow.levelLabel.Text + " " + firstRow.scoreLabel.Text + " " + firstRow.rankLabel.Text + " own " +
            rankScreen.storedStart);
        int pagesBefore = rowsObject.childCount;
        rankScreen.ShowOwnRank();
        yield return StartCoroutine(Frames(60));
        Log("ranking failed page rows " + rowsObject.childCount + " of " + pagesBefore + " own " + rankScreen.storedStart);
        Destroy(rankScreen.gameObject);
    }

    IEnumerator UnitTimedChallengeStep()
    {
        // The timed challenge, the kit's: the cooldown, the count and the
        // speed-up price.
        TimedChallengeScreen challenge = KitScreen(B.ChallengeScreenPath).GetComponent<TimedChallengeScreen>();
        BattleSession.Set(B.ChallengeCount, 2);
        challenge.cooldown.SetSeconds(0);
        challenge.OnBattleFinished(false, JsonText.Parse("{}"));
        int cooldownAfter = challenge.CooldownLeft(), countAfter = BattleSession.Get(B.ChallengeCount);
        challenge.OnBattleFinished(true, JsonText.Parse("{}"));
        int countWhileCooling = BattleSession.Get(B.ChallengeCount);
        Log("challenge cooldown " + cooldownAfter + " count " + countAfter + " while cooling " + countWhileCooling + " price " + challenge.SpeedUpPrice() +
            " price at 61 " + PlayerSession.FinishNowCost4(61));
        BattleSession.Set(B.ChallengeCount, 0);
        challenge.cooldown.SetSeconds(0);
        challenge.OnBattleFinished(false, JsonText.Parse("{}"));
        Log("challenge at zero cooldown " + challenge.CooldownLeft() + " count " + BattleSession.Get(B.ChallengeCount));
        yield return StartCoroutine(Frames(30));
        Destroy(challenge.gameObject);
    }

    IEnumerator UnitEventBattleStep()
    {
        // The event battle, the kit's: a join whose queue stays at "waiting" polls six
        // times a poll delay apart (ten seconds unless set), then gives up
        // and leaves the screen usable. The run sets a two-second delay, so
        // the six waits take 720 frames rather than 3600. What this part
        // reads is the screen's polls and bar, not its pixels: the screen
        // waits them out hidden, as the stack keeps a screen below the top
        // (made outside the UI root, it is drawn unscaled, and each of those
        // frames cost about ten times a frame of the game's own screens).
        EventBattleScreen eventScreen = KitScreen(B.EventBattleScreenPath).GetComponent<EventBattleScreen>();
        ScreenStack.Instance().HideScreen(eventScreen.gameObject);
        Log("event poll delay " + F(eventScreen.pollDelay));
        const float delay = 2f;
        eventScreen.pollDelay = delay;
        eventScreen.RequestJoin();
        yield return StartCoroutine(Until(() => eventScreen.joinPending, 600));
        Log("event joined " + eventScreen.joinPending);
        // Six waits of the delay, each poll's answer on its way in frames
        // of the loaded machine: the give-up lands after six delays and
        // before a seventh wait could end.
        float joinedAt = Time.time;
        yield return StartCoroutine(UntilAnsweredStepping(() => !eventScreen.joinPending, eventScreen, 60 * 75));
        Log("event gave up " + !eventScreen.joinPending + " polls " + eventScreen.pollsSent + " attempts " + eventScreen.pollAttempts + " six times the delay " +
            (Time.time - joinedAt >= 6 * delay && Time.time - joinedAt < 7 * delay) + " waiting " + ScreenStack.Instance().IsTransitionRunning());
        // Longer than a poll delay of the game's clock (a tenth of a second
        // a frame): no poll follows the give-up.
        Time.captureFramerate = 10;
        float gaveUpAt = Time.time;
        yield return StartCoroutine(Until(() => Time.time - gaveUpAt > delay * 1.2f, (int)(10 * delay * 1.2f) + 10));
        Time.captureFramerate = 0;
        Log("event after polls " + eventScreen.pollsSent);
        // The kit's progress bar: its full width is its scale at opening.
        GameObject barHolder = eventScreen.progressBar.gameObject;
        eventScreen.barWidth = eventScreen.progressBar.localScale.x;
        BattleSession.Set(B.EventActiveMember, 1);
        eventScreen.ShowProgress(150, 100);
        float capped = barHolder.transform.localScale.x;
        eventScreen.ShowProgress(0, 100);
        Log("event bar capped " + I(capped) + " of " + I(eventScreen.barWidth) + " at zero shown " + barHolder.activeSelf + " event flag " +
            BattleSession.Get(B.EventActiveMember));
    }
}
