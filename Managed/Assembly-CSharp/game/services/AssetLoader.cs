using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;

// The bundle that holds some assets: its name, version and, once
// downloaded, the engine's bundle.
public class BundleRecord
{
    public string name;
    public AssetBundle bundle;
    public int version;
    public bool downloading;

    public string FileName()
    {
        return name + AssetLoader.VersionSeparator + version.ToString(CultureInfo.InvariantCulture) + AssetLoader.BundleSuffix;
    }
}

public class BundleTypeEntry
{
    public string bundleName;
    public string kind;
}

// Which bundle holds one asset key, per kind (the asset type's full name).
public class BundleAssetEntry
{
    public readonly Dictionary<string, BundleTypeEntry> byKind = new Dictionary<string, BundleTypeEntry>();
    readonly List<string> m_Order = new List<string>();

    public void Add(BundleTypeEntry entry)
    {
        if (!byKind.ContainsKey(entry.kind))
            m_Order.Add(entry.kind);
        byKind[entry.kind] = entry;
    }

    // A general type takes the first entry; any other its own kind's.
    public BundleTypeEntry FindType(Type type)
    {
        if (type == typeof(KorvaEngine.Object) || type == typeof(GameObject))
            return m_Order.Count > 0 ? byKind[m_Order[0]] : null;
        BundleTypeEntry entry;
        return byKind.TryGetValue(type.FullName, out entry) ? entry : null;
    }
}

// The newest request number of each owner of loads: a result is delivered
// only for the number its owner holds.
public class NewestRequests
{
    readonly Dictionary<object, List<int>> m_ByOwner = new Dictionary<object, List<int>>();

    // Numbers come from one counter for all owners, so a number given out
    // after an owner's list was released never equals one still under way
    // (a count per owner starting at 0 again would let an old load through).
    int m_Next;

    // A new number, which becomes the owner's only one.
    public int Number(object owner)
    {
        int number = m_Next++;
        List<int> numbers;
        if (!m_ByOwner.TryGetValue(owner, out numbers))
            m_ByOwner[owner] = numbers = new List<int>();
        numbers.Clear();
        numbers.Add(number);
        return number;
    }

    // True (and the number released) when the number is the owner's newest.
    public bool Take(object owner, int number)
    {
        List<int> numbers;
        if (!m_ByOwner.TryGetValue(owner, out numbers) || !numbers.Contains(number))
            return false;
        numbers.Remove(number);
        if (numbers.Count == 0)
            m_ByOwner.Remove(owner);
        return true;
    }

    public int Count { get { return m_ByOwner.Count; } }
}

// Loads prefabs, textures and text assets by resource path: from a
// downloaded bundle when the index names one for the path, else from the
// built-in resources. Results always go to a callback; for one owner only
// the newest request's result is delivered. The index is checked entry by
// entry (names that could leave the cache folder, versions and sizes), and a
// bundle that cannot be had falls back to the built-in resources with a log
// line.
public class AssetLoader : MonoBehaviour
{
    // The download layout and the index's members are the registry's, so
    // that the content kit's bundles and the content server's files are the
    // ones this loader asks for.
    public const string KeyPrefix = ProtocolNames.Content.KeyPrefix;
    public const string VersionSeparator = ProtocolNames.Content.BundleVersion;
    public const string BundleSuffix = ProtocolNames.Content.BundleSuffix;
    public const string Separator = ProtocolNames.Content.Separator;
    public const string BundleFolder = ProtocolNames.Content.BundleFolder;
    public const string PlatformFolder = ProtocolNames.Content.PlatformFolder;
    public const string IndexPrefix = ProtocolNames.Content.IndexPrefix;
    public const string IndexAssetName = ProtocolNames.Content.IndexAsset;
    public const string BundleListMember = ProtocolNames.Content.BundleList;
    public const string AssetListMember = ProtocolNames.Content.AssetList;
    public const string TextureKind = ProtocolNames.Content.TextureKind;
    public const string PlaceholderFolderA = ProtocolNames.Content.PlaceholderFolderB2;
    public const string PlaceholderFolderB = ProtocolNames.Content.PlaceholderFolderB;
    public const string PlaceholderPathA = ProtocolNames.Content.PlaceholderA;
    public const string PlaceholderPathB = ProtocolNames.Content.PlaceholderB;
    // Bounds of a sound index: longer texts or lists are refused whole.
    public const int MaxIndexLength = 4 * 1024 * 1024;
    public const int MaxIndexEntries = 65536;
    public const int MaxNameLength = 128;

    public SimpleCallback indexReady;
    public Dictionary<string, BundleAssetEntry> assetIndex = new Dictionary<string, BundleAssetEntry>();
    public Dictionary<string, BundleRecord> bundles = new Dictionary<string, BundleRecord>();
    public NewestRequests ownerRequests = new NewestRequests();
    public string bundleBaseAddress = "";
    public int indexState;
    public int downloadedCount;

    static AssetLoader instance;

    public static AssetLoader Instance() { return SceneSingleton.Find(ref instance, ProtocolNames.Objects.AssetLoader); }

    public void LoadAsync(string path, AssetCallback callback) { LoadAsyncTyped(path, typeof(KorvaEngine.Object), callback); }

    public void LoadAsyncTyped(string path, Type type, AssetCallback callback)
    {
        if (callback == null)
            return;
        IEnumerator routine = AssetLoadRoutine(path, type, callback, null);
        if (routine.MoveNext())
            StartCoroutine_Auto(new ResumedRoutine(routine));
    }

    public static KorvaEngine.Object LoadResource(string path, Type type) { return Resources.Load(path, type); }

    public static KorvaEngine.Object PlaceholderA() { return Resources.Load(PlaceholderPathA, typeof(Texture2D)); }

    public static KorvaEngine.Object PlaceholderB() { return Resources.Load(PlaceholderPathB, typeof(Texture2D)); }

    static string Normalised(string address)
    {
        address = (address ?? "").Replace('\\', '/');
        return address.EndsWith(Separator, StringComparison.Ordinal) ? address : address + Separator;
    }

    public void SetBundleBase(string address)
    {
        bundleBaseAddress = Normalised(address) + BundleFolder + PlatformFolder + Separator;
    }

    public static string IndexAddress()
    {
        return Normalised(GameConfig.Instance.bundleAddress) + BundleFolder + IndexPrefix + PlatformFolder + BundleSuffix;
    }

    // A bundle name stays one plain file name inside the cache: letters,
    // digits, '.', '_' and '-', not starting with '.', bounded in length.
    public static bool IsSafeName(string name)
    {
        if (string.IsNullOrEmpty(name) || name.Length > MaxNameLength || name[0] == '.')
            return false;
        foreach (char c in name)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-'))
                return false;
        return true;
    }

    static string Text(JsonData node) { return node != null && node.GetKind() == JsonKind.String ? node.ToText() : null; }

    // Replaces the index: the old bundles are unloaded with their assets,
    // and every refused entry is logged.
    public void ParseIndex(string text)
    {
        assetIndex.Clear();
        foreach (BundleRecord old in bundles.Values)
            if (old.bundle != null)
                old.bundle.Unload(true);
        bundles.Clear();
        foreach (string refusal in ReadIndex(text, assetIndex, bundles))
            Debug.LogError("AssetLoader: " + refusal);
    }

    // Reads an index into the two maps; entries that are not of the index's
    // shape, with an unsafe or repeated bundle name, a version that is not a
    // non-negative integer, or naming a bundle the list does not hold are
    // dropped. A text or list beyond the bounds is refused whole and leaves
    // the maps empty. Returns what was refused.
    public static List<string> ReadIndex(string text, Dictionary<string, BundleAssetEntry> assetIndex,
                                         Dictionary<string, BundleRecord> bundles)
    {
        List<string> refused = new List<string>();
        if (text == null || text.Length > MaxIndexLength)
        {
            refused.Add("the bundle index is missing or too long; built-in resources only");
            return refused;
        }
        JsonData root = JsonText.Parse(text);
        JsonData list = root != null && root.IsObject() && root.HasKey(BundleListMember) ? root.Find(BundleListMember) : null;
        JsonData assets = root != null && root.IsObject() && root.HasKey(AssetListMember) ? root.Find(AssetListMember) : null;
        if (list == null || !list.IsArray() || assets == null || !assets.IsArray() ||
            list.Count() > MaxIndexEntries || assets.Count() > MaxIndexEntries)
        {
            refused.Add("the bundle index is not of the index's shape or too large; built-in resources only");
            return refused;
        }
        for (int i = 0; i < list.Count(); ++i)
        {
            JsonData item = list.ItemAt(i);
            string name = item != null && item.IsArray() && item.Count() == 2 ? Text(item.ItemAt(0)) : null;
            JsonData version = name != null ? item.ItemAt(1) : null;
            if (name == null || !IsSafeName(name) || version == null || version.GetKind() != JsonKind.Int ||
                JsonText.ToInt(version) < 0 || bundles.ContainsKey(name))
            {
                refused.Add("bundle entry " + i + " of the index is refused");
                continue;
            }
            BundleRecord record = new BundleRecord();
            record.name = name;
            record.version = JsonText.ToInt(version);
            bundles[name] = record;
        }
        for (int i = 0; i < assets.Count(); ++i)
        {
            JsonData item = assets.ItemAt(i);
            bool shaped = item != null && item.IsArray() && item.Count() == 3;
            string key = shaped ? Text(item.ItemAt(0)) : null;
            string kind = shaped ? Text(item.ItemAt(1)) : null;
            string bundleName = shaped ? Text(item.ItemAt(2)) : null;
            if (key == null || kind == null || bundleName == null || !bundles.ContainsKey(bundleName))
            {
                refused.Add("asset entry " + i + " of the index is refused");
                continue;
            }
            BundleAssetEntry entry;
            if (!assetIndex.TryGetValue(key, out entry))
                assetIndex[key] = entry = new BundleAssetEntry();
            BundleTypeEntry typeEntry = new BundleTypeEntry();
            typeEntry.bundleName = bundleName;
            typeEntry.kind = kind;
            entry.Add(typeEntry);
        }
        return refused;
    }

    // Delivers a result only when it is the owner's newest request; an older
    // one is dropped.
    void DeliverRoutine(object owner, int number, AssetCallback callback, KorvaEngine.Object asset)
    {
        if (ownerRequests.Take(owner, number))
            callback(asset);
    }

    // Every request is numbered, also those answered at once from the
    // built-in resources, so an older bundle load still under way cannot
    // overwrite a newer result.
    IEnumerator AssetLoadRoutine(string path, Type type, AssetCallback callback, object owner)
    {
        if (owner == null)
            owner = callback;
        int number = ownerRequests.Number(owner);
        BundleAssetEntry entry;
        if (!assetIndex.TryGetValue(KeyPrefix + path, out entry))
        {
            DeliverRoutine(owner, number, callback, LoadResource(path, type));
            yield break;
        }
        BundleTypeEntry typeEntry = entry.FindType(type);
        if (typeEntry == null)
        {
            DebugConsole.Log("AssetLoader: " + path + " has no entry of type " + type.Name + " in the index");
            DeliverRoutine(owner, number, callback, LoadResource(path, type));
            yield break;
        }
        BundleRecord record;
        if (!bundles.TryGetValue(typeEntry.bundleName, out record))
        {
            DeliverRoutine(owner, number, callback, LoadResource(path, type));
            yield break;
        }
        if (typeEntry.kind == TextureKind)
        {
            KorvaEngine.Object builtIn = LoadResource(path, type);
            if (builtIn != null)
            {
                DeliverRoutine(owner, number, callback, builtIn);
                yield break;
            }
            string[] segments = path.Split('/');
            string folder = segments.Length >= 2 ? segments[segments.Length - 2] : "";
            // Resource paths are looked up without regard to case, so the
            // folder names are compared the same way.
            bool cardFolder = string.Equals(folder, PlaceholderFolderA, StringComparison.OrdinalIgnoreCase) ||
                              string.Equals(folder, PlaceholderFolderB, StringComparison.OrdinalIgnoreCase);
            callback(cardFolder ? PlaceholderB() : PlaceholderA());
        }
        if (record.bundle == null)
        {
            if (GameConfig.Instance.assetSource != 2)
            {
                DeliverRoutine(owner, number, callback, LoadResource(path, type));
                yield break;
            }
            if (record.downloading)
            {
                while (record.downloading)
                    yield return null;
                if (record.bundle == null)
                {
                    DeliverRoutine(owner, number, callback, LoadResource(path, type));
                    yield break;
                }
            }
            else
            {
                record.downloading = true;
                WWW download = WWW.LoadFromCacheOrDownload(bundleBaseAddress + record.FileName(), 1);
                yield return download;
                record.downloading = false;
                AssetBundle loaded = string.IsNullOrEmpty(download.error) ? download.assetBundle : null;
                if (loaded == null)
                {
                    Debug.LogError("AssetLoader: bundle " + record.name + " cannot be loaded (" +
                                   (string.IsNullOrEmpty(download.error) ? "no bundle in the download" : download.error) +
                                   "); " + path + " comes from the built-in resources");
                    download.Dispose();
                    DeliverRoutine(owner, number, callback, LoadResource(path, type));
                    yield break;
                }
                record.bundle = loaded;
                download.Dispose();
            }
        }
        AssetBundleRequest request = record.bundle.LoadAsync(KeyPrefix + path, type);
        yield return request;
        KorvaEngine.Object asset = request.asset;
        if (asset == null)
        {
            Debug.LogError("AssetLoader: bundle " + record.name + " has no " + path + "; it comes from the built-in resources");
            asset = LoadResource(path, type);
        }
        DeliverRoutine(owner, number, callback, asset);
    }

    public void DownloadIndex(SimpleCallback callback)
    {
        indexReady = callback;
        GameConfig.Instance.StartCoroutine_Auto(IndexDownloadRoutine());
    }

    void IndexDone(int state)
    {
        indexState = state;
        if (indexReady != null)
            GameConfig.Instance.Delay(indexReady);
    }

    IEnumerator IndexDownloadRoutine()
    {
        GameConfig config = GameConfig.Instance;
        if (!config.bundleIndexEnabled || (Application.isEditor && !config.editorOption) || config.assetSource == 0)
        {
            DebugConsole.Log("AssetLoader: no bundle index; built-in resources only");
            IndexDone(2);
            yield break;
        }
        string address = IndexAddress();
        if (!config.IsAllowedAddress(address))
        {
            Debug.LogError("AssetLoader: the bundle address is not on the allowed host list; built-in resources only");
            IndexDone(3);
            yield break;
        }
        DebugConsole.Log("AssetLoader: index " + address);
        SetBundleBase(config.bundleAddress);
        WWW download = WWW.LoadFromCacheOrDownload(address, Math.Max(config.serverContentVersion, 0));
        yield return download;
        AssetBundle indexBundle = string.IsNullOrEmpty(download.error) ? download.assetBundle : null;
        if (indexBundle == null)
        {
            Debug.LogError("AssetLoader: the bundle index cannot be loaded from " + address + ": " +
                           (string.IsNullOrEmpty(download.error) ? "no bundle in the download" : download.error));
            download.Dispose();
            IndexDone(3);
            yield break;
        }
        download.Dispose();
        TextAsset index = indexBundle.Load(IndexAssetName, typeof(TextAsset)) as TextAsset;
        if (index == null)
        {
            Debug.LogError("AssetLoader: the index bundle holds no index");
            indexBundle.Unload(true);
            IndexDone(3);
            yield break;
        }
        try
        {
            ParseIndex(index.text);
        }
        catch (Exception e)
        {
            Debug.LogError("AssetLoader: the bundle index is not JSON (" + e.GetType().Name + "); built-in resources only");
            assetIndex.Clear();
            bundles.Clear();
        }
        indexBundle.Unload(true);
        if (config.assetSource == 2 || bundles.Count == 0)
        {
            IndexDone(2);
            yield break;
        }
        downloadedCount = 0;
        indexState = 0;
        foreach (BundleRecord record in new List<BundleRecord>(bundles.Values))
            config.StartCoroutine_Auto(BundleFetchRoutine(record));
    }

    IEnumerator BundleFetchRoutine(BundleRecord record)
    {
        WWW download = WWW.LoadFromCacheOrDownload(bundleBaseAddress + record.FileName(), 1);
        yield return download;
        ++downloadedCount;
        AssetBundle loaded = string.IsNullOrEmpty(download.error) ? download.assetBundle : null;
        if (loaded == null)
        {
            Debug.LogError("AssetLoader: bundle " + record.name + " cannot be loaded; its assets come from the built-in resources");
            indexState = 3;
        }
        else
            record.bundle = loaded;
        download.Dispose();
        if (downloadedCount == bundles.Count)
            IndexDone(indexState == 3 ? 3 : 2);
    }

    // Runs the rest of a routine whose first step already ran inside the
    // caller's call, so results that need no waiting arrive synchronously.
    sealed class ResumedRoutine : IEnumerator
    {
        readonly IEnumerator m_Routine;
        bool m_First = true;

        public ResumedRoutine(IEnumerator routine) { m_Routine = routine; }

        public object Current { get { return m_Routine.Current; } }

        public bool MoveNext()
        {
            if (m_First)
            {
                m_First = false;
                return true;
            }
            return m_Routine.MoveNext();
        }

        public void Reset() { throw new NotSupportedException(); }
    }
}
