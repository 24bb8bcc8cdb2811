using System.Globalization;
using KorvaEngine;

// Rows of star marks cloned from the shared star prefab.
public static class StarRow
{
    public const string StarPath = ProtocolNames.Popups.StarPrefab;

    public static void Add(CenteredRow row, int count)
    {
        AssetCallback rows = PrefabPlacement.PlaceholderRows(row != null ? row.transform : null, count, () => row.Recenter(), false);
        AssetLoader.Instance().LoadAsync(StarPath, prefab => {
            // A row gone before its stars loaded takes none.
            if (row == null)
                return;
            if (prefab == null)
                PopupLog.Warn(ProtocolNames.Popups.NoStarPrefab + StarPath);
            rows(prefab);
        });
    }

    // Puts a loaded picture on a texture widget through the shared texture
    // apply: anything but a 2D texture clears it.
    public static AssetCallback PictureOn(UIWidget widget, string path)
    {
        return new TextureApply { widget = widget, path = path }.Callback();
    }
}

// Up to six cards in fixed slots: picture, name with an optional count, and
// a row of stars.
public class SixSlotCardPanel : MonoBehaviour
{
    public const int SlotCount = 6;
    public const string TitleKey = ProtocolNames.TextKeys.SixSlotTitle;
    public const string SeparatorKey = ProtocolNames.TextKeys.SixSlotSeparator;

    public UIWidget[] pictures = new UIWidget[SlotCount];
    public GameTextLabel title;
    public UITextWidget[] names = new UITextWidget[SlotCount];
    public Component[] slots = new Component[SlotCount];
    public CenteredRow[] starRows = new CenteredRow[SlotCount];
    public Component[] extras = new Component[SlotCount];

    static void SetActive(Component c, bool on)
    {
        if (c != null)
            c.gameObject.SetActive(on);
    }

    public void Reset(bool showExtras)
    {
        for (int i = 0; i < SlotCount; ++i)
            SetActive(extras[i], false);
        if (showExtras)
            for (int i = 0; i < SlotCount; ++i)
                SetActive(extras[i], true);
        for (int i = 0; i < SlotCount; ++i)
            SetActive(slots[i], false);
        title.SetTextKey(TitleKey);
    }

    // A slot outside 0 to 5 is refused with a log line.
    public void SetSlot(int k, string cardId, string countText)
    {
        if (k < 0 || k >= SlotCount)
        {
            PopupLog.Warn(ProtocolNames.Popups.NoSuchSlot + k);
            return;
        }
        SetActive(slots[k], true);
        CardFacts card = PopupRecords.FindCard(cardId);
        if (!card.found)
        {
            // A card the table does not know shows an empty slot.
            PopupLog.Warn(ProtocolNames.Popups.NoSuchCard + k);
            names[k].SetText("");
            return;
        }
        string icon = IconPath.ForId(card.key);
        AssetLoader.Instance().LoadAsync(icon, StarRow.PictureOn(pictures[k], icon));
        int count;
        if (!int.TryParse(countText, NumberStyles.Integer, CultureInfo.InvariantCulture, out count))
        {
            PopupLog.Warn(ProtocolNames.Popups.CountNotNumber + (countText ?? "").Length);
            count = 0;
        }
        names[k].SetText(count != 0 ? card.name + PopupText.Lookup(SeparatorKey) + countText : card.name);
        ShowStars(k, card.grade);
    }

    public void ShowStars(int k, int n)
    {
        LogValue(n);
        if (k >= 0 && k < SlotCount)
            StarRow.Add(starRows[k], n);
    }

    public void LogValue(int value) { DebugConsole.Log(ProtocolNames.Popups.PanelLog + value); }
}

// A content panel of the sliding frame, driven by name: a picture or an
// atlas image, a title with arguments, a description, four lines and stars.
public class ItemInfoPanel : MonoBehaviour
{
    public const string LinePrefix = ProtocolNames.Popups.InfoLinePrefix;
    public const string LineDKey = ProtocolNames.TextKeys.InfoLineD;
    public const string LineDSeparator = ProtocolNames.Popups.OutcomeTipSeparator;

    public UIWidget picture;
    public UIImageWidget image;
    public GameTextLabel title;
    public UITextWidget description;
    public UITextWidget lineB;
    public UITextWidget lineC;
    public UITextWidget lineA;
    public UITextWidget lineD;
    public CenteredRow starRow;

    public void SetPicture(string path)
    {
        if (GameConfig.GetLocale() == GameConfig.RightToLeftLocale)
        {
            description.SetLineWidth(0);
            description.SetMaxLines(0);
        }
        AssetLoader.Instance().LoadAsync(path, StarRow.PictureOn(picture, path));
        if (image != null)
            image.gameObject.SetActive(false);
    }

    public void SetImage(string name)
    {
        image.SetImageName(name);
        if (picture != null)
            picture.gameObject.SetActive(false);
    }

    public void SetTitleKey(string key) { title.SetTextKey(key); }

    public void SetTitleArguments(string[] arguments) { title.SetExtraArray(arguments); }

    public void SetDescription(string text) { description.SetText(text); }

    static void ShowLine(UITextWidget line, string text)
    {
        line.SetRightToLeft(false);
        line.SetText(text);
    }

    public void SetLineA(string text)
    {
        ShowLine(lineA, LinePrefix + text);
        lineA.gameObject.SetActive(true);
    }

    public void SetLineB(string text) { ShowLine(lineB, LinePrefix + text); }

    public void SetLineC(string text) { ShowLine(lineC, LinePrefix + text); }

    public void SetLineD(string text)
    {
        lineD.gameObject.SetActive(true);
        ShowLine(lineD, PopupText.Lookup(LineDKey) + LineDSeparator + text);
    }

    public void ShowStars(int n) { StarRow.Add(starRow, n); }

    public void LogValue(int value) { DebugConsole.Log(ProtocolNames.Popups.PanelLog + value); }
}
