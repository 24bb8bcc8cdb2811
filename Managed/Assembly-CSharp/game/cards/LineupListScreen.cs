using System.Globalization;
using GameJson;
using KorvaEngine;
using C = ProtocolNames.Cards;

// The player's lineups as a list of numbered entries: the open ones, the
// ones the level still locks, and a last entry that buys one more. Tapping
// an open entry makes its lineup the active one on the server; the edit
// button opens the collection screen on the chosen lineup.
public class LineupListScreen : MonoBehaviour
{
    public PlayerInfoBar infoBar;
    public string lineupKey;
    public UIImageWidget decorationImage;
    public GameObject entryPrefab;
    public GameObject holderPrefab;
    public UIChildLayout grid;
    public GameObject[] entries;
    public Transform holderParent;
    public GameObject holder;
    public string shownKey = "";
    public JsonData[] lineupSlots = new JsonData[0];
    public bool browseOnly;
    public int answers;
    public bool constructed = true;

    public void Prepare(ScreenOptions token)
    {
        if (token != null)
            token.animate = true;
        shownKey = "";
        PlayerSession.Instance().RequestLineups();
        if (infoBar != null)
            infoBar.Refresh();
    }

    public void OnScreenOpen(ScreenOptions token) { Prepare(token); }

    public void OnLineups(Response response) { OnLineupsAnswer(response); }

    public void OnLineupsAnswer(Response response)
    {
        if (!ScreenSteps.LineupsTaken(response))
        {
            ScreenSteps.EndWait(gameObject);
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        answers += 1;
        ScreenSteps.EndWait(gameObject);
        GameFlow.Instance().RunStep(7);
        Build(response.GetData());
    }

    public void OnBack()
    {
        GameFlow.Instance().RunStep(34);
        ScreenStack.Instance().Back(gameObject);
    }

    public void EditLineup()
    {
        browseOnly = false;
        lineupKey = CardPickGuard.Instance().selectedLineupKey;
        if (lineupKey == null || lineupKey == ProtocolNames.Codes.NoneMarker)
            browseOnly = true;
        else
        {
            MultipartForm form = new MultipartForm();
            form.AddField(C.LineupKey, lineupKey);
            ScreenSteps.Send(ProtocolNames.Paths.LineupActivate, form, OnActivateAnswer);
        }
        OpenCollection(true);
    }

    public void OpenCollection(bool cardMode)
    {
        ScreenStack.Instance().OpenWithCallback(C.CollectionScreenPath, screen => {
            CollectionScreen collection = screen != null ? screen.GetComponentInChildren<CollectionScreen>() : null;
            if (collection == null)
                return;
            collection.browseOnly = browseOnly;
            collection.OpenForGear(cardMode, this);
        });
    }

    public void OnActivateAnswer(Response response)
    {
        if (!Response.Succeeded(response))
        {
            CardLog.Warn(C.LineupChoiceRefused + LineupPlayer.ActiveLineup());
            return;
        }
        LineupPlayer.SetActiveLineup(lineupKey);
        RefreshInfoBar();
    }

    public void RefreshInfoBar()
    {
        if (infoBar != null)
            infoBar.RefreshLineupLine();
    }

    public void ShowDecoration()
    {
        if (decorationImage != null)
            decorationImage.SetImageName(C.LineupDecoration);
    }

    public string GetLineupKey() { return lineupKey; }
    public void SetLineupKey(string key) { lineupKey = key; }
    public void SetBrowseOnlyFrom(string text) { browseOnly = string.IsNullOrEmpty(text); }

    internal void OnPlaceholder1() { }
    internal void OnPlaceholder2() { }
    internal void OnPlaceholder3() { }
    internal void OnPlaceholder4() { }
    internal void OnPlaceholder5() { }

    public void Build(JsonData data)
    {
        int special = LineupPositions.IntMember(data, C.LineupSpecial);
        int extra = LineupPositions.IntMember(data, C.LineupExtra);
        int bonus = LineupPositions.IntMember(data, C.LineupBonus);
        int count = LineupPositions.Count(LineupPlayer.Level(), special, extra, bonus, true);
        lineupSlots = LineupPositions.Arrange(data != null ? data.Find(C.LineupList) : null, count, special);
        PlayerSession session = PlayerSession.Instance();
        string active = LineupPlayer.ActiveLineup();
        if (shownKey == active && session.lineupRefresh != 1)
        {
            RefreshInfoBar();
            return;
        }
        shownKey = active;
        session.lineupRefresh = 0;
        BuildList();
        RefreshInfoBar();
    }

    public void BuildList()
    {
        ScreenSteps.DestroyAll(entries);
        entries = null;
        if (holder != null)
            Object.Destroy(holder);
        holder = holderPrefab != null ? Object.Instantiate(holderPrefab) as GameObject : null;
        if (holder == null)
            return;
        holder.transform.parent = holderParent;
        holder.transform.localScale = holderPrefab.transform.localScale;
        holder.transform.localPosition = holderPrefab.transform.localPosition;
        grid = holder.GetComponent<UIChildLayout>();
        Transform gridTransform = grid != null ? grid.transform : holder.transform;
        entries = new GameObject[lineupSlots.Length];
        for (int i = 0; i < lineupSlots.Length; ++i)
        {
            GameObject entry = ScreenSteps.Place(entryPrefab, gridTransform, (i + 1).ToString(C.EntryNameFormat, CultureInfo.InvariantCulture), 0f);
            entries[i] = entry;
            LineupListItem item = entry != null ? entry.GetComponent<LineupListItem>() : null;
            if (item == null)
                continue;
            item.entryCount = lineupSlots.Length;
            item.index = i;
            if (lineupSlots[i] != null)
                item.lineup = lineupSlots[i];
            item.Refresh();
        }
        ScreenSteps.Reposition(grid);
        UIScrollArea area = holder.GetComponent<UIScrollArea>();
        if (area != null)
            area.PullInside(true);
    }
}

// One entry of the lineup list.
public class LineupListItem : MonoBehaviour
{
    public Component buyMarker;
    public Component highlight;
    public UIImageWidget entryImage;
    public UIImageWidget numberImage;
    public GameTextLabel noteLabel;
    public JsonData lineup;
    public Component extraObject;
    public int index;
    public int entryCount;

    // The entry of the active lineup; it survives rebuilds until another
    // entry becomes current.
    public static LineupListItem current;

    static readonly string[] s_Images = { C.LineupEntryImage1, C.LineupEntryImage2, C.LineupEntryImage3, C.LineupEntryImage4 };
    static readonly int[] s_LockLevels = { 15, 25, 35 };

    string Key() { return LineupPositions.KeyOf(lineup); }

    void SetEntryImage(string name)
    {
        if (entryImage != null)
            entryImage.SetImageName(name);
    }

    public void Refresh()
    {
        ScreenSteps.Show(extraObject, false);
        if (numberImage != null)
            numberImage.SetImageName(C.LineupNumberPrefix + ScreenSteps.Decimal(index + 1));
        ScreenSteps.Show(buyMarker, false);
        LineupStore store = LineupPlayer.Store();
        bool withSpecial = !(store != null && store.defaultKey != null && store.defaultKey == ProtocolNames.Codes.NoneMarker);
        // Without a special lineup the entries are 0: first image, 1-3: the
        // level locks, 4 on: extras; with one, everything moves one down.
        int first = withSpecial ? 1 : 0;
        if (withSpecial && index == 0)
        {
            if (store != null && Key() == store.defaultKey)
            {
                SetEntryImage(C.LineupSpecialImage);
                ScreenSteps.Show(noteLabel, false);
                if (entryImage != null)
                    entryImage.SnapToPixels();
            }
        }
        else if (index == first)
        {
            ScreenSteps.Show(noteLabel, false);
            SetEntryImage(s_Images[0]);
        }
        else if (index <= first + 3)
        {
            ShowLock(s_LockLevels[index - first - 1]);
            SetEntryImage(s_Images[index - first]);
        }
        else
        {
            ScreenSteps.Show(entryImage, true);
            ScreenSteps.Show(noteLabel, false);
            SetEntryImage(C.LineupExtraPrefix + ScreenSteps.Decimal(withSpecial ? index : index + 1));
            if (store != null && store.price != 0 && index == entryCount - 1)
            {
                ScreenSteps.Show(buyMarker, true);
                ScreenSteps.Show(entryImage, false);
                ScreenSteps.Show(noteLabel, true);
                if (noteLabel != null)
                {
                    noteLabel.SetTextKey(C.LineupPriceKey);
                    noteLabel.SetExtraArray(new[] { ScreenSteps.Decimal(store.price) });
                }
            }
        }
        SetHighlight(false);
        if (lineup != null && Key() == LineupPlayer.ActiveLineup())
        {
            current = this;
            SetHighlight(true);
        }
    }

    public void ShowLock(int level)
    {
        bool locked = LineupPlayer.Level() < level;
        ScreenSteps.Show(entryImage, !locked);
        ScreenSteps.Show(noteLabel, locked);
        ScreenSteps.Show(buyMarker, locked);
        if (locked && noteLabel != null)
        {
            noteLabel.SetTextKey(C.LineupLockKey);
            noteLabel.SetExtraArray(new[] { ScreenSteps.Decimal(level) });
        }
    }

    public void SetHighlight(bool on) { ScreenSteps.Show(highlight, on); }

    public void OnClick()
    {
        if (ScreenSteps.Shown(noteLabel))
        {
            ScreenSteps.Message(C.LineupLockedKey, C.LineupLockedTitleKey);
            return;
        }
        if (ScreenSteps.Shown(buyMarker))
        {
            AskBuy();
            return;
        }
        if (current != null && current.index == index)
            return;
        if (lineup == null)
        {
            ScreenSteps.Message(C.LineupEmptyKey, C.LineupEmptyTitleKey);
            return;
        }
        MultipartForm form = new MultipartForm();
        form.AddField(C.LineupKey, Key());
        ScreenSteps.Send(ProtocolNames.Paths.LineupSelect, form, OnSelectAnswer);
    }

    // The choice becomes the active lineup only once the server took it; a
    // refusal leaves the previous one active and highlighted.
    public void OnSelectAnswer(Response response)
    {
        if (!Response.Succeeded(response))
        {
            CardLog.Warn(C.LineupChoiceRefused + LineupPlayer.ActiveLineup());
            return;
        }
        if (current != null)
            current.SetHighlight(false);
        current = this;
        SetHighlight(true);
        LineupPlayer.SetActiveLineup(Key());
        Messaging.Send(C.ActiveLineupChanged);
    }

    public void OnBuyClick()
    {
        if (LineupPlayer.Level() < 35 && ScreenSteps.Shown(noteLabel))
        {
            ScreenSteps.Message(C.LineupLockedKey, C.LineupLockedTitleKey);
            return;
        }
        if (ScreenSteps.Shown(buyMarker))
        {
            AskBuy();
            return;
        }
        CardPickGuard.Instance().selectedLineupKey = lineup != null ? Key() : ProtocolNames.Codes.NoneMarker;
        gameObject.SendMessage(C.LineupChosenMessage, SendMessageOptions.DontRequireReceiver);
    }

    void AskBuy() { LineupPurchase.Ask(OnBuyConfirm); }

    public void OnBuyConfirm(int result)
    {
        if (result == 1)
            LineupPurchase.Send(gameObject, ProtocolNames.Paths.LineupItemBuy, OnBuyAnswer);
    }

    public void OnBuyAnswer(Response response)
    {
        if (!LineupPurchase.Paid(gameObject, response))
            return;
        PlayerSession session = PlayerSession.Instance();
        session.lineupRefresh = 1;
        session.RequestLineups();
        ScreenSteps.Show(buyMarker, false);
    }
}

// The small dialog that names the active lineup; the name lives only on the
// device.
public class LineupNameDialog : MonoBehaviour
{
    public const int ShortInput = 12;
    public const int LongInput = 28;

    public UITextWidget valueLabel;
    public UITextWidget titleLabel;
    public UITextEntry nameInput;

    static string Text(string key) { return TextTable.Instance().Get(key) ?? key; }

    public void Show()
    {
        if (titleLabel != null)
            titleLabel.SetText(Text(C.NameTitleKey));
        if (valueLabel != null)
            valueLabel.SetText("");
        if (nameInput != null)
            nameInput.SetText("");
        if (valueLabel != null)
            valueLabel.SetText(Text(C.NamePlaceholderKey));
        string active = LineupPlayer.ActiveLineup();
        if (LineupNames.Has(active) && valueLabel != null)
            valueLabel.SetText(LineupNames.Get(active));
        if (nameInput != null)
            nameInput.maxLength = GameConfig.GetLocale() == ProtocolNames.Locales.Locale1 ? ShortInput : LongInput;
    }

    public void OnConfirm()
    {
        string text = nameInput != null ? nameInput.GetText() : "";
        if (string.IsNullOrEmpty(text))
            return;
        // A text set or typed since the input's last refresh may still be
        // longer than its limit: the stored name is cut the same way.
        text = UITextEntry.CutToLength(text, nameInput.maxLength);
        string active = LineupPlayer.ActiveLineup();
        LineupNames.Set(active, text);
        DebugConsole.Log(C.NameStoredLine + text);
        DebugConsole.Log(C.NameReadLine + LineupNames.Get(active));
        Messaging.Send(C.LineupNamedMessage);
        Object.Destroy(gameObject);
    }

    public void OnClose() { Object.Destroy(gameObject); }
}
