using System.Globalization;
using GameJson;
using KorvaEngine;
using R = ProtocolNames.Rewards;

// The reward collect screen's guide target: a guide step running on the
// screen sets the flag.
public class GuideFlagTarget : GuideTarget
{
    public bool flag;

    public void OnGuideStepBegins() { flag = true; }
    public void OnGuideStepEnds() { flag = false; }
    public bool IsGuideStepActive() { return flag; }
    public void ShowGuideHint(string hint) { }
}

// Four slot pictures, up to ten reward rows and an effect on the current
// slot: a draw lights slots and adds a row, collect shows what was gathered.
// While a guide step runs on the screen, draw and collect show fixed
// rewards and send nothing.
public class RewardCollectScreen : MonoBehaviour
{
    public readonly GuideFlagTarget guideTarget = new GuideFlagTarget();
    public UIChildLayout rowGrid;
    public UITextureWidget[] slotImages = new UITextureWidget[RewardRules.SlotCount];
    public UITextWidget countLabel;
    public Shader dimShader;
    public Shader litShader;
    public GameObject detailPrefab;
    public Transform detailParent;
    public Component freeMark;
    public Effect effect;
    public RewardItemPanel[] rewardRows = new RewardItemPanel[RewardRules.MaxRewardRows];
    public JsonData firstReward;
    public JsonData secondReward;
    public int state;
    public int rewardCount;
    public int guidedDraws;
    public readonly bool[] lit = new bool[RewardRules.SlotCount];
    public int effectSlot = -1;

    public void OnScreenOpen(ScreenOptions flag) { OnOpen(flag); }

    public void OnOpen(ScreenOptions flag)
    {
        if (flag != null)
            flag.animate = true;
        HttpRequester.Instance().Send(ProtocolNames.Paths.RewardInfo, null, OnInfoAnswer);
        if (slotImages.Length > 0 && slotImages[0] != null)
        {
            litShader = slotImages[0].GetShader();
            if (dimShader == null)
                dimShader = Shader.Find(R.DimShaderName);
            slotImages[0].SetShader(dimShader);
        }
        RewardGrid.Show(freeMark, false);
    }

    public void OnInfoAnswer(Response answer)
    {
        if (!ScreenStack.AnsweredOrBack(this, answer))
            return;
        Show(answer);
        JsonData list = answer.GetData().Find(R.CollectRewards);
        rewardCount = 0;
        for (int i = 0; list != null && list.IsArray() && i < list.Count(); ++i)
            AddRow(list.ItemAt(i));
        if (rowGrid != null)
            rowGrid.ArrangeChildren();
        DebugConsole.Log(answer.ToText());
        PlayerProfile profile = PlayerSession.Profile;
        RewardGrid.Show(freeMark, profile != null && profile.Read(R.FreeDraws) > 0);
        GameFlow.Instance().RunStepWithTarget(14, guideTarget);
    }

    // Fills the next reward row; the rows hold ten rewards at most.
    public bool AddRow(JsonData reward)
    {
        if (rewardCount >= rewardRows.Length)
        {
            DebugConsole.Log(R.RowsFull + RewardRules.Decimal(rewardCount));
            return false;
        }
        RewardItemPanel row = rewardRows[rewardCount++];
        if (row != null)
            row.Show(reward);
        return true;
    }

    public void Show(Response answer)
    {
        JsonData data = answer.GetData();
        string count = RecordRead.TextOrEmpty(data, R.CollectCount);
        if (countLabel != null)
            countLabel.SetText(count);
        int value;
        PlayerProfile profile = PlayerSession.Profile;
        if (profile != null && RecordRead.TryParseInt(count, out value))
            profile.Write(R.CollectCount, value);
        int highest = RewardRules.LitSlots(data, lit);
        for (int i = 0; i < slotImages.Length; ++i)
            if (slotImages[i] != null)
                slotImages[i].SetShader(lit[i] && litShader != null ? litShader : dimShader);
        if (highest >= 0)
        {
            state = highest;
            ReplaceEffect(highest);
        }
    }

    void ReplaceEffect(int slot)
    {
        if (effect != null)
            Destroy(effect.gameObject);
        effect = null;
        effectSlot = slot;
        if (slot < 0 || slot >= slotImages.Length || slotImages[slot] == null)
            return;
        Transform parent = slotImages[slot].transform;
        Effect.LoadByName(R.SlotEffect, loaded => {
            if (loaded == null)
                return;
            if (this == null || parent == null || effectSlot != slot)
            {
                Destroy(loaded.gameObject);
                return;
            }
            effect = loaded;
            loaded.transform.parent = parent;
            loaded.transform.localScale = Vector3.one;
            loaded.transform.localPosition = Vector3.zero;
        });
    }

    public void OnDraw()
    {
        GameFlow.Instance().RunStepWithTarget(20, guideTarget);
        if (guideTarget.flag)
        {
            ++guidedDraws;
            if (guidedDraws == 1)
            {
                firstReward = JsonText.Parse(R.GuideFirst);
                AddRow(firstReward);
            }
            else if (guidedDraws == 2)
            {
                secondReward = JsonText.Parse(R.GuideSecond);
                AddRow(secondReward);
                state = 1;
                ReplaceEffect(1);
            }
            return;
        }
        MultipartForm form = new MultipartForm();
        form.AddField(R.DrawField, RewardRules.Decimal(state));
        HttpRequester.Instance().Send(ProtocolNames.Paths.RewardDraw, form, OnDrawAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnDrawAnswer(Response answer)
    {
        if (!ScreenStack.Answered(this, answer))
            return;
        Show(answer);
        JsonData reward = answer.GetData().Find(R.DrawReward);
        if (reward != null)
            AddRow(reward);
    }

    public void OnCollect()
    {
        GameFlow.Instance().RunStepWithTarget(37, guideTarget);
        if (guideTarget.flag)
        {
            PlayerProfile profile = PlayerSession.Profile;
            int value = profile != null ? profile.Read(R.CollectCount) : 0;
            ShowCollected(JsonText.Parse(R.GuideCollectA + RewardRules.Decimal(value) + R.GuideCollectB));
            return;
        }
        HttpRequester.Instance().Send(RequestPaths.RewardCollect, null, OnCollectAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnCollectAnswer(Response answer)
    {
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (Response.Succeeded(answer))
            ShowCollected(answer.GetData());
    }

    void ShowCollected(JsonData data)
    {
        GameObject panelObject = detailPrefab != null ? Instantiate(detailPrefab) as GameObject : null;
        RewardDetailPanel panel = panelObject != null ? panelObject.GetComponent<RewardDetailPanel>() : null;
        if (panelObject != null)
        {
            panelObject.transform.parent = detailParent != null ? detailParent : transform;
            panelObject.transform.localScale = Vector3.one;
            panelObject.transform.localPosition = new Vector3(0f, 0f, -20f);
        }
        if (panel != null)
        {
            panel.screen = this;
            state = panel.Show(data);
        }
        ReplaceEffect(state);
        for (int i = 0; i < rewardCount && i < rewardRows.Length; ++i)
            if (rewardRows[i] != null)
                rewardRows[i].Clear();
        rewardCount = 0;
    }

    public void OnSlot0() { OnSlot(0); }
    public void OnSlot1() { OnSlot(1); }
    public void OnSlot2() { OnSlot(2); }
    public void OnSlot3() { OnSlot(3); }

    public void OnSlot(int index)
    {
        if (!RewardRules.SwitchesSlot(lit, state, index))
            return;
        ReplaceEffect(index);
        state = index;
    }

    public void OnRefresh()
    {
        HttpRequester.Instance().Send(RequestPaths.RewardCollect, null, OnRefreshAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnRefreshAnswer(Response answer)
    {
        if (!ScreenStack.Answered(this, answer))
            return;
        DebugConsole.Log(answer.ToText());
        Show(answer);
        JsonData list = answer.GetData().Find(R.CollectRewards);
        for (int i = 0; list != null && list.IsArray() && i < list.Count(); ++i)
            AddRow(list.ItemAt(i));
    }

    public void OnOpenShop()
    {
        if (!guideTarget.flag)
            ScreenStack.Instance().Open(R.ShopScreenPath);
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
}

// One reward row: by kind a fixed picture and text, or an item's icon and
// name.
public class RewardItemPanel : MonoBehaviour
{
    public UITextureWidget icon;
    public UIImageWidget picture;
    public GameTextLabel label;
    public GameObject shownA;
    public GameObject shownB;

    static readonly string[] s_Kind1Pictures = { R.Kind1PictureA, R.Kind1PictureB, R.Kind1PictureC };
    static readonly string[] s_Kind1Keys = { ProtocolNames.TextKeys.CollectKind1A, ProtocolNames.TextKeys.CollectKind1B,
                                              ProtocolNames.TextKeys.CollectKind1C };
    static readonly string[] s_Kind3Pictures = { R.Kind3PictureA, R.Kind3PictureB, R.Kind3PictureC, R.Kind3PictureD, R.Kind3PictureE };
    static readonly string[] s_Kind3Keys = { ProtocolNames.TextKeys.CollectKind3A, ProtocolNames.TextKeys.CollectKind3B,
                                              ProtocolNames.TextKeys.CollectKind3C, ProtocolNames.TextKeys.CollectKind3D,
                                              ProtocolNames.TextKeys.CollectKind3E };

    // The text key of a reward of a fixed kind (1 or 3 with a known
    // subtype), else null.
    static string KindKey(JsonData reward)
    {
        string kind = RecordRead.TextOrEmpty(reward, R.RewardKind);
        int sub;
        if (!RecordRead.TryParseInt(RecordRead.TextOrEmpty(reward, R.RewardSubtype), out sub))
            return null;
        if (kind == "1" && sub >= 1 && sub <= 3)
            return s_Kind1Keys[sub - 1];
        if (kind == "3" && sub >= 1 && sub <= 5)
            return s_Kind3Keys[sub - 1];
        return null;
    }

    // What a detail line names a reward that is no item by: its fixed
    // kind's text in the player's language, else its kind as it stands.
    public static string KindName(JsonData reward)
    {
        string key = KindKey(reward);
        TextEntries table = key != null ? TextTable.Instance() : null;
        string text = table != null ? table.Lookup(key) : null;
        return !string.IsNullOrEmpty(text) ? text : RecordRead.TextOrEmpty(reward, R.RewardKind);
    }

    void Fixed(string pictureName, string key)
    {
        if (picture != null)
        {
            picture.gameObject.SetActive(true);
            picture.SetImageName(pictureName);
        }
        if (label != null)
            label.SetTextKey(key);
        if (shownA != null)
            shownA.SetActive(true);
        if (shownB != null)
            shownB.SetActive(true);
    }

    // A kind or subtype the screen does not know shows nothing, with a log
    // line (an index into the fixed pictures is checked first).
    public void Show(JsonData reward)
    {
        string kind = RecordRead.TextOrEmpty(reward, R.RewardKind);
        int sub;
        bool subOk = RecordRead.TryParseInt(RecordRead.TextOrEmpty(reward, R.RewardSubtype), out sub);
        if (kind == "1" && subOk && sub >= 1 && sub <= 3)
        {
            Fixed(s_Kind1Pictures[sub - 1], s_Kind1Keys[sub - 1]);
            GameFlow.Instance().RunStep(40);
        }
        else if (kind == "2")
        {
            string id = RecordRead.TextOrEmpty(reward, R.RewardItem);
            RuneInfo item = ItemTemplateTable.Instance().Find(id);
            // The id names a picture only when it is a whole number.
            RewardGrid.LoadTexture(RewardRules.IconFor(id) != null ? IconPath.InFolderC(id) : null, icon);
            if (icon != null)
                icon.gameObject.SetActive(true);
            if (label != null)
                label.SetText(item != null ? item.GetName() : id);
            if (shownA != null)
                shownA.SetActive(true);
        }
        else if (kind == "3" && subOk && sub >= 1 && sub <= 5)
            Fixed(s_Kind3Pictures[sub - 1], s_Kind3Keys[sub - 1]);
        else
            DebugConsole.Log(R.UnknownReward + JsonText.Write(reward));
    }

    public void Clear()
    {
        if (shownA != null)
            shownA.SetActive(false);
        if (shownB != null)
            shownB.SetActive(false);
        if (label != null)
        {
            label.SetTextKey("");
            label.SetText("");
        }
    }

    public void LogFlag(bool flag) { DebugConsole.Log(R.RewardPressLine + flag); }
}

// What a collect gathered: up to six lines from the answer's list; returns
// the slot the screen marks next (the answer's slot member, checked).
public class RewardDetailPanel : MonoBehaviour
{
    public GameObject linePrefab;
    public Transform column;
    public RewardCollectScreen screen;
    public int lineCount;

    public int Show(JsonData data)
    {
        JsonData list = data != null ? data.Find(R.CollectRewards) : null;
        for (int i = 0; list != null && list.IsArray() && i < list.Count() && lineCount < 6; ++i)
        {
            GameObject line = RewardGrid.Place(linePrefab, column != null ? column : transform, RewardRules.Decimal(i),
                                               new Vector3(0f, -50f * lineCount, -1f));
            RewardLine r = line != null ? line.GetComponent<RewardLine>() : null;
            if (r == null)
                continue;
            r.Setup(screen != null ? screen.gameObject : null);
            JsonData entry = list.ItemAt(i);
            string id = RecordRead.TextOrEmpty(entry, R.RewardItem);
            RuneInfo item = id.Length > 0 ? ItemTemplateTable.Instance().Find(id) : null;
            if (r.label != null)
            {
                r.label.SetTextKey(R.CollectLineKey);
                r.label.SetExtraArray(new[] { item != null ? item.GetName() : RewardItemPanel.KindName(entry),
                                              RecordRead.TextOrEmpty(entry, R.CollectLineAmount) });
            }
            ++lineCount;
        }
        int slot;
        return RecordRead.TryParseInt(RecordRead.TextOrEmpty(data, R.CollectSlot), out slot) && slot >= 0 && slot < RewardRules.SlotCount
                   ? slot
                   : 0;
    }

    public void OnClose()
    {
        if (screen != null)
            GameFlow.Instance().RunStepWithTarget(38, screen.guideTarget);
        Destroy(gameObject);
    }
}

// One line of the detail panel; a tap sends the screen a message.
public class RewardLine : MonoBehaviour
{
    public GameTextLabel label;
    public GameObject target;

    public void Setup(GameObject screen)
    {
        if (GameConfig.GetLocale() == GameConfig.RightToLeftLocale && label != null)
            label.SetRightToLeft(true);
        target = screen;
    }

    public void OnTap()
    {
        if (target != null)
            target.SendMessage(R.LineTapMessage, SendMessageOptions.DontRequireReceiver);
    }
}
