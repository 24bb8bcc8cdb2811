using KorvaEngine;

// On a list item inside a clipped, spring-driven panel: brings the panel's
// clip centre to this item.
public class ScrollCenterOnItem : MonoBehaviour
{
    public UISpringMotion panelSpring;
    public UISpringMotion ownSpring;

    public void Start()
    {
        ownSpring = GetComponent<UISpringMotion>();
        Transform t = transform;
        Transform root = t.root;
        Transform parent = t.parent;
        while (parent != null && parent != root)
        {
            UISpringMotion s = parent.GetComponent<UISpringMotion>();
            if (s != null)
            {
                panelSpring = s;
                return;
            }
            parent = parent.parent;
        }
    }

    // Without a panel spring or its own spring there is nothing to move:
    // the call does nothing.
    public void Center()
    {
        if (panelSpring == null || ownSpring == null)
            return;
        Vector4 region = panelSpring.GetTarget();
        Vector3 world = panelSpring.transform.TransformPoint(new Vector3(region.x, region.y, 0f));
        Vector3 local = transform.InverseTransformPoint(world);
        ownSpring.Begin(local.x, local.y, region.z, region.w);
    }
}
