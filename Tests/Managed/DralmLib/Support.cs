using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Threading;
using Dralm;
using KorvaTest;

namespace DralmLib.Tests
{
    // What the library's tests share: the peers' deployment files, a log
    // collector in place of the engine's log, waiting for worker-thread
    // results, and a fresh application domain for the tests that need the
    // process-wide manager as it is before Init.
    public static class Support
    {
        public const int WaitMs = 20000;
        static readonly List<string> s_Log = new List<string>();

        static Support() { UseTestLog(); }

        // The library logs into this collector instead of the engine's log
        // (also in a fresh application domain, which has statics of its own).
        public static void UseTestLog()
        {
            PlatformLog.TextAction = delegate(string text) { lock (s_Log) s_Log.Add(text); };
            PlatformLog.ExceptionAction = delegate(Exception e) { lock (s_Log) s_Log.Add(e.Message); };
        }

        public static string[] LogLines()
        {
            lock (s_Log)
                return s_Log.ToArray();
        }

        public static Dictionary<string, object> Deployment(string variable)
        {
            string state = Environment.GetEnvironmentVariable(variable);
            if (string.IsNullOrEmpty(state))
                throw new Exception(variable + " names no peer state folder");
            return (Dictionary<string, object>)Json.Deserialize(File.ReadAllText(Path.Combine(state, "deployment.json")));
        }

        public static string StateFolder(string variable) { return Environment.GetEnvironmentVariable(variable); }

        // Mono's TLS layer matches a certificate's DNS names only, so the
        // peers (whose certificates name 127.0.0.1 and localhost) are reached
        // by name.
        public static string ByName(string address) { return address.Replace("://127.0.0.1:", "://localhost:"); }

        public static string PaymentAddress() { return ByName((string)Deployment("PAYMENT_STATE")["platform_address"]); }

        public static string SocialAddress() { return ByName((string)Deployment("SOCIAL_STATE")["social_address"]); }

        static readonly object s_InitLock = new object();

        // The manager as the game sets it up, with every server set leading
        // to the payment peer.
        public static PlatformManager InitializedManager()
        {
            lock (s_InitLock)
            {
                string address = PaymentAddress();
                PlatformServerSet set = new PlatformServerSet(address + "/dralm/httpService.do", address + "/dralm/pay.do",
                                                              address + "/dralm/httpService.do", address + "/dralm/httpService.do");
                foreach (PlatformConfig.ServerSetKind kind in Enum.GetValues(typeof(PlatformConfig.ServerSetKind)))
                    PlatformConfig.SetServerSet(kind, set);
                PlatformConfig config = new PlatformConfig();
                config.SetServer(false, false);
                config.Set("korva", ClientType.IosApp, ReleaseChannel.Official, Locale.en);
                PlatformManager manager = PlatformManager.Instance;
                manager.Init(config);
                manager.InitAccountService(null);
                manager.InitPayService(null);
                manager.InitChannelListService(null);
                return manager;
            }
        }

        // Collects the results of one asynchronous call with the thread they came on.
        public sealed class Results<T>
        {
            readonly List<T> m_Items = new List<T>();
            readonly List<int> m_Threads = new List<int>();
            readonly AutoResetEvent m_Arrived = new AutoResetEvent(false);

            public void Add(T item)
            {
                lock (m_Items)
                {
                    m_Items.Add(item);
                    m_Threads.Add(Thread.CurrentThread.ManagedThreadId);
                }
                m_Arrived.Set();
            }

            public Action<T> Action { get { return Add; } }

            // Waits until `count` results are in, then a little longer so that
            // a second, unwanted call would be seen too.
            public List<T> Wait(int count)
            {
                Stopwatch clock = Stopwatch.StartNew();
                while (Count < count && clock.ElapsedMilliseconds < WaitMs)
                    m_Arrived.WaitOne(200);
                Thread.Sleep(300);
                lock (m_Items)
                {
                    Assert.AreEqual(count, m_Items.Count, "results");
                    return new List<T>(m_Items);
                }
            }

            public int Count { get { lock (m_Items) return m_Items.Count; } }

            public bool AllOffThread(int thread)
            {
                lock (m_Items)
                    return !m_Threads.Contains(thread);
            }
        }

        // The requests the payment peer recorded since `skip`, as parsed lines.
        public static List<Dictionary<string, object>> PeerRequests(string variable, int skip)
        {
            string path = Path.Combine(StateFolder(variable), "requests.jsonl");
            List<Dictionary<string, object>> found = new List<Dictionary<string, object>>();
            string[] lines = File.Exists(path) ? File.ReadAllLines(path) : new string[0];
            for (int i = skip; i < lines.Length; ++i)
                found.Add((Dictionary<string, object>)Json.Deserialize(lines[i]));
            return found;
        }

        public static int PeerRequestCount(string variable) { return PeerRequests(variable, 0).Count; }

        // Runs a static method in a new application domain, where every
        // process-wide state of the library starts afresh.
        public static void InFreshDomain(CrossAppDomainDelegate body)
        {
            AppDomainSetup setup = new AppDomainSetup {ApplicationBase = Path.GetDirectoryName(typeof(PlatformManager).Assembly.Location)};
            AppDomain domain = AppDomain.CreateDomain("fresh-" + Guid.NewGuid().ToString("N"), null, setup);
            try
            {
                domain.DoCallBack(body);
            }
            finally
            {
                AppDomain.Unload(domain);
            }
        }

        // A plain-http server on the loopback that answers every request with
        // the status and body its answer function gives for the request's
        // body: hostile answers that no peer scenario holds.
        public sealed class AnswerServer : IDisposable
        {
            readonly System.Net.HttpListener m_Listener = new System.Net.HttpListener();
            readonly Thread m_Thread;
            public readonly string Address;
            public volatile Func<string, KeyValuePair<int, string>> Answer;

            public AnswerServer(Func<string, KeyValuePair<int, string>> answer)
            {
                Answer = answer;
                System.Net.Sockets.TcpListener probe = new System.Net.Sockets.TcpListener(System.Net.IPAddress.Loopback, 0);
                probe.Start();
                int port = ((System.Net.IPEndPoint)probe.LocalEndpoint).Port;
                probe.Stop();
                Address = "http://localhost:" + port;
                m_Listener.Prefixes.Add(Address + "/");
                m_Listener.Start();
                m_Thread = new Thread(Serve) {IsBackground = true};
                m_Thread.Start();
            }

            void Serve()
            {
                while (true)
                {
                    System.Net.HttpListenerContext context;
                    try
                    {
                        context = m_Listener.GetContext();
                    }
                    catch (Exception)
                    {
                        return;
                    }
                    string body;
                    using (StreamReader reader = new StreamReader(context.Request.InputStream))
                        body = reader.ReadToEnd();
                    KeyValuePair<int, string> answer = Answer(body);
                    byte[] bytes = System.Text.Encoding.UTF8.GetBytes(answer.Value);
                    context.Response.StatusCode = answer.Key;
                    context.Response.ContentLength64 = bytes.Length;
                    context.Response.OutputStream.Write(bytes, 0, bytes.Length);
                    context.Response.Close();
                }
            }

            public void Dispose()
            {
                m_Listener.Stop();
                m_Listener.Close();
            }
        }

        // Runs a Python script with one JSON value (written ASCII-only, so no
        // console encoding is involved) as sys.argv[1]'s file; its output.
        public static string Python(string script, object input)
        {
            string folder = Path.Combine(Path.GetTempPath(), "dralm-oracle-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            try
            {
                File.WriteAllText(Path.Combine(folder, "oracle.py"), script);
                File.WriteAllText(Path.Combine(folder, "input.json"), Json.Serialize(input));
                // The interpreter the build found (KORVA_PYTHON), not a
                // version manager's launcher on the path, which takes a
                // fifth of a second of its own at each start; without the
                // site module (-S), whose hooks were most of the rest: the
                // oracles use the standard library alone.
                string python = Environment.GetEnvironmentVariable("KORVA_PYTHON");
                ProcessStartInfo start = new ProcessStartInfo(string.IsNullOrEmpty(python) ? "python3" : python, "-S oracle.py input.json") {
                    UseShellExecute = false, RedirectStandardOutput = true, RedirectStandardError = true, WorkingDirectory = folder};
                using (Process p = Process.Start(start))
                {
                    string output = p.StandardOutput.ReadToEnd();
                    string error = p.StandardError.ReadToEnd();
                    p.WaitForExit();
                    Assert.AreEqual(0, p.ExitCode, "python: " + error);
                    return output.TrimEnd('\n');
                }
            }
            finally
            {
                Directory.Delete(folder, true);
            }
        }
    }
}
