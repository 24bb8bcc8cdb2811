using System;
using System.Collections.Generic;
using Dralm.Model;

namespace Dralm
{
    // The platform's account operations; each value's name is its service name.
    public enum AccountOperation
    {
        register = 0, bindDevice = 1, quickLogin = 2, login = 3, changePassword = 4, resetPassword = 5, checkName = 6,
        bindAccount = 7, bindRole = 8, userInfo = 9, refreshSession = 10, fetchPage = 11, deviceAccounts = 12, roleReport = 13
    }

    public interface AccountListener
    {
        void OnRegistered(object state, ServerResultMsg result);
        void OnDeviceBound(object state, ServerResultMsg result);
        void OnLoggedIn(object state, ServerResultMsg result);
        void OnPasswordChanged(object state, ServerResultMsg result);
        void OnPasswordReset(object state, ServerResultMsg result);
        void OnNameChecked(object state, ServerResultMsg result);
        void OnBound(object state, ServerResultMsg result);
        void OnUserInfo(object state, ServerResultMsg result);
        void OnSessionRefreshed(object state, ServerResultMsg result);
        void OnDeviceAccounts(object state, ServerResultMsg result);
        void OnPageFetched(object state, ServerResultMsg result);
        void OnRoleReported(object state, ServerResultMsg result);
    }

    // The account half of the library: the fourteen account operations, and
    // the record of the signed-in user (kept in memory only, never logged).
    public class AccountService
    {
        public const int NameTaken = 90204;
        public const int SignUpRefused = 90102;
        public const string SignUpRefusedMessage = "the user name cannot be registered";
        public const string NotSignedIn = "no user is signed in";
        public const string PasswordMember = "password";
        public const string MailMember = "mail";
        public const string LocaleMember = "lang_";
        public const string PageMarker = "<p id=\"page\">";
        public const string PageTerminator = "</";
        public const string PagePrefix = "page:";
        // The address operation 11 fetches pages from (a deployment setting).
        public static string PageAddress = "";

        public readonly string keyText;
        public UserRecord user;
        readonly AccountListener listener;
        readonly PlatformConfig config;

        public AccountService() { keyText = ""; }

        public AccountService(PlatformConfig configuration, AccountListener accountListener)
        {
            config = configuration;
            listener = accountListener;
            keyText = configuration != null ? configuration.accountKey : "";
        }

        static Dictionary<string, object> Params(params object[] pairs)
        {
            Dictionary<string, object> p = new Dictionary<string, object>();
            for (int i = 0; i + 1 < pairs.Length; i += 2)
                p[(string)pairs[i]] = pairs[i + 1];
            return p;
        }

        public void Call(AccountOperation operation, Dictionary<string, object> parameters, object state, Action<ServerResultMsg> completion)
        {
            AddCommon(parameters, "udid", new DeviceInfoProvider().GetDeviceInfo().udid);
            AddCommon(parameters, "gameName", config.gameName);
            AddCommon(parameters, "clientType", config.ClientTypeName);
            AddCommon(parameters, LocaleMember, config.LocaleName);
            AddCommon(parameters, "releaseChannel", config.ReleaseChannelName);
            new PlatformCall().DoAction(PlatformConfig.serviceAddress, operation.ToString(), parameters,
                                        delegate(ServerResultMsg result) { Deliver(operation, result, state, completion); });
        }

        static void AddCommon(Dictionary<string, object> parameters, string name, object value)
        {
            if (!parameters.ContainsKey(name))
                parameters[name] = value;
        }

        public void Deliver(AccountOperation operation, ServerResultMsg result, object state, Action<ServerResultMsg> completion)
        {
            if (completion == null && listener != null)
                completion = Notification(operation, state);
            if (operation == AccountOperation.quickLogin || operation == AccountOperation.login)
                UpdateUser(result);
            if (completion != null)
                completion(result);
        }

        Action<ServerResultMsg> Notification(AccountOperation operation, object state)
        {
            AccountListener l = listener;
            switch (operation)
            {
            case AccountOperation.register: return r => l.OnRegistered(state, r);
            case AccountOperation.bindDevice: return r => l.OnDeviceBound(state, r);
            case AccountOperation.quickLogin:
            case AccountOperation.login: return r => l.OnLoggedIn(state, r);
            case AccountOperation.changePassword: return r => l.OnPasswordChanged(state, r);
            case AccountOperation.resetPassword: return r => l.OnPasswordReset(state, r);
            case AccountOperation.checkName: return r => l.OnNameChecked(state, r);
            case AccountOperation.bindAccount:
            case AccountOperation.bindRole: return r => l.OnBound(state, r);
            case AccountOperation.userInfo: return r => l.OnUserInfo(state, r);
            case AccountOperation.refreshSession: return r => l.OnSessionRefreshed(state, r);
            case AccountOperation.deviceAccounts: return r => l.OnDeviceAccounts(state, r);
            case AccountOperation.fetchPage: return r => l.OnPageFetched(state, r);
            default: return r => l.OnRoleReported(state, r);
            }
        }

        void UpdateUser(ServerResultMsg result)
        {
            if (result.returnObjs == "null")
                return;
            try
            {
                UserRecord record = UserRecord.FromJson(result.returnObjs);
                if (record != null)
                    user = record;
            }
            catch (Exception)
            {
            }
        }

        internal void BindDevice(string account, string session, object state, Action<ServerResultMsg> completion)
        {
            Call(AccountOperation.bindDevice, Params("account", account, "session", session), state, completion);
        }

        // A device log-in; an answer without a payload is asked once more.
        public void QuickLogin(object state, Action<ServerResultMsg> completion)
        {
            Call(AccountOperation.quickLogin, Params(), state, delegate(ServerResultMsg first) {
                string objects = first.returnObjs;
                if (string.IsNullOrEmpty(objects) || objects == "null")
                    Call(AccountOperation.quickLogin, Params(), state, completion);
                else if (completion != null)
                    completion(first);
                else
                    Deliver(AccountOperation.quickLogin, first, state, null);
            });
        }

        public void QuickLogin(string account, string session, string sign, object state, Action<ServerResultMsg> completion)
        {
            Call(AccountOperation.quickLogin, Params("account", account, "session", session, "sign", sign), state, completion);
        }

        // On "name taken" (90204) the same parameters go again as a registration.
        public void Login(string userName, string password, object state, Action<ServerResultMsg> completion)
        {
            Dictionary<string, object> p = Params("userName", userName, PasswordMember, password);
            Call(AccountOperation.login, p, state, delegate(ServerResultMsg result) {
                if (result.returnCode == NameTaken)
                    Call(AccountOperation.register, Params("userName", userName, PasswordMember, password), state, completion);
                else if (completion != null)
                    completion(result);
                else
                    Deliver(AccountOperation.login, result, state, null);
            });
        }

        public void ChangePassword(string userName, string password, string newPassword, object state, Action<ServerResultMsg> completion)
        {
            Call(AccountOperation.changePassword, Params("userName", userName, PasswordMember, password, "newPassword", newPassword),
                 state, completion);
        }

        public void ResetPassword(string userName, object state, Action<ServerResultMsg> completion)
        {
            Call(AccountOperation.resetPassword, Params("userName", userName), state, completion);
        }

        internal void CheckName(string userName, object state, Action<ServerResultMsg> completion)
        {
            Call(AccountOperation.checkName, Params("userName", userName), state, completion);
        }

        public void Bind(bool withRole, string userName, string password, string gameRoleId, string third, object state,
                         Action<ServerResultMsg> completion)
        {
            if (withRole)
                Call(AccountOperation.bindRole, Params("userName", userName, PasswordMember, password, "gameRoleId", gameRoleId, MailMember, third),
                     state, completion);
            else
                Call(AccountOperation.bindAccount, Params("userName", userName, PasswordMember, password, MailMember, third), state, completion);
        }

        public void GetUserInfo(string userName, object state, Action<ServerResultMsg> completion)
        {
            string name = user != null ? user.userName : userName;
            Call(AccountOperation.userInfo, Params("userName", name), state, completion);
        }

        public void RefreshSession(object state, Action<ServerResultMsg> completion)
        {
            UserRecord signedIn = user;
            if (signedIn == null)
            {
                if (listener != null)
                    listener.OnSessionRefreshed(state, new ServerResultMsg(-1, NotSignedIn, ""));
                return;
            }
            Call(AccountOperation.refreshSession, Params("userName", signedIn.userName, "userId", signedIn.Get(2), "gameRoleId", signedIn.Get(11)),
                 state, completion);
        }

        internal void FetchPage(string page, object state, Action<ServerResultMsg> completion)
        {
            HttpUtil.Get(PageAddress + page, delegate(string text) {
                string value = "";
                int start = text != null ? text.IndexOf(PageMarker, StringComparison.Ordinal) : -1;
                if (start >= 0)
                {
                    start += PageMarker.Length;
                    int end = start + 1 < text.Length ? text.IndexOf(PageTerminator, start + 1, StringComparison.Ordinal) : -1;
                    value = end >= 0 ? text.Substring(start, end - start) : text.Substring(start);
                }
                ServerResultMsg result = value.Length > 0 ? new ServerResultMsg(0, value, PagePrefix + value) : new ServerResultMsg(0, "", "");
                Deliver(AccountOperation.fetchPage, result, state, completion);
            });
        }

        internal void DeviceAccounts(string first, string second, object state, Action<ServerResultMsg> completion)
        {
            Call(AccountOperation.deviceAccounts,
                 Params("udid", new DeviceInfoProvider().GetDeviceInfo().udid, "gameName", config.gameName, "serverId", first, "roleName", second),
                 state, completion);
        }

        internal void ReportRole(string userName, string password, string serverId, string roleId, string roleName, string level,
                               object state, Action<ServerResultMsg> completion)
        {
            Call(AccountOperation.roleReport,
                 Params("gameName", config.gameName, "udid", new DeviceInfoProvider().GetDeviceInfo().udid, "userName", userName,
                        PasswordMember, password, "serverId", serverId, "gameRoleId", roleId, "roleName", roleName, "roleLevel", level),
                 state, completion);
        }

        // Sign-up: a name check, then the registration, then a log-in.
        public void SignUp(string userName, string password, string mail, string phone, string invite, object state,
                           Action<ServerResultMsg> completion)
        {
            Call(AccountOperation.checkName, Params("userName", userName), state, delegate(ServerResultMsg checkedName) {
                if (checkedName.returnCode != NameTaken)
                {
                    checkedName.returnCode = SignUpRefused;
                    checkedName.returnMsg = SignUpRefusedMessage;
                    Deliver(AccountOperation.register, checkedName, state, completion);
                    return;
                }
                Dictionary<string, object> p = Params("userName", userName, PasswordMember, password, MailMember, mail, "phone", phone,
                                                      "invite", invite);
                Call(AccountOperation.register, p, state, delegate(ServerResultMsg registered) {
                    if (registered.returnCode == 0)
                        Call(AccountOperation.login, Params("userName", userName, PasswordMember, password), null, completion);
                    else
                        Deliver(AccountOperation.register, registered, state, completion);
                });
            });
        }

        public void SignUp(string userName, string password, string phone, string invite, object state, Action<ServerResultMsg> completion)
        {
            SignUp(userName, password, "", phone, invite, state, completion);
        }
    }
}
