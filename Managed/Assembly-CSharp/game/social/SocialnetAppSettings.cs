using KorvaEngine;

// The game's social-network settings asset: application ids with labels, the
// id in use, five initialisation switches and the native login's URL scheme
// suffix. Loaded once from the resources; without the asset an in-memory
// instance with the defaults stands in.
public class SocialnetAppSettings : ScriptableObject
{
    public const string AssetName = "SocialnetSettings";
    public const string PlaceholderAppId = "0";
    public const string DefaultLabel = "App Name";
    public const string ChannelAddressText = "/channel.html";

    static SocialnetAppSettings s_Instance;

    public string[] appIds = { PlaceholderAppId };
    public string[] appLabels = { DefaultLabel };
    public string urlSuffix = "";
    public int selectedAppIndex = 0;
    public bool cookie = true;
    public bool logging = true;
    public bool status = true;
    public bool extraSwitch = false;
    public bool frictionlessRequests = true;

    public static SocialnetAppSettings Instance
    {
        get
        {
            if (s_Instance == null)
            {
                s_Instance = Resources.Load(AssetName) as SocialnetAppSettings;
                if (s_Instance == null)
                    s_Instance = CreateInstance<SocialnetAppSettings>();
            }
            return s_Instance;
        }
    }

    public int SelectedAppIndex
    {
        get { return selectedAppIndex; }
        set { if (selectedAppIndex != value) selectedAppIndex = value; }
    }

    public string[] AppIds
    {
        get { return appIds; }
        set { if (appIds != value) appIds = value; }
    }

    public string[] AppLabels
    {
        get { return appLabels; }
        set { if (appLabels != value) appLabels = value; }
    }

    public void SetAppId(int index, string text)
    {
        if (appIds[index] != text)
            appIds[index] = text;
    }

    public void SetAppLabel(int index, string text)
    {
        if (appLabels[index] != text)
            appLabels[index] = text;
    }

    public static string AppId
    {
        get { return Instance.appIds[Instance.selectedAppIndex]; }
    }

    public static bool IsValidAppId
    {
        get
        {
            string id = AppId;
            return !string.IsNullOrEmpty(id) && id != PlaceholderAppId;
        }
    }

    public static bool Cookie
    {
        get { return Instance.cookie; }
        set { if (Instance.cookie != value) Instance.cookie = value; }
    }

    public static bool Logging
    {
        get { return Instance.logging; }
        set { if (Instance.logging != value) Instance.logging = value; }
    }

    public static bool Status
    {
        get { return Instance.status; }
        set { if (Instance.status != value) Instance.status = value; }
    }

    public static bool ExtraSwitch
    {
        get { return Instance.extraSwitch; }
        set { if (Instance.extraSwitch != value) Instance.extraSwitch = value; }
    }

    public static bool FrictionlessRequests
    {
        get { return Instance.frictionlessRequests; }
        set { if (Instance.frictionlessRequests != value) Instance.frictionlessRequests = value; }
    }

    public static string UrlSuffix
    {
        get { return Instance.urlSuffix; }
        set { if (Instance.urlSuffix != value) Instance.urlSuffix = value; }
    }

    public static string ChannelAddress
    {
        get { return ChannelAddressText; }
    }

    public static void Touch()
    {
    }
}
