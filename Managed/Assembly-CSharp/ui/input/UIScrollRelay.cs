using KorvaEngine;

// Sits on a scrolled item with a collider and forwards the item's press,
// drag and wheel events to the scroll area above it, so that a drag anywhere
// on the content scrolls it.
public class UIScrollRelay : MonoBehaviour
{
    public UIScrollArea scrollArea;
    // An older way to name the target: the scroll area is taken from (or
    // added to) this component's object, then the field is cleared.
    public Component legacyPanel;

    void Awake()
    {
        if (legacyPanel == null)
            return;
        if (scrollArea == null)
        {
            scrollArea = legacyPanel.GetComponent<UIScrollArea>();
            if (scrollArea == null)
                scrollArea = legacyPanel.gameObject.AddComponent<UIScrollArea>();
        }
        legacyPanel = null;
    }

    void Start()
    {
        if (scrollArea == null)
            scrollArea = UIToolbox.FindInAncestors<UIScrollArea>(gameObject);
    }

    bool Forwards() { return enabled && UIToolbox.IsActive(gameObject) && scrollArea != null; }

    void PressChanged(bool pressed)
    {
        if (Forwards())
            scrollArea.HandlePress(pressed);
    }

    void Dragged(Vector2 delta)
    {
        if (Forwards())
            scrollArea.HandleDrag(delta);
    }

    void Scrolled(float delta)
    {
        if (Forwards())
            scrollArea.HandleWheel(delta);
    }
}

// Sits on the object whose children are the scrolled items. Whenever a drag
// or a glide ends it springs the content so that the child nearest the clip
// window's centre is centred: a paging or snapping list.
public class UIChildCentering : MonoBehaviour
{
    public const string NoScrollAreaWarning = " needs a ";
    public const string NoScrollAreaWarningEnd = " on its object or above it; it turns itself off";

    public System.Action onCentred;
    public UIScrollArea scrollArea;
    public GameObject centredObject;
    public Vector2 centreOffset = Vector2.zero;
    public float springStrength = 8f;

    public GameObject CentredObject() { return centredObject; }

    void OnEnable() { Recentre(); }

    public void OnDragSettled()
    {
        if (enabled)
            Recentre();
    }

    public void Recentre()
    {
        if (scrollArea == null)
        {
            scrollArea = UIToolbox.FindInAncestors<UIScrollArea>(gameObject);
            if (scrollArea == null)
            {
                Debug.LogWarning(GetType().Name + NoScrollAreaWarning + typeof(UIScrollArea).Name + NoScrollAreaWarningEnd);
                enabled = false;
                return;
            }
            scrollArea.onDragSettled = OnDragSettled;
            if (scrollArea.barX != null)
                scrollArea.barX.onDragEnded = OnDragSettled;
            if (scrollArea.barY != null)
                scrollArea.barY.onDragEnded = OnDragSettled;
        }
        UIWidgetPanel panel = scrollArea.Panel();
        if (panel == null)
            return;
        Vector4 clip = panel.GetClipRect();
        Transform pt = panel.CachedTransform;
        Vector3 local = pt.localPosition + new Vector3(clip.x + centreOffset.x, clip.y + centreOffset.y, 0f);
        Vector3 centre = pt.parent != null ? pt.parent.TransformPoint(local) : local;
        Vector3 probe = centre - scrollArea.glide * (scrollArea.glideFactor * 0.1f);
        scrollArea.glide = Vector3.zero;
        scrollArea.canDrag = true;
        Transform own = transform;
        float best = float.MaxValue;
        Transform nearest = null;
        for (int i = 0; i < own.childCount; ++i)
        {
            Transform child = own.GetChild(i);
            float d = (child.position - probe).sqrMagnitude;
            if (d < best)
            {
                best = d;
                nearest = child;
            }
        }
        if (nearest == null)
        {
            centredObject = null;
            return;
        }
        centredObject = nearest.gameObject;
        Vector3 offset = pt.InverseTransformPoint(nearest.position) - pt.InverseTransformPoint(centre);
        Vector3 w = scrollArea.axisWeights;
        if (w.x == 0f)
            offset.x = 0f;
        if (w.y == 0f)
            offset.y = 0f;
        if (w.z == 0f)
            offset.z = 0f;
        UIScrollSpring s = UIScrollSpring.Launch(scrollArea.gameObject, pt.localPosition - offset, springStrength);
        s.onArrived = onCentred;
    }
}
