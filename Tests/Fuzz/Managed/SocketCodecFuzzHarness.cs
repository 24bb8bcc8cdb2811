using System;
using System.IO;

// Feeds one input to the socket channel's receiving side: a client's packet
// cutter takes the bytes in pieces (the first byte says how many, 1 to 4,
// the rest is the stream), and every packet it completes goes to the reader
// of its message, as the chat centre reads them. A reader's own refusal of
// a packet (a format or range error) is a pass. A finding is any other
// exception, a cutter that fails on its own, or a reader whose answer
// depends on the bytes after its packet in the receive buffer (they belong
// to later packets).
public static class SocketCodecFuzzHarness
{
    static readonly ushort[] s_Messages = {
        Protocol.HeartAckId, Protocol.ReturnCodeAckId, Protocol.LoginAckId, Protocol.FriendsListLiveId,
        Protocol.EnterChannelSucessId, Protocol.EnterChannelFailureId, Protocol.ServerToChannelId,
        Protocol.ServerToTargetId, Protocol.BanId,
    };

    static bool s_Registered;
    static string s_Fault;

    public static string Run(byte[] input)
    {
        try
        {
            return Feed(input);
        }
        catch (Exception e)
        {
            return e.ToString();
        }
    }

    static string Feed(byte[] input)
    {
        if (!s_Registered)
        {
            s_Registered = true;
            Protocol.warn = line => { };
            foreach (ushort id in s_Messages)
                Protocol.AddHandler(id, ReadPacket);
        }
        s_Fault = null;
        SocketClient client = new SocketClient();
        string failure = null;
        client.log = line => {
            if (line.StartsWith(SocketClient.HandlerFailedLine, StringComparison.Ordinal))
                failure = line;
        };
        client.Reset();
        int pieces = input.Length == 0 ? 1 : 1 + input[0] % 4;
        int start = Math.Min(1, input.Length);
        int body = input.Length - start;
        for (int i = 0; i < pieces && s_Fault == null; ++i)
        {
            int from = start + body * i / pieces;
            int to = start + body * (i + 1) / pieces;
            byte[] piece = new byte[to - from];
            Array.Copy(input, from, piece, 0, piece.Length);
            if (!client.Feed(piece, piece.Length))
                break;
        }
        if (s_Fault != null)
            return s_Fault;
        // The harness's readers catch their own refusals: a handler failure
        // the cutter logged is something else.
        return failure;
    }

    // The chat centre's reading of each message, answered as text so two
    // readings can be compared.
    static string Read(byte[] buffer)
    {
        ushort id = Protocol.ReadId(buffer, 0);
        switch (id)
        {
            case Protocol.EnterChannelSucessId:
            case Protocol.EnterChannelFailureId:
                return Protocol.ChannelTextOf(buffer);
            case Protocol.ServerToChannelId:
            {
                Protocol.ServerToChannel line = Protocol.ServerToChannel.Parse(buffer);
                return line.kind + "|" + line.text1 + "|" + line.text2 + "|" + line.text3 + "|" + line.text4;
            }
            case Protocol.ServerToTargetId:
            {
                Protocol.ServerToTarget line = Protocol.ServerToTarget.Parse(buffer);
                string again = RoundTrip(line);
                if (again != null)
                    s_Fault = again;
                return line.kind + "|" + line.text1 + "|" + line.text2 + "|" + line.text3 + "|" + line.text4;
            }
            case Protocol.BanId:
                return Protocol.StringAfterHead(buffer);
            case Protocol.HeartAckId:
                return ((Protocol.msgHead)Protocol.BytesToStructAt(buffer, typeof(Protocol.msgHead))).length.ToString();
            default:
                return Protocol.ValueAfterHead(buffer).ToString();
        }
    }

    // A reading, or the reader's own refusal by its kind.
    static string ReadOrRefuse(byte[] buffer)
    {
        try
        {
            return "read " + Read(buffer);
        }
        catch (FormatException)
        {
            return "refused (format)";
        }
        catch (ArgumentOutOfRangeException)
        {
            return "refused (range)";
        }
    }

    static bool ReadPacket(byte[] buffer)
    {
        try
        {
            string reading = ReadOrRefuse(buffer);
            // The same packet with other bytes after it must read the same.
            int packet = Protocol.ReadLength(buffer, 0) + 4;
            byte[] alone = new byte[buffer.Length];
            for (int i = 0; i < alone.Length; ++i)
                alone[i] = i < packet ? buffer[i] : (byte)(0xA5 ^ i);
            string again = ReadOrRefuse(alone);
            if (again != reading && s_Fault == null)
                s_Fault = "message " + Protocol.ReadId(buffer, 0) + " of " + packet + " bytes reads '" + reading +
                          "' but '" + again + "' with other bytes after it";
        }
        catch (Exception e)
        {
            if (s_Fault == null)
                s_Fault = e.ToString();
        }
        return true;
    }

    // A server line written again as the peer writes it must read the same.
    static string RoundTrip(Protocol.ServerToTarget line)
    {
        PacketWriter writer = new PacketWriter();
        writer.WriteInt(0);
        writer.WriteBytes(BitConverter.GetBytes(Protocol.ServerToTargetId));
        writer.WriteInt(line.kind);
        writer.WriteString(line.text1);
        writer.WriteString(line.text2);
        writer.WriteString(line.text3);
        writer.WriteString(line.text4);
        byte[] bytes = writer.Finish();
        Protocol.ServerToTarget again = Protocol.ServerToTarget.Parse(bytes);
        if (again.kind != line.kind || again.text1 != line.text1 || again.text2 != line.text2 ||
            again.text3 != line.text3 || again.text4 != line.text4)
            return "a server line written again reads differently";
        return null;
    }
}
