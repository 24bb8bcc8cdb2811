using System.Collections.Generic;
using GameJson;
using KorvaEngine;
using A = ProtocolNames.Activity;

// The task points overlay: the tasks, the points total in digit images and
// four reward boxes at 40, 60, 80 and 100 points.
public class TaskPointsScreen : MonoBehaviour
{
    public PointsRewardBox[] boxes = new PointsRewardBox[4];
    public GameObject taskContainer;
    public GameObject taskEntryPrefab;
    public UIImageWidget[] digits = new UIImageWidget[3];
    public Dictionary<string, GameObject> entries = new Dictionary<string, GameObject>();
    public string rewardText = "";
    public string[] rewardIds = new string[0];
    public bool[] claimed = new bool[4];

    bool asked;

    // The feature menu opens the tasks on their own, with no opener to call
    // Refresh: on the frame after the open, the screen asks for its tasks
    // itself unless Refresh came meanwhile.
    public void OnScreenOpen(ScreenOptions options) { GameConfig.Instance.Delay(RefreshOnItsOwn); }

    public void RefreshOnItsOwn()
    {
        if (this != null && !asked)
            Refresh();
    }

    public void Refresh()
    {
        asked = true;
        foreach (GameObject o in entries.Values)
            if (o != null)
                KorvaEngine.Object.Destroy(o);
        entries.Clear();
        HideBoxes();
        HttpRequester.Instance().Send(RequestPaths.TaskPoints, null, OnTasksAnswer);
    }

    public void HideBoxes()
    {
        foreach (PointsRewardBox box in boxes)
            if (box != null)
                box.Hide();
    }

    public void OnTasksAnswer(Response response)
    {
        if (this == null || response == null || !response.IsSuccess())
            return;
        JsonData data = response.GetData();
        if (data == null || !data.IsObject())
            return;
        JsonData reward = data.Find(A.RewardMember);
        rewardText = ActivityRules.Text(reward, A.RewardText);
        JsonData ids = ActivityRules.Has(reward, A.RewardIds) ? reward.Find(A.RewardIds) : null;
        List<string> idList = new List<string>();
        if (ids != null && ids.IsArray())
            for (int i = 0; i < ids.Count(); ++i)
                idList.Add(JsonText.ToDisplayString(ids.ItemAt(i)) ?? "");
        rewardIds = idList.ToArray();
        JsonData list = data.Find(A.ClaimedMember);
        int n = list != null && list.IsArray() ? list.Count() : 0;
        Debug.LogError(A.TaskLog + n);
        string points = ActivityRules.Text(data, A.Points);
        for (int j = 0; j < n; ++j)
        {
            string text = JsonText.ToDisplayString(list.ItemAt(j)) ?? "";
            Debug.Log(A.TaskLog + j + A.ProgressSeparator + text);
            int v;
            // Only the four thresholds mark a box; any other value is logged
            // and marks nothing.
            int index = RecordRead.TryParseInt(text, out v) ? ActivityRules.BoxIndex(v) : -1;
            if (index >= 0)
                claimed[index] = true;
            else
                Debug.LogWarning(A.TaskLog + "no box at " + text);
        }
        if (n == 0)
        {
            Debug.Log(A.TaskLog + "nothing claimed");
            SetBoxesClaimed(false, false, false, false);
            ShowPoints(points, false, false, false, false);
        }
        else
        {
            SetBoxesClaimed(claimed[0], claimed[1], claimed[2], claimed[3]);
            ShowPoints(points, claimed[0], claimed[1], claimed[2], claimed[3]);
        }
        if (entries.Count == 0)
            BuildTasks(data.Find(A.Tasks));
    }

    void BuildTasks(JsonData tasks)
    {
        if (tasks == null || !tasks.IsObject() || taskContainer == null)
            return;
        foreach (string key in tasks.Keys())
        {
            JsonData task = tasks.Find(key);
            GameObject o = ActivityViews.Place(taskEntryPrefab, taskContainer.transform, Vector3.zero);
            if (o == null)
                continue;
            o.name = key;
            SetChildText(o, A.NameChild, ActivityRules.Text(task, A.TaskName));
            SetChildText(o, A.ProgressChild, ActivityRules.ProgressText(ActivityRules.Text(task, A.Progress), ActivityRules.Text(task, A.Target)));
            Transform state = o.transform.Find(A.StateChild);
            UIImageWidget image = state != null ? state.GetComponent<UIImageWidget>() : null;
            ActivityViews.SetImage(image, ActivityRules.Text(task, A.State) == A.Completed ? A.TaskDoneImage : A.TaskOpenImage);
            SetChildText(o, A.PointsChild, ActivityRules.Text(task, A.Points));
            entries[key] = o;
        }
        UIChildLayout layout = taskContainer.GetComponent<UIChildLayout>();
        if (layout != null)
            layout.ArrangeChildren();
    }

    static void SetChildText(GameObject o, string child, string text)
    {
        Transform t = o.transform.Find(child);
        ActivityViews.SetText(t != null ? t.GetComponent<UITextWidget>() : null, text);
    }

    public void ShowPoints(string text, bool c40, bool c60, bool c80, bool c100)
    {
        Debug.LogError(A.TaskLog + text);
        string[] names = ActivityRules.Digits(text);
        if (names == null)
            return;
        for (int i = 0; i < 3; ++i)
        {
            UIImageWidget digit = i < digits.Length ? digits[i] : null;
            if (names[i] != null)
                ActivityViews.SetImage(digit, names[i]);
            if (i > 0)
                ActivityViews.Show(digit, names[i] != null);
        }
        bool[] flags = { c40, c60, c80, c100 };
        int reached = ActivityRules.BoxesReached(text);
        for (int i = 0; i < reached && i < boxes.Length; ++i)
            if (boxes[i] != null)
                boxes[i].Show(text, flags[i]);
    }

    public void SetBoxesClaimed(bool c40, bool c60, bool c80, bool c100)
    {
        bool[] flags = { c40, c60, c80, c100 };
        for (int i = 0; i < boxes.Length && i < 4; ++i)
            if (boxes[i] != null)
                boxes[i].SetClaimed(flags[i]);
    }

    // The close button: the UI root hears of it and the overlay hides. Opened
    // as a screen of its own (the feature menu's), it goes back instead, so
    // the screen below shows again rather than a hidden screen on top.
    public void Close()
    {
        Messaging.Send(A.TaskClosed);
        ScreenStack stack = ScreenStack.Instance();
        if (stack.screens.Contains(gameObject))
            stack.Back(gameObject);
        else
            gameObject.SetActive(false);
    }

    void Info(string key)
    {
        ActivityViews.Message(key, () => ScreenStack.Instance().ClosePopup(gameObject));
    }

    public void ShowInfo1() { Info(ProtocolNames.TextKeys.TaskNoticeFirst); }
    public void ShowInfo2() { Info(ProtocolNames.TextKeys.TaskNoticeSecond); }
    public void ShowInfo3() { Info(ProtocolNames.TextKeys.TaskNoticeThird); }

    public void ShowRewardInfo()
    {
        string[] ids = rewardIds;
        string text = rewardText;
        ScreenStack.Instance().OpenAtDepth(A.RewardPopupPath, -1200, popup => {
            RewardPopup panel = popup != null ? popup.GetComponent<RewardPopup>() : null;
            if (panel != null)
            {
                panel.Show(A.RewardInfoKey, ProtocolNames.TextKeys.PopupTitle, ids);
                panel.SetFirstArray(new[] { text });
            }
            ScreenStack.Instance().ClosePopup(gameObject);
        });
    }
}

public class PointsRewardBox : MonoBehaviour
{
    public GameObject claimButton;
    public UITextWidget statusLabel;
    public GameObject marker;
    public int threshold;
    // Set while a claim is on its way: a second tap sends nothing.
    public bool claiming;

    public void Hide() { ActivityViews.Show(marker, false); }

    void Status(string key, Color colour)
    {
        ActivityViews.Show(statusLabel, true);
        ActivityViews.SetText(statusLabel, TextTable.Instance().Get(key));
        if (statusLabel != null)
            statusLabel.SetColor(colour);
    }

    public void Show(string points, bool isClaimed)
    {
        Debug.Log(A.TaskLog + threshold);
        if (isClaimed)
        {
            Debug.LogError(A.TaskLog + "claimed " + points);
            Status(A.BoxClaimedKey, Color.gray);
            ActivityViews.Show(marker, false);
            ActivityViews.Show(claimButton, false);
        }
        else
        {
            Debug.LogError(A.TaskLog + "claimable " + points);
            ActivityViews.Show(marker, true);
            ActivityViews.Show(statusLabel, false);
            ActivityViews.Show(claimButton, true);
        }
    }

    public void SetClaimed(bool isClaimed)
    {
        if (isClaimed)
            Status(A.BoxClaimedKey, Color.gray);
        else
            Status(A.BoxUnreachedKey, Color.yellow);
        ActivityViews.Show(marker, false);
        ActivityViews.Show(claimButton, false);
    }

    public void ShowUnreached()
    {
        ActivityViews.Show(marker, false);
        ActivityViews.SetText(statusLabel, TextTable.Instance().Get(A.BoxUnreachedKey));
        ActivityViews.Show(claimButton, false);
    }

    public void Claim()
    {
        if (claiming)
        {
            Debug.Log(A.TaskLog + threshold + " claim on its way");
            return;
        }
        claiming = true;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Threshold, ActivityRules.Decimal(threshold));
        Debug.Log(A.TaskLog + threshold + " claim");
        HttpRequester.Instance().Send(RequestPaths.TaskPointsClaim, form, OnClaimAnswer);
    }

    public void OnClaimAnswer(Response response)
    {
        if (this == null)
            return;
        claiming = false;
        if (response == null || !response.IsSuccess())
            return;
        Debug.Log(A.TaskLog + threshold + " claimed");
        ActivityViews.Show(marker, false);
        ActivityViews.Show(claimButton, false);
        Status(A.BoxClaimedKey, Color.gray);
        ActivityViews.Message(A.BoxNoticeKey, () => ScreenStack.Instance().ClosePopup(gameObject));
    }
}
