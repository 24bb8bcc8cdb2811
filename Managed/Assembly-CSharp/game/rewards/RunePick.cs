using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using R = ProtocolNames.Rewards;

// One of the ten recycled slots: its row object and the rune index it shows.
public class RunePickSlot
{
    public GameObject row;
    public int index;

    public RunePickSlot(GameObject rowObject, int runeIndex)
    {
        row = rowObject;
        index = runeIndex;
    }
}

// The recycling rule of the rune list: with the list scrolled down by y
// and slots c apart, the first slot shows the rune one above the first in
// view; a slot that left the view at one end moves to the other end with
// the index next to its new neighbour. Several slots may move in one step.
public class RuneWindow
{
    public readonly List<RunePickSlot> slots = new List<RunePickSlot>();
    public float lastOffset;

    public void Step(float y, float c, Action<RunePickSlot> moved)
    {
        if (slots.Count < 2 || c <= 0f || y == lastOffset)
            return;
        lastOffset = y;
        int first = Math.Max(0, (int)Math.Floor(y / c) - 1);
        int guard = slots.Count * 4 + 64;
        while (slots[0].index < first && guard-- > 0)
        {
            RunePickSlot s = slots[0];
            slots.RemoveAt(0);
            s.index = slots[slots.Count - 1].index + 1;
            slots.Add(s);
            moved(s);
        }
        while (slots[0].index > first && guard-- > 0)
        {
            RunePickSlot s = slots[slots.Count - 1];
            slots.RemoveAt(slots.Count - 1);
            s.index = slots[0].index - 1;
            slots.Insert(0, s);
            moved(s);
        }
    }
}

// The rune templates of classes 1 to 4 in ten recycled slots; one rune is
// selected (a second tap clears it) and confirmed at the server.
public class RunePickScreen : MonoBehaviour
{
    public Component grid;
    public GameObject slotPrefab;
    public GameTextLabel statusA;
    public GameTextLabel statusB;
    public GameTextLabel statusC;
    public RuneInfo[] runes = new RuneInfo[0];
    public int runeCount;
    public string selectedKey;
    public readonly RuneWindow window = new RuneWindow();
    public Component scrollPanel;
    public Component scrollArea;
    public float rowHeight;
    public float lastOffset;
    public bool confirming;

    static ScreenCallback s_ResultFill;

    public List<RunePickSlot> slots { get { return window.slots; } }

    public void OnScreenOpen(ScreenOptions flag) { OnOpen(flag); }

    public void OnOpen(ScreenOptions flag)
    {
        if (flag != null)
            flag.animate = true;
        HttpRequester.Instance().Send(ProtocolNames.Paths.RuneStatus, null, OnStatusAnswer);
        // The list's own panel (the grid's parent) moves as the list scrolls;
        // the screen's parent is the fallback.
        scrollPanel = grid != null && grid.transform.parent != null ? grid.transform.parent.GetComponent<UIWidgetPanel>() : null;
        if (scrollPanel == null && transform.parent != null)
            scrollPanel = transform.parent.GetComponent<UIWidgetPanel>();
        scrollArea = scrollPanel != null ? scrollPanel.GetComponent<UIScrollArea>() : null;
        foreach (RunePickSlot s in slots)
            if (s.row != null)
                Destroy(s.row);
        slots.Clear();
        if (grid != null)
            grid.transform.DetachChildren();
        List<RuneInfo> picked = RewardRules.RunesByClass(ItemTemplateTable.Instance().Query(463), r => ClassOf(r));
        runes = picked.ToArray();
        runeCount = runes.Length;
        UIChildLayout layout = grid != null ? grid.GetComponent<UIChildLayout>() : null;
        rowHeight = layout != null ? layout.cellSizeY : 100f;
        for (int i = 0; i < RewardRules.RuneSlots && grid != null; ++i)
        {
            GameObject row = RewardGrid.Place(slotPrefab, grid.transform, i.ToString(R.RowFormat, CultureInfo.InvariantCulture), Vector3.zero);
            if (row == null)
                continue;
            if (i < runes.Length)
            {
                row.SetActive(true);
                SetUp(row, i);
            }
            else
                row.SetActive(false);
            slots.Add(new RunePickSlot(row, i));
        }
        if (layout != null)
            layout.ArrangeChildren();
        lastOffset = ScrollOffset();
        window.lastOffset = lastOffset;
    }

    static string ClassOf(RuneInfo rune) { return RecordRead.TextOrEmpty(rune.node, R.RuneClass); }

    float ScrollOffset() { return scrollPanel != null ? scrollPanel.transform.localPosition.y : 0f; }

    void SetUp(GameObject row, int index)
    {
        RunePickRow r = row.GetComponent<RunePickRow>();
        if (r == null)
            return;
        r.Setup(runes[index], gameObject);
        r.SetSelected(!string.IsNullOrEmpty(selectedKey) && r.GetKey() == selectedKey);
    }

    public void OnStatusAnswer(Response answer)
    {
        if (!ScreenStack.AnsweredOrBack(this, answer))
            return;
        JsonData data = answer.GetData();
        if (statusA != null)
            statusA.SetText(RecordRead.TextOrEmpty(data, R.RuneStatusA));
        if (statusB != null)
            statusB.SetText(RecordRead.TextOrEmpty(data, R.RuneStatusB));
        if (statusC != null)
            statusC.SetText(RecordRead.TextOrEmpty(data, R.RuneStatusC));
        GameFlow.Instance().RunStep(6);
    }

    void Update() { Recycle(ScrollOffset()); }

    // Moves the slots for a scroll offset: each moved slot is placed one
    // slot height beyond its neighbour and shows its rune, or is hidden past
    // the end of the list.
    internal void Recycle(float offset)
    {
        window.Step(offset, rowHeight, s => {
            if (s.row == null)
                return;
            s.row.transform.localPosition = new Vector3(0f, -s.index * rowHeight, 0f);
            if (s.index < 0 || s.index >= runes.Length)
            {
                s.row.SetActive(false);
                return;
            }
            s.row.SetActive(true);
            SetUp(s.row, s.index);
        });
        lastOffset = window.lastOffset;
    }

    public GameObject FindRow(string key)
    {
        if (string.IsNullOrEmpty(key))
            return null;
        foreach (RunePickSlot s in slots)
        {
            RunePickRow r = s.row != null ? s.row.GetComponent<RunePickRow>() : null;
            if (r != null && s.row.activeSelf && r.GetKey() == key)
                return s.row;
        }
        return null;
    }

    public void Select(RunePickRow row)
    {
        if (row == null)
            return;
        if (!string.IsNullOrEmpty(selectedKey))
        {
            GameObject marked = FindRow(selectedKey);
            if (marked != null)
                marked.GetComponent<RunePickRow>().SetSelected(false);
        }
        selectedKey = RewardRules.Select(selectedKey, row.GetKey());
        if (selectedKey != null)
            row.SetSelected(true);
    }

    public void OnConfirm()
    {
        if (string.IsNullOrEmpty(selectedKey) || confirming)
            return;
        confirming = true;
        MultipartForm form = new MultipartForm();
        form.AddField(R.RuneField, selectedKey);
        HttpRequester.Instance().Send(ProtocolNames.Paths.RuneConfirm, form, OnConfirmAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnConfirmAnswer(Response answer)
    {
        if (this == null)
            return;
        confirming = false;
        if (!Response.Succeeded(answer))
        {
            ScreenStack.Instance().ShowTopOnly(gameObject);
            return;
        }
        HttpRequester.Instance().Send(ProtocolNames.Paths.RuneStatus, null, OnStatusAnswer);
        if (s_ResultFill == null)
            s_ResultFill = popup => {
                TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
                if (panel != null)
                    panel.SetTexts(R.RuneDoneKey, ProtocolNames.TextKeys.ButtonOk);
            };
        ScreenStack.Instance().OpenOverlay(R.NoticePath, s_ResultFill);
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
}

// One rune slot: icon, name, description, class line and the selected mark.
public class RunePickRow : MonoBehaviour
{
    public UIWidget icon;
    public UITextWidget nameLabel;
    public UITextWidget descriptionLabel;
    public GameTextLabel classLabel;
    public Component widthReference;
    public GameObject selectedMark;
    public GameObject owner;
    public string key;

    public bool Setup(RuneInfo rune, GameObject screen)
    {
        if (GameConfig.GetLocale() == GameConfig.RightToLeftLocale && descriptionLabel != null)
        {
            descriptionLabel.SetLineWidth(0);
            descriptionLabel.transform.localScale = new Vector3(descriptionLabel.transform.localScale.y, descriptionLabel.transform.localScale.y, 1f);
        }
        owner = screen;
        key = rune.GetKey();
        if (nameLabel != null)
            nameLabel.SetText(rune.GetName());
        if (descriptionLabel != null)
            descriptionLabel.SetText(RecordRead.TextOrEmpty(rune.node, ProtocolNames.RuneTemplate.Description));
        int grade;
        string classText = RecordRead.TextOrEmpty(rune.node, R.RuneLevelClass);
        string[] keys = { R.RuneClassKey0, R.RuneClassKey1, R.RuneClassKey2 };
        if (!RecordRead.TryParseInt(classText, out grade) || grade < 0 || grade > 2)
        {
            DebugConsole.Log(R.RuneBadClass + classText);
            return false;
        }
        if (classLabel != null)
        {
            classLabel.SetTextKey(keys[grade]);
            classLabel.SetExtraArray(new[] { RecordRead.TextOrEmpty(rune.node, R.RuneValue) });
        }
        RewardGrid.LoadTexture(IconPath.InFolderC(key), icon);
        return true;
    }

    public void OnTap()
    {
        RunePickScreen screen = owner != null ? owner.GetComponent<RunePickScreen>() : null;
        if (screen != null)
            screen.Select(this);
    }

    public void OnDetail() { ScreenOpener.OpenVariant(key, "", "", null, false); }

    public void SetSelected(bool on)
    {
        if (selectedMark != null)
            selectedMark.SetActive(on);
    }

    public string GetKey() { return key; }

    public void FitDescription()
    {
        if (widthReference != null && descriptionLabel != null)
            descriptionLabel.SetLineWidth((int)Math.Abs(widthReference.transform.localPosition.x - descriptionLabel.transform.localPosition.x));
    }
}
