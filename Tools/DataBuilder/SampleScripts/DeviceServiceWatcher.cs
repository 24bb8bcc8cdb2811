using System;
using System.Threading;
using KorvaEngine;
using KorvaEngine.SocialPlatforms.GameCenter;

// A script that signs in to the game centre, loads the friends and reports
// a score, shows a banner, and prints each answer with the frame and thread
// it arrived on. It quits a few frames after the last answer.
public class DeviceServiceWatcher : MonoBehaviour
{
    static int s_MainThread;
    GameCenterPlatform platform = new GameCenterPlatform();
    ADBannerView banner;
    int answers;
    int quitAt = -1;

    void Note(string what)
    {
        bool main = Thread.CurrentThread.ManagedThreadId == s_MainThread;
        Console.WriteLine("DeviceServiceWatcher: " + what + " in frame " + Time.frameCount + (main ? " on the main thread" : " on another thread"));
        if (++answers == 4)
            quitAt = Time.frameCount + 3;
    }

    void Start()
    {
        s_MainThread = Thread.CurrentThread.ManagedThreadId;
        Console.WriteLine("DeviceServiceWatcher: asking in frame " + Time.frameCount);
        ADBannerView.bannerLoaded += () => Note("banner loaded " + banner.loaded);
        banner = new ADBannerView(BannerKind.Standard, BannerPlacement.Top);
        platform.Authenticate(platform.localUser, ok =>
        {
            Note("signed in " + ok + " as " + platform.localUser.userName);
            platform.LoadFriends(platform.localUser, loaded => Note("friends " + loaded + " " + platform.localUser.friends.Length));
            platform.ReportScore(100, "weekly", reported => Note("score " + reported));
        });
    }

    void Update()
    {
        if (quitAt >= 0 && Time.frameCount >= quitAt)
            Application.Quit();
    }
}
