using System;
using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using C = ProtocolNames.Campaign;

// What the notices of a campaign battle's result hand on when they close.
public class CampaignResult
{
    public StageRecord stage;
    public ChapterRecord chapter;
    public CardInfo featuredCard;
    public JsonData result;
    public bool newStage;
    public bool newChapter;
}

// The campaign screen: one button per chapter, the selected chapter's page
// of stage nodes, its banner, star count and completion figure. A stage tap
// plays the stage's dialogue, then opens a stage popup or starts the battle;
// the battle's result comes back to OnBattleFinished.
public class ChapterMapScreen : MonoBehaviour
{
    public Component buttonGrid;
    public GameObject chapterButtonPrefab;
    public GameObject stagePagePrefab;
    public GameObject stagePopupPrefab;
    public GameObject specialStagePopupPrefab;
    public UITextureWidget backgroundWidget;
    public UIImageWidget bannerImage;
    public UITextWidget starsText;
    public UITextWidget percentText;
    public Component completeMark;
    public string currentChapterId;
    public string currentStageId;
    public ChapterButton[] chapterButtons = new ChapterButton[0];
    public StagePage stagePage;
    public StagePopupBase stagePopup;
    public GuideBlockFlag guideBlock;
    public int selectedButtonIndex = -1;
    public bool started;
    // Set while the map waits for the progress store it opened without.
    public bool awaitingProgress;
    // The last result applied, for the notices' completion callback.
    public CampaignResult lastResult;
    // Set from a battle's start until its finish callback came back.
    public bool battlePending;

    static ScreenCallback s_OverlayOpened;

    public ChapterMapScreen() { guideBlock = new GuideBlockFlag(); }

    static CampaignTables Tables() { return CampaignTables.Instance(); }

    public void Start()
    {
        started = true;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        // The campaign's progress store is loaded by this screen's own
        // requests: a map opened before any of them (from home, on a first
        // run) asks for it and shows its chapters once it is in.
        if (CampaignSession.Progress() == null)
        {
            awaitingProgress = true;
            CampaignSession.RequestProgress();
            return;
        }
        ShowChapters();
    }

    // The progress answer's broadcast: a map still waiting for its store
    // shows its chapters, or goes back when the answer brought none.
    public void OnCampaignProgress(Response answer)
    {
        if (!awaitingProgress)
            return;
        awaitingProgress = false;
        if (CampaignSession.Progress() == null)
        {
            Debug.LogWarning(C.NoProgressLine);
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        ShowChapters();
    }

    void ShowChapters()
    {
        ProgressStore progress = CampaignSession.Progress();
        string lastOpen = "";
        for (int i = 0; i < chapterButtons.Length && i < Tables().Count(); ++i)
        {
            ChapterRecord chapter = Tables().chapters[i];
            if (chapterButtons[i] == null)
                continue;
            chapterButtons[i].SetChapterId(chapter.id);
            ChapterProgress cp = progress.FindChapter(chapter.id);
            if (cp != null && cp.IsOpen())
            {
                chapterButtons[i].Enable(this);
                lastOpen = chapter.id;
            }
        }
        CampaignSession.lastOpenChapter = lastOpen;
        string id = currentChapterId;
        if (string.IsNullOrEmpty(id) && PlayerPrefs.HasKey(C.ChapterPrefsKey))
            id = PlayerPrefs.GetString(C.ChapterPrefsKey);
        ChapterRecord known = Tables().FindChapter(id);
        if (!string.IsNullOrEmpty(id))
        {
            int number;
            CampaignSession.currentChapterNumber = known != null && CampaignRead.TryInt(id, out number) ? number : 0;
        }
        ChapterProgress kp = known != null ? progress.FindChapter(known.id) : null;
        currentChapterId = null;
        if (known != null && kp != null && kp.IsOpen())
            SelectChapter(known.id);
        else if (Tables().Count() > 0)
            SelectChapter(Tables().chapters[0].id);
        GameFlow.Instance().RunStep(3);
    }

    public void BuildChapterButtons(GuideBlockFlag flag)
    {
        PlayerProfile profile = PlayerSession.Profile;
        int count = profile != null ? profile.GetChapterCount() : 0;
        if (count == 0)
            count = Tables().Count();
        chapterButtons = new ChapterButton[count];
        for (int i = 0; i < count; ++i)
        {
            GameObject made = Instantiate(chapterButtonPrefab) as GameObject;
            if (made == null)
                continue;
            made.transform.parent = buttonGrid != null ? buttonGrid.transform : transform;
            made.transform.localPosition = Vector3.zero;
            made.transform.localScale = Vector3.one;
            made.name = chapterButtonPrefab.name + (i + 1).ToString(C.ButtonNumberFormat, System.Globalization.CultureInfo.InvariantCulture);
            chapterButtons[i] = made.GetComponent<ChapterButton>();
            if (chapterButtons[i] != null)
                chapterButtons[i].SetChapterId(CampaignRead.Decimal(i + 1));
        }
        UIChildLayout layout = buttonGrid != null ? buttonGrid.GetComponent<UIChildLayout>() : null;
        if (layout != null)
            layout.ArrangeChildren();
        CampaignSession.RequestProgress();
        if (flag != null)
            flag.Set();
    }

    public void RefreshPlayer()
    {
        CampaignSession.RequestProgress();
        PlayerSession.Instance().RequestPlayer();
    }

    // The map taken away under a battle it started that never came back to
    // it (the stack taken back to home while the battle was up): the world
    // has paid the battle out all the same, so the stage's
    // progress and the player record are asked for again: home's bar then
    // shows the coins, gems, energy and level the world holds, and the map
    // the stage's stars when it opens again.
    void OnDestroy()
    {
        ReleaseGuides();
        if (!battlePending)
            return;
        battlePending = false;
        // Only for a player still logged in: a map that goes with its
        // scene (a log-out, the game's restart) opens no session.
        PlayerSession session = PlayerSession.Existing();
        if (session != null && session.GetPlayer() != null)
            RefreshPlayer();
    }

    public void LogCode(int code) { DebugConsole.Log(C.LogCodeLine + code); }

    public void Nothing() { }

    public string GetCurrentChapterId() { return currentChapterId; }

    // The completion figure: the fixed text and the mark when the chapter
    // counts as complete; otherwise stars × scale ÷ total, 0 for a chapter
    // without stars (no division by zero).
    public static string CompletionText(ChapterRecord chapter, ChapterProgress progress, out bool complete)
    {
        complete = progress != null && progress.AnyComplete();
        if (complete)
            return C.CompleteText;
        int total = chapter != null ? chapter.starTotal : 0;
        if (total <= 0)
            return "0";
        long stars = progress != null ? progress.TotalStars() : 0;
        return CampaignRead.Decimal((int)(stars * chapter.scale / total));
    }

    public const string FiguresLine = "ChapterMapScreen: the chapter's stars shown: ";

    void ShowFigures(ChapterRecord chapter, ChapterProgress progress)
    {
        string stars = CampaignRead.Decimal(progress != null ? progress.TotalStars() : 0) + C.StarsSeparator +
                       CampaignRead.Decimal(chapter != null ? chapter.starTotal : 0);
        Debug.Log(FiguresLine + (chapter != null ? chapter.id : "") + " " + stars);
        if (starsText != null)
            starsText.SetText(stars);
        bool complete;
        string figure = CompletionText(chapter, progress, out complete);
        if (percentText != null)
            percentText.SetText(figure);
        if (completeMark != null)
            completeMark.gameObject.SetActive(complete);
    }

    public void SelectChapter(string id)
    {
        if (id == currentChapterId)
            return;
        if (stagePage != null)
            Destroy(stagePage.gameObject);
        stagePage = null;
        currentChapterId = id;
        PlayerPrefs.SetString(C.ChapterPrefsKey, id ?? "");
        PlayerPrefs.Save();
        ChapterRecord chapter = Tables().FindChapter(id);
        ProgressStore progress = CampaignSession.Progress();
        ChapterProgress cp = progress != null ? progress.FindChapter(id) : null;
        if (bannerImage != null)
        {
            bannerImage.SetImageName(C.BannerPrefix + id);
            bannerImage.SnapToPixels();
        }
        ShowFigures(chapter, cp);
        AssetLoader.Instance().LoadAsync(C.BackgroundPrefix + id, OnBackgroundLoaded);
        if (stagePagePrefab != null)
        {
            GameObject made = Instantiate(stagePagePrefab) as GameObject;
            if (made != null)
            {
                made.transform.parent = transform;
                made.transform.localPosition = Vector3.zero;
                made.transform.localScale = Vector3.one;
                made.name = C.PagePrefix + id;
                stagePage = made.GetComponent<StagePage>();
                if (stagePage != null)
                    stagePage.Show(this);
            }
        }
        if (selectedButtonIndex >= 0 && selectedButtonIndex < chapterButtons.Length && chapterButtons[selectedButtonIndex] != null)
            chapterButtons[selectedButtonIndex].SetSelected(false);
        selectedButtonIndex = chapter != null ? chapter.index : -1;
        if (selectedButtonIndex >= 0 && selectedButtonIndex < chapterButtons.Length && chapterButtons[selectedButtonIndex] != null)
            chapterButtons[selectedButtonIndex].SetSelected(true);
    }

    public void OnBackgroundLoaded(KorvaEngine.Object asset)
    {
        if (backgroundWidget != null)
            backgroundWidget.SetTexture(asset as Texture);
    }

    static string SeenKey() { return CampaignSession.UserId() + C.SeenStageSuffix; }

    public void OnStageTapped(string stageId)
    {
        if (stagePopup != null)
            return;
        StageRecord stage = Tables().FindStage(stageId);
        ProgressStore progress = CampaignSession.Progress();
        StageProgress sp = progress != null ? progress.FindStage(stageId) : null;
        int lastSeen = PlayerPrefs.GetInt(SeenKey(), 0);
        int number;
        CampaignRead.TryInt(stageId, out number);
        if (stage != null && sp == null && stage.HasDialogue() && number > lastSeen)
            MarqueeQueue.Load(stage.dialogue);
        MarqueeQueue.ShowNext(choice => AfterDialogue(stageId, number, lastSeen));
    }

    internal void AfterDialogue(string stageId, int number, int lastSeen)
    {
        if (this == null)
            return;
        if (number > lastSeen)
        {
            PlayerPrefs.SetInt(SeenKey(), number);
            PlayerPrefs.Save();
        }
        StageRecord stage = Tables().FindStage(stageId);
        ProgressStore progress = CampaignSession.Progress();
        StageProgress sp = progress != null ? progress.FindStage(stageId) : null;
        if (sp != null && sp.IsComplete())
        {
            StartStageBattleRepeat(stageId);
            return;
        }
        GameObject prefab = stagePopupPrefab;
        if (stage != null && stage.kind == 3)
        {
            prefab = specialStagePopupPrefab;
            if (stage.code == C.TapHookStageB)
                GameFlow.Instance().RunStepWithTarget(27, guideBlock);
        }
        if (guideBlock.Get() || prefab == null)
            return;
        GameObject made = Instantiate(prefab) as GameObject;
        if (made == null)
            return;
        made.transform.parent = transform;
        made.transform.localPosition = Vector3.zero;
        made.transform.localScale = Vector3.one;
        stagePopup = made.GetComponent<StagePopupBase>();
        if (stagePopup != null)
            stagePopup.Show(this, stageId);
    }

    public void StartStageBattle(string stageId) { StartBattle(stageId, false); }

    internal void StartStageBattleRepeat(string stageId) { StartBattle(stageId, true); }

    void StartBattle(string stageId, bool repeat)
    {
        CloseStagePopup();
        currentStageId = stageId;
        battlePending = true;
        FightController.OpenBattle(c => {
            if (repeat)
                c.StartMode1(stageId, OnBattleFinished);
            else
                c.StartMode0(stageId, OnBattleFinished);
        });
    }

    public void CloseStagePopup()
    {
        if (stagePopup == null)
            return;
        Destroy(stagePopup.gameObject);
        stagePopup = null;
        CampaignSession.currentChapterNumber = -1;
    }

    public void ForwardGuideBlock(GuideBlockFlag flag)
    {
        if (stagePopup != null)
            stagePopup.OnGuideBlock(flag);
    }

    public void OnBack()
    {
        if (stagePopup != null)
            CloseStagePopup();
        else
            ScreenStack.Instance().Back(gameObject);
    }

    // Applies a campaign battle's result: stars and progress, the next
    // chapter's button, the next-stage and star-reward notices, the figures,
    // then the reward application for every result.
    public void OnBattleFinished(bool won, JsonData result)
    {
        battlePending = false;
        if (result == null)
        {
            DebugConsole.LogTimed(C.NoResultLine);
            Debug.LogWarning(C.NoResultLine);
            return;
        }
        // A guide waiting to start (behind the battle's own guide) waits
        // until the player has seen what the battle brought.
        HoldGuides();
        CampaignTables tables = Tables();
        ProgressStore progress = CampaignSession.Progress();
        if (progress == null)
        {
            progress = new ProgressStore(tables);
            CampaignSession.progress = progress;
        }
        StageRecord stage = tables.FindStage(currentStageId);
        StageProgress sp = progress.FindStage(currentStageId);
        ChapterRecord chapter = tables.FindChapter(currentChapterId);
        ChapterProgress cp = progress.FindChapter(currentChapterId);
        DebugConsole.Log(C.ResultPrefix + currentStageId);
        CampaignResult closure = new CampaignResult { stage = stage, chapter = chapter, result = result };
        bool incomplete = sp == null || !sp.IsComplete();
        if (won && !incomplete)
        {
            sp.ClearGoal();
            ShowFigures(chapter, cp);
            RefreshPageAndButton();
        }
        else if (won && CampaignRead.Int(result, C.WinGradeMember, 0) == 1)
        {
            DebugConsole.Log(C.StarLine);
            StageRecord next = null;
            if (sp != null)
                sp.SetStars(sp.GetStars() + 1);
            else
            {
                DebugConsole.Log(C.NewStageLine);
                sp = progress.CreateStage(currentStageId);
                closure.newStage = true;
                next = stage != null ? tables.FindStage(stage.nextId) : null;
            }
            if (closure.newStage && stage != null && stage.kind == 2)
            {
                closure.newChapter = true;
                ChapterRecord nextChapter = chapter != null ? tables.FindChapter(chapter.nextId) : null;
                ChapterProgress ncp = nextChapter != null ? progress.FindChapter(nextChapter.id) : null;
                if (ncp != null && ncp.IsOpen() && nextChapter.index < chapterButtons.Length && chapterButtons[nextChapter.index] != null)
                    chapterButtons[nextChapter.index].EnableWithEffect(this);
            }
            if (closure.newStage && next != null)
                ShowStageNotice(next.name);
            if (stage != null && sp.GetStars() >= stage.StarCount())
            {
                StarRewardRecord reward = tables.FindReward(stage.rewardId);
                if (reward != null)
                    ShowStageNotice(reward.name);
            }
            if (stagePage != null)
                stagePage.Show(this);
            ShowFigures(chapter, cp);
        }
        ApplyRewards(closure, sp, stage);
    }

    void RefreshPageAndButton()
    {
        if (stagePage != null)
            stagePage.Show(this);
        if (selectedButtonIndex >= 0 && selectedButtonIndex < chapterButtons.Length && chapterButtons[selectedButtonIndex] != null)
            chapterButtons[selectedButtonIndex].Enable(this);
    }

    static void ShowStageNotice(string name)
    {
        string shown = GameConfig.GetLocale() == C.RtlLocale ? GameTextLabel.ShapeRightToLeft(name, true, false, 0) : name;
        ToastNotice.Show(C.NextStageKey, new[] { shown });
    }

    // The reward application: the overlay notice, profile values, the
    // reward items and the coins; the notices' completion callback gets the
    // result's closure.
    void ApplyRewards(CampaignResult closure, StageProgress sp, StageRecord stage)
    {
        JsonData result = closure.result;
        if (CampaignSession.overlayFlag)
        {
            if (s_OverlayOpened == null)
                s_OverlayOpened = opened => {
                    TwoLabelPanel panel = opened != null ? opened.GetComponent<TwoLabelPanel>() : null;
                    if (panel != null)
                        panel.SetTexts(C.OverlayKeyA, C.OverlayKeyB);
                };
            ScreenStack.Instance().OpenOverlay(C.NoticeOverlay, s_OverlayOpened);
        }
        CampaignSession.Set(C.ExpMember, CampaignRead.Int(result, C.ExpMember, CampaignSession.Get(C.ExpMember)));
        CampaignSession.Set(C.CounterMember, CampaignRead.Int(result, C.CounterMember, CampaignSession.Get(C.CounterMember)));
        DebugConsole.Log(JsonText.Write(result));
        if (result.HasKey(C.LimitMember))
            CampaignSession.Set(C.LimitMember, CampaignSession.LimitValue(result, C.LimitMember));
        // The energy the stage cost is the server's to charge: the answer's
        // balance is taken, never a local subtraction.
        StageRewardEntry entry = CostEntry(stage, sp);
        DebugConsole.Log(C.CostLine + (entry != null ? entry.cost : 0));
        CampaignSession.TakeBalances(result);
        int coins = 0;
        try
        {
            foreach (string list in new[] { C.RewardListA, C.RewardListB, C.RewardListC })
            {
                JsonData items = CampaignRead.Array(result, list);
                for (int i = 0, n = items != null ? items.Count() : 0; i < n; ++i)
                {
                    string item = items.ItemAt(i) != null ? items.ItemAt(i).ToText() ?? "" : "";
                    if (item.StartsWith(C.CoinsItem, StringComparison.Ordinal))
                        coins += CampaignRewards.ItemNumber(item);
                    else if (item.StartsWith(C.ExpItem, StringComparison.Ordinal))
                        continue;
                    else
                    {
                        if (item.StartsWith(C.CardPrefix, StringComparison.Ordinal) && !item.StartsWith(C.CardPairPrefix, StringComparison.Ordinal))
                        {
                            string cardId = item.Substring(item.IndexOf('_') + 1);
                            closure.featuredCard = CampaignRewards.Feature(cardId, closure.featuredCard);
                            NoticeQueue.Push(C.CardNotice + cardId);
                        }
                        else
                            NoticeQueue.Push(item);
                    }
                }
            }
        }
        catch (FormatException e)
        {
            Debug.LogWarning(e.Message);
        }
        if (!result.HasKey(C.CoinsBalance))
            DebugConsole.Log(C.CoinsNotTaken + coins);
        lastResult = closure;
        NoticeQueue.Show(choice => OnNoticesDone(closure));
    }

    // Once the result's notices are gone, a stage's first win plays the
    // stage's closing dialogue; then a card above grade 4 that the result
    // gave is shown in the featured-card screen.
    internal void OnNoticesDone(CampaignResult closure)
    {
        DebugConsole.Log(C.NoticesDoneLine + (closure.newStage ? "1" : "0") + (closure.newChapter ? "1" : "0"));
        if (closure.newStage && closure.stage != null && closure.stage.HasClosingDialogue())
            MarqueeQueue.Load(closure.stage.closingDialogue, true);
        MarqueeQueue.ShowNext(choice => {
            AttemptStagePopup.ShowFeatured(closure);
            ReleaseGuides();
        });
    }

    bool holdingGuides;

    void HoldGuides()
    {
        if (holdingGuides)
            return;
        holdingGuides = true;
        GameFlow.Instance().HoldStarts();
    }

    void ReleaseGuides()
    {
        if (!holdingGuides)
            return;
        holdingGuides = false;
        GameFlow.Instance().ReleaseStarts();
    }

    // The reward entry whose cost a battle of the stage had: entry stars - 1
    // with progress (entry 0 for a record of 0 stars), else entry 0.
    public static StageRewardEntry CostEntry(StageRecord stage, StageProgress sp)
    {
        if (stage == null)
            return null;
        int index = sp != null ? Math.Max(0, sp.GetStars() - 1) : 0;
        return stage.Entry(index);
    }
}
