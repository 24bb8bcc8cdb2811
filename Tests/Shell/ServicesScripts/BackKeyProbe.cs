using System;
using System.Collections;
using KorvaEngine;

// A level script for the back key: with two screens open and a popup shown,
// each press (from the scripted input) is answered by the screen stack in
// turn: the popup goes back, then the top screen, then the exit question
// opens over the first screen. What each press left is printed.
public class BackKeyProbe : MonoBehaviour
{
    static void Say(string text) { Console.WriteLine("BackKeyProbe: " + text); }

    void Awake()
    {
        ProbeUI.MakeRoot();
        Say("config " + (GameConfig.Instance != null));
    }

    void Start() { StartCoroutine(Run()); }

    IEnumerator NextPress()
    {
        while (!Input.GetKeyDown(KeyCode.Escape))
            yield return null;
        // The stack answered the key in the configuration's update of this
        // frame; destroyed objects are gone on the next.
        yield return null;
    }

    IEnumerator Run()
    {
        yield return null;
        ScreenStack stack = ScreenStack.Instance();
        ((GameObject)Resources.Load(ScreenStack.ScreenFolder + "Common/Dialog")).AddComponent<PopupPanel>();
        GameObject exitPrefab = (GameObject)Resources.Load(ScreenStack.ScreenFolder + ScreenStack.ExitPopupPath);
        TwoLabelPanel exitPanel = exitPrefab.AddComponent<TwoLabelPanel>();
        exitPrefab.AddComponent<GameTextLabel>();
        exitPanel.firstLabelObject = exitPrefab;
        stack.Open("Main");
        stack.Open("Game/Detail");
        int chosen = -1;
        stack.OpenAtDepth("Common/Dialog", -700, p => p.GetComponent<PopupPanel>().SetChoiceCallback(c => chosen = c));
        Say("ready depth " + stack.screens.Count + " popups " + stack.popupQueue.Count);

        yield return StartCoroutine(NextPress());
        Say("popup back: popups " + stack.popupQueue.Count + " choice " + chosen + " depth " + stack.screens.Count);
        yield return StartCoroutine(NextPress());
        Say("screen back: depth " + stack.screens.Count + " top " + (stack.Top() != null ? stack.Top().name : "none"));
        yield return StartCoroutine(NextPress());
        GameObject exit = stack.exitPopup;
        TwoLabelPanel shown = exit != null ? exit.GetComponent<TwoLabelPanel>() : null;
        Say("exit popup " + (exit != null ? exit.transform.localPosition.z.ToString("0") : "none") + " asks " +
            (shown != null && shown.firstLabelObject != null ? shown.firstLabelObject.GetComponent<GameTextLabel>().GetText() : "nothing") + " depth " + stack.screens.Count);
        if (shown != null)
            shown.OnBackKey(true);
        yield return null;
        Say("exit answered: exit " + (stack.exitPopup != null ? "open" : "none"));

        // A guided sequence under way: the key asks to leave instead of going back.
        stack.Open("Game/Detail");
        yield return null;
        GameFlow.Instance().active.Enqueue(new Guide(GameFlow.Instance(), new GuideDefinition {
            key = "probe", triggers = new int[0], steps = new GuideStepRow[0] }));
        yield return StartCoroutine(NextPress());
        Say("guided press: depth " + stack.screens.Count + " exit " + (stack.exitPopup != null ? "open" : "none"));
        AnswerExit(stack);
        GameFlow.Instance().active.Clear();
        yield return null;

        // A fight on the top screen: paused while the question is up, going on
        // once it is answered no.
        GameObject panel = new GameObject("FightPanel");
        panel.transform.parent = stack.Top().transform;
        FightStepPlayer player = panel.AddComponent<FightStepPlayer>();
        FightController fight = panel.AddComponent<FightController>();
        fight.stepPlayer = player;
        yield return StartCoroutine(NextPress());
        Say("fight press: depth " + stack.screens.Count + " exit " + (stack.exitPopup != null ? "open" : "none") +
            " paused " + player.IsPaused() + " holds " + fight.GetPauseLock().count);
        // The key again, while the question is up: it closes the question as a no.
        yield return StartCoroutine(NextPress());
        Say("fight answered: exit " + (stack.exitPopup != null ? "open" : "none") +
            " paused " + player.IsPaused() + " holds " + fight.GetPauseLock().count);
        Destroy(panel);
        yield return null;

        // On the login road the key does nothing until an account form is open.
        GameObject road = new GameObject(ProtocolNames.Objects.LoginObject);
        yield return StartCoroutine(NextPress());
        Say("login road press: depth " + stack.screens.Count + " exit " + (stack.exitPopup != null ? "open" : "none"));
        GameObject form = new GameObject(ProtocolNames.Objects.BackKeyForm1);
        yield return StartCoroutine(NextPress());
        Say("account form press: depth " + stack.screens.Count);
        Destroy(road);
        Destroy(form);
        Application.Quit();
    }

    // The exit question answered no (its back key: choice 0).
    static void AnswerExit(ScreenStack stack)
    {
        PopupPanel panel = stack.exitPopup != null ? stack.exitPopup.GetComponent<PopupPanel>() : null;
        if (panel != null)
            panel.OnBackKey(true);
    }
}
