using System;
using System.Collections.Generic;
using System.Text;

namespace KorvaEngine
{
    // What a layout parameter sets on the item it is attached to.
    public enum LayoutParamKind
    {
        kFixedWidth = 0,
        kFixedHeight = 1,
        kMinWidth = 2,
        kMaxWidth = 3,
        kMinHeight = 4,
        kMaxHeight = 5,
        kStretchWidth = 6,
        kStretchHeight = 7,
        kAlignStart = 8,
        kAlignMiddle = 9,
        kAlignEnd = 10,
        kAlignJustify = 11,
        kEqualSize = 12,
        kSpacing = 13
    }

    // One layout parameter: a kind and its boxed value (a float for the size
    // kinds, an int for the others).
    public sealed class LayoutParam
    {
        public LayoutParamKind type;
        public object value;

        public LayoutParam(LayoutParamKind type, object value)
        {
            this.type = type;
            this.value = value;
        }
    }

    // One requested control of an automatic layout: its size range, its
    // stretch weights and, once placed, its rectangle. All sizes are single
    // precision; placed values are rounded by the box that places them.
    public class LayoutItem
    {
        public float minWidth;
        public float maxWidth;
        public float minHeight;
        public float maxHeight;
        public Rect rect;
        public int stretchWidth;
        public int stretchHeight;
        GUIStyle m_Style;

        public static Rect kDummyRect = new Rect(0f, 0f, 1f, 1f);
        protected static int indent;

        const string kIndentText = " ";

        public LayoutItem(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            rect = new Rect(0f, 0f, 0f, 0f);
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            if (style == null)
                style = GUIStyle.none;
            SetStyle(style);
        }

        public LayoutItem(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, LayoutParam[] options)
            : this(minWidth, maxWidth, minHeight, maxHeight, style)
        {
            ApplyParams(options);
        }

        public GUIStyle style
        {
            get { return m_Style; }
            set { SetStyle(value); }
        }

        public void SetStyle(GUIStyle style)
        {
            m_Style = style;
            TakeStyleSettings(style);
        }

        public bool IsGap
        {
            get { return ReferenceEquals(m_Style, GUILayoutUtility.s_GapStyle) && m_Style != null; }
        }

        // Applies the parameters in array order, then keeps each given
        // maximum at least its minimum. A value of the wrong boxed type is an
        // invalid cast, as the caller broke the parameter's contract.
        public virtual void ApplyParams(LayoutParam[] options)
        {
            if (options == null)
                return;
            foreach (LayoutParam option in options)
            {
                switch (option.type)
                {
                    case LayoutParamKind.kFixedWidth:
                        minWidth = maxWidth = (float)option.value;
                        stretchWidth = 0;
                        break;
                    case LayoutParamKind.kFixedHeight:
                        minHeight = maxHeight = (float)option.value;
                        stretchHeight = 0;
                        break;
                    case LayoutParamKind.kMinWidth:
                        minWidth = (float)option.value;
                        if (maxWidth < minWidth)
                            maxWidth = minWidth;
                        break;
                    case LayoutParamKind.kMaxWidth:
                        maxWidth = (float)option.value;
                        if (minWidth > maxWidth)
                            minWidth = maxWidth;
                        stretchWidth = 0;
                        break;
                    case LayoutParamKind.kMinHeight:
                        minHeight = (float)option.value;
                        if (maxHeight < minHeight)
                            maxHeight = minHeight;
                        break;
                    case LayoutParamKind.kMaxHeight:
                        maxHeight = (float)option.value;
                        if (minHeight > maxHeight)
                            minHeight = maxHeight;
                        stretchHeight = 0;
                        break;
                    case LayoutParamKind.kStretchWidth:
                        stretchWidth = (int)option.value;
                        break;
                    case LayoutParamKind.kStretchHeight:
                        stretchHeight = (int)option.value;
                        break;
                }
            }
            if (maxWidth != 0f && maxWidth < minWidth)
                maxWidth = minWidth;
            if (maxHeight != 0f && maxHeight < minHeight)
                maxHeight = minHeight;
        }

        protected virtual void TakeStyleSettings(GUIStyle style)
        {
            stretchWidth = (style.fixedWidth == 0f && style.stretchWidth) ? 1 : 0;
            stretchHeight = (style.fixedHeight == 0f && style.stretchHeight) ? 1 : 0;
            m_Style = style;
        }

        public virtual void PlaceVertically(float y, float height)
        {
            rect.y = y;
            rect.height = height;
        }

        public virtual void PlaceHorizontally(float x, float width)
        {
            rect.x = x;
            rect.width = width;
        }

        public virtual void MeasureHeight()
        {
        }

        public virtual void MeasureWidth()
        {
        }

        public virtual RectOffset GetMargin()
        {
            return m_Style.margin;
        }

        // Placed positions and sizes are whole numbers, halves going to the
        // even neighbour; the running position keeps the unrounded value.
        public static float RoundPlaced(float value)
        {
            return (float)Math.Round(value);
        }

        public override string ToString()
        {
            StringBuilder line = new StringBuilder();
            for (int i = 0; i < indent; ++i)
                line.Append(kIndentText);
            line.Append(m_Style != null ? m_Style.name : "(no style)");
            line.Append(" ").Append(GetType().Name);
            line.Append(" rect: ").Append(rect.xMin).Append("-").Append(rect.xMax);
            line.Append(", ").Append(rect.yMin).Append("-").Append(rect.yMax);
            line.Append("   width: ").Append(minWidth).Append("-").Append(maxWidth);
            if (stretchWidth != 0)
                line.Append("+");
            line.Append(", height: ").Append(minHeight).Append("-").Append(maxHeight);
            if (stretchHeight != 0)
                line.Append("+");
            return line.ToString();
        }
    }

    // A group of items stacked vertically or laid out in a row. A box
    // without a visible style passes its children's outer margins up as its
    // own (margin collapsing).
    public class LayoutBox : LayoutItem
    {
        public List<LayoutItem> items = new List<LayoutItem>();
        public RectOffset boxMargin = new RectOffset();
        public bool isVertical = true;
        public bool resetCoords;
        public float spacing;
        public bool isWindow;
        public int windowID = -1;
        public int cursor;
        public int stretchableCountX = 100;
        public int stretchableCountY = 100;
        public bool heightParamsGiven;
        public bool widthParamsGiven;
        public float childMinWidth = 100f;
        public float childMaxWidth = 100f;
        public float childMinHeight = 100f;
        public float childMaxHeight = 100f;

        public LayoutBox()
            : base(0f, 0f, 0f, 0f, GUIStyle.none)
        {
        }

        public LayoutBox(GUIStyle style, LayoutParam[] options)
            : base(0f, 0f, 0f, 0f, style)
        {
            if (options != null)
                ApplyParams(options);
            CopyMargin(style);
        }

        void CopyMargin(GUIStyle style)
        {
            RectOffset margin = style.margin;
            boxMargin.left = margin.left;
            boxMargin.right = margin.right;
            boxMargin.top = margin.top;
            boxMargin.bottom = margin.bottom;
        }

        public override void ApplyParams(LayoutParam[] options)
        {
            base.ApplyParams(options);
            if (options == null)
                return;
            foreach (LayoutParam option in options)
            {
                switch (option.type)
                {
                    case LayoutParamKind.kFixedWidth:
                    case LayoutParamKind.kMinWidth:
                    case LayoutParamKind.kMaxWidth:
                        widthParamsGiven = true;
                        break;
                    case LayoutParamKind.kFixedHeight:
                    case LayoutParamKind.kMinHeight:
                    case LayoutParamKind.kMaxHeight:
                        heightParamsGiven = true;
                        break;
                    case LayoutParamKind.kSpacing:
                        spacing = (int)option.value;
                        break;
                }
            }
        }

        protected override void TakeStyleSettings(GUIStyle style)
        {
            base.TakeStyleSettings(style);
            CopyMargin(style);
        }

        public override RectOffset GetMargin()
        {
            return boxMargin;
        }

        public void Add(LayoutItem item)
        {
            items.Add(item);
        }

        public void ResetCursor()
        {
            cursor = 0;
        }

        public LayoutItem GetNext()
        {
            if (cursor < items.Count)
                return items[cursor++];
            throw new ArgumentException(MismatchMessage());
        }

        public Rect PeekNext()
        {
            if (cursor < items.Count)
                return items[cursor].rect;
            throw new ArgumentException(MismatchMessage());
        }

        public Rect GetLast()
        {
            if (cursor == 0)
            {
                Debug.LogError("The last layout rectangle was asked for before any control of its group was requested.");
                return kDummyRect;
            }
            if (cursor > items.Count)
            {
                Debug.LogError("The last layout rectangle was asked for past the group's end (cursor " + cursor + ", "
                    + items.Count + " children, event " + EventTypeName() + ").");
                return kDummyRect;
            }
            return items[cursor - 1].rect;
        }

        string MismatchMessage()
        {
            return "The layout group has no more controls (cursor " + cursor + ", " + items.Count
                + " children, event " + EventTypeName() + "): the controls requested differ from those of the layout event.";
        }

        static string EventTypeName()
        {
            Event current = Event.current;
            return current != null ? current.rawType.ToString() : "none";
        }

        bool HasVisibleStyle
        {
            get { return !ReferenceEquals(style, GUIStyle.none); }
        }

        public override void MeasureWidth()
        {
            RectOffset padding = style.padding;
            if (items.Count == 0)
            {
                maxWidth = minWidth = padding.horizontal;
                return;
            }
            childMinWidth = 0f;
            childMaxWidth = 0f;
            stretchableCountX = 0;
            int outerLeft = 0;
            int outerRight = 0;
            if (isVertical)
            {
                bool first = true;
                foreach (LayoutItem item in items)
                {
                    item.MeasureWidth();
                    RectOffset margin = item.GetMargin();
                    if (!item.IsGap)
                    {
                        if (first)
                        {
                            outerLeft = margin.left;
                            outerRight = margin.right;
                            first = false;
                        }
                        else
                        {
                            outerLeft = Math.Min(margin.left, outerLeft);
                            outerRight = Math.Min(margin.right, outerRight);
                        }
                        childMinWidth = Mathf.Max(item.minWidth + margin.horizontal, childMinWidth);
                        childMaxWidth = Mathf.Max(item.maxWidth + margin.horizontal, childMaxWidth);
                    }
                    stretchableCountX += item.stretchWidth;
                }
                childMinWidth -= outerLeft + outerRight;
                childMaxWidth -= outerLeft + outerRight;
            }
            else
            {
                int previousRight = 0;
                bool first = true;
                for (int i = 0; i < items.Count; ++i)
                {
                    LayoutItem item = items[i];
                    item.MeasureWidth();
                    RectOffset margin = item.GetMargin();
                    if (i == 0)
                        outerLeft = margin.left;
                    if (!item.IsGap)
                    {
                        int gap = first ? 0 : Math.Max(previousRight, margin.left);
                        first = false;
                        childMinWidth += item.minWidth + spacing + gap;
                        childMaxWidth += item.maxWidth + spacing + gap;
                        previousRight = margin.right;
                    }
                    else
                    {
                        childMinWidth += item.minWidth;
                        childMaxWidth += item.maxWidth;
                    }
                    stretchableCountX += item.stretchWidth;
                }
                childMinWidth -= spacing;
                childMaxWidth -= spacing;
                outerRight = previousRight;
            }
            float leftPadding;
            float rightPadding;
            if (HasVisibleStyle || heightParamsGiven)
            {
                leftPadding = Math.Max(padding.left, outerLeft);
                rightPadding = Math.Max(padding.right, outerRight);
            }
            else
            {
                boxMargin.left = outerLeft;
                boxMargin.right = outerRight;
                leftPadding = rightPadding = 0f;
            }
            minWidth = Mathf.Max(minWidth, childMinWidth + leftPadding + rightPadding);
            if (maxWidth == 0f)
            {
                stretchWidth += stretchableCountX + (style.stretchWidth ? 1 : 0);
                maxWidth = childMaxWidth + leftPadding + rightPadding;
            }
            else
            {
                stretchWidth = 0;
            }
            maxWidth = Mathf.Max(maxWidth, minWidth);
            if (style.fixedWidth != 0f)
            {
                maxWidth = minWidth = style.fixedWidth;
                stretchWidth = 0;
            }
        }

        public override void MeasureHeight()
        {
            RectOffset padding = style.padding;
            if (items.Count == 0)
            {
                maxHeight = minHeight = padding.vertical;
                return;
            }
            childMinHeight = 0f;
            childMaxHeight = 0f;
            stretchableCountY = 0;
            int outerTop = 0;
            int outerBottom = 0;
            if (isVertical)
            {
                int previousBottom = 0;
                bool first = true;
                for (int i = 0; i < items.Count; ++i)
                {
                    LayoutItem item = items[i];
                    item.MeasureHeight();
                    RectOffset margin = item.GetMargin();
                    if (i == 0)
                        outerTop = margin.top;
                    if (!item.IsGap)
                    {
                        int gap = first ? 0 : Math.Max(previousBottom, margin.top);
                        first = false;
                        childMinHeight += item.minHeight + spacing + gap;
                        childMaxHeight += item.maxHeight + spacing + gap;
                        previousBottom = margin.bottom;
                    }
                    else
                    {
                        childMinHeight += item.minHeight;
                        childMaxHeight += item.maxHeight;
                    }
                    stretchableCountY += item.stretchHeight;
                }
                childMinHeight -= spacing;
                childMaxHeight -= spacing;
                outerBottom = previousBottom;
            }
            else
            {
                bool first = true;
                foreach (LayoutItem item in items)
                {
                    item.MeasureHeight();
                    RectOffset margin = item.GetMargin();
                    if (!item.IsGap)
                    {
                        if (first)
                        {
                            outerTop = margin.top;
                            outerBottom = margin.bottom;
                            first = false;
                        }
                        else
                        {
                            outerTop = Math.Min(margin.top, outerTop);
                            outerBottom = Math.Min(margin.bottom, outerBottom);
                        }
                        childMinHeight = Mathf.Max(item.minHeight, childMinHeight);
                        childMaxHeight = Mathf.Max(item.maxHeight, childMaxHeight);
                    }
                    stretchableCountY += item.stretchHeight;
                }
            }
            float topPadding;
            float bottomPadding;
            if (HasVisibleStyle || widthParamsGiven)
            {
                topPadding = Math.Max(padding.top, outerTop);
                bottomPadding = Math.Max(padding.bottom, outerBottom);
            }
            else
            {
                boxMargin.top = outerTop;
                boxMargin.bottom = outerBottom;
                topPadding = bottomPadding = 0f;
            }
            minHeight = Mathf.Max(minHeight, childMinHeight + topPadding + bottomPadding);
            if (maxHeight == 0f)
            {
                stretchHeight += stretchableCountY + (style.stretchHeight ? 1 : 0);
                maxHeight = childMaxHeight + topPadding + bottomPadding;
            }
            else
            {
                stretchHeight = 0;
            }
            maxHeight = Mathf.Max(maxHeight, minHeight);
            if (style.fixedHeight != 0f)
            {
                maxHeight = minHeight = style.fixedHeight;
                stretchHeight = 0;
            }
        }

        public override void PlaceHorizontally(float x, float width)
        {
            base.PlaceHorizontally(x, width);
            PlaceChildren(true, x, width);
        }

        public override void PlaceVertically(float y, float height)
        {
            base.PlaceVertically(y, height);
            PlaceChildren(false, y, height);
        }

        // Places the children along one axis (horizontal: x and widths, else
        // y and heights). Along the stacking axis they follow one another,
        // shared out between their minimum and maximum sizes with the rest
        // going to the stretching ones; across it each gets the box's extent.
        void PlaceChildren(bool horizontal, float position, float extent)
        {
            int count = items.Count;
            if (count == 0)
                return;
            if (resetCoords)
                position = 0f;
            RectOffset padding = style.padding;
            if (isVertical == horizontal)
            {
                if (!HasVisibleStyle)
                {
                    RectOffset own = GetMargin();
                    float start = position - StartOf(own, horizontal);
                    float available = extent + SumOf(own, horizontal);
                    foreach (LayoutItem item in items)
                    {
                        RectOffset margin = item.GetMargin();
                        PlaceAcross(item, start + StartOf(margin, horizontal), available - SumOf(margin, horizontal),
                                    horizontal);
                    }
                }
                else
                {
                    foreach (LayoutItem item in items)
                    {
                        RectOffset margin = item.GetMargin();
                        float offset = Math.Max(StartOf(margin, horizontal), StartOf(padding, horizontal));
                        float childExtent =
                            extent - Math.Max(EndOf(margin, horizontal), EndOf(padding, horizontal)) - offset;
                        PlaceAcross(item, position + offset, childExtent, horizontal);
                    }
                }
                return;
            }
            if (HasVisibleStyle)
            {
                float before = StartOf(padding, horizontal);
                float after = EndOf(padding, horizontal);
                before = Mathf.Max(before, StartOf(items[0].GetMargin(), horizontal));
                after = Mathf.Max(after, EndOf(items[count - 1].GetMargin(), horizontal));
                position += before;
                extent -= before + after;
            }
            float childMin = horizontal ? childMinWidth : childMinHeight;
            float childMax = horizontal ? childMaxWidth : childMaxHeight;
            int stretchableCount = horizontal ? stretchableCountX : stretchableCountY;
            float extentLeft = extent - spacing * (count - 1);
            float t = 0f;
            if (childMin != childMax)
                t = Mathf.Clamp((extentLeft - childMin) / (childMax - childMin), 0f, 1f);
            float extra = 0f;
            if (extentLeft > childMax && stretchableCount > 0)
                extra = (extentLeft - childMax) / stretchableCount;
            int previousEnd = 0;
            bool first = true;
            foreach (LayoutItem item in items)
            {
                float childExtent = horizontal
                                        ? Mathf.Lerp(item.minWidth, item.maxWidth, t) + extra * item.stretchWidth
                                        : Mathf.Lerp(item.minHeight, item.maxHeight, t) + extra * item.stretchHeight;
                if (!item.IsGap)
                {
                    RectOffset margin = item.GetMargin();
                    int startMargin = first ? 0 : StartOf(margin, horizontal);
                    first = false;
                    position += Math.Max(startMargin, previousEnd);
                    previousEnd = EndOf(margin, horizontal);
                }
                if (horizontal)
                    item.PlaceHorizontally(RoundPlaced(position), RoundPlaced(childExtent));
                else
                    item.PlaceVertically(RoundPlaced(position), RoundPlaced(childExtent));
                position += childExtent + spacing;
            }
        }

        // A rectangle offset's leading side, trailing side and both together
        // along one axis.
        static int StartOf(RectOffset offset, bool horizontal)
        {
            return horizontal ? offset.left : offset.top;
        }

        static int EndOf(RectOffset offset, bool horizontal)
        {
            return horizontal ? offset.right : offset.bottom;
        }

        static int SumOf(RectOffset offset, bool horizontal)
        {
            return horizontal ? offset.horizontal : offset.vertical;
        }

        // A child across the stacking axis gets the full extent; one that
        // does not stretch is kept within its own range. No rounding here.
        static void PlaceAcross(LayoutItem item, float position, float extent, bool horizontal)
        {
            if (horizontal)
            {
                if (item.stretchWidth == 0)
                    extent = Mathf.Clamp(extent, item.minWidth, item.maxWidth);
                item.PlaceHorizontally(position, extent);
            }
            else
            {
                if (item.stretchHeight == 0)
                    extent = Mathf.Clamp(extent, item.minHeight, item.maxHeight);
                item.PlaceVertically(position, extent);
            }
        }

        public override string ToString()
        {
            StringBuilder dump = new StringBuilder();
            string ownIndent = new string(' ', indent);
            dump.Append(base.ToString()).Append(" child height: ").Append(childMinHeight).Append('\n');
            indent += 4;
            foreach (LayoutItem item in items)
                dump.Append(item.ToString()).Append('\n');
            indent -= 4;
            dump.Append(ownIndent).Append("]");
            return dump.ToString();
        }
    }

    // The content of a scroll area: measured at its own size, it reports at
    // most a small minimum to its parent and scrolls inside what it gets.
    public sealed class ScrollLayoutBox : LayoutBox
    {
        const float kMaxReportedMinimum = 32f;

        public GUIStyle horizontalScrollbar;
        public GUIStyle verticalScrollbar;
        public float calcMinWidth;
        public float calcMaxWidth;
        public float calcMinHeight;
        public float calcMaxHeight;
        public float clientWidth;
        public float clientHeight;
        public bool allowHorizontalScroll = true;
        public bool allowVerticalScroll = true;
        public bool needsHorizontalScrollbar;
        public bool needsVerticalScrollbar;

        float VerticalBarTakes
        {
            get { return verticalScrollbar.fixedWidth + verticalScrollbar.margin.left; }
        }

        float HorizontalBarTakes
        {
            get { return horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top; }
        }

        public override void MeasureWidth()
        {
            float givenMin = minWidth;
            float givenMax = maxWidth;
            if (allowHorizontalScroll)
            {
                minWidth = 0f;
                maxWidth = 0f;
            }
            base.MeasureWidth();
            calcMinWidth = minWidth;
            calcMaxWidth = maxWidth;
            if (allowHorizontalScroll)
            {
                if (minWidth > kMaxReportedMinimum)
                    minWidth = kMaxReportedMinimum;
                if (givenMin != 0f)
                    minWidth = givenMin;
                if (givenMax != 0f)
                {
                    maxWidth = givenMax;
                    stretchWidth = 0;
                }
            }
        }

        public override void PlaceHorizontally(float x, float width)
        {
            float client = width;
            if (needsVerticalScrollbar)
                client -= VerticalBarTakes;
            if (allowHorizontalScroll && client < calcMinWidth)
            {
                needsHorizontalScrollbar = true;
                minWidth = calcMinWidth;
                maxWidth = calcMaxWidth;
                base.PlaceHorizontally(x, calcMinWidth);
                rect.width = width;
                clientWidth = calcMinWidth;
            }
            else
            {
                needsHorizontalScrollbar = false;
                if (allowHorizontalScroll)
                {
                    minWidth = calcMinWidth;
                    maxWidth = calcMaxWidth;
                }
                base.PlaceHorizontally(x, client);
                rect.width = width;
                clientWidth = client;
            }
        }

        public override void MeasureHeight()
        {
            float givenMin = minHeight;
            float givenMax = maxHeight;
            if (allowVerticalScroll)
            {
                minHeight = 0f;
                maxHeight = 0f;
            }
            base.MeasureHeight();
            calcMinHeight = minHeight;
            calcMaxHeight = maxHeight;
            if (needsHorizontalScrollbar)
            {
                minHeight += HorizontalBarTakes;
                maxHeight += HorizontalBarTakes;
            }
            if (allowVerticalScroll)
            {
                if (minHeight > kMaxReportedMinimum)
                    minHeight = kMaxReportedMinimum;
                if (givenMin != 0f)
                    minHeight = givenMin;
                if (givenMax != 0f)
                {
                    maxHeight = givenMax;
                    stretchHeight = 0;
                }
            }
        }

        public override void PlaceVertically(float y, float height)
        {
            float client = height;
            if (needsHorizontalScrollbar)
                client -= HorizontalBarTakes;
            if (allowVerticalScroll && client < calcMinHeight)
            {
                if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
                {
                    clientWidth = rect.width - VerticalBarTakes;
                    if (clientWidth < calcMinWidth)
                        clientWidth = calcMinWidth;
                    float outerWidth = rect.width;
                    PlaceHorizontally(rect.x, clientWidth);
                    MeasureHeight();
                    rect.width = outerWidth;
                }
                float savedMin = minHeight;
                float savedMax = maxHeight;
                minHeight = calcMinHeight;
                maxHeight = calcMaxHeight;
                base.PlaceVertically(y, calcMinHeight);
                minHeight = savedMin;
                maxHeight = savedMax;
                rect.height = height;
                clientHeight = calcMinHeight;
            }
            else
            {
                if (allowVerticalScroll)
                {
                    minHeight = calcMinHeight;
                    maxHeight = calcMaxHeight;
                }
                base.PlaceVertically(y, client);
                rect.height = height;
                clientHeight = client;
            }
        }
    }

    // A word-wrapped text: its height is measured at the width it was
    // placed at.
    public sealed class WrapTextItem : LayoutItem
    {
        public GUIContent content;
        public float forcedMinHeight;
        public float forcedMaxHeight;

        public WrapTextItem(GUIStyle style, GUIContent content, LayoutParam[] options)
            : base(0f, 0f, 0f, 0f, style)
        {
            this.content = new GUIContent(content);
            ApplyParams(options);
            forcedMinHeight = minHeight;
            forcedMaxHeight = maxHeight;
        }

        public override void MeasureWidth()
        {
            if (minWidth != 0f && maxWidth != 0f)
                return;
            float min;
            float max;
            style.CalcMinMaxWidth(content, out min, out max);
            if (minWidth == 0f)
                minWidth = min;
            if (maxWidth == 0f)
                maxWidth = max;
        }

        public override void MeasureHeight()
        {
            if (forcedMinHeight != 0f && forcedMaxHeight != 0f)
                return;
            float h = style.CalcHeight(content, rect.width);
            minHeight = forcedMinHeight != 0f ? forcedMinHeight : h;
            maxHeight = forcedMaxHeight != 0f ? forcedMaxHeight : h;
        }
    }

    // An item whose height follows its placed width.
    public sealed class AspectItem : LayoutItem
    {
        public float aspect;

        public AspectItem(float aspect, LayoutParam[] options)
            : base(0f, 0f, 0f, 0f, GUIStyle.none)
        {
            this.aspect = aspect;
            ApplyParams(options);
        }

        public override void MeasureHeight()
        {
            minHeight = maxHeight = rect.width / aspect;
        }
    }

    // A grid of equal cells, sized once from its contents when built.
    public sealed class CellGridItem : LayoutItem
    {
        public int count;
        public int columns;
        public float minCellWidth;
        public float maxCellWidth;
        public float minCellHeight;
        public float maxCellHeight;

        public int rows
        {
            get { return count / columns + (count % columns != 0 ? 1 : 0); }
        }

        public CellGridItem(GUIContent[] contents, int columns, GUIStyle style, LayoutParam[] options)
            : base(0f, 0f, 0f, 0f, GUIStyle.none)
        {
            count = contents.Length;
            this.columns = columns;
            minCellWidth = maxCellWidth = minCellHeight = maxCellHeight = -1f;
            TakeStyleSettings(style);
            ApplyParams(options);
            if (columns == 0 || count == 0)
                return;
            RectOffset margin = style.margin;
            float horizontalSpacing = Math.Max(margin.left, margin.right) * (columns - 1);
            float verticalSpacing = Math.Max(margin.top, margin.bottom) * (rows - 1);
            if (style.fixedWidth != 0f)
                minCellWidth = maxCellWidth = style.fixedWidth;
            if (style.fixedHeight != 0f)
                minCellHeight = maxCellHeight = style.fixedHeight;
            if (minCellWidth == -1f)
            {
                if (minWidth != 0f)
                    minCellWidth = (minWidth - horizontalSpacing) / columns;
                if (maxWidth != 0f)
                    maxCellWidth = (maxWidth - horizontalSpacing) / columns;
            }
            if (minCellHeight == -1f)
            {
                if (minHeight != 0f)
                    minCellHeight = (minHeight - verticalSpacing) / rows;
                if (maxHeight != 0f)
                    maxCellHeight = (maxHeight - verticalSpacing) / rows;
            }
            if (minCellWidth == -1f || maxCellWidth == -1f || minCellHeight == -1f || maxCellHeight == -1f)
            {
                float largestWidth = 0f;
                float largestHeight = 0f;
                foreach (GUIContent content in contents)
                {
                    Vector2 size = style.CalcSize(content);
                    largestWidth = Mathf.Max(largestWidth, size.x);
                    largestHeight = Mathf.Max(largestHeight, size.y);
                }
                if (minCellWidth == -1f)
                    minCellWidth = maxCellWidth != -1f ? Mathf.Min(largestWidth, maxCellWidth) : largestWidth;
                if (maxCellWidth == -1f)
                    maxCellWidth = minCellWidth != -1f ? Mathf.Max(largestWidth, minCellWidth) : largestWidth;
                if (minCellHeight == -1f)
                    minCellHeight = maxCellHeight != -1f ? Mathf.Min(largestHeight, maxCellHeight) : largestHeight;
                if (maxCellHeight == -1f)
                    maxCellHeight = minCellHeight != -1f ? Mathf.Max(largestHeight, minCellHeight) : largestHeight;
            }
            minWidth = minCellWidth * columns + horizontalSpacing;
            maxWidth = maxCellWidth * columns + horizontalSpacing;
            minHeight = minCellHeight * rows + verticalSpacing;
            maxHeight = maxCellHeight * rows + verticalSpacing;
        }
    }
}
