using System;

namespace KorvaEngine.SocialPlatforms
{
    // Presence of a user as a provider reports it.
    public enum UserPresence
    {
        Present = 0,
        Away = 1,
        Busy = 2,
        Absent = 3,
    }

    // Whose scores a ranking board asks for.
    public enum PlayerScope
    {
        AllPlayers = 0,
        FriendsOnly = 1,
    }

    // Over which period a ranking board asks for scores.
    public enum TimeScope
    {
        LastDay = 0,
        LastWeek = 1,
        Ever = 2,
    }

    // A run of ranks: ranks count from 1, the top score being rank 1.
    public struct Range
    {
        public int from;
        public int count;

        public Range(int fromValue, int valueCount)
        {
            from = fromValue;
            count = valueCount;
        }
    }

    public interface IUserProfile
    {
        string userName { get; }
        string id { get; }
        bool isFriend { get; }
        UserPresence state { get; }
        Texture2D image { get; }
    }

    public interface ILocalUserProfile : IUserProfile
    {
        void Authenticate(Action<bool> callback);
        void LoadFriends(Action<bool> callback);
        IUserProfile[] friends { get; }
        bool authenticated { get; }
        bool underage { get; }
    }

    public interface IAchievement
    {
        void ReportProgress(Action<bool> callback);
        string id { get; set; }
        double percentCompleted { get; set; }
        bool completed { get; }
        bool hidden { get; }
        DateTime lastReportedDate { get; }
    }

    public interface IAchievementDescription
    {
        string id { get; set; }
        string title { get; }
        Texture2D image { get; }
        string achievedDescription { get; }
        string unachievedDescription { get; }
        bool hidden { get; }
        int points { get; }
    }

    public interface IScore
    {
        void ReportScore(Action<bool> callback);
        string leaderboardID { get; set; }
        long value { get; set; }
        DateTime date { get; }
        string formattedValue { get; }
        string userID { get; }
        int rank { get; }
    }

    public interface IRankingBoard
    {
        void SetUserIdFilter(string[] userIDs);
        void LoadScores(Action<bool> callback);
        bool loading { get; }
        string id { get; set; }
        PlayerScope userScope { get; set; }
        Range range { get; set; }
        TimeScope timeScope { get; set; }
        IScore localUserScore { get; }
        uint maxRange { get; }
        IScore[] scores { get; }
        string title { get; }
    }

    // One social or game-centre service. Every request reports through its
    // callback, also where the provider answers at once.
    public interface ISocialProvider
    {
        ILocalUserProfile localUser { get; }
        void LoadUsers(string[] userIDs, Action<IUserProfile[]> callback);
        void ReportProgress(string achievementID, double progress, Action<bool> callback);
        void LoadAchievementDescriptions(Action<IAchievementDescription[]> callback);
        void LoadAchievements(Action<IAchievement[]> callback);
        IAchievement NewAchievement();
        void ReportScore(long score, string board, Action<bool> callback);
        void LoadScores(string leaderboardID, Action<IScore[]> callback);
        IRankingBoard NewRankingBoard();
        void ShowAchievementsUI();
        void ShowLeaderboardUI();
        void Authenticate(ILocalUserProfile user, Action<bool> callback);
        void LoadFriends(ILocalUserProfile user, Action<bool> callback);
        void LoadScores(IRankingBoard board, Action<bool> callback);
        bool IsBoardLoading(IRankingBoard board);
    }

    // Holds the provider every record and the static front talk to; on this
    // platform a game-centre provider unless a script installs another.
    public static class ActiveSocialProvider
    {
        private static ISocialProvider s_Active;

        public static ISocialProvider Instance
        {
            get
            {
                if (s_Active == null)
                    s_Active = SelectSocialPlatform();
                return s_Active;
            }
            set { s_Active = value; }
        }

        public static ISocialProvider SelectSocialPlatform()
        {
            return new GameCenter.GameCenterPlatform();
        }
    }

    // The scripts' front: every member goes to the active provider, read
    // afresh at each call.
    public static class SocialServices
    {
        public static ISocialProvider Active
        {
            get { return ActiveSocialProvider.Instance; }
            set { ActiveSocialProvider.Instance = value; }
        }

        public static ILocalUserProfile localUser
        {
            get { return Active.localUser; }
        }

        public static void LoadUsers(string[] userIDs, Action<IUserProfile[]> callback)
        {
            Active.LoadUsers(userIDs, callback);
        }

        public static void ReportProgress(string achievementID, double progress, Action<bool> callback)
        {
            Active.ReportProgress(achievementID, progress, callback);
        }

        public static void LoadAchievementDescriptions(Action<IAchievementDescription[]> callback)
        {
            Active.LoadAchievementDescriptions(callback);
        }

        public static void LoadAchievements(Action<IAchievement[]> callback)
        {
            Active.LoadAchievements(callback);
        }

        public static void ReportScore(long score, string board, Action<bool> callback)
        {
            Active.ReportScore(score, board, callback);
        }

        public static void LoadScores(string leaderboardID, Action<IScore[]> callback)
        {
            Active.LoadScores(leaderboardID, callback);
        }

        public static IRankingBoard CreateLeaderboard()
        {
            return Active.NewRankingBoard();
        }

        public static IAchievement CreateAchievement()
        {
            return Active.NewAchievement();
        }

        public static void ShowAchievementsUI()
        {
            Active.ShowAchievementsUI();
        }

        public static void ShowLeaderboardUI()
        {
            Active.ShowLeaderboardUI();
        }
    }
}

namespace KorvaEngine.SocialPlatforms.Impl
{
    // Fixed texts of the records; the game-centre provider compares the
    // local user's id with DefaultUserID to tell whether it was filled.
    internal static class SocialTexts
    {
        public const string DefaultUserName = "Unnamed";
        public const string DefaultUserID = "0";
        public const string DefaultAchievementID = "unknown";
        public const string DefaultScoreBoard = "unknownBoard";
        public const string DefaultLeaderboard = "unknownLeaderboard";
        public const string Separator = " - ";
    }

    public class UserProfile : IUserProfile
    {
        protected string m_UserName;
        protected string m_ID;
        protected bool m_IsFriend;
        protected UserPresence m_State;
        protected Texture2D m_Image;

        public UserProfile()
        {
            m_UserName = SocialTexts.DefaultUserName;
            m_ID = SocialTexts.DefaultUserID;
            m_IsFriend = false;
            m_State = UserPresence.Absent;
            m_Image = new Texture2D(32, 32);
        }

        public UserProfile(string name, string id, bool friend)
            : this(name, id, friend, UserPresence.Absent, new Texture2D(0, 0))
        {
        }

        public UserProfile(string name, string id, bool friend, UserPresence state, Texture2D image)
        {
            m_UserName = name;
            m_ID = id;
            m_IsFriend = friend;
            m_State = state;
            m_Image = image;
        }

        public override string ToString()
        {
            return id + SocialTexts.Separator + userName + SocialTexts.Separator + isFriend + SocialTexts.Separator + state;
        }

        public void SetUserName(string name) { m_UserName = name; }
        public void SetUserID(string id) { m_ID = id; }
        public void SetImage(Texture2D image) { m_Image = image; }
        public void SetIsFriend(bool value) { m_IsFriend = value; }
        public void SetState(UserPresence state) { m_State = state; }

        public string userName { get { return m_UserName; } }
        public string id { get { return m_ID; } }
        public bool isFriend { get { return m_IsFriend; } }
        public UserPresence state { get { return m_State; } }
        public Texture2D image { get { return m_Image; } }
    }

    public class LocalUserProfile : UserProfile, ILocalUserProfile
    {
        private IUserProfile[] m_Friends;
        private bool m_Authenticated;
        private bool m_Underage;

        public LocalUserProfile()
        {
            m_Friends = new UserProfile[0];
            m_Authenticated = false;
            m_Underage = false;
        }

        public void Authenticate(Action<bool> callback)
        {
            ActiveSocialProvider.Instance.Authenticate(this, callback);
        }

        public void LoadFriends(Action<bool> callback)
        {
            ActiveSocialProvider.Instance.LoadFriends(this, callback);
        }

        public void SetAuthenticated(bool value) { m_Authenticated = value; }
        public void SetUnderage(bool value) { m_Underage = value; }
        public void SetFriends(IUserProfile[] friends) { m_Friends = friends; }

        public IUserProfile[] friends { get { return m_Friends; } }
        public bool authenticated { get { return m_Authenticated; } }
        public bool underage { get { return m_Underage; } }
    }

    public class Achievement : IAchievement
    {
        private bool m_Completed;
        private bool m_Hidden;
        private DateTime m_LastReportedDate;

        public Achievement(string id, double percentCompleted, bool completed, bool hidden, DateTime lastReportedDate)
        {
            this.id = id;
            this.percentCompleted = percentCompleted;
            m_Completed = completed;
            m_Hidden = hidden;
            m_LastReportedDate = lastReportedDate;
        }

        public Achievement(string id, double percent)
        {
            this.id = id;
            percentCompleted = percent;
            m_Completed = false;
            m_Hidden = false;
            m_LastReportedDate = DateTime.MinValue;
        }

        public Achievement() : this(SocialTexts.DefaultAchievementID, 0.0)
        {
        }

        public override string ToString()
        {
            return id + SocialTexts.Separator + percentCompleted + SocialTexts.Separator + completed + SocialTexts.Separator +
                hidden + SocialTexts.Separator + lastReportedDate;
        }

        public void ReportProgress(Action<bool> callback)
        {
            ActiveSocialProvider.Instance.ReportProgress(id, percentCompleted, callback);
        }

        public void SetCompleted(bool value) { m_Completed = value; }
        public void SetHidden(bool value) { m_Hidden = value; }
        public void SetLastReportedDate(DateTime date) { m_LastReportedDate = date; }

        public string id { get; set; }
        public double percentCompleted { get; set; }
        public bool completed { get { return m_Completed; } }
        public bool hidden { get { return m_Hidden; } }
        public DateTime lastReportedDate { get { return m_LastReportedDate; } }
    }

    public class AchievementDescription : IAchievementDescription
    {
        private string m_Title;
        private Texture2D m_Image;
        private string m_AchievedDescription;
        private string m_UnachievedDescription;
        private bool m_Hidden;
        private int m_Points;

        public AchievementDescription(string id, string title, Texture2D image, string achievedDescription,
            string unachievedDescription, bool hidden, int points)
        {
            this.id = id;
            m_Title = title;
            m_Image = image;
            m_AchievedDescription = achievedDescription;
            m_UnachievedDescription = unachievedDescription;
            m_Hidden = hidden;
            m_Points = points;
        }

        public override string ToString()
        {
            return id + SocialTexts.Separator + title + SocialTexts.Separator + achievedDescription + SocialTexts.Separator +
                unachievedDescription + SocialTexts.Separator + points + SocialTexts.Separator + hidden;
        }

        public void SetImage(Texture2D image) { m_Image = image; }

        public string id { get; set; }
        public string title { get { return m_Title; } }
        public Texture2D image { get { return m_Image; } }
        public string achievedDescription { get { return m_AchievedDescription; } }
        public string unachievedDescription { get { return m_UnachievedDescription; } }
        public bool hidden { get { return m_Hidden; } }
        public int points { get { return m_Points; } }
    }

    public class Score : IScore
    {
        private DateTime m_Date;
        private string m_FormattedValue;
        private string m_UserID;
        private int m_Rank;

        public Score() : this(SocialTexts.DefaultScoreBoard, -1)
        {
        }

        public Score(string leaderboardID, long value)
            : this(leaderboardID, value, SocialTexts.DefaultUserID, DateTime.Now, "", -1)
        {
        }

        public Score(string leaderboardID, long value, string userID, DateTime date, string formattedValue, int rank)
        {
            this.leaderboardID = leaderboardID;
            this.value = value;
            m_UserID = userID;
            m_Date = date;
            m_FormattedValue = formattedValue;
            m_Rank = rank;
        }

        public override string ToString()
        {
            return "Rank: '" + m_Rank + "' Value: '" + value + "' Board: '" + leaderboardID + "' User: '" + m_UserID +
                "' Date: '" + m_Date + "'";
        }

        public void ReportScore(Action<bool> callback)
        {
            ActiveSocialProvider.Instance.ReportScore(value, leaderboardID, callback);
        }

        public void SetDate(DateTime date) { m_Date = date; }
        public void SetFormattedValue(string value) { m_FormattedValue = value; }
        public void SetUserID(string userID) { m_UserID = userID; }
        public void SetRank(int rank) { m_Rank = rank; }

        public string leaderboardID { get; set; }
        public long value { get; set; }
        public DateTime date { get { return m_Date; } }
        public string formattedValue { get { return m_FormattedValue; } }
        public string userID { get { return m_UserID; } }
        public int rank { get { return m_Rank; } }
    }

    public class Leaderboard : IRankingBoard
    {
        private bool m_Loading;
        private IScore m_LocalUserScore;
        private uint m_MaxRange;
        private IScore[] m_Scores;
        private string m_Title;
        private string[] m_UserIDs;

        public Leaderboard()
        {
            id = SocialTexts.DefaultLeaderboard;
            range = new Range(1, 10);
            userScope = PlayerScope.AllPlayers;
            timeScope = TimeScope.Ever;
            m_Loading = false;
            m_LocalUserScore = new Score(SocialTexts.DefaultLeaderboard, 0);
            m_MaxRange = 0;
            m_Scores = new Score[0];
            m_Title = SocialTexts.DefaultLeaderboard;
            m_UserIDs = new string[0];
        }

        public void SetUserIdFilter(string[] userIDs)
        {
            m_UserIDs = userIDs;
        }

        public override string ToString()
        {
            return "ID: '" + id + "' Title: '" + m_Title + "' Loading: '" + m_Loading + "' Range: [" + range.from + "," +
                range.count + "] MaxRange: '" + m_MaxRange + "' Scores: '" + m_Scores.Length + "' UserScope: '" +
                userScope + "' TimeScope: '" + timeScope + "' UserFilter: '" + m_UserIDs.Length + "'";
        }

        public void LoadScores(Action<bool> callback)
        {
            ActiveSocialProvider.Instance.LoadScores(this, callback);
        }

        public void SetLocalUserScore(IScore score) { m_LocalUserScore = score; }
        public void SetMaxRange(uint maxRange) { m_MaxRange = maxRange; }
        public void SetScores(IScore[] scores) { m_Scores = scores; }
        public void SetTitle(string title) { m_Title = title; }
        public string[] GetUserFilter() { return m_UserIDs; }

        // Asks the active provider every time; the stored flag only shows in
        // the text form.
        public bool loading { get { return ActiveSocialProvider.Instance.IsBoardLoading(this); } }
        public string id { get; set; }
        public PlayerScope userScope { get; set; }
        public Range range { get; set; }
        public TimeScope timeScope { get; set; }
        public IScore localUserScore { get { return m_LocalUserScore; } }
        public uint maxRange { get { return m_MaxRange; } }
        public IScore[] scores { get { return m_Scores; } }
        public string title { get { return m_Title; } }
    }
}
