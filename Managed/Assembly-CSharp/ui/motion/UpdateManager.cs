using System;
using System.Collections;
using System.Collections.Generic;
using KorvaEngine;
using Object = KorvaEngine.Object;

// Calls registered per-frame callbacks in a fixed order of priority from
// three lists (the frame's update, its late update, and a real-time step
// that ignores the game's time scale) and destroys objects after a real-time
// delay. It makes its own game object on first use and destroys it again
// once all its lists are empty.
public class UpdateManager : MonoBehaviour
{
    public const string ObjectName = "_UpdateManager";

    public class UpdateEntry
    {
        public Action<float> callback;
        public Behaviour owner;
        public int order;
        public bool ownerGiven;
    }

    public class PendingDestroy
    {
        public Object target;
        public float dueTime;
    }

    List<UpdateEntry> updateList = new List<UpdateEntry>();
    List<UpdateEntry> lateUpdateList = new List<UpdateEntry>();
    List<UpdateEntry> realTimeList = new List<UpdateEntry>();
    List<PendingDestroy> destroyList = new List<PendingDestroy>();
    float lastRealTime;

    static UpdateManager sharedManager;

    public static UpdateManager Shared
    {
        get
        {
            if (sharedManager == null)
            {
                UpdateManager[] found = Object.FindObjectsOfType<UpdateManager>();
                sharedManager = found != null && found.Length > 0 ? found[0] : null;
                if (sharedManager == null && Application.isPlaying)
                {
                    GameObject go = new GameObject(ObjectName);
                    Object.DontDestroyOnLoad(go);
                    sharedManager = go.AddComponent<UpdateManager>();
                }
            }
            return sharedManager;
        }
    }

    internal int UpdateCount { get { return updateList.Count; } }
    public int LateUpdateCount { get { return lateUpdateList.Count; } }
    public int RealTimeCount { get { return realTimeList.Count; } }
    public int DestroyCount { get { return destroyList.Count; } }
    public float LastRealTime { get { return lastRealTime; } }

    // Lists are run from the last entry down, so sorting by order, largest
    // first, runs the smaller orders first.
    static int CompareEntries(UpdateEntry a, UpdateEntry b)
    {
        if (a.order < b.order)
            return 1;
        if (a.order > b.order)
            return -1;
        return 0;
    }

    static void Register(Behaviour owner, int order, Action<float> callback, List<UpdateEntry> list)
    {
        for (int i = 0; i < list.Count; ++i)
            if (list[i].callback == callback)
                return;
        UpdateEntry e = new UpdateEntry();
        e.callback = callback;
        e.owner = owner;
        e.order = order;
        e.ownerGiven = owner != null;
        list.Add(e);
        if (order != 0)
            list.Sort(CompareEntries);
    }

    // Registrations while not playing and without a manager find none and
    // are dropped.
    public static void RegisterUpdate(Behaviour owner, int order, Action<float> callback)
    {
        UpdateManager m = Shared;
        if (m != null)
            Register(owner, order, callback, m.updateList);
    }

    public static void RegisterLateUpdate(Behaviour owner, int order, Action<float> callback)
    {
        UpdateManager m = Shared;
        if (m != null)
            Register(owner, order, callback, m.lateUpdateList);
    }

    public static void RegisterRealTime(Behaviour owner, int order, Action<float> callback)
    {
        UpdateManager m = Shared;
        if (m != null)
            Register(owner, order, callback, m.realTimeList);
    }

    public static void DestroyLater(Object target, float delay)
    {
        if (target == null)
            return;
        if (!Application.isPlaying)
        {
            Object.DestroyImmediate(target);
            return;
        }
        if (delay <= 0f)
        {
            Object.Destroy(target);
            return;
        }
        UpdateManager m = Shared;
        if (m == null)
            return;
        PendingDestroy p = new PendingDestroy();
        p.target = target;
        p.dueTime = Time.realtimeSinceStartup + delay;
        m.destroyList.Add(p);
    }

    static void RunList(List<UpdateEntry> list, float elapsed)
    {
        for (int i = list.Count - 1; i >= 0; --i)
        {
            // A callback may have shortened the list.
            if (i >= list.Count)
                continue;
            UpdateEntry e = list[i];
            if (e.ownerGiven)
            {
                if (e.owner == null)
                {
                    list.RemoveAt(i);
                    continue;
                }
                if (!e.owner.enabled || !UIToolbox.IsActive(e.owner.gameObject))
                    continue;
            }
            if (e.callback != null)
                e.callback(elapsed);
        }
    }

    void Start() { StartRealtimeLoop(); }

    // Starts the real-time steps while the application plays; in the editor
    // the late update steps the clock instead.
    public void StartRealtimeLoop()
    {
        if (Application.isPlaying)
        {
            lastRealTime = Time.realtimeSinceStartup;
            StartCoroutine_Auto(new RealtimeUpdateRoutine(this));
        }
    }

    void Update()
    {
        if (sharedManager != this)
        {
            UIToolbox.Destroy(gameObject);
            return;
        }
        RunList(updateList, Time.deltaTime);
    }

    void LateUpdate()
    {
        RunList(lateUpdateList, Time.deltaTime);
        if (!Application.isPlaying)
            RealtimeTick();
    }

    void OnApplicationQuit() { Object.DestroyImmediate(gameObject); }

    // One real-time step; true while the manager keeps running.
    public bool RealtimeTick() { return RealtimeTickAt(Time.realtimeSinceStartup); }

    // The step at a given real time, so that its rules can be driven by a
    // test clock.
    public bool RealtimeTickAt(float now)
    {
        float elapsed = now - lastRealTime;
        if (elapsed < 0.001f)
            return true;
        lastRealTime = now;
        RunList(realTimeList, elapsed);
        bool playing = Application.isPlaying;
        for (int i = destroyList.Count - 1; i >= 0; --i)
        {
            PendingDestroy p = destroyList[i];
            if (!playing || p.dueTime < lastRealTime)
            {
                if (p.target != null)
                {
                    UIToolbox.Destroy(p.target);
                    p.target = null;
                }
                destroyList.RemoveAt(i);
            }
        }
        if (updateList.Count == 0 && lateUpdateList.Count == 0 && realTimeList.Count == 0 && destroyList.Count == 0)
        {
            UIToolbox.Destroy(gameObject);
            if (sharedManager == this)
                sharedManager = null;
            return false;
        }
        return true;
    }
}

// The manager's real-time loop: one tick a frame while the application plays,
// on the real-time clock, so it runs on at time scale 0; it ends when a tick
// reports the manager done.
public sealed class RealtimeUpdateRoutine : CoroutineObject
{
    readonly UpdateManager m_Owner;

    public RealtimeUpdateRoutine(UpdateManager owner) { m_Owner = owner; }

    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from)
    {
        if (Application.isPlaying && m_Owner.RealtimeTick())
            return Suspend(1, null);
        return false;
    }
}
