using System;
using System.Collections.Generic;
using Dralm;
using Dralm.Plugin.SNS;
using KorvaTest;

namespace DralmLib.Tests
{
    // The manager, the configuration, the extension factories, the device
    // information and the records, without a peer.
    public class ManagerTests
    {
        static string MessageOf(Action action) { return Assert.Throws<Exception>(action).Message; }

        static void BeforeInitBody()
        {
            Support.UseTestLog();
            PlatformManager manager = PlatformManager.Instance;
            Assert.IsTrue(ReferenceEquals(manager, PlatformManager.Instance), "one instance");
            foreach (Action call in new Action[] {
                         () => manager.GetConfig(), () => manager.GetPayService(), () => manager.GetAccountService(),
                         () => manager.GetChannelListService(), () => manager.InitPayService(null), () => manager.InitAccountService(null),
                         () => manager.InitChannelListService(null), () => PlatformExtensions.CreatePlatformExtension(),
                         () => PlatformExtensions.CreateWebPageExtension(), () => PlatformExtensions.CreateSnsExtension(SnsKind.Code),
                         () => SnsProvider.GetSnsProvider(SnsKind.Token)})
                Assert.AreEqual(PlatformManager.NotInitialized, MessageOf(call));
            // The lock is released on the way out: Init still works afterwards.
            PlatformConfig first = new PlatformConfig();
            first.Set("first", Locale.en);
            manager.Init(first);
            Assert.AreEqual(PlatformManager.NoPayService, MessageOf(() => manager.GetPayService()));
            Assert.AreEqual(PlatformManager.NoAccountService, MessageOf(() => manager.GetAccountService()));
            Assert.AreEqual(PlatformManager.NoChannelListService, MessageOf(() => manager.GetChannelListService()));
            PlatformConfig second = new PlatformConfig();
            second.Set("second", Locale.ja);
            manager.Init(second);
            Assert.IsTrue(ReferenceEquals(first, manager.GetConfig()), "the first configuration stays");
            manager.InitPayService(null);
            PayService pay = manager.GetPayService();
            manager.InitPayService(null);
            Assert.IsFalse(ReferenceEquals(pay, manager.GetPayService()), "a second Init makes a new service");
            Assert.AreEqual(ClientType.IosWindow, first.clientType);
            Assert.AreEqual(ReleaseChannel.Official, first.releaseChannel);
            foreach (Func<object> factory in new Func<object>[] {
                         () => PlatformExtensions.CreatePlatformExtension(), () => PlatformExtensions.CreateWebPageExtension(),
                         () => PlatformExtensions.CreateSnsExtension(SnsKind.TokenUid)})
                Assert.IsNull(factory(), "no extension on this platform");
            Assert.IsNull(SnsProvider.GetSnsProvider((SnsKind)5));
        }

        [Test]
        public void CallsBeforeInitThrowAndInitKeepsTheFirstConfiguration()
        {
            Support.InFreshDomain(BeforeInitBody);
        }

        static void ManyFirstUsesBody()
        {
            Support.UseTestLog();
            PlatformManager[] seen = new PlatformManager[16];
            System.Threading.Tasks.Parallel.For(0, seen.Length, i => seen[i] = PlatformManager.Instance);
            foreach (PlatformManager m in seen)
                Assert.IsTrue(ReferenceEquals(seen[0], m), "every first use gets the same manager");
        }

        [Test]
        public void FirstUsesAtOnceShareOneManager()
        {
            Support.InFreshDomain(ManyFirstUsesBody);
        }

        static void ServerSetsBody()
        {
            Support.UseTestLog();
            PlatformServerSet test = new PlatformServerSet("t1", "t2", "t3", "t4");
            PlatformServerSet release = new PlatformServerSet("r1", "r2", "r3", "r4");
            PlatformServerSet other = new PlatformServerSet("a1", "a2", "a3", "a4");
            Assert.AreEqual("", PlatformConfig.serviceAddress, "no address is built in");
            PlatformConfig.SetServerSet(PlatformConfig.ServerSetKind.Test, test);
            PlatformConfig.SetServerSet(PlatformConfig.ServerSetKind.Release, release);
            PlatformConfig.SetServerSet(PlatformConfig.ServerSetKind.Alternate, other);
            Assert.AreEqual("r1", PlatformConfig.serviceAddress, "the release set before any SetServer");
            PlatformConfig config = new PlatformConfig();
            object[,] cases = {{true, true, "t"}, {true, false, "t"}, {false, true, "r"}, {false, false, "a"}};
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                // Any configuration instance changes the process-wide addresses.
                new PlatformConfig().SetServer(true, true);
                config.SetServer((bool)cases[i, 0], (bool)cases[i, 1]);
                string p = (string)cases[i, 2];
                Assert.AreEqual(p + "1|" + p + "2|" + p + "3|" + p + "4",
                                string.Join("|", PlatformConfig.serviceAddress, PlatformConfig.payPageAddress, PlatformConfig.noticeAddress,
                                            PlatformConfig.reportAddress));
            }
        }

        [Test]
        public void SetServerSelectsOneOfTheThreeSets()
        {
            Support.InFreshDomain(ServerSetsBody);
        }

        static void DeviceBody()
        {
            Support.UseTestLog();
            // Without a manager the extension lookup fails: the fallback record.
            DeviceInfo first = new DeviceInfoProvider().GetDeviceInfo();
            DeviceInfoProvider provider = new DeviceInfoProvider();
            DeviceInfo second = provider.GetDeviceInfo();
            Assert.IsTrue(ReferenceEquals(second, provider.GetDeviceInfo()), "a provider keeps its record");
            Assert.IsTrue(first.udid.StartsWith(DeviceInfoProvider.GeneratedPrefix, StringComparison.Ordinal), first.udid);
            Assert.IsTrue(long.Parse(first.udid.Substring(DeviceInfoProvider.GeneratedPrefix.Length)) > 0);
            Assert.AreEqual(first.udid, second.udid, "the generated id is made once and kept");
            Assert.AreEqual(DeviceInfo.DefaultPlatform + "||na|" + first.udid + "|",
                            string.Join("|", first.platform, first.model, first.system, first.udid, first.carrier));
            // After Init the platform has no extension either: the same id.
            PlatformConfig config = new PlatformConfig();
            config.Set("game", Locale.en);
            PlatformManager.Instance.Init(config);
            string[] ids = new string[8];
            System.Threading.Tasks.Parallel.For(0, ids.Length, i => ids[i] = new DeviceInfoProvider().GetDeviceInfo().udid);
            foreach (string id in ids)
                Assert.AreEqual(first.udid, id, "one id from every thread");
        }

        [Test]
        public void TheGeneratedDeviceIdIsMadeOnceAndKept()
        {
            Support.InFreshDomain(DeviceBody);
        }

        [Test]
        public void TheDefaultExtensionAnswersOnceWithTheEmptyText()
        {
            List<string> answers = new List<string>();
            DefaultPlatformExtension extension = new DefaultPlatformExtension();
            extension.Authorise(1, 2, 3, answers.Add);
            Assert.AreEqual("", string.Join("|", answers.ToArray()));
            Assert.AreEqual(1, answers.Count);
            Assert.IsFalse(extension.IsAvailable());
        }

        [Test]
        public void RecordsReadTextFormsAndWriteTheirLists()
        {
            DeviceInfo info = DeviceInfo.FromJson("{\"model\":5,\"udid\":\"d-1\",\"carrier\":null}");
            Assert.AreEqual(DeviceInfo.DefaultPlatform + "|5||d-1|", string.Join("|", info.platform, info.model, info.system, info.udid, info.carrier));
            DeviceInfo empty = DeviceInfo.FromJson("[]");
            Assert.IsTrue(empty.platform == null && empty.model == null && empty.system == null && empty.udid == null && empty.carrier == null,
                          "not an object: every field null");
            PayChannelRecord channel = PayChannelRecord.FromDictionary(
                (Dictionary<string, object>)Json.Deserialize("{\"pcId\":12,\"payType\":\"AppStore\",\"pcName\":\"\u4e2d\"}"));
            Assert.AreEqual("12|AppStore|\u4e2d|", string.Join("|", channel.channelId, channel.payTypeName, channel.name, channel.rate));
            Assert.IsNull(PayChannelRecord.FromDictionary(null));
            Assert.AreEqual("[]", PayChannelRecord.ListToJson(new List<PayChannelRecord>()));
            string written = PayChannelRecord.ListToJson(new List<PayChannelRecord> {channel});
            Assert.AreEqual("{\"gameName\":\"\",\"pcName\":\"\\u4e2d\",\"pcDesc\":\"\",\"payType\":\"AppStore\",\"pcIcon\":\"\",\"pcId\":\"12\"," +
                            "\"pcSort\":\"\",\"pcState\":\"\",\"pcRate\":\"\"}", written.Substring(1, written.Length - 2));
            PayProductRecord product = PayProductRecord.FromDictionary((Dictionary<string, object>)Json.Deserialize("{\"productId\":\"gem.10\"}"));
            Assert.AreEqual("gem.10", product.productId);
            Assert.IsTrue(PayProductRecord.ListToJson(new List<PayProductRecord> {product}).Contains("\"productId\":\"gem.10\""));
            Assert.AreEqual("alice", UserRecord.FromJson("{\"userName\":\"alice\"}").userName);
            Assert.IsNull(UserRecord.FromJson("\"alice\""));
        }

        [Test]
        public void PayRequestsByType()
        {
            Assert.IsTrue(ReferenceEquals(PayRequestFactory.CreatePayRequest(PayType.AppStore), PayRequestFactory.CreatePayRequest((PayType)12)));
            PayRequest first = PayRequestFactory.CreatePayRequest((PayType)7);
            Assert.IsTrue(first is WebPayRequest && !ReferenceEquals(first, PayRequestFactory.CreatePayRequest((PayType)7)));
            foreach (int none in new[] {4, 6, 8, 10, 11, 13, 15, 0, -1})
                Assert.IsNull(PayRequestFactory.CreatePayRequest((PayType)none), "pay type " + none);
            Assert.AreEqual(((PayType)6).ToString(), PayRequestFactory.ChannelName((PayType)6));
            int[] lengths = {6, 6, 10, 3, 266};
            int[] types = {1, 5, 7, 9, 14};
            for (int i = 0; i < types.Length; ++i)
                Assert.AreEqual(lengths[i], PayRequestFactory.ChannelName((PayType)types[i]).Length, "channel name of " + types[i]);
            AppStorePayRequest store = AppStorePayRequest.Instance;
            AppStorePayRequest.Release();
            Assert.IsFalse(ReferenceEquals(store, AppStorePayRequest.Instance));
            Assert.AreEqual(PayType.AppStore, PayService.ParsePayType(" AppStore "));
            Assert.AreEqual((PayType)12, PayService.ParsePayType("12"));
            Assert.Throws<ArgumentException>(() => PayService.ParsePayType("appstore"));
            // A list of names is no pay type (the runtime would combine 1 and 4 into 5).
            Assert.Throws<ArgumentException>(() => PayService.ParsePayType("Alipay, Card"));
            Assert.Throws<ArgumentException>(() => PayService.ParsePayType("1,4"));
        }

        [Test]
        public void WebPayAddressesCarryTheEightMembersEscaped()
        {
            Support.InitializedManager();
            WebPayRequest request = (WebPayRequest)PayRequestFactory.CreatePayRequest((PayType)7);
            request.Parameters = new Dictionary<string, object> {
                {"udid", "d"}, {"gameRoleId", 9}, {"userName", "a b"}, {"gameName", "korva"}, {"productId", "gem.10"},
                {"clientType", "IosApp"}, {"releaseChannel", null}};
            Assert.AreEqual(PlatformConfig.payPageAddress + "?udid=d&gameRoleId=9&userName=a%20b&gameName=korva&productId=gem.10" +
                            "&payment_channel=paypalWeb1&clientType=IosApp&releaseChannel=", request.PageAddress());
            // A name holding the address's own marks adds no member.
            request.Parameters["userName"] = "x&productId=gem.1#";
            string address = request.PageAddress();
            Assert.IsTrue(address.Contains("&userName=x%26productId%3Dgem.1%23&gameName="), address);
            request.Parameters.Remove("udid");
            Assert.Throws<KeyNotFoundException>(() => request.PageAddress());
        }
    }
}
