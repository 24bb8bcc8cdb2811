using KorvaEngine;
using L = ProtocolNames.Launch;

// The persistent receiver of the platform's events: a state text, a session
// reset, a forced notice and the platform account check's result, which it
// continues as the launch screen would once that screen is gone.
public class PlatformEventReceiver : MonoBehaviour
{
    public GameObject loginPanel;
    public bool stateFlag;

    static ScreenCallback s_MessagePopup;

    // The one receiver of the process: the start scene makes it, and a
    // restart, which loads that scene again, finds it alive.
    static PlatformEventReceiver s_Current;

    void Awake()
    {
        if (s_Current != null && s_Current != this)
        {
            Debug.Log(L.ReceiverKeptLine);
            Destroy(gameObject);
            return;
        }
        s_Current = this;
        DontDestroyOnLoad(gameObject);
    }

    // The first marker clears the flag only when it was set; the second
    // always sets it and answers true; any other text changes nothing.
    public bool OnStateText(string text)
    {
        Debug.Log(L.StateTextLine + (text == L.FirstMarker ? "first" : text == L.SecondMarker ? "second" : "other"));
        if (text == L.FirstMarker && stateFlag)
        {
            stateFlag = false;
            return false;
        }
        if (text == L.SecondMarker)
        {
            stateFlag = true;
            return true;
        }
        return false;
    }

    public void OnSessionReset()
    {
        PlayerSession session = PlayerSession.Instance();
        session.Reset();
        // The guided flow stops: its running guides and its input blocker go,
        // and so does the stack's waiting overlay.
        GameFlow.Instance().Reset();
        ScreenStack.Instance().ShowTopOnly(null);
        session.relogin = false;
    }

    // The forced message's text comes from the platform: it is shown under
    // its fixed key and only its length is logged.
    public void OnForcedMessage(string text)
    {
        Debug.Log(L.ForcedLine + (text ?? "").Length);
        if (s_MessagePopup == null)
            s_MessagePopup = FillMessagePopup;
        ScreenStack.Instance().OpenOverlay(ProtocolNames.ContentResources.MessagePopup, s_MessagePopup);
    }

    public void OnLog() { Debug.Log(L.ReceiverLogLine); }

    public void WatchAccountCheck()
    {
        if (LoginContinuation.Watch(gameObject, ref loginPanel))
            CancelInvoke();
    }

    public bool NeedsRole() { return LoginContinuation.NeedsRole(); }

    public void OnLoginAnswer(Response answer) { LoginContinuation.OnLoginAnswer(gameObject, answer, OnPlayerInfoAnswer, L.ReceiverLoginLine); }

    public void OnPlayerInfoAnswer(Response answer) { LoginContinuation.OnPlayerInfoAnswer(answer); }

    public static void FillMessagePopup(GameObject popup)
    {
        TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
        if (panel != null)
            panel.SetTexts(ProtocolNames.TextKeys.ForcedNotice, TextTable.MessageSecondKey);
        else
            Debug.LogError(L.NoPanelLine);
    }
}
