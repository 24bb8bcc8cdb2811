using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using R = ProtocolNames.Rewards;

// The player's place on the ladder of steps: the status label, the step
// image and one row per step. The step count, the selected step and the
// entries per step are shared with the detail panel, which is opened by
// message.
public class StepStatusPanel : MonoBehaviour
{
    public static int stepCount;
    public static int selectedStep = 1;
    public static readonly Dictionary<string, Dictionary<string, JsonData>> stepMap = new Dictionary<string, Dictionary<string, JsonData>>();
    // The map's keys in the answer's order.
    public static readonly List<string> stepOrder = new List<string>();

    public GameObject rowPrefab;
    public Transform rowContainer;
    public Component alternateObject;
    public Behaviour mainBehaviour;
    public GameObject[] rows;
    public UIImageWidget stepImage;
    public GameTextLabel statusLabel;

    public void OnScreenOpen(ScreenOptions marker) { Open(marker); }

    public void Open(ScreenOptions marker)
    {
        selectedStep = 1;
        if (marker != null)
            marker.animate = true;
        ResetToggles();
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(RequestPaths.StepStatus, null, OnStatus);
    }

    public void OnStatus(Response answer)
    {
        if (!ScreenStack.Answered(this, answer))
            return;
        DebugConsole.Log(answer.ToText());
        JsonData data = answer.GetData();
        int baseAmount, step;
        if (!RecordRead.TryParseInt(RecordRead.TextOrEmpty(data, R.StepBase), out baseAmount))
            baseAmount = 0;
        int[] thresholds = RewardRules.Thresholds(data);
        if (thresholds == null || !RecordRead.TryParseInt(RecordRead.TextOrEmpty(data, R.StepCurrent), out step))
        {
            DebugConsole.Log(R.BadStep + RecordRead.TextOrEmpty(data, R.StepCurrent));
            return;
        }
        RewardRules.StepView view = RewardRules.Status(step, thresholds, baseAmount);
        if (!view.valid)
            return;
        if (stepImage != null)
        {
            stepImage.gameObject.SetActive(view.image != null);
            if (view.image != null)
                stepImage.SetImageName(view.image);
        }
        if (statusLabel != null)
        {
            statusLabel.SetTextKey(view.labelKey);
            statusLabel.SetExtraArray(view.extra != null ? new[] { view.extra } : new string[0]);
        }
        BuildRows(thresholds);
        ReadMap(data);
    }

    internal static void ReadMap(JsonData data)
    {
        stepMap.Clear();
        stepOrder.Clear();
        JsonData map = data != null && data.HasKey(R.StepMap) ? data.Find(R.StepMap) : null;
        if (map == null || !map.IsObject())
            return;
        foreach (string k in map.Keys())
        {
            DebugConsole.Log(k);
            Dictionary<string, JsonData> d = new Dictionary<string, JsonData>();
            JsonData under = map.Find(k);
            if (under != null && under.IsObject())
                foreach (string j in under.Keys())
                {
                    JsonData node = JsonText.Parse("{}");
                    node.SetMember(R.LineMember, under.Find(j));
                    d[j] = node;
                }
            stepMap[k] = d;
            stepOrder.Add(k);
        }
    }

    public void BuildRows(int[] thresholds)
    {
        RewardGrid.Destroy(rows);
        rows = null;
        stepCount = thresholds.Length;
        rows = new GameObject[stepCount];
        for (int i = 1; i < stepCount; ++i)
        {
            rows[i] = RewardGrid.Place(rowPrefab, rowContainer, (i + 1).ToString(R.RowFormat, CultureInfo.InvariantCulture), Vector3.zero);
            StepRow row = rows[i] != null ? rows[i].GetComponent<StepRow>() : null;
            if (row != null)
                row.Set(i, thresholds[i]);
        }
        UIChildLayout layout = rowContainer != null ? rowContainer.GetComponent<UIChildLayout>() : null;
        if (layout != null)
            layout.ArrangeChildren();
    }

    public void ShowAlternate()
    {
        if (mainBehaviour != null)
            mainBehaviour.enabled = false;
        RewardGrid.Show(alternateObject, true);
        Messaging.Send(R.AlternateMessage);
    }

    public void ResetToggles()
    {
        if (mainBehaviour != null)
            mainBehaviour.enabled = true;
        RewardGrid.Show(alternateObject, false);
    }

    public void CloseAndNotify()
    {
        ScreenStack.Instance().Back(gameObject);
        PlayerSession session = PlayerSession.Instance();
        if (session.returnMode == 1)
        {
            session.returnMode = 0;
            Messaging.Send(R.ReturnMessage);
        }
        ScreenStack.Instance().Open(R.StepReturnScreen);
    }

    public void CloseOrOpen()
    {
        ScreenStack.Instance().Back(gameObject);
        PlayerSession session = PlayerSession.Instance();
        if (session.returnMode == 1)
            session.returnMode = 0;
        else
            ScreenStack.Instance().Open(R.StepReturnScreen);
    }
}

// One step of the ladder.
public class StepRow : MonoBehaviour
{
    public UIImageWidget imageB;
    public UIImageWidget imageA;
    public GameTextLabel label;
    public int step;

    public void Set(int value, int amount)
    {
        step = value;
        if (imageA != null)
            imageA.SetImageName(R.StepRowPrefixA + RewardRules.Decimal(value));
        if (imageB != null)
            imageB.SetImageName(R.StepRowPrefixB + RewardRules.Decimal(value));
        if (label != null)
            label.SetExtraArray(new[] { RewardRules.Decimal(amount), RewardRules.Decimal(value) });
    }

    public void OnClick()
    {
        StepStatusPanel.selectedStep = step;
        Messaging.Send(R.OpenDetailMessage);
    }
}

// The entries the server attached to the selected step, with the previous
// and next controls held within 1 and the step count - 1.
public class StepDetailPanel : MonoBehaviour
{
    public GameObject linePrefab;
    public Transform lineContainer;
    public UIImageWidget stepImage;
    public Component previousControl;
    public Component nextControl;
    public GameObject[] lines;

    void Start() { Rebuild(); }

    public void Next()
    {
        int next = RewardRules.NextStep(StepStatusPanel.selectedStep, StepStatusPanel.stepCount);
        if (next == StepStatusPanel.selectedStep)
            return;
        StepStatusPanel.selectedStep = next;
        Rebuild();
    }

    public void Previous()
    {
        int previous = RewardRules.PreviousStep(StepStatusPanel.selectedStep);
        if (previous == StepStatusPanel.selectedStep)
            return;
        StepStatusPanel.selectedStep = previous;
        Rebuild();
    }

    public void Rebuild()
    {
        if (StepStatusPanel.selectedStep == 0)
            StepStatusPanel.selectedStep = 1;
        int selected = StepStatusPanel.selectedStep;
        if (stepImage != null)
            stepImage.SetImageName(R.StepImagePrefix + RewardRules.Decimal(selected));
        RewardGrid.Show(previousControl, selected != 1);
        RewardGrid.Show(nextControl, selected != StepStatusPanel.stepCount - 1);
        RewardGrid.Destroy(lines);
        List<string> texts = RewardRules.StepLines(StepStatusPanel.stepMap, StepStatusPanel.stepOrder, selected);
        lines = new GameObject[texts.Count];
        for (int i = 0; i < texts.Count; ++i)
        {
            lines[i] = RewardGrid.Place(linePrefab, lineContainer, (i + 1).ToString(R.RowFormat, CultureInfo.InvariantCulture),
                                        new Vector3(0f, 0f, -50f));
            StepLineItem item = lines[i] != null ? lines[i].GetComponent<StepLineItem>() : null;
            if (item != null && item.label != null)
            {
                item.label.SetText("");
                item.label.SetText(texts[i]);
            }
        }
        UIChildLayout layout = lineContainer != null ? lineContainer.GetComponent<UIChildLayout>() : null;
        if (layout != null)
            layout.ArrangeChildren();
    }

    public void Close() { Messaging.Send(R.CloseDetailMessage); }
}

// One line of the step detail list.
public class StepLineItem : MonoBehaviour
{
    public UITextWidget label;
}

// A text typed in four parts and sent joined.
public class SplitEntryPanel : MonoBehaviour
{
    public UITextEntry inputA;
    public UITextEntry inputB;
    public UITextEntry inputC;
    public UITextEntry inputD;

    UITextEntry[] Inputs() { return new[] { inputA, inputB, inputC, inputD }; }

    void Start() { Clear(); }

    public void Clear()
    {
        foreach (UITextEntry input in Inputs())
            if (input != null)
                input.SetText("");
    }

    // The joined text, or null when a part is empty.
    public static string Joined(string[] parts)
    {
        foreach (string p in parts)
            if (string.IsNullOrEmpty(p))
                return null;
        return string.Concat(parts);
    }

    public void Submit()
    {
        UITextEntry[] inputs = Inputs();
        string[] parts = new string[4];
        for (int i = 0; i < 4; ++i)
            parts[i] = inputs[i] != null ? inputs[i].GetText() : null;
        string joined = Joined(parts);
        if (joined == null)
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.SplitText, joined);
        HttpRequester.Instance().Send(RequestPaths.SplitEntry, form, answer => { });
    }

    public void Close() { ScreenStack.Instance().Back(gameObject); }
}
