using System.Collections.Generic;
using KorvaEngine;
using C = ProtocolNames.Cards;

// One card position of a lineup on the lineup screen.
public class CardSlot : MonoBehaviour
{
    public UIImageWidget typeIcon;
    public GameObject emptyObject;
    public GameObject lockObject;
    public GameObject filledObject;
    public UIWidget picture;
    public UITextWidget requirementLabel;
    public ObjectList stars;
    public UITextWidget nameLabel;
    public UITextWidget firstStatLabel;
    public UITextWidget secondStatLabel;
    public UITextWidget levelLabel;
    public string cardId;
    public int index = -1;
    public bool locked = true;
    public bool filled;

    static void Show(GameObject o, bool shown)
    {
        if (o != null)
            o.SetActive(shown);
    }

    public void SetLocked(bool locked)
    {
        this.locked = locked;
        Show(emptyObject, true);
        Show(filledObject, false);
        ViewParts.Show(requirementLabel, false);
        Show(lockObject, locked);
        filled = false;
        cardId = null;
    }

    public void ShowRequirement(int level)
    {
        ViewParts.Show(requirementLabel, true);
        ViewParts.SetText(requirementLabel, C.RequirementPrefix + ViewParts.Decimal(level));
    }

    public void SetCard(string id)
    {
        if (locked)
            SetLocked(false);
        if (string.IsNullOrEmpty(id))
        {
            Show(emptyObject, true);
            Show(filledObject, false);
            ViewParts.Show(requirementLabel, false);
            Show(lockObject, false);
            filled = false;
            cardId = null;
            return;
        }
        Show(emptyObject, false);
        Show(filledObject, true);
        filled = true;
        cardId = id;
        CardData owned = LineupStore.CurrentCard(id);
        if (owned == null)
            return;
        CardFace face = CardFace.Find(owned.GetTemplateId());
        if (face == null)
        {
            CardLog.Warn(C.NoTemplate + owned.GetTemplateId());
            ViewParts.SetImage(typeIcon, "");
            if (picture != null)
                picture.SetTexture(null);
            ViewParts.SetText(nameLabel, "");
            ViewParts.SetText(levelLabel, ProtocolNames.Codes.NoneMarker);
            ViewParts.SetText(firstStatLabel, ProtocolNames.Codes.NoneMarker);
            ViewParts.SetText(secondStatLabel, ProtocolNames.Codes.NoneMarker);
            if (stars != null)
                stars.ShowFirst(0);
            return;
        }
        ViewParts.SetImage(typeIcon, IconPath.TypeIcon(face.type));
        ViewParts.SetText(nameLabel, face.name + Filler(face.name));
        int level = OwnedItems.Level(owned);
        ViewParts.SetText(levelLabel, C.RequirementPrefix + ViewParts.Decimal(level));
        ViewParts.SetText(firstStatLabel, C.FirstStatPrefix + Stat(face, face.statsA, level));
        ViewParts.SetText(secondStatLabel, C.SecondStatPrefix + Stat(face, face.statsB, level));
        if (stars != null)
            stars.ShowFirst(face.stars);
        ViewParts.LoadPicture(IconPath.CardPicture(face.id), OnLoaded);
    }

    // Short names are padded so the slot's name line keeps its width.
    public static string Filler(string name)
    {
        switch (name != null ? name.Length : 0)
        {
        case 3: return C.NameFiller3;
        case 4: return C.NameFiller4;
        case 2: return C.NameFiller2;
        }
        return "";
    }

    // A level outside the stat table shows the none marker, with a log line.
    static string Stat(CardFace face, int[] table, int level)
    {
        int value;
        if (CardFace.TryStat(table, level, out value))
            return ViewParts.Decimal(value);
        CardLog.Warn(C.LevelOutsideTable + face.id + " " + ViewParts.Decimal(level));
        return ProtocolNames.Codes.NoneMarker;
    }

    public void OnClick()
    {
        if (string.IsNullOrEmpty(cardId))
            return;
        ScreenOpener.OpenCardDetail(cardId, C.SlotButtonA, C.SlotButtonB, (item, code) => OnDetailClosed(code != 0));
    }

    // The detail popup's first action (code 0) asks the screen to take the
    // card out.
    public void OnDetailClosed(bool flag)
    {
        if (!flag && this != null)
            SendMessageUpwards(C.CardSlotMessage, SendMessageOptions.DontRequireReceiver);
    }

    public string GetCardId() { return cardId; }
    public int GetIndex() { return index; }
    public void SetIndex(int value) { index = value; }
    public bool IsFilled() { return filled; }
    public bool IsLocked() { return locked; }

    // A loaded 2D texture becomes the picture's texture; anything else clears it.
    public void OnLoaded(KorvaEngine.Object loaded) { ViewParts.ShowPicture(picture, loaded); }
}

// One gear position of a lineup on the lineup screen.
public class GearSlot : MonoBehaviour
{
    public GameObject lockObject;
    public GameObject emptyObject;
    public ObjectList stars;
    public UIWidget picture;
    public UITextWidget requirementLabel;
    public string gearId;
    public int index = -1;
    public bool locked = true;
    public bool filled;

    static void Show(GameObject o, bool shown)
    {
        if (o != null)
            o.SetActive(shown);
    }

    public void ShowLock()
    {
        Show(lockObject, true);
        Show(emptyObject, false);
    }

    public void SetLocked(bool locked)
    {
        this.locked = locked;
        Show(lockObject, locked);
        Show(emptyObject, !locked);
        ViewParts.Show(picture, false);
        ViewParts.Show(stars, false);
        ViewParts.Show(requirementLabel, false);
        filled = false;
        gearId = null;
    }

    public void ShowRequirement(int level)
    {
        ViewParts.Show(requirementLabel, true);
        ViewParts.SetText(requirementLabel, C.RequirementPrefix + ViewParts.Decimal(level));
    }

    public void SetGear(string id)
    {
        if (locked)
            SetLocked(false);
        if (string.IsNullOrEmpty(id))
        {
            ViewParts.Show(picture, false);
            ViewParts.Show(stars, false);
            filled = false;
            gearId = null;
            return;
        }
        filled = true;
        gearId = id;
        ItemData owned = LineupStore.CurrentGear(id);
        if (owned == null)
        {
            DebugConsole.LogTimedAlt(C.NoOwnedItem + id);
            return;
        }
        GearFace face = GearFace.Find(owned.GetTemplateId());
        if (face == null)
        {
            CardLog.Warn(C.NoTemplate + owned.GetTemplateId());
            if (picture != null)
                picture.SetTexture(null);
            if (stars != null)
                stars.ShowFirst(0);
            return;
        }
        ViewParts.LoadPicture(IconPath.GearPicture(face.id), OnLoaded);
        ViewParts.Show(picture, true);
        ViewParts.Show(stars, true);
        if (stars != null)
            stars.ShowFirst(face.stars);
    }

    public void OnClick()
    {
        if (string.IsNullOrEmpty(gearId))
            return;
        GameFlow.Instance().RunStep(CardLoop.GearModeEvent);
        ScreenOpener.OpenGearDetail(gearId, C.SlotButtonA, C.SlotButtonB, (item, code) => OnDetailClosed(code != 0));
    }

    public void OnDetailClosed(bool flag)
    {
        if (!flag && this != null)
            SendMessageUpwards(C.GearSlotMessage, SendMessageOptions.DontRequireReceiver);
    }

    public string GetGearId() { return gearId; }
    public int GetIndex() { return index; }
    public void SetIndex(int value) { index = value; }
    public bool IsFilled() { return filled; }
    public bool IsLocked() { return locked; }

    // A loaded 2D texture becomes the picture's texture; anything else clears it.
    public void OnLoaded(KorvaEngine.Object loaded) { ViewParts.ShowPicture(picture, loaded); }
}

// What the two grids do alike, over the slot operations of their kind.
public abstract class SlotGridBase<T> : MonoBehaviour where T : MonoBehaviour
{
    public T[] slots = new T[0];
    public Dictionary<string, int> positions = new Dictionary<string, int>();
    public int openCount;

    protected abstract void Lock(T slot, bool locked);
    protected abstract bool Locked(T slot);
    protected abstract bool Filled(T slot);
    protected abstract string Held(T slot);
    protected abstract void Put(T slot, string id);
    protected abstract void Require(T slot, int level);
    protected abstract void SetIndex(T slot, int index);
    protected abstract int SeenLevel(PlayerSession session);
    protected abstract void SetSeenLevel(PlayerSession session, int level);
    protected abstract int OpenAt(int level);

    void Start() { Init(); }

    public void Init()
    {
        for (int i = 0; i < slots.Length; ++i)
        {
            if (slots[i] == null)
                continue;
            Lock(slots[i], true);
            SetIndex(slots[i], i);
        }
    }

    public void Place(string id)
    {
        for (int i = 0; i < slots.Length; ++i)
        {
            T slot = slots[i];
            if (slot == null || Locked(slot) || Filled(slot))
                continue;
            Put(slot, id);
            positions[id] = i;
            return;
        }
        DebugConsole.LogTimed(C.SlotsFull + id);
    }

    // Empties the id's slot only while it still holds that id.
    public void Remove(string id)
    {
        int at;
        if (id != null && positions.TryGetValue(id, out at) && at >= 0 && at < slots.Length && slots[at] != null &&
            string.Equals(Held(slots[at]), id, System.StringComparison.Ordinal))
        {
            positions.Remove(id);
            Put(slots[at], null);
            return;
        }
        DebugConsole.LogTimedAlt(C.SlotNotPlaced + id);
    }

    public void SetUnlocked(int open, int nextLevel)
    {
        openCount = open;
        int m = Mathf.Max(0, Mathf.Min(open, slots.Length));
        for (int i = 0; i < m; ++i)
            if (slots[i] != null && Locked(slots[i]))
                Lock(slots[i], false);
        PlayerSession session = PlayerSession.Instance();
        PlayerData player = session != null ? session.GetPlayer() : null;
        int level = player != null ? OwnedItems.OptionalInt(player.node, ProtocolNames.Player.Level) : 0;
        if (m > 0 && session != null && SeenLevel(session) < level && open != OpenAt(level - 1))
        {
            T target = slots[m - 1];
            Effect.LoadByName(C.SlotUnlockEffect, effect => {
                if (effect == null || target == null)
                    return;
                effect.transform.parent = target.transform;
                effect.transform.localPosition = Vector3.zero;
            });
        }
        if (session != null)
            SetSeenLevel(session, level);
        if (m < slots.Length)
        {
            for (int i = m; i < slots.Length; ++i)
                if (slots[i] != null)
                    Lock(slots[i], true);
            if (slots[m] != null)
                Require(slots[m], nextLevel);
        }
    }

    public void LockAll()
    {
        foreach (T slot in slots)
            if (slot != null)
                Lock(slot, true);
    }
}

// The card positions of a lineup.
public class CardSlotGrid : SlotGridBase<CardSlot>
{
    protected override void Lock(CardSlot slot, bool locked) { slot.SetLocked(locked); }
    protected override bool Locked(CardSlot slot) { return slot.IsLocked(); }
    protected override bool Filled(CardSlot slot) { return slot.IsFilled(); }
    protected override string Held(CardSlot slot) { return slot.GetCardId(); }
    protected override void Put(CardSlot slot, string id) { slot.SetCard(id); }
    protected override void Require(CardSlot slot, int level) { slot.ShowRequirement(level); }
    protected override void SetIndex(CardSlot slot, int index) { slot.SetIndex(index); }
    protected override int SeenLevel(PlayerSession session) { return session.lastCardSlotLevel; }
    protected override void SetSeenLevel(PlayerSession session, int level) { session.lastCardSlotLevel = level; }
    protected override int OpenAt(int level) { return LevelTable.CardSlots(level); }
}

// The gear positions of a lineup.
public class GearSlotGrid : SlotGridBase<GearSlot>
{
    protected override void Lock(GearSlot slot, bool locked) { slot.SetLocked(locked); }
    protected override bool Locked(GearSlot slot) { return slot.IsLocked(); }
    protected override bool Filled(GearSlot slot) { return slot.IsFilled(); }
    protected override string Held(GearSlot slot) { return slot.GetGearId(); }
    protected override void Put(GearSlot slot, string id) { slot.SetGear(id); }
    protected override void Require(GearSlot slot, int level) { slot.ShowRequirement(level); }
    protected override void SetIndex(GearSlot slot, int index) { slot.SetIndex(index); }
    protected override int SeenLevel(PlayerSession session) { return session.lastGearSlotLevel; }
    protected override void SetSeenLevel(PlayerSession session, int level) { session.lastGearSlotLevel = level; }
    protected override int OpenAt(int level) { return LevelTable.GearSlots(level); }
}
