using System;
using System.Collections.Generic;
using System.Globalization;
using KorvaEngine;

namespace Socialnet
{
    // The social network on the device: requests go to the SDK glue's entry
    // points with a numeric callback id, and the glue answers with script
    // messages to this component's game object. The access token lives in
    // memory only; it is never stored or logged.
    public class IOSSocialnet : SocialnetBase
    {
        public const string PlaceholderToken = "NOT_A_TOKEN";
        public const string CancelledLogin = "{\"cancelled\":true}";
        public const string DefaultCurrency = "USD";
        public const string RequestFormatError = "Socialnet: a request answer without a callback id";
        public const string RequestTextPrefix = "Socialnet: the answer was: ";
        public const string RequestInfoPrefix = "Socialnet: answer for request ";

        InitCallback initCallback;
        SocialnetCallback deepLinkCallback;
        int dialogMode = 1;

        public class KeyValueArrays
        {
            public string[] keys;
            public string[] values;
            public int count;
        }

        protected override void OnPlatformAwake()
        {
            accessToken = PlaceholderToken;
        }

        public override int DialogMode
        {
            get { return dialogMode; }
            set
            {
                dialogMode = value;
                NativePlugins.iosSetShareDialogMode(value);
            }
        }

        public override bool LimitEventUsage
        {
            get { return limitEventUsage; }
            set
            {
                limitEventUsage = value;
                NativePlugins.iosSNAppEventsSetLimitEventUsage(value);
            }
        }

        public override void Init(InitCallback onInitComplete, string appId, bool cookie, bool logging, bool status,
                                  bool extraSwitch, string channelUrl, string authResponse, bool frictionlessRequests,
                                  HideGameCallback onHideGame)
        {
            NativePlugins.iosInit(cookie, logging, status, frictionlessRequests, SocialnetAppSettings.UrlSuffix);
            initCallback = onInitComplete;
        }

        public override void Login(string scope, SocialnetCallback callback)
        {
            AddAuthCallback(callback);
            NativePlugins.iosLogin(scope);
        }

        public override void Logout()
        {
            NativePlugins.iosLogout();
            isLoggedIn = false;
        }

        // The argument checks of an app request, shared with the bridge.
        public static void CheckAppRequest(string message, string actionType, string objectId)
        {
            if (string.IsNullOrEmpty(message))
                throw new ArgumentNullException("message", "An app request needs a message.");
            if (!string.IsNullOrEmpty(actionType) && string.IsNullOrEmpty(objectId))
                throw new ArgumentNullException("objectId", "An app request with an action type needs an object id.");
            if (string.IsNullOrEmpty(actionType) && !string.IsNullOrEmpty(objectId))
                throw new ArgumentNullException("actionType", "An app request with an object id needs an action type.");
        }

        public override void AppRequest(string message, string actionType, string objectId, string[] to,
                                        string filters, string[] excludeIds, int? maxRecipients, string data,
                                        string title, SocialnetCallback callback)
        {
            CheckAppRequest(message, actionType, objectId);
            int id = int.Parse(RegisterCallback(callback), CultureInfo.InvariantCulture);
            NativePlugins.iosAppRequest(id, message, actionType, objectId, to, to != null ? to.Length : 0, filters,
                                        excludeIds, excludeIds != null ? excludeIds.Length : 0, maxRecipients.HasValue,
                                        maxRecipients.HasValue ? maxRecipients.Value : 0, data, title);
        }

        public override void FeedRequest(string toId, string link, string linkName, string linkCaption,
                                         string linkDescription, string picture, string mediaSource, string actionName,
                                         string actionLink, string reference, Dictionary<string, string[]> properties,
                                         SocialnetCallback callback)
        {
            int id = int.Parse(RegisterCallback(callback), CultureInfo.InvariantCulture);
            NativePlugins.iosFeedRequest(id, toId, link, linkName, linkCaption, linkDescription, picture, mediaSource,
                                         actionName, actionLink, reference);
        }

        public override void Pay(string product, string action, int quantity, int? quantityMin, int? quantityMax,
                                 string requestId, string pricepointId, string testCurrency,
                                 SocialnetCallback callback)
        {
            throw new PlatformNotSupportedException("Payments through the social network are not supported on this platform.");
        }

        public static KeyValueArrays ToKeyValueArrays(Dictionary<string, object> map)
        {
            KeyValueArrays arrays = new KeyValueArrays();
            if (map == null || map.Count == 0)
                return arrays;
            arrays.keys = new string[map.Count];
            arrays.values = new string[map.Count];
            foreach (KeyValuePair<string, object> entry in map)
            {
                arrays.keys[arrays.count] = entry.Key;
                arrays.values[arrays.count] = entry.Value != null ? entry.Value.ToString() : "";
                arrays.count++;
            }
            return arrays;
        }

        public override void AppEventsLogEvent(string logEvent, float? valueToSum, Dictionary<string, object> parameters)
        {
            KeyValueArrays arrays = ToKeyValueArrays(parameters);
            NativePlugins.iosSNAppEventsLogEvent(logEvent, valueToSum.HasValue ? (double)valueToSum.Value : 0.0,
                                                 arrays.count, arrays.keys, arrays.values);
        }

        public override void AppEventsLogPurchase(float logPurchase, string currency, Dictionary<string, object> parameters)
        {
            KeyValueArrays arrays = ToKeyValueArrays(parameters);
            NativePlugins.iosSNAppEventsLogPurchase(logPurchase, string.IsNullOrEmpty(currency) ? DefaultCurrency : currency,
                                                    arrays.count, arrays.keys, arrays.values);
        }

        public override void PublishInstall(string appId, SocialnetCallback callback)
        {
            int id = int.Parse(RegisterCallback(callback), CultureInfo.InvariantCulture);
            NativePlugins.iosSNSettingsPublishInstall(id, appId);
        }

        public override void GetDeepLink(SocialnetCallback callback)
        {
            if (callback == null)
                return;
            deepLinkCallback = callback;
            NativePlugins.iosGetDeepLink();
        }

        public static DateTime FromUnixSeconds(long seconds)
        {
            return new DateTime(1970, 1, 1, 0, 0, 0).AddSeconds(seconds);
        }

        void ParseLoginData(Dictionary<string, object> map)
        {
            if (map.ContainsKey("user_id"))
                userId = map["user_id"].ToString();
            if (map.ContainsKey("access_token"))
                accessToken = map["access_token"].ToString();
            if (map.ContainsKey("expiration_timestamp"))
                accessTokenExpiry = FromUnixSeconds(long.Parse(map["expiration_timestamp"].ToString(), CultureInfo.InvariantCulture));
        }

        static Dictionary<string, object> ParseMap(string text)
        {
            return (Dictionary<string, object>)SocialnetJson.Parse(text);
        }

        public void OnInitComplete(string text)
        {
            if (!string.IsNullOrEmpty(text))
                OnLogin(text);
            if (initCallback != null)
                initCallback();
        }

        public void OnLogin(string text)
        {
            if (string.IsNullOrEmpty(text))
            {
                OnAuthResponse(new SocialnetResult(CancelledLogin, null));
                return;
            }
            Dictionary<string, object> map = ParseMap(text);
            if (map.ContainsKey("user_id"))
                isLoggedIn = true;
            ParseLoginData(map);
            OnAuthResponse(new SocialnetResult(text, null));
        }

        public void OnAccessTokenRefresh(string text)
        {
            ParseLoginData(ParseMap(text));
        }

        public void OnLogout(string text)
        {
            isLoggedIn = false;
        }

        public void OnGetDeepLinkComplete(string text)
        {
            Dictionary<string, object> map = ParseMap(text);
            if (deepLinkCallback == null)
                return;
            object link;
            deepLinkCallback(new SocialnetResult(map.TryGetValue("deep_link", out link) && link != null ? link.ToString() : "", null));
        }

        // "<id>,<answer>": delivered once, and only to a pending id. The
        // answer is not logged: it may carry the player's data.
        public void OnRequestComplete(string text)
        {
            int comma = text != null ? text.IndexOf(',') : -1;
            if (comma <= 0)
            {
                SocialnetLog.Error(RequestFormatError);
                SocialnetLog.Error(RequestTextPrefix + (text ?? "").Length + " characters");
                return;
            }
            string id = text.Substring(0, comma);
            string answer = text.Substring(comma + 1);
            SocialnetLog.Info(RequestInfoPrefix + id + (IsPending(id) ? "" : " (not pending, dropped)"));
            DeliverResponse(id, new SocialnetResult(answer, null));
        }
    }

    public class IOSSocialnetLoader : SocialnetFront.CompiledLoader
    {
        protected override ISocialnet Implementation
        {
            get { return ComponentFactory.GetComponent<IOSSocialnet>(); }
        }
    }
}
