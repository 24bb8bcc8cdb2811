using System;
using System.Runtime.CompilerServices;

namespace KorvaEngine.SocialPlatforms.GameCenter
{
    // The device's game-centre service for scripts. Requests go to the
    // shell; its answers come back on the main thread, at once where the
    // platform answers at once and otherwise one answer per frame, through
    // the static callback methods below, which the shell calls by name. Each
    // operation keeps only its latest pending callback.
    public class GameCenterPlatform
    {
        private static Action<bool> s_AuthenticateCallback;
        private static Action<bool> s_FriendsCallback;
        private static Action<bool> s_ProgressCallback;
        private static Action<bool> s_ScoreCallback;
        private static Action<GameCenterPlayerInfo[]> s_UsersCallback;
        private static GameCenterPlayerInfo[] s_Friends = new GameCenterPlayerInfo[0];
        private static GameCenterPlayerInfo[] s_Users = new GameCenterPlayerInfo[0];

        public bool authenticated { get { return Internal_Authenticated(); } }
        public string userName { get { return Internal_UserName(); } }
        public string userID { get { return Internal_UserID(); } }
        public bool underage { get { return Internal_Underage(); } }
        public GameCenterPlayerInfo[] friends { get { return s_Friends; } }

        public void Authenticate(Action<bool> callback)
        {
            s_AuthenticateCallback = callback;
            Internal_Authenticate();
        }

        public void LoadFriends(Action<bool> callback)
        {
            s_FriendsCallback = callback;
            Internal_LoadFriends();
        }

        public void LoadUsers(string[] userIDs, Action<GameCenterPlayerInfo[]> callback)
        {
            if (!authenticated)
            {
                callback(new GameCenterPlayerInfo[0]);
                return;
            }
            s_UsersCallback = callback;
            Internal_LoadUsers(userIDs);
        }

        public void ReportProgress(string id, double progress, Action<bool> callback)
        {
            if (!authenticated)
            {
                callback(false);
                return;
            }
            s_ProgressCallback = callback;
            Internal_ReportProgress(id, progress);
        }

        public void ReportScore(long score, string board, Action<bool> callback)
        {
            if (!authenticated)
            {
                callback(false);
                return;
            }
            s_ScoreCallback = callback;
            Internal_ReportScore(score, board);
        }

        public void ShowAchievementsUI()
        {
            Internal_ShowAchievementsUI();
        }

        public void ShowLeaderboardUI()
        {
            Internal_ShowLeaderboardUI();
        }

        public static void ShowLeaderboardUI(string leaderboardID, int timeScope)
        {
            Internal_ShowSpecificLeaderboardUI(leaderboardID, timeScope);
        }

        public static void ResetAllAchievements()
        {
            Internal_ResetAllAchievements();
        }

        public static void ShowDefaultAchievementCompletionBanner(bool value)
        {
            Internal_ShowDefaultAchievementBanner(value);
        }

        // ---- Called by the shell, on the main thread ----------------------------

        private static void AuthenticateCallbackWrapper(int result)
        {
            if (s_AuthenticateCallback != null)
                s_AuthenticateCallback(result == 1);
        }

        private static void FriendsCallbackWrapper(int result)
        {
            if (s_FriendsCallback != null)
                s_FriendsCallback(result == 1);
        }

        private static void ClearFriends(int size)
        {
            s_Friends = new GameCenterPlayerInfo[size];
        }

        private static void SetFriends(string userName, string userID, int isFriend, int index)
        {
            Store(s_Friends, userName, userID, isFriend, index);
        }

        private static void ClearUsers(int size)
        {
            s_Users = new GameCenterPlayerInfo[size];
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

        private static void Store(GameCenterPlayerInfo[] list, string userName, string userID, int isFriend, int index)
        {
            if (index < 0 || index >= list.Length)
            {
                Debug.Log("Game centre: a player outside the announced count was ignored.");
                return;
            }
            list[index] = new GameCenterPlayerInfo(userName, userID, isFriend == 1);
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

    // One player as the game-centre service describes it.
    public sealed class GameCenterPlayerInfo
    {
        public readonly string userName;
        public readonly string userID;
        public readonly bool isFriend;

        public GameCenterPlayerInfo(string userName, string userID, bool isFriend)
        {
            this.userName = userName;
            this.userID = userID;
            this.isFriend = isFriend;
        }
    }
}
