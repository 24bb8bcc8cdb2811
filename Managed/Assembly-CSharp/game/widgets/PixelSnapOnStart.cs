using KorvaEngine;

// Snaps the widget of its object to whole pixels once.
public class PixelSnapOnStart : MonoBehaviour
{
    public UIWidget widget;

    public void Snap()
    {
        widget = GetComponent<UIWidget>();
        if (widget == null)
        {
            Destroy(this);
            return;
        }
        widget.SnapToPixels();
    }
}
