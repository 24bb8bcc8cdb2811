using System;
using KorvaEngine;
using KorvaEngine.SocialPlatforms;
using KorvaEngine.SocialPlatforms.GameCenter;
using KorvaEngine.SocialPlatforms.Impl;

namespace KorvaTests
{
    // Game-centre and ad answers as scripts hear them, written to one trace.
    public static class DeviceServiceProbes
    {
        static string s_Trace = "";
        static GameCenterPlatform s_Platform = new GameCenterPlatform();
        static ADBannerView s_Banner;

        static void Note(string text)
        {
            s_Trace += text + " ";
        }

        public static string Take()
        {
            string t = s_Trace.Trim();
            s_Trace = "";
            return t;
        }

        public static void Authenticate()
        {
            s_Platform.Authenticate(s_Platform.localUser, ok => Note("auth:" + ok + ":" + s_Platform.localUser.userName));
        }

        public static void LoadFriendsAndReport()
        {
            s_Platform.LoadFriends(s_Platform.localUser, ok =>
            {
                string names = "";
                foreach (IUserProfile f in s_Platform.localUser.friends)
                    names += f.userName + (f.isFriend ? "*" : "");
                Note("friends:" + ok + ":" + names);
            });
            s_Platform.ReportScore(1234567890123L, "weekly", ok => Note("score:" + ok));
        }

        public static string Signed()
        {
            return s_Platform.localUser.authenticated + "|" + s_Platform.localUser.id;
        }

        static string Scores(IScore[] scores)
        {
            string text = "";
            foreach (IScore score in scores)
                text += score.userID + "=" + score.value + "@" + score.rank + "/" + score.date.ToString("yyyy-MM-dd") + ";";
            return text;
        }

        // Descriptions, achievements, progress against the cached value, the
        // single top score and a reset, each answer noted as it arrives.
        public static void LoadAchievementsAndScores()
        {
            s_Platform.LoadAchievementDescriptions(list =>
            {
                string text = "";
                foreach (IAchievementDescription d in list)
                    text += d.id + ":" + d.title + ":" + d.points + ":" + d.hidden + ";";
                Note("descriptions:" + text);
            });
            s_Platform.LoadAchievements(list =>
            {
                string text = "";
                foreach (IAchievement a in list)
                    text += a.id + ":" + a.percentCompleted + ":" + a.completed + ":" + a.lastReportedDate.ToString("yyyy-MM-dd") + ";";
                Note("achievements:" + text);
            });
            s_Platform.ReportProgress("first", 40.0, ok => Note("progress:" + ok));
            s_Platform.LoadScores("weekly", list => Note("top:" + Scores(list)));
        }

        public static void ProgressAndReset()
        {
            s_Platform.ReportProgress("first", 60.0, ok => Note("progress:" + ok));
            GameCenterPlatform.ResetAllAchievements(ok => Note("reset:" + ok));
        }

        static Leaderboard s_Board;

        // A ranged request and a request for two players on the same board.
        public static string LoadBoard()
        {
            s_Board = (Leaderboard)s_Platform.NewRankingBoard();
            s_Board.id = "weekly";
            s_Board.range = new KorvaEngine.SocialPlatforms.Range(2, 2);
            s_Platform.LoadScores(s_Board, ok => Note("board:" + ok + ":" + Scores(s_Board.scores) + s_Board.maxRange + ":" +
                                                      s_Board.title + ":" + s_Board.localUserScore.value));
            return s_Board.loading.ToString();
        }

        public static string BoardLoading()
        {
            return s_Board.loading.ToString();
        }

        public static void LoadBoardForUsers()
        {
            Leaderboard board = new Leaderboard();
            board.id = "weekly";
            board.SetUserIdFilter(new string[] { "G:7" });
            s_Platform.LoadScores(board, ok => Note("users board:" + ok + ":" + Scores(board.scores)));
        }

        // A request whose handle field a script overwrote: the native side
        // finds no live request behind it and does nothing.
        public static string ForgedRequest()
        {
            const System.Reflection.BindingFlags inside = System.Reflection.BindingFlags.NonPublic |
                                                          System.Reflection.BindingFlags.Instance;
            Type type = typeof(GcLeaderboard);
            object request = Activator.CreateInstance(type, inside, null, new object[] { new Leaderboard() }, null);
            System.Reflection.FieldInfo field = type.GetField("m_InternalLeaderboard", inside);
            field.SetValue(request, new IntPtr(0x1000));
            bool loading = (bool)type.GetMethod("Loading", inside).Invoke(request, null);
            type.GetMethod("Dispose", inside).Invoke(request, null);
            return loading + "|" + ((IntPtr)field.GetValue(request)).ToInt64();
        }

        public static string UserImage()
        {
            Texture2D image = s_Platform.localUser.image;
            return (image == null ? "none" : image.width + "x" + image.height) + "|" +
                   (image != null && image == s_Platform.localUser.image);
        }

        static Texture2D s_CursorTexture;

        public static void SetCursors()
        {
            s_CursorTexture = new Texture2D(8, 8);
            Cursor.SetCursor(s_CursorTexture, new Vector2(1f, 2f), CursorMode.Auto);
            Cursor.SetCursor(s_CursorTexture, new Vector2(1.0000001f, 2f), CursorMode.Auto);
        }

        public static void MoveCursorHotspot()
        {
            Cursor.SetCursor(s_CursorTexture, new Vector2(3f, 4f), CursorMode.ForceSoftware);
        }

        public static void ResetCursor()
        {
            Cursor.SetCursor(null, CursorMode.Auto);
        }

        // A platform error and a notification as a plug-in hands them over.
        public static string PlatformObjects(string error, string notification)
        {
            iPhone.NSError e = iPhone.NSError.CreateNSError(new IntPtr(long.Parse(error)));
            iPhone.NSNotification n = iPhone.NSNotification.CreateNSNotification(new IntPtr(long.Parse(notification)));
            return e.code + "|" + e.localizedDescription + "|" + (e.localizedFailureReason ?? "null") + "|" +
                   (n == null ? "none" : n.name) + "|" + (iPhone.NSError.CreateNSError(IntPtr.Zero) == null);
        }

        public static void CreateBanner()
        {
            ADBannerView.bannerLoaded += OnLoaded;
            s_Banner = new ADBannerView(BannerKind.Standard, BannerPlacement.Bottom);
        }

        public static string BannerLoaded()
        {
            return s_Banner.loaded.ToString();
        }

        static void OnLoaded()
        {
            Note("banner loaded:" + s_Banner.loaded);
        }

        public static string MoveBanner()
        {
            // The engine's own fraction members (the pixel properties wait
            // for the screen's size).
            const System.Reflection.BindingFlags inside = System.Reflection.BindingFlags.NonPublic |
                                                          System.Reflection.BindingFlags.Instance;
            typeof(ADBannerView).GetMethod("MoveToFraction", inside).Invoke(s_Banner, new object[] { new Vector2(0.9f, 0f) });
            Vector2 p = (Vector2)typeof(ADBannerView).GetProperty("fractionalPosition", inside).GetValue(s_Banner, null);
            Vector2 s = (Vector2)typeof(ADBannerView).GetProperty("fractionalSize", inside).GetValue(s_Banner, null);
            string text = p.x + "," + p.y + "," + s.x + "|" + s_Banner.layout + "|" + ADBannerView.IsAvailable((BannerKind)2) +
                          ADBannerView.IsAvailable(BannerKind.Standard);
            ADBannerView.bannerLoaded -= OnLoaded;
            return text;
        }

        public static string Interstitial()
        {
            ADInterstitialAd ad = new ADInterstitialAd(true);
            ad.Show();
            ad.ReloadAd();
            return ADInterstitialAd.isAvailable + "|" + ad.loaded;
        }
    }
}
