using System;
using GameJson;
using KorvaEngine;
using B = ProtocolNames.Battle;

// Replays the server's battle log: steps (turns) of events, one event at a
// time through the executor, waiting for each to report done; shows the
// turn, swaps the two portraits when the acting side changes, and owns the
// replay speed and the counted pause handle.
public class FightStepPlayer : MonoBehaviour
{
    public UITextWidget turnLabel;
    public Component portraitA;
    public Component portraitB;
    public UIImageWidget speedImage;
    public JsonData steps;
    public JsonData events;
    public FightController controller;
    public FightEventExecutor executor;
    public FightPauseLock pauseLock;
    public float swapDuration = 0.3f;
    public int stepIndex;
    public int eventIndex;
    public bool paused;
    public bool finished = true;
    public int speed = 1;
    public bool readyForNext;
    public bool side = true;
    public bool swapping;
    public float elapsed;
    public float radius;
    bool initialised;
    // Called once when the list being played has run out (at once when
    // none is playing): a guide hint that waits for the player's move shows
    // then, since the move can be made only at the log's end.
    System.Collections.Generic.List<SimpleCallback> onIdle = new System.Collections.Generic.List<SimpleCallback>();
    // Called once when a new list starts playing: the replay of a move.
    System.Collections.Generic.List<SimpleCallback> onNewList = new System.Collections.Generic.List<SimpleCallback>();

    void Start() { Init(); }

    void Update() { Tick(); }

    public void AddSteps(JsonData list)
    {
        Init();
        if (list == null || !list.IsArray())
        {
            BattleLog.Line(B.NoStepList);
            list = JsonText.Parse("[]");
        }
        if (steps != null)
        {
            for (int i = 0; i < list.Count(); ++i)
                steps.Append(list.ItemAt(i));
            return;
        }
        steps = list;
        stepIndex = -1;
        eventIndex = 0;
        readyForNext = true;
        finished = false;
        if (onNewList.Count > 0)
        {
            System.Collections.Generic.List<SimpleCallback> waiting = onNewList;
            onNewList = new System.Collections.Generic.List<SimpleCallback>();
            foreach (SimpleCallback callback in waiting)
                callback();
        }
    }

    public void WhenNewList(SimpleCallback callback)
    {
        if (callback != null)
            onNewList.Add(callback);
    }

    public void Pause() { paused = true; }
    public void Hold() { paused = true; }
    public void Resume() { paused = false; }
    public bool IsPaused() { return paused; }
    public void Continue() { readyForNext = true; }

    // True while no list is playing.
    public bool IsIdle() { return finished; }

    public void WhenIdle(SimpleCallback callback)
    {
        if (callback == null)
            return;
        if (finished)
            callback();
        else
            onIdle.Add(callback);
    }

    public FightPauseLock GetPauseLock()
    {
        if (pauseLock == null)
            pauseLock = new FightPauseLock(this);
        return pauseLock;
    }

    JsonData CurrentStep() { return steps != null && stepIndex >= 0 && stepIndex < steps.Count() ? steps.ItemAt(stepIndex) : null; }

    public int CurrentRound()
    {
        JsonData step = CurrentStep();
        return step != null ? BattleRead.IntOr(step.Find(B.StepTurn), 0) : 0;
    }

    public int CurrentSide()
    {
        JsonData step = CurrentStep();
        return step != null ? BattleRead.IntOr(step.Find(B.StepSide), 0) : 0;
    }

    public void Init()
    {
        if (initialised)
            return;
        initialised = true;
        if (speedImage != null && speedImage.transform.parent != null)
        {
            GameObject button = speedImage.transform.parent.gameObject;
            button.SetActive(false);
            if (BattleSession.Get(B.PlayerPrivilege) >= 1)
            {
                button.SetActive(true);
                SetSpeed(PlayerPrefsFlag.GetBattleSpeed());
            }
        }
        controller = GetComponent<FightController>();
        executor = GetComponent<FightEventExecutor>();
        if (executor == null)
            executor = gameObject.AddComponent<FightEventExecutor>();
        readyForNext = false;
        radius = portraitA != null ? portraitA.transform.localPosition.magnitude : 0f;
    }

    public void Tick()
    {
        if (paused || finished)
            return;
        if (readyForNext)
        {
            readyForNext = false;
            if (NextEvent())
                RunEvent();
            else if (!NextStep())
                Finish();
        }
        if (swapping)
        {
            elapsed += Time.deltaTime;
            float progress;
            if (elapsed < swapDuration)
                progress = elapsed / swapDuration;
            else
            {
                progress = 1f;
                readyForNext = true;
                swapping = false;
            }
            ApplySwap(progress);
        }
    }

    bool NextEvent()
    {
        if (steps == null || stepIndex < 0 || stepIndex >= steps.Count() || events == null)
            return false;
        eventIndex += 1;
        return eventIndex < events.Count();
    }

    void RunEvent()
    {
        if (executor == null)
            Init();
        executor.PlayEvent(events.ItemAt(eventIndex));
    }

    bool NextStep()
    {
        stepIndex = stepIndex < 0 ? 0 : stepIndex + 1;
        if (stepIndex >= steps.Count())
            return false;
        JsonData step = steps.ItemAt(stepIndex);
        if (turnLabel != null)
            turnLabel.SetText(BattleRead.Text(step != null ? step.Find(B.StepTurn) : null));
        eventIndex = -1;
        events = step != null ? step.Find(B.StepEvents) : null;
        if (events != null && !events.IsArray())
            events = null;
        bool stepSide = step != null && BattleRead.IntOr(step.Find(B.StepSide), 0) != 0;
        if (stepSide == side)
            readyForNext = true;
        else
        {
            side = stepSide;
            swapping = true;
        }
        elapsed = 0f;
        return true;
    }

    void ApplySwap(float t)
    {
        if (portraitA == null || portraitB == null)
            return;
        Vector3 down = new Vector3(0f, -1f, 0f);
        Vector3 a = Quaternion.AngleAxis(t * 180f, Vector3.forward) * down * radius;
        Vector3 b = Quaternion.AngleAxis((1f - t) * 180f, Vector3.forward) * down * radius;
        if (CurrentSide() != 0)
        {
            portraitA.transform.localPosition = b;
            portraitB.transform.localPosition = a;
        }
        else
        {
            portraitA.transform.localPosition = a;
            portraitB.transform.localPosition = b;
        }
    }

    void Finish()
    {
        steps = null;
        events = null;
        finished = true;
        if (controller != null)
            controller.OnLogFinished();
        if (onIdle.Count > 0 && finished)
        {
            System.Collections.Generic.List<SimpleCallback> waiting = onIdle;
            onIdle = new System.Collections.Generic.List<SimpleCallback>();
            foreach (SimpleCallback callback in waiting)
                callback();
        }
    }

    public void OnEventDone()
    {
        if (executor != null && executor.GetEventType() == 1001 && CurrentSide() != 0)
            BattleGuide.NotifyWithArgument(21, GetPauseLock());
        JsonData next = PeekNextEvent();
        if (next != null && BattleRead.IntOr(next.Find(B.EventType), 0) == 1030)
        {
            string key = BattleRead.Text(next.Find(B.EventActor));
            if (key != null && key.StartsWith(B.GuideAttackPrefix, StringComparison.Ordinal))
                BattleGuide.NotifyWithArgument(24, GetPauseLock());
        }
        readyForNext = true;
    }

    JsonData PeekNextEvent()
    {
        if (steps == null)
            return null;
        int e = eventIndex + 1;
        for (int s = Mathf.Max(stepIndex, 0); s < steps.Count(); ++s, e = 0)
        {
            JsonData step = steps.ItemAt(s);
            JsonData list = step != null ? step.Find(B.StepEvents) : null;
            if (list != null && list.IsArray() && e < list.Count())
                return list.ItemAt(e);
        }
        return null;
    }

    public void SetSpeed(int value)
    {
        Debug.Log(B.SpeedLine + value);
        if (speedImage != null)
            speedImage.SetImageName(B.SpeedImagePrefix + BattleRead.Decimal(value));
        Time.timeScale = value == 2 ? 1.5f : value == 4 ? 3f : 1f;
        PlayerPrefsFlag.SetBattleSpeed(value);
        speed = value;
    }

    public void ToggleSpeed()
    {
        speed *= 2;
        if (speed > 2 && speed != 4)
            speed = 1;
        SetSpeed(speed);
    }
}

// The replay's counted pause handle: popups and the guided flow lock it
// while they show; the replay goes on when the last one unlocks.
public class FightPauseLock : GuideTarget
{
    public FightStepPlayer owner;
    public int count;

    public FightPauseLock(FightStepPlayer player) { owner = player; }

    public void Lock()
    {
        count += 1;
        owner.paused = true;
    }

    public void Unlock()
    {
        int old = count;
        count -= 1;
        if (old == 1 || count < 0)
        {
            count = 0;
            owner.paused = false;
        }
    }

    public bool IsLocked() { return owner.paused; }

    public void Noop(string text) { }

    public void OnGuideStepBegins() { Lock(); }
    public void OnGuideStepEnds() { Unlock(); }
    public bool IsGuideStepActive() { return IsLocked(); }
    public void ShowGuideHint(string hint) { Noop(hint); }
}
