using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using R = ProtocolNames.Rewards;

// The player's achievements, thirty to a page, with three filter tabs and a
// first-visit hint. A page takes two answers: the definitions, then the
// player's progress on them.
public class AchievementScreen : MonoBehaviour
{
    public GameObject hintObject;
    public GameObject tabMarkA;
    public GameObject tabMarkB;
    public GameObject tabMarkC;
    public GameObject[] entryObjects;
    public GameObject entryPrefab;
    public UIChildLayout entryGrid;
    public UITextWidget countLabel;
    public GameTextLabel summaryLabel;
    public UITextWidget pageLabel;
    public GameObject listObject;
    public GameObject listPrefab;
    public Transform listParent;
    public Dictionary<string, JsonData> progressById = new Dictionary<string, JsonData>();
    public string pageCountText = "";
    public string totalCountText = "";
    public string doneCountText = "";
    public AchievementEntry[] entries;
    public int mode = 1;
    public int page = 1;
    public int pageRequests;

    static ScreenCallback s_LastPageNotice;
    static ScreenCallback s_FirstPageNotice;

    public void OnScreenOpen(ScreenOptions args) { OnScreenShown(args); }

    public void OnScreenShown(ScreenOptions args)
    {
        PlayerProfile profile = PlayerSession.Profile;
        if (hintObject != null)
            hintObject.SetActive(profile != null && profile.hintState == 0 && profile.GetHintFlag() == 1);
        progressById = new Dictionary<string, JsonData>();
        mode = 1;
        page = 1;
        if (args != null)
            args.animate = true;
        RequestPage();
    }

    public void RequestPage()
    {
        ++pageRequests;
        if (listObject != null)
            Destroy(listObject);
        listObject = listPrefab != null ? Instantiate(listPrefab) as GameObject : null;
        entryGrid = null;
        if (listObject != null)
        {
            listObject.transform.parent = listParent != null ? listParent : transform;
            listObject.transform.localScale = listPrefab.transform.localScale;
            listObject.transform.localPosition = listPrefab.transform.localPosition;
            entryGrid = listObject.transform.childCount > 0 ? listObject.transform.GetChild(0).GetComponent<UIChildLayout>() : null;
        }
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Page, page);
        form.AddField(ProtocolNames.Fields.Mode, mode);
        HttpRequester.Instance().Send(ProtocolNames.Paths.AchievementPage, form, OnPageAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnPageAnswer(Response answer)
    {
        if (this == null)
            return;
        if (!Response.Succeeded(answer))
        {
            ScreenStack.Instance().ShowTopOnly(gameObject);
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        JsonData data = answer.GetData();
        pageCountText = RecordRead.TextOrEmpty(data, R.PageCount);
        totalCountText = RecordRead.TextOrEmpty(data, R.AchieveCount);
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Page, 0);
        form.AddField(ProtocolNames.Fields.Mode, mode);
        HttpRequester.Instance().Send(ProtocolNames.Paths.AchievementProgress, form, OnProgressAnswer);
        JsonData list = data != null && data.HasKey(R.AchieveList) ? data.Find(R.AchieveList) : null;
        int n = list != null && list.IsArray() ? list.Count() : 0;
        entryObjects = new GameObject[n];
        entries = new AchievementEntry[n];
        for (int i = 0; i < n && entryGrid != null; ++i)
        {
            JsonData element = list.ItemAt(i);
            if (element == null || !element.IsObject())
                continue;
            entryObjects[i] = RewardGrid.Place(entryPrefab, entryGrid.transform, RecordRead.TextOrEmpty(element, R.AchieveId), Vector3.zero);
            entries[i] = entryObjects[i] != null ? entryObjects[i].GetComponent<AchievementEntry>() : null;
            if (entries[i] != null)
                entries[i].Init(element, this);
        }
        if (entryGrid != null)
            entryGrid.ArrangeChildren();
    }

    public void OnProgressAnswer(Response answer)
    {
        if (!ScreenStack.AnsweredOrBack(this, answer))
            return;
        JsonData data = answer.GetData();
        if (summaryLabel != null)
            summaryLabel.SetExtraArray(new[] { RecordRead.TextOrEmpty(data, R.SummaryMember) });
        doneCountText = RecordRead.TextOrEmpty(data, R.AchieveCount);
        if (countLabel != null)
            countLabel.SetText(doneCountText + R.Separator + totalCountText);
        if (pageLabel != null)
            pageLabel.SetText(RewardRules.Decimal(page) + R.Separator + pageCountText);
        progressById.Clear();
        JsonData list = data != null && data.HasKey(R.AchieveList) ? data.Find(R.AchieveList) : null;
        for (int i = 0; list != null && list.IsArray() && i < list.Count(); ++i)
        {
            JsonData record = list.ItemAt(i);
            string id = RecordRead.TextOrEmpty(record, R.AchieveId);
            int number;
            if (id.Length > 0 && RecordRead.TryParseInt(id, out number) && RewardRules.InPageWindow(number, page))
                progressById[id] = record;
        }
        for (int i = 0; entries != null && i < entries.Length; ++i)
        {
            if (entries[i] == null)
                continue;
            JsonData record;
            entries[i].ShowProgress(progressById.TryGetValue(entries[i].gameObject.name, out record) ? record : null);
        }
    }

    int PageCount()
    {
        int n;
        return RecordRead.TryParseInt(pageCountText, out n) ? n : 0;
    }

    public void NextPage()
    {
        if (page < PageCount())
        {
            ++page;
            RequestPage();
        }
        else
            ScreenStack.Instance().OpenOverlay(R.NoticePath, s_LastPageNotice ?? (s_LastPageNotice = ShowLastPageNotice));
    }

    public void PreviousPage()
    {
        if (page > 1)
        {
            --page;
            RequestPage();
        }
        else
            ScreenStack.Instance().OpenOverlay(R.NoticePath, s_FirstPageNotice ?? (s_FirstPageNotice = ShowFirstPageNotice));
    }

    public static void ShowLastPageNotice(GameObject panel) { Notice(panel, R.LastPageKey); }
    public static void ShowFirstPageNotice(GameObject panel) { Notice(panel, R.FirstPageKey); }

    static void Notice(GameObject popup, string key)
    {
        TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
        if (panel != null)
            panel.SetTexts(key, ProtocolNames.TextKeys.ButtonOk);
    }

    void Tab(int tabMode, GameObject mark)
    {
        int next = RewardRules.PressTab(mode, tabMode);
        GameObject[] marks = { tabMarkA, tabMarkB, tabMarkC };
        foreach (GameObject m in marks)
            if (m != null)
                m.SetActive(next != 1 && m == mark);
        mode = next;
        page = 1;
        RequestPage();
    }

    public void ToggleTabA() { Tab(4, tabMarkA); }

    public void ToggleTabB()
    {
        Tab(3, tabMarkB);
        PlayerProfile profile = PlayerSession.Profile;
        if (profile != null && profile.hintState == 0)
        {
            profile.hintState = -1;
            profile.changedFlag = 1;
            if (hintObject != null)
                hintObject.SetActive(false);
        }
    }

    public void ToggleTabC() { Tab(2, tabMarkC); }

    public void Close()
    {
        PlayerProfile profile = PlayerSession.Profile;
        if (profile != null && profile.hintState == -1)
        {
            PlayerSession.RequestFriendList();
            Messaging.Send(R.AchievementsClosed);
        }
        ScreenStack.Instance().Back(gameObject);
    }
}

// One achievement: its texts, picture, progress and claim button; a claim
// credits the reward, opens the reward popup and may turn the row into the
// next achievement of its chain.
public class AchievementEntry : MonoBehaviour
{
    public AchievementScreen screen;
    public UITextWidget titleLabel;
    public UITextureWidget icon;
    public UITextWidget descriptionLabel;
    public UIImageWidget buttonBackImage;
    public UIImageWidget frameImage;
    public GameTextLabel rewardLabel;
    public UITextWidget extraLabel;
    public UIImageWidget buttonTextImage;
    public string achievementId = "";
    public UITextWidget progressLabel;
    public string targetText = "";
    public int progress;
    public int buttonState;
    public bool claiming;
    public JsonData progressRecord;

    static Dictionary<string, int> s_Kinds;
    static readonly string[] s_Frames = { R.Frame0, R.Frame1, R.Frame2, R.Frame3 };
    static readonly string[,] s_Pairs = { { R.BelowBack, R.BelowCaption }, { R.ClaimableBack, R.ClaimableCaption }, { R.ClaimedBack, R.ClaimedCaption } };

    static Dictionary<string, int> Kinds()
    {
        if (s_Kinds == null)
        {
            s_Kinds = new Dictionary<string, int>(4);
            s_Kinds[R.KindA] = 0;
            s_Kinds[R.KindB] = 1;
            s_Kinds[R.KindC] = 2;
            s_Kinds[R.KindD] = 3;
        }
        return s_Kinds;
    }

    public void Init(JsonData record, AchievementScreen owner)
    {
        bool rtl = GameConfig.GetLocale() == GameConfig.RightToLeftLocale;
        achievementId = RecordRead.TextOrEmpty(record, R.AchieveId);
        screen = owner;
        if (titleLabel != null)
            titleLabel.SetText(RecordRead.TextOrEmpty(record, R.AchieveTitle));
        if (descriptionLabel != null)
            descriptionLabel.SetText(RecordRead.TextOrEmpty(record, R.AchieveDescription));
        if (rewardLabel != null)
        {
            rewardLabel.SetExtraArray(new[] { RecordRead.TextOrEmpty(record, R.AchieveReward) });
            if (rtl)
                rewardLabel.SetText(RtlShaper.Shape(rewardLabel.GetProcessedText(), true, false, false, 0));
        }
        int n;
        if (RecordRead.TryParseInt(achievementId, out n) && n >= 0)
            AssetLoader.Instance().LoadAsync(R.AchieveFolder + achievementId, IconApply(icon, R.AchieveFolder + achievementId));
        targetText = RecordRead.TextOrEmpty(record, R.AchieveTarget);
        if (progressLabel != null && targetText == R.FlagText)
            progressLabel.gameObject.SetActive(false);
        int frame;
        string kind = RecordRead.TextOrEmpty(record, R.AchieveKind);
        if (frameImage != null && kind.Length > 0 && Kinds().TryGetValue(kind, out frame))
            frameImage.SetImageName(s_Frames[frame]);
        if (extraLabel != null)
            extraLabel.SetText(RecordRead.TextOrEmpty(record, R.AchieveExtra));
    }

    void SetEffects(bool on)
    {
        Transform parent = buttonBackImage != null ? buttonBackImage.transform.parent : null;
        if (parent == null)
            return;
        foreach (Behaviour b in new Behaviour[] { parent.GetComponent<UIScaleTween>(), parent.GetComponent<UIColorTween>(),
                                                  parent.GetComponent<UIAlphaTween>() })
            if (b != null)
                b.enabled = on;
    }

    void ShowPair(int state)
    {
        buttonState = state;
        if (buttonBackImage != null)
            buttonBackImage.SetImageName(s_Pairs[state, 0]);
        if (buttonTextImage != null)
        {
            buttonTextImage.SetImageName(s_Pairs[state, 1]);
            buttonTextImage.SnapToPixels();
        }
        SetEffects(state == RewardRules.Claimable);
    }

    public void ShowProgress(JsonData record)
    {
        progressRecord = record;
        if (record == null)
        {
            if (progressLabel != null)
                progressLabel.SetText(R.NoProgress + targetText);
            ShowPair(RewardRules.BelowTarget);
            return;
        }
        string amount = RecordRead.TextOrEmpty(record, R.AchieveAmount);
        int value;
        progress = RecordRead.TryParseInt(amount, out value) ? value : 0;
        if (progressLabel != null)
            progressLabel.SetText(amount + R.Separator + targetText);
        ShowPair(RewardRules.ButtonState(progress, targetText, RecordRead.TextOrEmpty(record, R.AchieveClaimed)));
    }

    // Only a claimable row sends a claim, once until its answer.
    public void Claim()
    {
        if (buttonState != RewardRules.Claimable || claiming)
        {
            DebugConsole.Log(R.ClaimBusy + achievementId);
            return;
        }
        claiming = true;
        ScreenStack.Instance().CloseTop(gameObject);
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.TextType, 1);
        form.AddField(ProtocolNames.Fields.Id, achievementId);
        HttpRequester.Instance().Send(ProtocolNames.Paths.AchievementClaim, form, OnClaimAnswer);
    }

    public void OnClaimAnswer(Response answer)
    {
        if (this == null)
            return;
        claiming = false;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Response.Succeeded(answer))
            return;
        JsonData data = answer.GetData();
        string type = RecordRead.TextOrEmpty(data, ProtocolNames.Fields.TextType);
        int amount;
        if (!RecordRead.TryParseInt(RecordRead.TextOrEmpty(data, R.AchieveAmount), out amount))
            amount = 0;
        string member = RewardRules.CreditMember(type);
        PlayerProfile profile = PlayerSession.Profile;
        if (member != null)
        {
            if (profile != null)
                profile.Write(member, RewardRules.Add(profile.Read(member), amount));
            int shown = amount;
            ScreenStack.Instance().OpenAtDepth(R.RewardDialogPath, -1200, popup => {
                RewardDialog dialog = popup != null ? popup.GetComponentInChildren<RewardDialog>() : null;
                if (dialog != null)
                    dialog.SetText(R.AmountPrefix + RewardRules.Decimal(shown));
            });
        }
        else
            DebugConsole.Log(R.UnknownReward + type);
        JsonData next = data != null && data.HasKey(R.AchieveList) ? data.Find(R.AchieveList) : null;
        if (next != null && next.IsObject() && next.ToText() != R.NoSuccessor)
        {
            Init(next, screen);
            SetEffects(false);
            // The kept progress against the successor's target (the label
            // still showed the claimed one's target).
            if (progressLabel != null)
                progressLabel.SetText(RewardRules.Decimal(progress) + R.Separator + targetText);
            ShowPair(RewardRules.ButtonState(progress, targetText, RecordRead.TextOrEmpty(next, R.AchieveClaimed)));
        }
        else
            ShowPair(RewardRules.Claimed);
        if (buttonTextImage != null)
            buttonTextImage.SnapToPixels();
        PlayerSession.RequestFriendList();
    }

    public void OnIconLoaded(KorvaEngine.Object asset) { IconApply(icon, null)(asset); }

    // The entry's icon load: the texture on the icon widget taken when the
    // load starts; anything but a 2D texture leaves it without one.
    public static AssetCallback IconApply(UIWidget widget, string path)
    {
        return new TextureApply { widget = widget, path = path }.Callback();
    }

    public void OnPress(bool pressed) { DebugConsole.Log(R.PressLine + pressed); }

    internal void OnDrag() { }
}
