using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using B = ProtocolNames.Battle;

// One row of the event ranking answer.
public class RankingRecord
{
    public readonly JsonData node;

    public RankingRecord(JsonData entry) { node = entry; }

    public string GetKey() { return BattleListRows.Text(node, B.CardKey); }
    public string GetName() { return BattleListRows.Text(node, B.FighterName); }
    public int GetLevel() { return BattleListRows.Int(node, B.Level); }
    public int GetRank() { return BattleListRows.Int(node, B.RankMember); }
    public string GetIconPrefix() { return BattleListRows.Text(node, B.FighterPortraitFolder); }
    public string GetIconId() { return BattleListRows.Text(node, B.FighterPortrait); }
    public int GetScore() { return BattleListRows.Int(node, B.ScoreMember); }
}

// The event's ranking, ten rows a page, from the top or around the player's
// own rank; its reward list popup shows the event's three reward lists.
public class RankingScreen : MonoBehaviour
{
    public GameObject rowPrefab;
    public UIChildLayout rowContainer;
    public JsonData firstRewards;
    public JsonData secondRewards;
    public JsonData thirdRewards;
    public int rowsPerRequest = 10;
    public int storedStart = 1;
    public int standing;

    public void Init(int standingValue, JsonData first, JsonData second, JsonData third)
    {
        firstRewards = first;
        secondRewards = second;
        thirdRewards = third;
        standing = standingValue;
    }

    public void OnScreenOpen(ScreenOptions args) { OnScreenOpened(args); }
    public void OnScreenOpened(ScreenOptions args)
    {
        if (args != null)
            args.animate = true;
        Request(1);
    }

    public void ShowFromTop() { Request(1); }

    public void ShowOwnRank() { Request(storedStart); }

    public void Request(int start)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(B.StartField, start);
        form.AddField(B.CountField, rowsPerRequest);
        HttpRequester.Instance().Send(ProtocolNames.Paths.Ranking, form, OnPage);
    }

    public void OnPage(Response response)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        Debug.Log(B.RankingPageLine + (response != null ? response.ToText().Length : 0));
        JsonData list = BattleListRows.Entries(response);
        if (list == null)
            return;
        Transform container = rowContainer.transform;
        UIScrollArea scroll = container.parent != null ? container.parent.GetComponent<UIScrollArea>() : null;
        if (scroll != null)
            scroll.ReapplyOffsets();
        BattleListRows.ClearChildren(container);
        for (int i = 0; i < list.Count(); ++i)
        {
            GameObject row = rowPrefab != null ? Object.Instantiate(rowPrefab) as GameObject : null;
            if (row == null)
                continue;
            row.transform.parent = container;
            row.transform.localPosition = new Vector3(0f, 0f, -1f);
            row.transform.localScale = Vector3.one;
            row.name = B.RankingRowPrefix + BattleRead.Decimal(i);
            RankingRow r = row.GetComponent<RankingRow>();
            if (r != null)
                r.Set(new RankingRecord(list.ItemAt(i)));
        }
        rowContainer.relayoutPending = true;
        storedStart = BattleListRows.Int(response.GetData(), B.OwnRankMember);
    }

    public void OpenRewards()
    {
        ScreenStack.Instance().OpenWithCallback(B.RewardListScreen, screen => {
            RewardListPopup popup = screen != null ? screen.GetComponent<RewardListPopup>() : null;
            if (popup != null)
                popup.Open(standing, firstRewards, secondRewards, thirdRewards);
        });
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
}

public class RankingRow : MonoBehaviour
{
    public UITextureWidget picture;
    public UITextWidget levelLabel;
    public UITextWidget scoreLabel;
    public UITextWidget nameLabel;
    public UITextWidget rankLabel;
    public GameTextLabel nameSideLabel;

    public void Set(RankingRecord record)
    {
        UITextureWidget target = picture;
        string path = BattleListRows.PicturePath(record.GetIconId(), record.GetIconPrefix());
        if (path != null)
            AssetLoader.Instance().LoadAsync(path, loaded => {
                if (target != null)
                    target.SetTexture(loaded as Texture);
            });
        if (levelLabel != null)
            levelLabel.SetText(B.LevelPrefix + BattleRead.Decimal(record.GetLevel()));
        if (scoreLabel != null)
            scoreLabel.SetText(BattleRead.Decimal(record.GetScore()));
        if (nameLabel != null)
            nameLabel.SetText(record.GetName());
        if (rankLabel != null)
            rankLabel.SetText(BattleRead.Decimal(record.GetRank()));
        if (GameConfig.GetLocale() == ProtocolNames.Locales.Locale1 && nameSideLabel != null)
        {
            nameSideLabel.SetGlyphSize(new Vector2(26f, 26f));
            nameSideLabel.transform.localPosition = new Vector3(65f, -30f, -1f);
        }
    }

    public void LogValue(int value) { DebugConsole.Log(B.RankingRowLogValue + value); }
}

public class UpwardMessageButton : MonoBehaviour
{
    public void OnPressed() { SendMessageUpwards(B.UpwardMessage, SendMessageOptions.DontRequireReceiver); }
}

// The timed group event: its shared progress bar, two countdowns, reward
// icons, joining its fight through a waiting queue (polled every ten
// seconds, six times at most), the ranking and the fight's reward.
public class EventBattleScreen : MonoBehaviour
{
    public const int MaxPolls = 6;

    public RewardIcon mainReward;
    public GameObject noProgressState;
    public GameObject unusedState;
    public GameObject progressState;
    public Transform progressBar;
    public CountdownLabel eventCountdown;
    public UITextWidget progressLabel;
    public UITextWidget standingLabel;
    public RewardIcon[] rewardIcons = new RewardIcon[0];
    public CountdownLabel waitCountdown;
    public GameObject firstTab;
    public GameObject secondTab;
    public GameObject[] firstFaces = new GameObject[0];
    public GameObject[] secondFaces = new GameObject[0];
    public JsonData firstRewards;
    public JsonData secondRewards;
    public JsonData thirdRewards;
    public float barWidth;
    public int pollAttempts;
    public float pollDelay = 10f;
    public int eventSeconds;
    public int progressMaximum;
    public int standing;
    public bool joinPending;
    public int pollsSent;

    static void ShowAll(GameObject[] objects, bool on)
    {
        foreach (GameObject o in objects)
            if (o != null)
                o.SetActive(on);
    }

    static void Show(GameObject o, bool on)
    {
        if (o != null)
            o.SetActive(on);
    }

    public void OnScreenOpen(ScreenOptions args) { OnScreenOpened(args); }
    public void OnScreenOpened(ScreenOptions args)
    {
        ShowAll(firstFaces, true);
        ShowAll(secondFaces, false);
        Show(firstTab, false);
        Show(secondTab, false);
        barWidth = progressBar != null ? progressBar.localScale.x : 0f;
        if (args != null)
            args.animate = true;
        RequestState();
    }

    public void ShowFirstTab()
    {
        Show(firstTab, false);
        Show(secondTab, true);
        ShowAll(firstFaces, false);
        ShowAll(secondFaces, true);
    }

    public void ShowSecondTab()
    {
        Show(secondTab, false);
        Show(firstTab, true);
        ShowAll(firstFaces, true);
        ShowAll(secondFaces, false);
    }

    public void RequestState() { HttpRequester.Instance().Send(ProtocolNames.Paths.EventBattleState, null, OnState); }

    public void OnState(Response response)
    {
        JsonData data = response != null ? response.GetData() : null;
        DebugConsole.Log(B.EventStateLine + (data != null ? JsonText.Write(data).Length : 0));
        JsonData ev = data != null ? data.Find(B.EventMember) : null;
        if (ev == null)
        {
            ScreenStack.Instance().ShowTopOnly(gameObject);
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        firstRewards = ev.Find(B.RewardListA);
        secondRewards = ev.Find(B.RewardListB);
        thirdRewards = ev.Find(B.RewardListC);
        standing = BattleListRows.Int(data, B.StandingMember);
        if (standingLabel != null)
            standingLabel.SetText(BattleListRows.Text(data, B.StandingMember));
        progressMaximum = BattleListRows.Int(ev, B.ProgressMaxMember);
        int current = BattleListRows.Int(ev, B.ProgressMember);
        ShowProgress(current, progressMaximum);
        if (waitCountdown != null)
            waitCountdown.SetSeconds(BattleListRows.Int(data, B.WaitSecondsMember));
        eventSeconds = BattleListRows.Int(data, B.EventSecondsMember);
        if (eventCountdown != null)
            eventCountdown.SetSeconds(eventSeconds);
        Show(noProgressState, current < 1);
        Show(unusedState, false);
        Show(progressState, current >= 1);
        JsonData icons = ev.Find(B.IconListMember);
        for (int i = 0; i < rewardIcons.Length; ++i)
            if (rewardIcons[i] != null && icons != null && icons.IsArray() && i < icons.Count())
                rewardIcons[i].Set(BattleRead.Text(icons.ItemAt(i)), 0);
        if (mainReward != null)
            mainReward.Set(BattleListRows.Text(ev, B.MainIconMember), 10);
        ScreenStack.Instance().ShowTopOnly(gameObject);
    }

    public void SetProgressText(string text) { ShowProgress(BattleRead.IntOr(new JsonData(text), 0), progressMaximum); }

    public void ShowProgress(int current, int maximum)
    {
        if (progressLabel != null)
            progressLabel.SetText(BattleRead.Decimal(current) + B.ProgressSeparator + BattleRead.Decimal(maximum));
        // A maximum of 0 shows no bar rather than dividing by it.
        float width = maximum != 0 ? barWidth * current / maximum : 0f;
        if (width > barWidth)
            width = barWidth;
        if (progressBar == null)
            return;
        if (width > 0f)
        {
            Vector3 s = progressBar.localScale;
            progressBar.localScale = new Vector3(width, s.y, s.z);
            progressBar.gameObject.SetActive(true);
        }
        else
        {
            progressBar.gameObject.SetActive(false);
            BattleSession.Set(B.EventActiveMember, 0);
        }
    }

    public void OnJoinPressed() { RequestJoin(); }

    public void RequestJoin()
    {
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.EventBattleJoin, null, OnJoin);
    }

    public void OnJoin(Response response)
    {
        if (response != null && response.IsSuccess())
        {
            if (waitCountdown != null)
                waitCountdown.SetSeconds(BattleListRows.Int(response.GetData(), B.WaitSecondsMember));
            joinPending = true;
            pollAttempts = 0;
            PollLater();
            return;
        }
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (response != null && response.GetMessage() == B.EventOverError)
            DebugConsole.Log(B.EventOverLine);
    }

    // The player waits at most six polls; then the screen gives up, ends
    // its wait and stays usable.
    public void PollLater()
    {
        pollAttempts += 1;
        if (pollAttempts > MaxPolls)
        {
            ScreenStack.Instance().ShowTopOnly(gameObject);
            joinPending = false;
            pollAttempts = 0;
            BattleLog.Line(B.PollGaveUp);
            return;
        }
        Invoke("Poll", pollDelay);
    }

    public void Poll()
    {
        pollsSent += 1;
        HttpRequester.Instance().Send(ProtocolNames.Paths.EventBattlePoll, null, OnPoll);
    }

    public void OnPoll(Response response)
    {
        if (response == null || !response.IsSuccess())
        {
            ScreenStack.Instance().ShowTopOnly(gameObject);
            return;
        }
        int status = BattleListRows.Int(response.GetData(), B.PollStatusMember);
        if (status == 1)
        {
            PollLater();
            return;
        }
        if (status == 2)
        {
            if (joinPending)
            {
                joinPending = false;
                OpenFight();
            }
            CancelInvoke("Poll");
            pollAttempts = 0;
            return;
        }
        CancelInvoke("Poll");
        pollAttempts = 0;
        ScreenStack.Instance().ShowTopOnly(gameObject);
    }

    public void StartFightNow()
    {
        if (joinPending)
        {
            joinPending = false;
            OpenFight();
        }
        CancelInvoke("Poll");
        pollAttempts = 0;
    }

    public void OpenFight()
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        FightController.OpenBattle(c => c.StartEventFight(ApplyFightResult));
    }

    public void OnRewardAnswer(Response response)
    {
        if (response == null || !response.IsSuccess())
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        JsonData reward = response.GetData() != null ? response.GetData().Find(B.RewardMember) : null;
        JsonData amounts = reward != null ? reward.Find(B.AmountsMember) : null;
        NoticeQueue.Push(B.RewardNoticePrefix + BattleListRows.Int(amounts, B.RewardA) + B.AmountSeparator + BattleListRows.Int(amounts, B.RewardB) +
                         B.AmountSeparator + BattleListRows.Int(amounts, B.ThirdAmount));
        NoticeQueue.Show(null);
        ApplyFightResult(BattleListRows.Int(reward, B.WinFlagMember) == 1, reward);
    }

    public void ApplyFightResult(bool won, JsonData reward)
    {
        ScreenStack.Instance().CloseTop(gameObject);
        RequestState();
        if (reward == null)
            return;
        JsonData amounts = reward.Find(B.AmountsMember);
        if (amounts != null && amounts.Find(B.RewardA) != null)
            BattleSession.AddCurrencyA(BattleListRows.Int(amounts, B.RewardA));
        JsonData status = reward.Find(B.StatusBlockMember);
        if (status != null)
        {
            BattleSession.Set(ProtocolNames.Cards.OwnedExp, BattleListRows.Int(status, ProtocolNames.Cards.OwnedExp));
            BattleSession.Set(ProtocolNames.Cards.PlayerLevelExp, BattleListRows.Int(status, ProtocolNames.Cards.PlayerLevelExp));
            string next = BattleListRows.Text(status, ProtocolNames.Cards.PlayerNextExp);
            BattleSession.Set(ProtocolNames.Cards.PlayerNextExp, next == B.TopLevelText ? -1 : BattleRead.IntOr(new JsonData(next), 0));
            if (BattleSession.Level() != BattleListRows.Int(status, B.Level))
                PlayerSession.Instance().RequestPlayer();
        }
    }

    public void OpenRanking()
    {
        ScreenStack.Instance().OpenWithCallback(B.RankingScreenPath, screen => {
            RankingScreen ranking = screen != null ? screen.GetComponent<RankingScreen>() : null;
            if (ranking != null)
                ranking.Init(standing, firstRewards, secondRewards, thirdRewards);
        });
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }

    public void OnPopupResult(int result)
    {
        if (result == 1)
            OnBack();
    }

    public void OpenShortcutA() { ScreenStack.Instance().Open(B.EventShortcutA); }
    public void OpenShortcutB() { ScreenStack.Instance().Open(B.EventShortcutB); }

    public void OfferSpeedUp() { PlayerSession.Instance().OpenFinishNowDialog(1, waitCountdown != null ? waitCountdown.GetSeconds() : 0); }

    public void OnSpeedUpAnswer(Response response)
    {
        if (response != null && response.IsSuccess())
        {
            if (waitCountdown != null)
                waitCountdown.SetSeconds(0);
        }
        else if (response != null && response.GetMessage() == B.EventOverError)
            BattleSession.Set(B.EventActiveMember, 0);
    }

    public void Nothing() { }
}
