using System;
using System.Collections.Generic;
using System.Globalization;
using System.Security.Cryptography;
using System.Text;

namespace Dralm.Plugin
{
    // Signs a request's parameters with HMAC-SHA1 in the manner of OAuth 1.0:
    // the pairs sorted by name in ordinal order (the same on every device,
    // whatever its culture), percent-encoded, joined into a base text.
    public static class RequestSigner
    {
        public const string MethodPrefix = "POST";
        public const char KeyValueSeparator = '=';
        public const char PairSeparator = '&';

        static readonly UrlCodec s_Codec = new UrlCodec();

        public static string Sign(string address, string secret, IDictionary<string, string> parameters)
        {
            try
            {
                List<KeyValuePair<string, string>> pairs = new List<KeyValuePair<string, string>>(parameters);
                pairs.Sort((a, b) => string.CompareOrdinal(a.Key, b.Key));
                StringBuilder text = new StringBuilder();
                foreach (KeyValuePair<string, string> pair in pairs)
                    text.Append(PercentEncode(pair.Key)).Append(KeyValueSeparator)
                        .Append(PercentEncode((pair.Value ?? "").Trim())).Append(PairSeparator);
                if (text.Length > 0)
                    text.Length -= 1;
                string baseText = MethodPrefix + PercentEncode(address) + PairSeparator + PercentEncode(text.ToString());
                using (HMACSHA1 mac = new HMACSHA1(Encoding.UTF8.GetBytes(secret + PairSeparator)))
                    return PercentEncode(Convert.ToBase64String(mac.ComputeHash(Encoding.UTF8.GetBytes(baseText))));
            }
            catch (Exception)
            {
                return null;
            }
        }

        // The codec's escaping, with "%7E" back to "~" and "*" escaped (by
        // way of "+", which the codec never leaves unescaped).
        public static string PercentEncode(string text)
        {
            if (text == null)
                return "";
            return s_Codec.Encode(text).Replace("%7E", "~").Replace("*", "+").Replace("+", "%2A");
        }

        // Whole seconds since 1970-01-01 UTC.
        public static string Timestamp(DateTime utc)
        {
            string ticks = (utc.Ticks - new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc).Ticks).ToString(CultureInfo.InvariantCulture);
            return ticks.Length > 7 ? ticks.Substring(0, ticks.Length - 7) : "0";
        }

        internal static void Post(string address, string secret, List<KeyValuePair<string, string>> parameters, Action<CMSPResult> done)
        {
            Dictionary<string, string> signed = new Dictionary<string, string>();
            foreach (KeyValuePair<string, string> pair in parameters)
                signed[pair.Key] = pair.Value;
            string signature = Sign(address, secret, signed);
            StringBuilder body = new StringBuilder();
            foreach (KeyValuePair<string, string> pair in parameters)
                body.Append(pair.Key).Append(KeyValueSeparator).Append((pair.Value ?? "").Trim()).Append(PairSeparator);
            body.Append(SignatureMember).Append(KeyValueSeparator).Append(signature ?? "");
            Dralm.HttpUtil.Post(address, body.ToString(), delegate(string answer) {
                CMSPResult result = CMSPResult.FromJson(answer);
                if (done != null)
                    done(result);
            });
        }

        public const string SignatureMember = "oauth_signature";
    }

    static class SignedMembers
    {
        public const string Method = "method";
        public const string Timestamp1 = "oauth_timestamp";
        public const string Timestamp2 = "timestamp";
        public const string Version = "version";
        public const string VersionText = "1.0.20130";
        public static readonly string[] Values = {"app_id", "channel", "server", "role", "device", "session"};
        public static readonly string[] Empty = {"oauth_token", "oauth_nonce", "oauth_callback", "oauth_verifier"};
    }

    // The first signed client of the platform's second interface.
    public sealed class SignedApiClient
    {
        // The request address (a deployment setting).
        public static string RequestAddress = "";

        static readonly object s_Lock = new object();
        static SignedApiClient s_Instance;

        readonly string[] values = new string[6];
        string secret = "";

        public static SignedApiClient Instance
        {
            get
            {
                lock (s_Lock)
                    return s_Instance ?? (s_Instance = new SignedApiClient());
            }
        }

        public static void Init(string value1, string value2, string value3, string value4, string value5, string value6, string signingSecret)
        {
            SignedApiClient client = Instance;
            string[] given = {value1, value2, value3, value4, value5, value6};
            Array.Copy(given, client.values, 6);
            client.secret = signingSecret ?? "";
        }

        void Request(string method, List<KeyValuePair<string, string>> own, Action<CMSPResult> completion)
        {
            string now = RequestSigner.Timestamp(DateTime.UtcNow);
            List<KeyValuePair<string, string>> p = new List<KeyValuePair<string, string>>();
            p.Add(Pair(SignedMembers.Method, method));
            p.AddRange(own);
            for (int i = 1; i <= 5; ++i)
                p.Add(Pair(SignedMembers.Values[i], values[i]));
            p.Add(Pair(SignedMembers.Version, SignedMembers.VersionText));
            p.Add(Pair(SignedMembers.Timestamp1, now));
            p.Add(Pair(SignedMembers.Timestamp2, now));
            foreach (string empty in SignedMembers.Empty)
                p.Add(Pair(empty, ""));
            p.Add(Pair(SignedMembers.Values[0], values[0]));
            RequestSigner.Post(RequestAddress, secret, p, completion);
        }

        static KeyValuePair<string, string> Pair(string name, string value) { return new KeyValuePair<string, string>(name, value); }

        public void RequestWithFlag(string value1, string value2, bool flag, Action<CMSPResult> completion)
        {
            Request("user.check", new List<KeyValuePair<string, string>> {Pair("uid", value1), Pair("token", value2), Pair("flag", flag ? "1" : "0")},
                    completion);
        }

        // Every one of the seven values goes under a member of its own.
        public void RequestWithValues(string value1, string value2, string value3, string value4, string value5, string value6,
                                      string value7, Action<CMSPResult> completion)
        {
            string[] names = {"uid", "order", "product", "amount", "currency", "note", "extra"};
            string[] given = {value1, value2, value3, value4, value5, value6, value7};
            List<KeyValuePair<string, string>> own = new List<KeyValuePair<string, string>>();
            for (int i = 0; i < 7; ++i)
                own.Add(Pair(names[i], given[i]));
            Request("order.report", own, completion);
        }

        public void RequestPlain(Action<CMSPResult> completion) { Request("server.time", new List<KeyValuePair<string, string>>(), completion); }

        public void RequestWithValue(string value, Action<CMSPResult> completion)
        {
            Request("user.info", new List<KeyValuePair<string, string>> {Pair("uid", value)}, completion);
        }
    }

    // The second signed client: its caller sets the six values its request sends.
    public sealed class SignedCmspClient
    {
        public const string NotInitialised = "SignedCmspClient is not initialised: call Init first";
        public static string RequestAddress = "";

        static readonly object s_Lock = new object();
        static SignedCmspClient s_Instance;
        static bool s_Initialised;

        string secret;
        Action<CMSPResult> resultAction;
        public string first, second, third, fourth, fifth, sixth;
        public object stored1, stored2;

        public static void Init(string signingSecret, object value1, Action<CMSPResult> onResult, object value2)
        {
            lock (s_Lock)
            {
                if (s_Instance == null)
                    s_Instance = new SignedCmspClient();
                s_Instance.secret = signingSecret ?? "";
                s_Instance.stored1 = value1;
                s_Instance.resultAction = onResult;
                s_Instance.stored2 = value2;
                s_Initialised = true;
            }
        }

        public static SignedCmspClient Instance
        {
            get
            {
                lock (s_Lock)
                {
                    if (s_Instance == null || !s_Initialised)
                        throw new Exception(NotInitialised);
                    return s_Instance;
                }
            }
        }

        public static void Release()
        {
            lock (s_Lock)
            {
                s_Instance = null;
                s_Initialised = false;
            }
        }

        public void Send()
        {
            string now = RequestSigner.Timestamp(DateTime.UtcNow);
            List<KeyValuePair<string, string>> p = new List<KeyValuePair<string, string>>();
            p.Add(new KeyValuePair<string, string>("cmsp_id", first));
            p.Add(new KeyValuePair<string, string>(SignedMembers.Values[0], second));
            p.Add(new KeyValuePair<string, string>(SignedMembers.Values[1], third));
            p.Add(new KeyValuePair<string, string>(SignedMembers.Method, "cmsp.order"));
            p.Add(new KeyValuePair<string, string>("detail", "[" + sixth + "|" + fourth + "]"));
            p.Add(new KeyValuePair<string, string>(SignedMembers.Timestamp1, now));
            p.Add(new KeyValuePair<string, string>(SignedMembers.Timestamp2, now));
            p.Add(new KeyValuePair<string, string>(SignedMembers.Values[5], fifth));
            p.Add(new KeyValuePair<string, string>(SignedMembers.Version, SignedMembers.VersionText));
            RequestSigner.Post(RequestAddress, secret, p, resultAction);
        }
    }
}
