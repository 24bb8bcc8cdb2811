using System;
using System.Collections;
using System.Collections.Generic;
using GameJson;
using KorvaTest;

namespace AssemblyCSharp.Tests
{
    public class JsonValueTests
    {
        [Test]
        public static void NullMembersReadAsMissingButStillCountAsKeys()
        {
            JsonData value = JsonText.Parse("{\"a\":null,\"b\":1}");
            Assert.IsNull(value.Find("a"), "a JSON null member is missing to Find");
            Assert.IsTrue(value.HasKey("a"), "but HasKey still sees it");
            Assert.IsNull(value.Find("zz"));
            Assert.IsNull(value.Find(null));
            Assert.AreEqual(1, JsonText.ToInt(value.Find("b")));
            Assert.IsFalse(value.HasKey(null));
        }

        [Test]
        public static void ObjectPositionsFollowInsertionOrder()
        {
            JsonData value = new JsonData();
            value.SetMember("z", new JsonData(1));
            value.SetMember("a", new JsonData(2));
            value.SetMember("m", new JsonData(3));
            value.SetMember("z", new JsonData(9)); // replaced in place
            int[] expected = {9, 2, 3};
            for (int i = 0; i < 3; ++i)
                Assert.AreEqual(expected[i], JsonText.ToInt(value.ItemAt(i)), "position " + i);
            Assert.IsNull(value.ItemAt(3));
            Assert.IsNull(value.ItemAt(4));
            Assert.Throws<ArgumentOutOfRangeException>(() => value.ItemAt(-1));
            Assert.AreEqual(3, value.Count());
        }

        [Test]
        public static void ArrayPositionsOutsideTheListFail()
        {
            JsonData array = JsonText.Parse("[1,null,2]");
            Assert.AreEqual(3, array.Count());
            Assert.IsNull(array.ItemAt(1), "a null element reads as missing");
            Assert.Throws<ArgumentOutOfRangeException>(() => array.ItemAt(3));
            Assert.Throws<ArgumentOutOfRangeException>(() => array.ItemAt(-1));
            Assert.Throws<ArgumentOutOfRangeException>(() => array.SetAt(5, new JsonData(1)));
        }

        [Test]
        public static void CountsAndKindChanges()
        {
            Assert.AreEqual(0, new JsonData("text").Count());
            Assert.AreEqual(0, JsonData.SetKind(JsonKind.Object).Count());

            JsonData former = new JsonData("key");
            former.SetMember("n", new JsonData(5));
            Assert.IsTrue(former.IsObject());
            Assert.AreEqual(1, former.Count());
            Assert.IsNull(former.Find("key"));

            JsonData fresh = new JsonData();
            Assert.AreEqual(1, fresh.Append(new JsonData(true)));
            Assert.IsTrue(fresh.IsArray());

            // An object made into an array keeps its old members map.
            JsonData both = new JsonData();
            both.SetMember("kept", new JsonData(1));
            both.Append(new JsonData(2));
            Assert.IsTrue(both.IsArray());
            Assert.AreEqual(1, JsonText.ToInt(both.Find("kept")));
            Assert.IsFalse(both.HasKey("kept"), "HasKey answers for objects only");

            // An unchanged kind keeps the scalar.
            JsonData number = new JsonData(7);
            number.ChangeKind(JsonKind.Int);
            Assert.AreEqual(7, JsonText.ToInt(number));
        }

        [Test]
        public static void SameAsComparesContainersByIdentityAndScalarsByValue()
        {
            JsonData a = JsonText.Parse("[1,2]"), b = JsonText.Parse("[1,2]");
            Assert.IsFalse(a.SameAs(b));
            Assert.IsTrue(a.SameAs(a));
            Assert.IsTrue(new JsonData().SameAs(null));
            Assert.IsFalse(new JsonData("").SameAs(null));
            Assert.IsTrue(new JsonData("x").SameAs(new JsonData("x")));
            Assert.IsFalse(new JsonData(1).SameAs(JsonText.FromDouble(1)), "different kinds");
            Assert.IsFalse(new JsonData(1).SameAs(new JsonData(2)));
        }

        [Test]
        public static void CollectionViewsForwardToTheActiveContainer()
        {
            JsonData obj = JsonText.Parse("{\"a\":1,\"b\":2}");
            IDictionary map = obj;
            List<string> keys = new List<string>();
            foreach (object key in map.Keys)
                keys.Add((string)key);
            Assert.AreEqual("a,b", string.Join(",", keys.ToArray()));
            Assert.Throws<ArgumentException>(() => map.Add("a", new JsonData(3)));
            Assert.AreEqual(2, ((ICollection)obj).Count);

            JsonData array = JsonText.Parse("[1,2]");
            IList list = array;
            list.Insert(0, new JsonData(0));
            Assert.AreEqual("[0,1,2]", JsonText.Write(array));

            Assert.Throws<JsonError>(() => { int n = ((ICollection)new JsonData(1)).Count; });
            IDictionaryEnumerator entries = map.GetEnumerator();
            Assert.IsTrue(entries.MoveNext());
            Assert.AreEqual("a", entries.Key);
            Assert.IsFalse(map.IsFixedSize || map.IsReadOnly);
        }
    }
}
