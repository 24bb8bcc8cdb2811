using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using C = ProtocolNames.Cards;

// What an album cell shows of one table record.
public class AlbumRecord
{
    public string id;
    public int stars;
    public string typeText;
    public int kind;

    public static int Kind(string typeText)
    {
        int n;
        return int.TryParse(typeText, NumberStyles.Integer, CultureInfo.InvariantCulture, out n) ? n : int.MinValue;
    }

    // The cell name: type text, stars and the id as a 10-digit number; none
    // for an id that is no number.
    internal string CellName()
    {
        long number;
        if (!long.TryParse(id, NumberStyles.Integer, CultureInfo.InvariantCulture, out number))
            return null;
        return typeText + C.AlbumJoin + stars.ToString(CultureInfo.InvariantCulture) + C.AlbumJoin + number.ToString(C.AlbumIdFormat, CultureInfo.InvariantCulture);
    }

    internal static AlbumRecord OfCard(CardInfo info)
    {
        return info == null ? null : Make(info.GetKey, info.GetGrade, info.GetTypeCode);
    }

    internal static AlbumRecord OfItem(RuneInfo info)
    {
        return info == null ? null : Make(info.GetKey, info.GetGrade, info.GetTypeCode);
    }

    // A record whose members do not read gives none, with a log line.
    static AlbumRecord Make(Func<string> key, Func<int> grade, Func<string> type)
    {
        try
        {
            AlbumRecord r = new AlbumRecord();
            r.id = key();
            r.stars = grade();
            r.typeText = type();
            r.kind = Kind(r.typeText);
            return r;
        }
        catch (DataRecordError error)
        {
            CardLog.Warn(C.BadTemplate + error.Message);
            return null;
        }
    }
}

// One design for both albums: every record of a table as a cell, the owned
// ones (from the server's answer) with their picture, filter buttons that
// hide or show the cells of one kind.
public abstract class AlbumScreenBase : MonoBehaviour
{
    public GameObject cellPrefab;
    public UIChildLayout cellGrid;

    protected abstract string OwnedPath { get; }
    protected abstract string OwnedMember { get; }
    protected abstract IEnumerable<AlbumRecord> Records();
    protected abstract AlbumRecord Lookup(string id);
    protected abstract List<GameObject> CellsOf(int kind);
    protected abstract void SetLocked(GameObject cell, AlbumRecord record);
    protected abstract void SetOwned(GameObject cell, AlbumRecord record);
    protected abstract void PrepareKinds();

    public void OnScreenOpen(ScreenOptions args) { OnScreenShown(args); }
    public void OnScreenShown(ScreenOptions args)
    {
        PrepareKinds();
        if (args != null)
            args.animate = true;
        ScreenSteps.Send(OwnedPath, null, OnOwnedAnswer);
    }

    public virtual void OnOwnedAnswer(Response response)
    {
        ScreenSteps.EndWait(gameObject);
        if (!Response.Succeeded(response))
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        BuildCells(response.GetData());
    }

    public void BuildCells(JsonData data)
    {
        Transform grid = cellGrid != null ? cellGrid.transform : transform;
        foreach (AlbumRecord record in Records())
        {
            if (record == null)
                continue;
            List<GameObject> cells = CellsOf(record.kind);
            string name = record.CellName();
            if (cells == null || name == null)
                continue;
            GameObject cell = ScreenSteps.Place(cellPrefab, grid, name, 0f);
            if (cell == null)
                continue;
            SetLocked(cell, record);
            cells.Add(cell);
        }
        JsonData owned = data != null ? data.Find(OwnedMember) : null;
        if (owned == null || !owned.IsArray())
            CardLog.Warn(C.AlbumNoOwnedList + OwnedMember);
        int n = owned != null && owned.IsArray() ? owned.Count() : 0;
        for (int i = 0; i < n; ++i)
        {
            JsonData element = owned.ItemAt(i);
            string id = element != null ? element.ToText() : null;
            AlbumRecord record = id != null ? Lookup(id) : null;
            if (record == null)
            {
                DebugConsole.Log(C.AlbumUnknown + id);
                continue;
            }
            string name = record.CellName();
            Transform cell = name != null ? grid.Find(name) : null;
            if (cell != null)
                SetOwned(cell.gameObject, record);
        }
        ScreenSteps.Reposition(cellGrid);
    }

    // A filter press: the kind's hidden flag flips and every cell of the kind
    // takes the opposite of its own current activity.
    protected void Press(ref bool hidden, List<GameObject> cells)
    {
        hidden = !hidden;
        Toggle(cells);
    }

    protected void Toggle(List<GameObject> cells)
    {
        foreach (GameObject cell in cells)
            if (cell != null)
                cell.SetActive(!cell.activeSelf);
        ScreenSteps.Reposition(cellGrid);
        GameConfig.Instance.Delay(ReapplyScroll);
    }

    public void ReapplyScroll() { ScreenSteps.ReapplyScroll(cellGrid != null ? cellGrid.transform : null); }

    protected static void Tint(UIWidget button, bool hidden)
    {
        if (button != null)
            button.SetColor(hidden ? new Color(0.5f, 0.5f, 0.5f, 1f) : new Color(1f, 1f, 1f, 1f));
    }

    // Destroys the cells of the kinds, then leaves the screen.
    protected void CloseWith(List<GameObject>[] kinds)
    {
        foreach (List<GameObject> cells in kinds)
            ScreenSteps.DestroyAll(cells);
        ScreenStack.Instance().Back(gameObject);
    }

    internal void OnPlaceholder() { }
}

// Every card of the card table.
public class CardAlbumScreen : AlbumScreenBase
{
    public UIWidget kind1Button, kind2Button, kind3Button, kind4Button, kind99Button;
    public List<GameObject> kind2Cells = new List<GameObject>();
    public List<GameObject> kind4Cells = new List<GameObject>();
    public List<GameObject> kind3Cells = new List<GameObject>();
    public List<GameObject> kind1Cells = new List<GameObject>();
    public List<GameObject> kind99Cells = new List<GameObject>();
    public List<GameObject>[] cellsByKind = new List<GameObject>[0];
    public JsonData answerData;
    public bool kind1Hidden, kind2Hidden, kind3Hidden, kind4Hidden, kind99Hidden;

    protected override string OwnedPath { get { return ProtocolNames.Paths.AlbumOwned; } }
    protected override string OwnedMember { get { return C.AlbumCards; } }

    protected override void PrepareKinds() { cellsByKind = new[] { kind1Cells, kind2Cells, kind3Cells, kind4Cells }; }

    protected override IEnumerable<AlbumRecord> Records()
    {
        foreach (CardInfo info in DataTable.Instance().Query(4095))
            yield return AlbumRecord.OfCard(info);
    }

    protected override AlbumRecord Lookup(string id) { return AlbumRecord.OfCard(DataTable.Instance().Find(id)); }

    protected override List<GameObject> CellsOf(int kind)
    {
        if (kind == 99)
            return kind99Cells;
        return kind >= 1 && kind <= 4 && kind <= cellsByKind.Length ? cellsByKind[kind - 1] : null;
    }

    protected override void SetLocked(GameObject cell, AlbumRecord record)
    {
        CardAlbumCell c = cell.GetComponent<CardAlbumCell>();
        if (c != null)
            c.ShowLocked(record);
    }

    protected override void SetOwned(GameObject cell, AlbumRecord record)
    {
        CardAlbumCell c = cell.GetComponent<CardAlbumCell>();
        if (c != null)
            c.ShowOwned(record);
    }

    public override void OnOwnedAnswer(Response response)
    {
        answerData = Response.Succeeded(response) ? response.GetData() : null;
        base.OnOwnedAnswer(response);
    }

    public void ToggleKind1() { Press(ref kind1Hidden, kind1Cells); }
    public void ToggleKind2() { Press(ref kind2Hidden, kind2Cells); }
    public void ToggleKind3() { Press(ref kind3Hidden, kind3Cells); }
    public void ToggleKind4() { Press(ref kind4Hidden, kind4Cells); }
    public void ToggleKind99() { Press(ref kind99Hidden, kind99Cells); }

    public void UpdateButtonTints()
    {
        Tint(kind1Button, kind1Hidden);
        Tint(kind2Button, kind2Hidden);
        Tint(kind3Button, kind3Hidden);
        Tint(kind4Button, kind4Hidden);
        Tint(kind99Button, kind99Hidden);
    }

    public void Close() { CloseWith(cellsByKind); }
}

// Every item of the item table.
public class ItemAlbumScreen : AlbumScreenBase
{
    public UIWidget kind1Button, kind2Button, kind3Button, kind4Button;
    public List<GameObject> kind2Cells = new List<GameObject>();
    public List<GameObject> kind4Cells = new List<GameObject>();
    public List<GameObject> kind3Cells = new List<GameObject>();
    public List<GameObject> kind1Cells = new List<GameObject>();
    public List<GameObject>[] cellsByKind = new List<GameObject>[0];
    public bool kind1Hidden, kind2Hidden, kind3Hidden, kind4Hidden;

    protected override string OwnedPath { get { return ProtocolNames.Paths.AlbumOwnedOther; } }
    protected override string OwnedMember { get { return C.AlbumItems; } }

    protected override void PrepareKinds() { cellsByKind = new[] { kind1Cells, kind2Cells, kind3Cells, kind4Cells }; }

    protected override IEnumerable<AlbumRecord> Records()
    {
        foreach (RuneInfo info in ItemTemplateTable.Instance().Query(4095))
            yield return AlbumRecord.OfItem(info);
    }

    protected override AlbumRecord Lookup(string id) { return AlbumRecord.OfItem(ItemTemplateTable.Instance().Find(id)); }

    protected override List<GameObject> CellsOf(int kind) { return kind >= 1 && kind <= 4 && kind <= cellsByKind.Length ? cellsByKind[kind - 1] : null; }

    protected override void SetLocked(GameObject cell, AlbumRecord record)
    {
        ItemAlbumCell c = cell.GetComponent<ItemAlbumCell>();
        if (c != null)
            c.ShowLocked(record);
    }

    protected override void SetOwned(GameObject cell, AlbumRecord record)
    {
        ItemAlbumCell c = cell.GetComponent<ItemAlbumCell>();
        if (c != null)
            c.ShowOwned(record);
    }

    public void ToggleKind1() { Press(ref kind1Hidden, kind1Cells); }
    public void ToggleKind2() { Press(ref kind2Hidden, kind2Cells); }
    public void ToggleKind3() { Press(ref kind3Hidden, kind3Cells); }
    public void ToggleKind4() { Press(ref kind4Hidden, kind4Cells); }

    public void UpdateButtonTints()
    {
        Tint(kind1Button, kind1Hidden);
        Tint(kind2Button, kind2Hidden);
        Tint(kind3Button, kind3Hidden);
        Tint(kind4Button, kind4Hidden);
    }

    public void Close() { CloseWith(cellsByKind); }
}

// One card of the card album.
public class CardAlbumCell : MonoBehaviour
{
    public UIWidget picture;
    public UIImageWidget kindImage;
    public ObjectList stars;
    public string cardId = "";
    // The shared texture apply of the picture's current load.
    AssetCallback pictureLoad;

    static string Placeholder(int kind)
    {
        switch (kind)
        {
        case 1: return C.AlbumLocked1;
        case 2: return C.AlbumLocked2;
        case 3: return C.AlbumLocked3;
        case 4: return C.AlbumLocked4;
        case 99: return C.AlbumLocked99;
        default: return null;
        }
    }

    public void ShowLocked(AlbumRecord record)
    {
        cardId = "";
        if (stars != null)
        {
            stars.ShowFirst(record.stars);
            stars.gameObject.SetActive(false);
        }
        string image = Placeholder(record.kind);
        if (kindImage != null)
        {
            if (image != null)
                kindImage.SetImageName(image);
            kindImage.gameObject.SetActive(true);
        }
    }

    public void ShowOwned(AlbumRecord record)
    {
        cardId = record.id;
        string path = IconPath.IconFor(cardId, IconPath.Unset);
        pictureLoad = picture != null && path != null ? PictureLoad.Apply(picture, path) : null;
        if (pictureLoad != null)
            AssetLoader.Instance().LoadAsync(path, OnPictureLoaded);
        ScreenSteps.Show(picture, true);
        ScreenSteps.Show(kindImage, false);
        ScreenSteps.Show(stars, true);
    }

    public void ShowPlain(AlbumRecord record)
    {
        cardId = "";
        ScreenSteps.Show(stars, true);
        ScreenSteps.Show(picture, true);
        ScreenSteps.Show(kindImage, true);
        PictureLoad.Icon(picture, record.id);
    }

    public void OnClick()
    {
        if (!string.IsNullOrEmpty(cardId))
            ScreenOpener.Open(cardId, null, null, null, false);
    }

    public void OnPress(bool pressed) { DebugConsole.Log(C.AlbumPress + pressed); }

    // A 2D texture becomes the picture's texture; anything else sets none.
    public void OnPictureLoaded(KorvaEngine.Object loaded)
    {
        if (pictureLoad != null)
            pictureLoad(loaded);
    }
}

// One item of the item album.
public class ItemAlbumCell : MonoBehaviour
{
    public UIWidget picture;
    public UIImageWidget kindImage;
    public ObjectList stars;
    public string itemId = "";

    public void ShowLocked(AlbumRecord record)
    {
        itemId = "";
        if (stars != null)
        {
            stars.ShowFirst(record.stars);
            stars.gameObject.SetActive(false);
        }
        if (kindImage != null)
        {
            kindImage.SetImageName(C.AlbumItemLocked + record.typeText);
            kindImage.gameObject.SetActive(true);
        }
    }

    public void ShowOwned(AlbumRecord record)
    {
        itemId = record.id;
        PictureLoad.Into(picture, IconPath.GearPicture(itemId));
        ScreenSteps.Show(picture, true);
        ScreenSteps.Show(kindImage, false);
        ScreenSteps.Show(stars, true);
        if (stars != null)
            stars.ShowFirst(record.stars);
    }

    public void ShowPlain(AlbumRecord record)
    {
        itemId = "";
        PictureLoad.Into(picture, IconPath.GearPicture(record.id));
        ScreenSteps.Show(picture, true);
        ScreenSteps.Show(kindImage, true);
        ScreenSteps.Show(stars, true);
        if (stars != null)
            stars.ShowFirst(record.stars);
    }

    public void OnClick()
    {
        if (!string.IsNullOrEmpty(itemId))
            ScreenOpener.OpenVariant(itemId, null, null, null, false);
    }
}
