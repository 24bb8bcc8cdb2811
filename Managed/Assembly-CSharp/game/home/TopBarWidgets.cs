using System.Globalization;
using KorvaEngine;
using S = ProtocolNames.Screens;

// The point pool's display rules and the chat indicator's pulse.
public static class PointPool
{
    public const int RefillPoints = 20;
    public const float Least = 0.05f;

    // The bar's fill: points over the cap, at least 5 % and at most all of
    // it; none when the pool is empty. A cap of 0 or below fills the bar
    // when there are points.
    public static float Fill(int points, int cap)
    {
        if (points == 0)
            return 0f;
        float ratio = cap > 0 ? (float)points / cap : 1f;
        if (ratio > 1f)
            ratio = 1f;
        if (ratio < Least)
            ratio = Least;
        return ratio;
    }

    public static string Label(int points, int cap)
    {
        return (cap < points ? S.PointOverCap : "") + points.ToString(CultureInfo.InvariantCulture) + S.PointSuffix +
               S.PointSeparator + cap.ToString(CultureInfo.InvariantCulture);
    }

    // The pulse's next stage and the fill it shows; an unknown stage keeps
    // its place and shows nothing new (a negative fill).
    public static int NextStage(int stage, out float fill)
    {
        switch (stage)
        {
            case 4: fill = 1f; return 1;
            case 3: fill = 0.65f; return 4;
            case 2: fill = 0.33f; return 3;
            case 1: fill = 0f; return 2;
            default: fill = -1f; return stage;
        }
    }
}

// The point pool's fill bar.
public class PointBar : MonoBehaviour
{
    public UIImageWidget fillImage;

    public void Refresh()
    {
        PlayerProfile profile = PlayerSession.Profile;
        if (profile == null)
            return;
        if (fillImage == null)
            fillImage = GetComponent<UIImageWidget>();
        if (fillImage != null)
            fillImage.SetFillRatio(PointPool.Fill(profile.GetEnergy(), profile.GetEnergyCap()));
    }

    void Start() { Refresh(); }
    public void OnPlayer(Response answer) { Refresh(); }
    public void OnPlayerChanged() { Refresh(); }
}

// The point pool's text: points, suffix, separator and cap.
public class PointLabel : MonoBehaviour
{
    public UITextWidget text;

    public void Refresh()
    {
        PlayerProfile profile = PlayerSession.Profile;
        if (profile == null)
            return;
        if (text == null)
            text = GetComponent<UITextWidget>();
        if (text == null)
            return;
        text.SetRightToLeft(false);
        text.SetText(PointPool.Label(profile.GetEnergy(), profile.GetEnergyCap()));
    }

    void Start() { Refresh(); }
    public void OnPlayer(Response answer) { Refresh(); }
    public void OnPlayerChanged() { Refresh(); }
}

// Buys twenty points after a confirmation; the gems come off by the
// answer's cost.
public class PointRefillButton : MonoBehaviour
{
    public const string RefusedLine = "PointRefillButton: the refill answer lacks its numbers; nothing changes";

    static ScreenCallback s_Fill;

    public void OnClick()
    {
        if (s_Fill == null)
            s_Fill = FillDialog;
        ScreenStack.Instance().OpenOverlay(S.RefillDialog, s_Fill);
    }

    public static void FillDialog(GameObject dialog)
    {
        LabelHolder holder = dialog != null ? dialog.GetComponentInChildren<LabelHolder>() : null;
        PlayerProfile profile = PlayerSession.Profile;
        if (holder == null || profile == null)
            return;
        holder.SetTextAndArray(S.RefillAsk, new[] { S.RefillFirstValue, profile.GetRefillCost().ToString(CultureInfo.InvariantCulture) });
        holder.SetResultCallback(OnChoice);
    }

    public static void OnChoice(int choice)
    {
        if (choice != 1)
            return;
        HttpRequester.Instance().Send(ProtocolNames.Paths.PointRefill, null, OnRefillAnswer);
        ScreenStack.Instance().CloseTop(null);
    }

    public static void OnRefillAnswer(Response answer)
    {
        ScreenStack.Instance().ShowTopOnly(null);
        if (answer.IsEmpty() || !answer.IsSuccess())
            return;
        DebugConsole.Log(answer.ToText());
        Apply(PlayerSession.Profile, answer.GetData());
    }

    // The refill answer on the record. The cost, count and next cost must
    // be decimal integers: an answer without them changes nothing.
    public static bool Apply(PlayerProfile profile, GameJson.JsonData data)
    {
        int cost, count, next;
        if (profile == null || data == null || !Number(data, S.RefillCost, out cost) || !Number(data, S.RefillCountMember, out count) ||
            !Number(data, S.RefillNextCost, out next))
        {
            PlayerLog.warning(RefusedLine);
            return false;
        }
        profile.SetGems(profile.GetGems() - cost);
        profile.SetRefillCount(count);
        profile.SetRefillCost(next);
        profile.SetEnergy(profile.GetEnergy() + PointPool.RefillPoints);
        return true;
    }

    static bool Number(GameJson.JsonData data, string name, out int value)
    {
        value = 0;
        return data.HasKey(name) && RecordRead.TryParseInt(RecordRead.TextOrEmpty(data, name), out value);
    }
}

// Pulses its image while the chat centre holds unread lines.
public class ChatNoticeIndicator : MonoBehaviour
{
    public bool pulsing;
    public int stage = 4;

    void Update()
    {
        bool unread = ChatCenter.Instance().IsUnread();
        if (!pulsing && unread)
            StartPulse();
        if (pulsing && !ChatCenter.Instance().IsUnread())
            StopPulse();
    }

    void SetFill(float fill)
    {
        UIImageWidget image = GetComponent<UIImageWidget>();
        if (image != null)
            image.SetFillRatio(fill);
    }

    public void StartPulse()
    {
        pulsing = true;
        Invoke(S.PulseStep, 0.5f);
    }

    public void StopPulse()
    {
        if (!pulsing)
            return;
        CancelInvoke(S.PulseStep);
        SetFill(1f);
        stage = 4;
        pulsing = false;
    }

    internal void Pulse1() { Step(); }
    internal void Step()
    {
        float fill;
        stage = PointPool.NextStage(stage, out fill);
        if (fill >= 0f)
            SetFill(fill);
        Invoke(S.PulseStep, 0.3f);
    }
}
