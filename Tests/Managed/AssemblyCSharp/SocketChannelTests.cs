using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.Serialization;
using System.Text;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The socket channel without the engine: packet images, the stream
    // cutter of the socket client, string reading, and the chat centre's
    // keep-alive, message list and kind tables on a chat centre made without
    // its engine object.
    public class SocketChannelTests
    {
        static string Hex(byte[] bytes) { return BitConverter.ToString(bytes); }

        static byte[] Packet(ushort id, byte[] body)
        {
            byte[] packet = new byte[6 + body.Length];
            BitConverter.GetBytes(body.Length + 2).CopyTo(packet, 0);
            BitConverter.GetBytes(id).CopyTo(packet, 4);
            body.CopyTo(packet, 6);
            return packet;
        }

        static byte[] Line(ushort id, int kind, params string[] texts)
        {
            PacketWriter writer = new PacketWriter();
            writer.WriteStruct(new Protocol.SendToChannel(kind));
            foreach (string text in texts)
                writer.WriteString(text);
            byte[] bytes = writer.Finish();
            BitConverter.GetBytes(id).CopyTo(bytes, 4);
            return bytes;
        }

        static byte[] Join(params byte[][] parts)
        {
            List<byte> all = new List<byte>();
            foreach (byte[] part in parts)
                all.AddRange(part);
            return all.ToArray();
        }

        [Test]
        public void PacketImagesHaveTheirPackedLittleEndianLayouts()
        {
            Protocol.Heart heart = Protocol.Heart.Create();
            Assert.AreEqual("02-00-00-00-01-00", Hex(Protocol.StructToBytes(heart)), "the heartbeat");
            Assert.AreEqual(6, Protocol.ImageSize(typeof(Protocol.msgHead)));
            Assert.AreEqual(10, Protocol.ImageSize(typeof(Protocol.SendToTarget)));
            Assert.AreEqual(4, Protocol.ImageSize(typeof(int)));

            PacketWriter writer = new PacketWriter();
            writer.WriteStruct(new Protocol.SendToTarget(101));
            writer.WriteString("ab");
            writer.WriteString("c");
            byte[] line = writer.Finish();
            Assert.AreEqual(21, writer.GetLength());
            writer.Close();
            Assert.AreEqual("11-00-00-00-6F-00-65-00-00-00-02-00-00-00-61-62-01-00-00-00-63", Hex(line),
                            "length 17, id 111, kind 101, two strings");

            Protocol.msgHead head = (Protocol.msgHead)Protocol.BytesToStructAt(line, typeof(Protocol.msgHead));
            Assert.AreEqual(17, head.length);
            Assert.AreEqual((ushort)111, head.id);
            Assert.AreEqual(21, head.PacketLength());
            Assert.AreEqual(101, (int)Protocol.BytesToStruct(line, 6, typeof(int)));

            byte[] empty = Line(112, 7, "", "", "", "");
            Assert.AreEqual(26, empty.Length, "four empty strings are four zero counts");
            Protocol.ServerToChannel parsed = Protocol.ServerToChannel.Parse(empty);
            Assert.AreEqual(7, parsed.kind);
            Assert.AreEqual("", parsed.text1);
            Assert.AreEqual("", parsed.text4);

            Protocol.ServerToTarget target = Protocol.ServerToTarget.Parse(Line(113, 101, "u1", "Ann", "", "hé"));
            Assert.AreEqual("Ann", target.text2);
            Assert.AreEqual("hé", target.text4, "UTF-8 texts");

            // A channel answer's text runs from offset 10 to the packet's end,
            // whatever its count says; an answer of length 6 carries none.
            Assert.AreEqual("", Protocol.ChannelTextOf(Packet(108, new byte[] { 9, 0, 0, 0 })));
            Assert.AreEqual("grp-ch-4", Protocol.ChannelTextOf(Packet(108, Join(new byte[] { 99, 0, 0, 0 }, Encoding.UTF8.GetBytes("grp-ch-4")))));
        }

        [Test]
        public void ReadersRefuseShortPacketsAndHostileStringCounts()
        {
            List<string> warnings = new List<string>();
            Protocol.warn = warnings.Add;
            Assert.Throws<ArgumentOutOfRangeException>(() => Protocol.BytesToStruct(new byte[8], 4, typeof(Protocol.msgHead)));
            Assert.AreEqual(1, warnings.Count, "a short read warns first");

            byte[] good = Line(113, 101, "a", "b", "c", "d");
            byte[] negative = (byte[])good.Clone();
            BitConverter.GetBytes(-1).CopyTo(negative, 10);
            byte[] pastEnd = (byte[])good.Clone();
            BitConverter.GetBytes(1000).CopyTo(pastEnd, 10);
            // The packet's own length ends before the buffer does: the reader
            // must not take bytes of the next packet.
            byte[] intoNext = Join(Line(113, 101, "a", "b", "c"), Line(113, 1, "zzzz"));
            foreach (byte[] bad in new[] { negative, pastEnd, intoNext })
                Assert.Throws<FormatException>(() => Protocol.ServerToTarget.Parse(bad));
            Assert.Throws<FormatException>(() => Protocol.ValueAfterHead(Packet(101, new byte[0])));
        }

        [Test]
        public void TextBlocksPadOrRefuse()
        {
            List<string> warnings = new List<string>();
            Protocol.warn = warnings.Add;
            Assert.AreEqual("abc" + new string('\0', 9), Protocol.Byte12.FromString("abc").ToString());
            Assert.AreEqual(12, Protocol.Byte12.FromString("abc").ToBytes().Length);
            Assert.AreEqual(new string('\0', 24), Protocol.Byte24.FromString(new string('x', 25)).ToString(), "too long: all zero");
            Assert.AreEqual(1, warnings.Count);
            Assert.AreEqual(64, Protocol.Byte64.FromString(new string('é', 32)).ToBytes().Length, "exactly the block size");
            Assert.AreEqual((byte)0, Protocol.Byte32.FromBytes(new byte[32]).ToBytes()[31]);
        }

        // Ids of their own, so the game's handlers are not touched.
        const ushort RecordId = 40001, ClosingId = 40002, FailingId = 40003, UnknownId = 40999;
        static readonly List<string> seen = new List<string>();
        static SocketClient closingTarget;

        static SocketChannelTests()
        {
            Protocol.AddHandler(RecordId, buffer => { seen.Add(Encoding.UTF8.GetString(buffer, 6, Protocol.ReadLength(buffer, 0) - 2)); return true; });
            Protocol.AddHandler(ClosingId, buffer => { seen.Add("close"); closingTarget.Close(); return true; });
            Protocol.AddHandler(FailingId, buffer => { seen.Add("fail"); throw new InvalidOperationException("handler fault"); });
        }

        static SocketClient Client(List<string> log)
        {
            SocketClient client = new SocketClient();
            client.Reset();
            client.log = log.Add;
            client.connected = true;
            seen.Clear();
            return client;
        }

        static byte[] Text(ushort id, string text) { return Packet(id, Encoding.UTF8.GetBytes(text)); }

        [Test]
        public void TheCutterJoinsSplitPacketsAndDispatchesInOrder()
        {
            List<string> log = new List<string>();
            SocketClient client = Client(log);
            byte[] one = Text(RecordId, "first");
            Assert.IsTrue(client.Feed(one, 4));
            Assert.AreEqual(0, seen.Count, "four bytes: no head yet");
            byte[] rest = new byte[one.Length - 4];
            Array.Copy(one, 4, rest, 0, rest.Length);
            Assert.IsTrue(client.Feed(rest, rest.Length));
            Assert.AreEqual("first", string.Join(",", seen), "dispatched once its last bytes arrive");
            Assert.AreEqual(0, client.fill);

            seen.Clear();
            byte[] three = Join(Text(RecordId, "a"), Text(RecordId, "b"), Text(RecordId, "c"));
            client.Feed(three, three.Length);
            Assert.AreEqual("a,b,c", string.Join(",", seen), "three in one read, in order");

            // A packet whose last byte arrives alone is handled with that byte.
            seen.Clear();
            byte[] last = Text(RecordId, "lone");
            client.Feed(last, last.Length - 1);
            Assert.AreEqual(0, seen.Count);
            client.Feed(new[] { last[last.Length - 1] }, 1);
            Assert.AreEqual("lone", string.Join(",", seen));

            // A packet longer than one read, delivered in many small pieces.
            seen.Clear();
            byte[] big = Text(RecordId, new string('q', 100000));
            for (int at = 0; at < big.Length; at += 7000)
            {
                byte[] piece = new byte[Math.Min(7000, big.Length - at)];
                Array.Copy(big, at, piece, 0, piece.Length);
                Assert.IsTrue(client.Feed(piece, piece.Length));
            }
            Assert.AreEqual(1, seen.Count);
            Assert.AreEqual(100000, seen[0].Length);
            Assert.AreEqual(0, log.Count, string.Join("\n", log));
        }

        [Test]
        public void UnknownIdsFailingHandlersAndClosingHandlersSkipOnePacket()
        {
            List<string> log = new List<string>();
            SocketClient client = Client(log);
            closingTarget = client;
            byte[] stream = Join(Text(UnknownId, "??"), Text(RecordId, "after-unknown"), Text(FailingId, "x"),
                                 Text(RecordId, "after-fault"), Text(ClosingId, ""), Text(RecordId, "after-close"));
            Assert.IsTrue(client.Feed(stream, stream.Length));
            Assert.AreEqual("after-unknown,fail,after-fault,close,after-close", string.Join(",", seen),
                            "complete packets are all handled, also after a handler closed the client");
            Assert.AreEqual(2, log.Count, string.Join("\n", log));
            Assert.AreEqual(SocketClient.UnknownLine + UnknownId + SocketClient.UnknownLengthLine + "4", log[0]);
            Assert.IsTrue(log[1].StartsWith(SocketClient.HandlerFailedLine + FailingId), log[1]);
            Assert.IsFalse(client.IsConnected());
            Assert.AreEqual(0, client.fill, "the failing packet was not kept for another try");
        }

        [Test]
        public void BadLengthsAreRefused()
        {
            foreach (int length in new[] { -4, -1, 0, 1, SocketClient.LargestPacket - 3, int.MaxValue })
            {
                List<string> log = new List<string>();
                SocketClient client = Client(log);
                byte[] head = new byte[6];
                BitConverter.GetBytes(length).CopyTo(head, 0);
                BitConverter.GetBytes(RecordId).CopyTo(head, 4);
                byte[] stream = Join(head, Text(RecordId, "never"));
                Assert.IsFalse(client.Feed(stream, stream.Length), "length " + length);
                Assert.AreEqual(0, seen.Count);
                Assert.AreEqual(SocketClient.BadLengthLine + length, log[0]);
            }
            // The largest packet a buffer holds is still read.
            List<string> fine = new List<string>();
            SocketClient largest = Client(fine);
            byte[] full = Text(RecordId, new string('w', SocketClient.LargestPacket - 6));
            Assert.IsTrue(largest.Feed(full, full.Length));
            Assert.AreEqual(1, seen.Count);
        }

        static byte[] FromHex(string hex)
        {
            string[] parts = hex.Split('-');
            byte[] bytes = new byte[parts.Length];
            for (int i = 0; i < parts.Length; ++i)
                bytes[i] = Convert.ToByte(parts[i], 16);
            return bytes;
        }

        [Test]
        public void AnAddressHostMatchesOnlyTheCertificatesAddressEntries()
        {
            // 127.0.0.1, ::1 and the name localhost, as a test server's certificate lists them.
            byte[] names = FromHex("30-23-87-04-7F-00-00-01-87-10-00-00-00-00-00-00-00-00-00-00-00-00-00-00-00-01-82-09-6C-6F-63-61-6C-68-6F-73-74");
            Assert.IsTrue(SocketLink.NamesAddress(names, new byte[] { 127, 0, 0, 1 }));
            byte[] six = new byte[16];
            six[15] = 1;
            Assert.IsTrue(SocketLink.NamesAddress(names, six));
            Assert.IsFalse(SocketLink.NamesAddress(names, new byte[] { 127, 0, 0, 2 }));
            // The name's bytes are not an address entry, even where they spell one.
            Assert.IsFalse(SocketLink.NamesAddress(FromHex("30-06-82-04-7F-00-00-01"), new byte[] { 127, 0, 0, 1 }));
            // Cut or overlong lists are refused, not read past their end.
            foreach (string bad in new[] { "30-23-87-04-7F-00-00", "30-06-87-09-7F-00-00-01", "31-06-87-04-7F-00-00-01", "30", "" })
                Assert.IsFalse(SocketLink.NamesAddress(bad.Length == 0 ? new byte[0] : FromHex(bad), new byte[] { 127, 0, 0, 1 }), bad);
        }

        // A chat centre without its engine object: the constructor of an
        // engine component is the engine's, so the fields are set here.
        static ChatCenter Center(Func<float> clock, List<string> log)
        {
            ChatCenter center = (ChatCenter)FormatterServices.GetUninitializedObject(typeof(ChatCenter));
            center.client = new SocketClient();
            center.client.log = log.Add;
            center.now = clock;
            center.engineLog = log.Add;
            center.consoleLog = line => log.Add("console " + line);
            center.consoleTimed = line => log.Add("timed " + line);
            center.consoleAlt = line => log.Add("alt " + line);
            center.display = key => "<" + key + ">";
            center.messages = new List<ChatMessage>();
            center.heartbeats = new Queue<float>();
            center.client.Reset();
            AccountStore.account = null;
            ChatPlayer.groupNumber = () => 0;
            ChatPlayer.boardGroup = () => null;
            return center;
        }

        [Test]
        public void AGoneCentresHandlersDoNothingAndItsConnectionCloses()
        {
            List<string> log = new List<string>();
            ChatCenter gone = Center(() => 0, log);
            ChatCenter current = Center(() => 0, log);
            gone.RegisterHandlers();
            current.RegisterHandlers();
            gone.active = true;
            gone.client.connected = true;
            gone.Retire();
            Assert.IsFalse(gone.client.IsConnected(), "its connection is closed");
            Assert.IsFalse(gone.active);

            // The table holds both centres' handlers; only the live one acts.
            Protocol.HandlerOf(Protocol.LoginAckId)(Packet(Protocol.LoginAckId, BitConverter.GetBytes(1)));
            Protocol.HandlerOf(Protocol.ServerToTargetId)(Line(Protocol.ServerToTargetId, 101, "u2", "Ann", "1001", "hi"));
            Assert.IsTrue(current.loggedIn);
            Assert.AreEqual(2, current.messages.Count, "the welcome and the private line");
            Assert.IsFalse(gone.loggedIn);
            Assert.AreEqual(0, gone.messages.Count);
            current.Retire();
        }

        // A stream that hands over queued chunks and refuses every write, as
        // one does whose peer has already closed it.
        class ClosedPeerLink : SocketLink
        {
            public readonly Queue<byte[]> chunks = new Queue<byte[]>();
            public bool open = true;
            public int writes;
            public override bool IsOpen() { return open; }
            public override bool LoginSent() { return true; }
            public override string TakeFailure() { return null; }
            public override byte[] TakeChunk() { return chunks.Count > 0 ? chunks.Dequeue() : null; }
            public override bool Send(byte[] bytes, int count) { ++writes; return false; }
            public override void Close() { open = false; }
        }

        // The login answer makes the centre write (a heartbeat, the group
        // channel); the peer has gone, so the write fails. The lines that came
        // with the answer are still handled, and the client closes once the
        // stream has ended.
        [Test]
        public void AFailedWriteStillHandlesWhatArrivedAndClosesWhenTheStreamEnds()
        {
            List<string> log = new List<string>();
            ChatCenter center = Center(() => 0, log);
            center.RegisterHandlers();
            ChatPlayer.groupNumber = () => 37;
            ClosedPeerLink link = new ClosedPeerLink();
            link.chunks.Enqueue(Packet(Protocol.LoginAckId, BitConverter.GetBytes(1)));
            link.chunks.Enqueue(Line(Protocol.ServerToTargetId, 101, "u2", "Ann", "1001", "still here"));
            center.client.socket = link;
            center.client.connected = true;

            Assert.IsTrue(center.client.ReceiveLoop());
            Assert.IsTrue(center.loggedIn);
            Assert.AreEqual(2, center.messages.Count, "the welcome and the line after the login answer");
            Assert.AreEqual("still here", center.messages[1].text);
            Assert.AreEqual(1, link.writes, "after the first failure nothing more is written");
            Assert.AreEqual(1, log.FindAll(line => line == SocketClient.SendFailedLine).Count, string.Join("\n", log));
            Assert.IsTrue(center.client.IsConnected(), "still open while the stream runs");

            link.open = false;
            Assert.IsFalse(center.client.ReceiveLoop());
            Assert.IsFalse(center.client.IsConnected());
            Assert.IsFalse(center.client.sendFailed);
            center.Retire();
        }

        [Test]
        public void AMissingHeartbeatAnswerReconnectsAndFailuresWaitLonger()
        {
            float time = 0;
            List<string> log = new List<string>();
            ChatCenter center = Center(() => time, log);
            center.active = true;
            center.loggedIn = true;
            center.client.connected = true;

            time = 5f;
            center.KeepAlive();
            Assert.AreEqual(0, center.heartbeats.Count, "exactly 5 seconds does not count");
            time = 5.1f;
            center.KeepAlive();
            Assert.AreEqual(1, center.heartbeats.Count, "one heartbeat per check");
            center.OnHeartAck(Packet(2, new byte[0]));
            Assert.AreEqual(0, center.heartbeats.Count);
            time = 10.2f;
            center.KeepAlive();
            Assert.AreEqual(1, center.heartbeats.Count);

            // No answer before the next check: closed and started afresh.
            time = 15.3f;
            center.KeepAlive();
            Assert.IsFalse(center.client.IsConnected());
            Assert.IsFalse(center.loggedIn);
            Assert.IsTrue(center.active, "the fresh connection keeps the check running");
            Assert.AreEqual(0, center.heartbeats.Count);
            Assert.AreEqual(1, center.failedAttempts);
            // The stored account text never reaches the log, only its id.
            Assert.IsTrue(log.Contains(ProtocolNames.Chat.AccountLine), string.Join("\n", log));
            Assert.AreEqual("alt " + ChatCenter.NoAccountLine, log[log.Count - 1]);

            // Attempts without a login wait 0, 1, 3, 7 checks before the next.
            List<int> waits = new List<int>();
            for (int attempt = 0; attempt < 4; ++attempt)
            {
                int skipped = 0;
                int before = center.failedAttempts;
                while (center.failedAttempts == before)
                {
                    time += 5.1f;
                    center.KeepAlive();
                    if (center.failedAttempts == before)
                        ++skipped;
                }
                waits.Add(skipped);
            }
            Assert.AreEqual("0,1,3,7", string.Join(",", waits));

            // An accepted login ends the back-off.
            center.client.connected = true;
            center.OnLoginAck(Packet(101, BitConverter.GetBytes(1)));
            Assert.AreEqual(0, center.failedAttempts);
            Assert.IsTrue(center.loggedIn);
            Assert.AreEqual(1, center.messages.Count, "the welcome notice on an empty list");
            Assert.AreEqual("<" + ProtocolNames.TextKeys.ChatWelcome + ">", center.messages[0].text);
            center.OnLoginAck(Packet(101, BitConverter.GetBytes(1)));
            Assert.AreEqual(1, center.messages.Count, "none on a list that has messages");
            Assert.IsFalse(center.OnLoginAck(Packet(101, BitConverter.GetBytes(0))), "a refused login");

            center.heartbeats.Clear();
            log.Clear();
            center.OnHeartAck(Packet(2, new byte[0]));
            Assert.AreEqual(0, center.heartbeats.Count, "an answer without a heartbeat changes nothing");
            Assert.AreEqual("timed " + ChatCenter.UnexpectedHeartAckLine, string.Join("|", log));
        }

        // The connection's first check period is nearly over when the login
        // is accepted: its heartbeat gets a whole period to be answered.
        [Test]
        public void ALoginJustBeforeACheckGivesItsHeartbeatAWholePeriod()
        {
            float time = 0;
            ChatCenter center = Center(() => time, new List<string>());
            center.Connect();
            center.client.connected = true;
            time = 4.99f;
            center.OnLoginAck(Packet(101, BitConverter.GetBytes(1)));
            Assert.AreEqual(1, center.heartbeats.Count);

            time = 5.1f;
            center.KeepAlive();
            Assert.IsTrue(center.client.IsConnected(), "the heartbeat went out a moment ago");
            Assert.IsTrue(center.loggedIn);
            center.OnHeartAck(Packet(2, new byte[0]));
            time = 10.1f;
            center.KeepAlive();
            Assert.AreEqual(1, center.heartbeats.Count, "the next heartbeat one period after the login's");
            time = 15.2f;
            center.KeepAlive();
            Assert.IsFalse(center.loggedIn, "an unanswered heartbeat still reconnects at the next check");
            center.Retire();
        }

        [Test]
        public void TheMessageListKeepsTheNewestHundred()
        {
            ChatCenter center = Center(() => 0, new List<string>());
            ChatMessage empty = new ChatMessage();
            empty.system = true;
            center.AddMessage(empty);
            Assert.AreEqual(0, center.messages.Count);
            Assert.IsFalse(center.IsUnread(), "an empty system message sets nothing");
            ChatMessage first = null;
            for (int i = 0; i < 101; ++i)
            {
                ChatMessage m = new ChatMessage();
                m.text = "m" + i;
                if (i == 1)
                    first = m;
                center.AddMessage(m);
            }
            Assert.AreEqual(100, center.messages.Count);
            Assert.AreEqual("m1", center.messages[0].text);
            Assert.IsTrue(center.messages[99].sequence > center.messages[0].sequence);
            Assert.AreEqual(1, center.CountUpTo(first.sequence));
            Assert.AreEqual(0, center.CountUpTo(first.sequence - 1));
            Assert.IsTrue(center.IsUnread());
            center.ClearMessages();
            Assert.IsFalse(center.IsUnread());
        }

        sealed class KindCase
        {
            public ushort id;
            public int kind;
            public string channel, expectTab, expectMessage;
            public bool expectSystem;
            public KindCase(ushort id, int kind, string channel, string tab, bool system, string message)
            {
                this.id = id;
                this.kind = kind;
                this.channel = channel;
                expectTab = tab;
                expectSystem = system;
                expectMessage = message;
            }
        }

        [Test]
        public void KindsOfChannelAndPlayerLinesFollowTheirTables()
        {
            List<string> log = new List<string>();
            ChatCenter center = Center(() => 0, log);
            ChatPlayer.groupNumber = () => 37;
            ChatPlayer.boardGroup = () => 5;
            List<string> sent = new List<string>();
            ChatEvents.broadcast = (name, argument) => sent.Add(name + "(" + argument + ")");
            ChatEvents.send = name => sent.Add(name);
            Dictionary<int, object> record = new Dictionary<int, object>();
            ChatPlayer.setRecordMember = (member, value) => record[member] = value;
            int playerRequests = 0;
            ChatPlayer.requestPlayer = () => ++playerRequests;

            KindCase[] cases = {
                new KindCase(112, 100, "", ProtocolNames.Chat.TabSystem, true, null),
                new KindCase(112, 103, "", ProtocolNames.Chat.TabSystem, true, null),
                new KindCase(112, 101, "grp-ch-37", ProtocolNames.Chat.TabGroup, false, null),
                new KindCase(112, 101, "grp-ch-38", null, false, null),
                new KindCase(112, 101, "grp-ch-x", null, false, null),
                new KindCase(112, 101, "board-ch5", ProtocolNames.Chat.TabBoard, false, null),
                new KindCase(112, 101, "board-ch6", null, false, null),
                new KindCase(112, 101, "world.chat", ProtocolNames.Chat.TabWorld, false, null),
                new KindCase(112, 102, "", null, false, null),
                new KindCase(112, 104, "", null, false, ProtocolNames.Messages.OnChatKind104 + "(t4)"),
                new KindCase(112, 106, "", ProtocolNames.Chat.TabGroup, false, null),
                new KindCase(112, 107, "", null, false, null),
                new KindCase(112, 108, "", null, false, null),
                new KindCase(112, 109, "", null, false, ProtocolNames.Messages.OnChatKind109),
                new KindCase(112, 110, "", null, false, ProtocolNames.Messages.OnChatKind110),
                new KindCase(112, 113, "", null, false, ProtocolNames.Messages.OnChatKind113),
                new KindCase(112, 114, "", null, false, ProtocolNames.Messages.OnChatKind114),
                new KindCase(112, 116, "", null, false, ProtocolNames.Messages.OnChatKind116),
                new KindCase(112, 99, "", null, false, null),
                new KindCase(113, 101, "", ProtocolNames.Chat.TabPrivate, false, null),
                new KindCase(113, 200, "", ProtocolNames.Chat.TabGroup, true, null),
                new KindCase(113, 201, "", ProtocolNames.Chat.TabSystem, true, null),
                new KindCase(113, 202, "", null, false, null),
                // Territory kinds from another sender than the server's are dropped.
                new KindCase(113, 203, "", null, false, null),
                new KindCase(113, 208, "", null, false, null),
                new KindCase(113, 100, "", null, false, ProtocolNames.Messages.OnServerEvent5),
                new KindCase(113, 100, "", null, false, null),
            };
            foreach (KindCase c in cases)
            {
                int before = center.messages.Count;
                sent.Clear();
                string text4 = c.id == 113 && c.kind == 100 ? (c.expectMessage != null ? ProtocolNames.Chat.Event5 : "EVENT.MAIL") : "t4";
                byte[] packet = Line(c.id, c.kind, "u9", "Bea", c.channel, text4);
                if (c.id == 112)
                    center.OnServerToChannel(packet);
                else
                    center.OnServerToTarget(packet);
                string label = c.id + "/" + c.kind + " " + c.channel;
                if (c.expectTab == null)
                    Assert.AreEqual(before, center.messages.Count, label + ": no message");
                else
                {
                    Assert.AreEqual(before + 1, center.messages.Count, label);
                    ChatMessage m = center.messages[center.messages.Count - 1];
                    Assert.AreEqual(c.expectTab, m.tab, label);
                    Assert.AreEqual(c.expectSystem, m.system, label);
                    Assert.AreEqual(c.kind, m.kind, label);
                    Assert.AreEqual(c.id == 112, m.fromChannel, label);
                    Assert.AreEqual("Bea", m.senderName, label);
                    Assert.AreEqual("t4", m.text, label);
                }
                Assert.AreEqual(c.expectMessage ?? "", string.Join(",", sent), label);
            }
            Assert.AreEqual(true, record[47]);
            Assert.AreEqual(0, record[8], "113 set it to 1, 114 back to 0");
            Assert.IsTrue(log.Contains(ChatCenter.UnknownKindLine + "108"));
            Assert.IsTrue(log.Contains(ChatCenter.UnknownKindLine + "99"));

            // A system sender named as its id shows no name.
            center.OnServerToChannel(Line(112, 100, "bot7", "bot7", "", "x"));
            Assert.AreEqual("", center.messages[center.messages.Count - 1].senderName);
            center.OnServerToChannel(Line(112, 100, "bot7", "Bot7", "", "x"));
            Assert.AreEqual("Bot7", center.messages[center.messages.Count - 1].senderName, "ordinal equality");
        }

        [Test]
        public void SystemNoticesAreBuiltFromTheirList()
        {
            ChatCenter center = Center(() => 0, new List<string>());
            ChatPlayer.cardTemplate = value => value == "12" ? new[] { "c12", "Dragon" } : null;
            ChatPlayer.itemTemplate = value => null;
            Func<string, string> display = key => key == ProtocolNames.TextKeys.EventTemplate45 ? "$0 got $1" :
                                                  key == ProtocolNames.TextKeys.EventTemplate1 ? "$0 won $1 ($2)" : "[" + key + "]";
            string json = "{\"list\": [{\"type\": \"1\", \"value\": \"9\", \"id\": \"p1\", \"name\": \"Ann\", \"extra\": \"x\"}," +
                          " {\"type\": 4, \"value\": \"12\", \"id\": \"p2\", \"name\": \"Bo\"}, {\"type\": 9}, 3]}";
            string player1 = ProtocolNames.Chat.PlayerOpen + "p1" + ProtocolNames.Chat.PlayerMiddle + "Ann" + ProtocolNames.Chat.PlayerClose;
            string player2 = ProtocolNames.Chat.PlayerOpen + "p2" + ProtocolNames.Chat.PlayerMiddle + "Bo" + ProtocolNames.Chat.PlayerClose;
            string card = ProtocolNames.Chat.CardOpen + "c12" + ProtocolNames.Chat.CardMiddle + "Dragon" + ProtocolNames.Chat.CardClose;
            Assert.AreEqual("[" + ProtocolNames.TextKeys.ChatNoticeHeading + "]\n" + player1 + " won 9 (x)\n" + player2 + " got " + card + "\n\n",
                            SystemNotice.Build(json, display));
            // Not JSON, no list, a list that is not an array, nesting past the limit: the heading alone.
            foreach (string bad in new[] { "not json", "{}", "{\"list\": 5}", new string('[', 600) + new string(']', 600) })
                Assert.AreEqual("[" + ProtocolNames.TextKeys.ChatNoticeHeading + "]", SystemNotice.Build(bad, display), bad.Substring(0, Math.Min(10, bad.Length)));

            // Through the channel handler: a system message, hidden flag clear.
            center.display = display;
            center.OnServerToChannel(Line(112, 105, "bot", "bot", "", json));
            ChatMessage notice = center.messages[center.messages.Count - 1];
            Assert.IsTrue(notice.system);
            Assert.IsFalse(notice.showFlag);
            Assert.AreEqual(SystemNotice.Build(json, display), notice.text);
        }

        [Test]
        public void ReturnCodesAndBansAreReadWithChecks()
        {
            List<string> log = new List<string>();
            ChatCenter center = Center(() => 0, log);
            PacketWriter writer = new PacketWriter();
            writer.WriteStruct(Protocol.ReturnCodeAck.Create());
            writer.WriteInt(3);
            center.OnReturnCode(writer.Finish());
            Assert.AreEqual(1, center.messages.Count, "code 3 adds its notice");
            ChatMessage notice = center.messages[0];
            Assert.AreEqual(ProtocolNames.Chat.TabPrivate, notice.tab);
            Assert.AreEqual(101, notice.kind);
            Assert.IsFalse(notice.showFlag);
            Assert.IsFalse(notice.fromChannel);

            byte[] otherHead = Packet(6, BitConverter.GetBytes(3));
            center.OnReturnCode(otherHead);
            Assert.AreEqual(1, center.messages.Count, "another id in the head is ignored");

            string[][] bans = {
                new[] { "42", "console " + ProtocolNames.Chat.BanLine + "42" },
                new[] { "-7", "console " + ProtocolNames.Chat.BanLine + "-7" },
                new[] { "4x", "timed " + ChatCenter.BanParseLine },
                new[] { "99999999999", "timed " + ChatCenter.BanParseLine },
                new[] { "", "timed " + ChatCenter.BanParseLine },
            };
            foreach (string[] ban in bans)
            {
                PacketWriter w = new PacketWriter();
                w.WriteStruct(Protocol.Ban.Create());
                w.WriteString(ban[0]);
                log.Clear();
                Assert.IsTrue(center.OnBan(w.Finish()));
                Assert.AreEqual(ban[1], string.Join("|", log), "a ban of " + ban[0]);
            }
        }
    }
}
