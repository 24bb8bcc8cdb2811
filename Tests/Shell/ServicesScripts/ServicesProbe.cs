using System;
using System.Collections;
using System.Collections.Generic;
using KorvaEngine;

// A level script that drives the game's requester against the game-server
// peer: one request per scripted answer, sent one after the other, each
// callback and global handler noted in order, then the player quits.
public class ServicesProbe : MonoBehaviour
{
    readonly List<string> m_Events = new List<string>();
    int m_Callbacks;

    void Start()
    {
        // The configuration's error dialog: a plain prefab that gets its panel here.
        GameObject dialog = (GameObject)Resources.Load(ScreenStack.ScreenFolder + GameConfig.ErrorDialogPath);
        if (dialog != null)
            dialog.AddComponent<TwoLabelPanel>();
        HttpRequester requester = HttpRequester.Instance();
        requester.AddFailureHandler(a => m_Events.Add("failure-handler message=" + (a.GetMessage() ?? "(none)")));
        requester.AddAnswerHandler(a => {
            m_Events.Add("answer-handler success=" + a.IsSuccess());
            // The handler marks the answer dealt with: the callback ran first
            // and never sees the mark.
            a.handled = true;
        });
        StartCoroutine(Run());
    }

    IEnumerator Send(string path, MultipartForm form)
    {
        int before = m_Callbacks;
        m_Events.Clear();
        HttpRequester.Instance().Send(path, form, a => {
            ++m_Callbacks;
            // What the callback needs is taken before the shared answer resets.
            GameJson.JsonData data = a.GetData();
            m_Events.Add("callback success=" + a.IsSuccess() + " handled=" + a.handled +
                         " message=" + (a.GetMessage() ?? "(none)") + " errno=" + (a.GetErrorNumberText() ?? "(none)") +
                         " data=" + (data != null && data.HasKey("n") ? data.Find("n").ToText() : "(none)"));
        });
        float started = Time.realtimeSinceStartup;
        while (m_Callbacks == before && Time.realtimeSinceStartup - started < 40f)
            yield return null;
        // One more frame: a second callback of the same request would land here.
        yield return null;
        Console.WriteLine("ServicesProbe: " + path + " " + string.Join(" | ", m_Events.ToArray()) +
                          " | callbacks " + (m_Callbacks - before));
        Response shared = HttpRequester.Instance().answer;
        Console.WriteLine("ServicesProbe: after " + path + " answer empty=" + shared.IsEmpty() + " handled=" + shared.handled);
    }

    IEnumerator Send2(string path)
    {
        bool answered = false;
        HttpRequester.Instance().Send2(path, null, a => {
            answered = true;
            Console.WriteLine("ServicesProbe: second form " + path + " success=" + a.IsSuccess() + " code " + a.GetCode());
        });
        float started = Time.realtimeSinceStartup;
        while (!answered && Time.realtimeSinceStartup - started < 40f)
            yield return null;
        yield return null;
    }

    IEnumerator Run()
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Id, 7);
        yield return StartCoroutine(Send(ProtocolNames.Paths.Cards, null));
        yield return StartCoroutine(Send(RequestPaths.Page, form));
        yield return StartCoroutine(Send(ProtocolNames.Paths.Items, form));
        yield return StartCoroutine(Send(ProtocolNames.Paths.Peers, form));
        yield return StartCoroutine(Send(RequestPaths.Materials, form));
        yield return StartCoroutine(Send(RequestPaths.MaterialUse, form));
        yield return StartCoroutine(Send(ProtocolNames.Paths.Entries, form));
        Console.WriteLine("ServicesProbe: dialog open " + GameConfig.Instance.errorDialogOpen);

        // The second form: 10006 opens no dialog and leaves the flag clear, so
        // the next refusal is shown.
        GameConfig.Instance.errorDialogOpen = false;
        yield return StartCoroutine(Send2(ProtocolNames.Paths.Cards));
        Console.WriteLine("ServicesProbe: 10006 leaves the dialog flag " + GameConfig.Instance.errorDialogOpen);
        yield return StartCoroutine(Send2(ProtocolNames.Paths.Items));
        Console.WriteLine("ServicesProbe: code 5 leaves the dialog flag " + GameConfig.Instance.errorDialogOpen);
        Console.WriteLine("ServicesProbe: done");
        Application.Quit();
    }
}
