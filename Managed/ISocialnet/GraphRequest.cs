using System;
using System.Collections;
using System.Collections.Generic;
using System.Text;
using KorvaEngine;

namespace Socialnet
{
    // A throw-away component that performs one graph request with the
    // engine's web request and hands the result to its callback.
    public sealed class GraphRequest : MonoBehaviour
    {
        // The form field that carries the real method of a Delete, which is
        // sent as a POST.
        public const string MethodOverrideField = "method";
        public const string MethodOverrideDelete = "delete";

        string m_Url;
        RequestVerb m_Method;
        Dictionary<string, string> m_Parameters;
        MultipartForm m_Form;
        SocialnetCallback m_Callback;

        internal void SetUrl(string url) { m_Url = url; }
        internal void SetMethod(RequestVerb method) { m_Method = method; }
        internal void SetParameters(Dictionary<string, string> parameters) { m_Parameters = parameters; }
        internal void SetForm(MultipartForm form) { m_Form = form; }
        public void SetCallback(SocialnetCallback callback) { m_Callback = callback; }

        public static void Get(string url, Dictionary<string, string> parameters, SocialnetCallback callback)
        {
            Create(url, RequestVerb.Get, parameters, callback);
        }

        public static void Post(string url, Dictionary<string, string> parameters, SocialnetCallback callback)
        {
            Create(url, RequestVerb.Post, parameters, callback);
        }

        public static void Create(string url, RequestVerb method, Dictionary<string, string> parameters,
                                  SocialnetCallback callback)
        {
            GraphRequest request = ComponentFactory.AddComponent<GraphRequest>();
            request.SetUrl(url);
            request.SetMethod(method);
            request.SetParameters(parameters);
            request.SetCallback(callback);
        }

        public static void Create(string url, RequestVerb method, MultipartForm form, SocialnetCallback callback)
        {
            GraphRequest request = ComponentFactory.AddComponent<GraphRequest>();
            request.SetUrl(url);
            request.SetMethod(method);
            request.SetForm(form);
            request.SetCallback(callback);
        }

        // The address of a GET: the parameters after "?" (or "&" when the
        // address has a query already), each pair followed by "&".
        public static string QueryUrl(string url, Dictionary<string, string> parameters)
        {
            StringBuilder address = new StringBuilder(url);
            address.Append(url.IndexOf('?') == -1 ? '?' : '&');
            if (parameters != null)
            {
                foreach (KeyValuePair<string, string> p in parameters)
                    address.Append(Uri.EscapeDataString(p.Key)).Append('=')
                        .Append(Uri.EscapeDataString(p.Value ?? "")).Append('&');
            }
            return address.ToString();
        }

        IEnumerator Start()
        {
            WWW request;
            if (m_Method == RequestVerb.Get)
            {
                request = new WWW(QueryUrl(m_Url, m_Parameters));
            }
            else
            {
                MultipartForm form = m_Form ?? new MultipartForm();
                if (m_Method == RequestVerb.Delete)
                    form.AddField(MethodOverrideField, MethodOverrideDelete);
                if (m_Parameters != null)
                {
                    foreach (KeyValuePair<string, string> p in m_Parameters)
                        form.AddField(p.Key, p.Value ?? "");
                }
                request = new WWW(m_Url, form);
            }
            while (!request.isDone)
                yield return null;
            if (m_Callback != null)
            {
                using (SocialnetResult result = new SocialnetResult(request))
                    m_Callback(result);
            }
            request.Dispose();
            Destroy(this);
        }
    }

    // The SDK's fixed addresses. The graph base address is a deployment
    // setting: the game hands it over at start (SetGraphUrl); until then it
    // is the loopback placeholder, which reaches nothing.
    public sealed class SdkSettings : ScriptableObject
    {
        static SdkSettings s_Instance;
        static string s_GraphUrl = "https://127.0.0.1/api";

        public static SdkSettings Instance
        {
            get
            {
                if (s_Instance == null)
                    s_Instance = CreateInstance<SdkSettings>();
                return s_Instance;
            }
        }

        // The pattern of the address a platform implementation would be
        // fetched from by class name. Nothing is ever fetched from it.
        public static string ClassLibraryUrl
        {
            get { return Application.isEditor ? "https://127.0.0.1/sdk/editor/{0}.dll" : "https://127.0.0.1/sdk/{0}.dll"; }
        }

        // The skin of the development login dialog.
        public static string DialogSkinUrl
        {
            get { return Application.isEditor ? "https://127.0.0.1/sdk/editor/skin.bundle" : "https://127.0.0.1/sdk/skin.bundle"; }
        }

        public static string ChannelUrl
        {
            get { return Application.isEditor ? "https://127.0.0.1/sdk/editor/channel.html" : "https://127.0.0.1/sdk/channel.html"; }
        }

        public static string GraphUrl
        {
            get { return s_GraphUrl; }
        }

        public static void SetGraphUrl(string url)
        {
            s_GraphUrl = url.TrimEnd('/');
        }

        public static string DeveloperTokenUrl
        {
            get { return "https://127.0.0.1/developers/tools/token"; }
        }

        internal static bool IsWebHost()
        {
            return false;
        }

        internal static bool IsEditorHost()
        {
            return true;
        }

        public void Touch()
        {
        }

        public void Reload()
        {
            throw new PlatformNotSupportedException("The SDK settings cannot be reloaded on this platform.");
        }
    }
}
