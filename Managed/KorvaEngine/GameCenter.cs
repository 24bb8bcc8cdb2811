using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using KorvaEngine.SocialPlatforms.Impl;

namespace KorvaEngine.SocialPlatforms.GameCenter
{
    // The records the native side fills field by field (looked up by name)
    // and hands to the callbacks below.
    [StructLayout(LayoutKind.Sequential)]
    internal struct GcUserProfileData
    {
        public string userName;
        public string userID;
        public int isFriend;
        public Texture2D image;

        public UserProfile ToUserProfile()
        {
            return new UserProfile(userName, userID, isFriend == 1, UserPresence.Absent, image);
        }

        public void AddToArray(ref UserProfile[] array, int index)
        {
            if (array != null && index >= 0 && index < array.Length)
                array[index] = ToUserProfile();
            else
                Debug.Log(GameCenterPlatform.kOutOfRange);
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct GcAchievementDescriptionData
    {
        public string identifier;
        public string title;
        public Texture2D image;
        public string achievedDescription;
        public string unachievedDescription;
        public int hidden;
        public int points;

        public AchievementDescription ToAchievementDescription()
        {
            return new AchievementDescription(identifier, title, image, achievedDescription, unachievedDescription,
                hidden != 0, points);
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct GcAchievementData
    {
        public string identifier;
        public double percentCompleted;
        public int completed;
        public int hidden;
        public int lastReportedDate;

        public Achievement ToAchievement()
        {
            return new Achievement(identifier, percentCompleted, completed != 0, hidden != 0,
                GameCenterPlatform.FromUnixSeconds(lastReportedDate));
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct GcScoreData
    {
        public string category;
        public int valueLow;
        public int valueHigh;
        public int date;
        public string formattedValue;
        public string playerID;
        public int rank;

        public Score ToScore()
        {
            long value = ((long)valueHigh << 32) + (long)(uint)valueLow;
            return new Score(category, value, playerID, GameCenterPlatform.FromUnixSeconds(date), formattedValue, rank);
        }

        public static Score[] ToScores(GcScoreData[] records)
        {
            Score[] scores = new Score[records == null ? 0 : records.Length];
            for (int i = 0; i < scores.Length; ++i)
                scores[i] = records[i].ToScore();
            return scores;
        }
    }

    // One leaderboard request of the platform: the native request's handle
    // and the board that receives its scores. The native side calls the
    // setters by name when the network answers. The handle is the first
    // field, where the native side looks for it.
    [StructLayout(LayoutKind.Sequential)]
    public class GcLeaderboard
    {
        private IntPtr m_InternalLeaderboard;
        private Leaderboard m_GenericLeaderboard;

        internal GcLeaderboard(Leaderboard board)
        {
            m_GenericLeaderboard = board;
        }

        ~GcLeaderboard()
        {
            Dispose();
        }

        internal bool Contains(Leaderboard board)
        {
            return ReferenceEquals(m_GenericLeaderboard, board);
        }

        internal void SetScores(GcScoreData[] scoreDatas)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetScores(GcScoreData.ToScores(scoreDatas));
        }

        internal void SetLocalScore(GcScoreData scoreData)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetLocalUserScore(scoreData.ToScore());
        }

        internal void SetMaxRange(uint maxRange)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetMaxRange(maxRange);
        }

        internal void SetTitle(string title)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetTitle(title);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_LoadScores(string category, int from, int count, int playerScope, int timeScope);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_LoadScoresWithUsers(string category, int timeScope, string[] userIDs);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern bool Loading();
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Dispose();
    }

    // The device's game-centre service as a social provider. Requests go to
    // the shell; its answers come back on the main thread, at once where the
    // platform answers at once and otherwise one answer per frame, through
    // the static callback methods below, which the shell calls by name. Each
    // operation keeps only its latest pending callback. Every instance
    // shares the static state.
    public class GameCenterPlatform : ISocialProvider
    {
        private const string kNotSignedIn = "The local user is not signed in to the social service.";
        internal const string kOutOfRange = "Game centre: a record outside the announced count was ignored.";
        private const string kNoDescriptions = "Game centre: the service answered with no achievement descriptions.";
        private const string kNoAchievements = "Game centre: the service answered with no achievements.";

        private static Action<bool> s_AuthenticateCallback;
        private static Action<bool> s_FriendsCallback;
        private static Action<IAchievementDescription[]> s_AchievementDescriptionLoaderCallback;
        private static Action<IAchievement[]> s_AchievementLoaderCallback;
        private static Action<bool> s_ProgressCallback;
        private static Action<bool> s_ScoreCallback;
        private static Action<IScore[]> s_ScoreLoaderCallback;
        private static Action<bool> s_LeaderboardCallback;
        private static Action<IUserProfile[]> s_UsersCallback;
        private static AchievementDescription[] s_AchievementDescriptions;
        private static UserProfile[] s_Friends;
        private static UserProfile[] s_Users;
        private static Action<bool> s_ResetAchievements;
        private static LocalUserProfile s_LocalUser;
        private static List<GcLeaderboard> m_GcBoards;

        static GameCenterPlatform()
        {
            s_AchievementDescriptions = new AchievementDescription[0];
            s_Friends = new UserProfile[0];
            s_Users = new UserProfile[0];
            m_GcBoards = new List<GcLeaderboard>();
        }

        internal static DateTime FromUnixSeconds(int seconds)
        {
            return new DateTime(1970, 1, 1, 0, 0, 0, 0, DateTimeKind.Unspecified).AddSeconds((double)seconds);
        }

        public ILocalUserProfile localUser
        {
            get
            {
                if (s_LocalUser == null)
                    s_LocalUser = new LocalUserProfile();
                if (Internal_Authenticated() && s_LocalUser.id == SocialTexts.DefaultUserID)
                    PopulateLocalUser();
                return s_LocalUser;
            }
        }

        public void LoadUsers(string[] userIDs, Action<IUserProfile[]> callback)
        {
            if (!VerifyAuthentication())
            {
                callback(new UserProfile[0]);
                return;
            }
            s_UsersCallback = callback;
            Internal_LoadUsers(userIDs);
        }

        public void ReportProgress(string id, double progress, Action<bool> callback)
        {
            if (!VerifyAuthentication())
            {
                callback(false);
                return;
            }
            s_ProgressCallback = callback;
            Internal_ReportProgress(id, progress);
        }

        public void LoadAchievementDescriptions(Action<IAchievementDescription[]> callback)
        {
            if (!VerifyAuthentication())
            {
                callback(new AchievementDescription[0]);
                return;
            }
            s_AchievementDescriptionLoaderCallback = callback;
            Internal_LoadAchievementDescriptions();
        }

        public void LoadAchievements(Action<IAchievement[]> callback)
        {
            if (!VerifyAuthentication())
            {
                callback(new Achievement[0]);
                return;
            }
            s_AchievementLoaderCallback = callback;
            Internal_LoadAchievements();
        }

        public IAchievement NewAchievement()
        {
            return new Achievement();
        }

        public void ReportScore(long score, string board, Action<bool> callback)
        {
            if (!VerifyAuthentication())
            {
                callback(false);
                return;
            }
            s_ScoreCallback = callback;
            Internal_ReportScore(score, board);
        }

        public void LoadScores(string leaderboardID, Action<IScore[]> callback)
        {
            if (!VerifyAuthentication())
            {
                callback(new Score[0]);
                return;
            }
            s_ScoreLoaderCallback = callback;
            Internal_LoadScores(leaderboardID);
        }

        public IRankingBoard NewRankingBoard()
        {
            return new Leaderboard();
        }

        public void ShowAchievementsUI()
        {
            Internal_ShowAchievementsUI();
        }

        public void ShowLeaderboardUI()
        {
            Internal_ShowLeaderboardUI();
        }

        // The user argument is not used: the shared local user is filled.
        public void Authenticate(ILocalUserProfile user, Action<bool> callback)
        {
            s_AuthenticateCallback = callback;
            Internal_Authenticate();
        }

        public void LoadFriends(ILocalUserProfile user, Action<bool> callback)
        {
            s_FriendsCallback = callback;
            Internal_LoadFriends();
        }

        // Each request gets its own native request object, kept for the
        // life of the process; the board's settings are read now.
        public void LoadScores(IRankingBoard board, Action<bool> callback)
        {
            if (!VerifyAuthentication())
            {
                callback(false);
                return;
            }
            s_LeaderboardCallback = callback;
            Leaderboard genericBoard = (Leaderboard)board;
            GcLeaderboard request = new GcLeaderboard(genericBoard);
            m_GcBoards.Add(request);
            string[] filter = genericBoard.GetUserFilter();
            if (filter != null && filter.Length > 0)
                request.Internal_LoadScoresWithUsers(board.id, (int)board.timeScope, filter);
            else
                request.Internal_LoadScores(board.id, board.range.from, board.range.count, (int)board.userScope,
                    (int)board.timeScope);
        }

        public bool IsBoardLoading(IRankingBoard board)
        {
            if (!VerifyAuthentication())
                return false;
            foreach (GcLeaderboard request in m_GcBoards)
            {
                if (request.Contains((Leaderboard)board))
                    return request.Loading();
            }
            return false;
        }

        public static void ResetAllAchievements(Action<bool> callback)
        {
            s_ResetAchievements = callback;
            Internal_ResetAllAchievements();
        }

        public static void ShowDefaultAchievementCompletionBanner(bool value)
        {
            Internal_ShowDefaultAchievementBanner(value);
        }

        public static void ShowLeaderboardUI(string leaderboardID, TimeScope timeScope)
        {
            Internal_ShowSpecificLeaderboardUI(leaderboardID, (int)timeScope);
        }

        private bool VerifyAuthentication()
        {
            if (localUser.authenticated)
                return true;
            Debug.Log(kNotSignedIn);
            return false;
        }

        private static void PopulateLocalUser()
        {
            if (s_LocalUser == null)
                s_LocalUser = new LocalUserProfile();
            s_LocalUser.SetAuthenticated(Internal_Authenticated());
            s_LocalUser.SetUserName(Internal_UserName());
            s_LocalUser.SetUserID(Internal_UserID());
            s_LocalUser.SetUnderage(Internal_Underage());
            s_LocalUser.SetImage(Internal_UserImage());
        }

        private static void SetImage(UserProfile[] list, Texture2D texture, int index)
        {
            if (list != null && index >= 0 && index < list.Length && list[index] != null)
                list[index].SetImage(texture);
            else
                Debug.Log(kOutOfRange);
        }

        // ---- Called by the shell, on the main thread ----------------------------

        private static void AuthenticateCallbackWrapper(int result)
        {
            if (s_AuthenticateCallback == null)
                return;
            PopulateLocalUser();
            s_AuthenticateCallback(result == 1);
        }

        private static void ClearFriends(int size)
        {
            if (s_Friends == null || s_Friends.Length != size)
                s_Friends = new UserProfile[size];
        }

        private static void SetFriends(GcUserProfileData data, int index)
        {
            data.AddToArray(ref s_Friends, index);
        }

        private static void SetFriendImage(Texture2D texture, int index)
        {
            SetImage(s_Friends, texture, index);
        }

        private static void TriggerFriendsCallbackWrapper(int result)
        {
            if (s_Friends != null)
            {
                if (s_LocalUser == null)
                    s_LocalUser = new LocalUserProfile();
                s_LocalUser.SetFriends(s_Friends);
            }
            if (s_FriendsCallback != null)
                s_FriendsCallback(result == 1);
        }

        private static void FriendsCallbackWrapper(int result)
        {
            if (s_FriendsCallback != null)
                s_FriendsCallback(result == 1);
        }

        private static void ClearUsers(int size)
        {
            if (s_Users == null || s_Users.Length != size)
                s_Users = new UserProfile[size];
        }

        private static void SetUser(GcUserProfileData data, int index)
        {
            data.AddToArray(ref s_Users, index);
        }

        private static void SetUserImage(Texture2D texture, int index)
        {
            SetImage(s_Users, texture, index);
        }

        private static void TriggerUsersCallbackWrapper()
        {
            if (s_UsersCallback != null)
                s_UsersCallback(s_Users);
        }

        private static void ClearAchievementDescriptions(int size)
        {
            if (s_AchievementDescriptions == null || s_AchievementDescriptions.Length != size)
                s_AchievementDescriptions = new AchievementDescription[size];
        }

        private static void SetAchievementDescription(GcAchievementDescriptionData data, int index)
        {
            s_AchievementDescriptions[index] = data.ToAchievementDescription();
        }

        private static void SetAchievementDescriptionImage(Texture2D texture, int index)
        {
            if (s_AchievementDescriptions == null || index < 0 || index >= s_AchievementDescriptions.Length ||
                s_AchievementDescriptions[index] == null)
            {
                Debug.Log(kOutOfRange);
                return;
            }
            s_AchievementDescriptions[index].SetImage(texture);
        }

        private static void TriggerAchievementDescriptionCallback()
        {
            if (s_AchievementDescriptionLoaderCallback == null || s_AchievementDescriptions == null)
                return;
            if (s_AchievementDescriptions.Length == 0)
                Debug.Log(kNoDescriptions);
            s_AchievementDescriptionLoaderCallback(s_AchievementDescriptions);
        }

        private static void AchievementCallbackWrapper(GcAchievementData[] result)
        {
            if (s_AchievementLoaderCallback == null)
                return;
            if (result == null || result.Length == 0)
                Debug.Log(kNoAchievements);
            Achievement[] achievements = new Achievement[result == null ? 0 : result.Length];
            for (int i = 0; i < achievements.Length; ++i)
                achievements[i] = result[i].ToAchievement();
            s_AchievementLoaderCallback(achievements);
        }

        private static void ProgressCallbackWrapper(bool success)
        {
            if (s_ProgressCallback != null)
                s_ProgressCallback(success);
        }

        private static void ScoreCallbackWrapper(bool success)
        {
            if (s_ScoreCallback != null)
                s_ScoreCallback(success);
        }

        private static void ScoreLoaderCallbackWrapper(GcScoreData[] result)
        {
            if (s_ScoreLoaderCallback != null)
                s_ScoreLoaderCallback(GcScoreData.ToScores(result));
        }

        private static void LeaderboardCallbackWrapper(bool success)
        {
            if (s_LeaderboardCallback != null)
                s_LeaderboardCallback(success);
        }

        private static void TriggerResetAchievementCallback(bool result)
        {
            if (s_ResetAchievements != null)
                s_ResetAchievements(result);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Authenticate();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool Internal_Authenticated();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern string Internal_UserName();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern string Internal_UserID();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool Internal_Underage();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Texture2D Internal_UserImage();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_LoadFriends();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_LoadAchievementDescriptions();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_LoadAchievements();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ReportProgress(string id, double progress);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ReportScore(long score, string category);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_LoadScores(string category);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ShowAchievementsUI();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ShowLeaderboardUI();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_LoadUsers(string[] userIds);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ResetAllAchievements();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ShowDefaultAchievementBanner(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ShowSpecificLeaderboardUI(string leaderboardID, int timeScope);
    }
}
