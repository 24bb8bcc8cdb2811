using System;
using KorvaEngine;

// Moves its object towards a goal position with a spring-like ease-out and
// disables itself when it arrives, landing exactly on the goal.
public class SpringPosition : UIRealTimeBehaviour
{
    public GameObject finishReceiver;
    public string finishMessage;
    public Action<SpringPosition> finishCallback;
    public Vector3 goal = Vector3.zero;
    public float pull = 10f;
    public bool inWorldSpace;
    public bool useRealTime;

    Transform cachedTransform;
    float settleDistance;

    public float SettleDistance { get { return settleDistance; } }

    public static SpringPosition Launch(GameObject go, Vector3 goal, float pull)
    {
        SpringPosition sp = go.GetComponent<SpringPosition>();
        if (sp == null)
            sp = go.AddComponent<SpringPosition>();
        sp.goal = goal;
        sp.pull = pull;
        sp.finishCallback = null;
        if (!sp.enabled)
        {
            sp.settleDistance = 0f;
            sp.enabled = true;
        }
        return sp;
    }

    void Start()
    {
        BeginRealTime();
        cachedTransform = transform;
    }

    void Update() { Step(useRealTime ? AdvanceRealTime() : Time.deltaTime); }

    // One frame of the spring over the given elapsed time.
    public void Step(float elapsed)
    {
        if (cachedTransform == null)
            cachedTransform = transform;
        Vector3 p = inWorldSpace ? cachedTransform.position : cachedTransform.localPosition;
        if (settleDistance == 0f)
            settleDistance = (goal - p).magnitude * 0.001f;
        Vector3 next = UILayoutMath.SpringApproach3D(p, goal, pull, elapsed);
        Write(next);
        if (settleDistance >= (goal - next).magnitude)
        {
            Write(goal);
            if (finishCallback != null)
                finishCallback(this);
            if (finishReceiver != null && !string.IsNullOrEmpty(finishMessage))
                finishReceiver.SendMessage(finishMessage, this, SendMessageOptions.DontRequireReceiver);
            enabled = false;
        }
    }

    void Write(Vector3 v)
    {
        if (inWorldSpace)
            cachedTransform.position = v;
        else
            cachedTransform.localPosition = v;
    }
}
