using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Net;
using System.Net.Security;
using System.Security.Authentication;
using System.Net.Sockets;
using System.Security.Cryptography.X509Certificates;
using System.Threading;
using GameJson;
using Mono.Security.Interface;
using KorvaEngine;

// The game's one connection to the chat and notice server. The login-data
// request comes first; its answer names the host, which must be on the
// deployment's allow-list. Resolving, connecting and the TLS handshake run on
// a worker thread, which then reads the stream into a queue; the main
// thread's receive pass drains that queue once per frame, cuts the bytes into
// packets by their heads and hands each one to the handler table.
public class SocketClient
{
    public const int BufferSize = 131064;
    // Nothing longer than a buffer can ever be held whole, so a longer
    // announced length is refused rather than waited for.
    public const int LargestPacket = BufferSize;
    public const string ConnectLine = "SocketClient: connecting to ";
    public const string PortLine = " port ";
    public const string UnknownLine = "SocketClient: no handler for message ";
    public const string UnknownLengthLine = " of length ";
    public const string BadLengthLine = "SocketClient: refused a packet head of length ";
    public const string HandlerFailedLine = "SocketClient: a handler failed on message ";
    public const string SendFailedLine = "SocketClient: a send failed; the channel closes once what it received is handled";
    public const string NotAllowedLine = "SocketClient: the login data names a host that is not allowed";

    public SocketLink socket;
    public byte[] firstBuffer;
    public byte[] secondBuffer;
    public bool connected;
    public bool sendFailed;
    public bool useSecond;
    public int fill;

    // Where the cutter's warnings go; the console in the game.
    public Action<string> log = DebugConsole.LogTimed;
    // The signed-in player's identifier, carried in the login message.
    public Func<string> playerId = () => "";
    // The host the last connection was made to, for the log and for tests.
    public string host = "";
    public int port;

    public void Reset()
    {
        firstBuffer = new byte[BufferSize];
        secondBuffer = new byte[BufferSize];
        fill = 0;
        useSecond = false;
    }

    public byte[] CurrentBuffer() { return useSecond ? secondBuffer : firstBuffer; }

    public void Consume(int start, int count)
    {
        if (count != 0)
            Buffer.BlockCopy(CurrentBuffer(), start, useSecond ? firstBuffer : secondBuffer, 0, count);
        useSecond = !useSecond;
        fill = count;
    }

    public bool Connect(string host, int port)
    {
        if (connected)
            return true;
        this.host = host ?? "";
        this.port = port;
        HttpRequester.Instance().Send(ProtocolNames.Paths.SocketIdentity, null, ConnectAndLogin);
        return connected;
    }

    public void ConnectAndLogin(Response answer)
    {
        if (answer == null || answer.IsEmpty() || !answer.IsSuccess())
            return;
        JsonData data = answer.GetData();
        if (data == null)
            return;
        try
        {
            if (data.HasKey(ProtocolNames.Members.SocketHost))
                host = MemberText(data, ProtocolNames.Members.SocketHost);
            if (data.HasKey(ProtocolNames.Members.SocketPort))
                port = int.Parse(MemberText(data, ProtocolNames.Members.SocketPort), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture);
            if (!IsAllowedHost(host))
            {
                Debug.LogError(NotAllowedLine);
                return;
            }
            DebugConsole.Log(ConnectLine + host + PortLine + port.ToString(CultureInfo.InvariantCulture));
            fill = 0;
            useSecond = false;
            // The login message: its head, then its strings and number in order.
            string answerTextA = MemberText(data, ProtocolNames.Members.SocketTextA);
            string userId = playerId();
            string answerTextB = MemberText(data, ProtocolNames.Members.SocketTextB);
            int answerNumber = int.Parse(MemberText(data, ProtocolNames.Members.SocketNumber), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture);
            PacketWriter writer = new PacketWriter();
            writer.WriteStruct(Protocol.LoginReq.Create());
            writer.WriteString(answerTextA);
            writer.WriteString(userId);
            writer.WriteString(answerTextB);
            writer.WriteInt(answerNumber);
            byte[] login = writer.Finish();
            writer.Close();
            if (connected)
                connected = false;
            if (socket != null)
                socket.Close();
            sendFailed = false;
            socket = new SocketLink(host, port, CaFile(), login);
        }
        catch (Exception e)
        {
            // The failure's type and message only: the login values never reach the log.
            Debug.LogError("SocketClient: the connection cannot start: " + e.GetType().Name + ": " + e.Message);
        }
    }

    static string MemberText(JsonData data, string key)
    {
        JsonData value = data.HasKey(key) ? data.Find(key) : null;
        return value != null ? JsonText.ToDisplayString(value) ?? "" : "";
    }

    static bool IsAllowedHost(string host)
    {
        if (string.IsNullOrEmpty(host))
            return false;
        foreach (string allowed in GameConfig.Instance.allowedHosts)
            if (string.Equals(allowed.TrimEnd('.'), host.TrimEnd('.'), StringComparison.OrdinalIgnoreCase))
                return true;
        return false;
    }

    // The CA file of the deployment, which verifies the server's certificate.
    static string CaFile()
    {
        string file = Environment.GetEnvironmentVariable(GameConfig.DeploymentVariable);
        if (string.IsNullOrEmpty(file))
            file = Path.Combine(Application.persistentDataPath, GameConfig.DeploymentFileName);
        try
        {
            JsonData settings = File.Exists(file) ? JsonText.Parse(File.ReadAllText(file)) : null;
            return settings != null && settings.HasKey(ProtocolNames.Deployment.CaFile) ? MemberText(settings, ProtocolNames.Deployment.CaFile) : "";
        }
        catch (Exception)
        {
            return "";
        }
    }

    // A failed write does not close the client at once: the packets already
    // received are still handled, and the client closes when the stream ends.
    public void Send(byte[] bytes, int count)
    {
        if (!connected || socket == null || sendFailed || !socket.IsOpen())
            return;
        if (!socket.Send(bytes, count))
        {
            sendFailed = true;
            log(SendFailedLine);
        }
    }

    public bool IsConnected() { return connected; }

    public void Close()
    {
        connected = false;
        sendFailed = false;
        if (socket != null)
        {
            socket.Close();
            socket = null;
        }
    }

    // Once per frame on the main thread.
    public bool ReceiveLoop()
    {
        if (socket == null)
            return true;
        if (!connected)
        {
            // The worker is still connecting, or has failed.
            string failure = socket.TakeFailure();
            if (failure != null)
            {
                Debug.LogError("SocketClient: " + failure);
                Close();
                return false;
            }
            // A stream that opened and already ended between two frames
            // still has its packets handled below before the client closes.
            if (!socket.LoginSent())
                return true;
            connected = true;
        }
        // What arrived before the stream ended is still handled.
        bool open = socket.IsOpen();
        byte[] chunk;
        while ((chunk = socket.TakeChunk()) != null)
        {
            if (!Feed(chunk, chunk.Length))
            {
                Close();
                return false;
            }
            if (!connected || socket == null)
                return true;
        }
        if (!open)
        {
            Close();
            return false;
        }
        return true;
    }

    // Appends received bytes and dispatches every packet they complete.
    // Returns false when the stream announced a length it cannot carry; the
    // caller closes the connection, since the stream cannot be resynchronised.
    public bool Feed(byte[] bytes, int count)
    {
        int taken = 0;
        while (taken < count)
        {
            int room = BufferSize - fill;
            int part = Math.Min(room, count - taken);
            Buffer.BlockCopy(bytes, taken, CurrentBuffer(), fill, part);
            fill += part;
            taken += part;
            if (!DispatchComplete())
                return false;
        }
        return true;
    }

    // Hands every complete packet at the start of the buffer to its handlers.
    internal bool DispatchComplete()
    {
        while (fill >= Protocol.HeadSize)
        {
            byte[] buffer = CurrentBuffer();
            int length = Protocol.ReadLength(buffer, 0);
            ushort id = Protocol.ReadId(buffer, 0);
            if (length < 2 || length > LargestPacket - 4)
            {
                log(BadLengthLine + length.ToString(CultureInfo.InvariantCulture));
                fill = 0;
                return false;
            }
            int packetLength = length + 4;
            if (fill < packetLength)
                return true;
            MessageHandler entry = Protocol.HandlerOf(id);
            if (entry == null)
                log(UnknownLine + id.ToString(CultureInfo.InvariantCulture) + UnknownLengthLine + length.ToString(CultureInfo.InvariantCulture));
            else
            {
                try
                {
                    entry(buffer);
                }
                catch (Exception e)
                {
                    // The packet is dropped rather than handed over again.
                    log(HandlerFailedLine + id.ToString(CultureInfo.InvariantCulture) + ": " + e.Message);
                }
            }
            Consume(packetLength, fill - packetLength);
        }
        return true;
    }
}

// The TLS stream of one connection and the worker thread that opens and
// reads it. The main thread only looks at its state and its queue.
public class SocketLink
{
    public const int ReadSize = 16384;

    readonly object m_Lock = new object();
    readonly object m_WriteLock = new object();
    readonly Queue<byte[]> m_Chunks = new Queue<byte[]>();
    readonly string m_Host;
    readonly int m_Port;
    readonly string m_CaFile;
    readonly byte[] m_Login;
    TcpClient m_Tcp;
    SslStream m_Stream;
    string m_Failure;
    volatile bool m_Open;
    volatile bool m_Closed;

    // A link without a worker, for a stand-in stream.
    protected SocketLink() { }

    public SocketLink(string host, int port, string caFile, byte[] login)
    {
        m_Host = host;
        m_Port = port;
        m_CaFile = caFile;
        m_Login = login;
        Thread worker = new Thread(Run);
        worker.IsBackground = true;
        worker.Start();
    }

    // Set once the login message was sent, cleared when the stream ends.
    public virtual bool IsOpen() { return m_Open && !m_Closed; }

    // Whether the login message went out, even if the stream has ended since.
    public virtual bool LoginSent() { return m_Open; }

    public virtual string TakeFailure()
    {
        lock (m_Lock)
        {
            string failure = m_Failure;
            m_Failure = null;
            return failure;
        }
    }

    public virtual byte[] TakeChunk()
    {
        lock (m_Lock)
            return m_Chunks.Count > 0 ? m_Chunks.Dequeue() : null;
    }

    public virtual bool Send(byte[] bytes, int count)
    {
        try
        {
            lock (m_WriteLock)
                m_Stream.Write(bytes, 0, count);
            return true;
        }
        catch (Exception)
        {
            return false;
        }
    }

    public virtual void Close()
    {
        m_Closed = true;
        try
        {
            if (m_Stream != null)
                m_Stream.Close();
            if (m_Tcp != null)
                m_Tcp.Close();
        }
        catch (Exception)
        {
        }
    }

    void Run()
    {
        try
        {
            m_Tcp = new TcpClient(AddressFamily.InterNetwork);
            m_Tcp.NoDelay = true;
            m_Tcp.Connect(m_Host, m_Port);
            // The runtime's standard checks: the certificate must chain to a
            // trusted root and carry the host's name.
            MonoTlsSettings settings = MonoTlsSettings.CopyDefaultSettings();
            if (!string.IsNullOrEmpty(m_CaFile))
                settings.TrustAnchors = new X509CertificateCollection { ReadAuthority(m_CaFile) };
            settings.RemoteCertificateValidationCallback = CheckCertificate;
            IMonoSslStream tls = MonoTlsProviderFactory.GetProvider().CreateSslStream(m_Tcp.GetStream(), false, settings);
            tls.AuthenticateAsClientAsync(m_Host, null, SslProtocols.Tls12, false).Wait();
            m_Stream = tls.SslStream;
            if (m_Closed)
                return;
            lock (m_WriteLock)
                m_Stream.Write(m_Login, 0, m_Login.Length);
            m_Open = true;
            byte[] buffer = new byte[ReadSize];
            while (!m_Closed)
            {
                int count = m_Stream.Read(buffer, 0, buffer.Length);
                if (count <= 0)
                    break;
                byte[] chunk = new byte[count];
                Buffer.BlockCopy(buffer, 0, chunk, 0, count);
                lock (m_Lock)
                    m_Chunks.Enqueue(chunk);
            }
        }
        catch (Exception e)
        {
            if (!m_Closed && !m_Open)
                lock (m_Lock)
                    m_Failure = "the connection failed: " + Describe(e);
        }
        finally
        {
            m_Closed = true;
        }
    }

    // The failure and its causes, by type and message.
    static string Describe(Exception e)
    {
        string text = e.GetType().Name + ": " + e.Message;
        for (Exception inner = e.InnerException; inner != null; inner = inner.InnerException)
            text += " <- " + inner.GetType().Name + ": " + inner.Message;
        return text;
    }

    // The runtime's own checks stand, except that its TLS layer matches host
    // names only: a host given as an IP address is matched here against the
    // certificate's IP address entries. A chain or any other error refuses.
    bool CheckCertificate(string targetHost, X509Certificate certificate, X509Chain chain, MonoSslPolicyErrors errors)
    {
        if (errors == MonoSslPolicyErrors.None)
            return true;
        IPAddress address;
        if (errors != MonoSslPolicyErrors.RemoteCertificateNameMismatch || certificate == null || !IPAddress.TryParse(m_Host, out address))
            return false;
        byte[] wanted = address.GetAddressBytes();
        foreach (X509Extension extension in new X509Certificate2(certificate).Extensions)
            if (extension.Oid.Value == "2.5.29.17" && NamesAddress(extension.RawData, wanted))
                return true;
        return false;
    }

    // Whether a subject-alternative-name list (a DER sequence of general
    // names) holds the address among its IP address entries (context tag 7).
    public static bool NamesAddress(byte[] der, byte[] address)
    {
        int at = 0, end;
        if (!ReadHeader(der, ref at, out end, 0x30) || end != der.Length)
            return false;
        while (at < end)
        {
            byte tag = der[at];
            int valueEnd;
            if (!ReadHeader(der, ref at, out valueEnd, tag) || valueEnd > end)
                return false;
            if (tag == 0x87 && valueEnd - at == address.Length)
            {
                bool same = true;
                for (int i = 0; i < address.Length; ++i)
                    same &= der[at + i] == address[i];
                if (same)
                    return true;
            }
            at = valueEnd;
        }
        return false;
    }

    static bool ReadHeader(byte[] der, ref int at, out int end, byte tag)
    {
        end = 0;
        if (at + 2 > der.Length || der[at] != tag)
            return false;
        int length = der[at + 1];
        at += 2;
        if (length >= 0x80)
        {
            int count = length & 0x7f;
            if (count == 0 || count > 3 || at + count > der.Length)
                return false;
            length = 0;
            for (int i = 0; i < count; ++i)
                length = length << 8 | der[at++];
        }
        end = at + length;
        return end <= der.Length;
    }

    // The deployment's CA certificate (PEM or DER), the trust anchor of the
    // channel besides the machine's own roots.
    public static X509Certificate ReadAuthority(string file)
    {
        byte[] bytes = File.ReadAllBytes(file);
        string text = System.Text.Encoding.ASCII.GetString(bytes);
        const string begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
        int from = text.IndexOf(begin, StringComparison.Ordinal);
        if (from >= 0)
        {
            from += begin.Length;
            int to = text.IndexOf(end, from, StringComparison.Ordinal);
            if (to < 0)
                throw new InvalidDataException("the CA file has no end marker");
            bytes = Convert.FromBase64String(text.Substring(from, to - from));
        }
        return new X509Certificate(bytes);
    }
}
