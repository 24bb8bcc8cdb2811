using System.Collections.Generic;
using System.Globalization;
using KorvaEngine;

// Asked before a view's pick changes: (item id, new picked state); true
// accepts the change.
public delegate bool PickToggleCallback(string id, bool picked);

// Told of a press on a view.
public delegate void PressCallback(bool pressed);

// The gear view's upward pick message.
public class PickMessage
{
    public string itemId;
    public bool picked;

    public PickMessage(string itemId, bool picked)
    {
        this.itemId = itemId;
        this.picked = picked;
    }
}

// Shared steps of the two views.
public static class ViewParts
{
    public const string SelectionChanged = ProtocolNames.Cards.SelectionChanged;

    public static void Show(Component component, bool shown)
    {
        if (component != null)
            component.gameObject.SetActive(shown);
    }

    public static void SetText(UITextWidget label, string text)
    {
        if (label != null)
            label.SetText(text);
    }

    public static void SetImage(UIImageWidget image, string name)
    {
        if (image != null)
            image.SetImageName(name);
    }

    internal static string Decimal(int value) { return value.ToString(CultureInfo.InvariantCulture); }

    // The picture of a template: a 2D texture, or none for anything else.
    // Picture loads asked for so far; the card loop's benchmark reads it.
    public static int pictureLoads;

    public static void LoadPicture(string path, UIWidget picture, bool showWhenLoaded)
    {
        LoadPicture(path, loaded => {
            ShowPicture(picture, loaded);
            if (picture != null && showWhenLoaded)
                picture.gameObject.SetActive(true);
        });
    }

    // The picture's load with the view's own callback.
    public static void LoadPicture(string path, AssetCallback loaded)
    {
        ++pictureLoads;
        AssetLoader.Instance().LoadAsync(path, loaded);
    }

    internal static void ShowPicture(UIWidget picture, KorvaEngine.Object loaded)
    {
        if (picture != null)
            picture.SetTexture(loaded as Texture2D);
    }

    internal static void NotFound(string id) { DebugConsole.LogTimedAlt(ProtocolNames.Cards.NoOwnedItem + id); }

    public static void Broadcast() { Messaging.Send(SelectionChanged); }
}

// The face of one owned card on the collection and lineup screens.
public class CardView : MonoBehaviour
{
    public const int NameLimit = 12;

    public UIImageWidget typeImage;
    public UIWidget picture;
    public UITextWidget firstStatLabel;
    public UITextWidget costLabel;
    public UITextWidget secondStatLabel;
    public UITextWidget levelLabel;
    public UITextWidget nameLabel;
    public ObjectList starPips;
    public Component pickedMarker;
    public Component copyBadge;
    public UITextWidget copyCountLabel;
    public UITextWidget copyCaptionLabel;
    public UITextWidget copyLimitLabel;
    public string cardId;
    public UIImageWidget costDigit;
    public UIImageWidget costTensDigit;
    public UIImageWidget costUnitsDigit;
    public UIImageWidget levelDigit;
    public UIImageWidget levelTensDigit;
    public UIImageWidget levelUnitsDigit;
    public Texture badgeTexture5;
    public Texture badgeTexture34;
    public Texture badgeTexture12;
    public UIWidget evolutionBadge;
    public UITextWidget evolutionLabel;
    public Component extraObject;
    public Dictionary<int, Transform> attachments = new Dictionary<int, Transform>();
    public PickToggleCallback toggleCallback;
    public PressCallback pressCallback;
    public string templateId;
    public bool picked;
    public Vector3 baseScale = new Vector3(0.5f, 0.5f, 1f);
    public int copyLimit;

    public void Setup(string id, int level, bool picked)
    {
        ViewParts.Show(extraObject, false);
        ViewParts.Show(copyBadge, false);
        CardData owned = OwnedItems.SessionCard(id);
        if (owned == null)
        {
            // The view keeps what it showed before.
            ViewParts.NotFound(id);
            return;
        }
        CardFace face = CardFace.Find(owned.GetTemplateId());
        int cost = ShowEvolution(face, OwnedItems.GetEvolution(owned));
        cardId = id;
        if (face == null)
            return;
        templateId = face.id;
        copyLimit = face.copyLimit;
        ViewParts.SetImage(typeImage, IconPath.TypeImage(face.type, level));
        string name = face.name;
        if (GameConfig.GetLocale() != GameConfig.RightToLeftLocale)
            name = CardRules.CutName(name, NameLimit);
        ViewParts.SetText(nameLabel, name);
        ViewParts.SetText(levelLabel, ViewParts.Decimal(level));
        ViewParts.Show(levelLabel, false);
        ShowDigits(level, levelDigit, levelTensDigit, levelUnitsDigit);
        ViewParts.SetText(firstStatLabel, StatText(face.statsA, level));
        ViewParts.SetText(secondStatLabel, StatText(face.statsB, level));
        ViewParts.SetText(costLabel, ViewParts.Decimal(face.cost));
        ViewParts.Show(costLabel, false);
        ViewParts.SetText(costLabel, ViewParts.Decimal(cost));
        ShowDigits(cost, costDigit, costTensDigit, costUnitsDigit);
        if (starPips != null)
            starPips.ShowFirst(face.stars);
        this.picked = picked;
        ViewParts.Show(pickedMarker, picked);
        ViewParts.LoadPicture(IconPath.CardPicture(templateId), picture, false);
    }

    // The evolution label and badge of an evolution; returns the template's
    // cost with its bonus (0 without a template).
    int ShowEvolution(CardFace face, int evolution)
    {
        ViewParts.Show(evolutionLabel, false);
        ViewParts.Show(evolutionBadge, false);
        int cost = face != null ? face.cost : 0;
        if (evolution > 0)
        {
            ViewParts.Show(evolutionLabel, true);
            ViewParts.SetText(evolutionLabel, evolution > 4 ? ProtocolNames.Cards.EvolutionTop : ProtocolNames.Cards.NumberPrefix + ViewParts.Decimal(evolution));
            int badge = CardRules.BadgeIndex(evolution);
            if (badge >= 0 && evolutionBadge != null)
            {
                evolutionBadge.gameObject.SetActive(true);
                evolutionBadge.SetTexture(badge == 0 ? badgeTexture5 : badge == 1 ? badgeTexture34 : badgeTexture12);
            }
            cost += CardRules.EvolutionBonus(evolution);
        }
        return cost;
    }

    // A level outside the stat table shows no stat, with a log line.
    string StatText(int[] stats, int level)
    {
        int value;
        if (CardFace.TryStat(stats, level, out value))
            return ViewParts.Decimal(value);
        CardLog.Warn(ProtocolNames.Cards.LevelOutsideTable + templateId + " " + ViewParts.Decimal(level));
        return "";
    }

    static void ShowDigits(int n, UIImageWidget single, UIImageWidget tens, UIImageWidget units)
    {
        CardInfoPanel.Digits(n, single, tens, units);
    }

    public void SetupWithEvolution(string id, int level, bool picked, int evolution)
    {
        Setup(id, level, picked);
        CardData owned = OwnedItems.SessionCard(id);
        if (owned == null)
            return;
        CardFace face = CardFace.Find(owned.GetTemplateId());
        ViewParts.Show(evolutionLabel, false);
        ViewParts.Show(evolutionBadge, false);
        if (evolution >= 1)
        {
            int cost = ShowEvolution(face, evolution);
            if (face != null)
                ShowDigits(cost, costDigit, costTensDigit, costUnitsDigit);
        }
    }

    public void SetupWithTextNumbers(string id, int level, bool picked, int evolution, bool numbersAsText)
    {
        SetupWithEvolution(id, level, picked, evolution);
        ViewParts.Show(extraObject, false);
        if (!numbersAsText)
            return;
        ViewParts.Show(levelDigit, false);
        ViewParts.Show(levelTensDigit, false);
        ViewParts.Show(levelUnitsDigit, false);
        ViewParts.Show(levelLabel, true);
        ViewParts.Show(costDigit, false);
        ViewParts.Show(costTensDigit, false);
        ViewParts.Show(costUnitsDigit, false);
        ViewParts.Show(costLabel, true);
    }

    public void HideCopyBadge() { ViewParts.Show(copyBadge, false); }

    public void ShowCopies(int count)
    {
        HideCopyBadge();
        if (count == 0 || copyLimit <= 0)
            return;
        ViewParts.Show(copyBadge, true);
        ViewParts.SetText(copyLimitLabel, ProtocolNames.Cards.CopySeparator + ViewParts.Decimal(copyLimit));
        ViewParts.SetText(copyCountLabel, ViewParts.Decimal(count));
        string caption = TextTable.Instance().Get(ProtocolNames.Cards.CopyCaptionKey) ?? ProtocolNames.Cards.CopyCaptionKey;
        ViewParts.SetText(copyCaptionLabel, caption + ProtocolNames.Cards.CopyCaptionSuffix);
        if (copyCountLabel != null)
            copyCountLabel.SetColor(count == copyLimit ? new Color(255f, 0f, 0f, 1f) : new Color(255f, 255f, 255f, 1f));
    }

    public void SetAttachment(Transform target, bool flag, int slot)
    {
        if (target != null)
        {
            attachments[slot] = target;
            return;
        }
        if (!attachments.ContainsKey(slot))
            return;
        if (slot == 0)
            transform.localScale = baseScale;
        attachments.Remove(slot);
    }

    public void ClearAttachments() { attachments.Clear(); }

    public void OnClick()
    {
        if (pressCallback != null)
            pressCallback(false);
        CardPickGuard guard = CardPickGuard.Instance();
        if (toggleCallback != null && toggleCallback(cardId, !picked))
        {
            SetPicked(!picked);
            guard.cardId = cardId;
            guard.templateId = templateId;
            guard.picked = picked;
            guard.Check();
            if (!guard.allowed)
            {
                SetPicked(!picked);
                toggleCallback(cardId, picked);
                ViewParts.Broadcast();
            }
        }
        if (guard.allowed)
        {
            SendMessageUpwards(ProtocolNames.Cards.SnapMessage, transform, SendMessageOptions.DontRequireReceiver);
            ViewParts.Broadcast();
        }
    }

    void SetPicked(bool value)
    {
        picked = value;
        ViewParts.Show(pickedMarker, value);
    }

    public void OnPress(bool pressed) { }

    public void NotifyPressEnd(object a, object b)
    {
        if (pressCallback != null)
            pressCallback(false);
    }

    public void Select(string id) { Mark(id, true); }

    public void Deselect(string id) { Mark(id, false); }

    void Mark(string id, bool value)
    {
        if (!string.Equals(id, cardId, System.StringComparison.Ordinal))
            return;
        SetPicked(value);
        ViewParts.Broadcast();
    }

    public string GetCardId() { return cardId; }

    public static void LogValue(int number) { DebugConsole.Log(ProtocolNames.Cards.CardLogValue + number); }
}

// The face of one owned gear item.
public class GearView : MonoBehaviour
{
    public UITextWidget nameLabel;
    public ObjectList starPips;
    public UIWidget picture;
    public UITextWidget levelLabel;
    public Component pickedMarker;
    public UIImageWidget typeImage;
    public UIImageWidget levelDigit;
    public string gearId;
    public PickToggleCallback toggleCallback;
    public PressCallback pressCallback;
    public bool picked;

    public void Setup(string id, int level, bool picked)
    {
        ItemData owned = OwnedItems.SessionGear(id);
        if (owned == null)
        {
            ViewParts.NotFound(id);
            return;
        }
        GearFace face = GearFace.Find(owned.GetTemplateId());
        gearId = id;
        if (face == null)
            return;
        ViewParts.SetImage(typeImage, ProtocolNames.Cards.GearTypePrefix + face.type);
        ViewParts.SetText(nameLabel, face.name);
        ViewParts.SetText(levelLabel, ViewParts.Decimal(level));
        ViewParts.Show(levelLabel, false);
        ViewParts.Show(levelDigit, true);
        ViewParts.SetImage(levelDigit, ProtocolNames.Cards.DigitPrefix + ViewParts.Decimal(level));
        if (starPips != null)
            starPips.ShowFirst(face.stars);
        this.picked = picked;
        ViewParts.Show(pickedMarker, picked);
        ViewParts.LoadPicture(IconPath.GearViewPicture(face.id), picture, true);
    }

    public void OnClick()
    {
        if (toggleCallback != null && toggleCallback(gearId, !picked))
        {
            picked = !picked;
            ViewParts.Show(pickedMarker, picked);
            SendMessageUpwards(ProtocolNames.Cards.PickMessage, new PickMessage(gearId, picked), SendMessageOptions.RequireReceiver);
        }
        SendMessageUpwards(ProtocolNames.Cards.SnapMessage, transform, SendMessageOptions.RequireReceiver);
        ViewParts.Broadcast();
    }

    public void OnPress(bool pressed)
    {
        if (pressed && pressCallback != null)
            pressCallback(false);
    }

    public void Select(string id)
    {
        if (!string.Equals(id, gearId, System.StringComparison.Ordinal))
            return;
        picked = true;
        ViewParts.Show(pickedMarker, true);
        ViewParts.Broadcast();
    }

    public void Deselect(string id)
    {
        DebugConsole.Log(ProtocolNames.Cards.GearDeselectLine);
        if (string.Equals(id, gearId, System.StringComparison.Ordinal))
        {
            picked = false;
            ViewParts.Show(pickedMarker, false);
        }
        ViewParts.Broadcast();
    }

    public string GetGearId() { return gearId; }

    public static void LogValue(int number) { DebugConsole.Log(ProtocolNames.Cards.CardLogValue + number); }
}
