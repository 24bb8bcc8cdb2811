using System;
using System.Collections.Generic;
using Dralm;
using Dralm.Model;
using KorvaEngine;

// The game's one front to the publisher's platform library: configures it
// once, makes its three services and offers the recharge screens the pay
// channels, a channel's products and the payment. The library answers on its
// worker threads; every game callback runs on the main thread, reached only
// through the main-thread queue.
public class PlatformFront
{
    public const string PayLogPrefix = "PlatformFront: pay ";
    public const string ResultKeyPrefix = ProtocolNames.Shops.PayResultKeyPrefix;
    public const string NoExtensionLine = "PlatformFront: no platform extension on this platform";
    public const string PanelTitle = "platform";
    public const string PanelButton = "close";
    public const string NoServiceLine = "PlatformFront: the platform library made no pay service";

    static PlatformFront s_Instance;
    static readonly object s_Lock = new object();
    static Dictionary<string, int> s_Languages;

    // The player record's third member and the player's identifier. The
    // player session connects both to its player when it wakes; before
    // that, and while no player is loaded, they are empty.
    public static Func<string> playerText = () => "";
    public static Func<string> playerId = () => "";

    public AccountService firstService;
    public ChannelListService secondService;
    public PayService paymentService;
    public bool initialized;

    public static PlatformFront Instance()
    {
        lock (s_Lock)
        {
            if (s_Instance == null)
                s_Instance = new PlatformFront();
            return s_Instance;
        }
    }

    PlatformFront() { Init(); }

    // The platform's language number of a locale text; any other text is 1.
    public static int LanguageNumber(string locale)
    {
        if (s_Languages == null)
        {
            Dictionary<string, int> table = new Dictionary<string, int>(4);
            table[ProtocolNames.Locales.Default] = 3;
            table[ProtocolNames.Locales.Base] = 1;
            table[ProtocolNames.Locales.Locale1] = 8;
            table[ProtocolNames.Locales.Locale4] = 5;
            s_Languages = table;
        }
        int number;
        return locale != null && s_Languages.TryGetValue(locale, out number) ? number : 1;
    }

    public void Init()
    {
        if (initialized)
            return;
        initialized = true;
        GameConfig game = GameConfig.Instance;
        // The platform address comes from the deployment file; the pay page
        // is the same host's pay path (the platform setting names a profile,
        // not an address).
        string address = game.platformServiceAddress;
        foreach (string problem in DeploymentProblems(address, game.platformAccountKey))
            Debug.LogError("PlatformFront: " + problem);
        PlatformServerSet set = new PlatformServerSet(address + ProtocolNames.PlatformService.CallPath, address + ProtocolNames.PlatformService.PayPath,
                                                      address + ProtocolNames.PlatformService.CallPath, address + ProtocolNames.PlatformService.CallPath);
        PlatformConfig.SetServerSet(PlatformConfig.ServerSetKind.Release, set);
        PlatformConfig.SetServerSet(PlatformConfig.ServerSetKind.Alternate, set);
        PlatformConfig config = new PlatformConfig();
        config.accountKey = game.platformAccountKey;
        config.SetServer(false, false);
        int language = LanguageNumber(game.localeCode1);
        config.Set(game.platformChannel, ClientType.IosApp, ReleaseChannel.Official, (Locale)language);
        try
        {
            PlatformManager manager = PlatformManager.Instance;
            manager.Init(config);
            manager.InitAccountService(null);
            manager.InitPayService(null);
            manager.InitChannelListService(null);
            firstService = manager.GetAccountService();
            secondService = manager.GetChannelListService();
            paymentService = manager.GetPayService();
            Debug.Log("PlatformFront: platform library configured (language " + language + ")");
        }
        catch (Exception e)
        {
            Debug.LogError("PlatformFront: the platform library could not be set up: " + e.Message);
        }
    }

    // What in the deployment's platform settings keeps the library from
    // working, each as one text; none when they are usable.
    public static List<string> DeploymentProblems(string address, string accountKey)
    {
        List<string> problems = new List<string>();
        Uri uri;
        if (string.IsNullOrEmpty(address))
            problems.Add("the deployment gives no platform address: every platform call will fail");
        else if (!Uri.TryCreate(address, UriKind.Absolute, out uri) || (uri.Scheme != Uri.UriSchemeHttps && uri.Scheme != Uri.UriSchemeHttp))
            problems.Add("the platform address is not an http or https address: every platform call will fail");
        else if (uri.Scheme == Uri.UriSchemeHttps && (uri.HostNameType == UriHostNameType.IPv4 || uri.HostNameType == UriHostNameType.IPv6))
            problems.Add("the platform address names the IP address " + uri.Host +
                         ", but the platform library verifies certificates against host names only: every platform call will fail;" +
                         " name the server by its host name");
        if (string.IsNullOrEmpty(accountKey))
            problems.Add("the deployment gives no platform account key");
        return problems;
    }

    // The answer's result code, on the main thread.
    static Action<ServerResultMsg> ToMainThread(Action<object> callback)
    {
        return result => {
            int code = result != null ? result.returnCode : -1;
            MainThreadQueue.EnqueueAction(() => {
                if (callback != null)
                    callback(code);
            });
        };
    }

    public bool LoadChannels(Action<object> callback)
    {
        PayService pay = paymentService;
        if (pay == null)
            return false;
        pay.GetPayChannels(null, ToMainThread(callback));
        return true;
    }

    public bool LoadChannelProducts(string channelId, Action<object> callback)
    {
        PayService pay = paymentService;
        if (pay == null)
            return false;
        List<PayChannelRecord> channels = pay.payChannels ?? new List<PayChannelRecord>();
        bool matched = false;
        foreach (PayChannelRecord channel in channels.ToArray())
        {
            if (channel == null || channel.channelId != channelId)
                continue;
            matched = true;
            if (channel.products == null)
                pay.GetPayChannelProducts(channelId, null, ToMainThread(callback));
            else
                GameConfig.Instance.DelayWithArg(callback, null, 0f);
        }
        // Nothing will call back: say so rather than leave the screen waiting silently.
        if (!matched)
            Debug.LogWarning("PlatformFront: no loaded pay channel has the id " + channelId);
        return true;
    }

    public void Pay(PayProductRecord product, Action<object> callback)
    {
        PayService pay = paymentService;
        if (pay == null || product == null)
        {
            DebugConsole.LogTimed(NoServiceLine);
            return;
        }
        DebugConsole.Log(PayLogPrefix + "name " + product.name + " product " + product.productId + " player " + playerText() + " id " + playerId());
        GameConfig game = GameConfig.Instance;
        game.ReleaseUnusedAssets(true);
        // The answer may come on a library thread: it is handled on the main
        // thread, where the notice and the delay may touch the engine.
        pay.PayForProduct(product, game.GetDeviceId(), playerText(), playerId(), null, result => {
            int code = result != null ? result.returnCode : -1;
            MainThreadQueue.EnqueueAction(() => {
                if (code != 0)
                    ShowResultNotice(ResultKeyPrefix + code);
                GameConfig.Instance.DelayWithArg(callback, code, 0f);
            });
        });
    }

    // The platform extension's panel and page. This platform has no
    // extension: the factories give none, which is logged instead of used.
    public bool OpenPlatformPanel(Action<string> onText, Action<object> onCancel)
    {
        PlatformExtension extension = PlatformExtensions.CreatePlatformExtension();
        if (extension == null)
        {
            Debug.Log(NoExtensionLine);
            return false;
        }
        extension.ShowPanel(2, "", 500, 125, 50, 50, PanelTitle, PanelButton, onText, onCancel, null);
        return true;
    }

    internal bool ClosePlatformPanel()
    {
        PlatformExtension extension = PlatformExtensions.CreatePlatformExtension();
        if (extension == null)
        {
            Debug.Log(NoExtensionLine);
            return false;
        }
        extension.ClosePanel();
        return true;
    }

    internal bool OpenPlatformPage(string address)
    {
        WebPageExtension extension = PlatformExtensions.CreateWebPageExtension();
        if (extension == null)
        {
            Debug.Log(NoExtensionLine);
            return false;
        }
        extension.OpenPage(address);
        return true;
    }

    // The key's text in the two-line notice; a key without a text shows the
    // fallback key's.
    public static void ShowResultNotice(string key)
    {
        string shown = key;
        if (TextTable.Instance().Get(key) == null)
        {
            DebugConsole.LogTimed("PlatformFront: no text for " + key);
            shown = TextTable.FallbackKey;
        }
        Debug.Log("PlatformFront: result notice " + key + " shown as " + shown);
        TextTable.ShowMessagePopup(shown);
    }
}
