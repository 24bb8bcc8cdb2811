using KorvaEngine;

// Holds an alpha value and writes it to the widget and the panel of its
// object, once when it wakes and then every late update, so that an
// animated value stays applied.
public class UIAlphaApplier : MonoBehaviour
{
    public float alpha = 1f;

    UIWidget widget;
    UIWidgetPanel panel;

    void Awake()
    {
        widget = GetComponent<UIWidget>();
        panel = GetComponent<UIWidgetPanel>();
        Apply();
    }

    void LateUpdate() { Apply(); }

    public void Apply()
    {
        if (widget != null)
            widget.SetAlpha(alpha);
        if (panel != null)
            panel.SetAlpha(alpha);
    }
}

// Holds a colour and writes it to the widget of its object every late
// update; an object without a widget is left alone.
public class UIColorApplier : MonoBehaviour
{
    public Color colour = Color.white;

    UIWidget widget;

    void Awake() { widget = GetComponent<UIWidget>(); }

    void LateUpdate() { Apply(); }

    public void Apply()
    {
        if (widget != null)
            widget.SetColor(colour);
    }
}
