using System;
using Object = KorvaEngine.Object;
using System.IO;
using System.Reflection;
using System.Text;
using KorvaEngine;

// What widgets, panels and game screens need around the engine's object
// model: finding objects and cameras, creating children and widgets,
// switching branches of the hierarchy on and off, layers, destroying safely
// in and out of play mode, messages to every object, pixel snapping, the
// effects volume, web requests, small data files and the colour tags of the
// toolkit's text markup.
public static class UIToolbox
{
    public const string EffectsVolumeKey = "UI.EffectsVolume";
    public const string PathSeparator = "/";
    public const string PathQuote = "\"";
    // ShortTypeName drops these namespace prefixes of the type's full name.
    public const string ShortPrefix = "UI";
    public const string EnginePrefix = "KorvaEngine.";
    public const string DataFileSeparator = "/";
    public const string WebRequestFailed = "UIToolbox: the web request could not be started";
    // The engine text property reached by GetReflectedText / SetReflectedText.
    public const string ReflectedClass = "KorvaEngine.GUIUtility";
    public const string ReflectedPropertyName = "systemCopyBuffer";

    static AudioListener s_Listener;
    static bool s_VolumeLoaded;
    static float s_Volume = 1f;
    static readonly Color s_ClearColor = new Color(0f, 0f, 0f, 0f);
    static PropertyInfo s_ReflectedProperty;

    // --- effects volume and web requests ---

    public static float GetEffectsVolume()
    {
        if (!s_VolumeLoaded)
        {
            s_Volume = PlayerPrefs.GetFloat(EffectsVolumeKey, 1f);
            s_VolumeLoaded = true;
        }
        return s_Volume;
    }

    // The stored volume is read before comparing: a first set equal to the
    // unread default would otherwise be dropped and the stored one return.
    public static void SetEffectsVolume(float v)
    {
        if (v == GetEffectsVolume())
            return;
        s_VolumeLoaded = true;
        s_Volume = v;
        PlayerPrefs.SetFloat(EffectsVolumeKey, v);
    }

    public static AudioSource PlayClip(AudioClip clip) { return PlayClip(clip, 1f, 1f); }

    public static AudioSource PlayClip(AudioClip clip, float volume) { return PlayClip(clip, volume, 1f); }

    // Plays the clip once through the listener's audio source at the clip
    // volume times the effects volume; null when there is nothing to play,
    // it would be inaudible (0.01 or less), or no active listener exists.
    // The first call finds a listener, or gives the main camera (else the
    // first camera) one.
    public static AudioSource PlayClip(AudioClip clip, float volume, float pitch)
    {
        float v = GetEffectsVolume();
        if (clip == null || volume * v <= 0.01f)
            return null;
        if (s_Listener == null)
        {
            AudioListener[] listeners = Object.FindObjectsOfType<AudioListener>();
            s_Listener = listeners.Length > 0 ? listeners[0] : null;
            if (s_Listener == null)
            {
                Camera cam = Camera.main;
                if (cam == null)
                {
                    Camera[] cameras = Object.FindObjectsOfType<Camera>();
                    cam = cameras.Length > 0 ? cameras[0] : null;
                }
                if (cam != null)
                    s_Listener = cam.gameObject.AddComponent<AudioListener>();
            }
        }
        if (s_Listener == null || !s_Listener.enabled || !IsActive(s_Listener.gameObject))
            return null;
        AudioSource source = s_Listener.audio;
        if (source == null)
            source = s_Listener.gameObject.AddComponent<AudioSource>();
        source.pitch = pitch;
        source.PlayOneShot(clip, volume * v);
        return source;
    }

    public static WWW StartWebRequest(string url)
    {
        try
        {
            return new WWW(url);
        }
        catch (Exception error)
        {
            Debug.LogError(error.Message);
            return null;
        }
    }

    public static WWW StartWebRequest(string url, MultipartForm form)
    {
        if (form == null)
            return StartWebRequest(url);
        try
        {
            return new WWW(url, form);
        }
        catch (Exception error)
        {
            Debug.LogError(error.Message ?? WebRequestFailed);
            return null;
        }
    }

    public static int RandomInclusive(int min, int max)
    {
        if (min == max)
            return min;
        return EngineRandomRange(min, max + 1);
    }

    static int EngineRandomRange(int min, int max) { return KorvaEngine.Random.Range(min, max); }

    // --- finding and naming ---

    public static T[] FindAllOfType<T>() where T : Object { return Object.FindObjectsOfType<T>(); }

    public static Camera CameraDrawingLayer(int layer)
    {
        int bit = 1 << layer;
        Camera[] cameras = FindAllOfType<Camera>();
        for (int i = 0; i < cameras.Length; ++i)
            if ((cameras[i].cullingMask & bit) != 0)
                return cameras[i];
        return null;
    }

    public static string HierarchyPath(GameObject go)
    {
        if (go == null)
            return PathQuote + PathQuote;
        string path = go.name;
        for (Transform t = go.transform.parent; t != null; t = t.parent)
            path = t.name + PathSeparator + path;
        return PathQuote + path + PathQuote;
    }

    public static string ShortTypeName(Type type)
    {
        string name = type.ToString();
        if (name.StartsWith(ShortPrefix, StringComparison.Ordinal))
            return name.Substring(ShortPrefix.Length);
        if (name.StartsWith(EnginePrefix, StringComparison.Ordinal))
            return name.Substring(EnginePrefix.Length);
        return name;
    }

    public static GameObject TopmostObject(GameObject go)
    {
        Transform t = go.transform;
        while (t.parent != null)
            t = t.parent;
        return t.gameObject;
    }

    public static T FindInAncestors<T>(GameObject go) where T : Component
    {
        if (go == null)
            return null;
        for (Transform t = go.transform; t != null; t = t.parent)
        {
            T found = t.GetComponent<T>();
            if (found != null)
                return found;
        }
        return null;
    }

    public static bool IsDescendant(Transform parent, Transform child)
    {
        if (parent == null || child == null)
            return false;
        for (Transform t = child; t != null; t = t.parent)
            if (t == parent)
                return true;
        return false;
    }

    // --- creating ---

    public static GameObject CreateChild(GameObject parent)
    {
        GameObject go = new GameObject();
        if (parent != null)
            PlaceUnder(go, parent);
        return go;
    }

    static void PlaceUnder(GameObject go, GameObject parent)
    {
        Transform t = go.transform;
        t.parent = parent.transform;
        t.localPosition = Vector3.zero;
        t.localRotation = Quaternion.identity;
        t.localScale = Vector3.one;
        go.layer = parent.layer;
    }

    public static GameObject CreateChildFrom(GameObject parent, GameObject prefab)
    {
        GameObject go = (GameObject)Object.Instantiate(prefab);
        if (go != null && parent != null)
            PlaceUnder(go, parent);
        return go;
    }

    public static T CreateChildWith<T>(GameObject parent) where T : Component
    {
        GameObject go = CreateChild(parent);
        go.name = ShortTypeName(typeof(T));
        return go.AddComponent<T>();
    }

    public static int DepthAboveWidgets(GameObject go)
    {
        if (go == null)
            return 0;
        UIWidget[] widgets = go.GetComponentsInChildren<UIWidget>();
        if (widgets.Length == 0)
            return 0;
        int depth = int.MinValue;
        for (int i = 0; i < widgets.Length; ++i)
            depth = Math.Max(depth, widgets[i].GetDepth());
        return depth + 1;
    }

    public static T CreateWidget<T>(GameObject parent) where T : UIWidget
    {
        int depth = DepthAboveWidgets(parent);
        T w = CreateChildWith<T>(parent);
        w.SetDepth(depth);
        Transform t = w.CachedTransform;
        t.localPosition = Vector3.zero;
        t.localRotation = Quaternion.identity;
        t.localScale = new Vector3(100f, 100f, 1f);
        if (parent != null)
            w.CachedGameObject.layer = parent.layer;
        return w;
    }

    // A new image widget under the parent showing the atlas's named image,
    // nine-sliced when that region has a border.
    public static UIImageWidget CreateImage(GameObject parent, UIImageAtlas atlas, string imageName)
    {
        UIImageAtlas.Region region = atlas != null ? atlas.FindRegion(imageName) : null;
        UIImageWidget w = CreateWidget<UIImageWidget>(parent);
        bool bordered = region != null && region.innerRect != region.outerRect;
        w.SetImageType(bordered ? UIImageWidget.ImageType.NineSlice : UIImageWidget.ImageType.Plain);
        w.SetAtlas(atlas);
        w.SetImageName(imageName);
        return w;
    }

    // --- hierarchy and activity ---

    // Gives the object a box collider (a trigger) round the widgets below
    // it, slightly in front of them; any other kind of collider it had is
    // replaced. A box the object already has is reused, also when a collider
    // it replaced is still waiting for its end-of-frame destroy (fitting
    // twice in a frame makes one box, not two). Null for a null object.
    public static BoxCollider FitColliderToWidgets(GameObject go)
    {
        if (go == null)
            return null;
        BoxCollider box = go.GetComponent<BoxCollider>();
        if (box == null)
        {
            Collider col = go.GetComponent<Collider>();
            if (col != null)
            {
                if (Application.isPlaying)
                    Object.Destroy(col);
                else
                    Object.DestroyImmediate(col);
            }
            box = go.AddComponent<BoxCollider>();
        }
        int depth = DepthAboveWidgets(go);
        Bounds b = UILayoutMath.LocalBoundsOfWidgets(go.transform);
        box.isTrigger = true;
        box.center = b.center + new Vector3(0f, 0f, -1f) * (depth * 0.25f);
        box.size = new Vector3(b.size.x, b.size.y, 0f);
        return box;
    }

    public static bool IsActive(GameObject go) { return go != null && go.activeInHierarchy; }

    public static void SetSelfActive(GameObject go, bool on) { go.SetActive(on); }

    public static void EnableBranch(Transform t)
    {
        t.gameObject.SetActive(true);
        for (int i = 0, n = t.childCount; i < n; ++i)
            if (t.GetChild(i).gameObject.activeSelf)
                return;
        for (int i = 0, n = t.childCount; i < n; ++i)
            EnableBranch(t.GetChild(i));
    }

    public static void DisableBranch(Transform t) { t.gameObject.SetActive(false); }

    public static void SetBranchActive(GameObject go, bool on)
    {
        if (on)
            EnableBranch(go.transform);
        else
            DisableBranch(go.transform);
    }

    public static void SetChildrenActive(GameObject go, bool on)
    {
        Transform t = go.transform;
        for (int i = 0, n = t.childCount; i < n; ++i)
            SetBranchActive(t.GetChild(i).gameObject, on);
    }

    public static void SetLayerDeep(GameObject go, int layer)
    {
        go.layer = layer;
        Transform t = go.transform;
        for (int i = 0, n = t.childCount; i < n; ++i)
            SetLayerDeep(t.GetChild(i).gameObject, layer);
    }

    public static void RecheckPanelsBelow(GameObject go)
    {
        UIWidget[] widgets = go.GetComponentsInChildren<UIWidget>();
        for (int i = 0; i < widgets.Length; ++i)
            widgets[i].RecheckPanel();
    }

    public static void SendToAll(string message) { SendToAll(message, null); }

    public static void SendToAll(string message, object argument)
    {
        GameObject[] all = Object.FindObjectsOfType<GameObject>();
        for (int i = 0; i < all.Length; ++i)
            if (all[i] != null && all[i].activeInHierarchy)
                all[i].SendMessage(message, argument, SendMessageOptions.DontRequireReceiver);
    }

    public static void Destroy(Object obj)
    {
        if (obj == null)
            return;
        if (Application.isPlaying)
        {
            GameObject go = obj as GameObject;
            if (go != null)
                go.transform.parent = null;
            Object.Destroy(obj);
        }
        else
            Object.DestroyImmediate(obj);
    }

    public static void DestroyImmediateInEditor(Object obj)
    {
        if (obj == null)
            return;
        if (Application.isEditor)
            Object.DestroyImmediate(obj);
        else
            Object.Destroy(obj);
    }

    // --- pixel snapping ---

    public static Vector3 RoundComponents(Vector3 v) { return new Vector3(Mathf.Round(v.x), Mathf.Round(v.y), Mathf.Round(v.z)); }

    public static void SnapHierarchy(Transform t)
    {
        UIWidget widget = t.GetComponent<UIWidget>();
        if (widget != null)
        {
            widget.SnapToPixels();
            return;
        }
        t.localPosition = RoundComponents(t.localPosition);
        t.localScale = RoundComponents(t.localScale);
        for (int i = 0, n = t.childCount; i < n; ++i)
            SnapHierarchy(t.GetChild(i));
    }

    // --- colours and the text markup's colour tags ---

    public static Color ReadHexColor(string text, int offset)
    {
        int r = (UILayoutMath.HexDigitValue(text[offset]) << 4) | UILayoutMath.HexDigitValue(text[offset + 1]);
        int g = (UILayoutMath.HexDigitValue(text[offset + 2]) << 4) | UILayoutMath.HexDigitValue(text[offset + 3]);
        int b = (UILayoutMath.HexDigitValue(text[offset + 4]) << 4) | UILayoutMath.HexDigitValue(text[offset + 5]);
        const float inv = 1f / 255f;
        return new Color(r * inv, g * inv, b * inv, 1f);
    }

    public static string HexTextOfColor(Color c) { return UILayoutMath.ToHexText(UILayoutMath.PackColor(c) >> 8); }

    // The characters a colour tag at text[i] occupies ("[rrggbb]" 8, "[-]" 3),
    // or 0 when no tag starts there. With a stack, "[-]" pops (never the first
    // colour) and a colour tag pushes its colour with the current alpha.
    public static int ReadColorTag(string text, int i, GrowList<Color> stack, bool premultiply)
    {
        int length = text.Length;
        if (i + 2 >= length)
            return 0;
        if (text[i + 1] == '-' && text[i + 2] == ']')
        {
            if (stack != null && stack.count > 1)
                stack.RemoveAt(stack.count - 1);
            return 3;
        }
        if (i + 7 < length && text[i + 7] == ']')
        {
            Color c = ReadHexColor(text, i + 1);
            if (HexTextOfColor(c) != text.Substring(i + 1, 6).ToUpperInvariant())
                return 0;
            if (stack != null)
            {
                float alpha = stack.count > 0 ? stack[stack.count - 1].a : 1f;
                c.a = alpha;
                if (premultiply && alpha != 1f)
                    c = Color.Lerp(s_ClearColor, c, alpha);
                stack.Add(c);
            }
            return 8;
        }
        return 0;
    }

    // The text without its colour codes. One pass copies what lies between
    // the codes (a code is read forward from its bracket only, so what a
    // removal brings next to the bracket's place is what follows the code),
    // and a text without codes comes back as it is.
    public static string RemoveColorTags(string text)
    {
        if (text == null)
            return null;
        StringBuilder kept = null;
        int copied = 0;
        for (int i = 0; i < text.Length;)
        {
            int n;
            if (text[i] == '[' && (n = ReadColorTag(text, i, null, false)) > 0)
            {
                if (kept == null)
                    kept = new StringBuilder(text.Length);
                kept.Append(text, copied, i - copied);
                i += n;
                copied = i;
            }
            else
                ++i;
        }
        if (kept == null)
            return text;
        kept.Append(text, copied, text.Length - copied);
        return kept.ToString();
    }

    public static Color PremultiplyColor(Color c)
    {
        if (c.a != 1f)
        {
            c.r *= c.a;
            c.g *= c.a;
            c.b *= c.a;
        }
        return c;
    }

    // --- small data files ---

    public static bool CanUseFiles
    {
        get
        {
            int platform = Application.platform;
            return platform != 3 && platform != 5;
        }
    }

    static string DataFilePath(string fileName) { return Application.persistentDataPath + DataFileSeparator + fileName; }

    public static bool WriteDataFile(string fileName, byte[] bytes)
    {
        if (!CanUseFiles)
            return false;
        string path = DataFilePath(fileName);
        try
        {
            if (bytes == null)
            {
                if (File.Exists(path))
                    File.Delete(path);
                return true;
            }
            using (FileStream file = File.Create(path))
                file.Write(bytes, 0, bytes.Length);
            return true;
        }
        catch (Exception error)
        {
            UIDebugOverlay.Log(error.Message);
            return false;
        }
    }

    public static byte[] ReadDataFile(string fileName)
    {
        if (!CanUseFiles)
            return null;
        string path = DataFilePath(fileName);
        if (!File.Exists(path))
            return null;
        try
        {
            return File.ReadAllBytes(path);
        }
        catch (Exception error)
        {
            UIDebugOverlay.Log(error.Message);
            return null;
        }
    }

    // --- the reflected engine text property ---

    static PropertyInfo ReflectedProperty()
    {
        if (s_ReflectedProperty == null)
        {
            Type type = typeof(GUIUtility);
            s_ReflectedProperty = type.GetProperty(ReflectedPropertyName,
                                                   BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public);
        }
        return s_ReflectedProperty;
    }

    public static string GetReflectedText()
    {
        PropertyInfo property = ReflectedProperty();
        return property != null ? (string)property.GetValue(null, null) : null;
    }

    public static void SetReflectedText(string text)
    {
        PropertyInfo property = ReflectedProperty();
        if (property != null)
            property.SetValue(null, text, null);
    }
}
