using System;
using System.Collections.Generic;
using System.Globalization;
using KorvaEngine;

namespace Socialnet
{
    // The social network over a native bridge of method names and JSON texts.
    // This program has no such bridge: every request ends in one error line
    // and no answer arrives.
    public class BridgeSocialnet : SocialnetBase
    {
        public const string NoBridgeLine = "Socialnet: there is no native bridge on this platform";
        public const string KeyTextMember = ProtocolNames.Social.BridgeKeyText;
        public const string CallbackIdMember = ProtocolNames.Social.BridgeCallbackId;

        string keyText;
        SocialnetCallback deepLinkCallback;
        InitCallback initCallback;

        public string KeyText
        {
            get { return keyText; }
        }

        protected override void OnPlatformAwake()
        {
            keyText = "";
        }

        protected virtual void CallBridge(string method, string json)
        {
            SocialnetLog.Error(NoBridgeLine);
        }

        public override int DialogMode
        {
            get { return 0; }
            set { }
        }

        public override bool LimitEventUsage
        {
            get { return limitEventUsage; }
            set
            {
                limitEventUsage = value;
                CallBridge("LimitEventUsage", value ? "true" : "false");
            }
        }

        static void PutText(Dictionary<string, object> map, string key, string value)
        {
            if (!string.IsNullOrEmpty(value))
                map[key] = value;
        }

        public override void Init(InitCallback onInitComplete, string appId, bool cookie, bool logging, bool status,
                                  bool extraSwitch, string channelUrl, string authResponse, bool frictionlessRequests,
                                  HideGameCallback onHideGame)
        {
            if (string.IsNullOrEmpty(appId))
                throw new ArgumentException("The social network needs an app id.", "appId");
            Dictionary<string, object> map = new Dictionary<string, object>();
            map["appId"] = appId;
            if (cookie)
                map["cookie"] = true;
            if (!logging)
                map["logging"] = false;
            if (!status)
                map["status"] = false;
            if (extraSwitch)
                map["xfbml"] = true;
            if (frictionlessRequests)
                map["frictionlessRequests"] = true;
            PutText(map, "channelUrl", channelUrl);
            PutText(map, "authResponse", authResponse);
            initCallback = onInitComplete;
            CallBridge("Init", SocialnetJson.Write(map));
        }

        public override void Login(string scope, SocialnetCallback callback)
        {
            AddAuthCallback(callback);
            Dictionary<string, object> map = new Dictionary<string, object>();
            map["scope"] = scope;
            CallBridge("Login", SocialnetJson.Write(map));
        }

        public override void Logout()
        {
            CallBridge("Logout", "");
        }

        public override void AppRequest(string message, string actionType, string objectId, string[] to,
                                        string filters, string[] excludeIds, int? maxRecipients, string data,
                                        string title, SocialnetCallback callback)
        {
            IOSSocialnet.CheckAppRequest(message, actionType, objectId);
            Dictionary<string, object> map = new Dictionary<string, object>();
            PutText(map, "message", message);
            PutText(map, "actionType", actionType);
            PutText(map, "objectId", objectId);
            if (to != null)
                map["to"] = string.Join(",", to);
            PutText(map, "filters", filters);
            if (excludeIds != null)
                map["excludeIds"] = new List<object>(excludeIds);
            if (maxRecipients.HasValue)
                map["maxRecipients"] = maxRecipients.Value;
            PutText(map, "data", data);
            PutText(map, "title", title);
            map[CallbackIdMember] = RegisterCallback(callback);
            CallBridge("AppRequest", SocialnetJson.Write(map));
        }

        public override void FeedRequest(string toId, string link, string linkName, string linkCaption,
                                         string linkDescription, string picture, string mediaSource, string actionName,
                                         string actionLink, string reference, Dictionary<string, string[]> properties,
                                         SocialnetCallback callback)
        {
            Dictionary<string, object> map = new Dictionary<string, object>();
            PutText(map, "to", toId);
            PutText(map, "link", link);
            PutText(map, "linkName", linkName);
            PutText(map, "linkCaption", linkCaption);
            PutText(map, "linkDescription", linkDescription);
            PutText(map, "picture", picture);
            PutText(map, "mediaSource", mediaSource);
            PutText(map, "actionName", actionName);
            PutText(map, "actionLink", actionLink);
            PutText(map, "reference", reference);
            if (properties != null && properties.Count > 0)
                map["properties"] = properties;
            map[CallbackIdMember] = RegisterCallback(callback);
            CallBridge("FeedRequest", SocialnetJson.Write(map));
        }

        public override void Pay(string product, string action, int quantity, int? quantityMin, int? quantityMax,
                                 string requestId, string pricepointId, string testCurrency,
                                 SocialnetCallback callback)
        {
            throw new PlatformNotSupportedException("Payments through the social network are not supported on this platform.");
        }

        public override void AppEventsLogEvent(string logEvent, float? valueToSum, Dictionary<string, object> parameters)
        {
            Dictionary<string, object> map = new Dictionary<string, object>();
            map["eventName"] = logEvent;
            if (valueToSum.HasValue)
                map["valueToSum"] = valueToSum.Value;
            map["parameters"] = parameters != null ? ToTextMap(parameters) : new Dictionary<string, string>();
            CallBridge("AppEventsLogEvent", SocialnetJson.Write(map));
        }

        public override void AppEventsLogPurchase(float logPurchase, string currency, Dictionary<string, object> parameters)
        {
            Dictionary<string, object> map = new Dictionary<string, object>();
            map["purchaseAmount"] = logPurchase;
            map["currency"] = string.IsNullOrEmpty(currency) ? IOSSocialnet.DefaultCurrency : currency;
            map["parameters"] = parameters != null ? ToTextMap(parameters) : new Dictionary<string, string>();
            CallBridge("AppEventsLogPurchase", SocialnetJson.Write(map));
        }

        public override void PublishInstall(string appId, SocialnetCallback callback)
        {
            Dictionary<string, object> map = new Dictionary<string, object>(2);
            map["appId"] = appId;
            map[CallbackIdMember] = RegisterCallback(callback);
            CallBridge("PublishInstall", SocialnetJson.Write(map));
        }

        public override void GetDeepLink(SocialnetCallback callback)
        {
            if (callback == null)
                return;
            deepLinkCallback = callback;
            CallBridge("GetDeepLink", "");
        }

        public void OnInitComplete(string text)
        {
            OnLogin(text);
            if (initCallback != null)
                initCallback();
        }

        public void OnLogin(string text)
        {
            Dictionary<string, object> map = (Dictionary<string, object>)SocialnetJson.Parse(text);
            if (map != null && map.ContainsKey("user_id"))
            {
                isLoggedIn = true;
                userId = map["user_id"].ToString();
                accessToken = map["access_token"].ToString();
                accessTokenExpiry = IOSSocialnet.FromUnixSeconds(
                    long.Parse(map["expiration_timestamp"].ToString(), CultureInfo.InvariantCulture));
            }
            if (map != null && map.ContainsKey(KeyTextMember))
                keyText = map[KeyTextMember].ToString();
            OnAuthResponse(new SocialnetResult(text, null));
        }

        public void OnAccessTokenRefresh(string text)
        {
            Dictionary<string, object> map = (Dictionary<string, object>)SocialnetJson.Parse(text);
            if (map.ContainsKey("access_token"))
                accessToken = map["access_token"].ToString();
            if (map.ContainsKey("expiration_timestamp"))
                accessTokenExpiry = IOSSocialnet.FromUnixSeconds(
                    long.Parse(map["expiration_timestamp"].ToString(), CultureInfo.InvariantCulture));
        }

        public void OnLogout(string text)
        {
            isLoggedIn = false;
            userId = "";
            accessToken = "";
        }

        void DeliverAnswer(string text, bool emptyText)
        {
            Dictionary<string, object> map = (Dictionary<string, object>)SocialnetJson.Parse(text);
            object id;
            if (map == null || !map.TryGetValue(CallbackIdMember, out id))
                return;
            map.Remove(CallbackIdMember);
            DeliverResponse(id.ToString(), new SocialnetResult(emptyText ? "" : SocialnetJson.Write(map), null));
        }

        internal void OnAppRequestsComplete(string text) { DeliverAnswer(text, false); }
        internal void OnFeedRequestComplete(string text) { DeliverAnswer(text, false); }
        internal void OnPublishInstallComplete(string text) { DeliverAnswer(text, true); }

        public void OnGetDeepLinkComplete(string text)
        {
            Dictionary<string, object> map = (Dictionary<string, object>)SocialnetJson.Parse(text);
            if (deepLinkCallback == null)
                return;
            object link;
            deepLinkCallback(new SocialnetResult(map.TryGetValue("deep_link", out link) && link != null ? link.ToString() : "", null));
        }
    }

    public class BridgeSocialnetLoader : SocialnetFront.CompiledLoader
    {
        protected override ISocialnet Implementation
        {
            get { return ComponentFactory.GetComponent<BridgeSocialnet>(); }
        }
    }
}
