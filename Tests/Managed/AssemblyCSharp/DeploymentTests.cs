using System;
using System.Collections.Generic;
using System.IO;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    // The deployment file's reader and the allow-list check of the addresses
    // servers hand out.
    public class DeploymentTests
    {
        static string WriteFile(string text)
        {
            string path = Path.Combine(Path.GetTempPath(), "korva-deployment-" + Guid.NewGuid().ToString("N") + ".json");
            File.WriteAllText(path, text);
            return path;
        }

        [Test]
        public static void TheVariableNamesTheFileElseTheLibraryFolderBesideTheDocuments()
        {
            Assert.AreEqual("/tmp/d.json", DeploymentSettings.DefaultFile("/tmp/d.json", "/home/u/Documents"));
            Assert.AreEqual("/home/u/Library/deployment.json", DeploymentSettings.DefaultFile(null, "/home/u/Documents"));
            Assert.AreEqual("/home/u/Library/deployment.json", DeploymentSettings.DefaultFile("", "/home/u/Documents/"));
            Assert.IsNull(DeploymentSettings.DefaultFile(null, ""));
        }

        [Test]
        public static void SettingsAreReadByTheirRegistryNames()
        {
            string path = WriteFile("{\"" + ProtocolNames.Deployment.ServerAddress + "\": \"https://127.0.0.1:4433\", \"" +
                ProtocolNames.Deployment.AllowedHosts + "\": [\"127.0.0.1\", \"Game.Example.\"], \"" +
                ProtocolNames.Deployment.AdKey + "\": \"0123456789abcdef01234567\"}");
            try
            {
                DeploymentSettings settings = DeploymentSettings.Read(path);
                Assert.AreEqual("https://127.0.0.1:4433", settings.RequireText(ProtocolNames.Deployment.ServerAddress));
                Assert.IsNull(settings.GetText(ProtocolNames.Deployment.SocialAddress));
                Assert.AreEqual(0, settings.GetTexts(ProtocolNames.Deployment.CaFile).Count);
                Assert.IsTrue(settings.AllowedHosts().AllowsHost("game.example"));
            }
            finally
            {
                File.Delete(path);
            }
        }

        [Test]
        public static void ErrorsNameTheFileAndTheSettingButNeverAValue()
        {
            const string secret = "s3cr3t-key-value";
            string path = WriteFile("{\"ad_key\": [\"" + secret + "\"], \"app_secret\": 7, \"allowed_hosts\": \"" + secret + "\"}");
            string broken = WriteFile("{\"ad_key\": \"" + secret + "\" ");
            string array = WriteFile("[\"" + secret + "\"]");
            try
            {
                DeploymentSettings settings = DeploymentSettings.Read(path);
                var errors = new List<string> {
                    Assert.Throws<DeploymentSettings.Error>(() => settings.GetText("ad_key")).Message,
                    Assert.Throws<DeploymentSettings.Error>(() => settings.RequireText("app_secret")).Message,
                    Assert.Throws<DeploymentSettings.Error>(() => settings.RequireText("server_address")).Message,
                    Assert.Throws<DeploymentSettings.Error>(() => settings.AllowedHosts()).Message,
                    Assert.Throws<DeploymentSettings.Error>(() => DeploymentSettings.Read(broken)).Message,
                    Assert.Throws<DeploymentSettings.Error>(() => DeploymentSettings.Read(array)).Message,
                    Assert.Throws<DeploymentSettings.Error>(() => DeploymentSettings.Read(path + ".missing")).Message,
                    Assert.Throws<DeploymentSettings.Error>(() => DeploymentSettings.Read(null)).Message,
                };
                Assert.IsTrue(errors[0].Contains("ad_key") && errors[0].Contains(path), errors[0]);
                Assert.IsTrue(errors[2].Contains("lacks the setting server_address"), errors[2]);
                Assert.IsTrue(errors[4].Contains("is not JSON"), errors[4]);
                Assert.IsTrue(errors[5].Contains("does not hold one JSON object"), errors[5]);
                foreach (string message in errors)
                    Assert.IsFalse(message.Contains(secret), message);
            }
            finally
            {
                File.Delete(path);
                File.Delete(broken);
                File.Delete(array);
            }
        }

        [Test]
        public static void OnlyHttpsAddressesOfAllowedHostsPass()
        {
            HostAllowList list = new HostAllowList(new[] { "127.0.0.1", "Assets.Example.org", "::1", "", null });
            string[] allowed = {
                "HTTPS://127.0.0.1#top", "https://127.0.0.1:4433/content/", "https://assets.example.org/a?b=c", "https://ASSETS.example.org./x",
                "https://[::1]:9/",
            };
            string[] refused = {
                "http://127.0.0.1/", "https://127.0.0.2/", "https://evil.example.org/", "https://assets.example.org.evil.net/",
                "https://127.0.0.1@evil.net/", "https://evil.net/?https://127.0.0.1/", "ftp://127.0.0.1/",
                "/content/relative", "127.0.0.1", "", null, "https://", "file:///etc/passwd",
                "https://127.0.0.1:x/", "https://[::1/", "https://127.0.0.1\\x/", "https://:443/", "1https://127.0.0.1/",
            };
            foreach (string address in allowed)
                Assert.IsTrue(list.AllowsAddress(address), address);
            foreach (string address in refused)
            {
                string reason;
                Assert.IsFalse(list.AllowsAddress(address, out reason), address);
                Assert.IsNotNull(reason, address);
            }
            Assert.IsTrue(list.AllowsHost("127.0.0.1"));
            Assert.IsTrue(list.AllowsHost("assets.EXAMPLE.org"));
            Assert.IsTrue(list.AllowsHost("[::1]"));
            foreach (string host in new[] { "127.0.0.2", "evil.net", "127.0.0.1/x", "a@127.0.0.1", "", null, " " })
                Assert.IsFalse(list.AllowsHost(host), host ?? "null");
            Assert.IsFalse(new HostAllowList(null).AllowsAddress("https://127.0.0.1/"), "an empty list allows nothing");
        }
    }
}
