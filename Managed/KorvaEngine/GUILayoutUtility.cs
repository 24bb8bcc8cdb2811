using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // Runs automatic layout for one script's OnGUI or one window's function
    // at a time: the layout event records the requested items, the end of
    // that event measures and places them, and every later event of the pass
    // hands the stored rectangles back in request order.
    public class GUILayoutUtility
    {
        const int kLayoutEvent = 8;
        const int kUsedEvent = 12;

        // A script's or a window's layout tree: the innermost open box, the
        // stack of open boxes (the root at the bottom) and the holder of the
        // free-standing area boxes.
        internal sealed class LayoutCache
        {
            internal LayoutBox topBox;
            internal Stack<LayoutBox> boxStack = new Stack<LayoutBox>();
            internal LayoutBox windowBoxes = new LayoutBox();
            // The frame this cache was last selected in; caches of scripts
            // and windows that stopped drawing are released.
            internal int lastUsedFrame;

            internal LayoutCache()
            {
                topBox = new LayoutBox();
                boxStack.Push(topBox);
            }

            internal LayoutCache(LayoutCache other)
            {
                topBox = other.topBox;
                boxStack = other.boxStack;
                windowBoxes = other.windowBoxes;
            }

            internal void CopyFrom(LayoutCache other)
            {
                topBox = other.topBox;
                boxStack = other.boxStack;
                windowBoxes = other.windowBoxes;
            }
        }

        internal static Dictionary<int, LayoutCache> layoutCaches = new Dictionary<int, LayoutCache>();
        internal static Dictionary<int, LayoutCache> windowCaches = new Dictionary<int, LayoutCache>();
        internal static LayoutCache current = new LayoutCache();
        internal static readonly Rect dummyRect = new Rect(0f, 0f, 1f, 1f);
        internal static GUIStyle s_GapStyle;

        // Caches unselected for more frames than this belong to scripts or
        // windows that no longer draw (destroyed, disabled or closed); they
        // are dropped so their trees can be collected. A script that draws
        // again gets a fresh cache, which its next layout event fills.
        internal const int kCacheReleaseFrames = 2;
        static int s_LastSweepFrame = -1;

        static int EventType
        {
            get
            {
                Event e = Event.current;
                return e != null ? (int)e.type : kLayoutEvent;
            }
        }

        static string EventTypeName
        {
            get
            {
                Event e = Event.current;
                return e != null ? e.rawType.ToString() : "none";
            }
        }

        internal static LayoutCache SelectCache(int instanceID, bool isWindow)
        {
            int frame = Time.frameCount;
            ReleaseStaleCaches(frame);
            Dictionary<int, LayoutCache> caches = isWindow ? windowCaches : layoutCaches;
            LayoutCache cache;
            if (!caches.TryGetValue(instanceID, out cache))
            {
                cache = new LayoutCache();
                caches[instanceID] = cache;
            }
            cache.lastUsedFrame = frame;
            current.CopyFrom(cache);
            return cache;
        }

        // Once per frame, forget the caches whose owners stopped drawing.
        static void ReleaseStaleCaches(int frame)
        {
            if (frame == s_LastSweepFrame)
                return;
            s_LastSweepFrame = frame;
            ReleaseStale(layoutCaches, frame);
            ReleaseStale(windowCaches, frame);
        }

        static List<int> s_Stale = new List<int>();

        static void ReleaseStale(Dictionary<int, LayoutCache> caches, int frame)
        {
            s_Stale.Clear();
            foreach (KeyValuePair<int, LayoutCache> entry in caches)
                if (frame - entry.Value.lastUsedFrame > kCacheReleaseFrames)
                    s_Stale.Add(entry.Key);
            foreach (int id in s_Stale)
                caches.Remove(id);
            s_Stale.Clear();
        }

        internal static int CacheCount(bool isWindow)
        {
            return isWindow ? windowCaches.Count : layoutCaches.Count;
        }

        internal static void BeginPass(int instanceID)
        {
            LayoutCache cache = SelectCache(instanceID, false);
            if (EventType == kLayoutEvent)
            {
                cache.topBox = current.topBox = new LayoutBox();
                current.boxStack.Clear();
                current.boxStack.Push(current.topBox);
                cache.windowBoxes = current.windowBoxes = new LayoutBox();
            }
            else
            {
                current.CopyFrom(cache);
            }
        }

        internal static void BeginWindowPass(int windowID, GUIStyle style, LayoutParam[] options)
        {
            LayoutCache cache = SelectCache(windowID, true);
            if (EventType == kLayoutEvent)
            {
                cache.topBox = current.topBox = new LayoutBox();
                current.topBox.SetStyle(style);
                current.topBox.windowID = windowID;
                if (options != null)
                    current.topBox.ApplyParams(options);
                current.boxStack.Clear();
                current.boxStack.Push(current.topBox);
                cache.windowBoxes = current.windowBoxes = new LayoutBox();
            }
            else
            {
                current.CopyFrom(cache);
            }
        }

        internal static void RunLayout()
        {
            LayoutBox root = current.topBox;
            if (root.windowID == -1)
            {
                root.MeasureWidth();
                root.PlaceHorizontally(0f, Mathf.Min(Screen.width, root.maxWidth));
                root.MeasureHeight();
                root.PlaceVertically(0f, Mathf.Min(Screen.height, root.maxHeight));
            }
            else
            {
                LayoutSingleBox(root);
            }
            LayoutFreeBoxes(current.windowBoxes);
        }

        internal static void RunScreenLayout()
        {
            LayoutBox root = current.topBox;
            root.MeasureWidth();
            root.PlaceHorizontally(0f, Screen.width);
            root.MeasureHeight();
            root.PlaceVertically(0f, Screen.height);
            LayoutFreeBoxes(current.windowBoxes);
        }

        internal static float RunWidthLayout(float width)
        {
            LayoutBox root = current.topBox;
            if (root == null)
                return 0f;
            if (root.windowID != -1)
            {
                LayoutSingleBox(root);
                return 0f;
            }
            root.MeasureWidth();
            root.PlaceHorizontally(0f, width);
            root.MeasureHeight();
            root.PlaceVertically(0f, Mathf.Min(Screen.height, root.maxHeight));
            float height = root.minHeight;
            LayoutFreeBoxes(current.windowBoxes);
            return height;
        }

        static void LayoutFreeBoxes(LayoutBox holder)
        {
            foreach (LayoutItem child in holder.items)
                LayoutSingleBox((LayoutBox)child);
            holder.ResetCursor();
        }

        static void LayoutSingleBox(LayoutBox box)
        {
            if (!box.isWindow)
            {
                float givenMinWidth = box.minWidth;
                float givenMaxWidth = box.maxWidth;
                box.MeasureWidth();
                box.PlaceHorizontally(box.rect.x, Mathf.Clamp(box.maxWidth, givenMinWidth, givenMaxWidth));
                float givenMinHeight = box.minHeight;
                float givenMaxHeight = box.maxHeight;
                box.MeasureHeight();
                box.PlaceVertically(box.rect.y, Mathf.Clamp(box.maxHeight, givenMinHeight, givenMaxHeight));
                return;
            }
            box.MeasureWidth();
            Rect window = Internal_GetWindowRect(box.windowID);
            box.PlaceHorizontally(window.x, Mathf.Clamp(window.width, box.minWidth, box.maxWidth));
            box.MeasureHeight();
            box.PlaceVertically(window.y, Mathf.Clamp(window.height, box.minHeight, box.maxHeight));
            MoveWindow(box.windowID, box.rect);
        }

        internal static LayoutBox CreateBox(Type boxType)
        {
            if (!typeof(LayoutBox).IsAssignableFrom(boxType))
                throw new ArgumentException("A layout group must be made from a layout box type.");
            return (LayoutBox)Activator.CreateInstance(boxType, true);
        }

        internal static LayoutBox OpenBox(GUIStyle style, LayoutParam[] options, Type boxType)
        {
            LayoutBox box;
            int type = EventType;
            if (type == kLayoutEvent || type == kUsedEvent)
            {
                box = CreateBox(boxType);
                box.SetStyle(style);
                if (options != null)
                    box.ApplyParams(options);
                current.topBox.Add(box);
            }
            else
            {
                box = current.topBox.GetNext() as LayoutBox;
                if (box == null)
                    throw new ArgumentException("A layout group was opened where the layout event recorded a control: "
                        + EventTypeName);
                box.ResetCursor();
            }
            current.boxStack.Push(box);
            current.topBox = box;
            return box;
        }

        internal static void CloseBox()
        {
            current.boxStack.Pop();
            current.topBox = current.boxStack.Peek();
        }

        internal static LayoutBox OpenAreaBox(GUIStyle style, Type boxType)
        {
            LayoutBox box;
            int type = EventType;
            if (type == kLayoutEvent || type == kUsedEvent)
            {
                box = CreateBox(boxType);
                box.SetStyle(style);
                current.windowBoxes.Add(box);
            }
            else
            {
                box = current.windowBoxes.GetNext() as LayoutBox;
                if (box == null)
                    throw new ArgumentException("A layout area was opened where the layout event recorded a control: "
                        + EventTypeName);
                box.ResetCursor();
            }
            current.boxStack.Push(box);
            current.topBox = box;
            return box;
        }

        internal static LayoutBox CurrentBox()
        {
            return current.topBox;
        }

        public static Rect RequestRect(GUIContent content, GUIStyle style)
        {
            return RequestRect(content, style, null);
        }

        public static Rect RequestRect(GUIContent content, GUIStyle style, params LayoutParam[] options)
        {
            GUIUtility.CheckOnGUI();
            int type = EventType;
            if (type == kLayoutEvent)
            {
                if (style.heightDependsOnWidth)
                {
                    current.topBox.Add(new WrapTextItem(style, content, options));
                }
                else
                {
                    Vector2 size = style.CalcSize(content);
                    current.topBox.Add(new LayoutItem(size.x, size.x, size.y, size.y, style, options));
                }
                return dummyRect;
            }
            if (type == kUsedEvent)
                return dummyRect;
            return current.topBox.GetNext().rect;
        }

        public static Rect RequestSizeRect(float width, float height)
        {
            return RequestRangeRect(width, width, height, height, GUIStyle.none, null);
        }

        public static Rect RequestSizeRect(float width, float height, params LayoutParam[] options)
        {
            return RequestRangeRect(width, width, height, height, GUIStyle.none, options);
        }

        public static Rect RequestSizeRect(float width, float height, GUIStyle style)
        {
            return RequestRangeRect(width, width, height, height, style, null);
        }

        public static Rect RequestSizeRect(float width, float height, GUIStyle style, params LayoutParam[] options)
        {
            return RequestRangeRect(width, width, height, height, style, options);
        }

        public static Rect RequestRangeRect(float minWidth, float maxWidth, float minHeight, float maxHeight)
        {
            return RequestRangeRect(minWidth, maxWidth, minHeight, maxHeight, GUIStyle.none, null);
        }

        public static Rect RequestRangeRect(float minWidth, float maxWidth, float minHeight, float maxHeight,
            params LayoutParam[] options)
        {
            return RequestRangeRect(minWidth, maxWidth, minHeight, maxHeight, GUIStyle.none, options);
        }

        public static Rect RequestRangeRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            return RequestRangeRect(minWidth, maxWidth, minHeight, maxHeight, style, null);
        }

        public static Rect RequestRangeRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
            params LayoutParam[] options)
        {
            if (EventType == kLayoutEvent)
                current.topBox.Add(new LayoutItem(minWidth, maxWidth, minHeight, maxHeight, style, options));
            return ReplayRect(dummyRect);
        }

        public static Rect RequestAspectRect(float aspect)
        {
            return RequestAspectRect(aspect, GUIStyle.none, null);
        }

        public static Rect RequestAspectRect(float aspect, params LayoutParam[] options)
        {
            return RequestAspectRect(aspect, GUIStyle.none, options);
        }

        public static Rect RequestAspectRect(float aspect, GUIStyle style)
        {
            return RequestAspectRect(aspect, style, null);
        }

        public static Rect RequestAspectRect(float aspect, GUIStyle style, params LayoutParam[] options)
        {
            if (EventType == kLayoutEvent)
                current.topBox.Add(new AspectItem(aspect, options));
            return ReplayRect(dummyRect);
        }

        internal static Rect RequestGridRect(GUIContent[] contents, int columns, GUIStyle style, LayoutParam[] options)
        {
            if (EventType == kLayoutEvent)
                current.topBox.Add(new CellGridItem(contents, columns, style, options));
            return ReplayRect(new Rect(0f, 0f, 0f, 0f));
        }

        // After the layout event recorded its item: the layout event answers
        // the given stand-in, the used event the dummy, and any other event
        // the next stored rectangle.
        static Rect ReplayRect(Rect layoutAnswer)
        {
            int type = EventType;
            if (type == kLayoutEvent)
                return layoutAnswer;
            if (type == kUsedEvent)
                return dummyRect;
            return current.topBox.GetNext().rect;
        }

        public static Rect LastRect()
        {
            int type = EventType;
            if (type == kLayoutEvent || type == kUsedEvent)
                return dummyRect;
            return current.topBox.GetLast();
        }

        internal static GUIStyle GapStyle()
        {
            if (s_GapStyle == null)
                s_GapStyle = new GUIStyle();
            s_GapStyle.stretchWidth = false;
            return s_GapStyle;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Rect Internal_GetWindowRect(int windowID);

        static void MoveWindow(int windowID, Rect rect)
        {
            INTERNAL_CALL_Internal_MoveWindow(windowID, ref rect);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_MoveWindow(int windowID, ref Rect rect);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Rect GetWindowsBounds();
    }
}

namespace KorvaEngine
{
    // A script's GUI pass drives its automatic layout: the pass's begin opens
    // the script's layout, the end of a layout event measures and places it.
    public static partial class GUIUtility
    {
        static partial void BeginGUILayout(int instanceID)
        {
            GUILayoutUtility.BeginPass(instanceID);
        }

        static partial void LayoutGUI(int layoutType)
        {
            if (layoutType == 1)
                GUILayoutUtility.RunLayout();
            else if (layoutType == 2)
                GUILayoutUtility.RunScreenLayout();
        }

        static partial void SelectGUILayoutIDList(int instanceID)
        {
            GUILayoutUtility.SelectCache(instanceID, false);
        }
    }
}
