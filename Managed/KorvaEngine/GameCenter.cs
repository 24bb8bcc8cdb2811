using System;
using System.Runtime.CompilerServices;
using KorvaEngine.SocialPlatforms.Impl;

namespace KorvaEngine.SocialPlatforms.GameCenter
{
    // The device's game-centre service as a social provider. Requests go to
    // the shell; its answers come back on the main thread, at once where the
    // platform answers at once and otherwise one answer per frame, through
    // the static callback methods below, which the shell calls by name. Each
    // operation keeps only its latest pending callback. Every instance
    // shares the static state.
    public class GameCenterPlatform : ISocialProvider
    {
        private const string kNotSignedIn = "The local user is not signed in to the social service.";
        private const string kOutOfRange = "Game centre: a player outside the announced count was ignored.";
        private const string kNotOffered = "Game centre: this player's service offers no {0}; the request is answered as failed.";

        private static Action<bool> s_AuthenticateCallback;
        private static Action<bool> s_FriendsCallback;
        private static Action<bool> s_ProgressCallback;
        private static Action<bool> s_ScoreCallback;
        private static Action<IUserProfile[]> s_UsersCallback;
        private static UserProfile[] s_Friends = new UserProfile[0];
        private static UserProfile[] s_Users = new UserProfile[0];
        private static LocalUserProfile s_LocalUser;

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

        // The shell's service keeps no achievement list, score tables or
        // leaderboard requests: these answer in the refused form, with an
        // error line that says so.
        public void LoadAchievementDescriptions(Action<IAchievementDescription[]> callback)
        {
            if (VerifyAuthentication())
                Debug.LogError(string.Format(kNotOffered, "achievement descriptions"));
            callback(new AchievementDescription[0]);
        }

        public void LoadAchievements(Action<IAchievement[]> callback)
        {
            if (VerifyAuthentication())
                Debug.LogError(string.Format(kNotOffered, "achievement list"));
            callback(new Achievement[0]);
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
            if (VerifyAuthentication())
                Debug.LogError(string.Format(kNotOffered, "score tables"));
            callback(new Score[0]);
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

        public void LoadScores(IRankingBoard board, Action<bool> callback)
        {
            if (VerifyAuthentication())
                Debug.LogError(string.Format(kNotOffered, "leaderboard requests"));
            callback(false);
        }

        public bool IsBoardLoading(IRankingBoard board)
        {
            return false;
        }

        public static void ShowLeaderboardUI(string leaderboardID, TimeScope timeScope)
        {
            Internal_ShowSpecificLeaderboardUI(leaderboardID, (int)timeScope);
        }

        public static void ResetAllAchievements()
        {
            Internal_ResetAllAchievements();
        }

        public static void ShowDefaultAchievementCompletionBanner(bool value)
        {
            Internal_ShowDefaultAchievementBanner(value);
        }

        private bool VerifyAuthentication()
        {
            if (localUser.authenticated)
                return true;
            Debug.LogError(kNotSignedIn);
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
        }

        // ---- Called by the shell, on the main thread ----------------------------

        private static void AuthenticateCallbackWrapper(int result)
        {
            if (s_AuthenticateCallback == null)
                return;
            PopulateLocalUser();
            s_AuthenticateCallback(result == 1);
        }

        private static void FriendsCallbackWrapper(int result)
        {
            if (s_Friends != null && s_LocalUser != null)
                s_LocalUser.SetFriends(s_Friends);
            if (s_FriendsCallback != null)
                s_FriendsCallback(result == 1);
        }

        private static void ClearFriends(int size)
        {
            if (s_Friends == null || s_Friends.Length != size)
                s_Friends = new UserProfile[size];
        }

        private static void SetFriends(string userName, string userID, int isFriend, int index)
        {
            Store(s_Friends, userName, userID, isFriend, index);
        }

        private static void ClearUsers(int size)
        {
            if (s_Users == null || s_Users.Length != size)
                s_Users = new UserProfile[size];
        }

        private static void SetUser(string userName, string userID, int isFriend, int index)
        {
            Store(s_Users, userName, userID, isFriend, index);
        }

        private static void UsersCallbackWrapper()
        {
            if (s_UsersCallback != null)
                s_UsersCallback(s_Users);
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

        private static void Store(UserProfile[] list, string userName, string userID, int isFriend, int index)
        {
            if (index < 0 || index >= list.Length)
            {
                Debug.LogError(kOutOfRange);
                return;
            }
            list[index] = new UserProfile(userName, userID, isFriend == 1);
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
        private static extern void Internal_LoadFriends();
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ReportProgress(string id, double progress);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ReportScore(long score, string category);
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
