using System;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;

// The display texts of the current locale, by key.
public class TextEntries
{
    public JsonData root;

    public string Get(string key)
    {
        DebugConsole.Log("TextTable: " + key);
        return Lookup(key);
    }

    // The same without the console line: for the guides, which look up a
    // text of their own for each of their steps when they are built.
    public string Lookup(string key)
    {
        // A key whose text is null is as missing as an absent one.
        JsonData text = root != null ? root.Find(key) : null;
        return text != null ? text.ToText() : null;
    }
}

// The forbidden words of the current locale, grouped by first character,
// masked in chat texts.
public class WordFilter
{
    public const string MaskText = "***";
    public Dictionary<char, List<string>> wordsByFirstChar = new Dictionary<char, List<string>>();

    // Words that the mask itself contains are left out: masking them would
    // make the text grow without end.
    public void Load(JsonData words)
    {
        wordsByFirstChar.Clear();
        if (words == null || !words.IsArray())
            return;
        for (int i = 0; i < words.Count(); ++i)
        {
            JsonData item = words.ItemAt(i);
            string word = item != null ? item.ToText() : null;
            if (string.IsNullOrEmpty(word))
                continue;
            if (MaskText.Contains(word))
            {
                DebugConsole.LogTimedAlt("WordFilter: a word inside the mask is left out");
                continue;
            }
            List<string> list;
            if (!wordsByFirstChar.TryGetValue(word[0], out list))
                wordsByFirstChar[word[0]] = list = new List<string>();
            list.Add(word);
        }
    }

    public string Mask(string text) { return Walk(text, true); }

    public string FindFirst(string text) { return Walk(text, false); }

    // Walks the text once; each word found at a position either masks every
    // occurrence of it in the whole text (the length is read again after each
    // replacement) or, when not masking, is returned at once.
    string Walk(string text, bool mask)
    {
        if (string.IsNullOrEmpty(text))
            return "";
        for (int i = 0; i < text.Length; ++i)
        {
            List<string> list;
            if (!wordsByFirstChar.TryGetValue(text[i], out list))
                continue;
            foreach (string word in list)
                if (string.CompareOrdinal(text, i, word, 0, word.Length) == 0)
                {
                    if (!mask)
                        return word;
                    text = text.Replace(word, MaskText);
                }
        }
        return mask ? text : "";
    }
}

// The localisation service: the display texts and the word list of the
// current locale, loaded once from JSON text assets.
public class TextTable
{
    // The resources, members, keys and popup are the registry's, as the
    // content kit's text tables and message popup are.
    public const string Folder = ProtocolNames.TextTable.Folder;
    public const string TextsPrefix = ProtocolNames.TextTable.TextPrefix;
    public const string TextsSuffix = ProtocolNames.TextTable.TextSuffix;
    public const string WordsPrefix = ProtocolNames.TextTable.WordPrefix;
    public const string WordsMember = ProtocolNames.TextTable.WordList;
    public const string FallbackKey = ProtocolNames.TextKeys.TextFallback;
    public const string MessageSecondKey = ProtocolNames.TextKeys.ButtonOk;
    public const string MessagePopupPath = ProtocolNames.ContentResources.MessagePopup;
    public const int ShapeLineLength = 999;

    static TextTable shared;

    public TextEntries entries = new TextEntries();
    public WordFilter filter = new WordFilter();
    public bool loaded;

    public static TextTable Shared()
    {
        if (shared == null)
            shared = new TextTable();
        return shared;
    }

    public void EnsureLoaded()
    {
        if (loaded)
            return;
        loaded = true;
        string locale = GameConfig.GetLocale();
        AssetLoader.Instance().LoadAsync(Folder + TextsPrefix + locale + TextsSuffix, asset => {
            TextAsset text = asset as TextAsset;
            if (text == null)
            {
                DebugConsole.LogTimedAlt("TextTable: no text table for " + locale);
                return;
            }
            entries.root = ParseOrNull(text.text, "text table");
            Resources.UnloadAsset(text);
        });
        AssetLoader.Instance().LoadAsync(Folder + WordsPrefix + locale, asset => {
            TextAsset text = asset as TextAsset;
            if (text == null)
                return;
            JsonData root = ParseOrNull(text.text, "word list");
            filter.Load(root != null && root.HasKey(WordsMember) ? root.Find(WordsMember) : null);
            Resources.UnloadAsset(text);
        });
    }

    static JsonData ParseOrNull(string text, string what)
    {
        try
        {
            JsonData root = JsonText.Parse(text);
            return root != null && root.IsObject() ? root : null;
        }
        catch (Exception)
        {
            DebugConsole.LogTimedAlt("TextTable: the " + what + " is not JSON");
            return null;
        }
    }

    public static TextEntries Instance()
    {
        Shared().EnsureLoaded();
        return Shared().entries;
    }

    public static WordFilter Filter()
    {
        Shared().EnsureLoaded();
        return Shared().filter;
    }

    // Shows the key's text in the message popup on the next frame; a missing
    // key shows the fallback key's.
    public static void GetOrDefault(string key)
    {
        if (Instance().Get(key) == null)
        {
            DebugConsole.Log("TextTable: no text for " + key);
            key = FallbackKey;
        }
        ShowMessagePopup(key);
    }

    // Opens the message popup on the next frame with the key's text and the
    // fixed second text.
    internal static void ShowMessagePopup(string key)
    {
        GameConfig.Instance.Delay(() => ScreenStack.Instance().OpenOverlay(MessagePopupPath, popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
            if (panel != null)
                panel.SetTexts(key, MessageSecondKey);
        }));
    }

    public static void ShapeAll(string[] texts) { ShapeAll(texts, GameConfig.GetLocale() == GameConfig.RightToLeftLocale); }

    public static void ShapeAll(string[] texts, bool rightToLeft)
    {
        if (!rightToLeft || texts == null)
            return;
        for (int i = 0; i < texts.Length; ++i)
            texts[i] = RtlShaper.Shape(texts[i], true, false, false, ShapeLineLength);
    }
}
