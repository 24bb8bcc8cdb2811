using System;
using GameJson;
using KorvaEngine;
using C = ProtocolNames.Campaign;

// One challenge of the challenge list (a JSON object).
public class ChallengeRecord
{
    public readonly JsonData node;

    public ChallengeRecord(JsonData data) { node = data; }

    public string GetId() { return CampaignRead.Text(node, C.ChallengeId) ?? ""; }
    public int GetKind() { return CampaignRead.Int(node, C.ChallengeKind, 0); }
    public string GetLevelText() { return CampaignRead.Text(node, C.ChallengeLevel) ?? ""; }
    public int GetCount() { return CampaignRead.Int(node, C.ChallengeCount, 0); }
    public int GetMaxCount() { return CampaignRead.Int(node, C.ChallengeMax, 0); }
    public int GetRewardAmount() { return CampaignRead.Int(node, C.ChallengeReward, 0); }
    public string GetName() { return CampaignRead.Text(node, C.ChallengeName) ?? ""; }
    public string GetNote() { return CampaignRead.Text(node, C.ChallengeNote) ?? C.ChallengeNoNote; }
    public string GetIconId() { return CampaignRead.Text(node, C.ChallengeIcon) ?? ""; }
    public string GetIconPrefix() { return CampaignRead.Text(node, C.ChallengeIconPrefix) ?? ""; }
    public int GetStatus() { return CampaignRead.Int(node, C.ChallengeStatus, 0); }
    public int GetCooldownSeconds() { return CampaignRead.Int(node, C.ChallengeCooldown, 0); }
}

// The challenge list the session keeps.
public class ChallengeList
{
    public readonly JsonData list;

    public ChallengeList(JsonData array) { list = array; }

    public int Count() { return list != null && list.IsArray() ? list.Count() : 0; }

    public ChallengeRecord ItemAt(int index) { return new ChallengeRecord(list.ItemAt(index)); }
}

// The progress text of a challenge: coloured when few are left.
public static class ChallengeProgress
{
    public static string Format(int current, int maximum)
    {
        string c = CampaignRead.Decimal(current), m = CampaignRead.Decimal(maximum);
        if (maximum >= 1)
        {
            float ratio = (float)current / maximum;
            if (ratio > 0.2f && ratio < 0.5f)
                return C.ProgressColourA + c + C.ProgressClose + m;
            if (ratio <= 0.2f)
                return C.ProgressColourB + c + C.ProgressClose + m;
        }
        return c + C.ProgressSeparator + m;
    }

    public static string Title(ChallengeRecord record)
    {
        if (record.GetKind() == 1)
            return TextTable.Instance().Get(C.SpecialTitleKey) ?? "";
        return C.TitlePrefix + (TextTable.Instance().Get(C.TitleKey) ?? "");
    }

    // The player-record part of a fight's reward: the first currency, then
    // the experience values; a changed level reloads the player.
    internal static void ApplyPlayerPart(JsonData reward)
    {
        JsonData amounts = reward.Find(C.AmountsMember);
        if (amounts != null && amounts.IsObject() && amounts.HasKey(C.FirstAmount))
            CampaignSession.Set(ProtocolNames.Player.Currency,
                                CampaignSession.Get(ProtocolNames.Player.Currency) + CampaignRead.Int(amounts, C.FirstAmount, 0));
        JsonData status = reward.Find(C.StatusMember);
        if (status != null && status.IsObject())
        {
            CampaignSession.Set(C.ExpMember, CampaignRead.Int(status, C.ExpMember, 0));
            CampaignSession.Set(C.LevelStartExp, CampaignRead.Int(status, C.LevelStartExp, 0));
            string next = CampaignRead.Text(status, C.NextLevelExp);
            int value;
            CampaignSession.Set(C.NextLevelExp, next == C.TopLimitText ? -1 : CampaignRead.TryInt(next, out value) ? value : 0);
            if (BattleSession.Level() != CampaignRead.Int(status, ProtocolNames.Player.Level, BattleSession.Level()))
                PlayerSession.Instance().RequestPlayer();
        }
    }

    internal static void PushCardNotices(JsonData reward)
    {
        JsonData cards = CampaignRead.Array(reward, C.RewardCards);
        for (int i = 0, n = cards != null ? cards.Count() : 0; i < n; ++i)
        {
            string id = cards.ItemAt(i) != null ? cards.ItemAt(i).ToText() : null;
            if (id != null && DataTable.Instance().Find(id) != null)
                NoticeQueue.Push(C.CardNotice + id);
        }
    }

    internal static void PushItemNotices(JsonData reward)
    {
        JsonData items = CampaignRead.Array(reward, C.RewardItems);
        for (int i = 0, n = items != null ? items.Count() : 0; i < n; ++i)
            NoticeQueue.Push(C.ItemNoticeA + (items.ItemAt(i) != null ? items.ItemAt(i).ToText() : "") + C.ItemNoticeB);
    }

    public static void OfferSpeedUp(CountdownLabel countdown)
    {
        PlayerSession.Instance().OpenFinishNowDialog(0, countdown != null ? countdown.GetSeconds() : 0);
    }
}

// The challenge list: one row per challenge, one selected; its fight starts
// on the battle screen; a shared countdown shows the list's waiting time.
public class ChallengeListScreen : MonoBehaviour
{
    public GameObject rowPrefab;
    public UIChildLayout rowContainer;
    public CountdownLabel listCountdown;
    public string selectedId;

    // The screen stays behind the waiting overlay until the list arrives.
    public void OnScreenOpen(ScreenOptions options) { OnScreenOpened(options); }
    public void OnScreenOpened(ScreenOptions options)
    {
        ScreenStack.Instance().CloseTop(gameObject);
        Reload();
    }

    public void Reload() { PlayerSession.RequestChallenges(); }

    public void CloseAndReload()
    {
        ScreenStack.Instance().CloseTop(gameObject);
        Reload();
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }

    public void OnChallenges(Response response)
    {
        if (this == null)
            return;
        if (response == null || response.IsEmpty() || !response.IsSuccess())
        {
            ScreenStack.Instance().ShowTopOnly(gameObject);
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        if (rowContainer != null)
        {
            Transform t = rowContainer.transform;
            for (int i = t.childCount - 1; i >= 0; --i)
            {
                Transform child = t.GetChild(i);
                child.parent = null;
                Destroy(child.gameObject);
            }
        }
        ChallengeList list = CampaignSession.challenges;
        for (int i = 0; i < list.Count(); ++i)
        {
            ChallengeRecord record = list.ItemAt(i);
            GameObject made = rowPrefab != null ? Instantiate(rowPrefab) as GameObject : null;
            if (made == null || rowContainer == null)
                continue;
            made.transform.parent = rowContainer.transform;
            made.transform.localPosition = new Vector3(0f, 0f, -1f);
            made.transform.localScale = Vector3.one;
            made.name = C.RowPrefix + CampaignRead.Decimal(i);
            ChallengeRow row = made.GetComponent<ChallengeRow>();
            if (i == 0 && string.IsNullOrEmpty(selectedId))
                selectedId = record.GetId();
            if (row != null)
                row.Set(record, record.GetId() == selectedId);
        }
        if (rowContainer != null)
            rowContainer.relayoutPending = true;
        if (listCountdown != null)
            listCountdown.SetSeconds(CampaignRead.Int(response.GetData(), C.ListSecondsMember, 0));
        ScreenStack.Instance().ShowTopOnly(gameObject);
    }

    public void Select(string id)
    {
        if (id == selectedId)
            return;
        if (string.IsNullOrEmpty(selectedId))
        {
            selectedId = id;
            return;
        }
        BroadcastMessage(C.UnselectMessage, selectedId, SendMessageOptions.DontRequireReceiver);
        selectedId = id;
    }

    public void StartSelected()
    {
        if (!string.IsNullOrEmpty(selectedId))
            OpenFight();
    }

    public void OpenFight()
    {
        string id = selectedId;
        FightController.OpenBattle(c => c.StartStageFight(id, ApplyFightResult));
    }

    // The selected challenge in full: the detail screen opens behind the
    // waiting overlay and asks the server for the challenge, whose answer
    // it shows.
    public void OpenDetail()
    {
        if (string.IsNullOrEmpty(selectedId))
            return;
        string id = selectedId;
        ScreenStack.Instance().OpenWithCallback(C.DetailScreenPath, screen => {
            ChallengeDetailScreen detail = screen != null ? screen.GetComponent<ChallengeDetailScreen>() : null;
            if (detail == null)
                return;
            detail.challengeId = id;
            ScreenStack.Instance().CloseTop(screen);
            detail.Refresh();
        });
    }

    public void OfferSpeedUp() { ChallengeProgress.OfferSpeedUp(listCountdown); }

    public void OnSpeedUpAnswer(Response response)
    {
        if (response != null && response.IsSuccess() && listCountdown != null)
            listCountdown.SetSeconds(0);
    }

    public void ApplyFightResult(bool won, JsonData reward)
    {
        if (reward == null)
            return;
        ChallengeProgress.ApplyPlayerPart(reward);
        if (!won)
            return;
        ChallengeProgress.PushCardNotices(reward);
        ChallengeProgress.PushItemNotices(reward);
        NoticeQueue.Show(null);
    }
}

// One row of the challenge list.
public class ChallengeRow : MonoBehaviour
{
    public GameTextLabel titleLabel;
    public GameObject coolingObject;
    public GameObject doneObject;
    public GameObject readyObject;
    public GameTextLabel levelLabel;
    public UITextWidget progressLabel;
    public UITextWidget rewardLabel;
    public GameTextLabel nameLabel;
    public UITextWidget noteLabel;
    public UITextureWidget picture;
    public CountdownLabel cooldown;
    public UIImageWidget selectionImage;
    public string challengeId;

    static void Show(GameObject target, bool on)
    {
        if (target != null)
            target.SetActive(on);
    }

    public void Set(ChallengeRecord record, bool selected)
    {
        challengeId = record.GetId();
        if (titleLabel != null)
            titleLabel.SetText(ChallengeProgress.Title(record));
        if (levelLabel != null)
            levelLabel.SetText(ProtocolNames.Battle.LevelPrefix + record.GetLevelText());
        if (progressLabel != null)
            progressLabel.SetText(ChallengeProgress.Format(record.GetCount(), record.GetMaxCount()));
        if (rewardLabel != null)
            rewardLabel.SetText(CampaignRead.Decimal(record.GetRewardAmount()));
        if (nameLabel != null)
            nameLabel.SetText(record.GetName());
        if (noteLabel != null)
            noteLabel.SetText(record.GetNote());
        // A picture id the icon paths cannot read is logged and leaves the
        // picture as it is; the row's other parts are still set.
        string iconPath = null;
        try
        {
            iconPath = IconPath.Resolve(record.GetIconId(), record.GetIconPrefix());
        }
        catch (FormatException)
        {
            Debug.LogWarning(C.BadIconLine + record.GetIconId());
        }
        UITextureWidget target = picture;
        if (iconPath != null)
            AssetLoader.Instance().LoadAsync(iconPath, loaded => {
                if (target != null && loaded is Texture)
                    target.SetTexture(loaded as Texture);
            });
        GameObject countdownObject = cooldown != null ? cooldown.gameObject : null;
        if (record.GetStatus() == 2)
        {
            Show(countdownObject, false);
            Show(coolingObject, false);
            Show(doneObject, true);
            Show(readyObject, false);
        }
        else if (record.GetCooldownSeconds() > 0)
        {
            Show(countdownObject, true);
            Show(coolingObject, true);
            cooldown.SetSeconds(record.GetCooldownSeconds());
            Show(doneObject, false);
            Show(readyObject, false);
        }
        else
        {
            Show(countdownObject, false);
            Show(coolingObject, false);
            Show(doneObject, false);
            Show(readyObject, true);
        }
        if (selectionImage != null)
            selectionImage.SetImageName(selected ? ProtocolNames.Battle.RowSelectedImage : ProtocolNames.Battle.RowNormalImage);
    }

    public void OnClick()
    {
        SendMessageUpwards(C.SelectMessage, challengeId, SendMessageOptions.DontRequireReceiver);
        if (selectionImage != null)
            selectionImage.SetImageName(ProtocolNames.Battle.RowSelectedImage);
    }

    public void Unselect(string id)
    {
        if (id == challengeId && selectionImage != null)
            selectionImage.SetImageName(ProtocolNames.Battle.RowNormalImage);
    }

    public void OnStart()
    {
        foreach (UIWidget w in GetComponentsInChildren<UIWidget>())
            w.SnapToPixels();
        UIScrollRelay drag = GetComponent<UIScrollRelay>();
        if (drag != null)
            Destroy(drag);
    }

    public void LogValue(int value) { DebugConsole.Log(C.RowLogLine + value); }
}

// Sends the fixed message to the objects above it.
public class UpwardMessageButtonAlt : MonoBehaviour
{
    public void OnPressed() { SendMessageUpwards(C.UpwardMessage, SendMessageOptions.DontRequireReceiver); }
}

// One challenge in full: its progress bar and text, its own cool-down and
// the list's waiting time; its fight, refresh, reset and speed-up.
public class ChallengeDetailScreen : MonoBehaviour
{
    public GameTextLabel titleLabel;
    public GameTextLabel hintLabel;
    public UITextWidget levelLabel;
    public UITextWidget progressLabel;
    public CountdownLabel cooldown;
    public CountdownLabel listCountdown;
    public Transform progressBar;
    public string challengeId;
    public ChallengeRecord record;
    public float barWidth;

    public void OnStart()
    {
        if (progressBar != null)
            barWidth = progressBar.localScale.x;
    }

    public void StartFight() { OpenFight(); }

    MultipartForm IdForm()
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Common, 1);
        form.AddField(C.ChallengeIdField, challengeId ?? "");
        return form;
    }

    public void Refresh() { HttpRequester.Instance().Send(ProtocolNames.Paths.ChallengeRefresh, IdForm(), OnChallenge); }

    public void ResetChallenge()
    {
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.ChallengeReset, IdForm(), OnChallenge);
    }

    public void OnResultAnswer(Response response)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (response != null && response.IsSuccess())
            Debug.Log(C.DetailResultLine + JsonText.Write(response.GetData()));
    }

    public void OpenRelated() { ScreenStack.Instance().Open(C.ChallengeListScreen); }

    public void OfferSpeedUp() { ChallengeProgress.OfferSpeedUp(listCountdown); }

    public void OnSpeedUpAnswer(Response response)
    {
        if (response != null && response.IsSuccess() && listCountdown != null)
            listCountdown.SetSeconds(0);
    }

    public void BackToList()
    {
        PlayerSession.RequestChallenges();
        ScreenStack.Instance().Back(gameObject);
    }

    public void Show(ChallengeRecord shown, int listSeconds)
    {
        record = shown;
        challengeId = shown.GetId();
        if (titleLabel != null)
            titleLabel.SetText(ChallengeProgress.Title(shown));
        if (levelLabel != null)
            levelLabel.SetText(ProtocolNames.Battle.LevelPrefix + shown.GetLevelText());
        if (cooldown != null)
            cooldown.SetSeconds(shown.GetCooldownSeconds());
        ShowProgress(shown.GetCount(), shown.GetMaxCount());
        if (listCountdown != null)
            listCountdown.SetSeconds(listSeconds);
    }

    public void OnChallenge(Response response)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (this == null || response == null || !response.IsSuccess())
            return;
        JsonData data = response.GetData();
        JsonData challenge = data != null && data.IsObject() ? data.Find(C.ChallengeMember) : null;
        if (challenge == null || !challenge.IsObject())
        {
            Debug.LogWarning(C.NoChallengeLine);
            return;
        }
        Show(new ChallengeRecord(challenge), CampaignRead.Int(data, C.ListSecondsMember, 0));
    }

    // The bar's width is its full width × current ÷ maximum, capped at the
    // full width; a maximum of 0 (or below) shows no bar.
    public static float BarWidth(float full, int current, int maximum)
    {
        if (maximum <= 0)
            return 0f;
        float width = full * current / maximum;
        return width > full ? full : width;
    }

    public void ShowProgress(int current, int maximum)
    {
        if (progressLabel != null)
            progressLabel.SetText(ChallengeProgress.Format(current, maximum));
        if (progressBar == null)
            return;
        float width = BarWidth(barWidth, current, maximum);
        if (width > 0f)
        {
            Vector3 s = progressBar.localScale;
            progressBar.localScale = new Vector3(width, s.y, s.z);
            progressBar.gameObject.SetActive(true);
        }
        else
            progressBar.gameObject.SetActive(false);
    }

    public void ResetDisplay()
    {
        if (record == null)
            return;
        ShowProgress(0, record.GetMaxCount());
        if (cooldown != null)
            cooldown.SetSeconds(0);
        if (hintLabel != null)
            hintLabel.SetTextKey(C.WonHintKey);
    }

    public void OpenFight()
    {
        string id = challengeId;
        FightController.OpenBattle(c => c.StartStageFight(id, ApplyFightResult));
    }

    public void ApplyFightResult(bool won, JsonData reward)
    {
        if (reward == null)
            return;
        ChallengeProgress.ApplyPlayerPart(reward);
        if (!won)
        {
            ScreenStack.Instance().CloseTop(gameObject);
            Refresh();
            return;
        }
        ResetDisplay();
        ChallengeProgress.PushCardNotices(reward);
        DebugConsole.Log(JsonText.Write(reward));
        ChallengeProgress.PushItemNotices(reward);
        GameObject self = gameObject;
        NoticeQueue.Show(choice => {
            PlayerSession.RequestChallenges();
            ScreenStack.Instance().Back(self);
        });
    }
}
