using KorvaEngine;

// Turns the UI camera's event messages to this object into callbacks that
// code elsewhere stores here (a pop-up list's items, a scroll bar's parts).
// Each field may hold several callbacks combined; they run in the order they
// were added, with this object first and the message's argument second.
public class UIEventCallbacks : MonoBehaviour
{
    public delegate void ObjectHandler(GameObject go);
    public delegate void BoolHandler(GameObject go, bool state);
    public delegate void FloatHandler(GameObject go, float delta);
    public delegate void VectorHandler(GameObject go, Vector2 delta);
    public delegate void DropHandler(GameObject go, GameObject dragged);
    public delegate void TextHandler(GameObject go, string text);
    public delegate void KeyHandler(GameObject go, int key);

    public object userData;
    public ObjectHandler whenSubmitted;
    public ObjectHandler whenClicked;
    public ObjectHandler whenDoubleClicked;
    public BoolHandler whenHoverChanged;
    public BoolHandler whenPressChanged;
    public BoolHandler whenSelectionChanged;
    public FloatHandler whenScrolled;
    public VectorHandler whenDragged;
    public DropHandler whenDroppedOn;
    public TextHandler whenTextTyped;
    public KeyHandler whenKeyNavigated;

    // The object's callbacks component, added when it has none.
    public static UIEventCallbacks For(GameObject go)
    {
        UIEventCallbacks c = go.GetComponent<UIEventCallbacks>();
        if (c == null)
            c = go.AddComponent<UIEventCallbacks>();
        return c;
    }

    void EntrySubmitted() { if (whenSubmitted != null) whenSubmitted(gameObject); }
    void Clicked() { if (whenClicked != null) whenClicked(gameObject); }
    void DoubleClicked() { if (whenDoubleClicked != null) whenDoubleClicked(gameObject); }
    void HoverChanged(bool on) { if (whenHoverChanged != null) whenHoverChanged(gameObject, on); }
    void PressChanged(bool pressed) { if (whenPressChanged != null) whenPressChanged(gameObject, pressed); }
    void SelectionChanged(bool selected) { if (whenSelectionChanged != null) whenSelectionChanged(gameObject, selected); }
    void Scrolled(float delta) { if (whenScrolled != null) whenScrolled(gameObject, delta); }
    void Dragged(Vector2 delta) { if (whenDragged != null) whenDragged(gameObject, delta); }
    void DroppedOn(GameObject dragged) { if (whenDroppedOn != null) whenDroppedOn(gameObject, dragged); }
    void TextTyped(string text) { if (whenTextTyped != null) whenTextTyped(gameObject, text); }
    void KeyNavigated(int key) { if (whenKeyNavigated != null) whenKeyNavigated(gameObject, key); }
}
