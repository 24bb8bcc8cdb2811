using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;

// The game's socket-channel service: owns the socket client, registers the
// message handlers, keeps the connection alive with a heartbeat every five
// seconds, reconnects when a heartbeat or the login is missing, enters the
// player's channels, sends the player's chat texts and keeps the received
// chat messages for the chat screens.
public class ChatCenter : MonoBehaviour
{
    public const float CheckSeconds = 5f;
    // Repeated failed connections wait longer before the next attempt, up to
    // this many check periods.
    public const int LongestBackoffChecks = 12;
    public const int MaxMessages = 100;
    public const int TargetKind = 101;
    public const string NoAccountLine = "ChatCenter: no stored account; not connecting";
    public const string UnexpectedHeartAckLine = "ChatCenter: a heartbeat answer without a heartbeat";
    public const string KickedLine = "ChatCenter: the server closed this session (code 1)";
    public const string Code2Line = "ChatCenter: the server reported code 2";
    public const string ChannelSuccessSuffix = " entered";
    public const string ChannelFailureSuffix = " refused";
    public const string UnknownKindLine = "ChatCenter: unhandled kind ";
    public const string GroupEventLine = "ChatCenter: player record requested by the server";
    public const string BanParseLine = "ChatCenter: a ban whose number is not a decimal integer";

    static ChatCenter instance;

    public SocketClient client = new SocketClient();
    public Queue<float> heartbeats;
    public List<ChatMessage> messages;
    public new bool active;
    public bool loggedIn;
    public float lastCheck;
    public bool unread;
    // Connection attempts since the last accepted login; each one after the
    // first doubles the wait before the next.
    public int failedAttempts;
    public int checksToSkip;
    // Set when the centre is gone; its handlers in the table then do nothing.
    public bool retired;

    // Where the chat centre's time, engine log and display texts come from;
    // the engine's in the game.
    public Func<float> now = () => Time.realtimeSinceStartup;
    public Action<string> engineLog = line => Debug.Log(line);
    public Func<string, string> display = key => TextTable.Instance().Get(key) ?? key;
    // The in-game console's plain, time-stamped and alternate lines.
    public Action<string> consoleLog = line => DebugConsole.Log(line);
    public Action<string> consoleTimed = DebugConsole.LogTimed;
    public Action<string> consoleAlt = DebugConsole.LogTimedAlt;

    public static ChatCenter Instance()
    {
        if (instance != null)
            return instance;
        ChatCenter found = (ChatCenter)FindObjectOfType(typeof(ChatCenter));
        if (found != null && found.GetType() == typeof(ChatCenter))
        {
            // A chat centre placed in the scene gets its handlers too, or no
            // message would ever reach it.
            instance = found;
            instance.RegisterHandlers();
            return instance;
        }
        GameObject holder = new GameObject(ProtocolNames.Objects.ChatCenter);
        instance = holder.AddComponent<ChatCenter>();
        instance.RegisterHandlers();
        DontDestroyOnLoad(holder);
        return instance;
    }

    void Awake()
    {
        if (instance != null && instance != this)
            DestroyImmediate(gameObject);
    }

    public void RegisterHandlers()
    {
        engineLog(ProtocolNames.Chat.Connecting);
        messages = new List<ChatMessage>();
        heartbeats = new Queue<float>();
        client.Reset();
        client.playerId = ChatPlayer.id;
        retired = false;
        AddBound(Protocol.ReturnCodeAckId, OnReturnCode);
        AddBound(Protocol.LoginAckId, OnLoginAck);
        AddBound(Protocol.HeartAckId, OnHeartAck);
        AddBound(Protocol.EnterChannelSucessId, OnChannelEntered);
        AddBound(Protocol.EnterChannelFailureId, OnChannelRefused);
        AddBound(Protocol.ServerToChannelId, OnServerToChannel);
        AddBound(Protocol.ServerToTargetId, OnServerToTarget);
        AddBound(Protocol.BanId, OnBan);
    }

    // The table keeps every handler for the whole run, so a handler of a
    // centre that is gone does nothing: it would otherwise act on a dead
    // component and repeat every message to the screens.
    void AddBound(ushort id, MessageHandler handler)
    {
        Protocol.AddHandler(id, buffer => !retired && handler(buffer));
    }

    // A centre that is destroyed (one placed in a scene that unloads) closes
    // its connection and leaves the handler table, so a new centre does not
    // share the server with a forgotten connection.
    public void Retire()
    {
        retired = true;
        Disconnect();
    }

    void OnDestroy() { Retire(); }

    public void Connect()
    {
        active = true;
        lastCheck = now();
        StartConnection();
    }

    public void Disconnect()
    {
        active = false;
        loggedIn = false;
        client.Close();
    }

    void Update()
    {
        client.ReceiveLoop();
        GameConfig.Instance.socketConnected = client.IsConnected();
        KeepAlive();
    }

    // The keep-alive check, every five seconds of real time while active.
    public void KeepAlive()
    {
        if (!active || now() - lastCheck <= CheckSeconds)
            return;
        lastCheck = now();
        if (client.IsConnected() && loggedIn && heartbeats.Count == 0)
        {
            SendHeartbeat();
            return;
        }
        if (checksToSkip > 0)
        {
            --checksToSkip;
            return;
        }
        Disconnect();
        Connect();
    }

    void StartConnection()
    {
        heartbeats.Clear();
        if (client.IsConnected())
            return;
        // Each attempt without an accepted login waits 1, 2, 4 ... checks
        // longer before the next one.
        checksToSkip = Math.Min(LongestBackoffChecks, (1 << Math.Min(failedAttempts, 4)) - 1);
        ++failedAttempts;
        JsonData account = AccountStore.account;
        // The id only: the stored account holds the session key and sign.
        engineLog(ProtocolNames.Chat.AccountLine + AccountStore.AccountId());
        if (account == null || !account.IsObject())
        {
            consoleAlt(NoAccountLine);
            return;
        }
        string host = account.HasKey(ProtocolNames.Members.SocketHost) ? JsonText.ToDisplayString(account.Find(ProtocolNames.Members.SocketHost)) : "";
        int port = 0;
        if (account.HasKey(ProtocolNames.Members.SocketPort))
            int.TryParse(JsonText.ToDisplayString(account.Find(ProtocolNames.Members.SocketPort)), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out port);
        client.Connect(host, port);
    }

    public void SendHeartbeat()
    {
        heartbeats.Enqueue(now());
        Protocol.Heart heart = Protocol.Heart.Create();
        heart.head.length = Protocol.HeadSize - 4;
        client.Send(Protocol.StructToBytes(heart), Protocol.HeadSize);
    }

    public static string Masked(string text)
    {
        return TextTable.Filter().Mask(text ?? "");
    }

    void SendLine(object head, string to, string text)
    {
        PacketWriter writer = new PacketWriter();
        writer.WriteStruct(head);
        writer.WriteString(to);
        writer.WriteString(Masked(text));
        byte[] bytes = writer.Finish();
        client.Send(bytes, writer.GetLength());
        writer.Close();
    }

    public void SendToTarget(string target, string text) { SendLine(new Protocol.SendToTarget(TargetKind), target, text); }

    public void SendToWorld(string text) { SendLine(new Protocol.SendToChannel(TargetKind), ProtocolNames.Chat.World, text); }

    public void SendToGroup(string text)
    {
        int group = ChatPlayer.groupNumber();
        if (group != 0)
            SendLine(new Protocol.SendToChannel(TargetKind), GroupChannel(group), text);
    }

    public void SendToBoard(string text, string boardTag)
    {
        int? board = ChatPlayer.boardGroup();
        if (boardTag == ProtocolNames.Codes.UnsetValue || board == null)
            return;
        SendLine(new Protocol.SendToChannel(TargetKind), BoardChannel(board.Value), text);
    }

    internal static string GroupChannel(int group) { return ProtocolNames.Chat.GroupPrefix + group.ToString(CultureInfo.InvariantCulture); }

    internal static string BoardChannel(int board) { return ProtocolNames.Chat.BoardPrefix + board.ToString(CultureInfo.InvariantCulture); }

    void SendEnterChannel(string channel)
    {
        PacketWriter writer = new PacketWriter();
        writer.WriteStruct(Protocol.EnterChannel.Create());
        writer.WriteString(channel);
        byte[] bytes = writer.Finish();
        client.Send(bytes, writer.GetLength());
        writer.Close();
    }

    public void EnterGroupChannel()
    {
        int group = ChatPlayer.groupNumber();
        if (group != 0)
            SendEnterChannel(GroupChannel(group));
    }

    public void EnterBoardChannel()
    {
        int? board = ChatPlayer.boardGroup();
        if (board != null && ChatPlayer.groupNumber() != 0)
            SendEnterChannel(BoardChannel(board.Value));
    }

    // Handlers. Each reads its packet only up to the packet's own length.
    public bool OnLoginAck(byte[] buffer)
    {
        if (Protocol.ValueAfterHead(buffer) != 1)
            return false;
        loggedIn = true;
        failedAttempts = 0;
        checksToSkip = 0;
        // The login's heartbeat starts a check period of its own: counted
        // from the connection's start, a login that lands just before a
        // check would have its heartbeat judged unanswered a moment after it
        // went out, and a sound connection would be torn down.
        lastCheck = now();
        SendHeartbeat();
        EnterGroupChannel();
        if (messages.Count == 0)
        {
            ChatMessage welcome = new ChatMessage();
            welcome.tab = ProtocolNames.Chat.TabSystem;
            welcome.system = true;
            welcome.fromChannel = false;
            welcome.text = display(ProtocolNames.TextKeys.ChatWelcome);
            AddMessage(welcome);
        }
        return true;
    }

    public bool OnHeartAck(byte[] buffer)
    {
        if (heartbeats.Count == 0)
            consoleTimed(UnexpectedHeartAckLine);
        else
            heartbeats.Dequeue();
        return true;
    }

    internal bool OnChannelEntered(byte[] buffer)
    {
        consoleLog(ProtocolNames.Chat.ChannelLine + Protocol.ChannelTextOf(buffer) + ChannelSuccessSuffix);
        return true;
    }

    internal bool OnChannelRefused(byte[] buffer)
    {
        consoleLog(ProtocolNames.Chat.ChannelLine + Protocol.ChannelTextOf(buffer) + ChannelFailureSuffix);
        return true;
    }

    public bool OnBan(byte[] buffer)
    {
        int number;
        if (int.TryParse(Protocol.StringAfterHead(buffer), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out number))
            consoleLog(ProtocolNames.Chat.BanLine + number.ToString(CultureInfo.InvariantCulture));
        else
            consoleTimed(BanParseLine);
        return true;
    }

    public bool OnReturnCode(byte[] buffer)
    {
        if (Protocol.ReadId(buffer, 0) != Protocol.ReturnCodeAckId)
            return true;
        int code = Protocol.ValueAfterHead(buffer);
        if (code == 1)
        {
            consoleLog(KickedLine);
            Disconnect();
            ScreenStack.Instance().OpenOverlay(ProtocolNames.ContentResources.MessagePopup, popup => {
                TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
                if (panel == null)
                    return;
                panel.SetTexts(ProtocolNames.TextKeys.ChatLostText, ProtocolNames.TextKeys.ChatLostTitle);
                panel.SetChoiceCallback(choice => GameConfig.Instance.Restart());
            });
        }
        else if (code == 2)
            consoleLog(Code2Line);
        else if (code == 3)
        {
            ChatMessage notice = new ChatMessage();
            notice.tab = ProtocolNames.Chat.TabPrivate;
            notice.system = false;
            notice.fromChannel = false;
            notice.showFlag = false;
            notice.kind = TargetKind;
            notice.text = display(ProtocolNames.TextKeys.ChatCode3);
            notice.received = DateTime.Now;
            AddMessage(notice);
        }
        return true;
    }

    public bool OnServerToChannel(byte[] buffer)
    {
        ChatEvents.OnChannelLine(this, Protocol.ServerToChannel.Parse(buffer));
        return true;
    }

    public bool OnServerToTarget(byte[] buffer)
    {
        ChatEvents.OnTargetLine(this, Protocol.ServerToTarget.Parse(buffer));
        return true;
    }

    // The message list.
    public List<ChatMessage> GetMessages() { return messages; }

    public void AddMessage(ChatMessage message)
    {
        if (message.system && string.IsNullOrEmpty(message.text))
            return;
        messages.Add(message);
        unread = true;
        while (messages.Count > MaxMessages)
            messages.RemoveAt(0);
    }

    public void ClearMessages()
    {
        messages.Clear();
        unread = false;
    }

    public int CountUpTo(int sequence)
    {
        for (int i = messages.Count - 1; i >= 0; --i)
            if (messages[i].sequence <= sequence)
                return i + 1;
        return 0;
    }

    public bool IsUnread() { return unread; }

    public void SetUnread(bool flag) { unread = flag; }
}
