using System;
using System.Collections;
using System.Globalization;
using KorvaEngine;

namespace KorvaTests
{
    // Runs one named case of Transform use on a hierarchy the test made:
    //   root (children: "A", "A" with a child "Leaf", "B") and a separate
    //   root "Other".
    // Every case starts with identity poses and answers its observations;
    // numbers are rounded to three decimals, and a raised exception is
    // answered as its type name (and message for engine exceptions).
    public static class TransformProbes
    {
        static float R(float v)
        {
            return (float)Math.Round(v, 3) + 0f;
        }

        static string F(Vector3 v)
        {
            return string.Format(CultureInfo.InvariantCulture, "({0},{1},{2})", R(v.x), R(v.y), R(v.z));
        }

        static string F(Quaternion q)
        {
            return string.Format(CultureInfo.InvariantCulture, "({0},{1},{2},{3})", R(q.x), R(q.y), R(q.z), R(q.w));
        }

        static string Raised(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (KorvaException e)
            {
                return "KorvaException:" + e.Message;
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        static Transform s_Kept;

        public static void Keep(Transform t)
        {
            s_Kept = t;
        }

        // Each use of a transform the test has destroyed since Keep.
        public static string UseKept()
        {
            Transform t = s_Kept;
            return string.Join(" ", new string[] {
                Raised(() => { Vector3 p = t.position; }),
                Raised(() => t.localRotation = Quaternion.identity),
                Raised(() => { int n = t.childCount; }),
                Raised(() => t.GetChild(0)),
                Raised(() => t.TransformPoint(Vector3.zero)),
                Raised(() => t.Rotate(Vector3.up, 10f)),
                Raised(() => t.LookAt(Vector3.one)),
                Raised(() => { Transform x = t.transform; }),
                (t == null).ToString(),
            });
        }

        public static string Run(string name, Transform root, Transform other)
        {
            Transform a = root.GetChild(0);
            Transform a2 = root.GetChild(1);
            Transform leaf = a2.GetChild(0);
            Transform b = root.GetChild(2);
            switch (name)
            {
                case "translate":
                {
                    root.rotation = Quaternion.Euler(0f, 90f, 0f);
                    root.Translate(1f, 0f, 0f);
                    string self = F(root.position);
                    root.Translate(new Vector3(1f, 0f, 0f), RelativeSpace.World);
                    string world = F(root.position);
                    root.Translate(new Vector3(1f, 0f, 0f), (RelativeSpace)2);
                    return self + " " + world + " " + F(root.position);
                }
                case "translate relative to a transform":
                {
                    other.rotation = Quaternion.Euler(0f, 0f, 90f);
                    root.Translate(1f, 0f, 0f, other);
                    string along = F(root.position);
                    root.Translate(new Vector3(1f, 0f, 0f), (Transform)null);
                    return along + " " + F(root.position);
                }
                case "rotate by euler angles":
                {
                    root.localRotation = Quaternion.Euler(90f, 0f, 0f);
                    a.Rotate(0f, 90f, 0f);
                    string self = F(a.localRotation);
                    b.Rotate(new Vector3(0f, 90f, 0f), RelativeSpace.World);
                    string world = F(b.localRotation);
                    a2.Rotate(0f, 90f, 0f, (RelativeSpace)2);
                    return self + " " + world + " " + F(a2.localRotation);
                }
                case "rotate about an axis":
                {
                    root.localRotation = Quaternion.Euler(90f, 0f, 0f);
                    a.Rotate(Vector3.up, 90f);
                    string self = F(a.localRotation);
                    b.Rotate(Vector3.up, 90f, RelativeSpace.World);
                    string world = F(b.localRotation);
                    a2.Rotate(Vector3.up, 90f, (RelativeSpace)2);
                    return self + " " + world + " " + F(a2.localRotation);
                }
                case "rotate around":
                {
                    // The front without a point takes radians.
                    a.RotateAround(Vector3.up, 90f);
                    string radians = F(a.rotation);
                    b.localPosition = new Vector3(1f, 0f, 0f);
                    b.RotateAround(Vector3.zero, Vector3.up, 90f);
                    string quarter = F(b.position) + F(b.rotation);
                    a2.localPosition = new Vector3(2f, 0f, 0f);
                    a2.RotateAround(a2.position, Vector3.up, 90f);
                    return radians + " " + quarter + " " + F(a2.position) + F(a2.rotation);
                }
                case "rotate around a local axis":
                {
                    // The local axis is one of the parent's space.
                    root.localRotation = Quaternion.Euler(90f, 0f, 0f);
                    a.localRotation = Quaternion.Euler(0f, 90f, 0f);
                    a.RotateAroundLocal(new Vector3(0f, 0f, 2f), 1.5707964f);
                    string turned = F(a.localRotation);
                    Quaternion before = b.localRotation;
                    b.RotateAroundLocal(Vector3.zero, 1f);
                    b.RotateAround(new Vector3(0.001f, 0f, 0f), 1f);
                    return turned + " " + (b.localRotation == before);
                }
                case "look at":
                {
                    root.LookAt(new Vector3(0f, 0f, -5f));
                    string behind = F(root.eulerAngles);
                    // Straight up has no look rotation with up (0, 1, 0).
                    root.LookAt(new Vector3(0f, 5f, 0f));
                    string above = F(root.eulerAngles);
                    root.rotation = Quaternion.Euler(10f, 20f, 30f);
                    Quaternion before = root.rotation;
                    root.LookAt(root.position);
                    string same = (root.rotation == before).ToString();
                    other.position = new Vector3(5f, 0f, 0f);
                    root.LookAt(other, new Vector3(0f, 0f, 1f));
                    string toOther = F(root.rotation);
                    return behind + " " + above + " " + same + " " + toOther;
                }
                case "look at a destroyed transform":
                {
                    root.rotation = Quaternion.Euler(10f, 20f, 30f);
                    Quaternion before = root.rotation;
                    other.position = new Vector3(5f, 0f, 0f);
                    KorvaEngine.Object.DestroyImmediate(other.gameObject);
                    string raised = Raised(() => root.LookAt(other));
                    string raisedNull = Raised(() => root.LookAt((Transform)null, Vector3.up));
                    return raised + " " + raisedNull + " " + (root.rotation == before);
                }
                case "direction axes":
                {
                    root.rotation = Quaternion.Euler(0f, 90f, 0f);
                    string axes = F(root.right) + F(root.up) + F(root.forward);
                    root.right = new Vector3(0f, 0f, 1f);
                    string right = F(root.forward);
                    root.up = new Vector3(1f, 0f, 0f);
                    string up = F(root.up);
                    root.forward = new Vector3(0f, 1f, 0f);
                    string forward = F(root.forward);
                    root.forward = Vector3.zero;
                    return axes + " " + right + " " + up + " " + forward + " " + F(root.rotation);
                }
                case "euler angles":
                {
                    a.localEulerAngles = new Vector3(30f, 45f, 60f);
                    string local = F(a.localEulerAngles);
                    root.localRotation = Quaternion.Euler(0f, 90f, 0f);
                    b.eulerAngles = new Vector3(0f, 180f, 0f);
                    return local + " " + F(b.localEulerAngles) + " " + F(b.eulerAngles);
                }
                case "space conversions":
                {
                    root.localPosition = new Vector3(1f, 2f, 3f);
                    root.localRotation = Quaternion.Euler(0f, 90f, 0f);
                    root.localScale = new Vector3(2f, 2f, 2f);
                    a.localPosition = new Vector3(1f, 0f, 0f);
                    a.localScale = new Vector3(1f, 3f, 1f);
                    Vector3 world = root.TransformPoint(1f, 0f, 0f);
                    Matrix4x4 toWorld = root.localToWorldMatrix;
                    Matrix4x4 toLocal = root.worldToLocalMatrix;
                    return F(world) + F(root.InverseTransformPoint(world)) + " " + F(a.position) + " " +
                        F(root.TransformDirection(1f, 0f, 0f)) + F(root.InverseTransformDirection(0f, 0f, -1f)) + " " +
                        F(a.lossyScale) + " " + F(toWorld.MultiplyPoint(new Vector3(1f, 0f, 0f))) +
                        F(toLocal.MultiplyPoint(world)) + " " + F(root.InverseTransformPoint(new Vector3(1f, 2f, 3f)));
                }
                case "children":
                {
                    string counts = root.childCount + "," + root.GetChildCount() + "," + leaf.childCount;
                    string names = (root.GetChild(1) == a2) + "," + (leaf.parent == a2) + "," + (root.parent == null) +
                        "," + (leaf.root == root) + "," + (root.root == root);
                    string low = Raised(() => root.GetChild(-1));
                    string high = Raised(() => root.GetChild(3));
                    return counts + " " + names + " " + low + " " + high;
                }
                case "find":
                {
                    // The first "A" has no "Leaf"; the second one is tried too.
                    return (root.Find("") == root) + "," + (root.Find("A") == a) + "," + (root.Find("A/Leaf") == leaf) +
                        "," + (root.Find("A/Leaf/..") == a2) + "," + (root.Find("A/..") == root) + "," +
                        (root.Find("B") == b) + "," + (root.Find("Nope") == null) + "," +
                        (root.FindChild("A/Leaf") == leaf) + "," + (leaf.Find("../../B") == b);
                }
                case "is child of":
                {
                    return leaf.IsChildOf(root) + "," + leaf.IsChildOf(a2) + "," + leaf.IsChildOf(leaf) + "," +
                        root.IsChildOf(leaf) + "," + leaf.IsChildOf(other) + " " + Raised(() => leaf.IsChildOf(null));
                }
                case "set parent":
                {
                    other.position = new Vector3(5f, 0f, 0f);
                    other.rotation = Quaternion.Euler(0f, 90f, 0f);
                    root.position = new Vector3(0f, 1f, 0f);
                    leaf.position = new Vector3(1f, 2f, 3f);
                    leaf.parent = other;
                    string moved = F(leaf.position) + F(leaf.localPosition) + (leaf.parent == other) + "," +
                        a2.childCount + "," + other.childCount;
                    leaf.parent = null;
                    return moved + " " + F(leaf.position) + (leaf.parent == null) + "," + other.childCount;
                }
                case "detach children":
                {
                    root.position = new Vector3(0f, 0f, 4f);
                    root.rotation = Quaternion.Euler(0f, 90f, 0f);
                    b.localPosition = new Vector3(1f, 0f, 0f);
                    Vector3 before = b.position;
                    root.DetachChildren();
                    return root.childCount + " " + (b.parent == null) + "," + (a.parent == null) + "," + (leaf.parent == a2) +
                        " " + F(before) + F(b.position);
                }
                case "has changed":
                {
                    root.hasChanged = false;
                    string cleared = root.hasChanged + "," + leaf.hasChanged;
                    leaf.hasChanged = false;
                    root.localPosition = new Vector3(1f, 0f, 0f);
                    return cleared + " " + root.hasChanged + "," + leaf.hasChanged;
                }
                case "enumerator":
                {
                    int seen = 0;
                    foreach (Transform child in root)
                        if (child.parent == root)
                            ++seen;
                    IEnumerator empty = leaf.GetEnumerator();
                    string first = empty.MoveNext().ToString();
                    IEnumerator e = root.GetEnumerator();
                    e.MoveNext();
                    e.MoveNext();
                    e.MoveNext();
                    bool third = e.Current == b;
                    e.Reset();
                    e.MoveNext();
                    bool again = e.Current == a;
                    // The children are not copied: after a reparent the stale
                    // index is out of range.
                    e.MoveNext();
                    e.MoveNext();
                    b.parent = other;
                    a.parent = other;
                    string stale = Raised(() => { object current = e.Current; });
                    return seen + " " + first + " " + third + "," + again + " " + stale + " " + e.MoveNext();
                }
                case "null receiver":
                {
                    Transform none = null;
                    return Raised(() => { Vector3 p = none.position; }) + " " + Raised(() => none.GetChild(0)) + " " +
                        Raised(() => none.TransformPoint(Vector3.zero));
                }
                case "getters":
                {
                    return (root.gameObject.transform == root) + "," + (leaf.transform == leaf) + "," +
                        (root.transform is Transform) + "," + (root.GetChild(0).GetType() == typeof(Transform));
                }
                default:
                    return "unknown case " + name;
            }
        }

        // The transform getter of a component that is on no game object.
        public static string DetachedComponent(Transform detached)
        {
            return Raised(() => { Transform t = detached.transform; });
        }
    }
}
