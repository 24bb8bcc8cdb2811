using KorvaEngine;

// Moves a clipping panel's clip region (centre x, centre y, width, height)
// smoothly towards a target region and stops on arrival. Without a panel on
// its object it only keeps the target, which callers read.
public class UISpringMotion : MonoBehaviour
{
    public const float ArriveDistance = 0.01f;

    public Vector4 target;
    public float strength = 8f;
    public SimpleCallback onArrived;
    UIWidgetPanel m_Panel;
    bool m_TargetTaken;

    void Awake() { TakePanel(); }

    void TakePanel()
    {
        if (m_TargetTaken)
            return;
        m_TargetTaken = true;
        m_Panel = GetComponent<UIWidgetPanel>();
        if (m_Panel != null)
            target = m_Panel.GetClipRect();
    }

    public Vector4 GetTarget()
    {
        TakePanel();
        return target;
    }

    public void Begin(float x, float y, float width, float height)
    {
        TakePanel();
        Vector4 t = new Vector4(x, y, width, height);
        if (t == target)
            return;
        target = t;
        enabled = true;
    }

    void Update() { Step(Time.deltaTime); }

    public void Step(float dt)
    {
        if (m_Panel == null)
        {
            enabled = false;
            return;
        }
        Vector4 now = m_Panel.GetClipRect();
        float f = 1f - Mathf.Exp(-strength * dt);
        Vector4 next = now + (target - now) * f;
        bool arrived = (target - next).magnitude <= ArriveDistance;
        if (arrived)
            next = target;
        m_Panel.SetClipRect(next);
        if (!arrived)
            return;
        enabled = false;
        if (onArrived != null)
            onArrived();
    }
}
