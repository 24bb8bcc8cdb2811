using KorvaEngine;

// Sizes the box collider of its parent from its own object's scale, so the
// parent's touch area follows the picture.
public class ParentColliderFitter : MonoBehaviour
{
    public void Fit()
    {
        Transform parent = transform.parent;
        BoxCollider box = parent != null ? parent.GetComponent<BoxCollider>() : null;
        if (box == null)
            return;
        Vector3 s = transform.localScale;
        TouchAreas.FitOne(box, s.x, s.y);
    }
}
