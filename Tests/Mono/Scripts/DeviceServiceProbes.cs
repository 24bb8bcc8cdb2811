using System;
using KorvaEngine;
using KorvaEngine.SocialPlatforms;
using KorvaEngine.SocialPlatforms.GameCenter;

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
