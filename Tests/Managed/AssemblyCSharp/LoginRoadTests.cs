using System;
using System.Collections.Generic;
using System.IO;
using System.Text;
using GameJson;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The login road's parts that need no engine: the saved login's scramble
    // and file, the account forms' and the registration's local checks, the
    // server codes of invitation codes and the kit's message texts.
    public class LoginRoadTests
    {
        static readonly byte[] Key = { 0x4b, 0xf0, 0x00, 0xff };

        [Test]
        public void TheScrambleRoundTripsEveryTextAndRestartsItsOffsetAtByte256()
        {
            foreach (string text in new[] { "", "a", "{\"account\": \"ann\", \"password\": \"pw\"}", "Ünïcödé — 名前 שלום 🂡" })
                Assert.AreEqual(text, LoginScreen.Unscramble(LoginScreen.Scramble(text, Key), Key), text);
            // Two hexadecimal digits per byte, lower case; byte i is XORed
            // with key[i mod 4] + i mod 256, so byte 256 uses offset 0 again.
            string zeros = new string('\0', 300);
            string scrambled = LoginScreen.Scramble(zeros, Key);
            Assert.AreEqual(600, scrambled.Length);
            Assert.AreEqual("4bf102", scrambled.Substring(0, 6));
            Assert.AreEqual(scrambled.Substring(0, 8), scrambled.Substring(512, 8), "byte 256 repeats byte 0");
            Assert.AreEqual(((0xff + 255) % 256).ToString("x2"), scrambled.Substring(510, 2));
            Assert.AreEqual(zeros, LoginScreen.Unscramble(scrambled, Key));
            // Another key does not read it; a non-hexadecimal pair reads nothing.
            Assert.AreNotEqual("ann", LoginScreen.Unscramble(LoginScreen.Scramble("ann", Key), new byte[] { 1, 2, 3, 4 }));
            Assert.IsNull(LoginScreen.Unscramble("zz", Key));
            Assert.AreEqual("4bf000ff", BitConverter.ToString(SavedLogin.KeyOf("4bf000ff")).Replace("-", "").ToLowerInvariant());
            foreach (string bad in new[] { null, "", "4bf000f", "4bf000fg", "4bf000ff00" })
                Assert.IsNull(SavedLogin.KeyOf(bad), bad ?? "null");
        }

        [Test]
        public void TheSavedLoginIsAPrivateFileWrittenWhole()
        {
            string folder = Path.Combine(Path.GetTempPath(), "korva-login-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            SavedLogin.folder = folder;
            try
            {
                Assert.IsFalse(SavedLogin.Exists());
                Assert.IsTrue(SavedLogin.Write("ann", "pässwörd", Key));
                string text = SavedLogin.Read();
                Assert.IsTrue(text.IndexOf("ann", StringComparison.Ordinal) < 0, "the file holds no clear text");
                JsonData record = JsonText.Parse(LoginScreen.Unscramble(text, Key));
                Assert.AreEqual("ann", record.Find("account").ToText());
                Assert.AreEqual("pässwörd", record.Find("password").ToText());
                Assert.AreEqual("-rw-------", FileMode(SavedLogin.FilePath()));
                Assert.IsFalse(File.Exists(SavedLogin.FilePath() + ".tmp"));
                // A new login replaces the old one whole.
                Assert.IsTrue(SavedLogin.Write("bob", "", Key));
                Assert.AreEqual("{\"account\":\"bob\",\"password\":\"\"}", LoginScreen.Unscramble(SavedLogin.Read(), Key).Replace(" ", ""));
            }
            finally
            {
                SavedLogin.folder = null;
                Directory.Delete(folder, true);
            }
        }

        static string FileMode(string path)
        {
            System.Diagnostics.Process ls = System.Diagnostics.Process.Start(new System.Diagnostics.ProcessStartInfo("stat", "-c %A " + path) {
                UseShellExecute = false, RedirectStandardOutput = true });
            string mode = ls.StandardOutput.ReadToEnd().Trim();
            ls.WaitForExit();
            return mode;
        }

        static string K(string key) { return key ?? "accepted"; }

        [Test]
        public void TheAccountFormsRefuseInTheirOrder()
        {
            // account, password, third
            string[,] bind = { { "", "pass", "x", "accepted" }, { "ann", "", "x", "account.password.empty" },
                               { "ann", "abc", "x", "account.password.short" }, { "ann", "abcd", "", "account.third.empty" } };
            for (int i = 0; i < bind.GetLength(0); ++i)
                Assert.AreEqual(bind[i, 3], K(AccountChecks.Bind(bind[i, 0], bind[i, 1], bind[i, 2])), "bind case " + i);
            // account, current, new, repeat
            string[,] change = { { "", "c", "n", "r", "account.name.empty" }, { "ann", "c", "abcd", "abcd", "account.name.short" },
                                 { "anna", "", "abcd", "abcd", "account.password.empty" }, { "anna", "c", "", "x", "account.newpassword.empty" },
                                 { "anna", "c", "abc", "abc", "account.password.short" }, { "anna", "c", "abcd", "", "account.repeat.empty" },
                                 { "anna", "c", "abcd", "abce", "account.repeat.differs" }, { "anna", "c", "abcd", "abcd", "accepted" } };
            for (int i = 0; i < change.GetLength(0); ++i)
                Assert.AreEqual(change[i, 4], K(AccountChecks.ChangePassword(change[i, 0], change[i, 1], change[i, 2], change[i, 3])),
                                "change case " + i);
        }

        static List<ServerRecord> Servers(params string[] keys)
        {
            List<ServerRecord> servers = new List<ServerRecord>();
            foreach (string key in keys)
                servers.Add(new ServerRecord(JsonText.Parse("{\"key\": \"" + key + "\", \"name\": \"S" + key + "\"}")));
            return servers;
        }

        [Test]
        public void InvitationCodesNameTheirServerByPrefixFromNineCharacters()
        {
            Assert.AreEqual("", ServerCode.FromKey("default"));
            Assert.AreEqual("000", ServerCode.FromKey("s0000"));
            Assert.AreEqual("01A", ServerCode.FromKey("srv-0046"), "46 = 1 * 36 + 10");
            Assert.AreEqual("7PR", ServerCode.FromKey("46659999"), "the last four characters: 9999 = 7 * 1296 + 25 * 36 + 27");
            Assert.AreEqual("", ServerCode.FromKey("none"));
            List<ServerRecord> servers = Servers("srv-0046", "srv-0047", "default");
            // input, invitation, expected refusal, expected server key
            object[][] cases = {
                new object[] { "", null, "default" },                                   // no invitation: the selected server
                new object[] { "01Axxxxxx", null, "srv-0046" },                         // nine characters: the prefix names the server
                new object[] { "01Bxxxxxx", null, "srv-0047" },
                new object[] { "01Axxxxx", null, "default" },                           // eight: no prefix, the default key's server
                new object[] { "ZZZxxxxxx", "account.invitation.unknown", null },       // a prefix without a server
            };
            foreach (object[] c in cases)
            {
                string key;
                string refusal = RegistrationScreen.CheckInput("anna", "abcd", "abcd", (string)c[0], servers, true, "default", out key);
                Assert.AreEqual(c[1], refusal, (string)c[0]);
                if (refusal == null)
                    Assert.AreEqual(c[2], key, (string)c[0]);
            }
            string none;
            Assert.AreEqual("account.invitation.unknown", RegistrationScreen.CheckInput("anna", "abcd", "abcd", "01Axxxxxx", Servers(), false, "", out none));
            Assert.IsNull(RegistrationScreen.CheckInput("anna", "abcd", "abcd", "01Axxxxx", Servers(), false, "", out none));
            Assert.AreEqual("default", none, "eight characters without servers keep the default key");
            Assert.AreEqual("account.name.short", RegistrationScreen.CheckInput("ann", "abcd", "abcd", "", servers, true, "", out none));
            Assert.AreEqual("account.repeat.differs", RegistrationScreen.CheckInput("anna", "abcd", "abce", "", servers, true, "", out none));
            // The stored code loses its server prefix only past eight characters.
            Assert.AreEqual("01Axxxxx", RegistrationScreen.InvitationValue("01Axxxxx"));
            Assert.AreEqual("xxxxxx", RegistrationScreen.InvitationValue("01Axxxxxx"));
        }

        [Test]
        public void KitTextsGiveTheirPairsOrAreRefusedWhole()
        {
            Dictionary<string, string> pairs = SdkLoginReceiver.ParseParams("token=a=b|uid=u1|empty=");
            Assert.AreEqual(3, pairs.Count);
            Assert.AreEqual("a=b", pairs["token"], "the first '=' separates");
            Assert.AreEqual("", pairs["empty"]);
            Assert.IsNull(SdkLoginReceiver.ParseParams(""));
            foreach (string bad in new[] { "uid=1|uid=2", "uid=1|junk", "|" })
            {
                bool refused = false;
                try
                {
                    SdkLoginReceiver.ParseParams(bad);
                }
                catch (FormatException)
                {
                    refused = true;
                }
                Assert.IsTrue(refused, bad);
                Assert.AreEqual("", SdkLoginReceiver.GetParam(bad, "uid"), bad);
            }
            Assert.AreEqual("u1", SdkLoginReceiver.GetParam("token=t|uid=u1", "uid"));
        }

        [Test]
        public void RoleNamesPassOnlyTheFilterAndTheCharacterChecksAsTyped()
        {
            Assert.AreEqual(45, RoleCreationScreen.Forbidden.Length);
            // The name the server gets is the typed one, and only when it passed.
            foreach (string good in new[] { "Aren Stone", "名前", "Émile" })
                Assert.AreEqual(good, RoleCreationScreen.CheckedName(good), good);
            foreach (string bad in new[] { "DAMN it", "xDaMnx", "Ann\\Lee", "Ann\\", "a--b", "wait...", "at@home", "tab\tname",
                                            "zzzzzzzzz", "", "   ", null })
                Assert.IsNull(RoleCreationScreen.CheckedName(bad), bad ?? "null");
        }
    }
}
