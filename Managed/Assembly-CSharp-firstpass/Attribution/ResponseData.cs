using NodeJson;

namespace com.attribution.sdk
{
    // One response of the attribution client, read from its JSON text: the
    // activity kind, two optional flags and seven optional texts.
    public class ResponseData
    {
        public enum ActivityKind
        {
            Unknown = 0,
            Start = 1,
            Event = 2,
            Tap = 3,
            Credit = 4,
        }

        // The attribution service's member keys and kind words.
        public const string KindKey = "kind";
        public const string SuccessKey = "ok";
        public const string RetryKey = "retry";
        public const string DeviceKey = "device_id";
        public const string MessageKey = "message";
        public const string TimeKey = "time";
        public const string EventKey = "event";
        public const string CallbackKey = "callback";
        public const string NetworkKey = "network";
        public const string BodyKey = "body";
        static readonly string[] s_KindWords = {"start", "event", "tap", "credit"};

        public ActivityKind? Kind { get; set; }
        public string KindText { get; set; }
        public bool? Success { get; set; }
        public bool? WillRetry { get; set; }
        public string DeviceId { get; set; }
        public string Message { get; set; }
        public string Time { get; set; }
        public string EventToken { get; set; }
        public string CallbackId { get; set; }
        public string Network { get; set; }
        public string Body { get; set; }

        public static ResponseData FromText(string text)
        {
            ResponseData data = new ResponseData();
            JSONNode root = JSONParsing.Parse(text);
            if (JSONNode.IsSame(root, null))
                return data;
            ActivityKind kind = KindOf(ReadText(root, KindKey));
            data.Kind = kind;
            data.KindText = kind.ToString().ToLowerInvariant();
            data.Success = ReadFlag(root, SuccessKey);
            data.WillRetry = ReadFlag(root, RetryKey);
            data.DeviceId = ReadText(root, DeviceKey);
            data.Message = ReadText(root, MessageKey);
            data.Time = ReadText(root, TimeKey);
            data.EventToken = ReadText(root, EventKey);
            data.CallbackId = ReadText(root, CallbackKey);
            data.Network = ReadText(root, NetworkKey);
            data.Body = ReadText(root, BodyKey);
            return data;
        }

        public static JSONNode FindMember(JSONNode root, string key)
        {
            if (JSONNode.IsSame(root, null))
                return null;
            JSONNode member = root.GetMember(key);
            return member is JSONPendingNode ? null : member;
        }

        public static string ReadText(JSONNode root, string key)
        {
            JSONNode member = FindMember(root, key);
            return ReferenceEquals(member, null) ? null : member.GetText();
        }

        public static bool? ReadFlag(JSONNode root, string key)
        {
            JSONNode member = FindMember(root, key);
            return ReferenceEquals(member, null) ? (bool?)null : member.GetBool();
        }

        public static ActivityKind KindOf(string text)
        {
            for (int i = 0; i < s_KindWords.Length; ++i)
                if (string.Equals(text, s_KindWords[i], System.StringComparison.Ordinal))
                    return (ActivityKind)(i + 1);
            return ActivityKind.Unknown;
        }
    }
}
