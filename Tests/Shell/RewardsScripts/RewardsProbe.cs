using System;
using System.Collections;
using System.Globalization;
using GameJson;
using KorvaEngine;
using static ProbeSteps;
using R = ProtocolNames.Rewards;

// Logs in at the game-server peer, opens the home screen, then the content
// kit's reward list and achievement screens through the screen stack, and
// logs ("RewardsProbe <what>") what they show. The test's scripted input
// taps the reward list's claim-all button and the first achievement's claim
// button; the probe waits for each tap's frame, logs what changed, and opens
// each screen again to show what the peer kept. Then it opens the kit's
// paged list, entry list, rune pick, reward collect, step and reward table
// screens and works them through their handlers. Screenshots: listed.png
// (the rewards), claimed.png (the list after the reload), achievements.png
// (the claimed achievement after the reload) and entries.png (the claimed
// entry after the reload).
public class RewardsProbe : MonoBehaviour
{
    public string taps = "";
    public string points = "";

    ScriptedTaps tapList;

    static void Log(string line) { Console.WriteLine("RewardsProbe " + line); }

    void Start()
    {
        tapList = new ScriptedTaps(taps, points);
        StartCoroutine(Road());
    }

    // Holds the frames back while the probe is not yet ready for its next
    // tap and sleeps briefly while it awaits an answer; full speed otherwise.
    void Update() { tapList.Pace(); }

    IEnumerator AfterTap(int n, Func<bool> done)
    {
        // The tap comes as soon as the probe says it is ready for it: once
        // the tap's point takes it.
        yield return StartCoroutine(tapList.Settle(n));
        Log("ready for tap " + n + " " + tapList.Reach(n));
        Log("frame before tap " + n + " " + Time.frameCount);
        Log("tap " + n + " hits " + HitAt(tapList.X(n), tapList.Y(n)));
        yield return StartCoroutine(tapList.Past(n));
        yield return StartCoroutine(Until(done));
    }

    static T Find<T>() where T : Component
    {
        GameObject top = ScreenStack.Instance().Top();
        return top != null ? top.GetComponent<T>() : null;
    }

    static void LogRect(string what, Component widget)
    {
        Log("rect " + what + " " + ScreenRect(widget != null ? widget.transform : null));
    }

    static void LogPoint(string what, Transform t)
    {
        Vector3 p = ScreenPoint(t);
        Log("point " + what + " " + N(p.x) + " " + N(p.y));
    }

    static string Text(Component o)
    {
        UITextWidget w = o != null ? o.GetComponent<UITextWidget>() : null;
        return w != null ? w.Text : "(none)";
    }

    static string Image(UIImageWidget w) { return w != null ? w.GetImageName() : "(none)"; }

    // The message popup in front, once it is up: its first label's text.
    static TwoLabelPanel Notice()
    {
        ScreenStack stack = ScreenStack.Instance();
        return stack.popupQueue.Count > 0 && stack.popupQueue.Peek() != null ? stack.popupQueue.Peek().GetComponentInChildren<TwoLabelPanel>() : null;
    }

    static string NoticeText(TwoLabelPanel notice)
    {
        GameTextLabel first = notice != null && notice.firstLabelObject != null ? notice.firstLabelObject.GetComponent<GameTextLabel>() : null;
        return first != null ? first.GetTextKey() : "(none)";
    }

    static string Balances()
    {
        PlayerProfile p = PlayerSession.Profile;
        return p == null ? "(no profile)" : "coins " + p.GetCoins() + " gems " + p.GetGems() + " third " + p.GetThirdCurrency() +
                                              " counter " + p.Read(R.RewardCount);
    }

    IEnumerator LogIn()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        Log("screen " + Screen.width + "x" + Screen.height);
        yield return StartCoroutine(ProbeSteps.LogInTestAccount());
        ScreenStack stack = ScreenStack.Instance();
        stack.Open(ProtocolNames.Screens.HomeScreen);
        HomeScreen home = null;
        yield return StartCoroutine(Until(() => (home = Find<HomeScreen>()) != null && home.LoadDone));
        GameObject bottom = stack.First();
        if (home != null && bottom != null && bottom != home.gameObject)
            stack.RemoveScreen(bottom);
        ServerNoticePopup notice = null;
        yield return StartCoroutine(AwaitHomeNotice(home, n => notice = n));
        if (notice != null)
        {
            notice.OnConfirm();
            yield return StartCoroutine(Until(() => stack.Top() == home.gameObject));
        }
        Log("home " + (home != null && home.LoadDone) + " " + Balances());
    }

    IEnumerator OpenRewardList()
    {
        ScreenStack.Instance().Open(R.ListScreenPath);
        RewardListScreen list = null;
        yield return StartCoroutine(Until(() => (list = Find<RewardListScreen>()) != null && list.rows != null &&
                                                 ProbeSteps.TransitionEnded()));
        yield return null;
    }

    IEnumerator OpenAchievements()
    {
        ScreenStack.Instance().Open(R.AchievementScreenPath);
        AchievementScreen screen = null;
        yield return StartCoroutine(Until(() => (screen = Find<AchievementScreen>()) != null && screen.entries != null &&
                                                 Text(screen.pageLabel).Length > 0 && ProbeSteps.TransitionEnded()));
        yield return null;
    }

    static string Entry(AchievementEntry e)
    {
        return e.achievementId + " [" + Text(e.titleLabel) + "] [" + Text(e.progressLabel) + "] " + Image(e.buttonBackImage) + " " +
               Image(e.buttonTextImage) + " frame " + Image(e.frameImage);
    }

    void DismissNotices()
    {
        ScreenStack stack = ScreenStack.Instance();
        int n = 0;
        while (stack.popupQueue.Count > 0 && n++ < 10)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
        }
    }

    static string Active(Component c) { return c != null && c.gameObject.activeSelf ? "shown" : "hidden"; }

    static Response Refused()
    {
        Response r = new Response();
        r.SetRoot(GameJson.JsonText.Parse("{\"code\": 0, \"msg\": \"refused\"}"));
        return r;
    }

    static int PageRows(PagedListScreen s)
    {
        int n = 0;
        foreach (GameObject r in s.rows)
            n += r != null ? 1 : 0;
        return n;
    }

    IEnumerator Open<T>(string path, Func<T, bool> ready) where T : Component
    {
        ScreenStack.Instance().Open(path);
        T screen = null;
        yield return StartCoroutine(Until(() => (screen = Find<T>()) != null && ready(screen)));
        yield return null;
    }

    IEnumerator Leave(GameObject screen)
    {
        ScreenStack.Instance().Back(screen);
        yield return StartCoroutine(Until(() => ScreenStack.Instance().Top() != screen));
    }

    // The kit's other reward screens through the screen stack: the paged
    // list, the entry list and its claims, the rune pick's ten slots, the
    // reward collect's slots and draws, the step ladder and the reward table.
    IEnumerator Panels()
    {
        ScreenStack stack = ScreenStack.Instance();
        // Pages of ten, then the last two with the next-page control hidden.
        yield return StartCoroutine(Open<PagedListScreen>(R.PagedScreenPath, p => p.rows != null && ProbeSteps.TransitionEnded()));
        PagedListScreen paged = Find<PagedListScreen>();
        Log("paged rows " + PageRows(paged) + " next " + paged.nextStart + " more " + Active(paged.moreControl) + " first [" +
            paged.rows[0].GetComponent<PagedListRow>().labelA.GetText() + "] name " + paged.rows[0].name + " children " + paged.grid.transform.childCount);
        GameObject[] firstRows = paged.rows;
        paged.OnNextPage();
        yield return StartCoroutine(Until(() => paged.rows != firstRows));
        yield return null;
        Log("next page rows " + PageRows(paged) + " next " + paged.nextStart + " more " + Active(paged.moreControl) + " first [" +
            paged.rows[0].GetComponent<PagedListRow>().labelA.GetText() + "] [" + paged.rows[1].GetComponent<PagedListRow>().labelD.GetText() + "]");
        // A refused page answer keeps the rows and ends the wait its request
        // began.
        stack.CloseTop(paged.gameObject);
        paged.OnAnswer(Refused());
        Log("paged refused waiting " + stack.IsTransitionRunning() + " rows " + PageRows(paged));
        stack.ShowTopOnly(paged.gameObject);
        yield return StartCoroutine(Leave(paged.gameObject));

        // The entry list: the four states, a claim's two dialogs, the level
        // gate refused at the peer, the reload.
        SharedGameState.Instance().headerValue = 7;
        yield return StartCoroutine(Open<RewardEntryListScreen>(R.EntryScreenPath, e => e.rows != null && ProbeSteps.TransitionEnded()));
        RewardEntryListScreen entries = Find<RewardEntryListScreen>();
        Log("entry header [" + entries.headerLabel.Text + "] rows " + entries.rows.Length);
        stack.CloseTop(entries.gameObject);
        entries.OnListAnswer(Refused());
        Log("entry refused waiting " + stack.IsTransitionRunning() + " rows " + entries.rows.Length);
        stack.ShowTopOnly(entries.gameObject);
        foreach (GameObject o in entries.rows)
        {
            RewardEntryRow r = o.GetComponent<RewardEntryRow>();
            Log("entry row " + r.entryId + " state " + r.state + " picture " + (r.stateImage.gameObject.activeSelf ? r.stateImage.GetImageName() : "hidden") +
                " claimed " + Active(r.claimedMark) + " special " + Active(r.specialGroup) + " quality " + r.qualityImage.GetImageName() +
                " label " + r.stateLabel.GetTextKey());
        }
        RewardEntryRow claimable = entries.rows[0].GetComponent<RewardEntryRow>();
        // The claimed card is rare (grade 5): the claim announces it after its
        // two dialogs and leaves the player's record mark as it was.
        DataTable.Instance().Fill(JsonText.Parse("[{\"key\": \"101\", \"name\": \"Blaze\", \"grade\": 5, \"type\": \"1\"}]"));
        PlayerPrefs.DeleteKey(NoticeFollowUp.MarkKey(PopupRecords.PlayerId()));
        int popups = stack.popupQueue.Count;
        claimable.OnClaim();
        claimable.OnClaim();
        yield return StartCoroutine(Until(() => claimable.state == -1 && stack.popupQueue.Count == popups + claimable.dialogsOpened + 1));
        yield return null;
        RewardDialog shownDialog = stack.popupQueue.Count > 0 ? stack.popupQueue.Peek().GetComponentInChildren<RewardDialog>() : null;
        Log("entry claimed state " + claimable.state + " dialogs " + claimable.dialogsOpened + " queue " + (stack.popupQueue.Count - popups) +
            " first [" + (shownDialog != null ? shownDialog.label.GetText() : "none") + "] shared [" + SharedGameState.Instance().titleText + "] [" +
            SharedGameState.Instance().amountText + "]");
        MessageDialog announced = null;
        foreach (GameObject o in stack.popupQueue)
            if (o != null && o.GetComponent<MessageDialog>() != null)
                announced = o.GetComponent<MessageDialog>();
        Log("entry announced " + (announced != null ? announced.label.GetTextKey() + " [" + (announced.label.GetProcessedText() ?? "").Replace("\n", "|") + "]" : "none") +
            " mark " + NoticeFollowUp.HighestAnnounced(PopupRecords.PlayerId()));
        DismissNotices();
        RewardEntryRow gated = entries.rows[2].GetComponent<RewardEntryRow>();
        gated.OnClaim();
        yield return StartCoroutine(Until(() => !gated.claiming));
        // The peer's refusal shows the configuration's error dialog.
        System.Diagnostics.Stopwatch errorClock = System.Diagnostics.Stopwatch.StartNew();
        while (stack.popupQueue.Count == 0 && errorClock.Elapsed.TotalSeconds < 3)
        {
            Waiting();
            yield return null;
        }
        Log("gated state " + gated.state + " claiming " + gated.claiming + " dialogs " + gated.dialogsOpened + " front " +
            (stack.popupQueue.Count > 0 ? stack.popupQueue.Peek().name : "none"));
        DismissNotices();
        yield return StartCoroutine(Leave(entries.gameObject));
        yield return StartCoroutine(Open<RewardEntryListScreen>(R.EntryScreenPath, e => e.rows != null && ProbeSteps.TransitionEnded()));
        entries = Find<RewardEntryListScreen>();
        yield return null;
        Log("entries reloaded first state " + entries.rows[0].GetComponent<RewardEntryRow>().state + " third " +
            entries.rows[2].GetComponent<RewardEntryRow>().state);
        LogRect("entry0", entries.rows[0].GetComponent<RewardEntryRow>().stateImage);
        LogRect("entry2", entries.rows[2].GetComponent<RewardEntryRow>().stateImage);
        Log(ProbeSteps.TitleLine("entries", entries.gameObject));
        Application.CaptureScreenshot("entries.png");
        yield return null;
        yield return null;
        yield return StartCoroutine(Leave(entries.gameObject));

        // The rune pick: 25 templates, 23 of classes 1 to 4, ten slots.
        JsonData table = JsonText.Parse("[]");
        for (int i = 0; i < 25; ++i)
            table.Append(JsonText.Parse("{\"rune_key\": \"" + (5001 + i) + "\", \"rune_name\": \"Rune " + (i + 1) + "\", \"grade\": 3, \"rune_type\": \"" +
                                        (i == 3 ? "0" : i == 7 ? "5" : ((i % 4) + 1).ToString()) + "\", \"r07\": \"" + (i % 3) + "\", \"r10\": \"" + i +
                                        "\", \"rune_desc\": \"d\", \"values_c\": [1, 2]}"));
        ItemTemplateTable.Instance().Fill(table);
        // The screen is ready once the status shows the kit's four runes on
        // offer.
        yield return StartCoroutine(Open<RunePickScreen>(R.RuneScreenPath, r => r.statusB.GetText() == "4" && ProbeSteps.TransitionEnded()));
        RunePickScreen runes = Find<RunePickScreen>();
        Transform scroll = runes.grid.transform.parent;
        System.Collections.Generic.List<string> seen = new System.Collections.Generic.List<string>();
        System.Collections.Generic.HashSet<GameObject> slotObjects = new System.Collections.Generic.HashSet<GameObject>();
        for (int y = 0; y <= 1600; y += 50)
        {
            scroll.localPosition = new Vector3(0f, y, 0f);
            yield return null;
            foreach (RunePickSlot slot in runes.slots)
            {
                slotObjects.Add(slot.row);
                if (slot.row.activeSelf)
                {
                    string key = slot.row.GetComponent<RunePickRow>().GetKey();
                    if (!seen.Contains(key))
                        seen.Add(key);
                }
            }
        }
        int hidden = 0;
        foreach (RunePickSlot slot in runes.slots)
            hidden += slot.row.activeSelf ? 0 : 1;
        Log("runes " + runes.runes.Length + " slots " + runes.slots.Count + " objects " + slotObjects.Count + " seen " + seen.Count + " first " + seen[0] +
            " classes out " + (seen.Contains("5004") || seen.Contains("5008")) + " hidden at the end " + hidden + " grid children " +
            runes.grid.transform.childCount);
        scroll.localPosition = Vector3.zero;
        yield return null;
        RunePickRow second = runes.slots[1].row.GetComponent<RunePickRow>();
        RunePickRow third = runes.slots[2].row.GetComponent<RunePickRow>();
        second.OnTap();
        string afterFirst = runes.selectedKey + " " + second.selectedMark.activeSelf;
        third.OnTap();
        string afterOther = runes.selectedKey + " " + second.selectedMark.activeSelf + " " + third.selectedMark.activeSelf;
        third.OnTap();
        Log("rune taps [" + afterFirst + "] [" + afterOther + "] [" + (runes.selectedKey ?? "none") + " " + third.selectedMark.activeSelf + "]");
        runes.OnConfirm();
        Log("confirm without a choice sends " + runes.confirming);
        // A rune the peer does not offer: refused, the choice stays.
        second.OnTap();
        runes.OnConfirm();
        yield return StartCoroutine(Until(() => !runes.confirming && stack.popupQueue.Count > 0));
        Log("rune refused " + runes.selectedKey + " mark " + second.selectedMark.activeSelf + " front " + stack.popupQueue.Peek().name);
        DismissNotices();
        RunePickRow firstRune = runes.slots[0].row.GetComponent<RunePickRow>();
        firstRune.OnTap();
        runes.OnConfirm();
        yield return StartCoroutine(Until(() => !runes.confirming && Notice() != null));
        Log("rune confirmed " + runes.selectedKey + " notice " + NoticeText(Notice()) + " front " + stack.popupQueue.Peek().name);
        DismissNotices();
        yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded()));
        yield return StartCoroutine(Leave(runes.gameObject));

        // The reward collect: slot 0 lit at first, a draw lights slot 2.
        yield return StartCoroutine(Open<RewardCollectScreen>(R.CollectScreenPath, c => c.countLabel.Text.Length > 0 && ProbeSteps.TransitionEnded()));
        RewardCollectScreen collect = Find<RewardCollectScreen>();
        Log("collect count " + collect.countLabel.Text + " lit " + collect.lit[0] + collect.lit[1] + collect.lit[2] + collect.lit[3] + " state " +
            collect.state + " rows " + collect.rewardCount + " first [" + collect.rewardRows[0].label.GetTextKey() + "]");
        collect.OnDraw();
        yield return StartCoroutine(Until(() => collect.rewardCount == 2 && ProbeSteps.TransitionEnded()));
        Log("drawn count " + collect.countLabel.Text + " lit " + collect.lit[0] + collect.lit[1] + collect.lit[2] + collect.lit[3] + " state " +
            collect.state + " second [" + collect.rewardRows[1].label.GetTextKey() + "]");
        // A red picture in every slot: the lit ones draw it, the others grey.
        Texture2D red = new Texture2D(4, 4);
        Color[] pixels = new Color[16];
        for (int i = 0; i < pixels.Length; ++i)
            pixels[i] = new Color(1f, 0f, 0f, 1f);
        red.SetPixels(pixels);
        red.Apply();
        for (int i = 0; i < 4; ++i)
        {
            collect.slotImages[i].SetTexture(red);
            LogRect("slot" + i, collect.slotImages[i]);
        }
        yield return null;
        yield return null;
        Log(ProbeSteps.TitleLine("slots", collect.gameObject));
        Application.CaptureScreenshot("slots.png");
        yield return null;
        yield return null;
        collect.OnSlot(1);
        string unlit = "state " + collect.state;
        collect.OnSlot(0);
        Log("slots unlit " + unlit + " lit " + collect.state);
        collect.OnCollect();
        yield return StartCoroutine(Until(() => collect.rewardCount == 0 && ProbeSteps.TransitionEnded()));
        RewardDetailPanel detail = collect.GetComponentInChildren<RewardDetailPanel>();
        Log("collected lines " + (detail != null ? detail.lineCount : -1) + " state " + collect.state + " first row [" +
            collect.rewardRows[0].label.GetTextKey() + "]");
        // What each detail line reads once drawn: the reward's name and the
        // amount the world answered.
        yield return null;
        yield return null;
        string read = "";
        foreach (RewardLine line in detail != null ? detail.GetComponentsInChildren<RewardLine>() : new RewardLine[0])
            read += "[" + (line.label != null ? line.label.processedText : "") + "]";
        Log("collected read " + read);
        if (detail != null)
            detail.OnClose();
        yield return StartCoroutine(Leave(collect.gameObject));

        // The step ladder: five thresholds, step 1 of the answer.
        yield return StartCoroutine(Open<StepStatusPanel>(R.StepScreenPath, st => st.rows != null && ProbeSteps.TransitionEnded()));
        StepStatusPanel steps = Find<StepStatusPanel>();
        yield return null;
        Log("steps rows " + steps.rows.Length + " slot 0 " + (steps.rows[0] == null) + " count " + StepStatusPanel.stepCount + " label " +
            steps.statusLabel.GetTextKey() + " [" + steps.statusLabel.GetProcessedText() + "] image " + steps.stepImage.GetImageName() +
            " step 4 [" + steps.rows[4].GetComponent<StepRow>().label.GetProcessedText() + "]");
        // A row's tap shows the ladder's own step detail in front of it.
        string before = Active(steps.alternateObject) + " ladder " + steps.mainBehaviour.enabled;
        steps.rows[2].GetComponent<StepRow>().OnClick();
        StepDetailPanel stepDetail = null;
        yield return StartCoroutine(Until(() => (stepDetail = steps.GetComponentInChildren<StepDetailPanel>()) != null && stepDetail.lines != null));
        yield return null;
        string shown = Active(steps.alternateObject) + " ladder " + steps.mainBehaviour.enabled;
        string atTwo = StepStatusPanel.selectedStep + " lines " + stepDetail.lines.Length + " [" +
                       stepDetail.lines[0].GetComponent<StepLineItem>().label.Text + "]";
        for (int i = 0; i < 5; ++i)
            stepDetail.Next();
        string atEnd = StepStatusPanel.selectedStep + " next " + Active(stepDetail.nextControl) + " lines " + stepDetail.lines.Length;
        for (int i = 0; i < 5; ++i)
            stepDetail.Previous();
        Log("step detail " + atTwo + " end " + atEnd + " start " + StepStatusPanel.selectedStep + " previous " + Active(stepDetail.previousControl));
        // Its close hides it again, and the ladder takes its place.
        stepDetail.Close();
        yield return null;
        Log("step detail before " + before + " tapped " + shown + " closed " + Active(steps.alternateObject) + " ladder " + steps.mainBehaviour.enabled +
            " top " + (ScreenStack.Instance().Top() == steps.gameObject));
        yield return StartCoroutine(Leave(steps.gameObject));

        // The reward table: the items named by their order.
        DataTable.Instance().Fill(JsonText.Parse(
            "[{\"key\": \"101\", \"name\": \"Blaze\", \"grade\": 4, \"type\": \"1\"}]"));
        yield return StartCoroutine(Open<RewardTableScreen>(R.TableScreenPath, t => t.items != null && ProbeSteps.TransitionEnded()));
        RewardTableScreen rewardTable = Find<RewardTableScreen>();
        yield return null;
        string names = "";
        foreach (GameObject item in rewardTable.items)
        {
            int stars = 0;
            foreach (Transform star in item.GetComponent<RewardTableItem>().starRow)
                stars += star.gameObject.activeSelf ? 1 : 0;
            names += " " + item.name + ":" + item.GetComponent<RewardTableItem>().amountLabel.Text + ":" + stars;
        }
        Log("table coins " + rewardTable.coinsLabel.Text + " items" + names);

        // The kit's split entry panel: four parts typed, sent joined; the
        // panel stays open for the next code and closes by its button.
        yield return StartCoroutine(Open<SplitEntryPanel>(R.SplitScreenPath, p => p.inputD != null && ProbeSteps.TransitionEnded()));
        SplitEntryPanel split = Find<SplitEntryPanel>();
        string cleared = split.inputA.GetText() + split.inputD.GetText();
        split.inputA.SetText("AB");
        split.inputB.SetText("CD");
        split.inputC.SetText("EF");
        split.inputD.SetText("GH");
        for (int i = 0; i < 3; ++i)
            yield return null;
        LogRect("splitA", split.inputA.transform.Find("Frame"));
        Log(ProbeSteps.TitleLine("split", split.gameObject));
        Application.CaptureScreenshot("split.png");
        for (int i = 0; i < 3; ++i)
            yield return null;
        split.Submit();
        for (int i = 0; i < 60; ++i)
            yield return null;
        split.Close();
        yield return StartCoroutine(Until(() => Find<SplitEntryPanel>() == null));
        Log("split cleared [" + cleared + "] closed " + (Find<SplitEntryPanel>() == null));
    }

    IEnumerator Road()
    {
        yield return StartCoroutine(LogIn());
        ScreenStack stack = ScreenStack.Instance();

        // The reward list: four rewards, the resources summed.
        yield return StartCoroutine(OpenRewardList());
        RewardListScreen list = Find<RewardListScreen>();
        Log("list rows " + list.rows.Length + " count [" + Text(list.countLabel) + "] sums " + list.sumResource1 + " " + list.sumResource2 + " " +
            list.sumResource3);
        for (int i = 0; i < list.rows.Length; ++i)
        {
            RewardItemView v = list.rows[i].GetComponent<RewardItemView>();
            Log("reward " + i + " [" + Text(v.amountLabel) + "] [" + Text(v.descriptionLabel) + "] picture " +
                (v.pictureWidget.gameObject.activeSelf ? Image(v.pictureWidget) : "hidden") + " icon " + v.icon.gameObject.activeSelf);
        }
        LogRect("reward0", list.rows[0].GetComponent<RewardItemView>().pictureWidget);
        LogPoint("claimall", list.transform.Find("ClaimAll"));
        Log(ProbeSteps.TitleLine("listed", list.gameObject));
        Application.CaptureScreenshot("listed.png");
        yield return null;

        // Tap 0: claim all; the notice confirms, its button goes back.
        string before = Balances();
        yield return StartCoroutine(AfterTap(0, () => Notice() != null));
        Log("claimed " + before + " -> " + Balances() + " notice " + NoticeText(Notice()));
        Notice().OnConfirm();
        yield return StartCoroutine(Until(() => Find<RewardListScreen>() == null));
        Log("after the notice top list " + (Find<RewardListScreen>() != null));

        // The reload: the peer kept the claim.
        yield return StartCoroutine(OpenRewardList());
        list = Find<RewardListScreen>();
        Log("reloaded rows " + list.rows.Length + " count [" + Text(list.countLabel) + "]");
        yield return null;
        Log(ProbeSteps.TitleLine("claimed", list.gameObject));
        Application.CaptureScreenshot("claimed.png");
        yield return null;
        yield return null;
        list.OnBack();
        yield return StartCoroutine(Until(() => Find<RewardListScreen>() == null));

        // The achievements: three entries, the first and third claimable.
        yield return StartCoroutine(OpenAchievements());
        AchievementScreen screen = Find<AchievementScreen>();
        Log("achievements " + screen.entries.Length + " count [" + Text(screen.countLabel) + "] page [" + Text(screen.pageLabel) + "] summary [" +
            screen.summaryLabel.GetProcessedText() + "]");
        foreach (AchievementEntry e in screen.entries)
            Log("entry " + Entry(e));
        AchievementEntry first = screen.entries[0];
        LogRect("claim0", first.buttonBackImage);
        LogPoint("claim0", first.buttonBackImage.transform);

        // Tap 1: the first achievement's claim; the reward dialog shows the gems.
        before = Balances();
        yield return StartCoroutine(AfterTap(1, () => first.buttonState == RewardRules.Claimed && stack.popupQueue.Count > 0));
        yield return null;
        RewardDialog dialog = stack.popupQueue.Peek().GetComponentInChildren<RewardDialog>();
        Log("achieved " + before + " -> " + Balances() + " entry " + Entry(first) + " dialog [" + (dialog != null ? dialog.label.GetText() : "none") + "]");
        dialog.OnConfirm();
        first.Claim();
        Log("second claim sent " + first.claiming);

        // The chain: the third turns into its successor with the progress kept.
        AchievementEntry third = screen.entries[2];
        third.Claim();
        yield return StartCoroutine(Until(() => third.achievementId == "4" && !third.claiming));
        yield return null;
        Log("chained " + Entry(third) + " " + Balances());
        while (stack.popupQueue.Count > 0)
        {
            RewardDialog d = stack.popupQueue.Peek().GetComponentInChildren<RewardDialog>();
            if (d == null)
                break;
            d.OnConfirm();
        }

        // The reload: the claim and the chain were kept by the peer.
        screen.Close();
        yield return StartCoroutine(Until(() => Find<AchievementScreen>() == null));
        yield return StartCoroutine(OpenAchievements());
        screen = Find<AchievementScreen>();
        foreach (AchievementEntry e in screen.entries)
            Log("reloaded entry " + Entry(e));
        LogRect("claimed0", screen.entries[0].buttonBackImage);
        LogRect("below1", screen.entries[1].buttonBackImage);
        yield return null;
        Log(ProbeSteps.TitleLine("achievements", screen.gameObject));
        Application.CaptureScreenshot("achievements.png");
        yield return null;
        yield return null;

        // Tab C twice: mode 2 with its mark, then mode 1 without one.
        screen.ToggleTabC();
        yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded() && Text(screen.pageLabel).Length > 0));
        Log("tab c mode " + screen.mode + " entries " + screen.entries.Length + " mark " + screen.tabMarkC.activeSelf);
        screen.ToggleTabC();
        yield return StartCoroutine(Until(() => ProbeSteps.TransitionEnded()));
        Log("tab c again mode " + screen.mode + " entries " + screen.entries.Length + " marks " + screen.tabMarkA.activeSelf +
            screen.tabMarkB.activeSelf + screen.tabMarkC.activeSelf);
        int requests = screen.pageRequests;
        screen.NextPage();
        yield return StartCoroutine(Until(() => Notice() != null));
        Log("last page requests " + (screen.pageRequests - requests) + " notice " + NoticeText(Notice()));
        DismissNotices();
        screen.Close();
        yield return StartCoroutine(Until(() => Find<AchievementScreen>() == null));
        Log("panels from frame " + Time.frameCount + " after " + (int)Time.realtimeSinceStartup + " s");
        yield return StartCoroutine(Panels());
        Log("done at frame " + Time.frameCount + " after " + (int)Time.realtimeSinceStartup + " s");
        Application.Quit();
    }
}
