using System;
using System.Globalization;
using KorvaEngine;

// Drives the sample rig's Animation through play, blend, cross-fade, queue,
// a loop and a ping-pong pass over event times, and reports after each
// frame's animation update where the three bones stand and what every state
// holds; the clips' event methods report what they receive.
public class AnimationProbe : MonoBehaviour
{
    private Animation m_Animation;
    private int m_Frame;
    private AnimationEvent m_KeptEvent;
    private int m_KeptAtFrame;

    static string F(float v)
    {
        return v.ToString("F5", CultureInfo.InvariantCulture);
    }

    static string V(Vector3 v)
    {
        return F(v.x) + " " + F(v.y) + " " + F(v.z);
    }

    void Start()
    {
        m_Animation = GetComponent<Animation>();
        int states = 0;
        foreach (AnimationState s in m_Animation)
            ++states;
        Console.WriteLine("AnimationProbe states " + states + " clips " + m_Animation.GetClipCount());
    }

    void Update()
    {
        ++m_Frame;
        if (m_KeptEvent != null && m_Frame > m_KeptAtFrame)
        {
            try
            {
                float t = m_KeptEvent.time;
                Console.WriteLine("AnimationProbe kept event time " + t);
            }
            catch (NullReferenceException e)
            {
                Console.WriteLine("AnimationProbe kept event get: " + e.GetType().Name + " " + e.Message);
            }
            try
            {
                m_KeptEvent.time = 1;
            }
            catch (Exception e)
            {
                Console.WriteLine("AnimationProbe kept event set: " + e.GetType().Name + " " + e.Message);
            }
            m_KeptEvent = null;
        }
        AnimationState lift = m_Animation["Lift"];
        AnimationState ticks = m_Animation["Ticks"];
        switch (m_Frame)
        {
        case 1:
            Console.WriteLine("AnimationProbe play missing " + m_Animation.Play("Missing"));
            Console.WriteLine("AnimationProbe play swing " + m_Animation.Play("Swing"));
            break;
        case 20:
            lift.layer = 1;
            m_Animation.Blend("Lift", 0.25f, 0f);
            break;
        case 40:
            lift.layer = 0;
            m_Animation.CrossFade("Lift", 0.5f);
            break;
        case 90:
            lift.wrapMode = WrapMode.Once;
            lift.time = 0.6f;
            AnimationState clone = m_Animation.PlayQueued("Swing");
            Console.WriteLine("AnimationProbe queued " + clone.name);
            break;
        case 140:
            m_Animation.Stop();
            // One update then moves the state 0.2 s of clip time: from 0.9
            // over the clip's end to 0.1.
            ticks.wrapMode = WrapMode.Loop;
            ticks.speed = 0.2f / Time.deltaTime;
            ticks.time = 0.9f;
            m_Animation.Play("Ticks");
            Console.WriteLine("AnimationProbe ticks loop from " + F(ticks.time));
            break;
        case 150:
            m_Animation.Stop();
            ticks.wrapMode = WrapMode.PingPong;
            ticks.speed = 0.2f / Time.deltaTime;
            ticks.time = 0.9f;
            m_Animation.Play("Ticks");
            Console.WriteLine("AnimationProbe ticks ping-pong from " + F(ticks.time));
            break;
        case 142:
        case 152:
            m_Animation.Stop();
            break;
        }
    }

    void LateUpdate()
    {
        Transform bone1 = transform.Find("Bone1");
        Transform bone2 = bone1.Find("Bone2");
        Transform bone3 = bone2.Find("Bone3");
        string line = "AnimationProbe frame " + m_Frame + " dt " + F(Time.deltaTime) + " bones " +
                      V(bone1.localPosition) + " " + V(bone2.localPosition) + " " + V(bone3.localPosition);
        foreach (AnimationState s in m_Animation)
            line += " | " + s.name + " " + (s.enabled ? 1 : 0) + " " + F(s.weight) + " " + F(s.time) + " " + s.layer;
        Console.WriteLine(line);
    }

    void Tick(string label)
    {
        Console.WriteLine("AnimationProbe tick " + label + " in frame " + m_Frame);
    }

    private bool m_AddedEvent;

    // The first call adds an event to the clip that is firing it.
    void OnFloat(float value)
    {
        Console.WriteLine("AnimationProbe float " + F(value));
        if (m_AddedEvent)
            return;
        m_AddedEvent = true;
        AnimationEvent added = new AnimationEvent();
        added.time = 0.12f;
        added.functionName = "OnAdded";
        added.intParameter = 5;
        m_Animation["Swing"].clip.AddEvent(added);
    }

    void OnAdded(int value)
    {
        Console.WriteLine("AnimationProbe added " + value);
    }

    void OnInt(int value)
    {
        Console.WriteLine("AnimationProbe int " + value);
    }

    void OnText(string value)
    {
        Console.WriteLine("AnimationProbe string " + value);
    }

    void OnObject(Transform value)
    {
        Console.WriteLine("AnimationProbe object " + (value != null ? value.name : "null"));
    }

    void OnMode(PlayMode value)
    {
        Console.WriteLine("AnimationProbe enum " + value);
    }

    void OnTwo(int a, int b)
    {
        Console.WriteLine("AnimationProbe two " + a + " " + b);
    }

    void OnEvent(AnimationEvent e)
    {
        Console.WriteLine("AnimationProbe event " + e.functionName + " " + e.intParameter + " " + e.stringParameter +
                          " state " + e.animationState.name);
        try
        {
            e.time = 2;
        }
        catch (Exception ex)
        {
            Console.WriteLine("AnimationProbe event set: " + ex.GetType().Name + " " + ex.Message);
        }
        if (m_KeptEvent == null && m_KeptAtFrame == 0)
        {
            m_KeptEvent = e;
            m_KeptAtFrame = m_Frame;
        }
    }
}
