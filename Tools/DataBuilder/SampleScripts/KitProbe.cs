using System;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;

// Walks the game's content kit in the running player: loads the title scene,
// then (when asked) puts a copy of every prefab it is given under the title's
// UI camera, parses every text and table of the built-in resources with the
// game's JSON reader, checks that each locale's text table has the base
// locale's keys, and loads one table from the content bundle and from the
// built-in resources, which must agree. Each result is one log line.
public class KitProbe : MonoBehaviour
{
    public string[] prefabs = new string[0];
    public string[] texts = new string[0];
    public string[] locales = new string[0];
    public bool instantiate;
    // Loads one table through the game's asset loader, from the content
    // bundle its download address serves, and quits.
    public bool throughLoader;
    int frame;

    void Start() { DontDestroyOnLoad(gameObject); }

    void Update()
    {
        ++frame;
        if (frame == 1 && throughLoader)
            StartCoroutine_Auto(LoadThroughLoader());
        else if (frame == 1)
            Application.LoadLevel(1);
        else if (frame == 3 && instantiate)
        {
            CheckScreenStack();
            InstantiateAll();
            ParseAll();
            CompareLocales();
            CompareBundle();
        }
    }

    // The screen stack over the title scene: the first screen under the UI
    // camera, the tagged root, the shared prefabs by the stack's own paths,
    // and the two fonts the screens snap by name. Before the copies join the
    // camera, since the stack keeps only the camera's first child.
    void CheckScreenStack()
    {
        ScreenStack stack = ScreenStack.Instance();
        stack.Init();
        GameObject first = stack.First();
        Console.WriteLine("KitProbe screen stack: first screen " + (first != null ? first.name : "none") +
                          ", tagged root " + (stack.taggedRoot != null ? stack.taggedRoot.name : "none"));
        foreach (string path in new string[] { ScreenStack.TransitionBlockerPath, ScreenStack.ModalBackgroundPath,
                                               ScreenStack.ToastPath })
            Console.WriteLine("KitProbe stack prefab " + path + (Resources.Load(path) != null ? " loads" : " is missing"));
        // The game's text table reads the default locale's table of the kit.
        string body = TextTable.Instance().Get(ProtocolNames.TextKeys.MessageBody);
        Console.WriteLine("KitProbe text table: " + (body ?? "no text"));
        // The keys the services show in their own dialogs have texts.
        int shown = 0;
        string[] dialogKeys = { GameConfig.ErrorTitleKey, GameConfig.ErrorMessageKey, ScreenStack.ExitTextKey,
                                TextTable.FallbackKey, TextTable.MessageSecondKey };
        foreach (string key in dialogKeys)
            if (TextTable.Instance().Get(key) != null)
                ++shown;
        Console.WriteLine("KitProbe dialog texts: " + shown + " of " + dialogKeys.Length);
        // The asset loader's stand-ins for pictures still downloading.
        Console.WriteLine("KitProbe placeholders " +
                          (AssetLoader.PlaceholderA() != null && AssetLoader.PlaceholderB() != null ? "load" : "are missing"));
        // The popups the stack and the configuration fill: a copy of each
        // holds a two-label panel with both labels.
        foreach (string path in new string[] { ScreenStack.ExitPopupPath, GameConfig.ErrorDialogPath })
        {
            GameObject prefab = Resources.Load(ScreenStack.ScreenFolder + path) as GameObject;
            GameObject popup = prefab != null ? (GameObject)Instantiate(prefab) : null;
            TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
            Console.WriteLine("KitProbe popup " + path +
                              (panel != null && panel.firstLabelObject != null && panel.secondLabelObject != null
                                   ? " has its two labels"
                                   : " is missing its two labels"));
            // The exit question offers both answers: one button quits, one
            // closes it as a no, so a player who pressed the back key by
            // mistake can stay by a tap.
            if (popup != null && path == ScreenStack.ExitPopupPath)
            {
                bool quits = false, stays = false;
                foreach (UITriggerMessage button in popup.GetComponentsInChildren<UITriggerMessage>())
                {
                    quits |= button.messageName == "OnConfirm";
                    stays |= button.messageName == "OnClose";
                }
                Console.WriteLine("KitProbe popup " + path + (quits && stays ? " answers yes and no" : " has no button to stay"));
            }
            if (popup != null)
                DestroyImmediate(popup);
        }
        string[,] fonts = { { ProtocolNames.ContentResources.KitFont, ScreenStack.SnappedFontName },
                            { ProtocolNames.ContentResources.SmallFont, ProtocolNames.Objects.SnapFont } };
        for (int i = 0; i < fonts.GetLength(0); ++i)
        {
            GameObject holder = Resources.Load(fonts[i, 0]) as GameObject;
            UIFontAsset font = holder != null ? holder.GetComponent<UIFontAsset>() : null;
            Console.WriteLine("KitProbe font " + fonts[i, 1] +
                              (font != null && font.name == fonts[i, 1] ? " loads" : " is missing"));
        }
    }

    void InstantiateAll()
    {
        GameObject camera = GameObject.Find("UI Camera");
        if (camera == null)
        {
            Console.WriteLine("KitProbe: the title scene has no UI camera");
            return;
        }
        int placed = 0;
        foreach (string path in prefabs)
        {
            GameObject prefab = Resources.Load(path) as GameObject;
            if (prefab == null)
            {
                Console.WriteLine("KitProbe missing " + path);
                continue;
            }
            GameObject copy = (GameObject)Instantiate(prefab);
            copy.transform.parent = camera.transform;
            // Side by side in rows of four between the title's band and its
            // button, a fifth of their size, so that each one draws.
            copy.transform.localPosition = new Vector3(-240f + 160f * (placed % 4), 150f - 130f * (placed / 4), 0f);
            copy.transform.localScale = new Vector3(0.2f, 0.2f, 1f);
            ++placed;
            Console.WriteLine("KitProbe instantiated " + path + " as " + copy.name + " with " +
                              copy.GetComponentsInChildren<Transform>().Length + " objects");
        }
    }

    void ParseAll()
    {
        int parsed = 0;
        foreach (string path in texts)
        {
            TextAsset text = Resources.Load(path) as TextAsset;
            JsonData value = null;
            try
            {
                value = text != null ? JsonText.Parse(text.text) : null;
            }
            catch (Exception e)
            {
                Console.WriteLine("KitProbe cannot parse " + path + ": " + e.Message);
                continue;
            }
            if (value == null)
                Console.WriteLine("KitProbe cannot parse " + path);
            else
                ++parsed;
        }
        Console.WriteLine("KitProbe parsed " + parsed + " of " + texts.Length + " texts");
    }

    static JsonData Table(string locale)
    {
        TextAsset text = Resources.Load("texts/text_" + locale + "_table") as TextAsset;
        return text != null ? JsonText.Parse(text.text) : null;
    }

    void CompareLocales()
    {
        if (locales.Length == 0)
            return;
        JsonData baseTable = Table(locales[0]);
        if (baseTable == null || !baseTable.IsObject())
        {
            Console.WriteLine("KitProbe: no base text table");
            return;
        }
        foreach (string locale in locales)
        {
            JsonData table = Table(locale);
            int missing = 0;
            foreach (string key in baseTable.Keys())
                if (table == null || !table.HasKey(key))
                {
                    Console.WriteLine("KitProbe: the locale " + locale + " has no text for " + key);
                    ++missing;
                }
            if (missing == 0)
                Console.WriteLine("KitProbe locale " + locale + ": all " + baseTable.Count() + " keys have texts");
        }
    }

    // The index downloaded, the table fetched from the content bundle, and
    // the same text as the built-in resources' copy.
    System.Collections.IEnumerator LoadThroughLoader()
    {
        AssetLoader loader = AssetLoader.Instance();
        bool ready = false;
        loader.DownloadIndex(() => ready = true);
        // The waits are wall time: headless frames are virtual and may run
        // far ahead of the downloads.
        System.Diagnostics.Stopwatch waited = System.Diagnostics.Stopwatch.StartNew();
        while (!ready && waited.Elapsed.TotalSeconds < 20.0)
            yield return null;
        Console.WriteLine("KitProbe loader index: " + loader.bundles.Count + " bundles, " + loader.assetIndex.Count +
                          " assets");
        string fromLoader = null;
        bool done = false;
        loader.LoadAsyncTyped("tables/cards", typeof(TextAsset), asset => {
            TextAsset text = asset as TextAsset;
            fromLoader = text != null ? text.text : null;
            done = true;
        });
        waited = System.Diagnostics.Stopwatch.StartNew();
        while (!done && waited.Elapsed.TotalSeconds < 20.0)
            yield return null;
        TextAsset fromResources = Resources.Load("tables/cards") as TextAsset;
        BundleRecord content;
        bool fromBundle = loader.bundles.TryGetValue("content", out content) && content.bundle != null;
        Console.WriteLine("KitProbe the loader's tables/cards " + (fromBundle ? "came from the bundle" : "did not come from the bundle") +
                          " and " + (fromLoader != null && fromResources != null && fromLoader == fromResources.text
                                         ? "agrees with the resources"
                                         : "disagrees with the resources"));
        Application.Quit();
    }

    void CompareBundle()
    {
        // The files where the asset loader asks for them below its address.
        string folder = Application.dataPath + "/" + AssetLoader.BundleFolder;
        AssetBundle index = AssetBundle.CreateFromFile(folder + AssetLoader.IndexPrefix + AssetLoader.PlatformFolder +
                                                       AssetLoader.BundleSuffix);
        AssetBundle content = AssetBundle.CreateFromFile(folder + AssetLoader.PlatformFolder + AssetLoader.Separator +
                                                         new BundleRecord { name = "content", version = 1 }.FileName());
        if (index == null || content == null)
        {
            Console.WriteLine("KitProbe: a bundle did not open");
            return;
        }
        TextAsset indexText = index.Load("index", typeof(TextAsset)) as TextAsset;
        JsonData parsed = indexText != null ? JsonText.Parse(indexText.text) : null;
        Console.WriteLine(
            "KitProbe index " +
            (parsed != null && parsed.IsObject()
                 ? "lists " + (parsed.Find("assets") != null ? parsed.Find("assets").Count() : 0) + " assets"
                 : "unreadable"));
        TextAsset fromBundle = content.Load("assets/tables/cards", typeof(TextAsset)) as TextAsset;
        TextAsset fromResources = Resources.Load("tables/cards") as TextAsset;
        if (fromBundle == null || fromResources == null)
            Console.WriteLine("KitProbe: tables/cards is missing from " +
                              (fromBundle == null ? "the bundle" : "the resources"));
        else
            Console.WriteLine("KitProbe tables/cards from the bundle and the resources " +
                              (fromBundle.text == fromResources.text ? "agree" : "differ") + " (" +
                              fromBundle.text.Length + " characters)");
        index.Unload(false);
        content.Unload(false);
    }
}
