using System;
using KorvaEngine;

// The closure that puts a loaded texture on a screen's image widget. The
// target is a widget of the owner, or the widget of a named child of a list
// entry; the record's id only names the record in the failure line. The
// fields are read when the load ends, not when the closure is made.
public sealed class TextureApply
{
    public enum FailureLog
    {
        None,
        // The console's line when the widget's texture reads back none.
        ConsoleWhenShownNone,
        // The engine's warning when nothing was loaded.
        WarningWhenLoadedNone,
        // The console's timed line when nothing was loaded.
        TimedWhenLoadedNone,
    }

    public const string FailurePrefix = "no texture for record ";
    public const string FailureSuffix = " (its icon is missing)";
    public const string MissingIconPrefix = "missing icon: ";

    public UIWidget widget;
    public GameObject entry;
    public string childName;
    public string recordId;
    public string path;
    public bool activate;
    public FailureLog log;

    public AssetCallback Callback() { return OnLoaded; }

    UIWidget Target()
    {
        if (widget != null)
            return widget;
        Transform child = entry != null ? entry.transform.FindChild(childName) : null;
        return child != null ? child.GetComponent<UIWidget>() : null;
    }

    void OnLoaded(KorvaEngine.Object loaded)
    {
        // Only an object of exactly the texture class counts.
        Texture2D texture = loaded != null && loaded.GetType() == typeof(Texture2D) ? (Texture2D)loaded : null;
        UIWidget target = Target();
        if (target == null)
        {
            DebugConsole.LogTimedAlt("TextureApply: the widget for " + path + " is gone");
            return;
        }
        target.SetTexture(texture);
        if (activate)
            target.gameObject.SetActive(true);
        switch (log)
        {
        case FailureLog.ConsoleWhenShownNone:
            if (target.GetTexture() == null)
                DebugConsole.Log(FailurePrefix + recordId + FailureSuffix);
            break;
        case FailureLog.WarningWhenLoadedNone:
            if (loaded == null)
                Debug.LogWarning(MissingIconPrefix + path);
            break;
        case FailureLog.TimedWhenLoadedNone:
            if (loaded == null)
                DebugConsole.LogTimed(MissingIconPrefix + path);
            break;
        }
    }
}

// The closures that place loaded prefabs into a screen.
public static class PrefabPlacement
{
    public const float PlaceholderZ = -2f;
    public const float FlashZ = -12f;
    public const float FlashScale = 114f;
    public const float FlashSeconds = 5f;
    public const string FlashName = "Flash";

    static GameObject Clone(KorvaEngine.Object prefab)
    {
        return prefab != null ? KorvaEngine.Object.Instantiate(prefab) as GameObject : null;
    }

    // `count` placeholder rows under the container, then one relayout (also
    // for a count of 0 or less). A missing prefab places no rows.
    public static AssetCallback PlaceholderRows(Transform container, int count, UIChildLayout layout)
    {
        return prefab => {
            for (int i = 0; i < count; ++i)
            {
                GameObject row = Clone(prefab);
                if (row == null)
                {
                    DebugConsole.LogTimedAlt("PrefabPlacement: the placeholder row is not a prefab");
                    break;
                }
                row.transform.parent = container;
                row.transform.localScale = Vector3.one;
                row.transform.localPosition = new Vector3(0f, 0f, PlaceholderZ);
            }
            if (layout != null)
                layout.ArrangeChildren();
        };
    }

    // A flash under the owner that destroys itself 5 seconds after the load;
    // `store` keeps it in the owner's slot.
    public static AssetCallback TimedFlash(Transform owner, string path, Action<GameObject> store)
    {
        return prefab => {
            GameObject flash = Clone(prefab);
            if (flash == null)
            {
                DebugConsole.LogTimed(path + " did not load");
                return;
            }
            flash.transform.parent = owner;
            flash.transform.localPosition = new Vector3(0f, 0f, FlashZ);
            flash.transform.localScale = new Vector3(FlashScale, FlashScale, 1f);
            flash.name = FlashName;
            store(flash);
            KorvaEngine.Object.Destroy(flash, FlashSeconds);
        };
    }
}
