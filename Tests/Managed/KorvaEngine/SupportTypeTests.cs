using System;
using System.Reflection;
using KorvaTest;

namespace KorvaEngine.Tests
{
    public class SupportTypeTests
    {
        static TrackedNativeReference Handle(long pointer)
        {
            TrackedNativeReference handle = new TrackedNativeReference();
            typeof(TrackedNativeReference).GetField("m_Ptr", BindingFlags.Instance | BindingFlags.NonPublic)
                .SetValue(handle, new IntPtr(pointer));
            return handle;
        }

        [Test]
        public static void TrackedReferencesCompareByTheirNativePointer()
        {
            TrackedNativeReference gone = Handle(0), a = Handle(0x1234), b = Handle(0x1234), c = Handle(0x99);
            Assert.IsTrue(gone == null, "a zero pointer equals null");
            Assert.IsTrue(null == gone);
            Assert.IsFalse(gone, "and converts to false");
            Assert.IsTrue(a, "a live handle converts to true");
            Assert.IsTrue(a == b && a.Equals(b), "distinct handles with one pointer are equal");
            Assert.AreEqual(a.GetHashCode(), b.GetHashCode());
            Assert.IsTrue(a != c);
            Assert.IsFalse(a.Equals("not a handle"));
            Assert.IsTrue(gone.Equals(null));
        }

        [Test]
        public static void ValueHoldersCompareByTheirValue()
        {
            Assert.IsTrue(new ValueHolderAttribute("text").Equals(new ValueHolderAttribute("te" + "xt")));
            Assert.AreEqual(new ValueHolderAttribute("text").GetHashCode(), "text".GetHashCode());
            Assert.IsTrue(new ValueHolderAttribute(null).Equals(new ValueHolderAttribute(null)));
            Assert.IsFalse(new ValueHolderAttribute(null).Equals(new ValueHolderAttribute("x")));
            Assert.IsFalse(new ValueHolderAttribute("x").Equals(new ValueHolderAttribute(null)));
            Assert.IsFalse(new ValueHolderAttribute("x").Equals(new MarkerAttribute()));
        }

        [Test]
        public static void FieldAnnotationsKeepTheirValues()
        {
            Assert.AreEqual(3, new FieldLineCountAttribute().lineCount);
            Assert.AreEqual(7, new FieldLineCountAttribute(7).lineCount);
            FieldRangeAttribute range = new FieldRangeAttribute(-1, 2.5f);
            Assert.AreEqual(-1f, range.minimum);
            Assert.AreEqual(2.5f, range.maximum);
            Assert.Throws<InvalidOperationException>(() => NamedMethodLookup.FindMethod("Anything"));
        }

        [Test]
        public static void LayerMasksAreIntegers()
        {
            LayerMask all = -1;
            Assert.AreEqual(-1, (int)all);
            Assert.AreEqual(-1, all.value);
            LayerMask some = 0;
            some.value = 1 << 4;
            Assert.AreEqual(16, (int)some);
            Assert.AreEqual(4, System.Runtime.InteropServices.Marshal.SizeOf(typeof(LayerMask)));
        }
    }
}
