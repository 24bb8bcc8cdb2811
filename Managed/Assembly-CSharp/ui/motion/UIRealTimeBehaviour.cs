using KorvaEngine;

// The base of toolkit behaviours that animate on real time, unaffected by the
// game's time scale (menus keep moving while the game is paused). It hands
// its subclasses steps of whole milliseconds, at most one second, and carries
// the part below a millisecond into the next step.
public class UIRealTimeBehaviour : MonoBehaviour
{
    float m_RealTimeNow;
    float m_PrevRealTime;
    float m_RealDelta;
    float m_CarriedRealTime;
    bool m_RealTimeStarted;

    public float GetRealTime() { return m_RealTimeNow; }

    public float GetRealDelta() { return m_RealDelta; }

    public float CarriedRealTime { get { return m_CarriedRealTime; } }

    // Restarts the measurement from the current time.
    public void BeginRealTime()
    {
        m_RealTimeStarted = true;
        m_RealDelta = 0f;
        m_PrevRealTime = Time.realtimeSinceStartup;
    }

    // Called once per frame by a subclass (or when it starts playing).
    public float AdvanceRealTime() { return AdvanceRealTimeTo(Time.realtimeSinceStartup); }

    // One step at the given real time; the clock reading is separate so that
    // the stepping rule can be driven by a test clock.
    public float AdvanceRealTimeTo(float now)
    {
        m_RealTimeNow = now;
        if (!m_RealTimeStarted)
        {
            m_RealTimeStarted = true;
            m_PrevRealTime = now;
            m_RealDelta = 0f;
            return 0f;
        }
        m_CarriedRealTime += Mathf.Max(0f, now - m_PrevRealTime);
        // Halves go to the even millisecond (Mathf.Round).
        m_RealDelta = 0.001f * Mathf.Round(m_CarriedRealTime * 1000f);
        m_CarriedRealTime -= m_RealDelta;
        if (m_RealDelta > 1f)
            m_RealDelta = 1f;
        m_PrevRealTime = now;
        return m_RealDelta;
    }

    void Start() { BeginRealTime(); }
}
