using System;
using System.Collections;
using System.Collections.Generic;
using KorvaEngine;
using Socialnet;

// The scripts' class-level front to the social network: it keeps the
// initialisation settings, starts the platform implementation through a
// loader component and forwards every request to it.
public sealed class SocialnetFront : ScriptableObject
{
    public const string NotInitialisedMessage = "The social network is not initialised: call SocialnetFront.Init first.";
    public const string SdkVersionFormat = "Socialnet SDK {0} build {1}";
    public const string NoBuildWarning = "Socialnet: the SDK carries no build record";
    public const string SecondInitWarning = "Socialnet: Init was called again; the first initialisation goes on";
    public const string ImplementationFormat = "Socialnet implementation {0} build {1}";

    static InitCallback initCallback;
    static HideGameCallback hideCallback;
    static ISocialnet implementation;
    static string authResponse;
    static bool initialised;
    static string appId;
    static bool cookie;
    static bool logging;
    static bool status;
    static bool extraSwitch;
    static bool frictionlessRequests;

    public static string AppId { get { return appId; } }

    public static string UserId
    {
        get { return implementation != null ? implementation.UserId : ""; }
    }

    public static string AccessToken
    {
        get { return implementation != null ? implementation.AccessToken : ""; }
    }

    public static DateTime AccessTokenExpiry
    {
        get { return implementation != null ? implementation.AccessTokenExpiry : DateTime.MinValue; }
    }

    public static bool IsLoggedIn
    {
        get { return implementation != null && implementation.IsLoggedIn; }
    }

    public static void Init(InitCallback onInitComplete, HideGameCallback onHideGame = null, string authResponse = null)
    {
        Init(onInitComplete, SocialnetAppSettings.AppId, SocialnetAppSettings.Cookie, SocialnetAppSettings.Logging,
             SocialnetAppSettings.Status, SocialnetAppSettings.ExtraSwitch, SocialnetAppSettings.FrictionlessRequests,
             onHideGame, authResponse);
    }

    public static void Init(InitCallback onInitComplete, string appId, bool cookie, bool logging, bool status,
                            bool extraSwitch, bool frictionlessRequests, HideGameCallback onHideGame,
                            string authResponse)
    {
        SocialnetFront.appId = appId;
        SocialnetFront.cookie = cookie;
        SocialnetFront.logging = logging;
        SocialnetFront.status = status;
        SocialnetFront.extraSwitch = extraSwitch;
        SocialnetFront.frictionlessRequests = frictionlessRequests;
        SocialnetFront.authResponse = authResponse;
        initCallback = onInitComplete;
        hideCallback = onHideGame;
        if (!initialised)
        {
            SdkBuildAttribute build = SdkBuildAttribute.GetAttribute(typeof(ISocialnet));
            if (build != null)
                SocialnetLog.Info(string.Format(SdkVersionFormat, build.SdkVersion, build.BuildText));
            else
                SocialnetLog.Warn(NoBuildWarning);
            // This program is built for the device: its loader is the iOS one.
            ComponentFactory.GetComponent<IOSSocialnetLoader>();
            initialised = true;
        }
        else
        {
            SocialnetLog.Warn(SecondInitWarning);
            if (implementation != null)
                OnImplementationLoaded();
        }
    }

    static void OnImplementationLoaded()
    {
        SdkBuildAttribute build = SdkBuildAttribute.GetAttribute(implementation.GetType());
        if (build != null)
            SocialnetLog.Log(string.Format(ImplementationFormat, build.SdkVersion, build.BuildText));
        implementation.Init(initCallback, appId, cookie, logging, status, extraSwitch,
                            SocialnetAppSettings.ChannelAddress, authResponse, frictionlessRequests, hideCallback);
    }

    static void HandOver(ISocialnet loaded)
    {
        implementation = loaded;
        OnImplementationLoaded();
    }

    public static ISocialnet GetImplementation()
    {
        if (implementation == null)
            throw new NullReferenceException(NotInitialisedMessage);
        return implementation;
    }

    public static void Login(string scope = "", SocialnetCallback callback = null)
    {
        GetImplementation().Login(scope, callback);
    }

    public static void Logout()
    {
        GetImplementation().Logout();
    }

    public static void AppRequest(string message, string actionType, string objectId, string[] to, string data = "",
                                  string title = "", SocialnetCallback callback = null)
    {
        GetImplementation().AppRequest(message, actionType, objectId, to, null, null, null, data, title, callback);
    }

    public static void AppRequest(string message, string actionType, string objectId, string filters,
                                  string[] excludeIds, int? maxRecipients, string data, string title,
                                  SocialnetCallback callback)
    {
        GetImplementation().AppRequest(message, actionType, objectId, null, filters, excludeIds, maxRecipients, data,
                                       title, callback);
    }

    public static void AppRequest(string message, string[] to, string filters, string[] excludeIds,
                                  int? maxRecipients, string data, string title, SocialnetCallback callback)
    {
        GetImplementation().AppRequest(message, null, null, to, filters, excludeIds, maxRecipients, data, title,
                                       callback);
    }

    public static void FeedRequest(string toId = "", string link = "", string linkName = "", string linkCaption = "",
                                   string linkDescription = "", string picture = "", string mediaSource = "",
                                   string actionName = "", string actionLink = "", string reference = "",
                                   Dictionary<string, string[]> properties = null, SocialnetCallback callback = null)
    {
        GetImplementation().FeedRequest(toId, link, linkName, linkCaption, linkDescription, picture, mediaSource,
                                        actionName, actionLink, reference, properties, callback);
    }

    public static void ApiRequest(string query, RequestVerb method, SocialnetCallback callback = null,
                                  Dictionary<string, string> formData = null)
    {
        GetImplementation().ApiRequest(query, method, formData, callback);
    }

    public static void ApiRequest(string query, RequestVerb method, SocialnetCallback callback, MultipartForm formData)
    {
        GetImplementation().ApiRequest(query, method, formData, callback);
    }

    public static void PublishInstall(SocialnetCallback callback = null)
    {
        GetImplementation().PublishInstall(appId, callback);
    }

    public static void GetDeepLink(SocialnetCallback callback)
    {
        GetImplementation().GetDeepLink(callback);
    }

    public sealed class AppEvents
    {
        public static bool LimitEventUsage
        {
            get { return implementation != null && implementation.LimitEventUsage; }
            set { GetImplementation().LimitEventUsage = value; }
        }

        internal static void LogEvent(string logEvent, float? valueToSum = null, Dictionary<string, object> parameters = null)
        {
            GetImplementation().AppEventsLogEvent(logEvent, valueToSum, parameters);
        }

        internal static void LogPurchase(float logPurchase, string currency = "USD", Dictionary<string, object> parameters = null)
        {
            GetImplementation().AppEventsLogPurchase(logPurchase, currency, parameters);
        }
    }

    public sealed class Canvas
    {
        public static void Pay(string product, string action = "purchaseitem", int quantity = 1, int? quantityMin = null,
                               int? quantityMax = null, string requestId = null, string pricepointId = null,
                               string testCurrency = null, SocialnetCallback callback = null)
        {
            GetImplementation().Pay(product, action, quantity, quantityMin, quantityMax, requestId, pricepointId,
                                    testCurrency, callback);
        }

        public static void SetResolution(int width, int height, bool fullScreen, int preferredRefreshRate = 0,
                                         params SocialnetScreen.Option[] options)
        {
            SocialnetScreen.SetResolution(width, height, fullScreen, preferredRefreshRate, options);
        }

        public static void SetAspectRatio(int width, int height, params SocialnetScreen.Option[] options)
        {
            SocialnetScreen.SetAspectRatio(width, height, options);
        }
    }

    public sealed class BridgeInfo
    {
        public static string KeyText
        {
            get
            {
                BridgeSocialnet bridge = implementation as BridgeSocialnet;
                return bridge != null ? bridge.KeyText : "";
            }
        }
    }

    // Hands a compiled-in implementation to the front on start-up.
    public abstract class CompiledLoader : MonoBehaviour
    {
        protected abstract ISocialnet Implementation { get; }

        void Start()
        {
            HandOver(Implementation);
            Destroy(this);
        }
    }

    // Would fetch an implementation class by name. No class library is ever
    // downloaded or loaded by name here: the load takes its failure path at
    // once, logs it and never calls back; only compiled-in implementations
    // run.
    public abstract class RemoteLoader : MonoBehaviour
    {
        public const string NoRemoteClassLine = "Socialnet: loading a class library is not supported; nothing was fetched from ";

        public delegate void ImplementationLoadedCallback(ISocialnet implementation);

        static int failedDownloads = 0;

        public static int FailedDownloads { get { return failedDownloads; } }

        protected abstract string ClassName { get; }

        public static IEnumerator LoadClass(string className, ImplementationLoadedCallback callback)
        {
            string address = string.Format(SdkSettings.ClassLibraryUrl, className);
            failedDownloads++;
            SocialnetLog.Error(NoRemoteClassLine + address);
            yield break;
        }

        IEnumerator Start()
        {
            IEnumerator load = LoadClass(ClassName, HandOver);
            while (load.MoveNext())
                yield return load.Current;
            Destroy(this);
        }
    }
}

namespace Socialnet
{
    // The web implementation's loader: its class would come from a remote
    // class library, which this program never loads.
    public class WebSocialnetLoader : SocialnetFront.RemoteLoader
    {
        public const string WebClassName = "CanvasSocialnet";

        protected override string ClassName { get { return WebClassName; } }
    }
}

// Class-level screen operations of the canvas group.
public sealed class SocialnetScreen
{
    static bool resizable = false;

    public class Option
    {
    }

    public sealed class ValueOption : Option
    {
        public readonly float value;
        public readonly bool first;

        public ValueOption(bool first, float value)
        {
            this.first = first;
            this.value = value;
        }
    }

    public sealed class FlagOption : Option
    {
        public readonly bool first;

        public FlagOption(bool first)
        {
            this.first = first;
        }
    }

    public static bool FullScreen
    {
        get { return Screen.fullScreen; }
        set { Screen.fullScreen = value; }
    }

    public static bool Resizable { get { return resizable; } }
    public static int Width { get { return Screen.width; } }
    public static int Height { get { return Screen.height; } }

    public static void SetResolution(int width, int height, bool fullScreen, int preferredRefreshRate = 0,
                                     params Option[] options)
    {
        Screen.SetResolution(width, height, fullScreen, preferredRefreshRate);
    }

    // The width that keeps the given ratio at the screen's height: whole
    // multiples of the ratio's height (768 high at 16:9 is 85 × 16 = 1360).
    public static int AspectWidth(int screenHeight, int width, int height)
    {
        return screenHeight / height * width;
    }

    public static void SetAspectRatio(int width, int height, params Option[] options)
    {
        int h = Screen.height;
        Screen.SetResolution(AspectWidth(h, width, height), h, Screen.fullScreen);
    }

    public static Option ValueOptionA(float value) { return new ValueOption(true, value); }
    public static Option ValueOptionB(float value) { return new ValueOption(false, value); }
    public static Option FlagOptionA() { return new FlagOption(true); }
    public static Option FlagOptionB() { return new FlagOption(false); }

    public static void IgnoreMessage(string message)
    {
    }
}
