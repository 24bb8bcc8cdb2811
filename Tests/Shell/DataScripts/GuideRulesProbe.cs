using System;
using System.Collections;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using G = ProtocolNames.Guides;

// The guided flow's rules in the running player, driven by triggers the way
// screens report them: triggers nobody waits for, unmet prerequisites, the
// level order of guides started together, the fifth guide's step 3, a step
// save refused and sent again, notes from the save's answer, the gear,
// maze, battle, territory, territory's second, friends, mail and group
// guides walked to their ends, a rebuild without finished guides and the
// completion save's retry limit.
public class GuideRulesProbe : MonoBehaviour
{
    sealed class RulesTarget : GuideTarget
    {
        public void OnGuideStepBegins() { }
        public void OnGuideStepEnds() { }
        public bool IsGuideStepActive() { return false; }
        public void ShowGuideHint(string hint) { Console.WriteLine("GuideRulesProbe: hint " + hint); }
    }

    static void Line(string text) { Console.WriteLine("GuideRulesProbe: " + text); }

    static void SetPlayer(int level, string map)
    {
        PlayerSession.Instance().player = new PlayerData(JsonText.Parse("{\"id\": \"u9\", \"name\": \"Rin\", \"level\": \"" + level + "\", \"map\": " + map + "}"));
    }

    static void CloseDialog()
    {
        GameObject notice = ScreenStack.Instance().noticeObject;
        GuideDialog dialog = notice != null ? notice.GetComponent<GuideDialog>() : null;
        if (dialog == null)
            Line("no dialog to close");
        else
            dialog.Close();
    }

    // An open dialog of a guide that is dropped goes with it.
    static void DropDialog()
    {
        ScreenStack stack = ScreenStack.Instance();
        if (stack.noticeObject != null)
            stack.CloseNotice(stack.noticeObject);
    }

    static string Current(Guide guide)
    {
        GuideStep step = guide.index >= 0 && guide.index < guide.StepCount() ? guide.steps[guide.index] : null;
        return step == null ? "none" : step.number + (step.executed ? " executed" : " waiting");
    }

    static IEnumerator Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            yield return null;
    }

    // The flow started afresh for a player of `level` whose saved guides
    // are `map`, no dialog left up.
    static void Replay(GameFlow flow, int level, string map)
    {
        DropDialog();
        flow.Reset();
        SetPlayer(level, map);
        flow.BuildGuides();
    }

    // A stretch of a guide walked as its screens would: "d" closes the
    // dialog up, a number sends that moment, "wN" waits N frames.
    IEnumerator Walk(GameFlow flow, string steps)
    {
        foreach (string step in steps.Split(' '))
        {
            if (step == "d")
                CloseDialog();
            else if (step[0] == 'w')
                yield return StartCoroutine(Frames(int.Parse(step.Substring(1))));
            else
                flow.RunStep(int.Parse(step));
        }
    }

    IEnumerator Start()
    {
        // The level's own camera draws nothing: the run reads lines, not the
        // level's scene, whose drawing was most of each frame's time.
        Camera main = Camera.main;
        if (main != null)
            main.cullingMask = 0;
        GameConfig config = GameConfig.Instance;
        yield return null;
        GameObject dialogPrefab = Resources.Load("screens/guide/dialog") as GameObject;
        dialogPrefab.AddComponent<GuideDialog>();
        dialogPrefab.AddComponent<GuideStepPanelPlain>();
        GameFlow flow = GameFlow.Instance();
        RulesTarget target = new RulesTarget();

        SetPlayer(1, "{}");
        flow.BuildGuides();
        flow.RunStep(99);
        flow.RunStep(3);
        Line("nobody waits: active " + flow.active.Count + " pending " + flow.pending.Count);

        Replay(flow, 1, "{\"" + G.Key1 + "\": \"21\"}");
        Line("rebuilt " + flow.pending.Count + " first " + flow.pending.ContainsKey(G.Key1));

        Replay(flow, 30, "{\"" + G.Key1 + "\": \"21\"}");
        flow.RunStepWithTarget(19, target);
        List<string> order = new List<string>();
        foreach (Guide guide in flow.active)
            order.Add(guide.key + (guide.running ? "+" : "-"));
        Line("started together " + string.Join(" ", order.ToArray()));

        // The fifth guide alone: its step 3 ends without a save.
        Replay(flow, 21, "{\"" + G.Key1 + "\": \"21\", \"" + G.Key3 + "\": \"17\", \"" + G.Key4 + "\": \"9\", \"" + G.Key9 + "\": \"9\"}");
        flow.RunStepWithTarget(19, target);
        Guide fifth = flow.pending[G.Key5];
        CloseDialog();
        flow.RunStepWithTarget(13, target);
        Line("fifth at " + Current(fifth));
        CloseDialog();
        yield return StartCoroutine(Frames(20));
        Line("fifth after step 3 at " + Current(fifth) + " progress " + GuidePlayer.Progress(G.Key5));

        // The second guide: its lineup dialog starts as its rune pick's hint
        // ends, with no trigger of its own; its save is refused, then sent
        // again and taken, with notes from the answer; its strengthen step
        // starts as the dialog before it closes.
        Replay(flow, 1, "{\"" + G.Key1 + "\": \"21\"}");
        flow.RunStepWithTarget(2, target);
        Guide second = flow.pending[G.Key2];
        CloseDialog();
        flow.RunStepWithTarget(6, target);
        Line("second after the rune pick at " + Current(second));
        CloseDialog();
        flow.RunStepWithTarget(8, target);
        CloseDialog();
        flow.RunStepWithTarget(9, target);
        yield return StartCoroutine(Frames(40));
        Line("second after a refused save at " + Current(second) + " progress " + GuidePlayer.Progress(G.Key2));
        flow.RunStepWithTarget(9, target);
        yield return StartCoroutine(Frames(40));
        Line("second after the save at " + Current(second) + " progress " + GuidePlayer.Progress(G.Key2) + " notes " +
             string.Join(",", second.notes.ToArray()));
        CloseDialog();
        Line("second at " + Current(second));

        // The gear guide and the maze guide behind it, walked on the moments
        // their screens send: a filled gear slot's tap (35), the gear
        // detail's Close (41), the saved lineup's answer (7) and the
        // lineup's Back (34); every other step starts as the one before it
        // ends. The gear guide saves its progress at the Close and its
        // completion at its ninth step, the maze guide its completion at its
        // end; the maze guide's notices answer at once without a window.
        Replay(flow, 12, "{\"" + G.Key1 + "\": \"21\", \"" + G.Key2 + "\": \"17\", \"" + G.Key3 + "\": \"17\"}");
        flow.RunStepWithTarget(2, target);
        Guide gear = flow.pending[G.Key4];
        Guide maze = flow.pending[G.Key9];
        yield return StartCoroutine(Walk(flow, "d 35 d d"));
        Line("gear at " + Current(gear));
        yield return StartCoroutine(Walk(flow, "41 w40 d 7 d d w40"));
        Line("gear at " + Current(gear) + " progress " + GuidePlayer.Progress(G.Key4));
        yield return StartCoroutine(Walk(flow, "34 d d d d d"));
        Line("gear finished " + flow.IsFinished(G.Key4) + ", maze at " + Current(maze));
        yield return StartCoroutine(Walk(flow, "d 35 w20 d 41 d 7 d d w40"));
        Line("maze finished " + flow.IsFinished(G.Key9) + " progress " + GuidePlayer.Progress(G.Key9) + " active " + flow.active.Count);

        // The battle guide on the same screens' moments: the lineup's Gear
        // (13), its notices, a filled gear slot's tap (35), the detail's
        // Close (41), the saved lineup's answer (7), the lineup's Back (34)
        // and the lineups' answer of the menu's Lineup (7); it saves its
        // progress at its ninth step and its completion at its last.
        Replay(flow, 12, "{\"" + G.Key1 + "\": \"21\", \"" + G.Key2 + "\": \"17\", \"" + G.Key4 + "\": \"15\", \"" + G.Key9 + "\": \"9\"}");
        flow.RunStepWithTarget(2, target);
        Guide battleGuide = flow.pending[G.Key3];
        yield return StartCoroutine(Walk(flow, "d 13 d w20 d 35 d 41 d w40"));
        Line("battle at " + Current(battleGuide) + " progress " + GuidePlayer.Progress(G.Key3));
        yield return StartCoroutine(Walk(flow, "d 7 d 34 d d 7 d d w40"));
        Line("battle finished " + flow.IsFinished(G.Key3) + " progress " + GuidePlayer.Progress(G.Key3) + " active " + flow.active.Count);

        // The territory guide on the battle guide's screens: its third step
        // saves nothing, its completion is saved at its last.
        Replay(flow, 21, "{\"" + G.Key1 + "\": \"21\", \"" + G.Key3 + "\": \"17\", \"" + G.Key4 + "\": \"15\", \"" + G.Key9 + "\": \"9\"}");
        flow.RunStepWithTarget(19, target);
        Guide territory = flow.pending[G.Key5];
        yield return StartCoroutine(Walk(flow, "d 13 d 35 d d 41 d d d 7 d d d"));
        Line("territory at " + Current(territory) + " progress " + GuidePlayer.Progress(G.Key5));
        yield return StartCoroutine(Walk(flow, "34 d d 7 d w40"));
        Line("territory finished " + flow.IsFinished(G.Key5) + " progress " + GuidePlayer.Progress(G.Key5) + " active " + flow.active.Count);

        // The territory's second guide, started as the reward collect
        // screen shows a reward row of the first kind (40), ends on that
        // screen's Collect (37); the friends guide, started on the first
        // record (27), is dialogs only; the mail guide, started as a maze
        // floor's next-floor gate is found (28), ends on the next floor
        // shown (16); the group guide, started on the collection's Save of a
        // lineup over its cost (29), ends on the lineup screen's Back (34).
        // Each saves its completion at its last step.
        string before = "\"" + G.Key1 + "\": \"21\", \"" + G.Key2 + "\": \"17\"";
        Replay(flow, 21, "{" + before + ", \"" + G.Key3 + "\": \"17\", \"" + G.Key4 + "\": \"15\", \"" + G.Key5 + "\": \"19\", \"" + G.Key9 + "\": \"9\"}");
        flow.RunStep(40);
        yield return StartCoroutine(Walk(flow, "d 37 d d w40"));
        Line("territory more finished " + flow.IsFinished(G.Key6) + " progress " + GuidePlayer.Progress(G.Key6) + " active " + flow.active.Count);
        Replay(flow, 1, "{" + before + "}");
        flow.RunStep(27);
        yield return StartCoroutine(Walk(flow, "d d d d d d w40"));
        Line("friends finished " + flow.IsFinished(G.Key7) + " progress " + GuidePlayer.Progress(G.Key7) + " active " + flow.active.Count);
        Replay(flow, 1, "{" + before + ", \"" + G.Key7 + "\": \"7\"}");
        flow.RunStep(28);
        yield return StartCoroutine(Walk(flow, "d 16 d w40"));
        Line("mail finished " + flow.IsFinished(G.Key8) + " progress " + GuidePlayer.Progress(G.Key8) + " active " + flow.active.Count);
        Replay(flow, 1, "{" + before + ", \"" + G.Key7 + "\": \"7\", \"" + G.Key8 + "\": \"3\"}");
        flow.RunStep(29);
        yield return StartCoroutine(Walk(flow, "d 34 d d w40"));
        Line("group finished " + flow.IsFinished(G.Key10) + " progress " + GuidePlayer.Progress(G.Key10) + " active " + flow.active.Count);

        // The first guide's battle: a dialog on the replay's moment holds the
        // replay while it is open; the hint to press a card that follows it
        // waits for the replay to run out (the hand to arrive) before it
        // shows and holds, and the press's steps let the replay go.
        Replay(flow, 1, "{}");
        flow.RunStepWithTarget(2, target);
        CloseDialog();
        CloseDialog();
        flow.RunStep(3);
        flow.RunStep(4);
        GameObject battle = new GameObject("Guide Battle");
        FightStepPlayer replay = battle.AddComponent<FightStepPlayer>();
        FightPauseLock pause = replay.GetPauseLock();
        flow.RunStepWithTarget(5, pause);
        Guide first = flow.pending[G.Key1];
        replay.AddSteps(JsonText.Parse("[{\"turn\": 1, \"side\": 1, \"events\": []}, {\"turn\": 2, \"side\": 1, \"events\": []}]"));
        flow.RunStepWithTarget(21, pause);
        yield return StartCoroutine(Frames(20));
        Line("battle dialog at " + Current(first) + " held " + pause.IsLocked() + " replay idle " + replay.IsIdle());
        CloseDialog();
        Line("battle hint at " + Current(first) + " held " + pause.IsLocked());
        yield return StartCoroutine(Frames(20));
        Line("battle hint after the replay held " + pause.IsLocked() + " replay idle " + replay.IsIdle());
        flow.RunStepWithTarget(22, pause);
        Line("battle press at " + Current(first) + " held " + pause.IsLocked() + " count " + pause.count);
        flow.RunStep(30);
        Line("battle card played at " + Current(first) + " held " + pause.IsLocked() + " count " + pause.count);
        // The hint to confirm: a move made by another control (Auto) starts
        // its replay, which the hint lets go.
        flow.RunStepWithTarget(23, pause);
        CloseDialog();
        Line("battle confirm hint at " + Current(first) + " held " + pause.IsLocked());
        replay.AddSteps(JsonText.Parse("[{\"turn\": 3, \"side\": 1, \"events\": []}]"));
        yield return StartCoroutine(Frames(20));
        Line("battle move by another control at " + Current(first) + " held " + pause.IsLocked() + " replay idle " + replay.IsIdle());
        DropDialog();
        Destroy(battle);

        // A completion that the server keeps refusing is given up after the
        // retry limit.
        GameFlow.completionFirstDelay = 0.05f;
        Guide mail = new Guide(flow, GuideBook.Guides[7]);
        mail.Finish();
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (clock.Elapsed.TotalSeconds < 8)
            yield return null;
        Line("done");
        Application.Quit();
    }
}
