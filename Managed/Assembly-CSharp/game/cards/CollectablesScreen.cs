using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using C = ProtocolNames.Cards;

// One collectable of the collectables screen.
public class CollectionEntry
{
    public int index;
    public int itemId;
    public int count;
}

// A fixed set of collectable slots: owned ones are drawn normally, the
// others grey through the grey shader loaded on demand; a tap shows the
// collectable's number and whether it is owned.
public class CollectablesScreen : MonoBehaviour
{
    public CollectionSlot[] slots = new CollectionSlot[0];
    public GameTextLabel infoLabel;
    public List<CollectionEntry> entries = new List<CollectionEntry>();

    public void OnScreenOpen(ScreenOptions notice) { OnOpened(notice); }

    public void OnOpened(ScreenOptions notice)
    {
        if (notice != null)
            notice.animate = true;
        foreach (CollectionSlot slot in slots)
            if (slot != null)
                slot.SetState(0, false);
        ScreenSteps.Show(infoLabel, false);
        RequestCounts();
    }

    public void Back() { ScreenStack.Instance().Back(gameObject); }

    public void RequestCounts() { ScreenSteps.Send(ProtocolNames.Paths.CollectCounts, null, OnCountsAnswer); }

    public void OnCountsAnswer(Response response)
    {
        if (!Response.Succeeded(response))
        {
            ScreenSteps.EndWait(gameObject);
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        entries.Clear();
        JsonData data = response.GetData();
        Debug.Log(data != null ? JsonText.Write(data) : "");
        for (int i = 0; i < slots.Length; ++i)
        {
            JsonData member = data != null ? data.Find(ScreenSteps.Decimal(i + 1)) : null;
            CollectionEntry entry = new CollectionEntry();
            entry.index = i;
            entry.itemId = member != null ? OwnedItems.OptionalInt(member, C.CollectId) : 0;
            entry.count = member != null ? OwnedItems.OptionalInt(member, C.CollectCount) : 0;
            entries.Add(entry);
            if (slots[i] != null)
                slots[i].SetState(i, entry.count > 0);
        }
        ScreenSteps.EndWait(gameObject);
    }

    internal void OnSlotTapped(int index) { ShowEntry(index); }

    public void ShowEntry(int index)
    {
        if (index < 0 || index >= entries.Count || infoLabel == null)
            return;
        CollectionEntry entry = entries[index];
        ScreenSteps.Show(infoLabel, true);
        infoLabel.SetTextKey(C.CollectKeyPrefix + ScreenSteps.Decimal(entry.itemId));
        TextEntries texts = TextTable.Instance();
        string key = entry.count < 1 ? C.CollectLacking : C.CollectOwned;
        infoLabel.SetExtraArray(new[] { ScreenSteps.Decimal(index + 1), texts.Get(key) ?? key });
    }
}

// One slot of the collectables screen: its picture keeps its own shader
// when owned and takes the grey shader otherwise.
public class CollectionSlot : MonoBehaviour
{
    public UITextureWidget image;
    public Shader normalShader;
    public int index;
    public bool owned;

    void Start() { Init(); }

    // The picture's own shader is taken once: a later call (the start
    // message after the screen already greyed the slot) keeps it.
    public void Init()
    {
        if (image == null)
            image = GetComponentInChildren<UITextureWidget>();
        if (normalShader == null && image != null)
            normalShader = image.GetShader();
    }

    public void SetState(int slotIndex, bool isOwned)
    {
        index = slotIndex;
        owned = isOwned;
        if (image == null)
            Init();
        if (image == null)
            return;
        if (isOwned)
        {
            image.SetShader(normalShader);
            return;
        }
        AssetLoader.Instance().LoadAsync(C.CollectGreyShader, asset => {
            Shader grey = asset as Shader;
            // A later answer may have marked the slot owned meanwhile.
            if (grey != null && image != null && !owned)
                image.SetShader(grey);
        });
    }

    public void OnClick() { SendMessageUpwards(C.CollectTapped, index, SendMessageOptions.RequireReceiver); }
}
