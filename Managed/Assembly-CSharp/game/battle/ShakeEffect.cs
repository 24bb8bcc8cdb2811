using KorvaEngine;

// Shakes a transform for 50 to 59 small diagonal steps around the position
// it had when the object started, then leaves it at rest exactly there.
public class ShakeEffect : MonoBehaviour
{
    public Transform target;
    public Vector3 basePosition;
    public float interval = 0.002f;
    public int remaining = -1;
    public float lastTime;

    void Start() { Begin(); }

    void Update() { Tick(); }

    public void Begin()
    {
        if (target == null)
            target = transform;
        basePosition = target.position;
        remaining = Random.Range(50, 60);
    }

    public void Tick()
    {
        float now = Time.time;
        if (!(lastTime + interval < now) || remaining <= 0)
            return;
        remaining -= 1;
        float offset = remaining == 0 ? 0f : Random.Range(-0.05f, 0.05f);
        lastTime = now;
        target.position = basePosition + new Vector3(1f, 1f, 1f) * offset;
    }
}
