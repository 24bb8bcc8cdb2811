using System;
using System.Collections.Generic;
using System.Linq;
using System.Threading;
using Dralm;
using Dralm.Model;
using Dralm.Plugin;
using KorvaTest;

namespace DralmLib.Tests
{
    // The transport, the service calls, the pay service's channel and
    // product queries and the account operations, against the payment peer
    // (which records every call), over TLS that Mono's certificate store
    // verifies.
    public class PaymentPeerTests
    {
        const string Payment = "PAYMENT_STATE";

        static string Service(Dictionary<string, object> record)
        {
            object name;
            return record.TryGetValue("service", out name) ? (string)name : "(" + record["method"] + " " + record["path"] + ")";
        }

        static List<string> ServicesSince(int skip)
        {
            List<string> names = new List<string>();
            foreach (Dictionary<string, object> r in Support.PeerRequests(Payment, skip))
                names.Add(Service(r));
            return names;
        }

        static Dictionary<string, object> ParametersOf(Dictionary<string, object> record)
        {
            return (Dictionary<string, object>)record["parameters"];
        }

        [Test]
        public void TheTransportGivesOneAnswerOrOneNull()
        {
            string address = Support.PaymentAddress();
            string[] failing = {
                address + "/nowhere",                         // 404
                "https://localhost:1/dralm/httpService.do",    // nothing listens
                "ftp://localhost/x", "file:///etc/hostname", "not an address",
                Support.ByName(address).Replace("localhost", "127.0.0.1") + "/dralm/httpService.do", // no DNS name to match
            };
            foreach (string url in failing)
            {
                Support.Results<string> results = new Support.Results<string>();
                HttpUtil.Post(url, "{}", results.Add);
                Assert.AreEqual(null, results.Wait(1)[0], url);
            }
            int before = Support.PeerRequestCount(Payment);
            Support.Results<string> answers = new Support.Results<string>();
            HttpUtil.Post(address + "/dralm/httpService.do", "{\"callPara\":{},\"serviceName\":\"payReport\"}", answers.Add);
            Assert.AreEqual(null, answers.Wait(1)[0], "a 503 is a failure");
            Support.Results<string> posted = new Support.Results<string>();
            HttpUtil.Send(address + "/dralm/httpService.do", System.Text.Encoding.UTF8.GetBytes("{\"callPara\":{},\"serviceName\":\"echo\"}"),
                          "PUT", posted.Add);
            Assert.IsTrue(posted.Wait(1)[0].Contains("\"returnCode\": \"0\""), "PUT is sent as a POST");
            Support.Results<string> got = new Support.Results<string>();
            HttpUtil.Send(address + "/dralm/pay.do?udid=u&gameRoleId=r&userName=n&gameName=g&productId=p&payment_channel=c&clientType=t" +
                          "&releaseChannel=x", null, "Get", got.Add);
            Assert.IsTrue(got.Wait(1)[0].Contains("Pay page"));
            HttpUtil.Post(address + "/dralm/httpService.do", null, null);
            Stopwatch(() => Support.PeerRequestCount(Payment) >= before + 4);
            List<Dictionary<string, object>> records = Support.PeerRequests(Payment, before);
            Assert.AreEqual("POST|POST|GET|POST", string.Join("|", records.ConvertAll(r => (string)r["method"]).ToArray()));
            Assert.AreEqual("application/x-www-form-urlencoded", records[1]["content_type"]);
            Assert.AreEqual(400L, records[3]["status"], "an empty body is no service call");
        }

        // Requests sent from several threads at once each start and get one
        // answer: the echo calls their bodies' answers, the refused addresses
        // null, none lost or doubled by the queue their starts wait in.
        [Test]
        public void RequestsSentFromManyThreadsAtOnceEachGetOneAnswer()
        {
            string call = Support.PaymentAddress() + "/dralm/httpService.do";
            const int PerThread = 6;
            Support.Results<string> results = new Support.Results<string>();
            Thread[] senders = new Thread[4];
            for (int t = 0; t < senders.Length; ++t)
            {
                senders[t] = new Thread(() => {
                    for (int i = 0; i < PerThread; ++i)
                    {
                        if (i % 2 == 0)
                            HttpUtil.Post("file:///etc/hostname", "{}", results.Add);
                        else
                            HttpUtil.Post(call, "{\"callPara\":{},\"serviceName\":\"echo\"}", results.Add);
                    }
                });
                senders[t].Start();
            }
            foreach (Thread sender in senders)
                sender.Join();
            List<string> answers = results.Wait(senders.Length * PerThread);
            Assert.AreEqual(senders.Length * PerThread / 2, answers.Count(a => a == null), "the refused addresses");
            Assert.AreEqual(senders.Length * PerThread / 2, answers.Count(a => a != null && a.Contains("\"returnCode\": \"0\"")), "the echoes");
        }

        // The log lines added while `body` ran.
        static List<string> LoggedBy(Action body)
        {
            int before = Support.LogLines().Length;
            body();
            return Support.LogLines().Skip(before).ToList();
        }

        static string Failed(string url)
        {
            Support.Results<string> results = new Support.Results<string>();
            HttpUtil.Get(url, results.Add);
            Assert.IsNull(results.Wait(1)[0], url);
            return url;
        }

        [Test]
        public void EveryTransportFailureIsLoggedWithItsCauseButNeverItsPathOrQuery()
        {
            string address = Support.PaymentAddress();
            string origin = new Uri(address).GetLeftPart(UriPartial.Authority);
            List<string> lines = LoggedBy(() => Failed(address + "/nowhere/private?access_token=sekrit"));
            Assert.IsTrue(lines.Contains("DralmLib: the request to " + origin + " failed (HTTP status 404)"), string.Join("\n", lines.ToArray()));
            Assert.IsFalse(lines.Any(l => l.Contains("sekrit") || l.Contains("private")), "no path or query in the log");
            // A deployment that names the peer by its IP address: the
            // certificate is refused, and the line says why.
            string byAddress = address.Replace("://localhost:", "://127.0.0.1:");
            lines = LoggedBy(() => Failed(byAddress + "/dralm/httpService.do"));
            Assert.IsTrue(lines.Any(l => l.StartsWith("DralmLib: the request to " + new Uri(byAddress).GetLeftPart(UriPartial.Authority) + " failed (") &&
                                         l.Contains("names an IP address")), string.Join("\n", lines.ToArray()));
            lines = LoggedBy(() => Failed("https://localhost:1/x"));
            Assert.IsTrue(lines.Any(l => l.StartsWith("DralmLib: the request to https://localhost:1 failed (") && !l.Contains("IP address")),
                          string.Join("\n", lines.ToArray()));
            lines = LoggedBy(() => Failed("file:///etc/hostname"));
            Assert.IsTrue(lines.Contains("DralmLib: a request was not sent: not an http address"), string.Join("\n", lines.ToArray()));
        }

        // Pay-channel answers no peer scenario sends: each is delivered once,
        // with the code it reads as, and leaves only the well-formed channels.
        [Test]
        public void HostileChannelAnswersAreDeliveredAndLeaveOnlyWellFormedChannels()
        {
            Support.InitializedManager();
            string deep = new string('[', 100000);
            System.Text.StringBuilder many = new System.Text.StringBuilder("[");
            for (int i = 0; i < 20000; ++i)
                many.Append(i > 0 ? "," : "").Append("{\\\"pcId\\\":\\\"c").Append(i).Append("\\\",\\\"payType\\\":\\\"AppStore\\\"}");
            object[,] cases = {
                {200, "{\"returnCode\":\"0\",\"returnObjs\":{}}", 0, 0},
                {200, "{\"returnCode\":\"0\",\"returnObjs\":{\"payChannels\":[{\"pcId\":\"a\"}]}}", 0, 0},
                {200, "{\"returnCode\":\"0\",\"returnObjs\":{\"payChannels\":\"not json\"}}", 0, 0},
                {200, "{\"returnCode\":\"0\",\"returnObjs\":{\"payChannels\":\"[{\\\"pcId\\\":\\\"a\\\"},1,null,\\\"x\\\"]\"}}", 0, 1},
                {200, "{\"returnCode\":\"0\",\"returnObjs\":{\"payChannels\":\"" + deep + "\"}}", 0, 0},
                {200, "{\"returnCode\":\"0\",\"returnObjs\":{\"payChannels\":\"" + many + "]\"}}", 0, 20000},
                {200, deep, -1, 0}, {200, "{\"returnCode\":\"x\"}", -1, 0}, {200, "", -1, 0},
                {500, "{\"returnCode\":\"0\",\"returnObjs\":{\"payChannels\":\"[{}]\"}}", -1, 0},
                {503, "busy", -1, 0},
            };
            using (Support.AnswerServer server = new Support.AnswerServer(null))
            {
                PlatformServerSet set = new PlatformServerSet(server.Address + "/dralm/httpService.do", "", "", "");
                PlatformConfig.SetServerSet(PlatformConfig.ServerSetKind.Alternate, set);
                try
                {
                    new PlatformConfig().SetServer(false, false);
                    for (int i = 0; i < cases.GetLength(0); ++i)
                    {
                        KeyValuePair<int, string> answer = new KeyValuePair<int, string>((int)cases[i, 0], (string)cases[i, 1]);
                        server.Answer = body => answer;
                        PayService pay = new PayService(PlatformManager.Instance.GetConfig(), null);
                        Support.Results<ServerResultMsg> results = new Support.Results<ServerResultMsg>();
                        pay.GetPayChannels(null, results.Action);
                        string which = "case " + i + " (" + answer.Key + ")";
                        Assert.AreEqual(cases[i, 2], results.Wait(1)[0].returnCode, which);
                        Assert.AreEqual(cases[i, 3], pay.payChannels.Count, which);
                    }
                }
                finally
                {
                    Support.InitializedManager();
                }
            }
        }

        [Test]
        public void AnUploadStreamsItsFileInChunksWithProgressToTheTotal()
        {
            byte[] file = new byte[10000];
            new Random(7).NextBytes(file);
            List<long[]> progress = new List<long[]>();
            Support.Results<string> done = new Support.Results<string>();
            int before = Support.PeerRequestCount(Payment);
            using (System.IO.MemoryStream stream = new System.IO.MemoryStream(file))
            {
                HttpUtil.Upload(Support.PaymentAddress() + "/upload", stream, "file", "save.bin",
                                (sent, total) => { lock (progress) progress.Add(new[] {sent, total}); }, done.Add);
                Assert.IsNull(done.Wait(1)[0], "the peer has no upload path: a 404");
            }
            long[] last = progress[progress.Count - 1];
            Assert.AreEqual(last[1], last[0], "the last progress reaches the total");
            // The header, chunks of 4096, 4096 and 1808 bytes, then the closing text.
            Assert.AreEqual(5, progress.Count);
            Assert.AreEqual(4096L, progress[2][0] - progress[1][0]);
            Assert.AreEqual(1808L, progress[3][0] - progress[2][0]);
            Dictionary<string, object> record = Support.PeerRequests(Payment, before)[0];
            Assert.IsTrue(((string)record["content_type"]).StartsWith("multipart/form-data; boundary="), (string)record["content_type"]);
            Assert.AreEqual(404L, record["status"]);
        }

        [Test]
        public void WholeTextFilesAreWrittenAndReadWithoutErrors()
        {
            string folder = System.IO.Path.Combine(System.IO.Path.GetTempPath(), "dralm-files-" + Guid.NewGuid().ToString("N"));
            System.IO.Directory.CreateDirectory(folder);
            try
            {
                string path = System.IO.Path.Combine(folder, "a.txt");
                FileUtil.WriteText(path, "中 text");
                Assert.AreEqual("中 text", FileUtil.ReadText(path));
                Assert.AreEqual(8, System.IO.File.ReadAllBytes(path).Length, "UTF-8 without a byte-order mark");
                FileUtil.WriteText(path, null);
                Assert.AreEqual("", FileUtil.ReadText(path));
                Assert.IsNull(FileUtil.ReadText(System.IO.Path.Combine(folder, "missing.txt")));
                FileUtil.WriteText(System.IO.Path.Combine(folder, "no/such/folder.txt"), "x");
                Assert.IsFalse(System.IO.File.Exists(System.IO.Path.Combine(folder, "no/such/folder.txt")));
            }
            finally
            {
                System.IO.Directory.Delete(folder, true);
            }
        }

        static void Stopwatch(Func<bool> done)
        {
            for (int i = 0; i < 100 && !done(); ++i)
                Thread.Sleep(100);
            Assert.IsTrue(done(), "the peer recorded the requests");
        }

        [Test]
        public void ChannelsThenProductsComeFromThePeerOnAWorkerThread()
        {
            PlatformManager manager = Support.InitializedManager();
            manager.InitPayService(null);
            PayService pay = manager.GetPayService();
            int before = Support.PeerRequestCount(Payment);
            int testThread = Thread.CurrentThread.ManagedThreadId;
            // Products before any channel query: the channels are loaded first.
            Support.Results<ServerResultMsg> products = new Support.Results<ServerResultMsg>();
            pay.GetPayChannelProducts("ch12", "state", products.Action);
            ServerResultMsg answer = products.Wait(1)[0];
            Assert.AreEqual(0, answer.returnCode, answer.returnMsg);
            Assert.IsTrue(products.AllOffThread(testThread), "results come on the transport's thread");
            Assert.AreEqual("getPayChannel|getPayChannelProduct", string.Join("|", ServicesSince(before).ToArray()));
            List<Dictionary<string, object>> calls = Support.PeerRequests(Payment, before);
            Assert.AreEqual("{\"gameName\":\"korva\",\"locale\":\"en\"}", Json.Serialize(ParametersOf(calls[0])));
            Assert.AreEqual("{\"gameName\":\"korva\",\"pcId\":\"ch12\"}", Json.Serialize(ParametersOf(calls[1])));
            Assert.AreEqual("callPara|serviceName", string.Join("|", ((List<object>)calls[0]["members"]).ConvertAll(m => (string)m).ToArray()));
            Assert.AreEqual(2, pay.payChannels.Count, "the two object elements");
            PayChannelRecord store = pay.payChannels[0];
            Assert.AreEqual("ch12|AppStore|App Store", string.Join("|", store.channelId, store.payTypeName, store.name));
            Assert.AreEqual("gem.10|gem.60", string.Join("|", store.products.ConvertAll(p => p.productId).ToArray()));
            Assert.IsTrue(ReferenceEquals(store, store.products[1].channel));
            Assert.IsNull(pay.payChannels[1].products, "only the asked channel's products");

            // An id that no channel has: the failure result, nothing sent.
            before = Support.PeerRequestCount(Payment);
            Support.Results<ServerResultMsg> none = new Support.Results<ServerResultMsg>();
            pay.GetPayChannelProducts("ch99", null, none.Action);
            ServerResultMsg missing = none.Wait(1)[0];
            Assert.AreEqual(-1, missing.returnCode);
            Assert.AreEqual(PayService.NoSuchChannel, missing.returnMsg);
            Assert.AreEqual(0, ServicesSince(before).Count);

            // Pay type 4 has no request: it throws and sends nothing.
            Assert.AreEqual(PayService.UnsupportedPayType,
                            Assert.Throws<Exception>(() => pay.Pay((PayType)4, "u", "n", "r", "gem.10", null, none.Action)).Message);
        }

        sealed class RecordingPayListener : PayListener
        {
            public readonly Support.Results<string> calls = new Support.Results<string>();
            public void OnPayFinished(object state, ServerResultMsg result) { calls.Add("pay " + state + " " + result.returnCode); }
            public void OnChannelsReceived(object state, ServerResultMsg result) { calls.Add("channels " + state + " " + result.returnCode); }
            public void OnProductsReceived(object state, ServerResultMsg result) { calls.Add("products " + state + " " + result.returnCode); }
        }

        [Test]
        public void ResultsWithoutACompletionGoToTheListenerAndFailuresStillArrive()
        {
            Support.InitializedManager();
            RecordingPayListener listener = new RecordingPayListener();
            PayService pay = new PayService(PlatformManager.Instance.GetConfig(), listener);
            pay.GetPayChannels("s1", null);
            Assert.AreEqual("channels s1 0", listener.calls.Wait(1)[0]);
            // A failed call (the peer answers 503) is delivered as code -1.
            PlatformServerSet failing = new PlatformServerSet(Support.PaymentAddress() + "/nowhere", "", "", "");
            PlatformConfig.SetServerSet(PlatformConfig.ServerSetKind.Alternate, failing);
            try
            {
                new PlatformConfig().SetServer(false, false);
                RecordingPayListener second = new RecordingPayListener();
                PayService broken = new PayService(PlatformManager.Instance.GetConfig(), second);
                broken.GetPayChannels("s2", null);
                Assert.AreEqual("channels s2 -1", second.calls.Wait(1)[0]);
                Assert.AreEqual(0, broken.payChannels.Count);
                broken.GetPayChannelProducts("ch12", "s3", null);
                Assert.AreEqual("products s3 -1", second.calls.Wait(2)[1], "no channel: the failure result");
            }
            finally
            {
                Support.InitializedManager();
            }
        }

        [Test]
        public void ServiceResultsReadTheAnswerMembers()
        {
            string[,] cases = {
                {"{\"returnCode\":0,\"returnMsg\":\"fine\",\"returnObjs\":{\"a\":[1]}}", "0|fine|{\"a\":[1]}"},
                {"{\"returnCode\":\"7\",\"returnMsg\":5}", "7|5|"},
                {"{\"returnCode\":\"x\",\"returnMsg\":\"kept?\"}", "-1|" + ServerResultMsg.DefaultMessage + "|"},
                {"[1]", "-1|" + ServerResultMsg.DefaultMessage + "|"}, {"", "-1|" + ServerResultMsg.DefaultMessage + "|"},
                {"{\"returnMsg\":\"no code\"}", "-9|no code|"},
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                ServerResultMsg r = ServerResultMsg.FromJson(cases[i, 0]);
                Assert.AreEqual(cases[i, 1], r.returnCode + "|" + r.returnMsg + "|" + r.returnObjs, cases[i, 0]);
            }
            Assert.AreEqual(-1, ServerResultMsg.FromJson(null).returnCode);
            CMSPResult signed = CMSPResult.FromJson("{\"code\":3,\"message\":\"m\",\"data\":[true]}");
            Assert.AreEqual("3|m|[true]", signed.code + "|" + signed.message + "|" + signed.data);
            Assert.AreEqual(-1, CMSPResult.FromJson(null).code);
            Assert.AreEqual(PlatformCall.NoParameters, Assert.Throws<Exception>(() => new PlatformCall().DoAction("https://localhost:1", "x", null, null)).Message);
        }

        [Test]
        public void TheChannelListServiceKeepsTheLastList()
        {
            PlatformManager manager = Support.InitializedManager();
            ChannelListService service = manager.GetChannelListService();
            int before = Support.PeerRequestCount(Payment);
            Support.Results<ServerResultMsg> results = new Support.Results<ServerResultMsg>();
            service.QueryChannelList(null, results.Action);
            Assert.AreEqual(0, results.Wait(1)[0].returnCode);
            Assert.AreEqual("korva|3", service.channelList.gameName + "|" + service.channelList.listVersion);
            Assert.AreEqual(2, service.channelList.entries.Count);
            Assert.AreEqual("first", service.channelList.entries[0].Get(2));
            Assert.IsNull(service.channelList.entries[1], "an element that is no object");
            ChannelListRecord kept = service.channelList;
            service.QueryChannelList(null, results.Action);
            Assert.AreEqual("null", results.Wait(2)[1].returnObjs);
            Assert.IsTrue(ReferenceEquals(kept, service.channelList), "a null payload leaves the list");
            Dictionary<string, object> sent = ParametersOf(Support.PeerRequests(Payment, before)[0]);
            Assert.AreEqual("korva|en", sent["gameName"] + "|" + sent["locale"]);
            Assert.IsTrue(((string)sent["udid"]).Length > 0);
        }

        [Test]
        public void AccountOperationsReachThePeerAndTheirFlowsFollowUp()
        {
            PlatformManager manager = Support.InitializedManager();
            manager.InitAccountService(null);
            AccountService account = manager.GetAccountService();
            int before = Support.PeerRequestCount(Payment);

            // Without a signed-in user nothing is sent.
            Support.Results<ServerResultMsg> refreshed = new Support.Results<ServerResultMsg>();
            account.RefreshSession(null, refreshed.Action);
            Thread.Sleep(300);
            Assert.AreEqual(0, refreshed.Count);

            // A device log-in without a payload is asked once more.
            Support.Results<ServerResultMsg> quick = new Support.Results<ServerResultMsg>();
            account.QuickLogin(null, quick.Action);
            Assert.IsTrue(quick.Wait(1)[0].returnObjs.Contains("guest1"));
            Assert.AreEqual("guest1", account.user.userName);
            account.RefreshSession(null, refreshed.Action);
            Assert.AreEqual("fresh", refreshed.Wait(1)[0].returnMsg);

            // A log-in of an unknown name (90204) registers it with the same values.
            Support.Results<ServerResultMsg> login = new Support.Results<ServerResultMsg>();
            account.Login("alice", "pw 1", null, login.Action);
            Assert.AreEqual("registered", login.Wait(1)[0].returnMsg);

            // Sign-up: name check, registration, then a log-in.
            Support.Results<ServerResultMsg> signUp = new Support.Results<ServerResultMsg>();
            account.SignUp("bob", "pw2", "b@x", "555", "inv", null, signUp.Action);
            Assert.AreEqual(AccountService.NameTaken, signUp.Wait(1)[0].returnCode, "the last step's answer");

            List<Dictionary<string, object>> calls = Support.PeerRequests(Payment, before);
            Assert.AreEqual("quickLogin|quickLogin|refreshSession|login|register|checkName|register|login",
                            string.Join("|", calls.ConvertAll(Service).ToArray()));
            Dictionary<string, object> first = ParametersOf(calls[0]);
            Assert.AreEqual("clientType|gameName|" + AccountService.LocaleMember + "|releaseChannel|udid",
                            string.Join("|", first.Keys.OrderBy(k => k, StringComparer.Ordinal).ToArray()), "the common members");
            Assert.AreEqual("korva|IosApp|en|Official", first["gameName"] + "|" + first["clientType"] + "|" + first[AccountService.LocaleMember] +
                                                        "|" + first["releaseChannel"]);
            Dictionary<string, object> refresh = ParametersOf(calls[2]);
            Assert.AreEqual("guest1|g1|r1", refresh["userName"] + "|" + refresh["userId"] + "|" + refresh["gameRoleId"], "the signed-in user's members");
            Dictionary<string, object> register = ParametersOf(calls[4]);
            Assert.AreEqual("alice", register["userName"]);
            Assert.AreEqual("(secret)", register[AccountService.PasswordMember], "the peer keeps only a marker of the password");
            Assert.AreEqual("bob|b@x|555|inv", string.Join("|", new[] {"userName", AccountService.MailMember, "phone", "invite"}
                                                                        .Select(k => (string)ParametersOf(calls[6])[k]).ToArray()));
            foreach (string line in Support.LogLines())
                Assert.IsFalse(line.Contains("pw 1") || line.Contains("pw2"), "no password in the log: " + line);
        }
    }
}
