using KorvaEngine;

// The sign of the screen stack's waiting overlay: a veil over the screens
// and a line that the game waits for an answer. It stays hidden for the
// first moment of a wait, so an answer that comes at once shows nothing,
// and then stays until the overlay goes with the answer. The moment is
// counted in real time: a wait while the game's time is scaled down or
// stopped (a paused battle) still shows the sign.
public class WaitingSign : UIRealTimeBehaviour
{
    public GameObject sign;
    public float delay = 0.8f;

    float elapsed;

    void Start()
    {
        BeginRealTime();
        if (sign != null)
            sign.SetActive(false);
    }

    void Update()
    {
        if (sign == null || sign.activeSelf)
            return;
        elapsed += AdvanceRealTime();
        if (elapsed >= delay)
            sign.SetActive(true);
    }

    public bool Shown { get { return sign != null && sign.activeSelf; } }
}
