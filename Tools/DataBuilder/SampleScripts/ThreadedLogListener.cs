using System;
using System.Threading;
using KorvaEngine;

// Registers a threaded log handler, then logs three lines from a thread of
// its own; the handler prints every line it receives, so a run shows which
// of them reached it.
public class ThreadedLogListener : MonoBehaviour
{
    static void Received(string message, string stackTrace, LogType type)
    {
        Console.WriteLine("ThreadedLogListener received '" + message + "' on " +
                          (Thread.CurrentThread.ManagedThreadId == s_MainThreadId ? "the main thread" : "another thread"));
    }

    static int s_MainThreadId;

    void Start()
    {
        s_MainThreadId = Thread.CurrentThread.ManagedThreadId;
        Application.RegisterLogCallbackThreaded(Received);
        var thread = new Thread(() =>
        {
            for (int i = 1; i <= 3; ++i)
                Debug.Log("line " + i + " of the script's thread");
        });
        thread.Start();
        thread.Join();
        Debug.Log("line of the main thread");
        Application.RegisterLogCallback(null);
    }
}
