using System;
using KorvaEngine;

// Puts the localised text of a key into the widget on its game object: a
// label's text, or an image widget's image name (for images with
// language-specific content). It applies at start, when enabled again and
// whenever the text catalog announces a language change.
public class UILocalizedText : MonoBehaviour
{
    public string key;
    [NonSerialized] string appliedLanguage;
    [NonSerialized] bool started;

    public void OnLanguageChanged(UITextCatalog catalog)
    {
        if (catalog != null && !string.Equals(appliedLanguage, catalog.GetLanguage(), StringComparison.Ordinal))
            Apply();
    }

    void OnEnable()
    {
        if (started && UITextCatalog.Instance != null)
            Apply();
    }

    void Start()
    {
        started = true;
        if (UITextCatalog.Instance != null)
            Apply();
    }

    public void Apply()
    {
        UITextCatalog catalog = UITextCatalog.Instance;
        UIWidget w = GetComponent<UIWidget>();
        UITextWidget label = w as UITextWidget;
        UIImageWidget image = w as UIImageWidget;
        // Designers may type the key into the label itself.
        if (string.IsNullOrEmpty(appliedLanguage) && string.IsNullOrEmpty(key) && label != null)
            key = label.Text;
        string value = !string.IsNullOrEmpty(key) ? catalog.Get(key) : "";
        if (label != null)
        {
            // The label of a text entry shows what the player typed: the
            // localised text is the entry's default text instead.
            UITextEntry entry = UIToolbox.FindInAncestors<UITextEntry>(label.gameObject);
            if (entry != null && entry.label == label)
                entry.SetDefaultText(value);
            else
                label.SetText(value);
        }
        else if (image != null)
        {
            image.SetImageName(value);
            image.SnapToPixels();
        }
        appliedLanguage = catalog.GetLanguage();
    }
}
