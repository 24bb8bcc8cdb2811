using System;
using System.Collections.Generic;
using KorvaEngine;

// The toolkit's localisation service: the texts of the current language by
// key, loaded from a language file (a text asset), the chosen language kept
// in the player preferences, and a broadcast to every screen root when the
// language changes.
public class UITextCatalog : MonoBehaviour
{
    public const string DefaultLanguage = "English";
    public const string ObjectName = "UITextCatalog";
    public const string LanguageKey = "Language";
    // A text under the key plus this suffix wins over the plain one.
    public const string KeySuffix = "_mobile";
    public const string LanguageChangedMessage = "OnLanguageChanged";

    static UITextCatalog catalogInstance;

    public string startLanguage = DefaultLanguage;
    public TextAsset[] languageAssets;
    Dictionary<string, string> textTable = new Dictionary<string, string>();
    string activeLanguage;
    // The table was emptied by a language that could not be loaded: it no
    // longer holds the active language's texts.
    bool tableEmptied;

    public static bool Exists { get { return catalogInstance != null; } }

    public static UITextCatalog Instance
    {
        get
        {
            if (catalogInstance == null)
            {
                catalogInstance = (UITextCatalog)FindObjectOfType(typeof(UITextCatalog));
                if (catalogInstance == null)
                {
                    GameObject holder = new GameObject(ObjectName);
                    DontDestroyOnLoad(holder);
                    catalogInstance = holder.AddComponent<UITextCatalog>();
                }
            }
            return catalogInstance;
        }
    }

    public string GetLanguage() { return activeLanguage; }

    public string Get(string key)
    {
        if (key == null)
            return null;
        string text;
        if (textTable.TryGetValue(key + KeySuffix, out text))
            return text;
        if (textTable.TryGetValue(key, out text))
            return text;
        return key;
    }

    public static string Lookup(string key)
    {
        UITextCatalog catalog = Instance;
        return catalog != null ? catalog.Get(key) : key;
    }

    public void SetLanguage(string name)
    {
        // The same language again changes nothing, unless a failed switch
        // emptied the table: then its file is read once more.
        if (string.Equals(name, activeLanguage, StringComparison.Ordinal) && !tableEmptied)
            return;
        startLanguage = name;
        if (!string.IsNullOrEmpty(name))
        {
            if (languageAssets != null)
            {
                for (int i = 0; i < languageAssets.Length; ++i)
                {
                    TextAsset asset = languageAssets[i];
                    if (asset != null && asset.name == name)
                    {
                        LoadLanguage(asset);
                        return;
                    }
                }
            }
            TextAsset found = Resources.Load(name, typeof(TextAsset)) as TextAsset;
            if (found != null)
            {
                LoadLanguage(found);
                return;
            }
        }
        // Nothing to load: the table empties and the stored choice goes, but
        // the active name stays.
        textTable.Clear();
        tableEmptied = true;
        PlayerPrefs.DeleteKey(LanguageKey);
    }

    void LoadLanguage(TextAsset asset)
    {
        activeLanguage = asset.name;
        tableEmptied = false;
        PlayerPrefs.SetString(LanguageKey, activeLanguage);
        textTable = new UITextAssetReader(asset).ReadKeyValues();
        UIScreenScaler.BroadcastToAllWithArgument(LanguageChangedMessage, this);
    }

    void Awake()
    {
        if (catalogInstance == null)
        {
            catalogInstance = this;
            DontDestroyOnLoad(gameObject);
            SetLanguage(PlayerPrefs.GetString(LanguageKey, startLanguage));
            if (string.IsNullOrEmpty(activeLanguage) && languageAssets != null && languageAssets.Length > 0 &&
                languageAssets[0] != null)
                SetLanguage(languageAssets[0].name);
        }
        else if (catalogInstance != this)
        {
            Destroy(gameObject);
        }
    }

    void OnEnable()
    {
        if (catalogInstance == null)
            catalogInstance = this;
    }

    void OnDestroy()
    {
        if (catalogInstance == this)
            catalogInstance = null;
    }
}
