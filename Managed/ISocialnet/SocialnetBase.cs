using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using KorvaEngine;

namespace Socialnet
{
    // The part of the interface every platform implementation shares: the
    // login state, graph requests, the login listeners and the registry of
    // pending result callbacks.
    public abstract class SocialnetBase : MonoBehaviour, ISocialnet
    {
        // The graph's access-token parameter; a path that already carries it
        // followed by "=" gets no second one.
        public const string AccessTokenParameter = "access_token";
        // Members of the login-state result.
        public const string LoggedInMember = "is_logged_in";
        public const string UserIdMember = "user_id";
        public const string AccessTokenMember = "access_token";
        public const string ExpiryMember = "access_token_expires_at";

        protected string userId = "";
        protected string accessToken = "";
        protected List<SocialnetCallback> authCallbacks = new List<SocialnetCallback>();
        protected SocialnetCallbackRegistry pendingCallbacks = new SocialnetCallbackRegistry();
        protected bool isLoggedIn;
        protected DateTime accessTokenExpiry;
        protected bool limitEventUsage;

        protected virtual void Awake()
        {
            DontDestroyOnLoad(this);
            userId = "";
            accessToken = "";
            authCallbacks = new List<SocialnetCallback>();
            pendingCallbacks = new SocialnetCallbackRegistry();
            isLoggedIn = false;
            accessTokenExpiry = DateTime.MinValue;
            OnPlatformAwake();
        }

        public string UserId
        {
            get { return userId; }
            set { userId = value; }
        }

        public virtual string AccessToken
        {
            get { return accessToken; }
            set { accessToken = value; }
        }

        public virtual DateTime AccessTokenExpiry
        {
            get { return accessTokenExpiry; }
        }

        public bool IsLoggedIn
        {
            get { return isLoggedIn; }
        }

        public abstract int DialogMode { get; set; }
        public abstract bool LimitEventUsage { get; set; }

        public abstract void Init(InitCallback onInitComplete, string appId, bool cookie, bool logging, bool status,
                                  bool extraSwitch, string channelUrl, string authResponse, bool frictionlessRequests,
                                  HideGameCallback onHideGame);
        public abstract void Login(string scope, SocialnetCallback callback);
        public abstract void Logout();

        public virtual void AddAuthCallback(SocialnetCallback callback)
        {
            authCallbacks.Add(callback);
        }

        public virtual void AppRequest(string message, string[] to, string filters, string[] excludeIds,
                                       int? maxRecipients, string data, string title, SocialnetCallback callback)
        {
            AppRequest(message, null, null, to, filters, excludeIds, maxRecipients, data, title, callback);
        }

        public abstract void AppRequest(string message, string actionType, string objectId, string[] to,
                                        string filters, string[] excludeIds, int? maxRecipients, string data,
                                        string title, SocialnetCallback callback);
        public abstract void FeedRequest(string toId, string link, string linkName, string linkCaption,
                                         string linkDescription, string picture, string mediaSource, string actionName,
                                         string actionLink, string reference, Dictionary<string, string[]> properties,
                                         SocialnetCallback callback);
        public abstract void Pay(string product, string action, int quantity, int? quantityMin, int? quantityMax,
                                 string requestId, string pricepointId, string testCurrency,
                                 SocialnetCallback callback);

        public virtual void ApiRequest(string query, RequestVerb method, Dictionary<string, string> formData,
                                       SocialnetCallback callback)
        {
            Dictionary<string, string> map = formData != null ? ToTextMap(formData) : new Dictionary<string, string>();
            if (!map.ContainsKey(AccessTokenParameter) && (query == null || query.IndexOf(AccessTokenParameter + "=") == -1))
                map[AccessTokenParameter] = AccessToken;
            GraphRequest.Create(GraphUrl(query), method, map, callback);
        }

        public virtual void ApiRequest(string query, RequestVerb method, MultipartForm formData,
                                       SocialnetCallback callback)
        {
            MultipartForm form = formData ?? new MultipartForm();
            form.AddField(AccessTokenParameter, AccessToken);
            GraphRequest.Create(GraphUrl(query), method, form, callback);
        }

        public abstract void AppEventsLogEvent(string logEvent, float? valueToSum, Dictionary<string, object> parameters);
        public abstract void AppEventsLogPurchase(float logPurchase, string currency,
                                                  Dictionary<string, object> parameters);
        public abstract void PublishInstall(string appId, SocialnetCallback callback);
        public abstract void GetDeepLink(SocialnetCallback callback);

        // Called at the end of Awake.
        protected abstract void OnPlatformAwake();

        // Tells every login listener the login state.
        protected void OnAuthResponse(SocialnetResult response)
        {
            Dictionary<string, object> state = new Dictionary<string, object>();
            state[LoggedInMember] = IsLoggedIn;
            state[UserIdMember] = UserId;
            state[AccessTokenMember] = AccessToken;
            state[ExpiryMember] = AccessTokenExpiry.ToString();
            SocialnetResult result = new SocialnetResult(SocialnetJson.Write(state), response != null ? response.Error : null);
            foreach (SocialnetCallback callback in authCallbacks)
                callback(result);
        }

        public string RegisterCallback(SocialnetCallback callback)
        {
            return pendingCallbacks.Register(callback);
        }

        public void DeliverResponse(string id, SocialnetResult result)
        {
            pendingCallbacks.Deliver(id, result);
        }

        public bool IsPending(string id)
        {
            return pendingCallbacks.IsPending(id);
        }

        public static string GraphUrl(string path)
        {
            string p = path ?? "";
            if (!p.StartsWith("/", StringComparison.Ordinal))
                p = "/" + p;
            return SdkSettings.GraphUrl + p;
        }

        public static Dictionary<string, string> ToTextMap(IDictionary map)
        {
            Dictionary<string, string> texts = new Dictionary<string, string>();
            foreach (DictionaryEntry entry in map)
                texts[entry.Key.ToString()] = entry.Value != null ? entry.Value.ToString() : "";
            return texts;
        }
    }

    // The pending result callbacks of a platform implementation, by the
    // decimal text of their id. Ids grow from 1 and are never reused; an
    // answer is taken once, and only for an id that is pending.
    public sealed class SocialnetCallbackRegistry
    {
        readonly Dictionary<string, SocialnetCallback> m_Pending = new Dictionary<string, SocialnetCallback>();
        int nextCallbackId;

        public string Register(SocialnetCallback callback)
        {
            nextCallbackId++;
            string id = nextCallbackId.ToString(CultureInfo.InvariantCulture);
            m_Pending[id] = callback;
            return id;
        }

        public bool IsPending(string id)
        {
            return id != null && m_Pending.ContainsKey(id);
        }

        public void Deliver(string id, SocialnetResult result)
        {
            SocialnetCallback callback;
            if (id == null || !m_Pending.TryGetValue(id, out callback))
                return;
            m_Pending.Remove(id);
            if (callback != null)
                callback(result);
        }
    }
}
