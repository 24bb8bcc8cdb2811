using System;
using KorvaEngine;

// Share-sheet activities as bit values: the hide mask handed to the share
// plug-in and the activity its completion reports.
[Flags]
public enum DiffusionPlatform
{
    Other = 1,
    PostToSocialnet = 2,
    PostToTwitter = 4,
    PostToWeibo = 8,
    Message = 16,
    Mail = 32,
    Print = 64,
    CopyToPasteboard = 128,
    AssignToContact = 256,
    SaveToCameraRoll = 512,
}

// The game's share facade over the native share plug-in. It must sit on the
// game object "Diffusion", to which the plug-in sends "Completed" and
// "Cancelled"; it passes them on to a receiver object and two callbacks.
public class Diffusion : MonoBehaviour
{
    public const string ObjectName = "Diffusion";
    public const int DevicePlatform = 8;
    public const string WebPrefix = "http://";
    public const string FilePrefix = "file://";
    public const string LogLabel = "Diffusion share: ";
    public const string LogSeparator = " | ";
    public const string CompletedHandler = ProtocolNames.Messages.ShareHandled;
    public const string CancelledHandler = ProtocolNames.Messages.ShareDismissed;
    // The nine system activities' bits (custom activities are "Other").
    public const int SystemActivityBits = 1022;

    public string defaultText;
    public string defaultUrl;
    public string[] customActivities;
    public GameObject receiver;
    public Action<DiffusionPlatform> onCompleted;
    public Action onCancelled;
    public int activityMask;

    static bool OnDevice
    {
        get { return Application.platform == DevicePlatform; }
    }

    void Awake()
    {
        Prewarm();
        if (customActivities != null)
        {
            foreach (string name in customActivities)
                AddCustomActivity(name);
        }
    }

    public void ShareCurrent()
    {
        Share(defaultText, defaultUrl, null, activityMask);
    }

    public void Share(string text, string file)
    {
        Share(text, null, file, activityMask);
    }

    public void Share(string text, string url, string file)
    {
        Share(text, url, file, activityMask);
    }

    public void Share(string text, string url, string file, int mask)
    {
        string[] args = ShareArguments(text, url, file);
        Debug.Log(LogLine(args));
        if (OnDevice)
            NativePlugins._share(args[0], args[1], args[2], mask & SystemActivityBits);
    }

    // The text, address and file as the plug-in takes them: a missing text is
    // empty, an empty address or file stays empty, and others get their
    // scheme prefix when they lack it.
    public static string[] ShareArguments(string text, string url, string file)
    {
        return new[] {
            text ?? "",
            string.IsNullOrEmpty(url) ? "" : EnsurePrefix(WebPrefix, url),
            string.IsNullOrEmpty(file) ? "" : EnsurePrefix(FilePrefix, file),
        };
    }

    public static string LogLine(string[] args)
    {
        return LogLabel + args[0] + LogSeparator + args[1] + LogSeparator + args[2];
    }

    public static string EnsurePrefix(string prefix, string value)
    {
        return value.StartsWith(prefix, StringComparison.Ordinal) ? value : prefix + value;
    }

    public void Prewarm()
    {
        if (OnDevice)
            NativePlugins._prewarm();
    }

    public void AddCustomActivity(string className)
    {
        if (!string.IsNullOrEmpty(className) && OnDevice)
            NativePlugins._addCustomActivity(className);
    }

    public static bool IsSocialnetConnected()
    {
        return OnDevice && NativePlugins._isSocialnetConnected();
    }

    public static bool IsTwitterConnected()
    {
        return OnDevice && NativePlugins._isTwitterConnected();
    }

    // The plug-in's message after a completed share: the activity's bit as
    // decimal text.
    public void Completed(string text)
    {
        DiffusionPlatform activity = (DiffusionPlatform)int.Parse(text, System.Globalization.CultureInfo.InvariantCulture);
        if (receiver != null)
            receiver.SendMessage(CompletedHandler, activity, SendMessageOptions.DontRequireReceiver);
        if (onCompleted != null)
            onCompleted(activity);
    }

    public void Cancelled(string text)
    {
        if (receiver != null)
            receiver.SendMessage(CancelledHandler, SendMessageOptions.DontRequireReceiver);
        if (onCancelled != null)
            onCancelled();
    }
}

// A sample panel of three buttons that tries the facade out.
public class DiffusionTestPanel : MonoBehaviour
{
    public const string SampleText = "Korva share sample";
    public const string SampleImage = "share_sample.png";

    public Diffusion diffusion;

    void Start()
    {
        if (diffusion != null)
            diffusion.receiver = gameObject;
    }

    void OnGUI()
    {
        if (GUI.Button(new Rect(20, 20, 100, 50), "Share"))
            diffusion.ShareCurrent();
        if (GUI.Button(new Rect(20, 200, 100, 50), "Image"))
            diffusion.Share(SampleText, null, Diffusion.FilePrefix + Application.streamingAssetsPath + "/" + SampleImage);
        if (GUI.Button(new Rect(20, 400, 100, 50), "Accounts"))
            Debug.Log("Diffusion socialnet connected: " + (Diffusion.IsSocialnetConnected() ? "true" : "false") +
                      " twitter connected: " + (Diffusion.IsTwitterConnected() ? "true" : "false"));
    }

    void OnShareCompleted(DiffusionPlatform activity)
    {
        Debug.Log("Diffusion completed: " + activity);
        Color colour = activity == DiffusionPlatform.SaveToCameraRoll ? new Color(1, 0, 1, 1)
                     : activity == DiffusionPlatform.PostToTwitter ? new Color(0, 1, 1, 1)
                     : new Color(0, 1, 0, 1);
        SetBackground(colour);
    }

    void OnShareCancelled()
    {
        Debug.Log("Diffusion cancelled");
        SetBackground(new Color(1, 0, 0, 1));
    }

    void SetBackground(Color colour)
    {
        if (Camera.main != null)
            Camera.main.backgroundColor = colour;
        Invoke("ResetBackground", 2.0f);
    }

    void ResetBackground()
    {
        if (Camera.main != null)
            Camera.main.backgroundColor = new Color(0, 0, 1, 1);
    }
}
