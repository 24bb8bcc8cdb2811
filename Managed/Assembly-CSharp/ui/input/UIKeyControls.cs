using KorvaEngine;

// Lets a keyboard key act as a press and a click on its own object (for
// hardware keyboards and the back key). Quiet while a text entry types.
public class UIKeyShortcut : MonoBehaviour
{
    public int keyCode;

    void Update()
    {
        if (UICamera.typingFocus || keyCode == 0)
            return;
        if (Input.GetKeyDown((KeyCode)keyCode))
            SendMessage(UICamera.PressChangedMessage, true, SendMessageOptions.DontRequireReceiver);
        if (Input.GetKeyUp((KeyCode)keyCode))
        {
            SendMessage(UICamera.PressChangedMessage, false, SendMessageOptions.DontRequireReceiver);
            SendMessage(UICamera.ClickedMessage, SendMessageOptions.DontRequireReceiver);
        }
    }
}

// Moves the UI selection between neighbouring controls with the arrow keys
// and Tab, and selects its control at start or another control on click.
public class UIKeyNavigator : MonoBehaviour
{
    public Component selectOnClick;
    public Component upNeighbour;
    public Component downNeighbour;
    public Component leftNeighbour;
    public Component rightNeighbour;
    public bool selectAtStart;

    void Start()
    {
        if (!selectAtStart)
            return;
        GameObject current = UICamera.Selection();
        if (current == null || !UIToolbox.IsActive(current))
            UICamera.SetSelection(gameObject);
    }

    static Component FirstSet(Component a, Component b, Component c, Component d)
    {
        if (a != null)
            return a;
        if (b != null)
            return b;
        return c != null ? c : d;
    }

    // The neighbour a navigation key selects, or null.
    internal Component NeighbourFor(int key, bool shift)
    {
        switch (key)
        {
        case UICamera.KeyUp: return upNeighbour;
        case UICamera.KeyDown: return downNeighbour;
        case UICamera.KeyRight: return rightNeighbour;
        case UICamera.KeyLeft: return leftNeighbour;
        case UICamera.KeyTab:
            return shift ? FirstSet(leftNeighbour, upNeighbour, downNeighbour, rightNeighbour)
                         : FirstSet(rightNeighbour, downNeighbour, upNeighbour, leftNeighbour);
        }
        return null;
    }

    void KeyNavigated(int key)
    {
        if (!enabled || !UIToolbox.IsActive(gameObject))
            return;
        bool shift = Input.GetKey((KeyCode)UICamera.KeyLeftShift) || Input.GetKey((KeyCode)UICamera.KeyRightShift);
        Component next = NeighbourFor(key, shift);
        if (next != null)
            UICamera.SetSelection(next.gameObject);
    }

    void Clicked()
    {
        if (enabled && selectOnClick != null)
            UICamera.SetSelection(selectOnClick.gameObject);
    }
}

// Forwards the pointer and text events its object receives to another
// object, each kind switched on by its own flag.
public class UIEventRelay : MonoBehaviour
{
    public GameObject relayTarget;
    public bool relayHover;
    public bool relayPress;
    public bool relayClick;
    public bool relayDoubleClick;
    public bool relaySelect;
    public bool relayDrag;
    public bool relayDrop;
    public bool relayText;
    public bool relaySubmit;
    public bool relayScroll;

    void Forward(bool on, string message, object argument)
    {
        if (on && relayTarget != null)
            relayTarget.SendMessage(message, argument, SendMessageOptions.DontRequireReceiver);
    }

    void HoverChanged(bool over) { Forward(relayHover, UICamera.HoverChangedMessage, over); }
    void PressChanged(bool pressed) { Forward(relayPress, UICamera.PressChangedMessage, pressed); }
    void Clicked() { Forward(relayClick, UICamera.ClickedMessage, null); }
    void DoubleClicked() { Forward(relayDoubleClick, UICamera.DoubleClickedMessage, null); }
    void SelectionChanged(bool selected) { Forward(relaySelect, UICamera.SelectionChangedMessage, selected); }
    void Dragged(Vector2 delta) { Forward(relayDrag, UICamera.DraggedMessage, delta); }
    void DroppedOn(GameObject dragged) { Forward(relayDrop, UICamera.DroppedOnMessage, dragged); }
    void TextTyped(string text) { Forward(relayText, UICamera.TextTypedMessage, text); }
    void EntrySubmitted() { Forward(relaySubmit, UITextEntry.DefaultSubmitMessage, null); }
    void Scrolled(float delta) { Forward(relayScroll, UICamera.ScrolledMessage, delta); }
}

// Fills a drop-down list with the localisation service's languages and
// switches the language when the player picks one.
public class UILanguagePicker : MonoBehaviour
{
    public const string ChosenMessage = "LanguageChosen";

    public UIDropdownList languageList;

    void Start()
    {
        languageList = GetComponent<UIDropdownList>();
        if (languageList == null)
            return;
        FillList();
        languageList.messageTarget = gameObject;
        languageList.messageName = ChosenMessage;
    }

    public void FillList()
    {
        UITextCatalog catalog = UITextCatalog.Instance;
        if (catalog == null || catalog.languageAssets == null || languageList == null)
            return;
        languageList.choices.Clear();
        for (int i = 0; i < catalog.languageAssets.Length; ++i)
            if (catalog.languageAssets[i] != null)
                languageList.choices.Add(catalog.languageAssets[i].name);
        languageList.SetChoice(catalog.GetLanguage());
    }

    void LanguageChosen(string language)
    {
        if (UITextCatalog.Exists)
            UITextCatalog.Instance.SetLanguage(language);
    }
}
