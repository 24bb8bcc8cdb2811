using System.Collections.Generic;
using KorvaEngine;

// One card slot of the lineup being edited.
public class LineupCardSlot : MonoBehaviour
{
    public GameObject openObject;
    public GameObject cardObject;
    public GameObject lockObject;
    public UIWidget picture;
    public Component extraWidget;
    public UITextWidget textLabel;
    public ObjectList starPips;
    public string cardId;
    public string templateId;
    public int cost;
    public int index = -1;
    public bool locked = true;
    public bool filled;

    static void Show(GameObject o, bool shown)
    {
        if (o != null)
            o.SetActive(shown);
    }

    public void SetLocked(bool locked, bool apply)
    {
        this.locked = locked;
        if (!apply)
            return;
        Show(lockObject, locked);
        if (!locked)
        {
            Show(openObject, true);
            Show(cardObject, false);
        }
        else
            Show(openObject, false);
        ViewParts.Show(extraWidget, false);
        ViewParts.Show(starPips, false);
        filled = false;
        cardId = null;
        cost = 0;
    }

    public void SetCard(string id)
    {
        if (locked)
            SetLocked(false, true);
        if (string.IsNullOrEmpty(id))
        {
            Show(openObject, true);
            Show(cardObject, false);
            ViewParts.Show(starPips, false);
            filled = false;
            cardId = null;
            cost = 0;
            return;
        }
        PlayerSession session = PlayerSession.Instance();
        if (session == null || session.cards == null)
            return;
        Show(openObject, true);
        Show(cardObject, true);
        filled = true;
        cardId = id;
        CardData owned = OwnedItems.SessionCard(id);
        if (owned == null)
        {
            ViewParts.NotFound(id);
            return;
        }
        CardFace face = CardFace.Find(owned.GetTemplateId());
        if (face == null)
            return;
        templateId = face.id;
        cost = face.cost + CardRules.EvolutionBonus(OwnedItems.GetEvolution(owned));
        ViewParts.Show(starPips, true);
        if (starPips != null)
            starPips.ShowFirst(face.stars);
        ViewParts.SetText(textLabel, face.slotText);
        string path = IconPath.IconFor(templateId, IconPath.Unset);
        if (path != null)
            ViewParts.LoadPicture(path, picture, false);
    }

    public void OnClick()
    {
        if (string.IsNullOrEmpty(cardId) || OwnedItems.SessionCard(cardId) == null)
            return;
        string id = cardId;
        ScreenOpener.OpenCardDetail(id, ProtocolNames.Cards.SlotButtonA, ProtocolNames.Cards.SlotButtonB, (item, code) => {
            if (code == 0 && this != null)
                SendMessageUpwards(ProtocolNames.Cards.UnpickCardMessage, id, SendMessageOptions.RequireReceiver);
        });
    }

    public string GetCardId() { return cardId; }
    public int GetCost() { return cost; }
    public int GetIndex() { return index; }
    public void SetIndex(int value) { index = value; }
    public bool IsFilled() { return filled; }
    public bool IsLocked() { return locked; }

    public static void LogValue(int number) { DebugConsole.Log(ProtocolNames.Cards.SlotLogValue + number); }
}

// The card slots of the lineup being edited: the placed cards, their total
// cost against the player's cost limit, and the copy count the pick guard
// asks for.
public class LineupCardSlots : MonoBehaviour
{
    public LineupCardSlot[] slots = new LineupCardSlot[0];
    public UITextWidget totalLabel;
    public UITextWidget limitLabel;
    public Dictionary<string, int> positions = new Dictionary<string, int>();
    public int openCount;
    public int placedCost;
    public int costLimit;

    public void Reset()
    {
        CardPickGuard.Instance().SetCountProvider(CountTemplate);
        for (int i = 0; i < slots.Length; ++i)
        {
            if (slots[i] == null)
                continue;
            slots[i].SetLocked(true, true);
            slots[i].SetIndex(i);
        }
        positions.Clear();
        placedCost = 0;
        ShowTotal();
        PlayerSession session = PlayerSession.Instance();
        PlayerData player = session != null ? session.GetPlayer() : null;
        if (player != null)
        {
            costLimit = OwnedItems.OptionalInt(player.node, ProtocolNames.Cards.PlayerCostLimit);
            ViewParts.SetText(limitLabel, ViewParts.Decimal(costLimit));
        }
        ShowTotal();
    }

    void ShowTotal()
    {
        ViewParts.SetText(totalLabel, ViewParts.Decimal(placedCost));
        if (totalLabel != null)
            totalLabel.SetColor(costLimit < placedCost ? Color.red : Color.white);
    }

    public void SetUnlocked(int count, int level)
    {
        openCount = count;
        placedCost = 0;
        positions.Clear();
        for (int i = 0; i < slots.Length; ++i)
            if (slots[i] != null)
                slots[i].SetLocked(i >= count, true);
        ShowTotal();
    }

    public bool Add(string id)
    {
        for (int i = 0; i < slots.Length; ++i)
        {
            LineupCardSlot slot = slots[i];
            if (slot == null || slot.IsLocked() || slot.IsFilled())
                continue;
            slot.SetCard(id);
            positions[id] = i;
            placedCost += slot.GetCost();
            ShowTotal();
            return true;
        }
        DebugConsole.LogTimed(ProtocolNames.Cards.SlotsFull + id);
        return false;
    }

    // Clears the id's slot only while it still holds that id, and takes off
    // only that card's cost; a second removal finds nothing.
    public bool Remove(string id)
    {
        int at;
        if (id == null || !positions.TryGetValue(id, out at))
        {
            DebugConsole.LogTimed(ProtocolNames.Cards.SlotNotPlaced + id);
            return false;
        }
        positions.Remove(id);
        LineupCardSlot slot = at >= 0 && at < slots.Length ? slots[at] : null;
        if (slot == null || !string.Equals(slot.GetCardId(), id, System.StringComparison.Ordinal))
        {
            DebugConsole.LogTimed(ProtocolNames.Cards.SlotNotPlaced + id);
            return false;
        }
        placedCost -= slot.GetCost();
        slot.SetCard(null);
        ShowTotal();
        return true;
    }

    LineupCardSlot OpenSlot(int i)
    {
        LineupCardSlot slot = i < slots.Length ? slots[i] : null;
        return slot != null && !slot.IsLocked() ? slot : null;
    }

    public bool Contains(string id)
    {
        for (int i = 0; i < openCount && i < slots.Length; ++i)
        {
            LineupCardSlot slot = OpenSlot(i);
            if (slot != null && slot.IsFilled() && string.Equals(slot.GetCardId(), id, System.StringComparison.Ordinal))
                return true;
        }
        return false;
    }

    public int CountTemplate(string templateId)
    {
        int n = 0;
        for (int i = 0; i < openCount && i < slots.Length; ++i)
        {
            LineupCardSlot slot = OpenSlot(i);
            if (slot != null && slot.IsFilled() && string.Equals(slot.templateId, templateId, System.StringComparison.Ordinal))
                ++n;
        }
        return n;
    }

    // Open slot i's card id, or null for an empty slot; none without open
    // slots.
    public string[] Ids()
    {
        if (openCount <= 0)
            return null;
        string[] ids = new string[openCount];
        for (int i = 0; i < openCount; ++i)
        {
            LineupCardSlot slot = i < slots.Length ? slots[i] : null;
            ids[i] = slot != null && slot.IsFilled() ? slot.GetCardId() : null;
        }
        return ids;
    }

    public int GetPlacedCost() { return placedCost; }
    public int GetCostLimit() { return costLimit; }
}

// One gear slot of the lineup being edited.
public class LineupGearSlot : MonoBehaviour
{
    public string gearId;
    public UIWidget lockWidget;
    public UIWidget picture;
    public int index = -1;
    public bool locked = true;
    public bool filled;

    void Start() { Init(); }

    // The lock is the child widget named for it, the picture the first other
    // child that draws a texture of its own. An atlas image (the slot's
    // frame) shares its atlas's material with every picture of that atlas:
    // a gear picture set on it would replace the atlas's texture everywhere,
    // and a missing one would blank it.
    public void Init()
    {
        foreach (UIWidget widget in GetComponentsInChildren<UIWidget>())
        {
            if (widget.gameObject == gameObject)
                continue;
            if (lockWidget == null && widget.gameObject.name == ProtocolNames.Cards.GearSlotLock)
                lockWidget = widget;
            else if (picture == null && widget is UITextureWidget && widget.gameObject.name != ProtocolNames.Cards.GearSlotLock)
                picture = widget;
        }
        ViewParts.Show(lockWidget, true);
        ViewParts.Show(picture, false);
    }

    public void SetLocked(bool locked)
    {
        this.locked = locked;
        ViewParts.Show(lockWidget, locked);
        ViewParts.Show(picture, false);
        filled = false;
        gearId = null;
    }

    public void SetGear(string id)
    {
        if (locked)
            SetLocked(false);
        if (string.IsNullOrEmpty(id))
        {
            ViewParts.Show(picture, false);
            filled = false;
            gearId = null;
            return;
        }
        filled = true;
        gearId = id;
        ItemData owned = OwnedItems.SessionGear(id);
        if (owned == null)
        {
            ViewParts.NotFound(id);
            return;
        }
        ViewParts.LoadPicture(IconPath.GearViewPicture(owned.GetTemplateId()), picture, true);
    }

    public void OnClick()
    {
        if (string.IsNullOrEmpty(gearId) || OwnedItems.SessionGear(gearId) == null)
            return;
        string id = gearId;
        GameFlow.Instance().RunStep(CardLoop.GearModeEvent);
        ScreenOpener.OpenGearDetail(id, ProtocolNames.Cards.SlotButtonA, ProtocolNames.Cards.SlotButtonB, (item, code) => {
            if (code == 0 && this != null)
                SendMessageUpwards(ProtocolNames.Cards.UnpickGearMessage, id, SendMessageOptions.RequireReceiver);
        });
    }

    public string GetGearId() { return gearId; }
    public int GetIndex() { return index; }
    public void SetIndex(int value) { index = value; }
    public bool IsFilled() { return filled; }
    public bool IsLocked() { return locked; }

    public static void LogValue(int number) { DebugConsole.Log(ProtocolNames.Cards.SlotLogValue + number); }
}

// The gear slots of the lineup being edited: one item per template.
public class LineupGearSlots : MonoBehaviour
{
    public LineupGearSlot[] slots = new LineupGearSlot[0];
    public Dictionary<string, int> positions = new Dictionary<string, int>();
    public int openCount;

    static ScreenCallback s_RefusalOpened;

    public void Reset()
    {
        for (int i = 0; i < slots.Length; ++i)
        {
            if (slots[i] == null)
                continue;
            slots[i].SetLocked(true);
            slots[i].SetIndex(i);
        }
    }

    public void SetUnlocked(int count)
    {
        openCount = count;
        for (int i = 0; i < slots.Length; ++i)
            if (slots[i] != null)
                slots[i].SetLocked(i >= count);
    }

    static string TemplateOf(string gearId)
    {
        ItemData owned = OwnedItems.SessionGear(gearId);
        return owned != null ? owned.GetTemplateId() : null;
    }

    public bool Add(string id)
    {
        DebugConsole.Log(ProtocolNames.Cards.GearAddLine + id);
        string template = TemplateOf(id);
        LineupGearSlot empty = null;
        int emptyIndex = -1;
        for (int i = 0; i < slots.Length; ++i)
        {
            LineupGearSlot slot = slots[i];
            if (slot == null || slot.IsLocked())
                continue;
            if (slot.IsFilled())
            {
                if (template != null && string.Equals(TemplateOf(slot.GetGearId()), template, System.StringComparison.Ordinal))
                {
                    if (s_RefusalOpened == null)
                        s_RefusalOpened = popup => {
                            TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
                            if (panel != null)
                                panel.SetTexts(ProtocolNames.Cards.GearTwiceTitleKey, ProtocolNames.Cards.GearTwiceKey);
                        };
                    ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, s_RefusalOpened);
                    return false;
                }
            }
            else if (empty == null)
            {
                empty = slot;
                emptyIndex = i;
            }
        }
        if (empty == null)
            return false;
        empty.SetGear(id);
        positions[id] = emptyIndex;
        return true;
    }

    // Clears the id's slot only while it still holds that id.
    public bool Remove(string id)
    {
        DebugConsole.Log(ProtocolNames.Cards.GearRemoveLine + id);
        int at;
        if (id != null && positions.TryGetValue(id, out at))
        {
            positions.Remove(id);
            LineupGearSlot slot = at >= 0 && at < slots.Length ? slots[at] : null;
            if (slot != null && string.Equals(slot.GetGearId(), id, System.StringComparison.Ordinal))
            {
                slot.SetGear(null);
                return true;
            }
        }
        DebugConsole.LogTimed(ProtocolNames.Cards.SlotNotPlaced + id);
        return false;
    }

    public bool Contains(string id)
    {
        for (int i = 0; i < openCount && i < slots.Length; ++i)
        {
            LineupGearSlot slot = slots[i];
            if (slot != null && !slot.IsLocked() && slot.IsFilled() && string.Equals(slot.GetGearId(), id, System.StringComparison.Ordinal))
                return true;
        }
        return false;
    }

    public string[] Ids()
    {
        if (openCount <= 0)
            return null;
        string[] ids = new string[openCount];
        for (int i = 0; i < openCount; ++i)
        {
            LineupGearSlot slot = i < slots.Length ? slots[i] : null;
            ids[i] = slot != null && slot.IsFilled() ? slot.GetGearId() : null;
        }
        return ids;
    }

    public void ClearPositions() { positions.Clear(); }
}
