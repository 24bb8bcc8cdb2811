using System;
using System.Collections.Generic;
using System.Text;
using KorvaEngine;

// Scripts whose fields the serialisation tests write, read and remap.
namespace KorvaTests
{
    public enum ByteKind : byte { None, Some = 7 }
    public enum IntKind { Zero, Large = 70000 }
    public enum LongKind : long { Zero, Big = 5 }

    // A few fields whose bytes the tests spell out.
    public class FieldLayout : MonoBehaviour
    {
        public bool flag;
        public int number;
        public string text;
        public ByteKind byteKind;
        public IntKind intKind;
        public Vector3 position;
        public Color32 tint;
        public Matrix4x4 matrix;
        public GameObject target;

        public void Fill()
        {
            flag = true;
            number = 0x01020304;
            text = "abc";
            byteKind = ByteKind.Some;
            intKind = IntKind.Large;
            position = new Vector3(1f, 2f, 3f);
            tint = new Color32(10, 20, 30, 40);
            matrix = new Matrix4x4();
            matrix.m01 = 5f;
            target = gameObject;
        }
    }

    [Serializable]
    public class Inner
    {
        public int value = 11;
        public string label;
        public Inner self; // same class as its holder: never walked
        private int hidden = 3;
        public int Hidden { get { return hidden; } }
    }

    [Serializable]
    public class InnerWithList
    {
        public List<int> numbers;
        public Inner inner;
    }

    public class NotSerializable
    {
        public int value;
    }

    // One field of every kind, and a text form of all of them.
    public class AllFieldKinds : MonoBehaviour
    {
        public bool flag;
        public byte small;
        public int number;
        public float single;
        public double precise;
        public string text;
        public ByteKind byteKind;
        public IntKind intKind;
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Rect area;
        public Quaternion rotation;
        public Matrix4x4 matrix;
        public Bounds bounds;
        public Color color;
        public Color32 color32;
        public LayerMask mask;
        public GameObject owner;
        public AllFieldKinds other;
        public Inner inner;
        public NotSerializable notSerializable;
        public int[] ints;
        public bool[] flags;
        public string[] texts;
        public Vector3[] points;
        public Color32[] tints;
        public IntKind[] kinds;
        public GameObject[] objects;
        public Inner[] inners;
        public List<float> floats;
        public List<string> names;
        public List<Inner> innerList;
        public List<InnerWithList> deep;

        public void Fill()
        {
            flag = true;
            small = 200;
            number = -5;
            single = 1.5f;
            precise = 2.25;
            text = "h\u00e9llo";
            byteKind = ByteKind.Some;
            intKind = IntKind.Large;
            v2 = new Vector2(1, 2);
            v3 = new Vector3(3, 4, 5);
            v4 = new Vector4(6, 7, 8, 9);
            area = new Rect(1, 2, 3, 4);
            rotation = new Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
            matrix = Matrix4x4.identity;
            matrix.m23 = 7;
            bounds = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 2, 2));
            color = new Color(0.25f, 0.5f, 0.75f, 1f);
            color32 = new Color32(1, 2, 3, 4);
            mask = 0x55;
            owner = gameObject;
            other = this;
            inner = new Inner { value = 42, label = "in" };
            ints = new[] { 1, 2, 3 };
            flags = new[] { true, false, true };
            texts = new[] { "a", null, "ccc" };
            points = new[] { new Vector3(1, 1, 1), new Vector3(2, 2, 2) };
            tints = new[] { new Color32(9, 8, 7, 6) };
            kinds = new[] { IntKind.Large, IntKind.Zero };
            objects = new[] { gameObject, null };
            inners = new[] { new Inner { value = 1 }, null };
            floats = new List<float> { 0.5f, 1.5f };
            names = new List<string> { "x", "yy" };
            innerList = new List<Inner> { new Inner { value = 5, label = "five" } };
            deep = new List<InnerWithList> { new InnerWithList { numbers = new List<int> { 4, 5 } } };
        }

        static string Text(object value)
        {
            if (value == null)
                return "null";
            if (value is string)
                return "'" + value + "'";
            Inner inner = value as Inner;
            if (inner != null)
                return "{" + inner.value + "," + Text(inner.label ?? "") + "," + inner.Hidden + "," + Text(inner.self) + "}";
            InnerWithList deep = value as InnerWithList;
            if (deep != null)
                return "{" + Text(deep.numbers) + "," + Text(deep.inner) + "}";
            KorvaEngine.Object engineObject = value as KorvaEngine.Object;
            if ((object)engineObject != null)
                return engineObject.GetType().Name + "#" + engineObject.GetInstanceID();
            System.Collections.IEnumerable sequence = value as System.Collections.IEnumerable;
            if (sequence != null && !(value is string))
            {
                StringBuilder s = new StringBuilder("[");
                foreach (object element in sequence)
                    s.Append(element == null && value is IEnumerable<string> ? "''" : Text(element)).Append(' ');
                return s.Append(']').ToString();
            }
            return value.ToString();
        }

        public string Describe()
        {
            return string.Join("|", new string[] {
                flag.ToString(), small.ToString(), number.ToString(), single.ToString("R"), precise.ToString("R"),
                Text(text), byteKind.ToString(), intKind.ToString(), v2.ToString(), v3.ToString(), v4.ToString(),
                area.ToString(), rotation.ToString(), matrix.ToString(), bounds.ToString(), color.ToString(),
                color32.ToString(), mask.value.ToString(), Text(owner), Text(other), Text(inner),
                Text(notSerializable), Text(ints), Text(flags), Text(texts), Text(points), Text(tints), Text(kinds),
                Text(objects), Text(inners), Text(floats), Text(names), Text(innerList), Text(deep) });
        }
    }

    // Every field kind a clone copies straight across, with fields the walk
    // skips between them; Describe shows each value (strings as code units).
    public class DirectCopyKinds : MonoBehaviour
    {
        public bool flag;
        public byte small;
        public int number;
        public float single;
        public double precise;
        public string text;
        public string broken;
        public string missingText;
        public ByteKind byteKind;
        public IntKind intKind;
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Rect area;
        public Quaternion rotation;
        public Matrix4x4 matrix;
        public Bounds bounds;
        public Color color;
        public Color32 color32;
        public LayerMask mask;
        public GameObject owner;
        public DirectCopyKinds other;
        public NotSerializable notSerializable;
        public Notify notify;
        [NonSerialized] public int notSerialized = 4;
        public int[] ints;
        public bool[] flags;
        public byte[] bytes;
        public string[] texts;
        public Vector3[] points;
        public Color32[] tints;
        public IntKind[] kinds;
        public GameObject[] objects;
        public List<float> floats;
        public List<string> names;
        public List<DirectCopyKinds> others;
        public List<int> missing;

        public void Fill()
        {
            flag = true;
            small = 200;
            number = -5;
            single = 1.5f;
            precise = 2.25;
            text = "h\u00e9llo \U0001F600";
            broken = "a\uD800b";
            missingText = null;
            byteKind = ByteKind.Some;
            intKind = IntKind.Large;
            v2 = new Vector2(1, 2);
            v3 = new Vector3(3, 4, 5);
            v4 = new Vector4(6, 7, 8, 9);
            area = new Rect(1, 2, 3, 4);
            rotation = new Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
            matrix = Matrix4x4.identity;
            matrix.m23 = 7;
            bounds = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 2, 2));
            color = new Color(0.25f, 0.5f, 0.75f, 1f);
            color32 = new Color32(1, 2, 3, 4);
            mask = 0x55;
            owner = gameObject;
            other = this;
            notSerializable = new NotSerializable { value = 3 };
            notSerialized = 9;
            ints = new[] { 1, 2, 3 };
            flags = new[] { true, false, true };
            bytes = new byte[] { 0, 255, 7 };
            texts = new[] { "a", null, "c\uDC00" };
            points = new[] { new Vector3(1, 1, 1), new Vector3(2, 2, 2) };
            tints = new[] { new Color32(9, 8, 7, 6) };
            kinds = new[] { IntKind.Large, IntKind.Zero };
            objects = new[] { gameObject, null };
            floats = new List<float>(16) { 0.5f, 1.5f };
            names = new List<string> { "x", null };
            others = new List<DirectCopyKinds> { this, null };
            missing = null;
        }

        static string Units(string value)
        {
            if (value == null)
                return "null";
            StringBuilder s = new StringBuilder("'");
            foreach (char c in value)
                s.Append(((int)c).ToString("x")).Append(' ');
            return s.Append('\'').ToString();
        }

        static string Text(object value)
        {
            if (value == null)
                return "null";
            string text = value as string;
            if (text != null)
                return Units(text);
            KorvaEngine.Object engineObject = value as KorvaEngine.Object;
            if ((object)engineObject != null)
                return engineObject.GetType().Name + "#" + engineObject.GetInstanceID();
            System.Collections.IList list = value as System.Collections.IList;
            if (list != null)
            {
                StringBuilder s = new StringBuilder(value.GetType().Name + "[");
                foreach (object element in list)
                    s.Append(element == null && value is IList<string> ? "null" : Text(element)).Append(' ');
                return s.Append(']').ToString();
            }
            return value.ToString();
        }

        public string Describe()
        {
            return string.Join("|", new string[] {
                flag.ToString(), small.ToString(), number.ToString(), single.ToString("R"), precise.ToString("R"),
                Text(text), Text(broken), Text(missingText), byteKind.ToString(), intKind.ToString(), v2.ToString(),
                v3.ToString(), v4.ToString(), area.ToString(), rotation.ToString(), matrix.ToString(),
                bounds.ToString(), color.ToString(), color32.ToString(), mask.value.ToString(), Text(owner),
                Text(other), notSerializable == null ? "null" : notSerializable.value.ToString(),
                (notify == null).ToString(), notSerialized.ToString(), Text(ints), Text(flags), Text(bytes),
                Text(texts), Text(points), Text(tints), Text(kinds), Text(objects), Text(floats),
                floats == null ? "-" : floats.Capacity.ToString(), Text(names), Text(others), Text(missing) });
        }
    }

    // A base class whose serialised fields a clone copies with its derived
    // class's own, and a private field that neither copies.
    public class DirectCopyBase : MonoBehaviour
    {
        public int baseNumber;
        public string baseText;
        [SerializeField] private GameObject baseOwner;
        private int basePrivate;
        public List<int> baseList;
        public GameObject baseFar;

        protected void FillBase()
        {
            baseNumber = 41;
            baseText = "base";
            baseOwner = gameObject;
            basePrivate = 6;
            baseList = new List<int> { 4, 5 };
        }

        protected static string Text(object value)
        {
            if (value == null)
                return "null";
            KorvaEngine.Object engineObject = value as KorvaEngine.Object;
            if ((object)engineObject != null)
                return engineObject.GetType().Name + "#" + engineObject.GetInstanceID();
            System.Collections.IList list = value as System.Collections.IList;
            if (list != null)
            {
                StringBuilder s = new StringBuilder(value.GetType().Name + "[");
                foreach (object element in list)
                    s.Append(Text(element)).Append(' ');
                return s.Append(']').ToString();
            }
            return value.ToString();
        }

        protected string DescribeBase()
        {
            return baseNumber + "|" + Text(baseText) + "|" + Text(baseOwner) + "|" + basePrivate + "|" +
                   Text(baseList) + "|" + Text(baseFar);
        }
    }

    // Fields after the base's, and references to objects outside the cloned
    // hierarchy, which a clone keeps pointing at the same objects.
    public class DirectCopyDerived : DirectCopyBase
    {
        public int number;
        public GameObject owner;
        public GameObject outside;
        public DirectCopyDerived outsideScript;
        public GameObject[] mixed;
        public List<DirectCopyDerived> scripts;

        public void Fill()
        {
            FillBase();
            number = 7;
            owner = gameObject;
            mixed = new[] { gameObject, null };
            scripts = new List<DirectCopyDerived> { this };
        }

        public void Reach(DirectCopyDerived far)
        {
            baseFar = far.gameObject;
            outside = far.gameObject;
            outsideScript = far;
            mixed = new[] { gameObject, far.gameObject, null };
            scripts = new List<DirectCopyDerived> { far, this };
        }

        public string Describe()
        {
            return DescribeBase() + "|" + number + "|" + Text(owner) + "|" + Text(outside) + "|" +
                   Text(outsideScript) + "|" + Text(mixed) + "|" + Text(scripts);
        }
    }

    // Curve fields beside other kinds a clone copies straight across: one
    // made by the constructor (as a tween's), one left null until a pass
    // fills it, and one that Fill points at the same curve as the first.
    public class DirectCopyCurves : MonoBehaviour
    {
        public int number;
        public AnimationCurve made = new AnimationCurve(new Keyframe(0, 0), new Keyframe(1, 1));
        public AnimationCurve missing;
        public AnimationCurve twin;
        public GameObject owner;
        public List<float> floats;

        public void Fill()
        {
            number = 3;
            made = new AnimationCurve(new Keyframe(0.5f, -1, float.PositiveInfinity, 0), new Keyframe(0, 1, 2, 3),
                                      new Keyframe(2, float.NaN, 0.25f, -0.25f));
            made.preWrapMode = WrapMode.PingPong;
            made.postWrapMode = WrapMode.Loop;
            // The source's evaluation cache holds a segment of its own keys.
            made.Evaluate(0.25f);
            missing = new AnimationCurve();
            twin = made;
            owner = gameObject;
            floats = new List<float> { 0.5f };
        }

        static string Curve(AnimationCurve curve)
        {
            if (curve == null)
                return "null";
            StringBuilder text = new StringBuilder("[");
            foreach (Keyframe key in curve.keys)
                text.Append(key.time.ToString("R")).Append(':').Append(key.value.ToString("R")).Append(':')
                    .Append(key.inTangent.ToString("R")).Append(':').Append(key.outTangent.ToString("R")).Append(' ');
            return text.Append((int)curve.preWrapMode).Append('/').Append((int)curve.postWrapMode).Append(' ')
                .Append(curve.Evaluate(1.5f).ToString("R")).Append(']').ToString();
        }

        public string Describe()
        {
            return number + "|" + Curve(made) + "|" + Curve(missing) + "|" + Curve(twin) + "|" +
                   ((object)made == (object)twin) + "|" +
                   (owner == null ? "null" : owner.GetType().Name + "#" + owner.GetInstanceID()) + "|" +
                   (floats == null ? "null" : floats.Count.ToString());
        }

        // Whether any curve field of this script holds a curve of the other's.
        public bool SharesCurvesWith(DirectCopyCurves other)
        {
            AnimationCurve[] mine = { made, missing, twin };
            AnimationCurve[] theirs = { other.made, other.missing, other.twin };
            foreach (AnimationCurve curve in mine)
                if (curve != null && Array.IndexOf(theirs, curve) >= 0)
                    return true;
            return false;
        }
    }

    public class SerializeBase : MonoBehaviour
    {
        public int baseValue;
        private int basePrivate;
    }

    [SerializePrivateVariables]
    public class SerializeDerived : SerializeBase
    {
        public int derivedValue;
        private int derivedPrivate;
        protected int derivedProtected;
    }

    public delegate void Notify();

    // Fields the walk leaves out, between two that it keeps.
    public class SkippedFields : MonoBehaviour
    {
        public int first;
        public readonly int readOnly = 1;
        public static int shared;
        public const int Constant = 3;
        [NonSerialized] public int notSerialized;
        private int privateField;
        [SerializeField] private int marked;
        protected int protectedField;
        internal int internalField;
        public char letter;
        public short shortValue;
        public long longValue;
        public uint unsignedValue;
        public object anything;
        public LongKind longKind;
        public Notify notify;
        public event Notify notified;
        public SkippedFields self;
        public Dictionary<int, int> map;
        public List<Dictionary<int, int>> maps;
        public double[] doubles;
        public Bounds[] boxes;
        public int[,] grid;
        public int last;
    }

    // A list with spare capacity, and empty fields.
    public class ListCapacity : MonoBehaviour
    {
        public List<int> numbers;
        public int[] empty;
        public string nothing;
        public List<int> missing;
        public bool[] flags;

        public void Fill()
        {
            numbers = new List<int>(8);
            numbers.Add(7);
            numbers.Add(8);
            numbers.Add(9);
            empty = null;
            nothing = null;
            missing = null;
            flags = new[] { true, false, true, true, false };
        }

        public string Describe()
        {
            return numbers.Count + "/" + numbers.Capacity + " " + (empty == null ? "null" : "len" + empty.Length) + " " +
                   (nothing == null ? "null" : "'" + nothing + "'") + " " +
                   (missing == null ? "null" : "count" + missing.Count) + " " + flags.Length;
        }
    }

    // A list of nested objects whose items array the read keeps.
    public class NestedListReuse : MonoBehaviour
    {
        public List<Inner> items = new List<Inner>(4);
        private Inner[] m_Before;
        private Inner m_First;

        public void Prepare()
        {
            items = new List<Inner>(4);
            items.Add(new Inner { value = 100 });
            m_First = items[0];
        }

        public void Remember()
        {
            m_Before = (Inner[])typeof(List<Inner>).GetField("_items",
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance).GetValue(items);
        }

        public string Describe()
        {
            Inner[] now = (Inner[])typeof(List<Inner>).GetField("_items",
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance).GetValue(items);
            return "size " + items.Count + " same " + ReferenceEquals(now, m_Before) + " first " +
                   ReferenceEquals(items[0], m_First) + " values " + items[0].value + "," + items[1].value;
        }
    }

    [Serializable] public class Level1 { public int a1; public Level2 next; }
    [Serializable] public class Level2 { public int a2; public Level3 next; }
    [Serializable] public class Level3 { public int a3; public Level4 next; }
    [Serializable] public class Level4 { public int a4; public Level5 next; }
    [Serializable] public class Level5 { public int a5; public Level6 next; }
    [Serializable] public class Level6 { public int a6; public Level7 next; }
    [Serializable] public class Level7 { public int a7; public Level8 next; }
    [Serializable] public class Level8 { public int a8; public Level9[] many; public Level9 next; public int after; }
    [Serializable] public class Level9 { public int a9; }

    public class DeepNesting : MonoBehaviour
    {
        public Level1 root;
        public int tail;
    }
}
