using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using GameJson;

// One chat entry as the chat screens show it.
public class ChatMessage
{
    static int counter;

    public string tab;
    public string senderId;
    public string senderName;
    public string channel;
    public string text;
    public int sequence = ++counter;
    public bool fromChannel = true;
    public int kind;
    public bool showFlag = true;
    public bool system;
    public DateTime received;
}

// What the chat handlers need of the player's state. The player session and
// the record store set these when they start; until then the player has no
// group and no board, and record changes go nowhere.
public static class ChatPlayer
{
    public static Func<string> id = () => "";
    public static Func<int> groupNumber = () => 0;
    // The board's group value, or null when the record store holds no board.
    public static Func<int?> boardGroup = () => null;
    public static Action<int, object> setRecordMember = (member, value) => {};
    public static Action<int> addToRecordMember = member => {};
    public static Action requestPlayer = () => {};
    public static Action requestSocketIdentity = () => {};
    // Stores a new socket identity from a group-change answer; returns its
    // group number and its text.
    public static Func<JsonData, KeyValuePair<int, string>> replaceIdentity = data => new KeyValuePair<int, string>(0, "");
    // The key and name of a card or item template, or null when not found.
    public static Func<string, string[]> cardTemplate = value => null;
    public static Func<string, string[]> itemTemplate = value => null;
}

// The text of a system notice: a heading, one filled template per element of
// the notice's list, and an optional closing line.
public static class SystemNotice
{
    public static string Build(string json, Func<string, string> display)
    {
        StringBuilder text = new StringBuilder(display(ProtocolNames.TextKeys.ChatNoticeHeading));
        // The reader's depth limit bounds the notice; a notice that is not
        // JSON yields the heading alone.
        JsonData notice;
        try
        {
            notice = JsonText.Parse(json ?? "");
        }
        catch (Exception)
        {
            return text.ToString();
        }
        if (notice == null || !notice.IsObject())
            return text.ToString();
        JsonData list = notice.HasKey(ProtocolNames.Chat.NoticeList) ? notice.Find(ProtocolNames.Chat.NoticeList) : null;
        if (list != null && list.IsArray())
        {
            for (int i = 0; i < list.Count(); ++i)
            {
                text.Append('\n');
                JsonData element = list.ItemAt(i);
                if (element == null || !element.IsObject())
                    continue;
                int type = IntOf(element, ProtocolNames.Chat.NoticeType);
                string value = TextOf(element, ProtocolNames.Chat.NoticeValue);
                string key;
                switch (type)
                {
                    case 1: key = ProtocolNames.TextKeys.EventTemplate1; break;
                    case 2: key = ProtocolNames.TextKeys.EventTemplate2; break;
                    case 3: key = ProtocolNames.TextKeys.EventTemplate3; break;
                    case 4:
                    case 5: key = ProtocolNames.TextKeys.EventTemplate45; value = RecordReference(type, value); break;
                    default: continue;
                }
                text.Append(TextFormat.Fill(display(key), new object[] { PlayerReference(element), value, TextOf(element, ProtocolNames.Chat.NoticeThird) }, false));
            }
        }
        JsonData closing = notice.HasKey(ProtocolNames.Chat.NoticeClosing) ? notice.Find(ProtocolNames.Chat.NoticeClosing) : null;
        if (closing != null && closing.IsObject())
        {
            text.Append('\n');
            int t = IntOf(closing, ProtocolNames.Chat.NoticeType);
            string value = TextOf(closing, ProtocolNames.Chat.NoticeValue);
            string shown = t == 4 || t == 5 ? RecordReference(t, value)
                                            : display(ProtocolNames.TextKeys.ChatClosingPrefix + t.ToString(CultureInfo.InvariantCulture)) + value;
            text.Append(TextFormat.Fill(display(ProtocolNames.TextKeys.ChatClosing), new object[] { PlayerReference(closing), shown }, false));
        }
        return text.ToString();
    }

    static string RecordReference(int type, string value)
    {
        string[] found = type == 4 ? ChatPlayer.cardTemplate(value) : ChatPlayer.itemTemplate(value);
        if (found == null)
            return value;
        return (type == 4 ? ProtocolNames.Chat.CardOpen : ProtocolNames.Chat.ItemOpen) + found[0] + ProtocolNames.Chat.CardMiddle + found[1] + ProtocolNames.Chat.CardClose;
    }

    static string PlayerReference(JsonData element)
    {
        return ProtocolNames.Chat.PlayerOpen + TextOf(element, ProtocolNames.Chat.NoticeId) + ProtocolNames.Chat.PlayerMiddle +
               TextOf(element, ProtocolNames.Chat.NoticeName) + ProtocolNames.Chat.PlayerClose;
    }

    static string TextOf(JsonData element, string key)
    {
        JsonData value = element.HasKey(key) ? element.Find(key) : null;
        return value != null ? JsonText.ToDisplayString(value) ?? "" : "";
    }

    // A type that is not a decimal integer counts as no type.
    static int IntOf(JsonData element, string key)
    {
        int number;
        return int.TryParse(TextOf(element, key), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out number) ? number : 0;
    }
}
