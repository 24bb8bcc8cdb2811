using KorvaEngine;

// The base of toolkit behaviours that animate on real time, unaffected by the
// game's time scale (menus keep moving while the game is paused). It hands
// its subclasses steps of whole milliseconds, at most one second, and carries
// the part below a millisecond into the next step.
public class UIRealTimeBehaviour : MonoBehaviour
{
    float realTimeNow;
    float prevRealTime;
    float realDelta;
    float carriedRealTime;
    bool realTimeStarted;

    public float GetRealTime() { return realTimeNow; }

    public float GetRealDelta() { return realDelta; }

    public float CarriedRealTime { get { return carriedRealTime; } }

    // Restarts the measurement from the current time.
    public void BeginRealTime()
    {
        realTimeStarted = true;
        realDelta = 0f;
        prevRealTime = Time.realtimeSinceStartup;
    }

    // Called once per frame by a subclass (or when it starts playing).
    public float AdvanceRealTime() { return AdvanceRealTimeTo(Time.realtimeSinceStartup); }

    // One step at the given real time; the clock reading is separate so that
    // the stepping rule can be driven by a test clock.
    public float AdvanceRealTimeTo(float now)
    {
        realTimeNow = now;
        if (!realTimeStarted)
        {
            realTimeStarted = true;
            prevRealTime = now;
            realDelta = 0f;
            return 0f;
        }
        carriedRealTime += Mathf.Max(0f, now - prevRealTime);
        // Halves go to the even millisecond (Mathf.Round).
        realDelta = 0.001f * Mathf.Round(carriedRealTime * 1000f);
        carriedRealTime -= realDelta;
        if (realDelta > 1f)
            realDelta = 1f;
        prevRealTime = now;
        return realDelta;
    }

    void Start() { BeginRealTime(); }
}
