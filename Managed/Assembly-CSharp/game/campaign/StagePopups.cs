using System;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using C = ProtocolNames.Campaign;

// What the stage popups share: the stage and the screen that opened them.
public abstract class StagePopupBase : MonoBehaviour
{
    public string stageId;
    public ChapterMapScreen owner;

    public virtual void OnGuideBlock(GuideBlockFlag flag) { }

    public abstract void Show(ChapterMapScreen screen, string id);

    public void Close()
    {
        if (owner != null)
            owner.CloseStagePopup();
    }

    // The stage picture: prefix, code, separator, number + 1.
    public static string PictureName(StageRecord stage)
    {
        return C.StageImagePrefix + stage.code + C.PartSeparator + CampaignRead.Decimal(stage.number + 1);
    }

    protected static MultipartForm CodeForm(string code)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Common, 1);
        form.AddField(C.StageCodeField, code ?? "");
        return form;
    }

    protected static void OpenPrice(string key, int price, ChoiceCallback confirm)
    {
        ScreenStack.Instance().OpenOverlay(C.PriceOverlay, opened => {
            LabelHolder holder = opened != null ? opened.GetComponent<LabelHolder>() : null;
            if (holder == null)
                return;
            holder.SetResultCallback(confirm);
            holder.SetTextAndArray(key, new[] { CampaignRead.Decimal(price) });
        });
    }
}

// The popup of a maze stage, whose state lives on the server: the current
// floor or the entry offer, free and paid attempts, multi-run attempts, and
// the way into the maze floor screen.
public class AttemptStagePopup : StagePopupBase
{
    public UIImageWidget stageImage;
    public Component freeButton;
    public Component imageHost;
    public Component countPanel;
    public GameTextLabel statusLabel;
    public UIImageWidget actionImage;
    public JsonData state;
    public UITextWidget noteLabel;
    public string stageName;
    public int multiRunCost;

    static ScreenCallback s_EntryOverlay;
    static ScreenCallback s_NoPayOverlay;
    // Told of every maze floor the popup asks for: the screen's path, the
    // stage and the floor (for the tests; the maze screen is another's).
    public static Action<string, string, int> floorRequested;

    public void Start()
    {
        foreach (UITextWidget w in GetComponentsInChildren<UITextWidget>())
        {
            UIFontAsset font = w.Font;
            if (font != null && font.name == ProtocolNames.Objects.SnapFont)
                w.SnapToPixels();
        }
        if (noteLabel != null)
        {
            noteLabel.SetText(TextTable.Instance().Get(ProtocolNames.TextKeys.StageNote) ?? "");
            noteLabel.gameObject.SetActive(true);
            if (GameConfig.GetLocale() == C.NoteHiddenLocale)
                noteLabel.gameObject.SetActive(false);
        }
    }

    public override void Show(ChapterMapScreen screen, string id)
    {
        owner = screen;
        stageId = id;
        StageRecord stage = CampaignTables.Instance().FindStage(id);
        if (stage != null && stageImage != null)
        {
            stageImage.SetImageName(PictureName(stage));
            stageImage.SnapToPixels();
        }
        stageName = stage != null ? stage.name : id;
        if (imageHost != null && actionImage == null)
            actionImage = imageHost.GetComponent<UIImageWidget>();
        if (owner != null)
            ScreenStack.Instance().CloseTop(owner.gameObject);
        RequestState();
        if (countPanel != null)
            countPanel.gameObject.SetActive(false);
    }

    string StageCode()
    {
        StageRecord stage = CampaignTables.Instance().FindStage(stageId);
        return stage != null ? stage.code : "";
    }

    string ChapterCode() { return owner != null ? owner.GetCurrentChapterId() : ""; }

    public void RequestState() { HttpRequester.Instance().Send(ProtocolNames.Paths.StageState, CodeForm(StageCode()), OnStateAnswer); }

    public override void OnGuideBlock(GuideBlockFlag flag)
    {
        if (flag != null)
            flag.Set();
        RequestState();
    }

    int StateInt(string member) { return CampaignRead.Int(state, member, 0); }

    public void OnStateAnswer(Response response)
    {
        if (owner != null)
            ScreenStack.Instance().ShowTopOnly(owner.gameObject);
        if (this == null)
            return;
        if (response == null || !response.IsSuccess() || response.GetData() == null)
        {
            Close();
            return;
        }
        DebugConsole.Log(C.StateLine + response.ToText().Length);
        state = response.GetData();
        if (countPanel != null)
            countPanel.gameObject.SetActive(CampaignSession.Get(C.CountValueMember) > 0);
        multiRunCost = StateInt(C.MultiRunPrice);
        int floor = StateInt(ProtocolNames.Fields.Floor);
        if (StateInt(C.EntryFlag) == 1)
        {
            if (statusLabel != null)
                statusLabel.SetTextKey(C.EntryKey);
            if (actionImage != null)
                actionImage.SetImageName(C.EntryImage);
            if (freeButton != null)
                freeButton.gameObject.SetActive(StateInt(C.FreeCount) > 0);
        }
        else
        {
            if (freeButton != null)
                freeButton.gameObject.SetActive(false);
            if (statusLabel != null)
            {
                statusLabel.gameObject.SetActive(true);
                statusLabel.SetTextKey(C.FloorKey);
                statusLabel.SetExtraArray(new[] { CampaignRead.Decimal(floor) });
            }
            if (actionImage != null)
                actionImage.SetImageName(C.FloorImage);
        }
        GameFlow.Instance().RunStep(15);
    }

    public void OnStateButton()
    {
        if (state == null)
            return;
        if (StateInt(C.EntryFlag) == 1)
        {
            if (s_EntryOverlay == null)
                s_EntryOverlay = opened => {
                    if (opened != null)
                        opened.SendMessage(C.OverlayMessage, C.EntryArgument, SendMessageOptions.DontRequireReceiver);
                };
            ScreenStack.Instance().OpenOverlay(C.AttemptOverlay, s_EntryOverlay);
            return;
        }
        string key = stageId;
        int floor = StateInt(ProtocolNames.Fields.Floor);
        ScreenStack.Instance().OpenWithCallback(ProtocolNames.Maze.FloorScreenPath, opened => {
            MazeFloorPanel panel = opened != null ? opened.GetComponentInChildren<MazeFloorPanel>() : null;
            if (panel != null && floorRequested != null)
                floorRequested(ProtocolNames.Maze.FloorScreenPath, key, floor);
            if (panel != null)
                panel.RequestFloor(key, floor);
            else
                Debug.LogWarning(C.NoFloorPanel);
        });
    }

    void SendAttempt()
    {
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.StageAttempt, CodeForm(ChapterCode()), OnAttemptAnswer);
    }

    public void OnAttemptButton()
    {
        if (state == null)
            return;
        if (StateInt(C.FreeCount) >= 1)
            SendAttempt();
        else if (StateInt(C.PayAllowed) > 0)
            OpenPrice(ProtocolNames.TextKeys.StageAttempt, StateInt(C.AttemptPrice), ConfirmAttempt);
        else
        {
            if (s_NoPayOverlay == null)
                s_NoPayOverlay = opened => {
                    TwoLabelPanel panel = opened != null ? opened.GetComponent<TwoLabelPanel>() : null;
                    if (panel != null)
                        panel.SetTexts(C.NoPayKeyA, C.NoPayKeyB);
                };
            ScreenStack.Instance().OpenOverlay(C.NoticeOverlay, s_NoPayOverlay);
        }
    }

    public void ConfirmAttempt(int choice)
    {
        if (choice == 1)
            SendAttempt();
    }

    public void OnAttemptAnswer(Response response)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (this == null || response == null || !response.IsSuccess())
            return;
        string name = stageName;
        ScreenStack.Instance().OpenOverlay(C.AttemptOverlay, opened => {
            if (opened == null)
                return;
            opened.SendMessage(C.OverlayMessage, C.AttemptArgument, SendMessageOptions.DontRequireReceiver);
            opened.SendMessage(C.OverlayArgsMessage, new[] { name }, SendMessageOptions.DontRequireReceiver);
        });
        // The gems the attempt cost are the server's answer, not a local
        // subtraction of the shown price.
        CampaignSession.TakeBalances(response.GetData());
        ScreenStack.Instance().CloseTop(gameObject);
        RequestState();
    }

    public void OnMultiRunButton()
    {
        if (multiRunCost <= 0)
            ConfirmMultiRun(1);
        else
            OpenPrice(C.MultiRunKey, multiRunCost, ConfirmMultiRun);
    }

    public void ConfirmMultiRun(int choice)
    {
        if (choice != 1)
            return;
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.StageMultiRun, CodeForm(ChapterCode()), OnMultiRunAnswer);
    }

    public void OnMultiRunAnswer(Response response)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (this == null || response == null || !response.IsSuccess() || response.GetData() == null)
            return;
        JsonData data = response.GetData();
        DebugConsole.Log(C.MultiRunLine + response.ToText().Length);
        CampaignSession.TakeProfileValues(data.Find(C.PlayerMember));
        CampaignSession.TakeBalances(data);
        PlayerSession.Instance().RequestPlayer();
        CampaignResult run = new CampaignResult { stage = CampaignTables.Instance().FindStage(stageId) };
        int coins, exp;
        List<string> items, pairs;
        run.featuredCard = ReadRuns(CampaignRead.Array(data, C.RunList), out coins, out exp, out items, out pairs);
        NoticeQueue.Push(CampaignRewards.SummaryNotice(coins, exp));
        CampaignRewards.PushGroups(items, C.ItemNoticePrefix, C.ItemSeparator);
        CampaignRewards.PushGroups(pairs, C.PairNoticePrefix, C.PartSeparator);
        NoticeQueue.Show(choice => ShowFeatured(run));
        RequestState();
    }

    // Sums a multi-run answer's runs: experience and coins, the card ids of
    // the items (the second part's card when its flag is 1, every card of
    // the reward part) and the reward pairs; gives the featured card.
    public static CardInfo ReadRuns(JsonData runs, out int coins, out int exp, out List<string> items, out List<string> pairs)
    {
        coins = 0;
        exp = 0;
        items = new List<string>();
        pairs = new List<string>();
        CardInfo featured = null;
        for (int i = 0, n = runs != null ? runs.Count() : 0; i < n; ++i)
        {
            JsonData run = runs.ItemAt(i);
            JsonData reward = run != null && run.IsObject() ? run.Find(C.RunReward) : null;
            JsonData second = run != null && run.IsObject() ? run.Find(C.RunSecond) : null;
            exp += CampaignRead.Int(reward, C.ExpItem, 0);
            coins += CampaignRead.Int(reward, C.CoinsItem, 0);
            if (CampaignRead.Int(second, C.RunFlag, 0) == 1)
            {
                string card = CampaignRead.Text(second, C.RunCard);
                if (!string.IsNullOrEmpty(card))
                {
                    items.Add(card);
                    featured = CampaignRewards.Feature(card, featured);
                }
                coins += CampaignRead.Int(second, C.CoinsItem, 0);
            }
            JsonData cards = CampaignRead.Array(reward, C.RunCards);
            for (int c = 0, m = cards != null ? cards.Count() : 0; c < m; ++c)
            {
                string card = cards.ItemAt(c) != null ? cards.ItemAt(c).ToText() : null;
                if (string.IsNullOrEmpty(card))
                    continue;
                items.Add(card);
                featured = CampaignRewards.Feature(card, featured);
            }
            JsonData pair = CampaignRead.Array(reward, C.RunPair);
            if (pair != null && pair.Count() >= 2 && pair.ItemAt(0) != null && pair.ItemAt(1) != null)
                pairs.Add(pair.ItemAt(0).ToText() + C.ItemSeparator + pair.ItemAt(1).ToText());
        }
        return featured;
    }

    internal static void ShowFeatured(CampaignResult run)
    {
        if (run == null || run.featuredCard == null)
            return;
        ShowFeaturedCard(run.featuredCard.GetKey());
    }

    // The featured-card screen over the rest, handed the card by its key
    // once it is open.
    internal static void ShowFeaturedCard(string key)
    {
        ScreenStack.Instance().OpenAtDepth(C.FeaturedCardScreen, -1200, opened => {
            if (opened != null)
                opened.SendMessage(C.FeaturedCardMessage, key, SendMessageOptions.DontRequireReceiver);
        });
    }
}

// The popup of an ordinary stage: its picture, the stars earned so far, the
// next attempt's energy cost and one reward item per star step; it starts
// the battle, runs the stage on the server once or several times, and opens
// the stage's opponent list.
public class StagePopup : StagePopupBase
{
    public CenteredRow rewardRow;
    public UIImageWidget stageImage;
    public UITextWidget costText;
    public Component nextStarMark;
    public Component earnedMark;
    public Component specialMark;
    public GameObject starPrefab;
    public List<StageRewardItem> itemViews = new List<StageRewardItem>();
    public int stars;

    // The energy cost shown: the next step's cost, or the last step's repeat
    // cost once every step is earned (0 for a stage without steps).
    public static int ShownCost(StageRecord stage, int stars)
    {
        if (stage == null || stage.StarCount() == 0)
            return 0;
        return stars < stage.StarCount() ? stage.Entry(Math.Max(0, stars)).cost : stage.Entry(stage.StarCount() - 1).repeatCost;
    }

    public override void Show(ChapterMapScreen screen, string id)
    {
        owner = screen;
        stageId = id;
        StageRecord stage = CampaignTables.Instance().FindStage(id);
        ProgressStore progress = CampaignSession.Progress();
        StageProgress sp = progress != null ? progress.FindStage(id) : null;
        if (stage != null && stageImage != null)
        {
            stageImage.SetImageName(PictureName(stage));
            stageImage.SnapToPixels();
        }
        stars = sp != null ? sp.GetStars() : 0;
        int steps = stage != null ? stage.StarCount() : 0;
        if (costText != null)
            costText.SetText(CampaignRead.Decimal(ShownCost(stage, stars)));
        if (stars >= steps && nextStarMark != null)
        {
            Destroy(nextStarMark.gameObject);
            nextStarMark = null;
        }
        if (stars == 0 && earnedMark != null)
        {
            Destroy(earnedMark.gameObject);
            earnedMark = null;
        }
        for (int i = 0; i < stars && starPrefab != null && rewardRow != null; ++i)
        {
            GameObject star = Instantiate(starPrefab) as GameObject;
            if (star == null)
                continue;
            star.transform.parent = rewardRow.transform;
            star.transform.localPosition = Vector3.zero;
            star.transform.localScale = new Vector3(32f, 32f, 1f);
            UIWidget w = star.GetComponent<UIWidget>();
            if (w != null)
                w.SnapToPixels();
            star.name = C.PopupStarName;
        }
        if (rewardRow != null)
        {
            rewardRow.Recenter();
            rewardRow.transform.localPosition += new Vector3(-350f, 42f, 0f);
        }
        // Item views are matched to the steps there are: a view past the
        // stage's last step is hidden, not read.
        for (int i = 0; i < itemViews.Count; ++i)
        {
            StageRewardItem view = itemViews[i];
            if (view == null)
                continue;
            view.SetIndex(i);
            if (stage == null || i >= steps)
                view.gameObject.SetActive(false);
            else
                view.Show(stage, stars);
        }
        GameFlow.Instance().RunStep(4);
        if (specialMark != null)
        {
            specialMark.gameObject.SetActive(false);
            DebugConsole.Log(C.SpecialLine + (progress != null ? progress.flag : 0));
            if (stars == 3 && progress != null && progress.flag == 1 && CampaignSession.Get(C.CountValueMember) >= 1)
                specialMark.gameObject.SetActive(true);
        }
    }

    static string WarnedKey() { return CampaignSession.UserId() + C.WarnedGradeSuffix; }

    public void OnStartButton()
    {
        if (GameObject.Find(C.TapHookObjectA) != null && stageId == C.TapHookStageA)
            RequestBuilder.Instance().BuildSessionBody(C.StartHookText);
        int warned = PlayerPrefs.GetInt(WarnedKey(), 0);
        // The grade limit of the player's limit record (0 without one).
        LimitRecord record = PlayerSession.Instance().FindPlayerLimit();
        int limit = record != null ? record.GetGradeLimit() : 0;
        if (warned < limit)
        {
            warned = limit;
            PlayerPrefs.SetInt(WarnedKey(), limit);
            PlayerPrefs.Save();
        }
        if (warned < CampaignSession.highestGrade && limit < CampaignSession.highestGrade)
        {
            ScreenStack.Instance().OpenOverlay(C.WarningOverlay, opened => {
                LabelHolder holder = opened != null ? opened.GetComponent<LabelHolder>() : null;
                if (holder == null)
                    return;
                holder.SetTextKey(ProtocolNames.TextKeys.StageLimit);
                holder.SetResultCallback(OnLimitWarningAnswer);
            });
            return;
        }
        if (owner != null)
            owner.StartStageBattle(stageId);
    }

    public void OnLimitWarningAnswer(int choice)
    {
        if (choice == 1)
        {
            // No lineup screen opens the collection here to ask for its
            // list: it is told to show the player's cards, else it stayed
            // empty behind its waiting overlay.
            ScreenStack.Instance().OpenWithCallback(ProtocolNames.Cards.CollectionScreenPath, CollectionScreen.BrowseOpened);
            return;
        }
        PlayerPrefs.SetInt(WarnedKey(), CampaignSession.highestGrade);
        PlayerPrefs.Save();
        if (owner != null)
            owner.StartStageBattle(stageId);
    }

    void SendRun(bool many)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Common, 1);
        form.AddField(C.StageIdField, stageId ?? "");
        if (many)
            form.AddField(C.RunModeField, 1);
        HttpRequester.Instance().Send(ProtocolNames.Paths.StageRun, form, OnRunAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnRunOnceButton() { SendRun(false); }

    public void OnRunManyButton() { SendRun(true); }

    public void OnOpponentButton()
    {
        string id = stageId;
        int mode = stars;
        ScreenStack.Instance().OpenWithCallback(C.OpponentScreenPath, opened => {
            StageOpponentListScreen list = opened != null ? opened.GetComponent<StageOpponentListScreen>() : null;
            if (list != null)
                list.Request(id, mode);
        });
    }

    public void OnRunAnswer(Response response)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (this == null || response == null || !response.IsSuccess() || response.GetData() == null)
            return;
        JsonData data = response.GetData();
        DebugConsole.Log(C.RunLine + response.ToText().Length);
        if (data.HasKey(C.FollowUpMember))
            ScreenStack.Instance().Open(C.FollowUpScreen);
        else if (data.HasKey(C.RecordMember))
        {
            ResultHolder.Instance().value = CampaignRead.Int(data.Find(C.RecordMember), C.RecordCount, 0);
            ScreenStack.Instance().Open(C.RecordScreen);
        }
        if (BattleSession.Level() < CampaignRead.Int(data, ProtocolNames.Player.Level, 0))
            PlayerSession.Instance().RequestPlayer();
        CampaignSession.TakeProfileValues(data);
        CampaignResult run = new CampaignResult { stage = CampaignTables.Instance().FindStage(stageId) };
        List<string> notices;
        int coins, exp;
        run.featuredCard = ReadRunItems(CampaignRead.Array(data, C.ItemList), CampaignRead.Int(data, C.RunModeField, 0) == 1, out coins, out exp, out notices);
        foreach (string n in notices)
            NoticeQueue.Push(n);
        NoticeQueue.Show(choice => AttemptStagePopup.ShowFeatured(run));
    }

    // The notices of a run answer's item list: the summary first, then (one
    // run) each other item as its own notice, or (several runs) the cards and
    // the pairs in groups of six. Coins and experience are summed for the
    // summary; the coin balance itself is the answer's.
    public static CardInfo ReadRunItems(JsonData list, bool many, out int coins, out int exp, out List<string> notices)
    {
        coins = 0;
        exp = 0;
        notices = new List<string>();
        CardInfo featured = null;
        List<string> others = new List<string>(), items = new List<string>(), pairs = new List<string>();
        if (!many)
        {
            int fallback;
            CampaignRead.TryInt(C.RunDefaultAmount, out fallback);
            coins = fallback;
            exp = fallback;
        }
        for (int i = 0, n = list != null ? list.Count() : 0; i < n; ++i)
        {
            string item = list.ItemAt(i) != null ? list.ItemAt(i).ToText() ?? "" : "";
            int value;
            if (item.StartsWith(C.CoinsItem, StringComparison.Ordinal))
            {
                value = CampaignRewards.ItemNumber(item);
                coins = many ? coins + value : value;
            }
            else if (item.StartsWith(C.ExpItem, StringComparison.Ordinal))
            {
                value = CampaignRewards.ItemNumber(item);
                exp = many ? exp + value : value;
            }
            else if (many && item.StartsWith(C.CardPrefix, StringComparison.Ordinal))
            {
                if (item.StartsWith(C.CardPairPrefix, StringComparison.Ordinal))
                    pairs.Add(CampaignRewards.Part(item, 1) + C.ItemSeparator + CampaignRewards.Part(item, 2));
                else
                {
                    string id = CampaignRewards.Part(item, 1);
                    items.Add(id);
                    featured = CampaignRewards.Feature(id, featured);
                }
            }
            else if (!many)
            {
                if (item.StartsWith(C.CardPrefix, StringComparison.Ordinal) && !item.StartsWith(C.CardPairPrefix, StringComparison.Ordinal))
                {
                    string id = CampaignRewards.Part(item, 1);
                    featured = CampaignRewards.Feature(id, featured);
                    others.Add(C.CardNotice + id);
                }
                else
                    others.Add(item);
            }
        }
        notices.Add(CampaignRewards.SummaryNotice(coins, exp));
        notices.AddRange(others);
        notices.AddRange(CampaignRewards.Groups(items, C.ItemNoticePrefix, C.ItemSeparator));
        notices.AddRange(CampaignRewards.Groups(pairs, C.PairNoticePrefix, C.PartSeparator));
        return featured;
    }
}

// One star step's view in the stage popup.
public class StageRewardItem : MonoBehaviour
{
    public UIImageWidget stepImage;
    public Component earnedPart;
    public Component rewardPart;
    public UITextWidget rewardText;
    public int index;

    public void SetIndex(int i) { index = i; }

    public void Show(StageRecord stage, int stars)
    {
        StageRewardEntry e = stage != null ? stage.Entry(index) : null;
        if (e == null)
        {
            gameObject.SetActive(false);
            return;
        }
        if ((!e.hasReward || index < stars) && rewardPart != null)
        {
            Destroy(rewardPart.gameObject);
            rewardPart = null;
        }
        if (index >= stars && earnedPart != null)
        {
            Destroy(earnedPart.gameObject);
            earnedPart = null;
        }
        if (index > stars && stepImage != null)
            stepImage.SetImageName(C.LaterStepImage);
        Collider own = GetComponent<Collider>();
        if (own != null)
            own.enabled = index == stars;
        if (rewardText != null)
        {
            // The kit's reward texts are text keys of the locale table; a
            // text the table lacks is shown as it stands.
            rewardText.SetText(TextTable.Instance().Get(e.rewardText) ?? e.rewardText);
            DebugConsole.Log(e.rewardText + C.ItemLogSeparator + rewardText.Text);
        }
    }
}
