using System;
using System.Globalization;
using GameJson;
using KorvaEngine;

// The time texts of the screens' countdowns: the parts of a span of n
// seconds, each in one two-digit format, joined by one separator.
public static class CountdownText
{
    public const string Format = ProtocolNames.Popups.CountdownFormat;
    public const string Separator = ProtocolNames.Popups.CountdownSeparator;

    static string Part(int n) { return n.ToString(Format, CultureInfo.InvariantCulture); }

    // Hours within the day, minutes, seconds.
    public static string HoursMinutesSeconds(int seconds)
    {
        TimeSpan span = new TimeSpan(0, 0, seconds);
        return Part(span.Hours) + Separator + Part(span.Minutes) + Separator + Part(span.Seconds);
    }

    // All whole hours, minutes, seconds.
    internal static string TotalHoursMinutesSeconds(int seconds)
    {
        TimeSpan span = new TimeSpan(0, 0, seconds);
        return Part(span.Days * 24 + span.Hours) + Separator + Part(span.Minutes) + Separator + Part(span.Seconds);
    }

    // Minutes within the hour, seconds.
    internal static string MinutesSeconds(int seconds)
    {
        TimeSpan span = new TimeSpan(0, 0, seconds);
        return Part(span.Minutes) + Separator + Part(span.Seconds);
    }
}

// A screen that waits for a status from the server: a countdown of its
// remaining seconds and a status request every 5 seconds. Both stop with
// the screen, and when an answer reports a final state.
public class StatusWaitScreen : MonoBehaviour
{
    public const string StatusPath = ProtocolNames.Paths.StatusWait;
    public const string IdleText = ProtocolNames.Popups.StatusIdleText;

    public int remainingSeconds;
    public GameObject countdownObject;
    public UITextWidget statusLabel;
    public int answers;

    void Start()
    {
        StartCoroutine(new WaitCountdownRoutine(this));
        remainingSeconds = -1;
        StartCoroutine(new StatusPollRoutine(this));
    }

    public void RequestStatus()
    {
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Common, 1);
        HttpRequester.Instance().Send(StatusPath, form, OnStatus);
    }

    // A failed answer is logged and the poll goes on; a final state ends
    // both loops. The answer is read here, before the requester resets it.
    public void OnStatus(Response answer)
    {
        if (this == null)
            return;
        ++answers;
        if (!answer.IsSuccess())
        {
            PopupLog.Warn(ProtocolNames.Popups.StatusFailed + answer.GetCode());
            return;
        }
        JsonData data = answer.GetData();
        JsonData state = data != null && data.IsObject() && data.HasKey(ProtocolNames.Popups.StatusMember)
                             ? data.Find(ProtocolNames.Popups.StatusMember) : null;
        int status = 0;
        // A state that is no number reports nothing: the label keeps what it
        // showed and both loops go on, as after a failed answer.
        if (state != null && !int.TryParse(state.ToText(), NumberStyles.Integer, CultureInfo.InvariantCulture, out status))
        {
            PopupLog.Warn(ProtocolNames.Popups.StatusNotNumber + state.ToText());
            return;
        }
        if (statusLabel != null)
            statusLabel.SetText(status.ToString(CultureInfo.InvariantCulture));
        if (status != 0)
            StopAllCoroutines();
    }
}

public sealed class WaitCountdownRoutine : CoroutineObject
{
    readonly StatusWaitScreen m_Screen;

    public WaitCountdownRoutine(StatusWaitScreen screen) { m_Screen = screen; }

    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from)
    {
        if (from == 1)
        {
            UITextWidget label = m_Screen.countdownObject != null ? m_Screen.countdownObject.GetComponent<UITextWidget>() : null;
            string text = StatusWaitScreen.IdleText;
            if (m_Screen.remainingSeconds > 0)
                text = CountdownText.HoursMinutesSeconds(--m_Screen.remainingSeconds);
            if (label != null)
                label.SetText(text);
        }
        return Suspend(1, new WaitForSeconds(1f));
    }
}

public sealed class StatusPollRoutine : CoroutineObject
{
    public const float Period = 5f;

    readonly StatusWaitScreen m_Screen;

    public StatusPollRoutine(StatusWaitScreen screen) { m_Screen = screen; }

    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from)
    {
        m_Screen.RequestStatus();
        return Suspend(1, new WaitForSeconds(Period));
    }
}

// A timed screen of four slots with cooldowns, a loading line, one
// countdown that switches two objects, and timed advances.
public class SlotTimerScreen : MonoBehaviour
{
    public const int SlotCount = 4;
    public const int NotRunning = 9999;
    public const string Dot = ProtocolNames.Popups.LoadingDot;

    public UITextWidget statusLabel;
    public int[] cooldowns = new int[SlotCount];
    public GameObject[] slotObjects = new GameObject[SlotCount];
    public UITextWidget[] slotLabels = new UITextWidget[SlotCount];
    public int countdown = -1;
    public GameObject countdownObject;
    public GameObject countingObject;
    public GameObject idleObject;
    public GameObject mainObject;
    public int advances;
    public int timeUps;

    // Moves the screen on: counts the advance and restarts its countdown.
    public void Advance()
    {
        ++advances;
        DebugConsole.Log(ProtocolNames.Popups.SlotAdvanceLog + advances);
        StopCoroutine(ProtocolNames.Popups.CountdownRoutineName);
        StartCoroutine(ProtocolNames.Popups.CountdownRoutineName);
    }

    public void OnTimeUp()
    {
        ++timeUps;
        DebugConsole.Log(ProtocolNames.Popups.SlotTimeUpLog + timeUps);
    }

    // The coroutines the screen starts by name.
    public System.Collections.IEnumerator LoadingDots() { return new LoadingDotsRoutine(this); }

    public System.Collections.IEnumerator SlotCooldowns() { return new SlotCooldownRoutine(this); }

    public System.Collections.IEnumerator CountdownSwitch() { return new CountdownSwitchRoutine(this); }

    public System.Collections.IEnumerator DelayedAdvance() { return new DelayedAdvanceRoutine(this); }

    public System.Collections.IEnumerator RepeatedAdvance() { return new RepeatedAdvanceRoutine(this); }
}

public sealed class LoadingDotsRoutine : CoroutineObject
{
    readonly SlotTimerScreen m_Screen;
    int m_Count;
    string m_Text = "";

    public LoadingDotsRoutine(SlotTimerScreen screen) { m_Screen = screen; }

    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from)
    {
        if (m_Count == 3)
        {
            m_Count = 0;
            m_Text = "";
        }
        m_Text += SlotTimerScreen.Dot;
        ++m_Count;
        if (m_Screen.statusLabel != null)
            m_Screen.statusLabel.SetText(m_Text);
        return Suspend(1, new WaitForSeconds(1f));
    }
}

public sealed class SlotCooldownRoutine : CoroutineObject
{
    readonly SlotTimerScreen m_Screen;

    public SlotCooldownRoutine(SlotTimerScreen screen) { m_Screen = screen; }

    protected override int SuspensionPoints { get { return 1; } }

    static void Enable(GameObject slot, bool on)
    {
        Behaviour b = slot != null ? slot.GetComponent(typeof(Behaviour)) as Behaviour : null;
        if (b != null)
            b.enabled = on;
    }

    protected override bool Resume(int from)
    {
        for (int i = 0; i < SlotTimerScreen.SlotCount; ++i)
        {
            int left = m_Screen.cooldowns[i];
            UITextWidget label = m_Screen.slotLabels[i];
            if (left > 0)
            {
                Enable(m_Screen.slotObjects[i], false);
                m_Screen.cooldowns[i] = --left;
                if (label != null)
                    label.SetText(CountdownText.MinutesSeconds(left));
            }
            else if (left == 0)
            {
                string entry = PopupRecords.SlotText(i);
                if (entry == null)
                    continue;
                Enable(m_Screen.slotObjects[i], true);
                if (label != null)
                    label.SetText(entry);
                m_Screen.cooldowns[i] = -1;
            }
        }
        return Suspend(1, new WaitForSeconds(1f));
    }
}

public sealed class CountdownSwitchRoutine : CoroutineObject
{
    readonly SlotTimerScreen m_Screen;

    public CountdownSwitchRoutine(SlotTimerScreen screen) { m_Screen = screen; }

    protected override int SuspensionPoints { get { return 1; } }

    static void Show(GameObject o, bool on)
    {
        if (o != null)
            o.SetActive(on);
    }

    protected override bool Resume(int from)
    {
        if (from == 1)
        {
            SlotTimerScreen s = m_Screen;
            UITextWidget label = s.countdownObject != null ? s.countdownObject.GetComponent<UITextWidget>() : null;
            if (s.countdown > 0)
            {
                if (s.countdown != SlotTimerScreen.NotRunning)
                {
                    --s.countdown;
                    if (label != null)
                        label.SetText(CountdownText.MinutesSeconds(s.countdown));
                    Show(s.countingObject, true);
                    Show(s.idleObject, false);
                }
            }
            else if (s.countdown == 0)
            {
                s.OnTimeUp();
                s.countdown = -1;
            }
            else
            {
                Show(s.countingObject, false);
                Show(s.idleObject, true);
            }
        }
        return Suspend(1, new WaitForSeconds(1f));
    }
}

public sealed class DelayedAdvanceRoutine : CoroutineObject
{
    public const float Wait = 17f;

    readonly SlotTimerScreen m_Screen;

    public DelayedAdvanceRoutine(SlotTimerScreen screen) { m_Screen = screen; }

    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from)
    {
        if (from == 0)
            return Suspend(1, new WaitForSeconds(Wait));
        m_Screen.Advance();
        return false;
    }
}

// Four advances 17 seconds apart, then after 5 seconds a message popup and
// the screen's main object hidden.
public sealed class RepeatedAdvanceRoutine : CoroutineObject
{
    public const string MessagePath = ProtocolNames.ContentResources.MessagePopup;

    static ScreenCallback messageOpened;

    readonly SlotTimerScreen m_Screen;
    int m_Done;

    public RepeatedAdvanceRoutine(SlotTimerScreen screen) { m_Screen = screen; }

    protected override int SuspensionPoints { get { return 2; } }

    protected override bool Resume(int from)
    {
        if (from == 1)
        {
            m_Screen.Advance();
            ++m_Done;
        }
        if (from < 2 && m_Done < 4)
            return Suspend(1, new WaitForSeconds(DelayedAdvanceRoutine.Wait));
        if (from < 2)
            return Suspend(2, new WaitForSeconds(5f));
        if (messageOpened == null)
            messageOpened = popup => {
                TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
                if (panel != null)
                    panel.SetTexts(ProtocolNames.TextKeys.StatusTitle, ProtocolNames.TextKeys.StatusText);
            };
        ScreenStack.Instance().OpenOverlay(MessagePath, messageOpened);
        if (m_Screen.mainObject != null)
            m_Screen.mainObject.SetActive(false);
        return false;
    }
}

// A screen showing the player's remaining time, once a second.
public class PlayerInfoScreen : MonoBehaviour
{
    public int remainingSeconds;
    public UITextWidget timeLabel;

    public void Fill(int seconds)
    {
        remainingSeconds = seconds;
        StartCoroutine(new RemainingTimeRoutine(this));
    }
}

public sealed class RemainingTimeRoutine : CoroutineObject
{
    readonly PlayerInfoScreen m_Screen;

    public RemainingTimeRoutine(PlayerInfoScreen screen) { m_Screen = screen; }

    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from)
    {
        if (from == 1)
        {
            int shown = m_Screen.remainingSeconds > 0 ? --m_Screen.remainingSeconds : 0;
            if (m_Screen.timeLabel != null)
                m_Screen.timeLabel.SetText(CountdownText.TotalHoursMinutesSeconds(shown));
        }
        return Suspend(1, new WaitForSeconds(1f));
    }
}

// A screen whose title counts five seconds down when its record says so.
public class CountdownTitleScreen : MonoBehaviour
{
    public GameTextLabel titleLabel;
    public GameObject firstObject;
    public GameTextLabel countdownLabel;

    public void Show(int recordValue)
    {
        bool counting = recordValue == 1;
        titleLabel.SetTextKey(counting ? ProtocolNames.TextKeys.WaitTitle : ProtocolNames.TextKeys.WaitTitleOff);
        firstObject.SetActive(!counting);
        countdownLabel.gameObject.SetActive(counting);
        if (counting)
            StartCoroutine(new FiveSecondCountdownRoutine(this));
    }
}

public sealed class FiveSecondCountdownRoutine : CoroutineObject
{
    readonly CountdownTitleScreen m_Screen;
    int m_Left = 5;

    public FiveSecondCountdownRoutine(CountdownTitleScreen screen) { m_Screen = screen; }

    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from)
    {
        if (from == 1)
            --m_Left;
        if (m_Left > 0)
        {
            m_Screen.countdownLabel.SetTextKey(ProtocolNames.TextKeys.WaitCountdown);
            string n = m_Left.ToString(CultureInfo.InvariantCulture);
            string mark = ProtocolNames.Popups.CountdownMark;
            m_Screen.countdownLabel.SetExtraArray(new string[] {
                GameConfig.GetLocale() == ProtocolNames.Popups.CountdownPlainLocale ? n : mark + n + mark });
            return Suspend(1, new WaitForSeconds(1f));
        }
        m_Screen.firstObject.SetActive(true);
        m_Screen.countdownLabel.gameObject.SetActive(false);
        return false;
    }
}

// Waits two seconds and ends.
public sealed class TwoSecondWaitRoutine : CoroutineObject
{
    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from) { return from == 0 && Suspend(1, new WaitForSeconds(2f)); }
}

// A screen that shows an answer while the session holds toasts back, and
// closes once the engine has released the assets nothing uses any more.
public class OutcomeScreen : MonoBehaviour
{
    public delegate void Finished(bool won, object reference);

    public Finished completion;
    public int result;
    public object reference;

    // Toasts wait while the answer is shown.
    public void ShowAnswer() { PopupRecords.SetToastsHeld(true); }

    public void Close() { StartCoroutine(new CloseAfterUnloadRoutine(this)); }
}

public sealed class CloseAfterUnloadRoutine : CoroutineObject
{
    readonly OutcomeScreen m_Screen;

    public CloseAfterUnloadRoutine(OutcomeScreen screen) { m_Screen = screen; }

    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from)
    {
        if (from == 0)
            return Suspend(1, Resources.UnloadUnusedAssets());
        OutcomeScreen s = m_Screen;
        ScreenStack.Instance().Back(s.gameObject);
        PopupRecords.SetToastsHeld(false);
        if (s.completion != null)
            s.completion(s.result == 1, s.reference);
        return false;
    }
}

// A screen that lines a second object up behind the text printed last,
// right after it opened another screen.
public class AlignedLabelScreen : MonoBehaviour
{
    public GameObject firstObject;
    public GameObject secondObject;

    public void AlignAfterOpening(string path)
    {
        ScreenStack.Instance().Open(path);
        StartCoroutine(new LabelAlignRoutine(this));
    }
}

// After the physics step: the second object goes to the end of the printed
// text, measured from the first object (a fixed x in one locale); missing
// objects are looked up by their fixed names, and nothing moves without the
// first one.
public sealed class LabelAlignRoutine : CoroutineObject
{
    public const float FixedLocaleX = 664f;

    readonly AlignedLabelScreen m_Screen;

    public LabelAlignRoutine(AlignedLabelScreen screen) { m_Screen = screen; }

    protected override int SuspensionPoints { get { return 1; } }

    public static float AlignedX(float printed, float firstX)
    {
        return (float)((double)printed / 31.0 * 31.0 + firstX);
    }

    protected override bool Resume(int from)
    {
        if (from == 0)
            return Suspend(1, new WaitForFixedUpdate());
        AlignedLabelScreen s = m_Screen;
        if (s.firstObject == null)
            s.firstObject = GameObject.Find(ProtocolNames.Popups.AlignFirstObject);
        if (s.secondObject == null)
            s.secondObject = GameObject.Find(ProtocolNames.Popups.AlignSecondObject);
        if (s.firstObject == null || s.secondObject == null)
            return false;
        Vector3 p = s.secondObject.transform.localPosition;
        float x = AlignedX(TextTailMarker.LastPrintedWidth, s.firstObject.transform.localPosition.x);
        if (GameConfig.GetLocale() == ProtocolNames.Popups.CountdownPlainLocale)
            x = FixedLocaleX;
        s.secondObject.transform.localPosition = new Vector3(x, p.y, p.z);
        return false;
    }
}

// A panel of a record's status that refreshes a second after it is asked.
public class RecordStatusPanel : MonoBehaviour
{
    public const string RefreshRoutineName = ProtocolNames.Popups.StatusRefreshRoutine;

    public int refreshes;

    public void RefreshLater() { StartCoroutine(new DelayedRefreshRoutine(this)); }

    // Counts the refresh and starts the panel's countdown coroutine again.
    public void Refresh()
    {
        ++refreshes;
        StopCoroutine(RefreshRoutineName);
        StartCoroutine(RefreshRoutineName);
    }

    internal System.Collections.IEnumerator StatusCountdown() { return new TwoSecondWaitRoutine(); }
}

public sealed class DelayedRefreshRoutine : CoroutineObject
{
    readonly RecordStatusPanel m_Panel;

    public DelayedRefreshRoutine(RecordStatusPanel panel) { m_Panel = panel; }

    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from)
    {
        if (from == 0)
            return Suspend(1, new WaitForSeconds(1f));
        m_Panel.Refresh();
        return false;
    }
}
