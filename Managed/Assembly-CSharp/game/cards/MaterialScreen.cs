using System.Globalization;
using GameJson;
using KorvaEngine;
using C = ProtocolNames.Cards;

// A picture loaded into a widget's texture: 2D textures only, anything else
// clears it; an id with no icon path loads nothing.
public static class PictureLoad
{
    public static void Into(UIWidget widget, string path)
    {
        if (widget == null || path == null)
            return;
        AssetLoader.Instance().LoadAsync(path, Apply(widget, path));
    }

    // A picture's load on the widget taken when the load starts: a 2D
    // texture, or none for anything else.
    public static AssetCallback Apply(UIWidget widget, string path)
    {
        return new TextureApply { widget = widget, path = path }.Callback();
    }

    public static void Icon(UIWidget widget, string id) { Into(widget, IconPath.IconFor(id, IconPath.Unset)); }
}

// One material the server offers for a progress action: its card template,
// its progress and the amount used now, which depends on its star count.
public class MaterialRow : MonoBehaviour
{
    public UITextWidget nameLabel;
    public UITextWidget progressLabel;
    public UITextWidget amountLabel;
    public UIWidget picture;
    public UIImageWidget selectionFrame;
    public Component maxMarker;
    public Component furtherA;
    public Component furtherB;
    public JsonData item;
    public Transform starsContainer;
    public SimpleCallback selectionCallback;
    public CardFace template;
    public int step3;
    public int step4;
    public int stepOther;
    public int amount;

    // The selected row, shared by all rows.
    public static MaterialRow selected;

    public void SetSteps(int s3, int s4, int sOther)
    {
        if (s3 > 0) step3 = s3;
        if (s4 > 0) step4 = s4;
        if (sOther > 0) stepOther = sOther;
    }

    public static int Member(JsonData node, string name) { return node != null ? OwnedItems.OptionalInt(node, name) : 0; }

    public static string Text(JsonData node, string name)
    {
        JsonData m = node != null ? node.Find(name) : null;
        return m != null ? m.ToText() ?? "" : "";
    }

    int Step()
    {
        if (template == null)
            return stepOther;
        return template.stars == 3 ? step3 : template.stars == 4 ? step4 : stepOther;
    }

    static bool IsSpecial(string id) { return id == C.MaterialSpecial1 || id == C.MaterialSpecial2 || id == C.MaterialSpecial3; }

    public void Setup(JsonData entry, SimpleCallback callback)
    {
        item = entry;
        selectionCallback = callback;
        template = CardFace.Find(Text(item, C.MaterialTemplate));
        if (template == null)
            return;
        if (nameLabel != null)
            nameLabel.SetText(template.name);
        if (starsContainer != null)
            for (int i = 0; i < starsContainer.childCount; ++i)
                starsContainer.GetChild(i).gameObject.SetActive(i < template.stars);
        PictureLoad.Icon(picture, template.id);
        int current = Member(item, C.MaterialCurrent), maximum = Member(item, C.MaterialMaximum);
        if (current < maximum)
        {
            ScreenSteps.Show(maxMarker, false);
            int step = Step();
            if (step < maximum - current)
                amount = step;
            else
            {
                ScreenSteps.Show(maxMarker, true);
                amount = maximum - current;
            }
            SetAmountText(ScreenSteps.Decimal(amount));
        }
        else
        {
            ScreenSteps.Show(maxMarker, true);
            SetAmountText(ProtocolNames.Codes.NoneMarker);
        }
        if (IsSpecial(template.id))
            SetAmountText(C.MaterialSpecialText);
        ScreenSteps.Show(furtherA, false);
        ScreenSteps.Show(furtherB, true);
        if (progressLabel != null)
            progressLabel.SetText(Text(item, C.MaterialCurrent) + C.CopySeparator + Text(item, C.MaterialMaximum));
        SetUnselected(true);
    }

    void SetAmountText(string text)
    {
        if (amountLabel != null)
            amountLabel.SetText(text);
    }

    public void SetUnselected(bool flag)
    {
        if (selectionFrame != null)
            selectionFrame.SetImageName(flag ? C.FrameNormal : C.FrameSelected);
    }

    public void Select()
    {
        if (selected != null && selected != this)
            selected.SetUnselected(true);
        selected = this;
        SetUnselected(false);
        if (selectionCallback != null)
            selectionCallback();
    }

    public void ShowCard()
    {
        string id = Text(item, C.MaterialTemplate);
        if (id.Length > 0)
            ScreenOpener.Open(id, null, null, null, false);
    }

    // The all switch: on, the amount becomes the step (the max marker shows
    // once current + step reaches the maximum) or the whole maximum when the
    // step is not below it; off, the amount of Setup comes back. A special
    // material uses the smaller of current and maximum.
    public void AdjustAmount(bool allMode)
    {
        if (template == null)
            return;
        int current = Member(item, C.MaterialCurrent), maximum = Member(item, C.MaterialMaximum);
        int step = Step();
        if (IsSpecial(template.id))
        {
            amount = Mathf.Min(current, maximum);
            ScreenSteps.Show(maxMarker, false);
            SetProgressText(C.MaterialSpecialText);
            return;
        }
        if (allMode)
        {
            if (step < maximum)
            {
                amount = step;
                ScreenSteps.Show(maxMarker, current + step >= maximum);
            }
            else
                amount = maximum;
        }
        else
        {
            amount = current < maximum ? Mathf.Min(step, maximum - current) : 0;
            ScreenSteps.Show(maxMarker, current >= maximum || step >= maximum - current);
        }
        SetProgressText(current < maximum || allMode ? ScreenSteps.Decimal(amount) : ProtocolNames.Codes.NoneMarker);
    }

    void SetProgressText(string text)
    {
        if (progressLabel != null)
            progressLabel.SetText(text);
    }
}

// The materials of one progress action, six to a page: the player selects
// one, optionally switches the all toggle, and uses it; the server's answer
// deducts the first currency and shows the card obtained.
public class MaterialScreen : MonoBehaviour
{
    public const int PageSize = 6;
    public const int ResultDepth = -1200;

    public Component groupA1, groupA2, groupA3;
    public Component groupB1, groupB2, groupB3;
    public Component allToggle;
    public Component furtherObject;
    public GameTextLabel selectionCaption;
    public UITextWidget currencyLabel;
    public UITextWidget pageLabel;
    public Component rowContainer;
    public GameObject rowPrefab;
    public GameObject[] rows;
    public JsonData[] items = new JsonData[0];
    public int step3 = -1;
    public int step4 = -1;
    public int stepOther = -1;
    public bool reloadCloses;
    public int lastTemplateId;
    public int lastCost;
    public int page;
    public bool allMode;

    public void OnScreenOpen(ScreenOptions token) { Reload(token); }

    public void Reload(ScreenOptions token)
    {
        reloadCloses = true;
        if (token != null)
            token.animate = true;
        ScreenSteps.Send(RequestPaths.Materials, null, OnMaterialsAnswer);
        ScreenSteps.BeginWait(gameObject);
    }

    public void ReloadKeep()
    {
        reloadCloses = false;
        ScreenSteps.Send(RequestPaths.Materials, null, OnMaterialsAnswer);
        ScreenSteps.BeginWait(gameObject);
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }

    public void OnMaterialsAnswer(Response response)
    {
        JsonData data = response != null ? response.GetData() : null;
        DebugConsole.Log(data != null ? JsonText.Write(data) : "");
        if (!Response.Succeeded(response))
        {
            if (reloadCloses)
                ScreenStack.Instance().Back(gameObject);
            else
                ScreenSteps.EndWait(gameObject);
            return;
        }
        ScreenSteps.EndWait(gameObject);
        JsonData list = data != null ? data.Find(C.MaterialList) : null;
        int n = list != null && list.IsArray() ? list.Count() : 0;
        items = new JsonData[n];
        for (int i = 0; i < n; ++i)
            items[i] = list.ItemAt(i);
        step3 = step4 = stepOther = -1;
        if (data != null && data.Find(C.MaterialStep3) != null) step3 = MaterialRow.Member(data, C.MaterialStep3);
        if (data != null && data.Find(C.MaterialStep4) != null) step4 = MaterialRow.Member(data, C.MaterialStep4);
        if (data != null && data.Find(C.MaterialStepOther) != null) stepOther = MaterialRow.Member(data, C.MaterialStepOther);
        foreach (Component c in new[] { groupA1, groupA2, groupA3, groupB1, groupB2, groupB3, allToggle, furtherObject })
            ScreenSteps.Show(c, false);
        ShowPage(page);
        ShowCurrency();
    }

    public void ShowCurrency()
    {
        if (currencyLabel != null)
            currencyLabel.SetText(ScreenSteps.Decimal(LineupPlayer.CurrencyA()));
    }

    public void RefreshSelection()
    {
        ScreenSteps.Show(selectionCaption, false);
        MaterialRow row = MaterialRow.selected;
        if (row == null || selectionCaption == null)
            return;
        ScreenSteps.Show(selectionCaption, true);
        selectionCaption.SetExtraArray(new[] { MaterialRow.Text(row.item, C.MaterialCost) });
    }

    public void ShowPage(int shown)
    {
        RefreshSelection();
        ScreenSteps.DestroyAll(rows);
        rows = new GameObject[PageSize];
        Transform container = rowContainer != null ? rowContainer.transform : null;
        for (int i = 0; i < PageSize; ++i)
        {
            int at = i + PageSize * shown;
            if (at < 0 || at >= items.Length)
                continue;
            GameObject clone = ScreenSteps.Place(rowPrefab, container, (i + 1).ToString(C.EntryNameFormat, CultureInfo.InvariantCulture), 0f);
            rows[i] = clone;
            MaterialRow row = clone != null ? clone.GetComponent<MaterialRow>() : null;
            if (row == null)
                continue;
            row.SetSteps(step3, step4, stepOther);
            row.Setup(items[at], RefreshSelection);
        }
        ScreenSteps.Reposition(rowContainer != null ? rowContainer.GetComponent<UIChildLayout>() : null);
        ScreenSteps.ReapplyScroll(container);
        if (pageLabel != null)
            pageLabel.SetText(PageText(shown, items.Length));
    }

    public static string PageText(int shown, int n)
    {
        string number = ScreenSteps.Decimal(shown + 1);
        if (n % PageSize == 0)
            return n == 0 ? number + C.PageSuffix : number + C.CopySeparator + ScreenSteps.Decimal(n / PageSize);
        return number + C.CopySeparator + ScreenSteps.Decimal(n / PageSize + 1);
    }

    public void NextPage()
    {
        if ((page + 1) * PageSize < items.Length)
            ShowPage(++page);
    }

    public void PreviousPage()
    {
        if (page > 0)
            ShowPage(--page);
    }

    public void ToggleAll()
    {
        if (allToggle != null)
            allToggle.gameObject.SetActive(!allMode);
        allMode = !allMode;
        ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, allMode ? (ScreenCallback)FillAllOn : FillAllOff);
        bool on = ScreenSteps.Shown(allToggle);
        if (rows != null)
            foreach (GameObject o in rows)
            {
                MaterialRow row = o != null ? o.GetComponent<MaterialRow>() : null;
                if (row != null)
                    row.AdjustAmount(on);
            }
    }

    static void Fill(GameObject popup, string key)
    {
        TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
        if (panel != null)
            panel.SetTexts(key, C.MaterialSecondKey);
    }

    internal static void FillAllOn(GameObject popup) { Fill(popup, C.MaterialAllOnKey); }
    internal static void FillAllOff(GameObject popup) { Fill(popup, C.MaterialAllOffKey); }
    internal static void FillNone(GameObject popup) { Fill(popup, C.MaterialNoneKey); }
    internal void OnPlaceholder1() { }
    internal void OnPlaceholder2() { }

    public void OnUse()
    {
        MaterialRow row = MaterialRow.selected;
        if (row == null || row.item == null)
        {
            ScreenStack.Instance().OpenOverlay(ConfirmPopup.ErrorPopupPath, FillNone);
            return;
        }
        int cost = MaterialRow.Member(row.item, C.MaterialCost);
        int amount = row.amount;
        int templateId = MaterialRow.Member(row.item, C.MaterialTemplate);
        bool all = ScreenSteps.Shown(allToggle);
        if (amount < 1)
        {
            Use(templateId, all, cost);
            return;
        }
        ScreenStack.Instance().OpenOverlay(C.MaterialConfirmPopup, popup => {
            ConfirmPopup confirm = popup != null ? popup.GetComponentInChildren<ConfirmPopup>() : null;
            if (confirm == null)
                return;
            confirm.SetTextKey(C.MaterialConfirmKey);
            confirm.SetTextArray(new[] { ScreenSteps.Decimal(amount) });
            confirm.SetResultCallback(choice => {
                if (choice == 1)
                    Use(templateId, all, cost);
            });
        });
    }

    public void Use(int templateId, bool all, int cost)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(C.MaterialTemplate, templateId);
        form.AddField(C.MaterialAllField, all ? 1 : 0);
        lastTemplateId = templateId;
        lastCost = cost;
        ScreenSteps.Send(RequestPaths.MaterialUse, form, OnUseAnswer);
        ScreenSteps.BeginWait(gameObject);
    }

    public void OnUseAnswer(Response response)
    {
        ScreenSteps.EndWait(gameObject);
        if (!Response.Succeeded(response))
            return;
        // The use is the one step the screen confirmed: the selected row's
        // cost comes off the balance.
        LineupPlayer.SetCurrencyA(LineupPlayer.CurrencyA() - lastCost);
        ScreenStack.Instance().OpenAtDepth(C.MaterialResultPopup, ResultDepth, OnResultPopupOpened);
        ReloadKeep();
    }

    // The result popup's content shows the card the use gave: its name and
    // picture. The content's type icon, which marks a currency or item
    // result, is switched off: the card's own picture stands for it.
    public void OnResultPopupOpened(GameObject popup)
    {
        PrefabFactory factory = popup != null ? popup.GetComponentInChildren<PrefabFactory>() : null;
        if (factory == null)
        {
            CardLog.Warn(C.MaterialNoResult + C.MaterialResultPopup);
            return;
        }
        string id = ScreenSteps.Decimal(lastTemplateId);
        factory.LoadByName(C.MaterialResultContent, () => {
            MaterialResultPanel panel = factory.content != null ? factory.content.GetComponentInChildren<MaterialResultPanel>() : null;
            if (panel == null)
            {
                CardLog.Warn(C.MaterialNoResult + C.MaterialResultContent);
                return;
            }
            CardFace face = CardFace.Find(id);
            if (panel.nameLabel != null && face != null)
                panel.nameLabel.SetText(face.name);
            PictureLoad.Icon(panel.picture, face != null ? face.id : id);
            if (panel.typeIcon != null)
                panel.typeIcon.enabled = false;
        });
    }
}

// The material result's content: the obtained card's name and picture, and
// the type icon of a currency or item result, which a card result turns off.
public class MaterialResultPanel : MonoBehaviour
{
    public UITextWidget nameLabel;
    public UIWidget picture;
    public UIImageWidget typeIcon;
}
