using System;
using System.Globalization;
using System.Text;
using KorvaEngine;

namespace KorvaTests
{
    public static class ApplicationProbes
    {
        private static StringBuilder s_Received = new StringBuilder();

        private static void Record(string message, string stackTrace, LogType type)
        {
            s_Received.Append((int)type).Append(':').Append(message).Append('|');
        }

        private static void Throw(string message, string stackTrace, LogType type)
        {
            s_Received.Append("throwing:").Append(message).Append('|');
            throw new InvalidOperationException("from the handler");
        }

        private static void LogAgain(string message, string stackTrace, LogType type)
        {
            s_Received.Append("again:").Append(message).Append('|');
            Debug.Log("inside the handler");
        }

        public static void RegisterRecorder()
        {
            s_Received.Length = 0;
            Application.RegisterLogCallback(Record);
        }

        public static void RegisterThrower()
        {
            s_Received.Length = 0;
            Application.RegisterLogCallbackThreaded(Throw);
        }

        public static void RegisterThreadedRecorder()
        {
            s_Received.Length = 0;
            Application.RegisterLogCallbackThreaded(Record);
        }

        // Three lines logged on a thread this script starts itself.
        public static void LogOnOwnThread()
        {
            var thread = new System.Threading.Thread(() =>
            {
                for (int i = 1; i <= 3; ++i)
                    Debug.Log("own thread " + i);
            });
            thread.Start();
            thread.Join();
        }

        private static int s_Counted;

        private static void Count(string message, string stackTrace, LogType type)
        {
            System.Threading.Interlocked.Increment(ref s_Counted);
        }

        public static void RegisterThreadedCounter()
        {
            s_Counted = 0;
            Application.RegisterLogCallbackThreaded(Count);
        }

        // Eight threads of this script's own, released together, log 50
        // lines each.
        public static void LogOnEightThreadsAtOnce()
        {
            var go = new System.Threading.ManualResetEvent(false);
            var threads = new System.Threading.Thread[8];
            for (int t = 0; t < threads.Length; ++t)
            {
                int n = t;
                threads[t] = new System.Threading.Thread(() =>
                {
                    go.WaitOne();
                    for (int i = 0; i < 50; ++i)
                        Debug.Log("thread " + n + " line " + i);
                });
                threads[t].Start();
            }
            go.Set();
            foreach (var thread in threads)
                thread.Join();
        }

        public static string Counted()
        {
            return s_Counted.ToString(CultureInfo.InvariantCulture);
        }

        public static void RegisterReLogger()
        {
            s_Received.Length = 0;
            Application.RegisterLogCallback(LogAgain);
        }

        public static void Unregister()
        {
            Application.RegisterLogCallback(null);
        }

        public static string Received()
        {
            return s_Received.ToString();
        }

        public static string FixedAnswers()
        {
            int count = Application.levelCount;
            return string.Format(CultureInfo.InvariantCulture, "{0}|{1}|{2}|{3}|{4}|{5}|[{6}]|{7}|{8}|{9}|{10}|{11}|{12}|{13}",
                Application.platform, Application.isEditor, Application.isWebPlayer, Application.isPlayer,
                Application.korvaVersion, Application.webSecurityEnabled, Application.webSecurityHostUrl,
                Application.streamedBytes, Application.GetStreamProgressForLevel(-1),
                Application.GetStreamProgressForLevel(count), Application.GetStreamProgressForLevel("anything"),
                Application.CanStreamedLevelBeLoaded(-1), Application.CanStreamedLevelBeLoaded(count),
                Application.isPlaying);
        }

        public static int NumericVersion()
        {
            return Application.GetNumericKorvaVersion("4.3.1f1");
        }

        public static string Folders()
        {
            return Application.dataPath + "|" + Application.streamingAssetsPath + "|" + Application.persistentDataPath +
                   "|" + Application.temporaryCachePath;
        }

        public static string Settings()
        {
            bool before = Application.runInBackground;
            Application.runInBackground = !before;
            bool flipped = Application.runInBackground;
            Application.runInBackground = before;
            int rate = Application.targetFrameRate;
            Application.targetFrameRate = 30;
            int set = Application.targetFrameRate;
            Application.targetFrameRate = rate;
            return flipped + "|" + set.ToString(CultureInfo.InvariantCulture);
        }

        public static string LoadMissingLevels()
        {
            return (Application.LoadLevel("NoSuchLevel") == null) + "|" +
                   (Application.LoadLevelAdditiveAsync(9999) == null) + "|" + Application.isLoadingLevel + "|" +
                   Application.CanStreamedLevelBeLoaded("NoSuchLevel");
        }

        public static void Quit()
        {
            Application.Quit();
        }

        public static void CancelQuit()
        {
            Application.CancelQuit();
        }

        public static void Eval(string script)
        {
            Application.ExternalEval(script);
        }

        // Every kind of argument an external call turns into a script literal.
        public static void CallExternal()
        {
            Application.ExternalCall("f", 1, "ab", 2.5);
            Application.ExternalCall("g", null, "q\"b\\s\nl\rc\0z\u2028", 'x', '"', new int[] { 1, 2 },
                                     new object[] { "in", null }, true, (short)-3, 1.25f, 4000000000u, 7L);
            Application.ExternalCall("h");
        }

        public static void Capture(string fileName, int superSize)
        {
            Application.CaptureScreenshot(fileName, superSize);
        }

        public static void CaptureAtNativeSize(string fileName)
        {
            Application.CaptureScreenshot(fileName);
        }

        public static string WebPage()
        {
            return Application.srcValue + "|" + Application.absoluteURL + "|" + Application.absoluteUrl;
        }

        private static AsyncOperation s_Authorization;

        // Asks for the mode and keeps the operation; answers whether it is
        // finished at once.
        public static bool RequestAuthorization(int mode)
        {
            s_Authorization = Application.RequestUserAuthorization((UserAuthorization)mode);
            return s_Authorization.isDone;
        }

        public static bool AuthorizationDone()
        {
            return s_Authorization != null && s_Authorization.isDone;
        }

        public static bool HasAuthorization(int mode)
        {
            return Application.HasUserAuthorization((UserAuthorization)mode);
        }
    }
}
