using System;
using System.Collections.Generic;
using KorvaEngine;
using Object = KorvaEngine.Object;

// A button that opens a list of text choices built on the fly: a panel
// image behind the items, a marker over the item under the pointer, one
// text widget per choice. Pressing an item picks it: the choice is kept,
// shown on the caption, reported by callback and by a message by name. The
// list closes when the UI camera's selection leaves the button, which a
// press on an item does.
public class UIDropdownList : MonoBehaviour
{
    public enum OpenDirection
    {
        Auto = 0,
        Above = 1,
        Below = 2
    }

    public delegate void ChoiceHandler(string choice);

    public const string DefaultMessageName = "OnSelectionChanged";
    public const string RootName = "Drop-down list";
    public const float TweenSeconds = 0.15f;

    public UIImageAtlas itemAtlas;
    public UIFontAsset itemFont;
    public UITextWidget captionLabel;
    public string panelImageName = "";
    public string markerImageName = "";
    public List<string> choices = new List<string>();
    public GameObject messageTarget;
    public string messageName = DefaultMessageName;
    public List<ChoiceHandler> onChoice = new List<ChoiceHandler>();
    public string currentChoice = "";
    public UIWidgetPanel hostPanel;
    public GameObject dropdownRoot;
    public UIImageWidget panelImage;
    public UIImageWidget markerImage;
    public UITextWidget markedLabel;
    public List<UITextWidget> itemLabels = new List<UITextWidget>();
    public OpenDirection openDirection = OpenDirection.Auto;
    public Vector2 itemPadding = new Vector2(4f, 4f);
    public float textScale = 1f;
    public Color textColor = Color.white;
    public Color panelColor = Color.white;
    public Color markerColor = new Color(152f / 255f, 1f, 51f / 255f, 1f);
    public bool animated = true;
    public bool localizeItems;
    public float panelBorderTop;

    // The list whose choice is being reported.
    public static UIDropdownList activeDropdown;

    public bool IsOpen() { return dropdownRoot != null; }
    public string GetChoice() { return currentChoice; }

    // The behaviour the list suspends while it is open: the key shortcut on
    // its object (the key that opens it), so that keys pick items instead.
    Behaviour Opener() { return GetComponent<UIKeyShortcut>(); }

    public bool KeysAccepted()
    {
        Behaviour b = Opener();
        return b == null || !b.enabled;
    }

    public void SetOpenerSuspended(bool suspended)
    {
        Behaviour b = Opener();
        if (b != null)
            b.enabled = !suspended;
    }

    static string Localised(string key)
    {
        return UITextCatalog.Exists ? UITextCatalog.Instance.Get(key) : key;
    }

    void Start()
    {
        if (captionLabel == null)
            return;
        if (string.IsNullOrEmpty(currentChoice))
        {
            if (choices.Count > 0)
                SetChoice(choices[0]);
        }
        else
        {
            string old = currentChoice;
            currentChoice = "";
            SetChoice(old);
        }
    }

    void OnLanguageChanged()
    {
        if (localizeItems && captionLabel != null)
            captionLabel.SetText(Localised(currentChoice));
    }

    public void SetChoice(string text)
    {
        if (string.CompareOrdinal(text, currentChoice) == 0)
            return;
        currentChoice = text;
        if (captionLabel != null)
            captionLabel.SetText(localizeItems ? Localised(text) : text);
        activeDropdown = this;
        try
        {
            for (int i = 0; i < onChoice.Count; ++i)
                if (onChoice[i] != null)
                    onChoice[i](text);
            if (messageTarget != null && !string.IsNullOrEmpty(messageName) && Application.isPlaying)
                messageTarget.SendMessage(messageName, text, SendMessageOptions.DontRequireReceiver);
        }
        finally
        {
            activeDropdown = null;
        }
        if (captionLabel == null)
            currentChoice = "";
    }

    void Clicked() { Open(); }

    void SelectionChanged(bool selected)
    {
        if (!selected)
            Close();
    }

    void KeyNavigated(int key)
    {
        if (!enabled || !UIToolbox.IsActive(gameObject) || !KeysAccepted())
            return;
        int i = markedLabel != null ? itemLabels.IndexOf(markedLabel) : -1;
        if (key == UICamera.KeyUp)
        {
            if (i > 0)
                PickItem(itemLabels[i - 1], false);
        }
        else if (key == UICamera.KeyDown)
        {
            if (i + 1 < itemLabels.Count)
                PickItem(itemLabels[i + 1], false);
        }
        else if (key == UICamera.KeyEscape)
            Close();
    }

    void OnItemHover(GameObject go, bool over)
    {
        if (over)
            MarkItem(go.GetComponent<UITextWidget>(), false);
    }

    void OnItemPress(GameObject go, bool pressed)
    {
        if (pressed)
            PickItem(go.GetComponent<UITextWidget>(), true);
    }

    public void Open()
    {
        if (dropdownRoot != null || itemAtlas == null || itemFont == null || choices.Count == 0)
        {
            Close();
            return;
        }
        itemLabels.Clear();
        SetOpenerSuspended(true);
        Transform own = transform;
        if (hostPanel == null)
            hostPanel = UIWidgetPanel.FindOrCreate(own);
        Transform parent = own.parent;
        Bounds b = parent != null ? UILayoutMath.BoundsOfWidgetsIn(parent, own) : UILayoutMath.BoundsOfWidgetsIn(own, own);

        dropdownRoot = new GameObject(RootName);
        dropdownRoot.layer = gameObject.layer;
        Transform root = dropdownRoot.transform;
        root.parent = parent;
        root.localPosition = b.min;
        root.localRotation = Quaternion.identity;
        root.localScale = Vector3.one;

        panelImage = UIToolbox.CreateImage(dropdownRoot, itemAtlas, panelImageName);
        panelImage.SetOrigin(UIWidget.Origin.TopLeft);
        panelImage.SetDepth(UIToolbox.DepthAboveWidgets(hostPanel.gameObject));
        panelImage.SetColor(panelColor);
        // Borders are (left, top, right, bottom).
        Vector4 bb = panelImage.GetBorder();
        panelBorderTop = bb.y;
        panelImage.transform.localPosition = new Vector3(0f, bb.y, 0f);

        markerImage = UIToolbox.CreateImage(dropdownRoot, itemAtlas, markerImageName);
        markerImage.SetOrigin(UIWidget.Origin.TopLeft);
        markerImage.SetColor(markerColor);
        UIImageAtlas.Region m = markerImage.GetSprite();
        if (m == null)
            return;
        float mx = m.innerRect.x - m.outerRect.x, my = m.innerRect.y - m.outerRect.y;

        float h = itemFont.GetSize() * itemFont.PixelSize * textScale;
        float x = 0f, y = -itemPadding.y;
        List<UITextWidget> made = new List<UITextWidget>();
        for (int i = 0; i < choices.Count; ++i)
        {
            string s = choices[i];
            UITextWidget label = UIToolbox.CreateWidget<UITextWidget>(dropdownRoot);
            label.SetOrigin(UIWidget.Origin.TopLeft);
            label.SetFont(itemFont);
            label.SetText(localizeItems && UITextCatalog.Exists ? Localised(s) : s);
            label.SetColor(textColor);
            label.transform.localPosition = new Vector3(bb.x + itemPadding.x, y, -1f);
            label.SnapToPixels();
            if (textScale != 1f)
                label.transform.localScale *= textScale;
            y -= h;
            y -= itemPadding.y;
            x = Mathf.Max(x, label.GetUnitSize().x * h);
            UIEventCallbacks callbacks = UIEventCallbacks.For(label.gameObject);
            callbacks.whenHoverChanged = OnItemHover;
            callbacks.whenPressChanged = OnItemPress;
            callbacks.userData = s;
            if (s == currentChoice)
                MarkItem(label, true);
            itemLabels.Add(label);
            made.Add(label);
        }
        x = Mathf.Max(x, b.size.x - 2f * (bb.x + itemPadding.x));
        for (int i = 0; i < made.Count; ++i)
        {
            BoxCollider box = UIToolbox.FitColliderToWidgets(made[i].gameObject);
            box.center = new Vector3(x / 2f / h, -0.5f, box.center.z);
            box.size = new Vector3(x / h, (h + itemPadding.y) / h, 1f);
        }
        x += 2f * (bb.x + itemPadding.x);
        y -= bb.y;
        panelImage.transform.localScale = new Vector3(x, bb.y - y, 1f);
        markerImage.transform.localScale = new Vector3(x - 2f * (bb.x + itemPadding.x) + 2f * mx, h + 2f * my, 1f);

        bool above = openDirection == OpenDirection.Above;
        if (openDirection == OpenDirection.Auto)
        {
            UICamera ui = UICamera.CameraForLayer(gameObject.layer);
            if (ui != null && ui.OwnCamera().WorldToViewportPoint(own.position).y < 0.5f)
                above = true;
        }
        if (animated)
        {
            float bottom = y + h;
            AnimateItem(markerImage, above, bottom);
            for (int i = 0; i < made.Count; ++i)
                AnimateItem(made[i], above, bottom);
            FadeIn(panelImage);
            GrowIn(panelImage, above, bottom);
        }
        if (above)
            root.localPosition = new Vector3(b.min.x, b.max.y - y - bb.y, b.min.z);
    }

    public void MarkItem(UITextWidget label, bool instant)
    {
        if (markerImage == null || label == null)
            return;
        UIPositionTween sliding = label.GetComponent<UIPositionTween>();
        if (sliding != null && sliding.enabled)
            return;
        markedLabel = label;
        UIImageAtlas.Region m = markerImage.GetSprite();
        if (m == null)
            return;
        float mx = m.innerRect.x - m.outerRect.x, my = m.innerRect.y - m.outerRect.y;
        Vector3 target = label.transform.localPosition + new Vector3(-mx, my, 1f);
        if (instant || !animated)
            markerImage.transform.localPosition = target;
        else
            UIPositionTween.Launch(markerImage.gameObject, TweenSeconds, target).easing = UITweener.Easing.SlowEnd;
    }

    public void PickItem(UITextWidget label, bool instant)
    {
        MarkItem(label, instant);
        UIEventCallbacks callbacks = label != null ? label.GetComponent<UIEventCallbacks>() : null;
        SetChoice(callbacks != null ? callbacks.userData as string : null);
        UITriggerSound[] sounds = GetComponents<UITriggerSound>();
        for (int i = 0; i < sounds.Length; ++i)
            if (sounds[i].when == UITriggerSound.When.Click)
                UIToolbox.PlayClip(sounds[i].clip, sounds[i].volume, 1f);
    }

    public void Close()
    {
        if (dropdownRoot == null)
            return;
        itemLabels.Clear();
        SetOpenerSuspended(false);
        if (animated)
        {
            UIWidget[] widgets = dropdownRoot.GetComponentsInChildren<UIWidget>();
            for (int i = 0; i < widgets.Length; ++i)
            {
                Color c = widgets[i].GetColor();
                c.a = 0f;
                UIColorTween.Launch(widgets[i].gameObject, TweenSeconds, c).easing = UITweener.Easing.SlowEnd;
            }
            Collider[] colliders = dropdownRoot.GetComponentsInChildren<Collider>();
            for (int i = 0; i < colliders.Length; ++i)
                colliders[i].enabled = false;
            Object.Destroy(dropdownRoot, TweenSeconds);
        }
        else
            Object.Destroy(dropdownRoot);
        panelImage = null;
        markerImage = null;
        dropdownRoot = null;
    }

    void FadeIn(UIWidget w)
    {
        Color c = w.GetColor();
        Color clear = c;
        clear.a = 0f;
        w.SetColor(clear);
        UIColorTween.Launch(w.gameObject, TweenSeconds, c).easing = UITweener.Easing.SlowEnd;
    }

    void SlideIn(UIWidget w, bool above, float bottom)
    {
        Transform t = w.transform;
        Vector3 target = t.localPosition;
        t.localPosition = new Vector3(target.x, above ? bottom : 0f, target.z);
        UIPositionTween.Launch(w.gameObject, TweenSeconds, target).easing = UITweener.Easing.SlowEnd;
    }

    void AnimateItem(UIWidget w, bool above, float bottom)
    {
        FadeIn(w);
        SlideIn(w, above, bottom);
    }

    void GrowIn(UIWidget w, bool above, float bottom)
    {
        float m = itemFont.GetSize() * textScale + 2f * panelBorderTop;
        Transform t = w.transform;
        Vector3 s = t.localScale;
        t.localScale = new Vector3(s.x, m, s.z);
        UIScaleTween.Launch(w.gameObject, TweenSeconds, s).easing = UITweener.Easing.SlowEnd;
        if (above)
        {
            Vector3 p = t.localPosition;
            t.localPosition = new Vector3(p.x, p.y - s.y + m, p.z);
            UIPositionTween.Launch(w.gameObject, TweenSeconds, p).easing = UITweener.Easing.SlowEnd;
        }
    }
}

// Keeps a choice in the player preferences: a drop-down list's choice, a
// tick box's state, or, with neither on its object, the name of the ticked
// member of the tick boxes below it.
public class UISavedChoice : MonoBehaviour
{
    public const string KeyPrefix = "UISavedPick.";

    public string storageKey = "";
    public UIDropdownList dropdown;
    public UITickBox tickBox;

    UIDropdownList.ChoiceHandler m_Store;
    Action<bool> m_StoreState;

    public string Key() { return !string.IsNullOrEmpty(storageKey) ? storageKey : KeyPrefix + name; }

    void Awake()
    {
        dropdown = GetComponent<UIDropdownList>();
        tickBox = GetComponent<UITickBox>();
        m_Store = StoreChoice;
        m_StoreState = StoreState;
        if (dropdown != null)
            dropdown.onChoice.Add(m_Store);
        if (tickBox != null)
            tickBox.onToggled += m_StoreState;
    }

    void OnDestroy()
    {
        if (tickBox != null)
            tickBox.onToggled -= m_StoreState;
        if (dropdown != null)
            dropdown.onChoice.Remove(m_Store);
    }

    void OnEnable()
    {
        if (dropdown != null)
        {
            string saved = PlayerPrefs.GetString(Key());
            if (!string.IsNullOrEmpty(saved))
                dropdown.SetChoice(saved);
        }
        else if (tickBox != null)
            tickBox.SetChecked(PlayerPrefs.GetInt(Key(), 1) != 0);
        else
        {
            string saved = PlayerPrefs.GetString(Key());
            UITickBox[] boxes = GetComponentsInChildren<UITickBox>(true);
            for (int i = 0; i < boxes.Length; ++i)
                boxes[i].SetChecked(boxes[i].name == saved);
        }
    }

    void OnDisable()
    {
        if (dropdown != null || tickBox != null)
            return;
        UITickBox[] boxes = GetComponentsInChildren<UITickBox>(true);
        for (int i = 0; i < boxes.Length; ++i)
            if (boxes[i].IsChecked)
            {
                StoreChoice(boxes[i].name);
                return;
            }
    }

    public void StoreChoice(string text) { PlayerPrefs.SetString(Key(), text); }

    public void StoreState(bool state) { PlayerPrefs.SetInt(Key(), state ? 1 : 0); }
}
