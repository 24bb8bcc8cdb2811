using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;

// The closure that puts a loaded texture on a screen's image widget. The
// target is a widget of the owner, or the widget of a named child of a list
// entry; the record's id only names the record in the failure line: the id
// given, or the text of the id member of the record shown. The fields are
// read when the load ends, not when the closure is made.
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

    // The console line's texts; a screen with a line of its own sets them.
    public string failurePrefix = FailurePrefix;
    public string failureSuffix = FailureSuffix;
    // The text before the path in the lines of a load that brought nothing.
    public string missingIconPrefix = MissingIconPrefix;
    public UIWidget widget;
    public GameObject entry;
    public string childName;
    public string recordId;
    // The record shown and the member that holds its id, read only for the
    // failure line.
    public JsonData record;
    public string idMember;
    public string path;
    public bool activate;
    public FailureLog log;

    public AssetCallback Callback() { return OnLoaded; }

    // The record's name in the failure line; empty when neither the id nor
    // the record's id member is there.
    public string RecordName()
    {
        if (recordId != null)
            return recordId;
        JsonData member = record != null && idMember != null && record.IsObject() ? record.Find(idMember) : null;
        string text = member != null ? member.ToText() : null;
        return text ?? "";
    }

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
                DebugConsole.Log(failurePrefix + RecordName() + failureSuffix);
            break;
        case FailureLog.WarningWhenLoadedNone:
            if (loaded == null)
                Debug.LogWarning(missingIconPrefix + path);
            break;
        case FailureLog.TimedWhenLoadedNone:
            if (loaded == null)
                DebugConsole.LogTimed(missingIconPrefix + path);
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

    // Only a game object is cloned: copying an asset of another class (a
    // texture at a prefab's path) would make an object nobody places or
    // frees.
    internal static GameObject Clone(KorvaEngine.Object prefab)
    {
        return prefab != null && prefab.GetType() == typeof(GameObject) ? KorvaEngine.Object.Instantiate(prefab) as GameObject : null;
    }

    // `count` placeholder rows under the container, then one relayout (also
    // for a count of 0 or less). A missing prefab places no rows.
    public static AssetCallback PlaceholderRows(Transform container, int count, UIChildLayout layout)
    {
        return PlaceholderRows(container, count, () => {
            if (layout != null)
                layout.ArrangeChildren();
        }, true);
    }

    // The same rows with the owner's own relayout (a centred row re-centres
    // itself before it lays its children out). `logMissing` false leaves a
    // failed load to the owner's own line.
    public static AssetCallback PlaceholderRows(Transform container, int count, Action relayout, bool logMissing)
    {
        return prefab => {
            for (int i = 0; i < count; ++i)
            {
                GameObject row = Clone(prefab);
                if (row == null)
                {
                    if (logMissing || prefab != null)
                        DebugConsole.LogTimedAlt("PrefabPlacement: the placeholder row is not a prefab");
                    break;
                }
                row.transform.parent = container;
                row.transform.localScale = Vector3.one;
                row.transform.localPosition = new Vector3(0f, 0f, PlaceholderZ);
            }
            if (relayout != null)
                relayout();
        };
    }

    // A flash under the owner that destroys itself 5 seconds after the load;
    // `store` keeps it in the owner's slot.
    public static AssetCallback TimedFlash(Transform owner, string path, Action<GameObject> store)
    {
        return TimedFlash(owner, path, FlashName, " did not load", store);
    }

    // The same flash under a name of the owner's, with the owner's text after
    // the path when nothing loaded. A second flash before the first is gone
    // takes the slot; the first still lives its 5 seconds.
    public static AssetCallback TimedFlash(Transform owner, string path, string name, string missingSuffix, Action<GameObject> store)
    {
        return prefab => {
            GameObject flash = Clone(prefab);
            if (flash == null)
            {
                DebugConsole.LogTimed(path + missingSuffix);
                return;
            }
            flash.transform.parent = owner;
            flash.transform.localPosition = new Vector3(0f, 0f, FlashZ);
            flash.transform.localScale = new Vector3(FlashScale, FlashScale, 1f);
            flash.name = name;
            store(flash);
            KorvaEngine.Object.Destroy(flash, FlashSeconds);
        };
    }
}

// The closures that build a screen's parts from prefabs loaded by name.
public static class NamedPrefabs
{
    public static readonly Vector3 WideBackdropScale = new Vector3(700f, 350f, 1f);
    public static readonly Vector3 TallBackdropScale = new Vector3(740f, 480f, 1f);
    public const float MessageLineMargin = 40f;

    // The effect loader: the caller gets the spawned effect of the loaded
    // prefab, or null when nothing (or no game object) loaded.
    public static AssetCallback EffectLoader(EffectLoadedCallback callback)
    {
        return asset => {
            Effect effect = asset != null ? Effect.Spawn(asset.GetType() == typeof(GameObject) ? (GameObject)asset : null) : null;
            if (callback != null)
                callback(effect);
        };
    }

    // A frame's content by name: the two backdrop contents size the frame's
    // backdrop first; the clone becomes the frame's current content (the one
    // before it is left to its owner), sits at the body's origin, and the
    // frame's collider stays off while the content settles. Nothing loaded
    // does nothing.
    public static AssetCallback PrefabByName(string name, PrefabFactory factory)
    {
        return asset => {
            if (asset == null)
                return;
            if (factory.background != null)
            {
                if (name == PrefabFactory.WideContent)
                    factory.background.gameObject.transform.localScale = WideBackdropScale;
                else if (name == PrefabFactory.TallContent)
                    factory.background.gameObject.transform.localScale = TallBackdropScale;
            }
            GameObject clone = PrefabPlacement.Clone(asset);
            if (clone == null)
            {
                DebugConsole.LogTimedAlt("NamedPrefabs: the content " + name + " is not a prefab");
                return;
            }
            factory.content = clone;
            Transform t = clone.transform;
            t.parent = factory.slideTween.transform;
            t.localPosition = Vector3.zero;
            t.localScale = Vector3.one;
            Collider frame = factory.GetComponent<Collider>();
            if (frame != null)
                frame.enabled = false;
        };
    }

    // The width a message line may take: the sizing object's width, as a
    // whole number, less the margin.
    public static float MessageLineWidth(float sizingWidth) { return (int)sizingWidth - MessageLineMargin; }

    // The line position under the last line of the list: the first sits at
    // the origin, each next one a line height below the one before.
    public static Vector3 BelowLast(Vector3 lastPosition, float lastHeight, bool first)
    {
        return first ? Vector3.zero : lastPosition - new Vector3(0f, lastHeight, 0f);
    }

    // The line's box, fitted on the frame after the line was made (its text
    // is drawn by then): fitted to its widgets, then as wide as its text's
    // width from its left edge (centre x half that width), one unit deep and
    // centred on the line's plane. The links' boxes stand a quarter unit in
    // front of the plane, so a tap on a link reaches the link and a tap
    // elsewhere on the line reaches the line.
    public static SimpleCallback ColliderFit(GameObject lineObject, ChatLine line)
    {
        return () => {
            if (lineObject == null || line == null)
            {
                DebugConsole.LogTimedAlt("NamedPrefabs: the message line to fit is gone");
                return;
            }
            UIToolbox.FitColliderToWidgets(lineObject);
            Collider fitted = lineObject.GetComponent<Collider>();
            BoxCollider box = fitted != null && fitted.GetType() == typeof(BoxCollider) ? (BoxCollider)fitted : null;
            if (box == null)
                return;
            float w = line.GetContentSize();
            box.size = new Vector3(w, box.size.y, 1f);
            box.center = new Vector3(box.size.x / 2f, box.center.y, 0f);
        };
    }

    // One message line appended under the screen's lines: sized to the
    // sizing object, filled with its message, stacked under the last line,
    // its delayed step (the collider fit, then the owner's own step) run on a
    // later frame, then kept in the list. A prefab without a line component
    // is not kept.
    public static AssetCallback MessageLineAppend(ChatScreen owner, ChatMessage message, Transform container,
                                                  Component sizing, List<ChatLine> lines, SimpleCallback delayed)
    {
        return asset => {
            GameObject go = PrefabPlacement.Clone(asset);
            if (go == null || container == null)
            {
                if (go != null)
                    KorvaEngine.Object.Destroy(go);
                DebugConsole.LogTimedAlt("NamedPrefabs: no message line to append");
                return;
            }
            go.transform.parent = container;
            go.transform.localScale = Vector3.one;
            ChatLine line = go.GetComponent<ChatLine>();
            if (line == null)
            {
                KorvaEngine.Object.Destroy(go);
                DebugConsole.LogTimedAlt("NamedPrefabs: the message line has no line component");
                return;
            }
            line.SetMaxWidth(sizing != null ? MessageLineWidth(sizing.transform.localScale.x) : 0f);
            line.Show(owner, message);
            ChatLine last = lines.Count > 0 ? lines[lines.Count - 1] : null;
            go.transform.localPosition = BelowLast(last != null ? last.transform.localPosition : Vector3.zero,
                                                   last != null ? last.GetHeight() : 0f, last == null);
            SimpleCallback fit = ColliderFit(go, line);
            GameConfig.Instance.Delay(() => {
                fit();
                if (delayed != null)
                    delayed();
            });
            lines.Add(line);
        };
    }
}

// One entry placed by an indexed-entry load: its object and its index.
public class EntrySlot
{
    public GameObject entry;
    public int index;

    public EntrySlot(GameObject entry, int index)
    {
        this.entry = entry;
        this.index = index;
    }
}

// The list screens' closures. A list is filled from an answer's data, and the
// shared answer is reset as soon as the request's callback returns, while the
// load may end frames later (from a bundle): so the data is taken when the
// closure is made, never read from the answer when the load ends.
public static class ListCallbacks
{
    public const string MissingPrefabSuffix = " is missing";
    public const string EntryNameFormat = "000";
    public const float IndexedEntryZ = -1f;

    static GameObject Clone(KorvaEngine.Object prefab) { return PrefabPlacement.Clone(prefab); }

    static void Place(GameObject clone, Transform parent, float z)
    {
        clone.transform.parent = parent;
        clone.transform.localPosition = new Vector3(0f, 0f, z);
        clone.transform.localScale = Vector3.one;
    }

    public const float PlacedPrefabZ = 100f;

    // One loaded prefab placed under the owner, behind its other parts:
    // kept in the owner's slot, then the owner's fixed object (when it names
    // one) is deactivated. A missing prefab is logged with its path.
    public static AssetCallback PrefabPlace(string path, string missingSuffix, Transform owner,
                                            Action<GameObject> store, GameObject hidden)
    {
        return prefab => {
            GameObject placed = Clone(prefab);
            if (placed == null)
            {
                DebugConsole.LogTimed(path + missingSuffix);
                return;
            }
            store(placed);
            placed.transform.parent = owner;
            placed.transform.localScale = Vector3.one;
            placed.transform.localPosition = new Vector3(0f, 0f, PlacedPrefabZ);
            if (hidden != null)
                hidden.SetActive(false);
        };
    }

    // One entry per element of the answer's data, each filled with its
    // element and the same number; then one relayout.
    public static AssetCallback EntryFill(Response answer, Transform container, UIChildLayout layout,
                                          Action<GameObject, JsonData, int> fill, int number)
    {
        return EntryFill(answer.GetData(), container, layout, fill, number);
    }

    // The same fill from the list the owner took out of the answer's data.
    public static AssetCallback EntryFill(JsonData data, Transform container, UIChildLayout layout,
                                          Action<GameObject, JsonData, int> fill, int number)
    {
        return prefab => {
            int count = data != null ? data.Count() : 0;
            for (int i = 0; i < count; ++i)
            {
                GameObject entry = Clone(prefab);
                if (entry == null)
                    break;
                Place(entry, container, 0f);
                fill(entry, data.ItemAt(i), number);
            }
            if (layout != null)
                layout.ArrangeChildren();
        };
    }

    // The entry of one index of the owner's records: created, named by its
    // index and kept in the slot list; set up with its record while the index
    // is within the answer's list, else deactivated.
    public static AssetCallback IndexedEntry(string path, int index, Transform container, JsonData records,
                                             int answerCount, Action<GameObject, JsonData> setup,
                                             List<EntrySlot> slots)
    {
        return IndexedEntry(path + MissingPrefabSuffix, index, EntryNameFormat, container, records, answerCount, setup,
                            slot => slots.Add(slot));
    }

    // The same entry with the owner's missing-prefab line and name format;
    // `keep` files the new slot in the owner's list (an owner that lays its
    // entries out by index places it there too).
    public static AssetCallback IndexedEntry(string missingLine, int index, string nameFormat, Transform container,
                                             JsonData records, int answerCount, Action<GameObject, JsonData> setup,
                                             Action<EntrySlot> keep)
    {
        return prefab => {
            GameObject entry = Clone(prefab);
            if (entry == null)
            {
                DebugConsole.LogTimed(missingLine);
                return;
            }
            Place(entry, container, IndexedEntryZ);
            entry.name = index.ToString(nameFormat, CultureInfo.InvariantCulture);
            if (index < answerCount)
                setup(entry, records.ItemAt(index));
            else
                entry.SetActive(false);
            keep(new EntrySlot(entry, index));
        };
    }
}
