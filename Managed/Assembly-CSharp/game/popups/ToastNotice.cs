using KorvaEngine;

// The game's toast: a localised line with arguments that comes up, stays
// for a moment, fades and removes itself. Toasts go through the screen
// stack's toast queue, so toasts asked for in a row show one after another.
public class ToastNotice : MonoBehaviour
{
    public const string TimerMethod = ProtocolNames.Popups.ToastTimer;
    public const string FadeFinish = ProtocolNames.Popups.ToastFadeFinish;

    public GameTextLabel label;
    public UITweener fadeTween;
    public float delay = 1f;

    // Shows the toast once no screen holds toasts back; the wait runs on the
    // configuration object, so it outlives the screen that asked.
    public static void Show(string key, string[] arguments)
    {
        GameConfig.Instance.StartCoroutine(new IdleToastRoutine(key, arguments));
    }

    public void SetText(string key, string[] arguments)
    {
        label.SetTextKey(key);
        if (arguments != null)
            label.SetExtraArray(arguments);
    }

    public void StartTimer() { Invoke(TimerMethod, delay); }

    public void FadeOut()
    {
        if (fadeTween == null)
        {
            Finish();
            return;
        }
        fadeTween.Flip();
        fadeTween.finishReceiver = gameObject;
        fadeTween.finishMessage = FadeFinish;
    }

    public void Finish() { ScreenStack.Instance().ToastDone(gameObject); }

    // The fade's end, reported by the tween with itself as the argument.
    internal void OnFaded(Object tween) { Finish(); }
}

// Waits in steps of 0.05 seconds while toasts are held back, then opens the
// toast and fills it.
public sealed class IdleToastRoutine : CoroutineObject
{
    public const float Step = 0.05f;

    readonly string m_Key;
    readonly string[] m_Arguments;

    public IdleToastRoutine(string key, string[] arguments)
    {
        m_Key = key;
        m_Arguments = arguments;
    }

    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from)
    {
        if (PopupRecords.ToastsHeld())
            return Suspend(1, new WaitForSeconds(Step));
        ScreenStack.Instance().ShowToast(Opened);
        return false;
    }

    void Opened(GameObject toast)
    {
        ToastNotice notice = toast != null ? toast.GetComponent<ToastNotice>() : null;
        if (notice != null)
            notice.SetText(m_Key, m_Arguments);
        else
            PopupLog.Warn(ProtocolNames.Popups.ToastNoComponent);
    }
}
