using KorvaEngine;

// Sizes the touch area of the parent object from this object's scale, with
// 30 units of extra height.
public class PaddedParentColliderFitter : MonoBehaviour
{
    public const float ExtraHeight = 30f;

    public void Fit()
    {
        Transform parent = transform.parent;
        BoxCollider box = parent != null ? parent.GetComponent<BoxCollider>() : null;
        if (box == null)
            return;
        Vector3 scale = transform.localScale;
        Vector3 size = box.size;
        box.size = new Vector3(scale.x, scale.y + ExtraHeight, size.z);
        Vector3 centre = box.center;
        box.center = new Vector3(scale.x / 2f, centre.y, centre.z);
    }
}

// Clears the selection of every card shop entry view directly under it.
public class EntryViewDeselector : MonoBehaviour
{
    public void DeselectAll()
    {
        for (int i = 0; i < transform.childCount; ++i)
        {
            CardShopEntryView view = transform.GetChild(i).GetComponent<CardShopEntryView>();
            // A child without a view is passed over rather than stopping the walk.
            if (view != null)
                view.SetSelected(false);
        }
    }
}
