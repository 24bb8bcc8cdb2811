using System;
using System.Collections.Generic;

namespace Dralm
{
    // Reads flat records of text fields from parsed JSON objects: each field
    // takes the text form of its member, or the empty text when the member is
    // absent or null.
    static class RecordReader
    {
        public static string Text(Dictionary<string, object> members, string name)
        {
            object value;
            if (!members.TryGetValue(name, out value) || value == null)
                return "";
            return value is string ? (string)value : Json.Serialize(value).Trim('"');
        }

        public static string[] Texts(Dictionary<string, object> members, string[] names)
        {
            string[] values = new string[names.Length];
            for (int i = 0; i < names.Length; ++i)
                values[i] = Text(members, names[i]);
            return values;
        }

        public static string ListToJson(IList<string[]> rows, string[] names)
        {
            List<object> items = new List<object>();
            foreach (string[] row in rows)
            {
                Dictionary<string, object> members = new Dictionary<string, object>();
                for (int i = 0; i < names.Length; ++i)
                    members.Add(names[i], row[i]);
                items.Add(members);
            }
            return Json.Serialize(items);
        }
    }

    public sealed class DeviceInfo
    {
        public const string DefaultPlatform = "iosDevice";
        public static readonly string[] Members = {"platform", "model", "system", "udid", "carrier"};

        public string platform, model, system, udid, carrier;

        public static DeviceInfo FromJson(string text)
        {
            Dictionary<string, object> members = Json.Deserialize(text) as Dictionary<string, object>;
            DeviceInfo info = new DeviceInfo();
            if (members == null)
                return info;
            string[] v = RecordReader.Texts(members, Members);
            info.platform = members.ContainsKey(Members[0]) ? v[0] : DefaultPlatform;
            info.model = v[1];
            info.system = v[2];
            info.udid = v[3];
            info.carrier = v[4];
            return info;
        }
    }

    public sealed class ChannelListEntry
    {
        public static readonly string[] Members = {"channelId", "channelName", "channelType", "channelIcon", "channelUrl",
                                                   "channelDesc", "channelSort", "channelState", "channelGroup",
                                                   "channelRate", "channelTip", "channelExtra", "channelVersion"};

        public string[] values;

        public string Get(int field) { return values[field - 1]; }

        public static ChannelListEntry FromDictionary(Dictionary<string, object> members)
        {
            return members == null ? null : new ChannelListEntry {values = RecordReader.Texts(members, Members)};
        }
    }

    public sealed class ChannelListRecord
    {
        public static readonly string[] Members = {"gameName", "listVersion", "channelList"};

        public string gameName, listVersion, entriesText;
        public List<ChannelListEntry> entries;

        public static ChannelListRecord FromDictionary(Dictionary<string, object> members)
        {
            if (members == null)
                return null;
            string[] v = RecordReader.Texts(members, Members);
            return new ChannelListRecord {gameName = v[0], listVersion = v[1], entriesText = v[2]};
        }
    }

    public sealed class PayChannelRecord
    {
        public static readonly string[] Members = {"gameName", "pcName", "pcDesc", "payType", "pcIcon", "pcId", "pcSort",
                                                   "pcState", "pcRate"};

        public string gameName, name, description, payTypeName, icon, channelId, sort, state, rate;
        public List<PayProductRecord> products;

        string[] Row() { return new[] {gameName, name, description, payTypeName, icon, channelId, sort, state, rate}; }

        public static PayChannelRecord FromDictionary(Dictionary<string, object> members)
        {
            if (members == null)
                return null;
            string[] v = RecordReader.Texts(members, Members);
            return new PayChannelRecord {gameName = v[0], name = v[1], description = v[2], payTypeName = v[3], icon = v[4],
                                         channelId = v[5], sort = v[6], state = v[7], rate = v[8]};
        }

        public static string ListToJson(List<PayChannelRecord> records)
        {
            List<string[]> rows = new List<string[]>();
            foreach (PayChannelRecord r in records)
                if (r != null)
                    rows.Add(r.Row());
            return RecordReader.ListToJson(rows, Members);
        }
    }

    public sealed class PayProductRecord
    {
        public static readonly string[] Members = {"productName", "productDesc", "productPrice", "productIcon", "productId",
                                                   "pcId", "productSort", "productCount", "productState"};

        public PayChannelRecord channel;
        public string name, description, price, icon, productId, channelId, sort, count, state;

        string[] Row() { return new[] {name, description, price, icon, productId, channelId, sort, count, state}; }

        public static PayProductRecord FromDictionary(Dictionary<string, object> members)
        {
            if (members == null)
                return null;
            string[] v = RecordReader.Texts(members, Members);
            return new PayProductRecord {name = v[0], description = v[1], price = v[2], icon = v[3], productId = v[4],
                                         channelId = v[5], sort = v[6], count = v[7], state = v[8]};
        }

        public static string ListToJson(List<PayProductRecord> records)
        {
            List<string[]> rows = new List<string[]>();
            foreach (PayProductRecord r in records)
                if (r != null)
                    rows.Add(r.Row());
            return RecordReader.ListToJson(rows, Members);
        }
    }

    public sealed class UserRecord
    {
        public static readonly string[] Members = {"userName", "userId", "nickName", "mail", "phone", "userType", "state",
                                                   "level", "createTime", "lastLogin", "gameRoleId", "bindState"};

        public string[] values;

        public string userName { get { return values[0]; } }
        public string Get(int field) { return values[field - 1]; }

        public static UserRecord FromDictionary(Dictionary<string, object> members)
        {
            return members == null ? null : new UserRecord {values = RecordReader.Texts(members, Members)};
        }

        public static UserRecord FromJson(string text)
        {
            return FromDictionary(Json.Deserialize(text) as Dictionary<string, object>);
        }
    }

    // Named by one of the game's callback signatures; the library never makes one.
    public sealed class CallbackData
    {
        public string code;
        public string message;
        public string productId;
        public string orderId;
        public object extra;
    }
}
