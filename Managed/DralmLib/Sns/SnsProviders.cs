using System;
using System.Collections.Generic;
using System.Security.Cryptography;
using System.Text;

namespace Dralm.Plugin.SNS
{
    public enum ResultCode { Success = 0, NetworkError = 1, NoAnswer = 2, NetworkRefusal = 3, Failure = 4 }

    public enum SnsKind { Code = 0, Token = 1, TokenQuery = 2, CodeQuiet = 3, TokenUid = 4 }

    public delegate void SnsCallback(ResultCode code, string text);

    // Signs the player in to a social network through its OAuth 2.0
    // authorisation page, keeps the access token in memory (never logged,
    // never stored), posts texts and reads the profile. Every sign-in carries
    // a fresh random state: a redirect is taken only when it returns that
    // state, and a code is exchanged only once, for the sign-in that asked
    // for it.
    public abstract class SnsProvider
    {
        public const string AuthorisePath = "/oauth/authorize";
        public const string TokenPath = "/oauth/token";
        public const string CheckPath = "/oauth/check";
        public const string ProfilePath = "/api/profile";
        public const string SharePath = "/api/share";
        public const string TokenMember = "access_token";
        public const string LifetimeMember = "expires_in";
        public const string UserIdMember = "uid";
        public const string StateMember = "state";
        public const string CodeMarker = "code=";
        public const string CancelMarker = "error=access_denied";
        public const string ErrorMarker = "error=";
        public const string TextMember = "text";
        public const string PostMethod = "post";

        public string token;
        public string expiry;
        public string userId;
        public string name;
        public string appKey;
        public string appSecret;
        public string redirectAddress;
        public string authorisationAddress;
        public SnsCallback loginCallback;
        public string redirectPrefix;
        // The network's base address (a setting of the caller).
        public string networkAddress = "";
        string pendingState;
        readonly object stateLock = new object();

        public abstract SnsKind Kind { get; }
        protected abstract bool CodeGrant { get; }

        public virtual void SendRequest(string address, string method, Dictionary<string, string> parameters, Action<string> onText)
        {
            // Names and values are form-encoded, so a text holding "&" or "="
            // cannot add members of its own to the request.
            StringBuilder text = new StringBuilder();
            if (parameters != null)
                foreach (KeyValuePair<string, string> pair in parameters)
                    text.Append(Uri.EscapeDataString(pair.Key)).Append('=').Append(Uri.EscapeDataString(pair.Value ?? "")).Append('&');
            Dralm.HttpCompletion done = delegate(string answer) { if (onText != null) onText(answer); };
            if (string.Equals((method ?? "").ToLowerInvariant(), PostMethod, StringComparison.Ordinal))
            {
                Dralm.HttpUtil.Post(address, text.ToString(), done);
                return;
            }
            string target = Uri.EscapeUriString(address + (address.IndexOf('?') >= 0 ? "&" : "?")) + text;
            Dralm.HttpUtil.Get(target, done);
        }

        public virtual void FinishLogin()
        {
            PlatformMessageReceiver receiver = PlatformMessageReceiver.Existing;
            // A plain reference test: unsubscribing needs no engine object alive.
            if ((object)receiver != null)
                receiver.textAction -= HandleRedirect;
            SnsCallback callback = loginCallback;
            if (token != null)
            {
                PlatformLog.Text("DralmLib: " + name + " sign-in finished");
                if (callback != null)
                    callback(ResultCode.Success, token);
            }
            else
            {
                PlatformLog.Text("DralmLib: " + name + " sign-in did not finish");
                if (callback != null)
                    callback(ResultCode.Failure, "");
            }
        }

        // Takes the pending state when the redirect returns it; false (and
        // nothing pending any more) otherwise.
        bool TakeState(string returned)
        {
            lock (stateLock)
            {
                string expected = pendingState;
                pendingState = null;
                return expected != null && returned != null && string.Equals(expected, returned, StringComparison.Ordinal);
            }
        }

        bool LoginPending { get { lock (stateLock) return pendingState != null; } }

        static Dictionary<string, string> MembersOf(string text)
        {
            Dictionary<string, string> members = new Dictionary<string, string>();
            foreach (string part in text.Split('&', '#', '?'))
            {
                int eq = part.IndexOf('=');
                if (eq > 0)
                    members[Uri.UnescapeDataString(part.Substring(0, eq))] = Uri.UnescapeDataString(part.Substring(eq + 1));
            }
            return members;
        }

        public virtual void HandleRedirect(string address)
        {
            if (string.IsNullOrEmpty(redirectPrefix) || address == null ||
                !address.StartsWith(redirectPrefix, StringComparison.Ordinal) || !LoginPending)
                return;
            PlatformLog.Text("DralmLib: " + name + " redirect");
            string rest = address.Substring(redirectPrefix.Length);
            Dictionary<string, string> members = MembersOf(rest);
            string state;
            members.TryGetValue(StateMember, out state);
            if (rest.Contains(CancelMarker) || (CodeGrant && rest.Contains(ErrorMarker)))
            {
                TakeState(state);
                FinishLogin();
                return;
            }
            if (!TakeState(state))
            {
                PlatformLog.Text("DralmLib: " + name + " redirect refused: it does not carry this sign-in's state");
                FinishLogin();
                return;
            }
            if (CodeGrant)
                ExchangeCode(members);
            else
                TakeToken(address, members);
        }

        void TakeToken(string address, Dictionary<string, string> members)
        {
            if (!address.Contains(redirectAddress ?? "") || !members.ContainsKey(TokenMember))
            {
                FinishLogin();
                return;
            }
            token = members[TokenMember];
            string value;
            if (members.TryGetValue(LifetimeMember, out value))
                expiry = value;
            if (members.TryGetValue(UserIdMember, out value))
                userId = value;
            FinishLogin();
            AfterTokenLogin();
        }

        protected virtual void AfterTokenLogin() {}

        void ExchangeCode(Dictionary<string, string> members)
        {
            string code;
            if (!members.TryGetValue(CodeMarker.TrimEnd('='), out code) || code.Length == 0)
            {
                FinishLogin();
                return;
            }
            Dictionary<string, string> p = new Dictionary<string, string>();
            p["client_id"] = appKey;
            p["client_secret"] = appSecret;
            p["grant_type"] = "authorization_code";
            p["code"] = code;
            p["redirect_uri"] = redirectAddress;
            PlatformLog.Text("DralmLib: " + name + " exchanging the code");
            SendRequest(networkAddress + TokenPath, PostMethod, p, delegate(string answer) {
                PlatformLog.Text("DralmLib: " + name + " token answer arrived");
                Dictionary<string, object> doc = null;
                try
                {
                    doc = Dralm.Json.Deserialize(answer) as Dictionary<string, object>;
                }
                catch (Exception)
                {
                }
                if (doc != null && doc.ContainsKey(TokenMember))
                {
                    token = TextOf(doc, TokenMember);
                    expiry = TextOf(doc, LifetimeMember);
                    userId = TextOf(doc, UserIdMember);
                }
                FinishLogin();
            });
        }

        static string TextOf(Dictionary<string, object> doc, string member)
        {
            object value;
            return doc.TryGetValue(member, out value) && value != null ? Convert.ToString(value, System.Globalization.CultureInfo.InvariantCulture) : null;
        }

        public virtual void Login(SnsCallback callback)
        {
            byte[] random = new byte[16];
            using (RandomNumberGenerator generator = RandomNumberGenerator.Create())
                generator.GetBytes(random);
            string state = BitConverter.ToString(random).Replace("-", "").ToLowerInvariant();
            lock (stateLock)
                pendingState = state;
            authorisationAddress = BuildAuthorisationAddress(state);
            loginCallback = callback;
            token = null;
        }

        public virtual void SetKeys(string key, string secret, string redirect)
        {
            appKey = key;
            appSecret = secret;
            redirectAddress = redirect;
        }

        public virtual string BuildAuthorisationAddress(string state)
        {
            return networkAddress + AuthorisePath + "?client_id=" + Uri.EscapeDataString(appKey ?? "") + "&response_type=" +
                   (CodeGrant ? "code" : "token") + "&redirect_uri=" + Uri.EscapeDataString(redirectAddress ?? "") + "&state=" + state;
        }

        public abstract void Release();
        public abstract void Share(string text, SnsCallback callback);

        public virtual void GetUserInfo(Action<string> onText)
        {
            SendRequest(networkAddress + ProfilePath, "GET", new Dictionary<string, string> {{TokenMember, token}}, onText);
        }

        public void Request(string address, string method, Dictionary<string, string> parameters, SnsCallback callback)
        {
            SendRequest(address, method, parameters, delegate(string answer) {
                ResultCode code;
                string text = answer;
                try
                {
                    code = ClassifyAnswer(answer);
                }
                catch (Exception e)
                {
                    code = ResultCode.Failure;
                    text = e.Message;
                }
                if (callback != null)
                    callback(code, text);
            });
        }

        // The result code of an answer text (null when the request failed).
        public ResultCode ClassifyAnswer(string answer)
        {
            if (answer == null)
                return ResultCode.NoAnswer;
            Dictionary<string, object> doc = Dralm.Json.Deserialize(answer) as Dictionary<string, object>;
            if (doc == null)
                return ResultCode.Failure;
            return ClassifyError(doc);
        }

        protected abstract ResultCode ClassifyError(Dictionary<string, object> doc);

        // The error member's code (an object's member) of the implicit-grant networks.
        protected static string ErrorCodeOf(Dictionary<string, object> doc, string member)
        {
            object error;
            Dictionary<string, object> inner = doc.TryGetValue("error", out error) ? error as Dictionary<string, object> : null;
            return inner != null ? TextOf(inner, member) ?? "" : null;
        }

        protected static ResultCode ClassifyCodeGrantError(Dictionary<string, object> doc)
        {
            object value;
            if (!doc.TryGetValue("error_code", out value))
                return ResultCode.Success;
            string code = Convert.ToString(value, System.Globalization.CultureInfo.InvariantCulture) ?? "";
            if (code.StartsWith("inv", StringComparison.Ordinal))
                return ResultCode.NetworkRefusal;
            if (code.StartsWith("unk", StringComparison.Ordinal))
                return ResultCode.NetworkError;
            return ResultCode.Failure;
        }

        protected static ResultCode ClassifyTokenError(Dictionary<string, object> doc)
        {
            string code = ErrorCodeOf(doc, "code");
            if (code == null)
                return ResultCode.Success;
            // The two prefixes must not overlap, or the second could never match.
            if (code.StartsWith("inv", StringComparison.Ordinal))
                return ResultCode.NetworkRefusal;
            if (code.StartsWith("unknown_client", StringComparison.Ordinal))
                return ResultCode.NetworkError;
            return ResultCode.Failure;
        }

        static readonly object s_Lock = new object();
        static readonly SnsProvider[] s_Providers = new SnsProvider[5];
        static readonly string[] s_Names = {"Codex", "TokenShare", "TQ", "Quiet1", "TokenUidNetworkWithUserIdLookupStep1"};

        public static SnsProvider GetSnsProvider(SnsKind kind)
        {
            PlatformManager.Instance.GetConfig();
            int index = (int)kind;
            if (index < 0 || index >= s_Providers.Length)
                return null;
            lock (s_Lock)
            {
                if (s_Providers[index] == null)
                {
                    switch (kind)
                    {
                    case SnsKind.Code: s_Providers[index] = new CodeSnsProvider(); break;
                    case SnsKind.Token: s_Providers[index] = new TokenSnsProvider(); break;
                    case SnsKind.TokenQuery: s_Providers[index] = new TokenQuerySnsProvider(); break;
                    case SnsKind.CodeQuiet: s_Providers[index] = new CodeQuietSnsProvider(); break;
                    default: s_Providers[index] = new TokenUidSnsProvider(); break;
                    }
                }
                s_Providers[index].name = s_Names[index];
                return s_Providers[index];
            }
        }

        protected void ReleaseKind()
        {
            lock (s_Lock)
                if (s_Providers[(int)Kind] == this)
                    s_Providers[(int)Kind] = null;
        }
    }

    public sealed class CodeSnsProvider : SnsProvider
    {
        public override SnsKind Kind { get { return SnsKind.Code; } }
        protected override bool CodeGrant { get { return true; } }
        public override void Release() { ReleaseKind(); }
        protected override ResultCode ClassifyError(Dictionary<string, object> doc) { return ClassifyCodeGrantError(doc); }

        public override void Share(string text, SnsCallback callback)
        {
            Request(networkAddress + SharePath, PostMethod, new Dictionary<string, string> {{TokenMember, token}, {TextMember, text}}, callback);
        }
    }

    public sealed class CodeQuietSnsProvider : SnsProvider
    {
        public override SnsKind Kind { get { return SnsKind.CodeQuiet; } }
        protected override bool CodeGrant { get { return true; } }
        public override void Release() { ReleaseKind(); }
        protected override ResultCode ClassifyError(Dictionary<string, object> doc) { return ClassifyCodeGrantError(doc); }
        public override void Share(string text, SnsCallback callback) {}
    }

    public class TokenSnsProvider : SnsProvider
    {
        public override SnsKind Kind { get { return SnsKind.Token; } }
        protected override bool CodeGrant { get { return false; } }
        public override void Release() { ReleaseKind(); }
        protected override ResultCode ClassifyError(Dictionary<string, object> doc) { return ClassifyTokenError(doc); }

        public override void Share(string text, SnsCallback callback)
        {
            Request(networkAddress + SharePath + "?" + TokenMember + "=" + Uri.EscapeDataString(token ?? ""), PostMethod,
                    new Dictionary<string, string> {{TextMember, text}}, callback);
        }
    }

    public sealed class TokenQuerySnsProvider : SnsProvider
    {
        public override SnsKind Kind { get { return SnsKind.TokenQuery; } }
        protected override bool CodeGrant { get { return false; } }
        public override void Release() { ReleaseKind(); }

        protected override ResultCode ClassifyError(Dictionary<string, object> doc)
        {
            string code = ErrorCodeOf(doc, "error_code");
            if (code == null)
                return ResultCode.Success;
            return code == "21" ? ResultCode.NetworkRefusal : code == "1" ? ResultCode.NetworkError : ResultCode.Failure;
        }

        public override void Share(string text, SnsCallback callback)
        {
            Request(networkAddress + SharePath, "GET",
                    new Dictionary<string, string> {{TokenMember, token}, {UserIdMember, userId}, {TextMember, text}}, callback);
        }
    }

    public sealed class TokenUidSnsProvider : TokenSnsProvider
    {
        public override SnsKind Kind { get { return SnsKind.TokenUid; } }

        // After the sign-in, the network is asked for the player's id.
        protected override void AfterTokenLogin()
        {
            if (token == null)
                return;
            Dralm.HttpUtil.Get(networkAddress + CheckPath + "?" + TokenMember + "=" + Uri.EscapeDataString(token), delegate(string answer) {
                if (answer == null)
                    return;
                string[] parts = answer.Split(new[] {'"', ':'}, StringSplitOptions.RemoveEmptyEntries);
                for (int i = 0; i + 1 < parts.Length; ++i)
                    if (parts[i] == UserIdMember)
                        userId = parts[i + 1];
            });
        }
    }
}
