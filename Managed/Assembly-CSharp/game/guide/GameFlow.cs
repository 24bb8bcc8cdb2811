using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using G = ProtocolNames.Guides;

// What a screen passes with a trigger so that a guide step can point at it.
public interface GuideTarget
{
    void OnGuideStepBegins();
    void OnGuideStepEnds();
    bool IsGuideStepActive();
    void ShowGuideHint(string hint);
}

// The player's side of the guides: level, name and the stored progress per
// guide key, read from the session's player record. Without a player the
// level and every progress read 0.
public static class GuidePlayer
{
    public static PlayerData Player() { return PlayerSession.Instance().GetPlayer(); }

    public static int Level()
    {
        PlayerData player = Player();
        if (player == null)
            return 0;
        try
        {
            return player.GetLevel();
        }
        catch (Exception e)
        {
            GameFlow.Log("the player's level does not read: " + e.Message);
            return 0;
        }
    }

    public static string Name()
    {
        PlayerData player = Player();
        return player != null ? player.GetName() : "";
    }

    public static int Progress(string key)
    {
        PlayerData player = Player();
        if (player == null)
            return 0;
        try
        {
            return player.GetMapValue(key);
        }
        catch (Exception e)
        {
            GameFlow.Log("the progress of " + key + " does not read: " + e.Message);
            return 0;
        }
    }

    internal static void RaiseProgress(string key, int value)
    {
        PlayerData player = Player();
        if (player != null)
            player.RaiseMapValue(key, value);
    }
}

// Guides by their minimum level, lowest first.
public class GuideLevelOrder : IComparer<Guide>
{
    public int Compare(Guide a, Guide b) { return a.minLevel - b.minLevel; }
}

// The guided sequences of the game: pending guides by key, the started ones
// in start order (only the head runs), and the ready flag of the built set.
public class GameFlow
{
    public const string LogPrefix = "GameFlow: ";
    public const string NotReadyLine = LogPrefix + "a trigger before the guides are built: ";
    // Completion saves of a finished guide are retried after 3, 6, 12, ...
    // seconds, at most this many times; then the flow logs and carries on.
    public static int completionTries = 5;
    public static float completionFirstDelay = 3f;
    public const int MaxNotes = 64;

    public string textA;
    public string textB;
    public string textC;
    public Dictionary<string, Guide> pending = new Dictionary<string, Guide>();
    public Queue<Guide> active = new Queue<Guide>();
    public bool ready;

    public static GameFlow Instance() { return SharedInstance<GameFlow>.Instance(); }

    // A line for the engine log and the debug console.
    public static void Log(string text)
    {
        Debug.Log(LogPrefix + text);
        DebugConsole.Log(LogPrefix + text);
    }

    public void RunStep(int trigger) { RunStepWithTarget(trigger, null); }

    public void RunStepWithTarget(int trigger, GuideTarget target)
    {
        if (!ready)
        {
            DebugConsole.LogTimedAlt(NotReadyLine + trigger);
            return;
        }
        if (pending.Count == 0)
            return;
        if (active.Count > 0)
        {
            Guide head = active.Peek();
            if (head.Check(trigger, target) == 2)
            {
                ScreenStack.Instance().SetInputBlocker(true);
                active.Dequeue();
                pending.Remove(head.key);
            }
        }
        List<Guide> startable = new List<Guide>();
        foreach (Guide guide in pending.Values)
            if (!guide.running && !guide.queued && guide.Check(trigger, target) == 1)
                startable.Add(guide);
        // A stable sort: guides of one level keep the table's order.
        SortedRecordList<Guide> ordered = new SortedRecordList<Guide>(new GuideLevelOrder());
        foreach (Guide guide in startable)
            ordered.Add(guide);
        foreach (Guide guide in ordered)
        {
            guide.queued = true;
            active.Enqueue(guide);
        }
        StartWaiting(trigger, target);
        BoundBlockerWait();
    }

    // A step's finish puts the input blocker up and the next step's start
    // takes it down, so nothing is touched between two steps. A next step
    // that starts on a moment no screen reports would keep the player behind
    // the blocker for the session: while the running guide's step still
    // waits for its start after this many seconds of game time, the blocker
    // comes down with a line naming the step and its moment (the guide goes
    // on waiting; the step's own start still runs it). In a battle the
    // steps wait for the replay's moments, which come as it plays however
    // long it takes, behind the same blocker: there it stays.
    public static float blockerWait = 5f;
    public const string BlockerDownLine = "the input blocker comes down while a step waits for its start: ";

    void BoundBlockerWait()
    {
        Guide head = active.Count > 0 ? active.Peek() : null;
        GuideStep waiting = head != null ? head.WaitingStep() : null;
        if (waiting == null || ScreenStack.Instance().inputBlocker == null)
            return;
        GameConfig.Instance.DelayFor(() => {
            if (!ready || BattleSession.inBattle || active.Count == 0 || active.Peek() != head || head.WaitingStep() != waiting)
                return;
            ScreenStack stack = ScreenStack.Instance();
            if (stack.inputBlocker == null)
                return;
            Log(BlockerDownLine + head.key + " step " + waiting.number.ToString(CultureInfo.InvariantCulture) + " on moment " +
                waiting.startTrigger.ToString(CultureInfo.InvariantCulture));
            stack.SetInputBlocker(true);
        }, blockerWait);
    }

    // Starts the guides waiting at the head of `active`. A guide whose start
    // takes the player to its start path waits while a battle is on or its
    // result's aftermath shows (held by the screen that plays it out): a
    // guide queued behind the battle's own guide would otherwise close the
    // battle as that guide ends, before the player saw its result popup,
    // its reward notices and the cards it won. It starts once they are
    // done (`ReleaseStarts`), or at any later run.
    void StartWaiting(int trigger, GuideTarget target)
    {
        while (active.Count > 0 && !active.Peek().running)
        {
            Guide head = active.Peek();
            if (StartHeld(head))
            {
                if (heldLogged != head.key)
                    Log(HeldLine + head.key);
                heldLogged = head.key;
                return;
            }
            heldLogged = null;
            if (head.Start(trigger, target) == 2)
                active.Dequeue();
        }
    }

    public const string HeldLine = "a guide waits for the battle's result to be seen: ";
    string heldLogged;
    int startHolds;

    bool StartHeld(Guide guide)
    {
        if (guide.startPath == null || (!BattleSession.inBattle && startHolds == 0))
            return false;
        return !ScreenStack.Instance().IsTop(guide.startPath);
    }

    // A battle's result plays out on the screen that started the battle
    // (its notices, its won cards): a guide that would take the player
    // elsewhere waits from `HoldStarts` until the matching `ReleaseStarts`.
    public void HoldStarts() { ++startHolds; }

    public void ReleaseStarts()
    {
        if (startHolds > 0)
            --startHolds;
        if (ready && startHolds == 0)
            StartWaiting(0, null);
    }

    // The battle left: a guide that waited for it starts unless the screen
    // that plays its result holds it still.
    public void BattleLeft()
    {
        if (ready)
            StartWaiting(0, null);
    }

    public void Reset()
    {
        GuideHints.Hide(null);
        pending.Clear();
        active.Clear();
        startHolds = 0;
        heldLogged = null;
        ScreenStack.Instance().SetInputBlocker(true);
        ready = false;
    }

    // True while no guide is running or waiting to run.
    public bool IsIdle() { return active.Count == 0; }

    public bool IsFinished(string key) { return !pending.ContainsKey(key); }

    public void BuildGuides()
    {
        if (ready)
            return;
        Reset();
        textA = TextTable.Instance().Get(ProtocolNames.TextKeys.GuideTextA);
        textB = TextTable.Instance().Get(ProtocolNames.TextKeys.GuideTextB);
        textC = TextTable.Instance().Get(ProtocolNames.TextKeys.GuideTextC);
        foreach (GuideDefinition definition in GuideBook.Guides)
        {
            if (GuidePlayer.Progress(definition.key) >= definition.buildLimit)
                continue;
            if (definition.key == G.Key1)
                PrepareFirstGuide();
            Guide guide = new Guide(this, definition);
            pending[definition.key] = guide;
        }
        ready = true;
        Log("guides built: " + pending.Count);
    }

    static void PrepareFirstGuide()
    {
        GameObject splash = GameObject.Find(G.SplashObject);
        if (splash != null)
            KorvaEngine.Object.Destroy(splash);
        PlayerSession.Instance().screenFlag2 = true;
        RequestBuilder.Instance().BuildSessionBody(ProtocolNames.AdEvent.GuideStartEvent);
    }

    // Sends one progress value of a guide to the server.
    internal static void SendSave(string key, int value, ResponseCallback callback)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.GuideStep, key + ProtocolNames.Fields.GuideSeparator + value.ToString(CultureInfo.InvariantCulture));
        HttpRequester.Instance().Send(ProtocolNames.Paths.StepSave, form, callback);
    }
}

// One guide: its start conditions, its steps and where it stands.
public class Guide
{
    public readonly GameFlow flow;
    public string key;
    public string prerequisite;
    public string startPath;
    public List<int> triggers = new List<int>();
    public List<GuideStep> steps;
    public Queue<string> notes = new Queue<string>();
    public int minLevel;
    public int finalStep;
    public int completion;
    public int index = -1;
    public bool running;
    public bool queued;
    public int completionTries;

    public Guide(GameFlow flow, GuideDefinition definition)
    {
        this.flow = flow;
        key = definition.key;
        prerequisite = definition.prerequisite;
        startPath = definition.startPath;
        minLevel = definition.minLevel;
        finalStep = definition.finalStep;
        completion = definition.completion;
        foreach (int trigger in definition.triggers)
            AddTrigger(trigger);
        foreach (GuideStepRow row in definition.steps)
            AddStep(row.Make(this));
    }

    public void AddTrigger(int trigger)
    {
        if (!triggers.Contains(trigger))
            triggers.Add(trigger);
    }

    public void AddStep(GuideStep step)
    {
        if (steps == null)
            steps = new List<GuideStep>();
        steps.Add(step);
    }

    public int StepCount() { return steps == null ? 0 : steps.Count; }

    GuideStep Current() { return index >= 0 && index < StepCount() ? steps[index] : null; }

    public int Check(int trigger, GuideTarget target)
    {
        if (!running)
        {
            if (!triggers.Contains(trigger))
                return 0;
            if (prerequisite != null && !flow.IsFinished(prerequisite))
                return 0;
            return GuidePlayer.Level() < minLevel ? 0 : 1;
        }
        GuideStep step = Current();
        if (step == null)
            return 0;
        int r = step.Check(trigger, target);
        if (r == 2)
            r = Advance(trigger, target);
        return r == 1 ? 0 : r;
    }

    public int Start(int trigger, GuideTarget target)
    {
        running = true;
        queued = false;
        index = -1;
        int r = Advance(trigger, target);
        if (r == 0)
            r = 1;
        ScreenStack stack = ScreenStack.Instance();
        if (startPath != null)
        {
            if (!stack.IsTop(startPath) && stack.BackTo(startPath) == null)
            {
                BackToGuidesBase(stack);
                // A guide that starts on the collection opens it with no
                // lineup screen behind it: the collection is told to show
                // the player's cards.
                if (!stack.IsFirst(startPath) && !stack.IsTop(startPath))
                    stack.OpenWithCallback(startPath, CollectionScreen.BrowseOpened);
            }
        }
        else if (key == G.Key7 && stack.Top() != null)
            stack.Top().SendMessage(G.StartMessage, G.Key2, SendMessageOptions.DontRequireReceiver);
        return r;
    }

    // The guides run on the game's screens, which begin at home. Where a
    // log-in opened home over its own screen (the kit front's follow-up),
    // that screen is still below it: going back to the stack's first screen
    // there would close home and bring the log-in screen (and its waiting
    // overlay) back under the guide's screen. With home open, home is the
    // base; else the first screen is (the main scene's stack, whose first
    // screen is home).
    static void BackToGuidesBase(ScreenStack stack)
    {
        string home = ProtocolNames.Screens.HomeScreen;
        if (!stack.screensByName.ContainsKey(ScreenStack.NameOf(home)))
            stack.BackToFirst();
        else if (!stack.IsTop(home))
            stack.BackTo(home);
    }

    // The step at `index` of a running guide while it waits for its start
    // moment; none otherwise.
    public GuideStep WaitingStep()
    {
        if (!running || index < 0 || index >= StepCount())
            return null;
        GuideStep step = steps[index];
        return !step.executed && step.startTrigger != 0 ? step : null;
    }

    public int Advance(int trigger, GuideTarget target)
    {
        while (true)
        {
            ++index;
            if (index >= StepCount())
            {
                Finish();
                return 2;
            }
            int r = steps[index].Try(trigger, target);
            if (r != 2)
                return r;
        }
    }

    public void Finish()
    {
        GuideStep last = StepCount() > 0 ? steps[StepCount() - 1] : null;
        PlayerSession session = PlayerSession.Instance();
        if (session.screenFlag3 && last != null && last.dialogPath == G.FlagDialogPath)
        {
            session.screenFlag3 = false;
            session.screenFlag1 = true;
        }
        if (GuidePlayer.Progress(key) < completion)
            SaveCompletion(last);
    }

    // The completion save of a finished guide: retried with a growing delay
    // up to a limit, then logged and left (the next start builds the guide
    // again, since its progress stays below completion).
    void SaveCompletion(GuideStep last)
    {
        GameFlow.SendSave(key, completion, answer => {
            if (answer != null && answer.IsSuccess())
            {
                completionTries = 0;
                if (last != null)
                    last.StoreProgress(completion);
                else
                    GuidePlayer.RaiseProgress(key, completion);
                return;
            }
            ++completionTries;
            if (completionTries >= GameFlow.completionTries)
            {
                GameFlow.Log("the completion of " + key + " is not saved after " + completionTries + " tries; it is saved at a later start");
                completionTries = 0;
                return;
            }
            float delay = GameFlow.completionFirstDelay * (1 << (completionTries - 1));
            GameFlow.Log("the completion of " + key + " is not saved; again in " + delay.ToString(CultureInfo.InvariantCulture) + " s");
            GameConfig.Instance.DelayFor(() => {
                if (GuidePlayer.Progress(key) < completion)
                    SaveCompletion(last);
            }, delay);
        });
    }
}

// One step of a guide.
public class GuideStep
{
    public string text1, text2, text3, text4, text5, text6;
    public string dialogPath;
    public JsonData data;
    public string hint;
    public GuideTarget target;
    public Guide guide;
    public GameObject dialog;
    public int number;
    public bool saveProgress;
    public int reportId = -1;
    public bool showNote;
    public int startTrigger;
    public int endTrigger = 1;
    public bool notifyTarget;
    public bool dialogFlag;
    public bool executed;
    public bool progressSaved;
    // The step waits for the battle's replay to run out before it shows.
    bool waitingForReplay;
    // The target was told the step began (and is told when it ends).
    bool targetNotified;
    // The battle's pause handle this step locked itself while it shows.
    FightPauseLock heldPause;

    public GuideStep(Guide guide) { this.guide = guide; }

    GameFlow Flow() { return guide.flow; }

    public int Try(int trigger, GuideTarget target)
    {
        if (startTrigger != 0 && startTrigger != trigger)
            return 0;
        Execute(target);
        return executed ? 1 : 2;
    }

    public int Check(int trigger, GuideTarget target)
    {
        if (!executed)
        {
            if (trigger != startTrigger)
                return 0;
            Execute(target);
            return executed ? 1 : 2;
        }
        if (trigger != endTrigger)
            return 0;
        int stored = GuidePlayer.Progress(guide.key);
        if (saveProgress && !progressSaved && stored <= number && !(guide.key == G.Key5 && number == 3) &&
            !GameConfig.Instance.skipGuideSave)
        {
            GameFlow.SendSave(guide.key, number + 1, OnProgressSaved);
            ScreenStack.Instance().CloseTop(null);
            return 0;
        }
        if (number == guide.finalStep && stored < guide.completion)
        {
            ScreenStack.Instance().CloseTop(null);
            GameFlow.SendSave(guide.key, guide.completion, OnCompletionSaved);
            return 0;
        }
        Finish();
        return 2;
    }

    public void Execute(GuideTarget target)
    {
        executed = true;
        this.target = target;
        // In a battle the step's target is the replay's pause handle. A hint
        // that waits for the player's move (the hand's press, the confirm,
        // Auto) can be followed only once the replay has reached the
        // player's choice: while it still plays, the step shows when it has
        // run out (the input blocker stays up meanwhile), so a hint never
        // holds a replay that the move it asks for still waits on.
        FightPauseLock pause = target as FightPauseLock;
        if (pause != null && pause.owner != null && data == null && dialogPath == null && endTrigger != 0 && !pause.owner.IsIdle())
        {
            waitingForReplay = true;
            pause.owner.WhenIdle(() => {
                if (!waitingForReplay || !executed || this.target != pause)
                    return;
                waitingForReplay = false;
                Show(pause);
            });
            return;
        }
        Show(target);
    }

    void Show(GuideTarget target)
    {
        // One line a step: what a player walking the guide meets, in order.
        GameFlow.Log(guide.key + " step " + number + (dialogPath != null ? " dialog" : data != null ? " notices" : " hint"));
        if (notifyTarget && target != null)
        {
            targetNotified = true;
            target.OnGuideStepBegins();
        }
        // A step shown in a battle holds the replay until it is done, so the
        // replay's next moments (and the triggers they bring) come only once
        // the player has read or followed it. A hint's target holds it
        // through its step-begins operation; a dialog or a row of notices
        // takes the handle itself.
        FightPauseLock pause = target as FightPauseLock;
        if (pause != null && !targetNotified)
        {
            pause.Lock();
            heldPause = pause;
        }
        // A hint that waits for the player's move holds a replay that has
        // run out; when the move is made by another control than the one it
        // points at, the move's replay must play: the hint lets it go then
        // (and still waits for its own end).
        if (pause != null && targetNotified && pause.owner != null && data == null && dialogPath == null && endTrigger != 0)
        {
            pause.owner.WhenNewList(() => {
                if (!executed || !targetNotified || this.target != pause)
                    return;
                targetNotified = false;
                pause.OnGuideStepEnds();
            });
        }
        if (data != null)
        {
            ShowNotices();
            return;
        }
        if (!string.IsNullOrEmpty(hint) && target != null)
            target.ShowGuideHint(hint);
        string note = showNote && target != null && guide.notes.Count > 0 ? guide.notes.Dequeue() : null;
        if (note != null)
            target.ShowGuideHint(note);
        // A hint step's panel: its frame and pointer around the control the
        // screen marks for the step, its text beside them and the blockers
        // that leave only that control to press. A step that ends as it
        // runs shows none.
        if (dialogPath == null && endTrigger != 0 && (!string.IsNullOrEmpty(hint) || showNote))
            GuideHints.Show(this, GuideStepRow.OwnKey(guide.key, number) ?? (!string.IsNullOrEmpty(hint) ? hint : G.HintText));
        if (dialogPath != null)
            ScreenStack.Instance().OpenNotice(dialogPath, OnDialogOpened);
        else
            ScreenStack.Instance().SetInputBlocker(true);
        if (endTrigger == 0)
            Finish();
    }

    // A notice step: one notice per part of the data's lists; the first and
    // third lists (and the pair's name, count times) are also kept as the
    // guide's notes when it has none yet. The notes keep the notice texts
    // (a text key each); the player reads each notice in their language:
    // the key's text in the locale's table, with the count after it.
    void ShowNotices()
    {
        bool keep = guide.notes.Count == 0;
        List<string> notices = new List<string>();
        AddParts(notices, DataMember.Node(data, G.NoticeListA), G.NoticePrefixA, keep);
        JsonData pair = DataMember.Node(data, G.NoticePair);
        string[] parts = pair != null && pair.ToText() != null ? pair.ToText().Split('_') : new string[0];
        int count;
        if (parts.Length == 2 && int.TryParse(parts[1], NumberStyles.None, CultureInfo.InvariantCulture, out count))
        {
            notices.Add(Readable(G.NoticePrefixPair + parts[0], parts[1]));
            for (int i = 0; keep && i < count && guide.notes.Count < GameFlow.MaxNotes; ++i)
                guide.notes.Enqueue(G.NoticePrefixPair + parts[0]);
        }
        AddParts(notices, DataMember.Node(data, G.NoticeListC), G.NoticePrefixC, keep);
        JsonData scalar = DataMember.Node(data, G.NoticeScalar);
        if (scalar != null && !scalar.IsArray() && !scalar.IsObject())
            notices.Add(Readable(G.NoticeScalarKey, scalar.ToText()));
        // Each notice is a text notice of the queue, whose fields the '_'
        // separates: a text holding one keeps it as a space.
        foreach (string notice in notices)
            NoticeQueue.Push(ProtocolNames.Popups.Notice3 + "_" + notice.Replace('_', ' '));
        // The queue answers at once when it has no window to show; that
        // answer waits a frame, so the step never ends inside the run that is
        // executing it (the guide would skip its next step).
        bool showing = true;
        NoticeQueue.Show(choice => {
            if (showing)
                GameConfig.Instance.Delay(() => OnNoticeClosed(choice));
            else
                OnNoticeClosed(choice);
        });
        showing = false;
        ScreenStack.Instance().SetInputBlocker(true);
    }

    // What the player reads of a notice: the text of its key in the
    // locale's table and, with a count, the count separator and the count.
    // A key the table lacks is shown as it stands, with a log line.
    static string Readable(string key, string count)
    {
        TextEntries table = TextTable.Instance();
        string text = table != null ? table.Lookup(key) : null;
        if (string.IsNullOrEmpty(text))
        {
            GameFlow.Log("no text for the notice " + key);
            text = key;
        }
        return count != null ? text + G.NoticeCountSeparator + count : text;
    }

    void AddParts(List<string> notices, JsonData list, string prefix, bool keep)
    {
        string text = list != null ? list.ToText() : null;
        if (string.IsNullOrEmpty(text) || list.IsArray() || list.IsObject())
            return;
        foreach (string part in text.Split('_'))
        {
            if (notices.Count >= GameFlow.MaxNotes)
                return;
            notices.Add(Readable(prefix + part, null));
            if (keep && guide.notes.Count < GameFlow.MaxNotes)
                guide.notes.Enqueue(prefix + part);
        }
    }

    public void OnDialogOpened(GameObject screen)
    {
        dialog = screen;
        GuideDialog component = screen != null ? screen.GetComponent<GuideDialog>() : null;
        if (component == null)
        {
            // No dialog to close: the step ends on the next frame as if it had
            // been closed, so the guide never waits for a dialog that is not
            // there (and never re-enters the run that opened it).
            GameFlow.Log("no guide dialog for " + guide.key + " step " + number);
            GameConfig.Instance.Delay(() => OnNoticeClosed(0));
            return;
        }
        component.ShowStep(this);
        component.closeCallback = OnNoticeClosed;
    }

    public void OnNoticeClosed(int choice) { Flow().RunStepWithTarget(endTrigger, target); }

    public void Finish()
    {
        executed = false;
        waitingForReplay = false;
        GuideHints.Hide(this);
        if (targetNotified && target != null)
            target.OnGuideStepEnds();
        targetNotified = false;
        if (heldPause != null)
        {
            FightPauseLock pause = heldPause;
            heldPause = null;
            pause.Unlock();
        }
        target = null;
        ScreenStack.Instance().SetInputBlocker(false);
        if (dialogPath != null)
        {
            ScreenStack.Instance().CloseNotice(dialog);
            dialog = null;
        }
        if (reportId != -1)
        {
            MultipartForm form = new MultipartForm();
            form.AddField(ProtocolNames.Fields.Report, reportId.ToString(CultureInfo.InvariantCulture));
            int id = reportId;
            HttpRequester.Instance().Send(ProtocolNames.Paths.GuideReport, form, answer => DebugConsole.Log(GameFlow.LogPrefix + "report " + id));
        }
    }

    public void StoreProgress(int value) { GuidePlayer.RaiseProgress(guide.key, value); }

    public void OnProgressSaved(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(null);
        if (answer == null || !answer.IsSuccess())
            return;
        progressSaved = true;
        StoreProgress(number + 1);
        JsonData answered = answer.GetData();
        AddNotes(DataMember.Node(answered, G.NoteListA), G.NoticePrefixA);
        AddNotes(DataMember.Node(answered, G.NoteListC), G.NoticePrefixC);
        Flow().RunStepWithTarget(endTrigger, target);
    }

    void AddNotes(JsonData list, string prefix)
    {
        string text = list != null && !list.IsArray() && !list.IsObject() ? list.ToText() : null;
        if (string.IsNullOrEmpty(text))
            return;
        foreach (string part in text.Split('_'))
            if (guide.notes.Count < GameFlow.MaxNotes)
                guide.notes.Enqueue(prefix + part);
    }

    public void OnCompletionSaved(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(null);
        if (answer == null || !answer.IsSuccess())
            return;
        StoreProgress(guide.completion);
        Flow().RunStepWithTarget(endTrigger, target);
    }

    // The step's content as its panel shows it.
    public GuideStepContent Content()
    {
        GuideStepContent content = new GuideStepContent();
        content.text = text3;
        content.firstCaption = text1;
        content.firstPicture = text4;
        content.secondPicture = text5;
        content.secondCaption = text6;
        return content;
    }
}

// The component of the guide dialog: shows its step on the dialog's panel
// (the player's name on its name line when the step names the player, the
// line hidden otherwise) and tells the flow when the player closes it.
// Over a battle that still runs (a step whose target is the pause handle of
// a battle not yet over; the closing dialogs and a later guide's may carry
// the handle of one that is over or left) the panel stands at the top of
// the screen, over the opponent's name and hand: the battle's dialogs speak
// of the player's own cards, in the hand and the play row below, which stay
// in sight while the dialog is read.
public class GuideDialog : MonoBehaviour
{
    public const string RaisedLine = "dialog over the battle raised by ";

    public ChoiceCallback closeCallback;
    public GuideStep step;
    public GameTextLabel nameLabel;
    // The panel's parts moved up over a battle, and by how much.
    public Transform[] battleRaised;
    public float battleRaise;
    bool raised;

    internal void ShowStep(GuideStep shown)
    {
        step = shown;
        FightPauseLock pause = shown.target as FightPauseLock;
        FightController battle = pause != null && pause.owner != null ? pause.owner.GetComponent<FightController>() : null;
        if (!raised && battle != null && !battle.left && battle.IsRunning() && battleRaised != null && battleRaise != 0f)
        {
            raised = true;
            foreach (Transform part in battleRaised)
                if (part != null)
                    part.localPosition = part.localPosition + new Vector3(0f, battleRaise, 0f);
            GameFlow.Log(shown.guide.key + " step " + shown.number + " " + RaisedLine + battleRaise.ToString(System.Globalization.CultureInfo.InvariantCulture));
        }
        if (nameLabel != null)
        {
            // The guide's title when the table has one (what the guide is
            // about), else the player's name of a step that names it.
            string title = GuideStepRow.Title(shown.guide.key);
            if (title == null && !string.IsNullOrEmpty(shown.text1))
                title = shown.text1;
            nameLabel.gameObject.SetActive(title != null);
            if (title != null)
                nameLabel.SetText(title);
        }
        GuideStepPanel panel = GetComponent<GuideStepPanel>();
        if (panel == null)
            return;
        panel.Show(shown.Content());
        panel.SetDoneCallback(done => Close());
    }

    public void Close()
    {
        ChoiceCallback callback = closeCallback;
        closeCallback = null;
        if (callback != null)
            callback(1);
    }
}
