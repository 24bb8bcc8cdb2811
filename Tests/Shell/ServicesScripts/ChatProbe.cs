using System;
using System.Collections;
using System.Diagnostics;
using System.Threading;
using GameJson;
using KorvaEngine;

// A level script that signs a player in at the game-server peer's socket
// channel through the chat centre and prints what the centre received: its
// login, the messages of its list and whether it reconnected. It quits once
// a private line and a system notice are in (or, when a popup is awaited,
// once the centre's message popup is up), or after a time limit.
public class ChatProbe : MonoBehaviour
{
    public const float LimitSeconds = 40f;

    // A headless run's clock is the run loop's own, one refresh a tick
    // however fast the frames go, while the peer answers by the wall clock:
    // a frame that draws nothing passes the centre's 5-second checks in a
    // fraction of a second of the wall's, and a connection still being made
    // (its HTTP request, its TLS handshake) was taken as a login missing and
    // started again. Each frame waits until the wall clock has caught up
    // with the run's, so the run's seconds are never shorter than the
    // wall's, as on a device.
    readonly Stopwatch wall = Stopwatch.StartNew();
    float runStart = -1f;

    void Update()
    {
        if (runStart < 0f)
        {
            runStart = Time.realtimeSinceStartup;
            wall.Restart();
        }
        double ahead = (Time.realtimeSinceStartup - runStart) - wall.Elapsed.TotalSeconds;
        if (ahead > 0.001)
            Thread.Sleep((int)(ahead * 1000.0));
    }

    void Start()
    {
        // The level's own camera draws nothing: the run reads only the
        // centre's lines, and drawing the level's scene was most of each
        // frame's time (the reconnects wait whole seconds of frames).
        Camera main = Camera.main;
        if (main != null)
            main.cullingMask = 0;
        JsonData account = JsonText.Parse("{\"" + ProtocolNames.Login.AccountRequired + "\": \"acc-probe\", \"" + ProtocolNames.Login.AccountId + "\": \"acc-probe\"}");
        AccountStore.account = account;
        ChatPlayer.id = () => "player-7";
        ChatPlayer.groupNumber = () => 37;
        GameConfig config = GameConfig.Instance;
        Console.WriteLine("ChatProbe: config " + (config != null));
        // A chat centre already in the scene, found rather than made.
        if (Environment.GetEnvironmentVariable("CHAT_PROBE_IN_SCENE") == "1")
            new GameObject("Scene Chat").AddComponent<ChatCenter>();
        // The message popup the centre opens for some of the server's news.
        bool popupWanted = Environment.GetEnvironmentVariable("CHAT_PROBE_POPUP") == "1";
        if (popupWanted)
            ProbePanels.AddTwoLabels((GameObject)Resources.Load(ScreenStack.ScreenFolder + ProtocolNames.ContentResources.MessagePopup));
        ChatCenter.Instance().Connect();
        Console.WriteLine("ChatProbe: centre on " + ChatCenter.Instance().gameObject.name);
        StartCoroutine(Run());
    }

    IEnumerator Run()
    {
        float started = Time.realtimeSinceStartup;
        bool wantsReconnect = Environment.GetEnvironmentVariable("CHAT_PROBE_RECONNECT") == "1";
        bool wantsPopup = Environment.GetEnvironmentVariable("CHAT_PROBE_POPUP") == "1";
        float limit = Environment.GetEnvironmentVariable("CHAT_PROBE_SHORT") == "1" ? 8f : LimitSeconds;
        int logins = 0;
        bool wasLoggedIn = false;
        while (Time.realtimeSinceStartup - started < limit)
        {
            ChatCenter center = ChatCenter.Instance();
            if (center.loggedIn && !wasLoggedIn)
            {
                ++logins;
                Console.WriteLine("ChatProbe: logged in " + logins);
            }
            wasLoggedIn = center.loggedIn;
            if (wantsPopup ? ScreenStack.Instance().IsPopupShown() : wantsReconnect ? logins >= 2 : HasPrivateAndNotice(center))
                break;
            yield return null;
        }
        ChatCenter chat = ChatCenter.Instance();
        foreach (ChatMessage m in chat.GetMessages())
            Console.WriteLine("ChatProbe: message tab=" + m.tab + " kind=" + m.kind + " system=" + m.system + " from=" +
                              m.senderId + " name=" + m.senderName + " text=" + (m.text ?? "").Replace("\n", "\\n"));
        if (wantsPopup)
        {
            GameObject popup = ScreenStack.Instance().IsPopupShown() ? ScreenStack.Instance().popupQueue.Peek() : null;
            Console.WriteLine("ChatProbe: popup " + (popup != null ? ProbePanels.Describe(popup.GetComponentInChildren<TwoLabelPanel>()) : "none") +
                              " active " + chat.active);
        }
        Console.WriteLine("ChatProbe: done logins=" + logins + " connected=" + chat.client.IsConnected());
        Application.Quit();
    }

    static bool HasPrivateAndNotice(ChatCenter center)
    {
        bool line = false, notice = false;
        foreach (ChatMessage m in center.GetMessages())
        {
            line |= m.tab == ProtocolNames.Chat.TabPrivate && m.kind == 101;
            notice |= m.kind == 105;
        }
        return line && notice;
    }
}
