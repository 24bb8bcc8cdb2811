using System.Globalization;
using GameJson;
using KorvaEngine;

// One reward card with its name; a press opens the card's detail popup.
public class RewardIcon : MonoBehaviour
{
    public const int SpecialType = 100;

    public UITextureWidget picture;
    public UITextWidget nameLabel;
    public string cardId;
    public int number;

    // A card id the table does not know changes nothing.
    public void Set(string cardId, int number)
    {
        CardFace face = CardFace.Find(cardId);
        if (face == null)
            return;
        this.cardId = cardId;
        this.number = number;
        string path = IconPath.IconFor(face.id, IconPath.Unset);
        if (path == null)
            return;
        AssetLoader.Instance().LoadAsync(path, loaded => {
            if (picture != null)
                picture.SetTexture(loaded as Texture);
        });
        ViewParts.SetText(nameLabel, face.name);
    }

    public void OnClick()
    {
        if (string.IsNullOrEmpty(cardId))
            return;
        CardFace face = CardFace.Find(cardId);
        int type;
        if (face != null && int.TryParse(face.type, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out type) && type == SpecialType)
            ScreenOpener.OpenWithMoreArgs(cardId, 15, 0, 5, 0, 0, null, null, null, false);
        else
            ScreenOpener.OpenWithArgs(cardId, number, 0, null, null, null, false);
    }

    public static void LogValue(int value) { DebugConsole.Log(ProtocolNames.Cards.RewardLogValue + value); }
}

// A component that only holds one object reference set in the prefab.
public class ObjectRefHolder : MonoBehaviour
{
    public Object reference;
}

// One row of the reward list popup: an icon or a symbol, a frame, a badge, a
// name and a count.
public class RewardEntry : MonoBehaviour
{
    public UIImageWidget symbolImage;
    public UITextureWidget icon;
    public UITextWidget secondCountLabel;
    public UIImageWidget badgeImage;
    public UITextWidget nameLabel;
    public UIImageWidget frameImage;
    public UITextWidget countLabel;

    static readonly string[] s_Frames = {
        ProtocolNames.Cards.RewardFrame1, ProtocolNames.Cards.RewardFrame2, ProtocolNames.Cards.RewardFrame3, ProtocolNames.Cards.RewardFrame4,
    };
    static readonly string[] s_Badges = { ProtocolNames.Cards.RewardBadge1, ProtocolNames.Cards.RewardBadge2, ProtocolNames.Cards.RewardBadge3 };

    void Start() { OnStart(); }

    public void OnStart()
    {
        foreach (UIWidget widget in GetComponentsInChildren<UIWidget>())
            widget.SnapToPixels();
        // The row's holder of a prefab reference is of no use once it runs.
        ObjectRefHolder holder = GetComponent<ObjectRefHolder>();
        if (holder != null)
            Object.Destroy(holder);
    }

    public void SetIcon(string cardId, string prefix)
    {
        string path = IconPath.IconFor(cardId, prefix);
        if (path == null)
            return;
        AssetLoader.Instance().LoadAsync(path, loaded => {
            if (icon != null && loaded is Texture)
                icon.SetTexture((Texture)loaded);
        });
    }

    public void SetFrame(int kind)
    {
        string frame = s_Frames[0];
        switch (kind)
        {
        case 0:
            ViewParts.Show(symbolImage, false);
            ViewParts.Show(icon, true);
            break;
        case 1:
            frame = s_Frames[1];
            ViewParts.Show(symbolImage, false);
            ViewParts.Show(icon, true);
            break;
        case 2:
            frame = s_Frames[2];
            ShowSymbol(ProtocolNames.Cards.RewardSymbol1);
            break;
        case 3:
            frame = s_Frames[3];
            ShowSymbol(ProtocolNames.Cards.RewardSymbol2);
            break;
        }
        if (frameImage != null)
        {
            frameImage.SetImageName(frame);
            frameImage.SnapToPixels();
        }
        if (symbolImage != null)
            symbolImage.SnapToPixels();
    }

    void ShowSymbol(string name)
    {
        ViewParts.Show(symbolImage, true);
        ViewParts.SetImage(symbolImage, name);
        ViewParts.Show(icon, false);
    }

    public void SetBadge(int kind)
    {
        if (badgeImage == null)
            return;
        badgeImage.SetImageName(kind >= 0 && kind < s_Badges.Length ? s_Badges[kind] : s_Badges[0]);
        badgeImage.SnapToPixels();
    }

    public void SetName(string text) { ViewParts.SetText(nameLabel, text); }

    public void SetCount(string text) { ViewParts.SetText(countLabel, text); }

    public void Set(string cardId, string prefix, int count, int frameKind, int secondCount)
    {
        SetIcon(cardId, prefix);
        SetCount(ViewParts.Decimal(count));
        ViewParts.SetText(secondCountLabel, ViewParts.Decimal(secondCount));
        if (frameImage != null)
        {
            frameImage.SetImageName(frameKind >= 1 && frameKind <= 4 ? s_Frames[frameKind - 1] : s_Frames[0]);
            frameImage.SnapToPixels();
        }
    }

    public static void LogValue(int value) { DebugConsole.Log(ProtocolNames.Cards.RewardLogValue + value); }
}

// The reward lists of an event: the top rewards, one single reward and the
// rewards by rank range, with the player's standing.
public class RewardListPopup : MonoBehaviour
{
    public const int KindRange = 1;
    public const int KindAmount = 3;
    public const int KindCard = 4;

    public JsonData topList;
    public JsonData singleReward;
    public JsonData rangeList;
    public GameObject entryPrefab;
    public Component container;
    public UITextWidget standingLabel;
    public int entryCounter;

    public void Open(int standing, JsonData topList, JsonData singleReward, JsonData rangeList)
    {
        this.topList = topList;
        this.singleReward = singleReward;
        this.rangeList = rangeList;
        ViewParts.SetText(standingLabel, ViewParts.Decimal(standing));
        Refresh();
    }

    // Leaves the popup for the screen below it.
    public void OnBack() { ScreenStack.Instance().Back(gameObject); }

    static string Member(JsonData element, string name)
    {
        JsonData member = element != null && element.IsObject() ? element.Find(name) : null;
        return member != null ? member.ToText() : null;
    }

    // A member that is no 32-bit decimal integer reads as none.
    static bool IntMember(JsonData element, string name, out int value)
    {
        return int.TryParse(Member(element, name), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out value);
    }

    static int Kind(JsonData element)
    {
        int kind;
        return IntMember(element, ProtocolNames.Cards.RewardKindMember, out kind) ? kind : 0;
    }

    public void Refresh()
    {
        if (container == null)
            return;
        Transform parent = container.transform.parent;
        UIScrollArea area = parent != null ? parent.GetComponent<UIScrollArea>() : null;
        if (area != null)
            area.ReapplyOffsets();
        Transform t = container.transform;
        for (int i = 0; i < t.childCount; ++i)
            Object.Destroy(t.GetChild(i).gameObject);
        t.DetachChildren();
        entryCounter = 0;

        Debug.Log(ProtocolNames.Cards.RewardTopLine + JsonText.Write(topList));
        if (topList != null && topList.IsArray())
        {
            for (int i = 0; i < topList.Count(); ++i)
            {
                JsonData element = topList.ItemAt(i);
                RewardEntry entry = CreateEntry();
                if (entry == null)
                    continue;
                int kind = Kind(element);
                string value = Member(element, ProtocolNames.Cards.RewardValueMember);
                if (kind == KindCard)
                    ShowCard(entry, value);
                else if (kind == KindAmount)
                {
                    entry.SetFrame(2);
                    entry.SetCount(value ?? "");
                }
                entry.SetBadge(0);
                entry.SetName(Member(element, ProtocolNames.Cards.RewardNumberMember) ?? "");
            }
        }

        Debug.Log(ProtocolNames.Cards.RewardSingleLine + JsonText.Write(singleReward));
        RewardEntry single = CreateEntry();
        if (single != null && singleReward != null && Kind(singleReward) == KindCard)
        {
            ShowCard(single, Member(singleReward, ProtocolNames.Cards.RewardValueMember));
            single.SetName("");
        }

        Debug.Log(ProtocolNames.Cards.RewardRangeLine + JsonText.Write(rangeList));
        if (rangeList == null || !rangeList.IsArray())
            return;
        long start = 0;
        for (int i = 0; i < rangeList.Count(); ++i)
        {
            JsonData element = rangeList.ItemAt(i);
            RewardEntry entry = CreateEntry();
            if (entry == null || Kind(element) != KindRange)
                continue;
            int upper;
            if (!IntMember(element, ProtocolNames.Cards.RewardUpperMember, out upper) || upper < 0 || (upper != 0 && upper < start))
            {
                // A range whose upper rank is no number or lies below its
                // start would show a broken range: the row stays blank.
                CardLog.Warn(ProtocolNames.Cards.RewardBadRange + JsonText.Write(element));
                continue;
            }
            entry.SetFrame(3);
            entry.SetCount(Member(element, ProtocolNames.Cards.RewardValueMember) ?? "");
            entry.SetBadge(2);
            string text = start.ToString(CultureInfo.InvariantCulture) + ProtocolNames.Cards.RangeSeparator;
            if (upper != 0)
                text += ViewParts.Decimal(upper);
            else if (GameConfig.GetLocale() != ProtocolNames.Locales.Locale1)
                text += TextTable.Instance().Get(ProtocolNames.Cards.BeyondKey) ?? ProtocolNames.Cards.BeyondKey;
            entry.SetName(text);
            start = (long)upper + 1;
        }
    }

    // A card the table does not know shows its frame without a name.
    static void ShowCard(RewardEntry entry, string cardId)
    {
        CardFace face = CardFace.Find(cardId);
        entry.SetIcon(cardId, ProtocolNames.Cards.RewardIconPrefix);
        entry.SetFrame(0);
        if (face == null)
            CardLog.Warn(ProtocolNames.Cards.NoTemplate + cardId);
        entry.SetCount(face != null ? face.name : "");
    }

    RewardEntry CreateEntry()
    {
        GameObject clone = entryPrefab != null ? Object.Instantiate(entryPrefab) as GameObject : null;
        if (clone == null)
            return null;
        clone.SetActive(true);
        Transform t = clone.transform;
        t.parent = container.transform;
        t.localPosition = new Vector3(0f, 0f, -1f);
        t.localScale = Vector3.one;
        clone.name = ProtocolNames.Cards.RewardEntryPrefix + entryCounter;
        entryCounter += 1;
        return clone.GetComponent<RewardEntry>();
    }
}
