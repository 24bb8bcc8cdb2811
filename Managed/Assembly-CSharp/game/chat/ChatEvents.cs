using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;

// What the server's channel lines (112) and lines to the player (113) turn
// into: chat messages, named messages to the open screens, record changes
// and server events.
public static class ChatEvents
{
    public const string TargetLogSeparator1 = ":";
    public const string TargetLogSeparator2 = " --> ";
    public const string TargetLogSeparator3 = " : ";
    public const string EventLogSeparator = " | ";

    static readonly string[] EventNames = {
        ProtocolNames.Chat.Event0, ProtocolNames.Chat.Event1, ProtocolNames.Chat.Event2, ProtocolNames.Chat.Event3,
        ProtocolNames.Chat.Event4, ProtocolNames.Chat.Event5, ProtocolNames.Chat.Event6, ProtocolNames.Chat.Event7,
        ProtocolNames.Chat.Event8, ProtocolNames.Chat.Event9, ProtocolNames.Chat.Event10, ProtocolNames.Chat.Event11,
        ProtocolNames.Chat.Event12, ProtocolNames.Chat.Event13,
    };

    // Where named messages go: the UI root in the game; tests record them.
    public static Action<string, object> broadcast = (name, argument) => Messaging.Broadcast(name, argument);
    public static Action<string> send = name => Messaging.Send(name);

    static ChatMessage Make(string tab, bool system)
    {
        ChatMessage message = new ChatMessage();
        message.tab = tab;
        message.system = system;
        return message;
    }

    // A group or board channel text's number: the channel with every copy of
    // the prefix removed, parsed as a decimal integer; null when it is not one.
    static int? ChannelNumber(string channel, string prefix)
    {
        int number;
        return int.TryParse(channel.Replace(prefix, ""), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out number)
                   ? (int?)number : null;
    }

    internal static void OnChannelLine(ChatCenter center, Protocol.ServerToChannel line)
    {
        ChatMessage message = null;
        switch (line.kind)
        {
            case 100:
            case 103:
                message = Make(ProtocolNames.Chat.TabSystem, true);
                break;
            case 101:
                message = ChannelChat(line.text3);
                if (message == null)
                    return;
                break;
            case 102:
                ChatPlayer.setRecordMember(47, true);
                break;
            case 104:
                broadcast(ProtocolNames.Messages.OnChatKind104, line.text4);
                break;
            case 105:
                message = Make(ProtocolNames.Chat.TabSystem, true);
                message.showFlag = false;
                break;
            case 106:
                message = Make(ProtocolNames.Chat.TabGroup, false);
                break;
            case 107:
                break;
            case 109:
                send(ProtocolNames.Messages.OnChatKind109);
                break;
            case 110:
                send(ProtocolNames.Messages.OnChatKind110);
                break;
            case 113:
                ChatPlayer.setRecordMember(8, 1);
                send(ProtocolNames.Messages.OnChatKind113);
                break;
            case 114:
                ChatPlayer.setRecordMember(8, 0);
                send(ProtocolNames.Messages.OnChatKind114);
                break;
            case 115:
                center.consoleLog(ChatCenter.GroupEventLine);
                ChatPlayer.requestPlayer();
                break;
            case 116:
                send(ProtocolNames.Messages.OnChatKind116);
                break;
            default:
                center.engineLog(ChatCenter.UnknownKindLine + line.kind.ToString(CultureInfo.InvariantCulture));
                break;
        }
        if (message == null)
            return;
        message.kind = line.kind;
        message.senderId = line.text1;
        bool systemSender = line.text1 != null && line.text1.StartsWith(ProtocolNames.Chat.SystemSender, StringComparison.Ordinal) &&
                            string.Equals(line.text2, line.text1, StringComparison.Ordinal);
        message.senderName = systemSender ? "" : line.text2;
        message.channel = line.text3;
        message.text = line.kind == 105 ? SystemNotice.Build(line.text4, center.display) : line.text4;
        message.received = DateTime.Now;
        center.AddMessage(message);
    }

    // A chat text by its channel: a group or board channel of another group
    // is dropped (null).
    static ChatMessage ChannelChat(string channel)
    {
        channel = channel ?? "";
        if (channel.StartsWith(ProtocolNames.Chat.GroupPrefix, StringComparison.Ordinal))
        {
            int? number = ChannelNumber(channel, ProtocolNames.Chat.GroupPrefix);
            return number != null && number.Value == ChatPlayer.groupNumber() ? Make(ProtocolNames.Chat.TabGroup, false) : null;
        }
        if (channel.StartsWith(ProtocolNames.Chat.BoardPrefix, StringComparison.Ordinal))
        {
            int? number = ChannelNumber(channel, ProtocolNames.Chat.BoardPrefix);
            int? board = ChatPlayer.boardGroup();
            return number != null && board != null && number.Value == board.Value ? Make(ProtocolNames.Chat.TabBoard, false) : null;
        }
        return Make(ProtocolNames.Chat.TabWorld, false);
    }

    public static void OnTargetLine(ChatCenter center, Protocol.ServerToTarget line)
    {
        ChatMessage message = null;
        switch (line.kind)
        {
            case 100:
                center.engineLog(line.text1 + EventLogSeparator + line.text2 + EventLogSeparator + line.text3 + EventLogSeparator + line.text4);
                ServerEvent(center, line.text4);
                break;
            case 101:
                message = Make(ProtocolNames.Chat.TabPrivate, false);
                break;
            case 200:
                message = Make(ProtocolNames.Chat.TabGroup, true);
                break;
            case 201:
                message = Make(ProtocolNames.Chat.TabSystem, true);
                break;
            case 202:
                break;
            case 203:
            case 204:
            case 205:
            case 206:
            case 207:
            case 208:
                TerritoryPush(center, line);
                break;
            default:
                center.engineLog(ChatCenter.UnknownKindLine + line.kind.ToString(CultureInfo.InvariantCulture));
                break;
        }
        if (message != null)
        {
            message.fromChannel = false;
            message.kind = line.kind;
            message.senderId = line.text1;
            message.senderName = line.text2;
            message.channel = line.text3;
            message.text = line.text4;
            message.received = DateTime.Now;
            center.AddMessage(message);
        }
        center.consoleLog(line.text2 + TargetLogSeparator1 + line.text1 + TargetLogSeparator2 + line.text3 + TargetLogSeparator3 + line.text4);
    }

    static readonly string[] TerritoryMessages = {
        ProtocolNames.Messages.OnTargetKind203, ProtocolNames.Messages.OnTargetKind204, ProtocolNames.Messages.OnTargetKind205,
        ProtocolNames.Messages.OnTargetKind206, ProtocolNames.Messages.OnTargetKind207, ProtocolNames.Messages.OnTargetKind208,
    };

    // The territory's pushes (kinds 203 to 208) come from the server only: a
    // line whose sender id and name are not the territory's sender (another
    // player's private line of the same kind) is dropped with a log line.
    static void TerritoryPush(ChatCenter center, Protocol.ServerToTarget line)
    {
        if (!string.Equals(line.text1, ProtocolNames.Territory.PushSender, StringComparison.Ordinal) ||
            !string.Equals(line.text2, ProtocolNames.Territory.PushSender, StringComparison.Ordinal))
        {
            center.engineLog(ProtocolNames.Territory.PushRefused + "kind " + line.kind.ToString(CultureInfo.InvariantCulture) +
                             " from a sender that is not the server");
            return;
        }
        broadcast(TerritoryMessages[line.kind - 203], line.text4);
    }

    // Server events carried by kind 100 to the player, matched by exact name.
    internal static int EventIndex(string name)
    {
        if (name == null)
            return -1;
        for (int i = 0; i < EventNames.Length; ++i)
            if (string.Equals(EventNames[i], name, StringComparison.Ordinal))
                return i;
        return -1;
    }

    static void ServerEvent(ChatCenter center, string name)
    {
        switch (EventIndex(name))
        {
            case 0: send(ProtocolNames.Messages.OnServerEvent0); break;
            case 5: send(ProtocolNames.Messages.OnServerEvent5); break;
            case 7: send(ProtocolNames.Messages.OnServerEvent7); break;
            case 9: send(ProtocolNames.Messages.OnServerEvent9); break;
            case 10: send(ProtocolNames.Messages.OnServerEvent10); break;
            case 13: send(ProtocolNames.Messages.OnServerEvent13); break;
            case 1:
            case 3:
                HttpRequester.Instance().Send(ProtocolNames.Paths.GroupChange, null, answer => OnGroupChange(center, answer));
                break;
            case 2: ChatPlayer.requestSocketIdentity(); break;
            case 4: ChatPlayer.addToRecordMember(42); break;
            case 6: ChatPlayer.addToRecordMember(35); break;
            case 8:
                OpenMessage(ProtocolNames.TextKeys.EventNoticeTitle, ProtocolNames.TextKeys.EventNoticeText, null);
                ChatPlayer.requestPlayer();
                break;
        }
    }

    static void OnGroupChange(ChatCenter center, Response answer)
    {
        if (answer == null || !answer.IsSuccess())
            return;
        JsonData data = answer.GetData();
        if (data == null)
            return;
        KeyValuePair<int, string> identity = ChatPlayer.replaceIdentity(data);
        if (identity.Key == 0)
            send(ProtocolNames.Messages.OnGroupLeft);
        else
        {
            send(ProtocolNames.Messages.OnGroupJoined);
            center.EnterGroupChannel();
        }
        ScreenStack.Instance().OpenOverlay(ProtocolNames.ContentResources.MessagePopup,
                                           ScreenOpenCallbacks.IdentityPanel(new[] { identity.Value }));
    }

    // The message popup with two text keys (the panel's first label is the
    // message line, its second the title), or with one argument filled into
    // its message.
    static void OpenMessage(string titleKey, string messageKey, string argument)
    {
        ScreenStack.Instance().OpenOverlay(ProtocolNames.ContentResources.MessagePopup, popup => {
            TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
            if (panel == null)
                return;
            if (titleKey != null)
                panel.SetTexts(messageKey, titleKey);
            else
                panel.SetMessage(argument);
        });
    }
}
