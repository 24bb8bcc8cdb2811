using System.Collections.Generic;
using KorvaEngine;

namespace KorvaTests
{
    public struct HeldPair
    {
        public int tag;
        public Object first;
        public Object second;
    }

    public class PairHolder
    {
        public HeldPair[] pairs;
        public HeldPair inline;
        public string label = "holder";
    }

    // Engine objects held only by managed statics, in the shapes the walk
    // has to follow: a plain field, a list, a struct inside an array and a
    // struct inside an object.
    public static class LivenessProbes
    {
        static Object s_Direct;
        static List<Object> s_List;
        static PairHolder s_Holder;

        public static void Hold(Object direct, Object inArray, Object inStruct)
        {
            s_Direct = direct;
            s_List = new List<Object> { direct };
            s_Holder = new PairHolder();
            s_Holder.pairs = new HeldPair[3];
            s_Holder.pairs[1].tag = 7;
            s_Holder.pairs[1].second = inArray;
            s_Holder.inline.first = inStruct;
        }

        public static void Release()
        {
            s_Direct = null;
            s_List = null;
            s_Holder = null;
        }
    }

    // Statics whose declared types are a struct and an array, after a
    // number and a string that hold no references, in a class of their own.
    public static class StaticShapesProbe
    {
        static int s_Count;
        static string s_Name;
        static HeldPair s_Pair;
        static Object[] s_Array;

        public static void Hold(Object inStruct, Object inArray)
        {
            s_Count = 1;
            s_Name = "shapes";
            s_Pair.second = inStruct;
            s_Array = new Object[] { null, inArray };
        }

        public static void Release()
        {
            s_Count = 0;
            s_Name = null;
            s_Pair.second = null;
            s_Array = null;
        }
    }

    // A class that holds no engine object itself, and a subclass that does:
    // a field declared as the first can hold the second.
    public class NumberBox
    {
        public int[] numbers;
    }

    public class AssetBox : NumberBox
    {
        public Object asset;
    }

    // A sealed class that refers to its own kind: the asset at a chain's end
    // is reached through the links before it.
    public sealed class SealedLink
    {
        public SealedLink next;
        public Object asset;
    }

    // A sealed class that leads to no engine object.
    public sealed class SealedNumbers
    {
        public int[] numbers;
        public string name;
    }

    // Engine objects held behind fields whose declared types fix, or do not
    // fix, the class of what they hold: an open class holding a subclass, a
    // chain of sealed links and an array of them.
    public class DeclaredTypesHolder
    {
        public NumberBox box;
        public SealedLink chain;
        public SealedLink[] links;
        public SealedNumbers numbers;
    }

    // Structs that lead back to their own kind through a reference: a tree
    // node whose children are an array of nodes, and an entry whose sealed
    // box holds another entry. Each array or box is met while its struct's
    // answer is still being worked out.
    public struct TreeNode
    {
        public TreeNode[] children;
        public Object asset;
    }

    public struct BoxedEntry
    {
        public EntryBox next;
        public Object asset;
    }

    public sealed class EntryBox
    {
        public BoxedEntry entry;
    }

    public class StructCycleHolder
    {
        public TreeNode root;
        public BoxedEntry entry;
    }

    public static class StructCycleProbe
    {
        static StructCycleHolder s_Holder;

        public static void Hold(Object inChildNode, Object behindBox, Object unused)
        {
            s_Holder = new StructCycleHolder();
            s_Holder.root.children = new TreeNode[] { new TreeNode { asset = inChildNode } };
            EntryBox box = new EntryBox();
            box.entry.asset = behindBox;
            s_Holder.entry.next = box;
        }

        public static void Release() { s_Holder = null; }
    }

    public static class DeclaredTypesProbe
    {
        static DeclaredTypesHolder s_Holder;

        public static void Hold(Object inSubclass, Object atChainEnd, Object inArray)
        {
            s_Holder = new DeclaredTypesHolder();
            s_Holder.box = new AssetBox { numbers = new int[] { 1, 2 }, asset = inSubclass };
            s_Holder.chain = new SealedLink { next = new SealedLink { next = new SealedLink { asset = atChainEnd } } };
            s_Holder.links = new SealedLink[] { null, new SealedLink { asset = inArray } };
            s_Holder.numbers = new SealedNumbers { numbers = new int[] { 3 }, name = "numbers" };
        }

        public static void Release()
        {
            s_Holder = null;
        }
    }

    public class HoldingBehaviour : MonoBehaviour
    {
        public Object held;

        public void Hold(Object target)
        {
            held = target;
        }
    }
}
