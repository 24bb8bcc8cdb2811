using System;
using KorvaEngine;
using T = ProtocolNames.Title;

// The game's first screen: it starts the ad-event client, reports the
// launch, makes the persistent receiver of the advertising identifier,
// starts the title music, shows the version and, after a tap on start,
// loads the next level.
public class TitleScreen : MonoBehaviour
{
    public const float FollowUpSeconds = 1f;

    public UITweener startTween;
    public Component startButton;
    public GameObject splashObject;
    public UITextWidget versionLabel;
    public GameObject contentRoot;

    // The identifier receiver, made once per process.
    public static GameObject IdentifierObject;

    void Start()
    {
        GameConfig config = GameConfig.Instance;
        config.ApplyStartupSettings();
        Debug.Log(T.VersionLogPrefix + config.versionText);
        config.InitAdHelper();
        vesk_adv_lib.IosHelper.ReportAdEvent(T.LaunchAdEvent, "");
        RequestBuilder.Instance().BuildSessionBody(T.LaunchEvent);
        if (IdentifierObject == null)
        {
            KorvaEngine.Object prefab = Resources.Load(T.IdentifierPrefab);
            GameObject made = prefab != null ? Instantiate(prefab) as GameObject : null;
            if (made != null)
            {
                made.name = ProtocolNames.Objects.IdfaReceiver;
                // The plug-in answers by message: the copy needs its script.
                if (made.GetComponent<SetUdid>() == null)
                    made.AddComponent<SetUdid>();
                IdentifierObject = made;
            }
            else
                Debug.LogError(T.NoReceiverLine);
        }
        SetUdid.RequestIdentifier();
        // The title's music plays on through the log-in road until a screen
        // of the game plays its own.
        SoundSettings.Instance().PlayMusicAt(ProtocolNames.ContentResources.TitleMusic);
        if (contentRoot != null)
            contentRoot.SetActive(true);
        if (!PlayerPrefs.HasKey(ProtocolNames.Prefs.FirstLaunch))
        {
            PlayerPrefs.SetString(ProtocolNames.Prefs.FirstLaunch, ProtocolNames.Prefs.Marker);
            PlayerPrefs.Save();
            vesk_adv_lib.IosHelper.ReportAdEvent(T.FirstLaunchAdEvent, "");
        }
        Invoke(T.FollowUpMethod, FollowUpSeconds);
    }

    public void ShowVersion()
    {
        if (versionLabel != null)
            versionLabel.SetText(T.VersionPrefix + GameConfig.Instance.versionText);
    }

    // The follow-up of the start: the start button appears.
    public void ShowButton() { ShowStartButton(); }

    public void ShowStartButton()
    {
        if (startTween != null)
            startTween.Run(true);
        SetButtonCollider(true);
        Debug.Log(T.StartShownLine);
    }

    public void RemoveSplash()
    {
        if (splashObject != null)
            Destroy(splashObject);
    }

    // The start button's click: its collider goes off so the tap cannot
    // repeat, and the next level loads.
    public void OnStart()
    {
        RequestBuilder.Instance().BuildSessionBody(T.StartEvent);
        SetButtonCollider(false);
        Debug.Log(T.StartLine);
        GameConfig.Instance.LoadScene(T.NextLevel);
    }

    void SetButtonCollider(bool enabled)
    {
        Collider collider = startButton != null ? startButton.GetComponent<Collider>() : null;
        if (collider != null)
            collider.enabled = enabled;
    }
}

// The persistent receiver of the advertising identifier: the identifier
// plug-in answers it by message, and the configuration takes the identifier
// as the device identifier. The identifier itself is never logged.
public class SetUdid : MonoBehaviour
{
    public const int EditorPlatform = 0;

    public static string Identifier;

    void Awake() { DontDestroyOnLoad(gameObject); }

    public static void RequestIdentifier()
    {
        if (Application.platform == EditorPlatform)
            return;
        Debug.Log(T.AskIdentifierLine);
        NativePlugins._GetIDFA();
    }

    public void setUdid(string identifier)
    {
        Debug.Log(T.IdentifierLine + (string.IsNullOrEmpty(identifier) ? "empty" : "received"));
        Identifier = identifier;
    }
}
