using System;
using System.Collections.Generic;
using System.IO;
using System.Text;
using GameJson;
using KorvaTest;
using NodeJson;

namespace AssemblyCSharp.Tests
{
    // The public JSON parsing test suite (fetched by the test set-up into the
    // file KORVA_JSON_SUITE names): every valid text reads, but for the
    // deviations the game's reader keeps on purpose, and no text, valid or
    // not, makes any of the three readers hang or crash.
    public class JsonSuiteTests
    {
        // Valid JSON the game's reader refuses by design, with the reason.
        static readonly Dictionary<string, string> s_Deviations = new Dictionary<string, string> {
        };

        static List<KeyValuePair<string, string>> Cases()
        {
            // Where the build's test set-up fetches it, unless the environment says otherwise.
            string path = Environment.GetEnvironmentVariable("KORVA_JSON_SUITE");
            if (string.IsNullOrEmpty(path))
                path = Path.Combine(Path.GetDirectoryName(typeof(JsonSuiteTests).Assembly.Location), "..", "test-data",
                    "json-suite.tsv");
            Assert.IsTrue(!string.IsNullOrEmpty(path) && File.Exists(path), "the suite file is missing (the Managed.FetchJsonSuite test fetches it): " + path);
            List<KeyValuePair<string, string>> cases = new List<KeyValuePair<string, string>>();
            foreach (string line in File.ReadAllLines(path))
            {
                string[] parts = line.Split('\t');
                cases.Add(new KeyValuePair<string, string>(parts[0], Encoding.UTF8.GetString(Convert.FromBase64String(parts[1]))));
            }
            Assert.IsTrue(cases.Count > 300, "the suite has " + cases.Count + " cases");
            return cases;
        }

        [Test]
        public static void ValidTextsReadExceptTheDeclaredDeviations()
        {
            List<string> refused = new List<string>();
            int accepted = 0;
            foreach (KeyValuePair<string, string> c in Cases())
            {
                if (!c.Key.StartsWith("y_"))
                    continue;
                try
                {
                    JsonText.Parse(c.Value);
                    ++accepted;
                    Assert.IsFalse(s_Deviations.ContainsKey(c.Key), c.Key + " is listed as refused but reads");
                }
                catch (Exception e)
                {
                    if (!s_Deviations.ContainsKey(c.Key))
                        refused.Add(c.Key + " (" + e.GetType().Name + ")");
                }
            }
            Assert.AreEqual("", string.Join(", ", refused.ToArray()), "valid texts refused");
            Assert.IsTrue(accepted > 80, accepted + " accepted");
        }

        [Test]
        public static void NoTextMakesAReaderHangOrCrash()
        {
            int cases = 0;
            foreach (KeyValuePair<string, string> c in Cases())
            {
                foreach (Action read in new Action[] {
                    () => JsonText.Parse(c.Value), () => JSONNode.Parse(c.Value), () => PlainJson.Read(c.Value)})
                {
                    try
                    {
                        read();
                    }
                    catch (JsonError) { }
                    catch (FormatException) { }
                    catch (OverflowException) { }
                    catch (Exception e)
                    {
                        // The node tree's reader fails with a plain exception of its own.
                        Assert.IsTrue(e.GetType() == typeof(Exception), c.Key + ": " + e.GetType().Name + " " + e.Message);
                    }
                }
                ++cases;
            }
            Assert.IsTrue(cases > 300);
        }
    }
}
