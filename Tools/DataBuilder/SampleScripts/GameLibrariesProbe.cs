using System;
using System.Threading;
using HtMarkup;
using KorvaEngine;

// Runs the game's script libraries in the player: actions queued from a
// worker thread (one of them failing) reach the main thread in the next
// frame, and the markup demonstration draws a linked text through the GUI
// and reports the link under a tap.
public class GameLibrariesProbe : MonoBehaviour
{
    public const string LinkText = "<link target=probe-link>TAP_THIS_LINK_NOW</link> then plain words";

    MarkupDemo m_Demo;

    void Start()
    {
        Console.WriteLine("GameLibrariesProbe queue made: " + (MainThreadQueue.Current != null));
        Thread worker = new Thread(() => {
            for (int i = 1; i <= 3; ++i)
            {
                int n = i;
                MainThreadQueue.EnqueueAction(() => Console.WriteLine("GameLibrariesProbe action " + n + " in frame " + Time.frameCount));
                if (n == 2)
                    MainThreadQueue.EnqueueAction(() => { throw new InvalidOperationException("a queued action fails"); });
            }
        });
        worker.Start();
        worker.Join();
        Console.WriteLine("GameLibrariesProbe queued in frame " + Time.frameCount);
        m_Demo = gameObject.AddComponent<MarkupDemo>();
    }

    void Update()
    {
        if (Time.frameCount == 4)
            m_Demo.Text = LinkText;
        if (Time.frameCount == 6 && m_Demo.Document != null)
            Console.WriteLine("GameLibrariesProbe document height " + m_Demo.Document.Height + ", link at its start: " +
                              m_Demo.Document.GetLinkAt(2, 2));
    }
}
