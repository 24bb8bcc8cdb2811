using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using S = ProtocolNames.Strengthen;

public delegate void ResultDataCallback(JsonData data);

public delegate void ClosedCallback(bool operation);

// The card strengthening and evolving screen: the player picks a main card,
// then either strengthens it with material cards (mode 2) or evolves it with
// the number of evolve materials its template names (mode 3). The server
// offers skill options for the main card; the chosen one goes with the
// operation. The result animation and popup follow the answer.
public class EvolveScreen : MonoBehaviour
{
    public const int MaxEvolution = 5;

    public StrengthenOpData op = new StrengthenOpData();
    public int mode;
    public int cost;
    public float optionsY;
    public int selectedSkill = -1;
    public string lastMainId = "";
    public string[] optionValues;
    public List<GameObject> optionItems = new List<GameObject>();
    public string requiredCount;
    public GameObject mainShown;
    public GameObject mainShownToo;
    public CardView mainCardView;
    public GameObject mainInfoPanel;
    public GameObject targetInfoPanel;
    public GameObject strengthenTabObject;
    public GameObject evolveTabObject;
    public UIImageWidget strengthenTabImage;
    public UIImageWidget evolveTabImage;
    public UITextWidget fixedLabel;
    public UITextWidget mainNameLabel;
    public UITextWidget targetNameLabel;
    public UITextureWidget mainIcon;
    public UITextureWidget targetIcon;
    public Transform mainStars;
    public Transform targetStars;
    public UITextWidget materialHintLabel;
    public UITextWidget evolveHintLabel;
    public UITextWidget materialCountLabel;
    public UITextWidget evolveCountLabel;
    // A fixed text beside the chosen materials' count.
    public UITextWidget constantLabel;
    public UITextWidget requiredLabel;
    public UITextWidget costLabel;
    public UITextWidget secondaryLabel;
    public UITextWidget currencyLabel;
    public UITextWidget optionIndexLabel;
    public UITextWidget clearLabelA;
    public UITextWidget clearLabelB;
    public UITextWidget tabTextLabel;
    public GameObject optionPrefab;
    public UIChildLayout optionGrid;
    public Behaviour listDragBehaviour;
    public UIChildCentering listMotion;
    public StrengthenResultPanel resultPanel;
    public GameObject[] workPanels = new GameObject[0];

    static PlayerData Player() { PlayerSession s = PlayerSession.Instance(); return s != null ? s.GetPlayer() : null; }

    public static int Secondary(PlayerData p) { return p != null ? p.GetSecondaryCount() : 0; }

    // The screen stack's open message sets the screen up.
    public void OnScreenOpen(ScreenOptions options) { Init(); }

    public void Init()
    {
        if (optionGrid != null)
            optionsY = optionGrid.transform.localPosition.y;
        PieceRead.SetText(fixedLabel, Text(S.EvolveFixedKey));
        ResetView();
    }

    public void ResetView()
    {
        PieceRead.Show(mainShownToo, false);
        PieceRead.Show(mainShown, false);
        PieceRead.Show(evolveTabObject, false);
        PieceRead.Show(strengthenTabObject, false);
        PieceRead.Show(mainInfoPanel, false);
        PieceRead.Show(targetInfoPanel, false);
        SetPicture(strengthenTabImage, S.EvolveTabOff);
        SetPicture(evolveTabImage, S.EvolveTabOff);
        PieceRead.SetText(clearLabelA, "");
        PieceRead.SetText(clearLabelB, "");
        PieceRead.SetText(costLabel, "");
        PieceRead.SetText(secondaryLabel, "");
        PieceRead.SetText(optionIndexLabel, "");
        PieceRead.SetText(tabTextLabel, Text(S.EvolveTabTextKey));
        ShowBalances();
        if (listMotion != null)
            listMotion.onCentred = OnListMotionFinished;
        selectedSkill = -1;
        ShowWork();
        lastMainId = "";
        ClearOptions();
    }

    public void ShowBalances()
    {
        PlayerData p = Player();
        PieceRead.SetText(currencyLabel, PieceRead.Decimal(p != null ? p.GetCurrency() : 0));
        PieceRead.SetText(secondaryLabel, PieceRead.Decimal(Secondary(p)));
    }

    public void ShowWork()
    {
        foreach (GameObject o in workPanels)
            PieceRead.Show(o, true);
        if (resultPanel != null)
        {
            resultPanel.StopAnimations();
            resultPanel.gameObject.SetActive(false);
        }
    }

    public void ShowResult()
    {
        foreach (GameObject o in workPanels)
            PieceRead.Show(o, false);
        if (resultPanel != null)
            resultPanel.gameObject.SetActive(true);
    }

    public void PickMainCard()
    {
        mode = 1;
        ScreenStack.Instance().OpenWithCallback(S.AdvancePickerScreen, screen => {
            ResetView();
            op.Reset();
            AdvancePicker picker = screen != null ? screen.GetComponent<AdvancePicker>() : null;
            if (picker != null)
                picker.Show(op, 0, OnCardsPicked);
        });
    }

    public void PickMaterials() { PickFor(2, 1); }

    public void PickEvolveMaterials() { PickFor(3, 2); }

    void PickFor(int newMode, int pickKind)
    {
        if (!RequireMainCard())
            return;
        mode = newMode;
        ScreenStack.Instance().OpenWithCallback(S.AdvancePickerScreen, screen => {
            AdvancePicker picker = screen != null ? screen.GetComponent<AdvancePicker>() : null;
            if (picker != null)
                picker.Show(op, pickKind, OnCardsPicked);
        });
    }

    public void ShowStrengthenTab()
    {
        if (!RequireMainCard())
            return;
        mode = 2;
        UpdateTabs();
    }

    public void ShowEvolveTab()
    {
        if (!RequireMainCard())
            return;
        mode = 3;
        UpdateTabs();
    }

    // Modes 1 and 2 show the strengthen tab, mode 3 the evolve tab; the
    // shown tab's picture is the on picture, the other's the off one.
    public void UpdateTabs()
    {
        bool evolve = mode == 3;
        PieceRead.Show(strengthenTabObject, !evolve);
        PieceRead.Show(evolveTabObject, evolve);
        SetPicture(strengthenTabImage, evolve ? S.EvolveTabOff : S.EvolveTabOn);
        SetPicture(evolveTabImage, evolve ? S.EvolveTabOn : S.EvolveTabOff);
    }

    static void SetPicture(UIImageWidget image, string name)
    {
        if (image != null)
            image.SetImageName(name);
    }

    // The name, the icon loaded by the template's id and the first `stars`
    // of the five star children.
    void ShowInfo(GameObject panel, UITextWidget nameLabel, UITextureWidget icon, Transform stars, string templateId)
    {
        PieceRead.Show(panel, true);
        CardInfo info = templateId != null ? DataTable.Instance().Find(templateId) : null;
        PieceRead.SetText(nameLabel, info != null ? PieceRead.Text(info.node, ProtocolNames.CardTemplate.Name) : "");
        if (icon != null)
        {
            UITextureWidget target = icon;
            string path = IconPath.ForId(templateId);
            AssetLoader.Instance().LoadAsync(path, asset => {
                if (target == null)
                    return;
                Texture texture = asset as Texture;
                if (texture == null)
                    DebugConsole.Log(S.NoIconLine + path);
                target.SetTexture(texture);
            });
        }
        ShowStars(stars, info != null ? PieceRead.Int(info.node, ProtocolNames.CardTemplate.Grade) : 0);
    }

    public static void ShowStars(Transform stars, int count)
    {
        if (stars == null)
            return;
        for (int i = 0; i < stars.childCount; ++i)
            stars.GetChild(i).gameObject.SetActive(i < count);
    }

    public void ShowCardInfo(string templateId) { ShowInfo(mainInfoPanel, mainNameLabel, mainIcon, mainStars, templateId); }

    public void ShowTargetInfo(string templateId)
    {
        ShowInfo(targetInfoPanel, targetNameLabel, targetIcon, targetStars, templateId);
        DebugConsole.Log(S.TargetLine + (targetNameLabel != null ? targetNameLabel.Text : "") + " " + templateId);
    }

    public bool RequireMainCard()
    {
        if (!string.IsNullOrEmpty(op.mainCardId))
            return true;
        StrengthenScreen.NoticeWith(S.NeedMainKey);
        return false;
    }

    public void OnCardsPicked(StrengthenOpData picked)
    {
        op = picked ?? op;
        if (string.IsNullOrEmpty(op.mainCardId))
        {
            Refresh(false);
            return;
        }
        CardPiece main = CardPiece.Find(op.mainCardId);
        if (main == null)
        {
            DebugConsole.LogTimed(S.MissingCard + op.mainCardId);
            return;
        }
        if (op.mainCardId != lastMainId)
        {
            RequestOptions();
            lastMainId = op.mainCardId;
        }
        PieceRead.Show(mainShown, true);
        PieceRead.Show(mainShownToo, true);
        if (mainCardView != null)
            mainCardView.Setup(main.id, main.level, false);
        ShowCardInfo(main.templateId);
        // The secondary count matters to five-star cards only.
        PieceRead.Show(secondaryLabel, main.stars == 5);
        string target;
        int count;
        main.TryEvolveRule(out target, out count);
        ShowTargetInfo(target);
        requiredCount = PieceRead.Decimal(count);
        SetCount(materialCountLabel, op.materialCardIds.Count, op.materialCardIds.Count != 0);
        PieceRead.SetText(constantLabel, S.MaterialsCaption);
        SetCount(evolveCountLabel, op.evolveCardIds.Count, op.evolveCardIds.Count != 0 && op.evolveCardIds.Count == count);
        PieceRead.SetText(requiredLabel, S.RequiredPrefix + requiredCount);
        ShowMaterialHint();
        ShowEvolveHint();
        UpdateTabs();
        Refresh(false);
    }

    static void SetCount(UITextWidget label, int n, bool white)
    {
        PieceRead.SetText(label, PieceRead.Decimal(n));
        if (label != null)
            label.SetColor(white ? new Color(255f, 255f, 255f, 1f) : new Color(255f, 0f, 0f, 1f));
    }

    // The first material's experience picks the hint; none has a hint of its own.
    void ShowMaterialHint()
    {
        if (op.materialCardIds.Count == 0)
            PieceRead.SetText(materialHintLabel, Text(ProtocolNames.TextKeys.StrengthenHintA));
        else
            PieceRead.SetText(materialHintLabel, Text(OwnedItems.GetExp(CardPiece.FindOwned(op.materialCardIds[0])) > 0
                                                          ? ProtocolNames.TextKeys.StrengthenHintB : ProtocolNames.TextKeys.StrengthenHintC));
    }

    // The last evolve material decides the hint; none has a hint of its own.
    void ShowEvolveHint()
    {
        string key = S.EvolveHintD;
        foreach (string id in op.evolveCardIds)
            key = OwnedItems.GetExp(CardPiece.FindOwned(id)) < 1 ? S.EvolveHintE : S.EvolveHintF;
        PieceRead.SetText(evolveHintLabel, Text(key));
    }

    static string Text(string key) { return TextTable.Instance().Get(key) ?? key; }

    // A card marked in this session (the detail popup's mark) or by the
    // server's record of it.
    public static bool IsMarked(string id)
    {
        PlayerSession session = PlayerSession.Instance();
        if (session != null && session.IsCardMarked(id))
            return true;
        CardData card = CardPiece.FindOwned(id);
        return card != null && RecordRead.IntUnlessPresent(card.node, S.MarkedMember) != 0;
    }

    public void RequestOptions()
    {
        MultipartForm form = new MultipartForm();
        form.AddField(S.MainCardField, op.mainCardId);
        HttpRequester.Instance().Send(ProtocolNames.Paths.StrengthenOptions, form, OnOptions);
    }

    // Only skill ids the skill table knows become options; a cost that is no
    // count refuses the answer.
    public void OnOptions(Response answer)
    {
        if (answer == null || !answer.IsSuccess())
            return;
        DebugConsole.Log(S.AnswerPrefix + answer.ToText());
        JsonData data = answer.GetData();
        JsonData list = data != null ? data.Find(S.OptionsMember) : null;
        int price = PieceRead.ParseOr(PieceRead.Text(data, S.CostMember), -1);
        if (list == null || !list.IsArray() || price < 0)
        {
            Debug.LogWarning(S.RefusedAnswer + "the options answer has no option list or no cost: " + answer.ToText());
            return;
        }
        List<string> values = new List<string>();
        for (int i = 0; i < list.Count(); ++i)
        {
            string v = list.ItemAt(i) != null ? list.ItemAt(i).ToText() : null;
            if (v != null && PieceRead.ParseOr(v, -1) >= 0 && SharedInstance<SkillTable>.Instance().Find(v) != null)
                values.Add(v);
            else
                Debug.LogWarning(S.RefusedAnswer + "the option " + v + " is no known skill");
        }
        optionValues = values.ToArray();
        cost = price;
        PieceRead.SetText(costLabel, PieceRead.Decimal(cost));
        if (optionValues.Length > 0)
            selectedSkill = PieceRead.ParseOr(optionValues[0], -1);
        BuildOptions();
    }

    public void BuildOptions()
    {
        ClearOptions();
        if (optionValues == null)
            return;
        for (int i = 0; i < optionValues.Length; ++i)
        {
            GameObject item = optionPrefab != null ? Instantiate(optionPrefab) as GameObject : new GameObject();
            item.transform.parent = optionGrid != null ? optionGrid.transform : transform;
            item.transform.localScale = Vector3.one;
            item.transform.localPosition = Vector3.zero;
            item.name = (i + 1).ToString("000", System.Globalization.CultureInfo.InvariantCulture);
            StrengthenOptionItem option = item.GetComponent<StrengthenOptionItem>() ?? item.AddComponent<StrengthenOptionItem>();
            option.owner = this;
            option.Setup(optionValues[i]);
            optionItems.Add(item);
        }
        if (optionGrid != null)
            optionGrid.ArrangeChildren();
        if (optionValues.Length > 0 && PieceRead.ParseOr(optionValues[0], -1) != selectedSkill)
            SelectOption(PieceRead.ParseOr(optionValues[0], -1));
        else if (optionValues.Length > 0)
            ShowOptionIndex();
    }

    // Every stored item and every child of the grid goes, each once.
    void ClearOptions()
    {
        HashSet<GameObject> gone = new HashSet<GameObject>();
        foreach (GameObject o in optionItems)
            if (o != null && gone.Add(o))
                Destroy(o);
        optionItems.Clear();
        if (optionGrid == null)
            return;
        Transform grid = optionGrid.transform;
        for (int i = grid.childCount - 1; i >= 0; --i)
        {
            Transform child = grid.GetChild(i);
            child.parent = null;
            if (gone.Add(child.gameObject))
                Destroy(child.gameObject);
        }
    }

    public void SelectOption(int value)
    {
        if (optionGrid != null)
        {
            optionGrid.ArrangeChildren();
            Vector3 p = optionGrid.transform.localPosition;
            optionGrid.transform.localPosition = new Vector3(p.x, optionsY, p.z);
        }
        selectedSkill = value;
        ShowOptionIndex();
    }

    void ShowOptionIndex()
    {
        int at = optionValues != null ? System.Array.IndexOf(optionValues, PieceRead.Decimal(selectedSkill)) : -1;
        PieceRead.SetText(optionIndexLabel, (at >= 0 ? PieceRead.Decimal(at + 1) : "") + ProtocolNames.Strengthen.ValueSeparator +
                                             PieceRead.Decimal(optionValues != null ? optionValues.Length : 0));
    }

    // The list's motion settled: its place is kept for the next selection
    // and the open screens hear of it.
    public void OnListMotionFinished()
    {
        if (optionGrid != null)
            optionsY = optionGrid.transform.localPosition.y;
        Messaging.Send(S.OptionsSettledMessage);
    }

    // A press on an option item lets the list be dragged again.
    public void EnableListDrag()
    {
        if (listDragBehaviour != null)
            listDragBehaviour.enabled = true;
    }

    public void Refresh(bool again)
    {
        ShowWork();
        gameObject.SetActive(true);
        for (int i = 0; i < optionItems.Count; ++i)
            if (optionItems[i] != null)
                optionItems[i].transform.localPosition = new Vector3(0f, -50f * i, 0f);
        if (selectedSkill != -1)
            SelectOption(selectedSkill);
        if (!again)
            return;
        RequestOptions();
        ShowBalances();
        op.materialCardIds.Clear();
        op.evolveCardIds.Clear();
        OnCardsPicked(op);
    }

    int Required() { return PieceRead.ParseOr(requiredCount, -1); }

    // The refusal of a choice that cannot be sent, or none.
    public string Refusal()
    {
        if (string.IsNullOrEmpty(op.mainCardId))
            return S.NeedMainKey;
        if (mode == 1 || (mode != 2 && mode != 3))
            return S.PickTabKey;
        List<string> materials = mode == 2 ? op.materialCardIds : op.evolveCardIds;
        if (mode == 2 && materials.Count == 0)
            return S.NeedMaterialsKey;
        if (mode == 3 && materials.Count != Required())
            return S.WrongCountKey;
        foreach (string id in materials)
            if (IsMarked(id))
                return S.MarkedKey;
        return null;
    }

    public void Confirm()
    {
        string refusal = Refusal();
        if (refusal != null)
        {
            StrengthenScreen.NoticeWith(refusal);
            return;
        }
        ScreenStack.Instance().OpenOverlay(S.EvolveConfirmScreen, popup => {
            ConfirmPopup confirm = popup != null ? popup.GetComponent<ConfirmPopup>() : null;
            if (confirm == null)
                return;
            confirm.SetTextKey(ProtocolNames.TextKeys.StrengthenConfirm);
            string mainName = mainNameLabel != null ? mainNameLabel.Text : "";
            string targetName = targetNameLabel != null ? targetNameLabel.Text : "";
            confirm.SetTextArray(mode == 2 ? new string[] { ProtocolNames.Codes.Side1, mainName, mainName }
                                           : new string[] { requiredCount, targetName, mainName });
            confirm.PrepareCode();
            confirm.SetResultCallback(OnConfirmChoice);
        });
    }

    // Every chosen material is sent: strengthening joins all of them like
    // the evolve materials, not only the first.
    public string MaterialsText()
    {
        if (mode == 2)
            return PieceRead.Join(op.materialCardIds, S.EvolveSeparator);
        string joined = PieceRead.Join(op.evolveCardIds, S.EvolveSeparator);
        return op.evolveCardIds.Count == 1 ? joined + S.EvolveSeparator : joined;
    }

    internal MultipartForm OperationForm()
    {
        MultipartForm form = new MultipartForm();
        form.AddField(S.KindField, mode - 1);
        form.AddField(S.MainCardField, op.mainCardId);
        form.AddField(S.MaterialsField, MaterialsText());
        form.AddField(S.SkillField, selectedSkill);
        return form;
    }

    public void OnConfirmChoice(int result)
    {
        if (result != 1)
            return;
        string refusal = Refusal();
        if (refusal != null)
        {
            StrengthenScreen.NoticeWith(refusal);
            return;
        }
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.StrengthenOperation, OperationForm(), OnOperationDone);
    }

    // The answer's numbers are checked: the main card must still be owned,
    // the evolution and the secondary count must be counts, and the new skill
    // the card stores is the zero text or a skill of the table.
    public static bool CheckResult(JsonData data, string mainId)
    {
        if (data == null || CardPiece.FindOwned(mainId) == null)
            return Refuse("the card " + mainId + " is no longer owned");
        if (PieceRead.ParseOr(PieceRead.Text(data, S.EvolutionMember), -1) < 0)
            return Refuse("the evolution " + PieceRead.Text(data, S.EvolutionMember) + " is no count");
        string skill = PieceRead.Text(data, S.SkillBMember);
        if (skill.Length > 0 && skill != S.EmptyFee && SharedInstance<SkillTable>.Instance().Find(skill) == null)
            return Refuse("the skill " + skill + " is no known skill");
        return true;
    }

    static bool Refuse(string why)
    {
        Debug.LogWarning(S.RefusedAnswer + why);
        return false;
    }

    public void OnOperationDone(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer == null || !answer.IsSuccess())
            return;
        JsonData data = answer.GetData();
        DebugConsole.Log(S.AnswerPrefix + answer.ToText());
        int secondary = PieceRead.ParseOr(PieceRead.Text(data, S.SecondaryMember), -1);
        if (!CheckResult(data, op.mainCardId))
            return;
        if (secondary < 0)
        {
            Refuse("the secondary count " + PieceRead.Text(data, S.SecondaryMember) + " is no count");
            return;
        }
        PlayerData player = Player();
        if (player != null)
        {
            player.SetCurrency(player.GetCurrency() - cost);
            player.SetSecondaryCount(secondary);
        }
        ShowResult();
        if (resultPanel != null)
        {
            resultPanel.Show(op.mainCardId, data);
            resultPanel.Play(OnResultShown);
        }
        else
            OnResultShown(data);
    }

    public void OnResultShown(JsonData data) { OpenResultPopup(data, true); }

    void OpenResultPopup(JsonData data, bool operation)
    {
        ShowWork();
        string skillA = data != null && data.HasKey(S.SkillAMember) ? PieceRead.Text(data, S.SkillAMember) : S.EmptyFee;
        string evolution = PieceRead.Text(data, S.EvolutionMember);
        string skillB = PieceRead.Text(data, S.SkillBMember);
        int flag = operation ? PieceRead.Int(data, S.NoticeFlagMember) : 0;
        string id = op.mainCardId;
        ScreenStack.Instance().OpenWithCallback(S.ResultPopupScreen, screen => {
            StrengthenResultPopup popup = screen != null ? screen.GetComponent<StrengthenResultPopup>() : null;
            if (popup != null)
                popup.Show(id, evolution, skillA, skillB, operation, flag, Refresh);
        });
    }

    public void RequestSkillChange()
    {
        if (!RequireMainCard())
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(S.MainCardField, op.mainCardId);
        form.AddField(S.SkillField, selectedSkill);
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.StrengthenSkill, form, OnSkillChanged);
    }

    public void OnSkillChanged(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer == null || !answer.IsSuccess())
            return;
        JsonData data = answer.GetData();
        DebugConsole.Log(S.AnswerPrefix + answer.ToText());
        if (CheckResult(data, op.mainCardId))
            OpenResultPopup(data, false);
    }

    public void OpenCardDetails()
    {
        CardData card = CardPiece.FindOwned(op.mainCardId);
        if (card != null)
            ScreenOpener.OpenWithMoreArgs(card.GetTemplateId(), card.GetLevel(), 0, OwnedItems.GetEvolution(card), OwnedItems.GetExtraSkill(card),
                                          OwnedItems.GetExtraCount(card), null, null, null, false);
    }

    public void Close() { ScreenStack.Instance().Back(gameObject); }
}

// The result animation: both animations play, the two views switch to the
// next evolution after 2.0 s, and after 3.1 s the panel hides itself and
// hands the answer back, once per run whatever else arrives meanwhile.
public class StrengthenResultPanel : MonoBehaviour
{
    public const float SwitchSeconds = 2.0f;
    public const float FinishSeconds = 3.1f;

    public Animation animationA;
    public Animation animationB;
    public CardView beforeView;
    public CardView afterView;
    public JsonData resultData;
    public ResultDataCallback onDone;
    public string cardId;
    public bool playing;

    public void StopAnimations()
    {
        if (animationA != null)
            animationA.Stop();
        if (animationB != null)
            animationB.Stop();
    }

    public void Play(ResultDataCallback done)
    {
        if (playing)
            return;
        playing = true;
        if (animationA != null)
            animationA.Play();
        if (animationB != null)
            animationB.Play();
        onDone = done;
        Invoke(ProtocolNames.Strengthen.FinishMethod, FinishSeconds);
    }

    public void Show(string id, JsonData data)
    {
        cardId = id;
        resultData = data;
        CardData card = CardPiece.FindOwned(id);
        int evolution = OwnedItems.GetEvolution(card);
        SetViews(card, evolution);
        Invoke(ProtocolNames.Strengthen.ShowAfterMethod, SwitchSeconds);
    }

    void SetViews(CardData card, int evolution)
    {
        if (card == null)
            return;
        foreach (CardView view in new CardView[] { beforeView, afterView })
            if (view != null)
                view.SetupWithTextNumbers(card.GetId(), card.GetLevel(), false, evolution, true);
    }

    public void ShowAfter()
    {
        CardData card = CardPiece.FindOwned(cardId);
        int evolution = OwnedItems.GetEvolution(card);
        SetViews(card, evolution == EvolveScreen.MaxEvolution ? evolution : evolution + 1);
    }

    public void Finish()
    {
        CancelInvoke(ProtocolNames.Strengthen.FinishMethod);
        if (!playing)
            return;
        playing = false;
        gameObject.SetActive(false);
        ResultDataCallback done = onDone;
        onDone = null;
        if (done != null)
            done(resultData);
    }
}

// One skill option of the evolve screen, in the colour of its grade; a
// press while centred selects it.
public class StrengthenOptionItem : MonoBehaviour
{
    public UITextWidget label;
    public EvolveScreen owner;
    public int value;
    public Color[] gradeColours = new Color[5];

    // The item's own label, or its child's: the item itself keeps scale 1
    // in the list, so a label drawn at its size sits on a child.
    public void FindLabel() { label = GetComponent<UITextWidget>() ?? GetComponentInChildren<UITextWidget>(); }

    void Start() { if (label == null) FindLabel(); }

    // Grades 0 and 1 share the first colour; 5 and above take the fifth; a
    // negative grade keeps the colour.
    public static int ColourIndex(int grade)
    {
        if (grade < 0)
            return -1;
        return grade <= 1 ? 0 : Mathf.Min(grade, 5) - 1;
    }

    public void Setup(string valueText)
    {
        gameObject.SetActive(true);
        if (label == null)
            FindLabel();
        SkillData record = SharedInstance<SkillTable>.Instance().Find(valueText);
        value = PieceRead.ParseOr(valueText, 0);
        int grade = record != null ? record.GetGrade() : -1;
        int at = ColourIndex(grade);
        if (label != null && at >= 0 && at < gradeColours.Length)
            label.SetColor(gradeColours[at]);
        SkillFacts facts = SkillFacts.Find(valueText);
        PieceRead.SetText(label, facts != null ? facts.name : "");
    }

    public int GetValue() { return value; }

    public void OnClick()
    {
        Transform parent = transform.parent;
        UIChildCentering centring = parent != null ? parent.GetComponent<UIChildCentering>() : null;
        if (centring != null && centring.centredObject == gameObject)
            SendMessageUpwards(ProtocolNames.Strengthen.SelectMessage, value, SendMessageOptions.DontRequireReceiver);
    }

    public void OnPress(bool pressed)
    {
        if (pressed && owner != null)
            owner.EnableListDrag();
    }
}

// The evolve result popup: the card with its new evolution and the skill
// names. It stores the answer's evolution and skill in the session's card
// (never a value worked out from the card's own counts) and returns to the
// screen through its callback.
public class StrengthenResultPopup : MonoBehaviour
{
    public CardView cardView;
    public UITextWidget evolutionBeforeLabel;
    public UITextWidget evolutionAfterLabel;
    public UITextWidget levelBeforeLabel;
    public UITextWidget levelAfterLabel;
    public UITextWidget skillALabel;
    public UITextWidget skillBLabel;
    public GameObject flagObject;
    public CardData card;
    public string newEvolutionText;
    public string newSkillText;
    public bool isOperation;
    public ClosedCallback onClosed;

    public void ClearLabels()
    {
        foreach (UITextWidget l in new UITextWidget[] { evolutionBeforeLabel, evolutionAfterLabel, levelBeforeLabel, levelAfterLabel, skillALabel,
                                                        skillBLabel })
            PieceRead.SetText(l, "");
    }

    static string SkillText(string id)
    {
        if (id == ProtocolNames.Strengthen.EmptyFee)
            return TextTable.Instance().Get(ProtocolNames.Strengthen.NoSkillKey) ?? ProtocolNames.Strengthen.NoSkillKey;
        SkillFacts facts = SkillFacts.Find(id);
        return facts != null ? facts.name : "";
    }

    public void Show(string cardId, string evolutionText, string skillAText, string skillBText, bool operation, int messageFlag,
                     ClosedCallback closed)
    {
        newEvolutionText = evolutionText;
        newSkillText = skillBText;
        gameObject.SetActive(true);
        isOperation = operation;
        onClosed = closed;
        PieceRead.Show(flagObject, operation);
        card = CardPiece.FindOwned(cardId);
        if (card == null)
        {
            DebugConsole.LogTimed(ProtocolNames.Strengthen.MissingCard + cardId);
            return;
        }
        int evolution = Mathf.Min(PieceRead.ParseOr(evolutionText, 0), EvolveScreen.MaxEvolution);
        if (cardView != null)
            cardView.SetupWithEvolution(card.GetId(), card.GetLevel(), false, PieceRead.ParseOr(evolutionText, 0));
        PieceRead.SetText(skillALabel, SkillText(skillAText));
        PieceRead.SetText(skillBLabel, SkillText(skillBText));
        if (messageFlag == 1)
            StrengthenScreen.NoticeWith(ProtocolNames.Strengthen.ResultNoticeKey);
        int extra = OwnedItems.GetExtraCount(card) + (operation ? 1 : 0);
        UpdateOwnedCard(card, evolution, PieceRead.ParseOr(skillBText, 0), extra);
        ShowLevels(extra, PieceRead.ParseOr(evolutionText, 0));
    }

    // The session's copy of the card: evolution, extra skill, extra count.
    public static void UpdateOwnedCard(CardData card, int evolution, int skill, int extraCount)
    {
        RecordRead.SetInt(card.node, ProtocolNames.Cards.OwnedEvolution, evolution);
        RecordRead.SetInt(card.node, ProtocolNames.Cards.OwnedExtraSkill, skill);
        RecordRead.SetInt(card.node, ProtocolNames.Cards.OwnedExtraCount, extraCount);
    }

    void ShowLevels(int extra, int evolution)
    {
        int step = CardRules.levelStep, cap = CardRules.maxLevel;
        if (extra + step > cap)
        {
            PieceRead.SetText(levelBeforeLabel, ProtocolNames.Strengthen.LevelPrefix + PieceRead.Decimal(cap));
            PieceRead.SetText(levelAfterLabel, ProtocolNames.Strengthen.LevelPrefix + PieceRead.Decimal(cap));
            PieceRead.SetText(evolutionBeforeLabel, ProtocolNames.Strengthen.FullText);
            PieceRead.SetText(evolutionAfterLabel, ProtocolNames.Strengthen.FullText);
            return;
        }
        PieceRead.SetText(levelBeforeLabel, ProtocolNames.Strengthen.LevelPrefix + PieceRead.Decimal(evolution + step - 1));
        PieceRead.SetText(levelAfterLabel, ProtocolNames.Strengthen.LevelPrefix + PieceRead.Decimal(evolution + step));
        PieceRead.SetText(evolutionBeforeLabel, PieceRead.Decimal(evolution - 1));
        PieceRead.SetText(evolutionAfterLabel, newEvolutionText);
    }

    public void OpenDetails()
    {
        if (card != null)
            ScreenOpener.OpenWithMoreArgs(card.GetTemplateId(), card.GetLevel(), 0, PieceRead.ParseOr(newEvolutionText, 0),
                                          PieceRead.ParseOr(newSkillText, 0), OwnedItems.GetExtraCount(card), null, null, null, false);
    }

    // The card already holds the answer's values; nothing is undone here.
    public void Close()
    {
        ClosedCallback closed = onClosed;
        onClosed = null;
        if (closed != null)
            closed(isOperation);
        ScreenStack.Instance().Back(gameObject);
    }
}
