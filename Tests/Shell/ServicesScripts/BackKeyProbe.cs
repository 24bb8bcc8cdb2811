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
        Application.Quit();
    }
}
