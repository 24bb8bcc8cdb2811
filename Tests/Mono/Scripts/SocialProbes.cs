using System;
using System.Text;
using KorvaEngine;
using KorvaEngine.SocialPlatforms;
using KorvaEngine.SocialPlatforms.GameCenter;
using KorvaEngine.SocialPlatforms.Impl;

namespace KorvaTests
{
    // The social front over the offline provider, each answer noted with
    // whether it came before the request returned on the calling thread.
    public static class SocialProbes
    {
        static StringBuilder s_Trace = new StringBuilder();
        static int s_Thread;
        static bool s_InCall;

        static void Note(string text)
        {
            bool sameThread = System.Threading.Thread.CurrentThread.ManagedThreadId == s_Thread;
            s_Trace.Append(text).Append(s_InCall && sameThread ? "" : "(late)").Append(' ');
        }

        static void Run(Action request)
        {
            s_Thread = System.Threading.Thread.CurrentThread.ManagedThreadId;
            s_InCall = true;
            request();
            s_InCall = false;
        }

        static string Take()
        {
            string text = s_Trace.ToString().Trim();
            s_Trace.Length = 0;
            return text;
        }

        static string Ranks(IScore[] scores)
        {
            StringBuilder text = new StringBuilder();
            foreach (IScore score in scores)
                text.Append(score.value).Append(':').Append(score.rank).Append(',');
            return text.ToString().TrimEnd(',');
        }

        public static string Install()
        {
            SocialServices.Active = new OfflineSocialPlatform();
            return SocialServices.Active.GetType().Name;
        }

        public static string BeforeSignIn()
        {
            Run(() => SocialServices.LoadAchievements(a => Note("achievements")));
            Run(() => SocialServices.LoadScores("sample.board", s => Note("scores")));
            return "[" + Take() + "]|" + SocialServices.localUser.authenticated;
        }

        public static string SignIn()
        {
            Run(() => SocialServices.localUser.Authenticate(ok => Note("auth:" + ok)));
            ILocalUserProfile user = SocialServices.localUser;
            Run(() => user.LoadFriends(ok => Note("friends:" + ok + ":" + user.friends.Length)));
            return Take() + "|" + user.authenticated + "|" + user.id + "|" + user.image.width + "x" + user.image.height +
                "|" + user.image.GetPixel(0, 5).r + "," + user.image.GetPixel(3, 1).r;
        }

        public static string Scores()
        {
            Run(() => SocialServices.LoadScores("sample.board", s => Note("ranked:" + Ranks(s))));
            Run(() => SocialServices.ReportScore(400, "sample.board", ok => Note("report:" + ok)));
            Run(() => SocialServices.LoadScores("sample.board", s => Note("ranked:" + Ranks(s))));
            Run(() => SocialServices.ReportScore(1, "no.board", ok => Note("report:" + ok)));
            Run(() => SocialServices.LoadScores("no.board", s => Note("missing:" + s.Length)));
            return Take();
        }

        public static string Board()
        {
            IRankingBoard board = SocialServices.CreateLeaderboard();
            board.id = "sample.board";
            Run(() => board.LoadScores(ok => Note("board:" + ok)));
            IRankingBoard other = SocialServices.CreateLeaderboard();
            other.id = "no.board";
            Run(() => other.LoadScores(ok => Note("other:" + ok)));
            return Take() + "|" + board.title + "|" + board.maxRange + "|" + board.localUserScore.value + ":" +
                board.localUserScore.userID + "|" + other.localUserScore.rank + "|" + board.loading;
        }

        public static string Progress()
        {
            Run(() => SocialServices.ReportProgress("sample.first", 100.0, ok => Note("first:" + ok)));
            Run(() => SocialServices.ReportProgress("sample.first", 99.9, ok => Note("again:" + ok)));
            Run(() => SocialServices.ReportProgress("sample.deck", 50.0, ok => Note("deck:" + ok)));
            Run(() => SocialServices.ReportProgress("sample.deck", 50.0, ok => Note("deck:" + ok)));
            Run(() => SocialServices.ReportProgress("unknown.one", 5.0, ok => Note("unknown:" + ok)));
            StringBuilder list = new StringBuilder();
            Run(() => SocialServices.LoadAchievements(all =>
            {
                foreach (IAchievement a in all)
                    list.Append(a.id).Append('=').Append(a.percentCompleted).Append(a.completed ? "+" : "-").Append(' ');
                Note("loaded:" + all.Length);
            }));
            return Take() + "|" + list.ToString().Trim();
        }

        public static string Users()
        {
            string text = "";
            Run(() => SocialServices.LoadUsers(new[] { "1001" }, u => text += u.Length + ":" + u[0].userName));
            Run(() => SocialServices.LoadUsers(new[] { "1004", "nobody" }, u => text += "|" + u.Length + ":" + u[0].isFriend));
            return text;
        }

        public static string SignInAgain()
        {
            Run(() => SocialServices.localUser.Authenticate(ok => { }));
            ILocalUserProfile user = SocialServices.localUser;
            int friends = -1;
            Run(() => user.LoadFriends(ok => friends = user.friends.Length));
            int descriptions = -1;
            Run(() => SocialServices.LoadAchievementDescriptions(d => descriptions = d.Length));
            return friends + "|" + descriptions;
        }

        public static string Records()
        {
            Leaderboard board = new Leaderboard();
            Score fromId = new Score("b", 7);
            Achievement achievement = new Achievement("a", 250.0);
            return board.range.from + "," + board.range.count + "|" + (int)board.timeScope + "|" + (int)board.userScope + "|" +
                board.maxRange + "|" + board.scores.Length + "|" + board.localUserScore.rank + ":'" +
                board.localUserScore.formattedValue + "'|" + fromId.rank + ":'" + fromId.formattedValue + "'|" +
                new Score().value + "|" + (achievement.lastReportedDate == DateTime.MinValue) + achievement.completed +
                achievement.hidden + "|" + new UserProfile().image.width + "," + new UserProfile("n", "i", false).image.width;
        }

        public static string ProviderReset()
        {
            ISocialProvider offline = SocialServices.Active;
            SocialServices.Active = null;
            ISocialProvider first = SocialServices.Active;
            bool fresh = first is GameCenterPlatform && !ReferenceEquals(first, offline);
            SocialServices.Active = offline;
            return fresh.ToString();
        }
    }
}
