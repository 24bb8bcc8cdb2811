using GameJson;
using KorvaEngine;
using R = ProtocolNames.Regions;

// One spot in detail: its title, icon, countdowns, progress, status, first
// holder and up to three reward cards; the challenge (a spot battle while
// the cooldown is below the threshold), the paid speed-up, the holder list
// and the way back to the list.
public class SpotDetail : MonoBehaviour
{
    public UITextureWidget rewardIcon1, rewardIcon2, rewardIcon3;
    public UITextWidget rewardName1, rewardName2, rewardName3;
    public Transform rewardStars1, rewardStars2, rewardStars3;
    public Component rewardPanel1, rewardPanel2, rewardPanel3;
    public UITextWidget holderNameLabel;
    public UITextWidget holderRatingLabel;
    public UITextWidget holderSubtitleLabel;
    public UITextWidget titleLabel;
    public UIImageWidget progressBar;
    public UITextWidget progressLabel;
    public CountdownLabel countdown;
    public UITextureWidget spotIcon;
    public CountdownLabel cooldown;
    public GameTextLabel statusLabel;
    public CardFace reward1, reward2, reward3;
    public JsonData detailData;
    public int spotStatus;
    public int cooldownThreshold;
    public float layoutValue = 484f;
    public int cooldownValue;
    public int progressValue;

    public void OnScreenOpen(ScreenOptions options)
    {
        RegionUi.Animate(options);
        RequestDetail();
        HideRewardPanels();
        RegionUi.RequestHidden(gameObject, ProtocolNames.Paths.SpotPreview, OnPreviewAnswer);
    }

    public void RequestDetail()
    {
        ResetView();
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.SpotId, SpotContext.Instance().selectedSpotId);
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.SpotDetail, form, OnDetailAnswer);
    }

    public void ResetView()
    {
        foreach (UITextWidget label in new[] { holderNameLabel, holderRatingLabel, holderSubtitleLabel, titleLabel, progressLabel })
            RegionUi.SetText(label, "");
        RegionUi.Show(statusLabel, false);
        RegionUi.Show(countdown, false);
        if (countdown != null)
            countdown.SetSeconds(0);
        if (cooldown != null)
            cooldown.SetSeconds(0);
        if (progressBar != null)
            progressBar.SetFillRatio(1f);
    }

    public void HideRewardPanels()
    {
        RegionUi.Show(rewardPanel1, false);
        RegionUi.Show(rewardPanel2, false);
        RegionUi.Show(rewardPanel3, false);
    }

    public void OnDetailAnswer(Response answer)
    {
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        JsonData data = Response.Succeeded(answer) ? answer.GetData() : null;
        JsonData spot = data != null && data.IsObject() ? data.Find(R.Spot) : null;
        if (spot == null || !spot.IsObject())
        {
            // A refused detail, or one without its spot, goes back; the list
            // it came from shows itself again.
            ScreenStack.Instance().Back(gameObject);
            SpotContext context = SpotContext.Instance();
            if (context.reopenListOnFailure)
            {
                context.reopenListOnFailure = false;
                context.NotifyVisibility(true);
            }
            return;
        }
        DebugConsole.Log(JsonText.Write(data));
        detailData = data;
        RegionUi.SetText(titleLabel, RegionRules.Text(spot, R.Title));
        AssetLoader.Instance().LoadAsync(IconPath.ForId(RegionRules.Text(spot, R.IconId)), OnSpotIconLoaded);
        RegionUi.Show(countdown, true);
        if (countdown != null)
            countdown.SetSeconds(RegionRules.Int(spot, R.RemainSeconds));
        progressValue = RegionRules.Int(spot, R.Progress);
        int progressMax = RegionRules.Int(spot, R.ProgressMax);
        RegionUi.SetText(progressLabel, RegionRules.Text(spot, R.Progress) + R.Separator + RegionRules.Text(spot, R.ProgressMax));
        // A maximum of 0 would divide by zero: the bar then shows full.
        if (progressBar != null)
            progressBar.SetFillRatio(progressMax != 0 ? (float)progressValue / progressMax : 1f);
        if (cooldown != null)
            cooldown.SetSeconds(RegionRules.Int(spot, R.CooldownSeconds));
        spotStatus = RegionRules.Int(spot, R.Status);
        RegionUi.Show(statusLabel, true);
        if (statusLabel != null)
            statusLabel.SetTextKey(spotStatus == 2 ? R.StatusTwoKey : R.StatusOtherKey);
        RegionUi.SetLocaleSize(statusLabel, 31f, 31f);
        foreach (UITextWidget label in new[] { holderNameLabel, holderRatingLabel, holderSubtitleLabel })
            RegionUi.SetText(label, "");
        JsonData holders = spot.Find(R.Holders);
        JsonData first = holders != null && holders.IsArray() && holders.Count() > 0 ? holders.ItemAt(0) : null;
        if (first != null && first.IsObject())
        {
            RegionUi.SetText(holderRatingLabel, RegionRules.Text(first, R.HolderRating));
            RegionUi.SetPlainText(holderNameLabel, RegionRules.Text(first, R.Name));
            RegionUi.SetText(holderSubtitleLabel, RegionRules.Text(first, R.Subtitle));
        }
        cooldownValue = RegionRules.Int(spot, R.CooldownValue);
        cooldownThreshold = RegionRules.Int(spot, R.CooldownThreshold);
    }

    public void OnStatusRefresh()
    {
        if (spotStatus != 2 && statusLabel != null)
        {
            statusLabel.SetTextKey(R.StatusOtherKey);
            RegionUi.SetLocaleSize(statusLabel, 31f, 31f);
        }
    }

    public void OnSpotIconLoaded(Object asset)
    {
        if (this != null)
            RegionUi.SetTexture(spotIcon, asset);
    }

    public void OnPreviewAnswer(Response answer)
    {
        JsonData data;
        if (!ScreenStack.AnsweredData(this, answer, out data))
            return;
        int[] ids = RegionRules.Ints(data, R.RewardIds);
        if (!RegionRules.ShowsFirstGroup(ids.Length))
        {
            if (ids.Length > 0)
                RegionUi.Warn(R.BadCountLine + R.RewardIds + " " + ids.Length);
            return;
        }
        reward1 = ids.Length > 0 ? CardFace.Find(RegionRules.Decimal(ids[0])) : null;
        reward2 = ids.Length > 1 ? CardFace.Find(RegionRules.Decimal(ids[1])) : null;
        reward3 = ids.Length > 2 ? CardFace.Find(RegionRules.Decimal(ids[2])) : null;
        if (reward1 != null)
        {
            RegionUi.Show(rewardPanel1, true);
            FillReward1();
        }
        if (reward2 != null)
        {
            RegionUi.Show(rewardPanel2, true);
            FillReward2();
        }
        if (reward3 != null)
        {
            RegionUi.Show(rewardPanel3, true);
            FillReward3();
        }
    }

    public void FillReward1() { RegionUi.FillCard(reward1, OnRewardIconLoaded1, rewardName1, rewardStars1); }
    public void FillReward2() { RegionUi.FillCard(reward2, OnRewardIconLoaded2, rewardName2, rewardStars2); }
    public void FillReward3() { RegionUi.FillCard(reward3, OnRewardIconLoaded3, rewardName3, rewardStars3); }

    public void OnRewardIconLoaded1(Object asset) { if (this != null) RegionUi.SetTexture(rewardIcon1, asset); }
    internal void OnRewardIconLoaded2(Object asset) { if (this != null) RegionUi.SetTexture(rewardIcon2, asset); }
    public void OnRewardIconLoaded3(Object asset) { if (this != null) RegionUi.SetTexture(rewardIcon3, asset); }

    public void OnRewardClick1() { RegionUi.OpenCardInfo(reward1); }
    public void OnRewardClick2() { RegionUi.OpenCardInfo(reward2); }
    public void OnRewardClick3() { RegionUi.OpenCardInfo(reward3); }

    public int CooldownLeft() { return cooldown != null ? cooldown.GetSeconds() : 0; }

    // What the challenge does now: 0 nothing, 1 the battle, 2 the cooldown
    // message.
    public int ChallengeOutcome()
    {
        if (progressValue == 0)
            return 0;
        return CooldownLeft() < cooldownThreshold ? 1 : 2;
    }

    public void OnChallengeClick()
    {
        int outcome = ChallengeOutcome();
        if (outcome == 1)
        {
            int spotId = SpotContext.Instance().selectedSpotId;
            FightController.OpenBattle(battle => {
                battle.StartMode11(OnBattleFinished, spotId);
                if (this != null)
                    gameObject.SetActive(false);
            });
        }
        else if (outcome == 2)
            RegionUi.OpenNotice(R.SpotCooldownKey, R.SpotButtonKey);
    }

    public void OnBattleFinished(bool won, JsonData result)
    {
        if (this == null)
            return;
        gameObject.SetActive(true);
        if (result == null)
            return;
        DebugConsole.Log(JsonText.Write(result));
        JsonData texts = result.IsObject() ? result.Find(R.RewardTexts) : null;
        for (int i = 0; texts != null && texts.IsArray() && i < texts.Count(); ++i)
            NoticeQueue.Push(R.RewardNoticePrefix + (texts.ItemAt(i) != null ? texts.ItemAt(i).ToText() : ""));
        JsonData items = result.IsObject() ? result.Find(R.RewardItems) : null;
        for (int i = 0; items != null && items.IsArray() && i < items.Count(); ++i)
        {
            JsonData e = items.ItemAt(i);
            NoticeQueue.Push(R.ItemNoticePrefix + RegionRules.Text(e, R.ItemName) + R.ItemNoticeInfix + RegionRules.Text(e, R.Count));
        }
        NoticeQueue.Show(choice => { });
        RequestDetail();
    }

    public void OnSpeedUpClick()
    {
        int left = CooldownLeft();
        if (left <= 0)
            return;
        RegionUi.OpenConfirm(R.SpeedUpKey, new[] { RegionRules.Decimal(RegionRules.SpeedUpMinutes(left)) }, OnSpeedUpChoice);
    }

    public void OnSpeedUpChoice(int choice)
    {
        if (choice != 1 || this == null)
            return;
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.SpotSpeedUp, null, OnSpeedUpAnswer);
    }

    public void OnSpeedUpAnswer(Response answer)
    {
        JsonData data;
        if (!ScreenStack.AnsweredData(this, answer, out data))
            return;
        RegionRules.ApplyCharge(data, R.SpeedUpCharge, 0);
        if (cooldown != null)
            cooldown.SetSeconds(0);
        cooldownValue = 0;
    }

    public JsonData Holders()
    {
        JsonData spot = detailData != null && detailData.IsObject() ? detailData.Find(R.Spot) : null;
        JsonData holders = spot != null && spot.IsObject() ? spot.Find(R.Holders) : null;
        return holders != null && holders.IsArray() && holders.Count() > 0 ? holders : null;
    }

    // The spot's reward preview, the feature's screen of every card its
    // spots give.
    public void OnPreviewClick() { ScreenStack.Instance().Open(R.SpotPreviewPath); }

    public void OnHoldersClick()
    {
        JsonData holders = Holders();
        if (holders == null)
            return;
        ScreenStack.Instance().OpenAtDepth(R.ResultDialogPath, -1200, popup => {
            PrefabFactory window = popup != null ? popup.GetComponentInChildren<PrefabFactory>() : null;
            if (window == null)
                return;
            window.LoadByName(R.HolderRowsPrefab, () => {
                SpotHolderRows rows = window.content != null ? window.content.GetComponentInChildren<SpotHolderRows>() : null;
                if (rows != null)
                    rows.Fill(holders);
            });
        });
    }

    public void OnBackClick()
    {
        SpotContext.Instance().NotifyVisibility(true);
        ScreenStack.Instance().Back(gameObject);
    }
}

// The holder list's content: five rows and a caption. Up to five holders
// fill the first rows; more than five show no row.
public class SpotHolderRows : MonoBehaviour
{
    public GameTextLabel row1, row2, row3, row4, row5;
    public GameTextLabel caption;

    public GameTextLabel[] Rows() { return new[] { row1, row2, row3, row4, row5 }; }

    public void Fill(JsonData holders)
    {
        GameTextLabel[] rows = Rows();
        foreach (GameTextLabel row in rows)
            RegionUi.Show(row, false);
        for (int i = 0; i < rows.Length; ++i)
            if (rows[i] != null)
                rows[i].SetTextKey(R.HolderRowKey);
        if (caption != null)
            caption.SetTextKey(R.HolderCaptionKey);
        int count = holders != null && holders.IsArray() ? holders.Count() : 0;
        if (count < 1 || count > rows.Length)
            return;
        for (int i = 0; i < count; ++i)
        {
            RegionUi.Show(rows[i], true);
            JsonData h = holders.ItemAt(i);
            if (rows[i] != null)
                rows[i].SetExtraArray(new[] { RegionRules.Text(h, R.Name), RegionRules.Text(h, R.HolderRating) });
        }
    }
}
