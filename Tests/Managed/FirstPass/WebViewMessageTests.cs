using System;
using KorvaTest;

namespace FirstPass.Tests
{
    public class WebViewMessageTests
    {
        [Test]
        public static void NamesAndParameters()
        {
            WebViewMessage bare = new WebViewMessage("close");
            Assert.AreEqual("close", bare.Name);
            Assert.AreEqual(0, bare.Parameters.Count);

            WebViewMessage twice = new WebViewMessage("pay:item=1&item=2&note=a+b%C3%A9%21");
            Assert.AreEqual("pay", twice.Name);
            Assert.AreEqual("2", twice.Parameters["item"], "a later pair replaces the earlier value");
            Assert.AreEqual("a b\u00e9!", twice.Parameters["note"]);

            WebViewMessage extra = new WebViewMessage("x:k=v=w:ignored");
            Assert.AreEqual("v", extra.Parameters["k"], "pieces after the second are not used");
            Assert.AreEqual("", new WebViewMessage(":k=v").Name, "empty pieces count");
        }

        [Test]
        public static void PairsWithoutAKeySeparatorFail()
        {
            foreach (string text in new[] {"x:", "x:k=v&", "x:novalue"})
                Assert.Throws<FormatException>(() => new WebViewMessage(text));
        }
    }
}
