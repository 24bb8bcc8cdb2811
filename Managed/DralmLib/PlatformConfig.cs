using System;

namespace Dralm
{
    // Client settings the services send by value name: the names are protocol
    // values of the platform.
    public enum ClientType { Unknown = 0, Android = 1, IosApp = 2, Web = 3, Desktop = 4, IosWindow = 9 }

    public enum ReleaseChannel { Official = 0, Partner = 1 }

    public enum Locale { Unset = 0, zh = 1, zh_TW = 2, en = 3, ko = 4, fr = 5, de = 6, es = 7, ja = 8 }

    // The four platform addresses of one server set.
    public sealed class PlatformServerSet
    {
        public readonly string serviceAddress;
        public readonly string payPageAddress;
        public readonly string noticeAddress;
        public readonly string reportAddress;

        public PlatformServerSet(string service, string payPage, string notice, string report)
        {
            serviceAddress = service ?? "";
            payPageAddress = payPage ?? "";
            noticeAddress = notice ?? "";
            reportAddress = report ?? "";
        }
    }

    // How the game identifies itself to the payment platform, and, as
    // process-wide state, the platform addresses every service call uses.
    // The three server sets are settings of the deployment: none is built in,
    // so until the game gives them, every set's addresses are empty and every
    // call fails with the transport's null answer.
    public sealed class PlatformConfig
    {
        public enum ServerSetKind { Test, Release, Alternate }

        static readonly object s_SetsLock = new object();
        static PlatformServerSet s_Test = new PlatformServerSet("", "", "", "");
        static PlatformServerSet s_Release = new PlatformServerSet("", "", "", "");
        static PlatformServerSet s_Alternate = new PlatformServerSet("", "", "", "");
        static PlatformServerSet s_Current = s_Release;

        public string gameName;
        public ClientType clientType;
        public ReleaseChannel releaseChannel;
        public Locale locale;
        // The account service's key text, a deployment setting (never built in).
        public string accountKey = "";

        public PlatformConfig() {}

        public static string serviceAddress { get { return s_Current.serviceAddress; } }
        public static string payPageAddress { get { return s_Current.payPageAddress; } }
        public static string noticeAddress { get { return s_Current.noticeAddress; } }
        public static string reportAddress { get { return s_Current.reportAddress; } }

        // Gives one of the three server sets its addresses (a setting of the
        // deployment). The set in use changes only with SetServer, except
        // before the first SetServer, where the release set is in use.
        public static void SetServerSet(ServerSetKind kind, PlatformServerSet set)
        {
            if (set == null)
                throw new ArgumentNullException("set");
            lock (s_SetsLock)
            {
                bool releaseInUse = s_Current == s_Release;
                switch (kind)
                {
                case ServerSetKind.Test: s_Test = set; break;
                case ServerSetKind.Release: s_Release = set; if (releaseInUse) s_Current = set; break;
                default: s_Alternate = set; break;
                }
            }
        }

        public void Set(string name, Locale language) { Set(name, ClientType.IosWindow, ReleaseChannel.Official, language); }

        public void Set(string name, ClientType client, ReleaseChannel release, Locale language)
        {
            gameName = name;
            clientType = client;
            releaseChannel = release;
            locale = language;
        }

        // debug: the test set; otherwise location: the release set; otherwise
        // the alternate set. All four addresses change together.
        public void SetServer(bool debug, bool location)
        {
            lock (s_SetsLock)
                s_Current = debug ? s_Test : location ? s_Release : s_Alternate;
        }

        // The value names the services send.
        public string ClientTypeName { get { return clientType.ToString(); } }
        public string ReleaseChannelName { get { return releaseChannel.ToString(); } }
        public string LocaleName { get { return locale.ToString(); } }
    }
}
