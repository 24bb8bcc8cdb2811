using System;
using KorvaEngine;

// Moves a clipping panel's object to a target local position while shifting
// the panel's clip range by the opposite amount, so that the content glides
// under a clip window that stays still on screen. It steps on real time and
// stops by itself on arrival, landing exactly on the target.
// A scroll area on the same object has its bars synced after each step.
public class UIScrollSpring : UIRealTimeBehaviour
{
    public Action onArrived;
    public Vector3 target = Vector3.zero;
    public float strength = 10f;

    UIWidgetPanel panel;
    Transform ownTransform;
    UIScrollArea scrollArea;
    float arriveDistance;

    public float ArriveDistance { get { return arriveDistance; } }

    public static UIScrollSpring Launch(GameObject go, Vector3 target, float strength)
    {
        UIScrollSpring sp = go.GetComponent<UIScrollSpring>();
        if (sp == null)
            sp = go.AddComponent<UIScrollSpring>();
        sp.target = target;
        sp.strength = strength;
        sp.onArrived = null;
        if (!sp.enabled)
        {
            sp.arriveDistance = 0f;
            sp.enabled = true;
        }
        return sp;
    }

    void Awake() { OnAwake(); }
    void OnAwake()
    {
        panel = GetComponent<UIWidgetPanel>();
        scrollArea = GetComponent<UIScrollArea>();
        ownTransform = transform;
    }

    void Update() { OnFrame(); }
    void OnFrame() { Step(AdvanceRealTime()); }

    // One frame of the spring over the given real-time step.
    public void Step(float dt)
    {
        if (ownTransform == null)
            ownTransform = transform;
        Vector3 before = ownTransform.localPosition;
        if (arriveDistance == 0f)
            arriveDistance = (target - before).magnitude * 0.005f;
        Vector3 after = UILayoutMath.SpringApproach3D(before, target, strength, dt);
        bool arrived = (after - target).magnitude <= arriveDistance;
        if (arrived)
        {
            after = target;
            enabled = false;
        }
        ownTransform.localPosition = after;
        Vector3 moved = after - before;
        if (panel != null)
        {
            Vector4 clip = panel.GetClipRect();
            panel.SetClipRect(new Vector4(clip.x - moved.x, clip.y - moved.y, clip.z, clip.w));
        }
        if (scrollArea != null)
            scrollArea.SyncBars(false);
        if (arrived && onArrived != null)
            onArrived();
    }
}
