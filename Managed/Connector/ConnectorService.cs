using System;
using System.Diagnostics;

namespace Connector
{
    // A placeholder interface: actions do nothing and queries answer the empty
    // value of their type. The one real operation opens a web address with the
    // system's launcher program.
    public class ConnectorService
    {
        // The blank page, which is never opened.
        public const string BlankPage = "about:blank";
        public const string PlainScheme = "http://";
        public const string SecureScheme = "https://";
        // The launcher program: the environment may name another (the
        // shell's tests name the browser stand-in).
        public const string LauncherVariable = "KORVA_BROWSER_LAUNCHER";
        public const string DefaultLauncher = "/usr/bin/xdg-open";

        public void Start(string appId, string appKey, bool debug) { }
        public void Login(string account, string token, string server, string role, int level) { }
        public void Logout(string reason) { }
        public void ShowToolbar() { }

        public void OpenUrl(string address)
        {
            try
            {
                string command = LaunchCommand(address);
                if (command == null)
                    return;
                string launcher = Environment.GetEnvironmentVariable(LauncherVariable);
                ProcessStartInfo start = new ProcessStartInfo(string.IsNullOrEmpty(launcher) ? DefaultLauncher : launcher);
                start.UseShellExecute = false;
                start.Arguments = "-- \"" + command + "\"";
                Process process = Process.Start(start);
                if (process != null)
                    process.Dispose();
            }
            catch (Exception)
            {
                // A launcher that cannot start leaves the game as it is.
            }
        }

        // The address the launcher gets, or null when nothing is opened: the
        // empty text, the blank page, and anything that is not an absolute
        // http(s) address once the plain scheme is put in front of a bare
        // host. The address is written in its escaped form, so it holds no
        // quote, space or backslash that could split the argument.
        public static string LaunchCommand(string address)
        {
            if (string.IsNullOrEmpty(address) || address == BlankPage)
                return null;
            string full = address;
            if (!full.StartsWith(PlainScheme, StringComparison.Ordinal) &&
                !full.StartsWith(SecureScheme, StringComparison.Ordinal))
                full = PlainScheme + full;
            Uri uri;
            if (!Uri.TryCreate(full, UriKind.Absolute, out uri))
                return null;
            if (uri.Scheme != Uri.UriSchemeHttp && uri.Scheme != Uri.UriSchemeHttps)
                return null;
            string text = uri.AbsoluteUri;
            if (text.IndexOfAny(new[] { '"', '\\', ' ', '\t', '\n', '\r' }) != -1)
                return null;
            return text;
        }

        public void PlaceToolbar(int place) { }
        public void HideToolbar() { }
        public bool IsLoggedIn() { return false; }
        public void Pause() { }
        public string UserId() { return null; }
        public int ServerId() { return 0; }
        public string ChannelOf(string key) { return null; }
        public void Resume() { }
        public void Pay(string order, string product, int amount, string currency, string server, string role,
                        string extra) { }
        public void Exit() { }
    }

    public class ConnectorUser
    {
        public bool IsGuest() { return false; }
        public string Nickname() { return null; }
        public void Bind(string account) { }
        public void Report(string eventName, string value, int count) { }
        public string AvatarUrl() { return null; }
        public int Level() { return 0; }
        public long CreatedAt() { return 0; }
    }

    public class ConnectorSettings
    {
        public void SetDebug(bool debug) { }
        public object Query(string key, bool fresh) { return null; }
        public void Flush() { }
        public void SetAll(string a, string b, string c) { }
        public void Configure(string a, string b, string c, string d) { }
    }

    public class ConnectorTypes
    {
        public delegate void ConnectorCallback(bool success, string message, string data);

        public enum Orientation { Portrait, Landscape }
        public enum Environment { Release, Test }
        public enum LoginKind { Account, Guest, Social }
        public enum ToolbarPlace { TopLeft, TopRight, BottomLeft, BottomRight }
    }
}
