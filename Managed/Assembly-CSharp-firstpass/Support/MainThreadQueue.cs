using System;
using System.Collections.Generic;
using KorvaEngine;

// Lets any thread hand work to the main thread: queued actions run in the
// queue object's next Update, in queue order; delayed ones once the frame
// time reaches their due time. One queue object lives for the whole run.
public class MainThreadQueue : MonoBehaviour
{
    public const string ObjectName = "MainThreadQueue";

    public struct DelayedQueueItem
    {
        public float DueTime;
        public Action Action;

        public DelayedQueueItem(float dueTime, Action action)
        {
            DueTime = dueTime;
            Action = action;
        }
    }

    readonly List<Action> m_Immediate = new List<Action>();
    readonly List<DelayedQueueItem> m_Delayed = new List<DelayedQueueItem>();
    readonly List<DelayedQueueItem> m_DueScratch = new List<DelayedQueueItem>();
    readonly List<Action> m_ImmediateScratch = new List<Action>();

    static MainThreadQueue s_Current;
    static bool s_Initialized;
    // The frame time as the main thread last saw it: other threads date their
    // delayed actions by it and never call into the engine themselves.
    static volatile float s_FrameTime;
    static int s_MainThreadId = -1;

    static float Now()
    {
        if (System.Threading.Thread.CurrentThread.ManagedThreadId == s_MainThreadId)
            s_FrameTime = Time.time;
        return s_FrameTime;
    }

    public static MainThreadQueue Current
    {
        get
        {
            EnsureInstance();
            return s_Current;
        }
    }

    static void EnsureInstance()
    {
        if (s_Initialized || !Application.isPlaying)
            return;
        s_Initialized = true;
        s_MainThreadId = System.Threading.Thread.CurrentThread.ManagedThreadId;
        s_FrameTime = Time.time;
        GameObject host = new GameObject(ObjectName);
        s_Current = host.AddComponent<MainThreadQueue>();
        DontDestroyOnLoad(host);
    }

    public static void EnqueueAction(Action action) { EnqueueDelayed(action, 0f); }

    // With no active queue object (it was disabled or destroyed) the action is
    // dropped: nothing would ever run it.
    public static void EnqueueDelayed(Action action, float delay)
    {
        MainThreadQueue queue = Current;
        if (queue == null)
            return;
        if (delay != 0f)
        {
            lock (queue.m_Delayed)
                queue.m_Delayed.Add(new DelayedQueueItem(Now() + delay, action));
        }
        else
        {
            lock (queue.m_Immediate)
                queue.m_Immediate.Add(action);
        }
    }

    void Awake()
    {
        s_Current = this;
        s_Initialized = true;
        s_MainThreadId = System.Threading.Thread.CurrentThread.ManagedThreadId;
        s_FrameTime = Time.time;
    }

    // A failing action is logged and the frame's other actions still run.
    static void Run(Action action)
    {
        try
        {
            action();
        }
        catch (Exception e)
        {
            Debug.LogException(e);
        }
    }

    void Start()
    {
    }

    void OnDisable()
    {
        if (s_Current == this)
            s_Current = null;
    }

    void Update()
    {
        lock (m_Immediate)
        {
            m_ImmediateScratch.Clear();
            m_ImmediateScratch.AddRange(m_Immediate);
            m_Immediate.Clear();
        }
        foreach (Action action in m_ImmediateScratch)
            Run(action);

        float now = Now();
        lock (m_Delayed)
        {
            m_DueScratch.Clear();
            foreach (DelayedQueueItem item in m_Delayed)
                if (item.DueTime <= now)
                    m_DueScratch.Add(item);
            foreach (DelayedQueueItem item in m_DueScratch)
                m_Delayed.Remove(item);
        }
        foreach (DelayedQueueItem item in m_DueScratch)
            Run(item.Action);
    }
}
