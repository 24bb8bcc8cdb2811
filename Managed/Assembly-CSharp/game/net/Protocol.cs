using System;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;

// A handler of one socket message: it receives the receive buffer whose first
// byte is the first byte of its packet; later bytes may belong to later
// packets, so a reader stops at the packet's own length.
public delegate bool MessageHandler(byte[] buffer);

// The socket channel's wire format: packed little-endian structures, strings
// as a signed 32-bit byte count and that many UTF-8 bytes, and the table of
// handlers by 16-bit message id.
public static class Protocol
{
    public const int HeadSize = 6;
    public const int FixedSizeWithKind = 10;
    public const string ShortReadWarning = "Protocol: fewer bytes than the structure needs";

    public const ushort HeartId = 1;
    public const ushort HeartAckId = 2;
    public const ushort ReturnCodeAckId = 5;
    public const ushort LoginReqId = 100;
    public const ushort LoginAckId = 101;
    public const ushort SendFriendsListId = 103;
    public const ushort FriendsListLiveId = 104;
    public const ushort EnterChannelId = 107;
    public const ushort EnterChannelSucessId = 108;
    public const ushort EnterChannelFailureId = 109;
    public const ushort SendToChannelId = 110;
    public const ushort SendToTargetId = 111;
    public const ushort ServerToChannelId = 112;
    public const ushort ServerToTargetId = 113;
    public const ushort BanId = 117;

    static readonly MessageHandler[] handlers = new MessageHandler[65536];

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct msgHead
    {
        public int length;
        public ushort id;

        public msgHead(ushort messageId)
        {
            length = 2;
            id = messageId;
        }

        public int PacketLength() { return length + 4; }
    }

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct NullMsg
    {
        public msgHead head;
        public NullMsg(ushort id) { head = new msgHead(id); }
    }

    // The messages whose fixed part is the head alone (6 bytes).
    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct Heart
    {
        public msgHead head;
        public static Heart Create() { Heart h; h.head = new msgHead(HeartId); return h; }
    }

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct HeartAck
    {
        public msgHead head;
        public static HeartAck Create() { HeartAck h; h.head = new msgHead(HeartAckId); return h; }
    }

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct ReturnCodeAck
    {
        public msgHead head;
        public static ReturnCodeAck Create() { ReturnCodeAck h; h.head = new msgHead(ReturnCodeAckId); return h; }
    }

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct LoginReq
    {
        public msgHead head;
        public static LoginReq Create() { LoginReq h; h.head = new msgHead(LoginReqId); return h; }
    }

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct EnterChannel
    {
        public msgHead head;
        public static EnterChannel Create() { EnterChannel h; h.head = new msgHead(EnterChannelId); return h; }
    }

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct Ban
    {
        public msgHead head;
        public static Ban Create() { Ban h; h.head = new msgHead(BanId); return h; }
    }

    // The messages with one 32-bit value after the head (10 bytes).
    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct LoginAck
    {
        public msgHead head;
        public int result;
        public LoginAck(int value) { head = HeadOfFixed(LoginAckId); result = value; }
    }

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct SendFriendsList
    {
        public msgHead head;
        public int value;
        public SendFriendsList(int number) { head = HeadOfFixed(SendFriendsListId); value = number; }
    }

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct FriendsListLive
    {
        public msgHead head;
        public int value;
        public FriendsListLive(int number) { head = HeadOfFixed(FriendsListLiveId); value = number; }
    }

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct EnterChannelSucess
    {
        public msgHead head;
        public int textBytes;
        public EnterChannelSucess(int count) { head = HeadOfFixed(EnterChannelSucessId); textBytes = count; }
    }

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct EnterChannelFailure
    {
        public msgHead head;
        public int textBytes;
        public EnterChannelFailure(int count) { head = HeadOfFixed(EnterChannelFailureId); textBytes = count; }
    }

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct SendToChannel
    {
        public msgHead head;
        public int kind;
        public SendToChannel(int messageKind) { head = HeadOfFixed(SendToChannelId); kind = messageKind; }
    }

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct SendToTarget
    {
        public msgHead head;
        public int kind;
        public SendToTarget(int messageKind) { head = HeadOfFixed(SendToTargetId); kind = messageKind; }
    }

    // A server line: head, kind, then four strings on the wire. The strings
    // are not part of the structure image; Parse reads them.
    public struct ServerToTarget
    {
        public msgHead head;
        public int kind;
        public string text1, text2, text3, text4;

        public static ServerToTarget Parse(byte[] bytes)
        {
            ServerToTarget line = new ServerToTarget();
            line.head = (msgHead)BytesToStructAt(bytes, typeof(msgHead));
            int end = CheckedEnd(bytes, line.head, FixedSizeWithKind);
            line.kind = ReadInt(bytes, HeadSize);
            int at = FixedSizeWithKind;
            line.text1 = ReadString(bytes, ref at, end);
            line.text2 = ReadString(bytes, ref at, end);
            line.text3 = ReadString(bytes, ref at, end);
            line.text4 = ReadString(bytes, ref at, end);
            return line;
        }
    }

    public struct ServerToChannel
    {
        public msgHead head;
        public int kind;
        public string text1, text2, text3, text4;

        public static ServerToChannel Parse(byte[] bytes)
        {
            ServerToTarget read = ServerToTarget.Parse(bytes);
            ServerToChannel line;
            line.head = read.head;
            line.kind = read.kind;
            line.text1 = read.text1;
            line.text2 = read.text2;
            line.text3 = read.text3;
            line.text4 = read.text4;
            return line;
        }
    }

    // Fixed text blocks: a UTF-8 text zero-padded to the block size.
    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct Byte12
    {
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 12)] public byte[] bytes;
        public byte[] ToBytes() { return StructToBytes(this); }
        public static Byte12 FromBytes(byte[] data) { Byte12 b; b.bytes = FitBlock(data, 12, "Byte12: the text is longer than 12 bytes"); return b; }
        public static Byte12 FromString(string text) { return FromBytes(Encoding.UTF8.GetBytes(text)); }
        public override string ToString() { return Encoding.UTF8.GetString(bytes ?? new byte[12]); }
    }

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct Byte24
    {
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 24)] public byte[] bytes;
        public byte[] ToBytes() { return StructToBytes(this); }
        public static Byte24 FromBytes(byte[] data) { Byte24 b; b.bytes = FitBlock(data, 24, "Byte24: the text is longer than 24 bytes"); return b; }
        public static Byte24 FromString(string text) { return FromBytes(Encoding.UTF8.GetBytes(text)); }
        public override string ToString() { return Encoding.UTF8.GetString(bytes ?? new byte[24]); }
    }

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct Byte32
    {
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 32)] public byte[] bytes;
        public byte[] ToBytes() { return StructToBytes(this); }
        public static Byte32 FromBytes(byte[] data) { Byte32 b; b.bytes = FitBlock(data, 32, "Byte32: the text is longer than 32 bytes"); return b; }
        public static Byte32 FromString(string text) { return FromBytes(Encoding.UTF8.GetBytes(text)); }
        public override string ToString() { return Encoding.UTF8.GetString(bytes ?? new byte[32]); }
    }

    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct Byte64
    {
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 64)] public byte[] bytes;
        public byte[] ToBytes() { return StructToBytes(this); }
        public static Byte64 FromBytes(byte[] data) { Byte64 b; b.bytes = FitBlock(data, 64, "Byte64: the text is longer than 64 bytes"); return b; }
        public static Byte64 FromString(string text) { return FromBytes(Encoding.UTF8.GetBytes(text)); }
        public override string ToString() { return Encoding.UTF8.GetString(bytes ?? new byte[64]); }
    }

    // Where warnings go; the console by default. Tests without the engine
    // put their own sink here.
    public static Action<string> warn = DebugConsole.LogTimedAlt;

    static byte[] FitBlock(byte[] data, int size, string warning)
    {
        byte[] block = new byte[size];
        if (data.Length > size)
        {
            warn(warning);
            return block;
        }
        Buffer.BlockCopy(data, 0, block, 0, data.Length);
        return block;
    }

    static msgHead HeadOfFixed(ushort id)
    {
        msgHead head = new msgHead(id);
        head.length = FixedSizeWithKind;
        return head;
    }

    public static byte[] StructToBytes(object value)
    {
        if (value is int)
            return BitConverter.GetBytes((int)value);
        int size = Marshal.SizeOf(value.GetType());
        byte[] bytes = new byte[size];
        IntPtr memory = Marshal.AllocHGlobal(size);
        try
        {
            Marshal.StructureToPtr(value, memory, false);
            Marshal.Copy(memory, bytes, 0, size);
        }
        finally
        {
            Marshal.FreeHGlobal(memory);
        }
        return bytes;
    }

    public static int ImageSize(Type type) { return type == typeof(int) ? 4 : Marshal.SizeOf(type); }

    public static object BytesToStruct(byte[] bytes, int start, Type type)
    {
        int size = ImageSize(type);
        if (start < 0 || bytes.Length - start < size)
        {
            warn(ShortReadWarning);
            throw new ArgumentOutOfRangeException("start", "fewer than " + size + " bytes remain at " + start);
        }
        if (type == typeof(int))
            return ReadInt(bytes, start);
        GCHandle pinned = GCHandle.Alloc(bytes, GCHandleType.Pinned);
        try
        {
            return Marshal.PtrToStructure(new IntPtr(pinned.AddrOfPinnedObject().ToInt64() + start), type);
        }
        finally
        {
            pinned.Free();
        }
    }

    public static object BytesToStructAt(byte[] bytes, Type type) { return BytesToStruct(bytes, 0, type); }

    public static void AddHandler(ushort id, MessageHandler handler)
    {
        handlers[id] = handlers[id] == null ? handler : (MessageHandler)Delegate.Combine(handlers[id], handler);
    }

    public static MessageHandler HandlerOf(ushort id) { return handlers[id]; }

    // Little-endian whatever the machine's order.
    internal static int ReadInt(byte[] bytes, int at)
    {
        if (at < 0 || bytes.Length - at < 4)
            throw new ArgumentOutOfRangeException("at", "a 32-bit value does not fit at " + at);
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24;
    }

    // The head's length and id read without marshalling, for the stream cutter.
    public static int ReadLength(byte[] bytes, int at) { return ReadInt(bytes, at); }

    public static ushort ReadId(byte[] bytes, int at) { return (ushort)(bytes[at + 4] | bytes[at + 5] << 8); }

    // The end of the packet within the buffer; the packet must hold at least
    // its fixed part and lie inside the buffer.
    internal static int CheckedEnd(byte[] bytes, msgHead head, int fixedSize)
    {
        int end = head.PacketLength();
        if (head.length < fixedSize - 4 || end > bytes.Length)
            throw new FormatException("a packet of " + end + " bytes cannot hold its " + fixedSize + "-byte fixed part");
        return end;
    }

    // One string at `at`: a count that is negative or runs past the packet's
    // end is refused, so a hostile count reads nothing outside the packet.
    internal static string ReadString(byte[] bytes, ref int at, int end)
    {
        if (end - at < 4)
            throw new FormatException("a string count runs past the packet's end");
        int count = ReadInt(bytes, at);
        if (count < 0 || count > end - at - 4)
            throw new FormatException("a string of " + count + " bytes does not fit the packet");
        string text = Encoding.UTF8.GetString(bytes, at + 4, count);
        at += 4 + count;
        return text;
    }

    // The text of a channel entry answer: from the end of its fixed part to
    // the packet's end, whatever its byte count field says.
    public static string ChannelTextOf(byte[] bytes)
    {
        msgHead head = (msgHead)BytesToStructAt(bytes, typeof(msgHead));
        int end = CheckedEnd(bytes, head, FixedSizeWithKind);
        return Encoding.UTF8.GetString(bytes, FixedSizeWithKind, end - FixedSizeWithKind);
    }

    // The 32-bit value after the head of a 10-byte message.
    public static int ValueAfterHead(byte[] bytes)
    {
        msgHead head = (msgHead)BytesToStructAt(bytes, typeof(msgHead));
        CheckedEnd(bytes, head, FixedSizeWithKind);
        return ReadInt(bytes, HeadSize);
    }

    // The one string after the head.
    public static string StringAfterHead(byte[] bytes)
    {
        msgHead head = (msgHead)BytesToStructAt(bytes, typeof(msgHead));
        int end = CheckedEnd(bytes, head, FixedSizeWithKind);
        int at = HeadSize;
        return ReadString(bytes, ref at, end);
    }
}

// Assembles one outgoing packet: the message structure (its head first),
// then its strings and numbers; Finish writes the length over the head.
public class PacketWriter
{
    MemoryStream stream = new MemoryStream();

    public void WriteStruct(object value) { WriteBytes(Protocol.StructToBytes(value)); }

    public void WriteInt(int number)
    {
        stream.WriteByte((byte)number);
        stream.WriteByte((byte)(number >> 8));
        stream.WriteByte((byte)(number >> 16));
        stream.WriteByte((byte)(number >> 24));
    }

    public void WriteBytes(byte[] bytes) { stream.Write(bytes, 0, bytes.Length); }

    public void WriteString(string text)
    {
        byte[] bytes = new UTF8Encoding(false).GetBytes(text ?? "");
        WriteInt(bytes.Length);
        WriteBytes(bytes);
    }

    public byte[] Finish()
    {
        long end = stream.Length;
        stream.Position = 0;
        WriteInt((int)(end - 4));
        stream.Position = end;
        return stream.ToArray();
    }

    public int GetLength() { return (int)stream.Length; }

    public void Close() { stream.Close(); }
}
