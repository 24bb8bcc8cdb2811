using System;
using KorvaEngine;

namespace Dralm
{
    // Device-specific features of the platform the game runs on.
    public interface PlatformExtension
    {
        string GetDeviceInfoText();
        void Authorise(object a, object b, object c, Action<string> completion);
        bool IsAvailable();
        void Open();
        void Report(object a, object b, object c, object d, object e, object f, object g, object h);
        void ShowPanel(int kind, string text, int width, int height, int x, int y, string title, string button,
                       Action<string> onText, Action<object> onCancel, object extra);
        void ClosePanel();
        void Handle(object value);
    }

    public interface WebPageExtension
    {
        void OpenPage(string address);
        void OpenPageInBrowser(string address);
        void ClosePage();
        void ShowPage();
        void HidePage();
        void SetPageFrame(object view, double x, double y, double width, double height);
        void SetPageOptions(object a, object b, object c, object d, object e);
        void EvaluateScript(object script);
        bool IsPageOpen();
        void ReloadPage();
        void ConfigurePage(object a, object b, object c, object d, object e, object f, object g, object h, object i);
    }

    // The do-nothing platform extension.
    public class DefaultPlatformExtension : PlatformExtension
    {
        public const string FallbackDeviceId = "dralm-device";

        public string GetDeviceInfoText()
        {
            System.Collections.Generic.Dictionary<string, object> members = new System.Collections.Generic.Dictionary<string, object>();
            members[DeviceInfo.Members[0]] = DeviceInfo.DefaultPlatform;
            members[DeviceInfo.Members[2]] = "9.30";
            members[DeviceInfo.Members[1]] = "ip";
            members["udid"] = DeviceId();
            members[DeviceInfo.Members[4]] = "";
            return Json.Serialize(members);
        }

        public void Authorise(object a, object b, object c, Action<string> completion)
        {
            if (completion != null)
                completion("");
        }

        public bool IsAvailable() { return false; }
        public void Open() {}
        public void Report(object a, object b, object c, object d, object e, object f, object g, object h) {}
        public void ShowPanel(int kind, string text, int width, int height, int x, int y, string title, string button,
                              Action<string> onText, Action<object> onCancel, object extra) {}
        public void ClosePanel() {}
        public void Handle(object value) {}

        internal string GetEmptyText() { return ""; }
        internal void Ignore(object value) {}

        public static string DeviceId()
        {
            string id = SystemInfo.deviceUniqueIdentifier;
            return string.IsNullOrEmpty(id) ? FallbackDeviceId : id;
        }
    }

    // Finds the extensions of the running platform by the configured client
    // type. This platform has none: every factory returns null, and callers
    // must test for it.
    public static class PlatformExtensions
    {
        public static PlatformExtension CreatePlatformExtension()
        {
            ClientType client = PlatformManager.Instance.GetConfig().clientType;
            switch (client)
            {
            default:
                return null;
            }
        }

        public static WebPageExtension CreateWebPageExtension()
        {
            ClientType client = PlatformManager.Instance.GetConfig().clientType;
            switch (client)
            {
            default:
                return null;
            }
        }

        public static object CreateSnsExtension(Dralm.Plugin.SNS.SnsKind kind)
        {
            string name = kind.ToString();
            ClientType client = PlatformManager.Instance.GetConfig().clientType;
            if (name.Length == 0 || client == ClientType.Unknown)
                return null;
            return null;
        }
    }

    // Supplies the device record the library sends: the native plug-in's
    // when there is one, else a fallback whose id is made from the clock once
    // per process and then kept, so every report and payment of a run names
    // the same device.
    public sealed class DeviceInfoProvider
    {
        public const string GeneratedPrefix = "dralm-";

        static readonly object s_FetchLock = new object();
        static string s_DeviceText;
        static bool s_Fetched;
        static DeviceInfo s_Fallback;

        DeviceInfo info;

        public DeviceInfo GetDeviceInfo()
        {
            if (info != null)
                return info;
            string text = FetchDeviceText();
            info = text != null ? DeviceInfo.FromJson(text) : Fallback();
            return info;
        }

        // Fetched once per process under the lock; a thread that waited sees
        // the first thread's answer and does not fetch again.
        static string FetchDeviceText()
        {
            lock (s_FetchLock)
            {
                if (s_Fetched)
                    return s_DeviceText;
                try
                {
                    PlatformExtension extension = PlatformExtensions.CreatePlatformExtension();
                    s_DeviceText = extension != null ? extension.GetDeviceInfoText() : null;
                }
                catch (Exception e)
                {
                    PlatformLog.Text("DralmLib: no device information: " + e.Message);
                    s_DeviceText = null;
                    // Not initialised yet: a later provider asks again.
                    return null;
                }
                s_Fetched = true;
                return s_DeviceText;
            }
        }

        static DeviceInfo Fallback()
        {
            lock (s_FetchLock)
            {
                if (s_Fallback == null)
                    s_Fallback = new DeviceInfo {platform = DeviceInfo.DefaultPlatform, model = null, system = "na",
                                                 udid = GeneratedPrefix + DateTime.Now.Ticks, carrier = ""};
                return s_Fallback;
            }
        }
    }
}
