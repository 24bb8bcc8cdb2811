using System;
using System.Collections;
using KorvaEngine;

// A level script with one layout button: a tap opens the sample screen
// through the stack; the screen asks the game server for its data behind the
// transition blocker and shows its panel once the answer succeeded. The
// frame is then captured and the player quits.
public class TapProbe : MonoBehaviour
{
    bool m_Shown;

    void Awake() { ProbeUI.MakeRoot(); }

    void OnGUI()
    {
        if (AutoLayout.PlaceButton("Open"))
            ScreenStack.Instance().OpenWithCallback("Main", OnScreen);
    }

    void OnScreen(GameObject screen)
    {
        Transform panel = screen.transform.FindChild("Panel");
        panel.gameObject.SetActive(false);
        Console.WriteLine("TapProbe: screen open " + screen.name);
        ScreenStack.Instance().CloseTop(screen);
        HttpRequester.Instance().Send(RequestPaths.Page, null, answer => {
            ScreenStack.Instance().ShowTopOnly(screen);
            GameJson.JsonData data = answer.GetData();
            Console.WriteLine("TapProbe: data " + (data != null ? data.Count().ToString() : "none"));
            if (answer.IsSuccess())
                panel.gameObject.SetActive(true);
            StartCoroutine(Capture());
        });
    }

    IEnumerator Capture()
    {
        yield return null;
        Application.CaptureScreenshot("screen.png");
        yield return null;
        yield return null;
        m_Shown = true;
    }

    IEnumerator Start()
    {
        float started = Time.realtimeSinceStartup;
        while (!m_Shown && Time.realtimeSinceStartup - started < 30f)
            yield return null;
        Console.WriteLine("TapProbe: done " + m_Shown);
        Application.Quit();
    }
}
