using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using GameJson;
using KorvaEngine;

// The game's configuration service: one component on a game object that
// survives scene loads. It holds the server addresses (read from the
// deployment file, never built in), the current locale and the parts of
// every game-server query string, and offers delayed calls.
public class GameConfig : MonoBehaviour
{
    public const string ObjectName = "GameConfig";
    // The locale of the game's right-to-left language.
    public const string RightToLeftLocale = "he";
    public const string DefaultLocale = "en";
    public const string DeploymentVariable = "KORVA_DEPLOYMENT_FILE";
    public const string DeploymentFileName = "deployment.json";
    // The default server profile.
    public const string ProfileGameId = "korva";
    public const string ProfileChannel = "c0";
    public const string ProfilePlatformChannel = "p0";

    static GameConfig instance;

    public string downloadAddress = "";
    public string platformChannel = ProfilePlatformChannel;
    public string gameId = ProfileGameId;
    public string localeCode0 = DefaultLocale;
    public string localeCode1 = DefaultLocale;
    public string localeCode2 = DefaultLocale;
    public string localeCode3 = DefaultLocale;
    public string channelText = ProfileChannel;
    public string startStamp = DateTime.Now.ToString(ProtocolNames.Query.StampFormat, CultureInfo.InvariantCulture);
    public string serverAddress = "";
    public string secondServerAddress = "";
    public string bundleAddress = "";
    // Hosts a server may hand out (account host, asset base, links).
    public List<string> allowedHosts = new List<string>();

    public static GameConfig Instance
    {
        get
        {
            if (instance == null)
            {
                instance = null;
                KorvaEngine.Object[] found = FindObjectsOfType(typeof(GameConfig));
                if (found != null && found.Length > 0 && found[0].GetType() == typeof(GameConfig))
                    instance = (GameConfig)found[0];
                if (instance == null)
                {
                    GameObject holder = new GameObject();
                    instance = holder.AddComponent<GameConfig>();
                    holder.name = ObjectName;
                    DontDestroyOnLoad(holder);
                }
            }
            return instance;
        }
    }

    public static string GetLocale() { return Instance.localeCode1; }

    void Awake()
    {
        if (instance != null && instance != this)
        {
            Destroy(gameObject);
            return;
        }
        ReadDeployment();
    }

    // The server addresses and the host allow-list come from the deployment
    // file; without one the addresses stay empty and every request fails with
    // a transport error, which the failure handler shows.
    void ReadDeployment()
    {
        string file = Environment.GetEnvironmentVariable(DeploymentVariable);
        if (string.IsNullOrEmpty(file))
            file = Path.Combine(Application.persistentDataPath, DeploymentFileName);
        JsonData settings;
        try
        {
            settings = File.Exists(file) ? JsonText.Parse(File.ReadAllText(file)) : null;
        }
        catch (Exception e)
        {
            Debug.LogError("GameConfig: the deployment file cannot be read: " + e.GetType().Name);
            return;
        }
        if (settings == null || !settings.IsObject())
        {
            Debug.LogError("GameConfig: no deployment settings; the game server is not reachable");
            return;
        }
        serverAddress = Setting(settings, ProtocolNames.Deployment.ServerAddress);
        secondServerAddress = serverAddress;
        downloadAddress = Setting(settings, ProtocolNames.Deployment.DownloadAddress);
        allowedHosts.Clear();
        JsonData hosts = settings.HasKey(ProtocolNames.Deployment.AllowedHosts) ? settings.Find(ProtocolNames.Deployment.AllowedHosts) : null;
        if (hosts != null && hosts.IsArray())
            for (int i = 0; i < hosts.Count(); ++i)
                allowedHosts.Add(hosts.ItemAt(i).ToText());
    }

    static string Setting(JsonData settings, string key)
    {
        JsonData value = settings.HasKey(key) ? settings.Find(key) : null;
        return value != null ? value.ToText() : "";
    }

    // True when the address's host is on the deployment's allow-list.
    public bool IsAllowedAddress(string address)
    {
        string host = HttpRequester.HostOf(address);
        if (host.Length == 0)
            return false;
        foreach (string allowed in allowedHosts)
            if (string.Equals(allowed, host, StringComparison.OrdinalIgnoreCase))
                return true;
        return false;
    }

    // Joined without separators; only the time stamp is escaped.
    public string BuildQueryString()
    {
        return ProtocolNames.Query.GamePart + gameId + ProtocolNames.Query.LocalePart + localeCode0 +
               ProtocolNames.Query.ChannelPart + channelText + ProtocolNames.Query.StampPart + WWW.EscapeURL(startStamp);
    }

    public void UseDefaultServerProfile()
    {
        platformChannel = ProfilePlatformChannel;
        gameId = ProfileGameId;
        localeCode0 = localeCode1 = localeCode2 = localeCode3 = DefaultLocale;
        channelText = ProfileChannel;
    }

    public void Delay(SimpleCallback callback) { DelayFor(callback, 0f); }

    // Runs the callback once on a later frame (seconds 0) or after the
    // seconds of game time.
    public void DelayFor(SimpleCallback callback, float seconds)
    {
        if (callback != null)
            StartCoroutine_Auto(new ConfigDelayRoutine(callback, seconds));
    }
}

// Waits one frame (0 seconds) or the given seconds, then calls back once.
public sealed class ConfigDelayRoutine : CoroutineObject
{
    readonly SimpleCallback m_Callback;
    readonly float m_Seconds;

    public ConfigDelayRoutine(SimpleCallback callback, float seconds)
    {
        m_Callback = callback;
        m_Seconds = seconds;
    }

    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from)
    {
        if (from == 0)
            return Suspend(1, m_Seconds == 0f ? null : new WaitForSeconds(m_Seconds));
        m_Callback();
        return false;
    }
}
