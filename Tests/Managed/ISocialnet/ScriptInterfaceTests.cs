using System;
using System.Collections.Generic;
using KorvaEngine;
using KorvaTest;
using Socialnet;

namespace ISocialnet.Tests
{
    public class ScriptInterfaceTests
    {
        [Test]
        public void CallbacksAreDeliveredOnceAndOnlyForPendingIds()
        {
            SocialnetCallbackRegistry net = new SocialnetCallbackRegistry();
            List<string> seen = new List<string>();
            string first = net.Register(r => seen.Add("first:" + r.Text));
            string second = net.Register(r => seen.Add("second:" + r.Text));
            Assert.AreEqual("1", first);
            Assert.AreEqual("2", second);
            net.Deliver("1", new SocialnetResult("a", null));
            net.Deliver("1", new SocialnetResult("again", null));
            net.Deliver("3", new SocialnetResult("unknown", null));
            net.Deliver(null, new SocialnetResult("none", null));
            Assert.AreEqual("first:a", string.Join("|", seen.ToArray()));
            Assert.IsTrue(net.IsPending("2"));
            Assert.IsFalse(net.IsPending("1"));
            string third = net.Register(null);
            Assert.AreEqual("3", third);
            net.Deliver("3", new SocialnetResult("dropped", null)); // a null callback is skipped
            Assert.IsFalse(net.IsPending("3"));
        }

        [Test]
        public void GraphAddressesAndQueries()
        {
            SdkSettings.SetGraphUrl("https://graph.test/api/");
            Assert.AreEqual("https://graph.test/api/me", SocialnetBase.GraphUrl("me"));
            Assert.AreEqual("https://graph.test/api/me", SocialnetBase.GraphUrl("/me"));
            Dictionary<string, string> token = new Dictionary<string, string> { { "access_token", "t k" } };
            Assert.AreEqual("https://graph.test/api/me?access_token=t%20k&", GraphRequest.QueryUrl(SocialnetBase.GraphUrl("me"), token));
            Dictionary<string, string> pairs = new Dictionary<string, string> { { "a&b", "=?/\u00e9" }, { "n", null } };
            Assert.AreEqual("https://g.test/x?q=1&a%26b=%3D%3F%2F%C3%A9&n=&", GraphRequest.QueryUrl("https://g.test/x?q=1", pairs));
            Assert.AreEqual("https://g.test/x?", GraphRequest.QueryUrl("https://g.test/x", null));
        }

        [Test]
        public void TextMapsAndResults()
        {
            Dictionary<string, object> values = new Dictionary<string, object> { { "n", 3 }, { "b", true }, { "none", null } };
            Dictionary<string, string> texts = SocialnetBase.ToTextMap(values);
            Assert.AreEqual("3|True|", texts["n"] + "|" + texts["b"] + "|" + texts["none"]);
            SocialnetResult result = new SocialnetResult("body", "oops");
            Assert.AreEqual("body", result.Text);
            Assert.AreEqual("oops", result.Error);
            Assert.IsNull(result.Texture);
            result.Dispose();
            Assert.AreEqual("GET|POST|DELETE", RequestVerb.Get + "|" + RequestVerb.Post + "|" + RequestVerb.Delete);
        }

        [Test]
        public void BuildAttributes()
        {
            SdkBuildAttribute attribute = SdkBuildAttribute.GetAttribute(typeof(SocialnetBase));
            Assert.IsNotNull(attribute);
            Assert.AreEqual(new DateTime(2026, 3, 1), attribute.BuildDate);
            Assert.AreEqual("k0rva5d", attribute.BuildHash);
            Assert.AreEqual(attribute.BuildText, attribute.ToString());
            Assert.IsNull(SdkBuildAttribute.GetAttribute(typeof(ScriptInterfaceTests)));
            Assert.Throws<ArgumentException>(() => SdkBuildAttribute.GetAttributes(null));
            Assert.Throws<FormatException>(() => new SdkBuildAttribute("1.0", "260301"));
            Assert.Throws<FormatException>(() => new SdkBuildAttribute("1.0", "2603.abc"));
        }
    }
}
