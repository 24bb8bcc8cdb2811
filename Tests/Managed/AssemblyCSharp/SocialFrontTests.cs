using System;
using System.Collections.Generic;
using KorvaTest;
using Socialnet;

namespace AssemblyCSharp.Tests
{
    // The plain parts of the share facade and the social network front.
    public class SocialFrontTests
    {
        [Test]
        public void ShareArgumentsGetTheirPrefixesOnlyWhenNeeded()
        {
            string[,] cases = {
                // text, address, file -> text|address|file
                { null, null, null, "||" },
                { "t", "", "", "t||" },
                { "t", "http://a.test", "file:///d/x.png", "t|http://a.test|file:///d/x.png" },
                { "t", "a.test", "/d/x.png", "t|http://a.test|file:///d/x.png" },
                { "t", "h", "f", "t|http://h|file://f" }, // shorter than the prefix
            };
            for (int i = 0; i < cases.GetLength(0); i++)
            {
                string[] args = Diffusion.ShareArguments(cases[i, 0], cases[i, 1], cases[i, 2]);
                Assert.AreEqual(cases[i, 3], string.Join("|", args), "case " + i);
            }
            Assert.AreEqual("Diffusion share: t | http://h | file://f",
                            Diffusion.LogLine(Diffusion.ShareArguments("t", "h", "f")));
            Assert.AreEqual(1022, (int)(DiffusionPlatform.PostToSocialnet | DiffusionPlatform.PostToTwitter |
                DiffusionPlatform.PostToWeibo | DiffusionPlatform.Message | DiffusionPlatform.Mail | DiffusionPlatform.Print |
                DiffusionPlatform.CopyToPasteboard | DiffusionPlatform.AssignToContact | DiffusionPlatform.SaveToCameraRoll));
        }

        [Test]
        public void TheTokenChecksAnswerGivesTheUserOnlyForThisApplication()
        {
            string user = "{\\\"uid\\\":\\\"u7\\\"}";
            string[,] cases = {
                // answer, app id -> user id or the error's start
                { "[{\"content\":\"" + user + "\"},{\"content\":\"{\\\"id\\\":\\\"app-1\\\"}\"}]", "app-1", "u7" },
                // A numeric application id compares as its text.
                { "[{\"content\":\"" + user + "\"},{\"content\":\"{\\\"id\\\":42}\"}]", "42", "u7" },
                // Elements without a text body are skipped.
                { "[7,{\"status\":200},{\"content\":\"" + user + "\"},{\"content\":\"{\\\"id\\\":\\\"app-1\\\"}\"}]", "app-1", "u7" },
                { "[{\"content\":\"" + user + "\"},{\"content\":\"{\\\"id\\\":\\\"other\\\"}\"}]", "app-1",
                  DeveloperSocialnet.WrongAppPrefix + "app-1" },
                { "[{\"content\":\"" + user + "\"}]", "app-1", DeveloperSocialnet.CheckFailedPrefix + "the answer has 1 bodies" },
                { "{\"content\":\"x\"}", "app-1", DeveloperSocialnet.CheckFailedPrefix + "the answer is no list" },
                { "[{\"content\":\"[1]\"},{\"content\":\"{\\\"id\\\":\\\"app-1\\\"}\"}]", "app-1",
                  DeveloperSocialnet.CheckFailedPrefix + "a body is no map" },
                { "[{\"content\":\"{}\"},{\"content\":\"{\\\"id\\\":\\\"app-1\\\"}\"}]", "app-1",
                  DeveloperSocialnet.CheckFailedPrefix + "the user map has no user id" },
                { "not json", "app-1", DeveloperSocialnet.CheckFailedPrefix },
                { null, "app-1", DeveloperSocialnet.CheckFailedPrefix },
            };
            for (int i = 0; i < cases.GetLength(0); i++)
            {
                string error;
                string found = DeveloperSocialnet.ReadCheckAnswer(cases[i, 0], cases[i, 1], out error);
                if (error == null)
                    Assert.AreEqual(cases[i, 2], found, "case " + i);
                else
                {
                    Assert.IsNull(found, "case " + i);
                    Assert.IsTrue(error.StartsWith(cases[i, 2], StringComparison.Ordinal), "case " + i + ": " + error);
                }
            }
            Assert.AreEqual("https://127.0.0.1/developers/tools/token?app=a%20b%26c", DeveloperTokenDialog.TokenPageAddress("a b&c"));
        }

        [Test]
        public void TheShareRewardScreensKeptValueAndPlatforms()
        {
            string[,] cases = {
                // kept preference text -> the member's display text (or null)
                { "{\"channel\": \"mail\"}", "mail" },
                { "{\"channel\": 7}", "7" },
                { "{\"other\": 1}", null },
                { "", null },
                { "{\"channel\": ", null }, // unreadable
                { "[1, 2]", null },
            };
            for (int i = 0; i < cases.GetLength(0); i++)
                Assert.AreEqual(cases[i, 1], ShareRewardScreen.StoredValue(cases[i, 0]), "case " + i);
            Assert.AreEqual("5 4 2 16 32 8", string.Join(" ", Array.ConvertAll(ShareRewardScreen.Platforms, p => p.ToString())));
        }

        [Test]
        public void DeviceImplementationHelpers()
        {
            Assert.AreEqual(new DateTime(1970, 1, 1, 0, 0, 0), IOSSocialnet.FromUnixSeconds(0));
            Assert.AreEqual(new DateTime(2001, 9, 9, 1, 46, 40), IOSSocialnet.FromUnixSeconds(1000000000));
            IOSSocialnet.KeyValueArrays empty = IOSSocialnet.ToKeyValueArrays(new Dictionary<string, object>());
            Assert.IsTrue(empty.keys == null && empty.values == null && empty.count == 0);
            Assert.AreEqual(0, IOSSocialnet.ToKeyValueArrays(null).count);
            IOSSocialnet.KeyValueArrays two = IOSSocialnet.ToKeyValueArrays(new Dictionary<string, object> { { "a", 1 }, { "b", null } });
            Assert.AreEqual("2 a=1 b=", two.count + " " + two.keys[0] + "=" + two.values[0] + " " + two.keys[1] + "=" + two.values[1]);
            IOSSocialnet.CheckAppRequest("m", null, null);
            IOSSocialnet.CheckAppRequest("m", "send", "o1");
            Assert.Throws<ArgumentNullException>(() => IOSSocialnet.CheckAppRequest("", null, null));
            Assert.Throws<ArgumentNullException>(() => IOSSocialnet.CheckAppRequest("m", "send", ""));
            Assert.Throws<ArgumentNullException>(() => IOSSocialnet.CheckAppRequest("m", null, "o1"));
            Assert.AreEqual(1360, SocialnetScreen.AspectWidth(768, 16, 9));
            SocialnetScreen.IgnoreMessage(null);
        }
    }
}
