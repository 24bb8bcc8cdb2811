using System;
using System.Collections.Generic;
using KorvaEngine.SocialPlatforms.Impl;

namespace KorvaEngine.SocialPlatforms
{
    // A social provider that needs no service: users, friends, achievements
    // and leaderboards live in memory, a fixed sample set is added at each
    // sign-in, and every request is answered before it returns. The local
    // user is shared by every instance and lives for the process.
    public class OfflineSocialPlatform : ISocialProvider
    {
        private const string kNotSignedIn = "The local user is not signed in to the social service.";
        private const string kNoAchievement = "The achievement to report does not exist: ";
        private const string kNoLeaderboard = "The leaderboard does not exist: ";
        private const string kNoAchievementsScreen = "The offline social platform has no achievements screen.";
        private const string kNoLeaderboardScreen = "The offline social platform has no leaderboard screen.";
        private const string kLocalUserID = "1000";
        private const string kLocalUserName = "Offline Player";
        private const string kScoreSuffix = " points";
        private const string kSampleBoardID = "sample.board";

        private List<UserProfile> m_Friends = new List<UserProfile>();
        private List<UserProfile> m_Users = new List<UserProfile>();
        private List<AchievementDescription> m_AchievementDescriptions = new List<AchievementDescription>();
        private List<Achievement> m_Achievements = new List<Achievement>();
        private List<Leaderboard> m_Leaderboards = new List<Leaderboard>();
        private Texture2D m_DefaultTexture;

        private static LocalUserProfile s_LocalUser;
        private static Comparison<Score> s_SortByValue;

        public ILocalUserProfile localUser
        {
            get
            {
                if (s_LocalUser == null)
                    s_LocalUser = new LocalUserProfile();
                return s_LocalUser;
            }
        }

        public void LoadUsers(string[] userIDs, Action<IUserProfile[]> callback)
        {
            if (!VerifyUser())
                return;
            List<UserProfile> found = new List<UserProfile>();
            foreach (string userID in userIDs)
            {
                foreach (UserProfile user in m_Users)
                    if (string.Equals(user.id, userID, StringComparison.Ordinal))
                        found.Add(user);
                foreach (UserProfile friend in m_Friends)
                    if (string.Equals(friend.id, userID, StringComparison.Ordinal))
                        found.Add(friend);
            }
            callback(found.ToArray());
        }

        public void ReportProgress(string id, double progress, Action<bool> callback)
        {
            if (!VerifyUser())
                return;
            foreach (Achievement achievement in m_Achievements)
            {
                if (achievement.id == id && achievement.percentCompleted <= progress)
                {
                    if (progress >= 100.0)
                        achievement.SetCompleted(true);
                    achievement.SetHidden(false);
                    achievement.SetLastReportedDate(DateTime.Now);
                    achievement.percentCompleted = progress;
                    if (callback != null)
                        callback(true);
                    return;
                }
            }
            foreach (AchievementDescription description in m_AchievementDescriptions)
            {
                if (description.id == id)
                {
                    m_Achievements.Add(new Achievement(id, progress, progress >= 100.0, false, DateTime.Now));
                    if (callback != null)
                        callback(true);
                    return;
                }
            }
            Debug.LogWarning(kNoAchievement + id);
            if (callback != null)
                callback(false);
        }

        public void LoadAchievementDescriptions(Action<IAchievementDescription[]> callback)
        {
            if (VerifyUser() && callback != null)
                callback(m_AchievementDescriptions.ToArray());
        }

        public void LoadAchievements(Action<IAchievement[]> callback)
        {
            if (VerifyUser() && callback != null)
                callback(m_Achievements.ToArray());
        }

        public IAchievement NewAchievement()
        {
            return new Achievement();
        }

        public void ReportScore(long score, string board, Action<bool> callback)
        {
            if (!VerifyUser())
                return;
            foreach (Leaderboard leaderboard in m_Leaderboards)
            {
                if (leaderboard.id != board)
                    continue;
                List<Score> scores = ScoresOf(leaderboard);
                scores.Add(new Score(board, score, localUser.id, DateTime.Now, score + kScoreSuffix, 0));
                leaderboard.SetScores(scores.ToArray());
                if (callback != null)
                    callback(true);
                return;
            }
            Debug.LogWarning(kNoLeaderboard + board);
            if (callback != null)
                callback(false);
        }

        public void LoadScores(string leaderboardID, Action<IScore[]> callback)
        {
            if (!VerifyUser())
                return;
            foreach (Leaderboard leaderboard in m_Leaderboards)
            {
                if (leaderboard.id != leaderboardID)
                    continue;
                SortLeaderboard(leaderboard);
                if (callback != null)
                    callback(leaderboard.scores);
                return;
            }
            Debug.LogWarning(kNoLeaderboard + leaderboardID);
            if (callback != null)
                callback(new Score[0]);
        }

        public IRankingBoard NewRankingBoard()
        {
            return new Leaderboard();
        }

        public void ShowAchievementsUI()
        {
            Debug.LogError(kNoAchievementsScreen);
        }

        public void ShowLeaderboardUI()
        {
            Debug.LogError(kNoLeaderboardScreen);
        }

        public void Authenticate(ILocalUserProfile user, Action<bool> callback)
        {
            LocalUserProfile local = (LocalUserProfile)user;
            m_DefaultTexture = CreateDummyTexture(32, 32);
            PopulateStaticData();
            local.SetAuthenticated(true);
            local.SetUnderage(false);
            local.SetUserID(kLocalUserID);
            local.SetUserName(kLocalUserName);
            local.SetImage(m_DefaultTexture);
            if (callback != null)
                callback(true);
        }

        public void LoadFriends(ILocalUserProfile user, Action<bool> callback)
        {
            if (!VerifyUser())
                return;
            ((LocalUserProfile)user).SetFriends(m_Friends.ToArray());
            if (callback != null)
                callback(true);
        }

        public void LoadScores(IRankingBoard board, Action<bool> callback)
        {
            if (!VerifyUser())
                return;
            Leaderboard target = (Leaderboard)board;
            foreach (Leaderboard leaderboard in m_Leaderboards)
            {
                if (leaderboard.id != target.id)
                    continue;
                target.SetTitle(leaderboard.title);
                target.SetScores(leaderboard.scores);
                target.SetMaxRange((uint)leaderboard.scores.Length);
            }
            SortLeaderboard(target);
            SetLocalPlayerScore(target);
            if (callback != null)
                callback(true);
        }

        // Every load finishes before it returns, so nothing is ever in
        // progress; without sign-in the check only logs.
        public bool IsBoardLoading(IRankingBoard board)
        {
            VerifyUser();
            return false;
        }

        private bool VerifyUser()
        {
            if (localUser.authenticated)
                return true;
            Debug.LogWarning(kNotSignedIn);
            return false;
        }

        private static List<Score> ScoresOf(Leaderboard board)
        {
            List<Score> scores = new List<Score>();
            foreach (IScore score in board.scores)
                scores.Add((Score)score);
            return scores;
        }

        // Ranks the board's scores by value, highest first; the board's
        // array keeps its order.
        private void SortLeaderboard(Leaderboard board)
        {
            List<Score> scores = ScoresOf(board);
            if (s_SortByValue == null)
                s_SortByValue = (a, b) => b.value.CompareTo(a.value);
            scores.Sort(s_SortByValue);
            for (int i = 0; i < scores.Count; ++i)
                scores[i].SetRank(i + 1);
        }

        private void SetLocalPlayerScore(Leaderboard board)
        {
            foreach (IScore item in board.scores)
            {
                Score score = (Score)item;
                if (score.userID == localUser.id)
                {
                    board.SetLocalUserScore(score);
                    return;
                }
            }
        }

        private void PopulateStaticData()
        {
            m_Friends.Add(new UserProfile("Fredrik", "1001", true, UserPresence.Present, m_DefaultTexture));
            m_Friends.Add(new UserProfile("Maria", "1002", true, UserPresence.Present, m_DefaultTexture));
            m_Friends.Add(new UserProfile("Tomas", "1003", true, UserPresence.Present, m_DefaultTexture));
            m_Users.Add(new UserProfile("Alva", "1004", false, UserPresence.Absent, m_DefaultTexture));
            m_Users.Add(new UserProfile("Bertil", "1005", false, UserPresence.Absent, m_DefaultTexture));
            m_AchievementDescriptions.Add(new AchievementDescription("sample.first", "First Card", m_DefaultTexture,
                "You played your first card.", "Play a card.", false, 10));
            m_AchievementDescriptions.Add(new AchievementDescription("sample.deck", "Full Deck", m_DefaultTexture,
                "You built a full deck.", "Build a full deck.", false, 20));
            m_AchievementDescriptions.Add(new AchievementDescription("sample.win", "First Win", m_DefaultTexture,
                "You won a battle.", "Win a battle.", false, 15));
            Leaderboard board = new Leaderboard();
            board.SetTitle("Sample Board");
            board.id = kSampleBoardID;
            DateTime yesterday = DateTime.Now.AddDays(-1);
            board.SetScores(new IScore[]
            {
                new Score(kSampleBoardID, 300, "1001", yesterday, "300 points", 1),
                new Score(kSampleBoardID, 255, "1002", yesterday, "255 points", 2),
                new Score(kSampleBoardID, 55, "1003", yesterday, "55 points", 3),
                new Score(kSampleBoardID, 10, "1004", yesterday, "10 points", 4),
            });
            m_Leaderboards.Add(board);
        }

        private static Texture2D CreateDummyTexture(int width, int height)
        {
            Texture2D texture = new Texture2D(width, height);
            for (int y = 0; y < height; ++y)
            {
                for (int x = 0; x < width; ++x)
                {
                    Color color = (x & y) > 0 ? Color.white : Color.gray;
                    texture.SetPixel(x, y, color);
                }
            }
            texture.Apply();
            return texture;
        }
    }
}
