using System;
using System.Collections.Generic;
using KorvaEngine;

namespace Socialnet
{
    public delegate void SocialnetCallback(SocialnetResult result);
    public delegate void InitCallback();
    public delegate void HideGameCallback(bool isGameShown);

    // What every platform implementation of the social network fulfils.
    public interface ISocialnet
    {
        string UserId { get; }
        string AccessToken { get; }
        DateTime AccessTokenExpiry { get; }
        bool IsLoggedIn { get; }
        int DialogMode { get; set; }
        bool LimitEventUsage { get; set; }

        void Init(InitCallback onInitComplete, string appId, bool cookie, bool logging, bool status, bool extraSwitch,
                  string channelUrl, string authResponse, bool frictionlessRequests, HideGameCallback onHideGame);
        void Login(string scope, SocialnetCallback callback);
        void Logout();
        void AddAuthCallback(SocialnetCallback callback);

        void AppRequest(string message, string[] to, string filters, string[] excludeIds, int? maxRecipients, string data,
                        string title, SocialnetCallback callback);
        void AppRequest(string message, string actionType, string objectId, string[] to, string filters,
                        string[] excludeIds, int? maxRecipients, string data, string title, SocialnetCallback callback);
        void FeedRequest(string toId, string link, string linkName, string linkCaption, string linkDescription,
                         string picture, string mediaSource, string actionName, string actionLink, string reference,
                         Dictionary<string, string[]> properties, SocialnetCallback callback);
        void Pay(string product, string action, int quantity, int? quantityMin, int? quantityMax, string requestId,
                 string pricepointId, string testCurrency, SocialnetCallback callback);

        void ApiRequest(string query, RequestVerb method, Dictionary<string, string> formData, SocialnetCallback callback);
        void ApiRequest(string query, RequestVerb method, MultipartForm formData, SocialnetCallback callback);

        void AppEventsLogEvent(string logEvent, float? valueToSum, Dictionary<string, object> parameters);
        void AppEventsLogPurchase(float logPurchase, string currency, Dictionary<string, object> parameters);
        void PublishInstall(string appId, SocialnetCallback callback);
        void GetDeepLink(SocialnetCallback callback);
    }

    // The three request methods; the name is also the text form.
    public sealed class RequestVerb
    {
        public static readonly RequestVerb Get = new RequestVerb("GET");
        public static readonly RequestVerb Post = new RequestVerb("POST");
        public static readonly RequestVerb Delete = new RequestVerb("DELETE");

        readonly string m_Name;

        RequestVerb(string name)
        {
            m_Name = name;
        }

        public override string ToString()
        {
            return m_Name;
        }
    }

    // The result handed to every callback: a finished web request, or a text
    // with an error text.
    public sealed class SocialnetResult : IDisposable
    {
        object m_Payload;
        readonly string m_Error;
        readonly bool m_FromWebRequest;

        public SocialnetResult(WWW request)
        {
            m_Payload = request;
            m_FromWebRequest = true;
        }

        public SocialnetResult(string text, string error)
        {
            m_Payload = text;
            m_Error = error;
        }

        ~SocialnetResult()
        {
            Dispose();
        }

        WWW Request
        {
            get { return m_FromWebRequest ? m_Payload as WWW : null; }
        }

        public string Text
        {
            get { return m_FromWebRequest ? (Request != null ? Request.text : null) : m_Payload as string; }
        }

        public string Error
        {
            get { return m_FromWebRequest ? (Request != null ? Request.error : null) : m_Error; }
        }

        public Texture2D Texture
        {
            get { return m_FromWebRequest ? (Request != null ? Request.texture : null) : m_Payload as Texture2D; }
        }

        public void Dispose()
        {
            WWW request = Request;
            if (request != null)
            {
                m_Payload = null;
                request.Dispose();
            }
        }
    }

    public static class SocialnetLog
    {
        public static void Log(string text)
        {
            if (Debug.isDebugBuild)
                Debug.Log(text);
        }

        public static void Info(string text)
        {
            Debug.Log(text);
        }

        public static void Warn(string text)
        {
            Debug.LogWarning(text);
        }

        public static void Error(string text)
        {
            Debug.LogError(text);
        }
    }

    // One hidden persistent game object that carries the SDK's components;
    // the native glue addresses its messages to it by name.
    public static class ComponentFactory
    {
        public const string HostName = "KorvaSocialnetSDKPlugin";

        public enum IfNotExist
        {
            AddNew = 0,
            ReturnNull = 1,
        }

        static GameObject s_Host;

        public static GameObject Host
        {
            get
            {
                if (s_Host == null)
                {
                    s_Host = new GameObject(HostName);
                    KorvaEngine.Object.DontDestroyOnLoad(s_Host);
                }
                return s_Host;
            }
        }

        public static T GetComponent<T>(IfNotExist ifNotExist = IfNotExist.AddNew) where T : MonoBehaviour
        {
            T component = Host.GetComponent<T>();
            if (component == null && ifNotExist == IfNotExist.AddNew)
                component = AddComponent<T>();
            return component;
        }

        public static T AddComponent<T>() where T : MonoBehaviour
        {
            return Host.AddComponent<T>();
        }
    }

    // Records the SDK version and build on an assembly.
    [AttributeUsage(AttributeTargets.Assembly, AllowMultiple = false)]
    public sealed class SdkBuildAttribute : Attribute
    {
        // The build text's first part, "yyMMdd" in the invariant culture.
        public const string DatePattern = "yyMMdd";

        readonly string m_BuildHash;
        readonly string m_BuildText;
        readonly string m_SdkVersion;
        readonly DateTime m_BuildDate;

        public SdkBuildAttribute(string sdkVersion, string buildText)
        {
            m_SdkVersion = sdkVersion;
            m_BuildText = buildText;
            string[] parts = buildText.Split('.');
            if (parts.Length < 2)
                throw new FormatException("The build text \"" + buildText + "\" has no point.");
            m_BuildDate = DateTime.ParseExact(parts[0], DatePattern, System.Globalization.CultureInfo.InvariantCulture);
            m_BuildHash = parts[1];
        }

        public string BuildHash { get { return m_BuildHash; } }
        public string BuildText { get { return m_BuildText; } }
        public string SdkVersion { get { return m_SdkVersion; } }
        public DateTime BuildDate { get { return m_BuildDate; } }

        public override string ToString()
        {
            return m_BuildText;
        }

        public static SdkBuildAttribute[] GetAttributes(Type type)
        {
            if (type == null)
                throw new ArgumentException("A type is needed to find its assembly's build attributes.", "type");
            return (SdkBuildAttribute[])type.Assembly.GetCustomAttributes(typeof(SdkBuildAttribute), false);
        }

        public static SdkBuildAttribute GetAttribute(Type type)
        {
            SdkBuildAttribute[] all = GetAttributes(type);
            return all.Length > 0 ? all[0] : null;
        }
    }
}
