using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using GameJson;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The services' parts that need no engine: the bundle index reader and
    // its checks, newest-wins numbering, the word filter, screen names, the
    // platform call bodies and results, and the account file's writing.
    public class ServicesStoreTests
    {
        static string TempFolder()
        {
            string folder = Path.Combine(Path.GetTempPath(), "korva-services-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            return folder;
        }

        [Test]
        public void TheBundleIndexKeepsOnlySoundEntries()
        {
            Dictionary<string, BundleAssetEntry> assets = new Dictionary<string, BundleAssetEntry>();
            Dictionary<string, BundleRecord> bundles = new Dictionary<string, BundleRecord>();
            string index = "{\"bundles\": [[\"screens\", 3], [\"../escape\", 1], [\"neg\", -1], [\"text\", \"2\"], [\"a/b\", 1]," +
                           " [\".hidden\", 1], [\"screens\", 4], [\"icons.v2\", 0], 7]," +
                           " \"assets\": [[\"assets/Screens/Main\", \"KorvaEngine.GameObject\", \"screens\"]," +
                           " [\"assets/Screens/Main\", \"KorvaEngine.Texture2D\", \"icons.v2\"]," +
                           " [\"assets/Lost\", \"KorvaEngine.GameObject\", \"../escape\"], [\"short\", \"x\"]]}";
            List<string> refused = AssetLoader.ReadIndex(index, assets, bundles);
            Assert.AreEqual(2, bundles.Count, string.Join("; ", refused.ToArray()));
            Assert.AreEqual(3, bundles["screens"].version, "a repeated name keeps the first entry");
            Assert.AreEqual("screens_v3.bundle", bundles["screens"].FileName());
            Assert.AreEqual("icons.v2_v0.bundle", bundles["icons.v2"].FileName());
            Assert.AreEqual(9, refused.Count, string.Join("; ", refused.ToArray()));
            Assert.AreEqual(1, assets.Count);
            BundleAssetEntry main = assets["assets/Screens/Main"];
            Assert.AreEqual("screens", main.FindType(typeof(KorvaEngine.Object)).bundleName, "a general type takes the first kind");
            Assert.AreEqual("icons.v2", main.FindType(typeof(KorvaEngine.Texture2D)).bundleName);
            Assert.IsNull(main.FindType(typeof(KorvaEngine.TextAsset)));

            string[] whole = { null, "{\"bundles\": [], \"assets\": {}}", "[1]", "{\"assets\": []}",
                               "{\"bundles\": [], \"assets\": []" + new string(' ', AssetLoader.MaxIndexLength) + "}" };
            foreach (string text in whole)
            {
                assets.Clear();
                bundles.Clear();
                Assert.AreEqual(1, AssetLoader.ReadIndex(text, assets, bundles).Count, text == null ? "null" : text.Substring(0, Math.Min(30, text.Length)));
                Assert.AreEqual(0, bundles.Count + assets.Count);
            }
            Assert.Throws<JsonError>(() => AssetLoader.ReadIndex("{\"bundles\": [", assets, bundles));
        }

        [Test]
        public void BundleNamesStayInsideTheCache()
        {
            string[] safe = { "screens", "icons.v2", "A_b-9" };
            string[] unsafeNames = { "", "..", "../x", "a/b", "a\\b", ".x", "a b", "x\0", new string('a', 129), "%2e%2e" };
            foreach (string name in safe)
                Assert.IsTrue(AssetLoader.IsSafeName(name), name);
            foreach (string name in unsafeNames)
                Assert.IsFalse(AssetLoader.IsSafeName(name), name);
        }

        [Test]
        public void OnlyAnOwnersNewestLoadIsDelivered()
        {
            NewestRequests requests = new NewestRequests();
            object owner = new object(), other = new object();
            int older = requests.Number(owner);
            int newer = requests.Number(owner);
            int elsewhere = requests.Number(other);
            Assert.IsFalse(requests.Take(owner, older), "an older load is dropped");
            Assert.IsTrue(requests.Take(owner, newer));
            Assert.IsFalse(requests.Take(owner, newer), "a result is delivered once");
            Assert.IsTrue(requests.Take(other, elsewhere), "owners do not disturb each other");
            Assert.AreEqual(0, requests.Count, "finished owners are released");

            // After its list was released, an owner's next number still differs
            // from a load of it that is under way.
            int first = requests.Number(owner);
            int second = requests.Number(owner);
            Assert.IsTrue(requests.Take(owner, second));
            int third = requests.Number(owner);
            Assert.IsFalse(requests.Take(owner, first), "the oldest load stays dropped");
            Assert.IsTrue(requests.Take(owner, third));
        }

        [Test]
        public void TheWordFilterMasksEveryOccurrence()
        {
            WordFilter filter = new WordFilter();
            filter.Load(JsonText.Parse("[\"bad\", \"\", \"badly\", \"worse\"]"));
            Assert.AreEqual(2, filter.wordsByFirstChar['b'].Count);
            object[][] cases = {
                new object[] { "so bad and worse, bad", "so *** and ***, ***" },
                new object[] { "badly", "***ly" },
                new object[] { "fine", "fine" },
                new object[] { "", "" },
                new object[] { null, "" },
            };
            foreach (object[] c in cases)
                Assert.AreEqual(c[1], filter.Mask((string)c[0]), (string)c[0] ?? "null");
            Assert.AreEqual("worse", filter.FindFirst("a worse bad"));
            Assert.AreEqual("", filter.FindFirst("clean"));
            filter.Load(null);
            Assert.AreEqual(0, filter.wordsByFirstChar.Count);
        }

        [Test]
        public void ScreenNamesAreTheLastPathSegment()
        {
            string[][] cases = { new[] { "Common/Dialog", "Dialog" }, new[] { "a\\b\\\\c//", "c" }, new[] { "Main", "Main" }, new[] { "//", "" } };
            foreach (string[] c in cases)
                Assert.AreEqual(c[1], ScreenStack.NameOf(c[0]), c[0]);
        }

        [Test]
        public void PlatformBodiesAndResults()
        {
            string body = PlatformClient.Body("guestLogin", new[] { "device", "d1", "channel", null });
            Assert.AreEqual("{\"callPara\":{\"device\":\"d1\",\"channel\":\"\"},\"serviceName\":\"guestLogin\"}", body);

            PlatformResult transport = PlatformClient.ResultOf("connection refused", null, false);
            Assert.AreEqual(-1, transport.code);
            Assert.AreEqual("connection refused", transport.message);
            Assert.IsTrue(transport.IsUnset());
            PlatformResult unreadable = PlatformClient.ResultOf(null, null, false);
            Assert.AreEqual(-2, unreadable.code);
            JsonData answer = JsonText.Parse("{\"returnCode\":\"0\",\"returnObjs\":{\"uid\":\"u1\"}}");
            PlatformResult ok = PlatformClient.ResultOf(null, answer, false);
            Assert.IsTrue(ok.IsSuccess());
            Assert.AreEqual("u1", PlatformClient.AccountOf(ok.data).Find("uid").ToText());
            Assert.IsNull(PlatformClient.AccountOf(JsonText.Parse("{\"returnCode\":\"7\",\"returnObjs\":{}}")), "a refusal has no account");
            Assert.IsNull(PlatformClient.AccountOf(JsonText.Parse("{\"returnCode\":0,\"returnObjs\":{}}")), "the code is a text");
        }

        static string Mode(string path)
        {
            ProcessStartInfo info = new ProcessStartInfo("stat", "-c %a \"" + path + "\"");
            info.RedirectStandardOutput = true;
            info.UseShellExecute = false;
            using (Process p = Process.Start(info))
            {
                string text = p.StandardOutput.ReadToEnd().Trim();
                p.WaitForExit();
                return text;
            }
        }

        [Test]
        public void TheAccountFileIsWrittenWholeAndForItsOwnerOnly()
        {
            string folder = TempFolder();
            string path = Path.Combine(folder, "account.json");
            File.WriteAllText(path, "old record");
            string failure;
            Assert.IsTrue(AccountStore.WriteRecord(path, "{\"uid\":\"u1\"}", out failure), failure);
            Assert.AreEqual("{\"uid\":\"u1\"}", File.ReadAllText(path));
            Assert.AreEqual("600", Mode(path));
            Assert.IsFalse(File.Exists(path + ".tmp"), "the temporary file is renamed over the record");

            string missing = Path.Combine(folder, "no-such-folder", "account.json");
            Assert.IsFalse(AccountStore.WriteRecord(missing, "x", out failure));
            Assert.IsNotNull(failure);
            Assert.AreEqual("{\"uid\":\"u1\"}", File.ReadAllText(path), "a failed write leaves the record");
            Directory.Delete(folder, true);
        }
    }
}
