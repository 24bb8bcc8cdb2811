using System;
using System.Globalization;
using System.Reflection;
using System.Text;
using KorvaEngine;

namespace KorvaTests
{
    // Layout trees built and placed directly, answered as text: one case per
    // call, "x,y,w,h" per placed child.
    public static class GUILayoutProbes
    {
        static string R(float v)
        {
            return v.ToString(CultureInfo.InvariantCulture);
        }

        static string Rects(LayoutBox box)
        {
            StringBuilder text = new StringBuilder();
            foreach (LayoutItem item in box.items)
            {
                if (text.Length > 0)
                    text.Append(' ');
                text.Append(R(item.rect.x)).Append(',').Append(R(item.rect.y)).Append(',')
                    .Append(R(item.rect.width)).Append(',').Append(R(item.rect.height));
            }
            return text.ToString();
        }

        // A style that neither stretches nor has offsets.
        static GUIStyle Plain()
        {
            GUIStyle style = new GUIStyle();
            style.stretchWidth = false;
            style.stretchHeight = false;
            return style;
        }

        static GUIStyle Margins(int all)
        {
            GUIStyle style = Plain();
            style.margin = new RectOffset(all, all, all, all);
            return style;
        }

        static LayoutBox Row()
        {
            LayoutBox box = new LayoutBox();
            box.isVertical = false;
            return box;
        }

        static void Place(LayoutBox box, float width, float height)
        {
            box.MeasureWidth();
            box.PlaceHorizontally(0f, width);
            box.MeasureHeight();
            box.PlaceVertically(0f, height);
        }

        public static string Run(string name)
        {
            switch (name)
            {
                case "gap":
                {
                    // Two 30-wide buttons with margins 4 in an unstyled row.
                    LayoutBox row = Row();
                    row.Add(new LayoutItem(30f, 30f, 20f, 20f, Margins(4)));
                    row.Add(new LayoutItem(30f, 30f, 20f, 20f, Margins(4)));
                    row.MeasureWidth();
                    Place(row, row.minWidth, 20f);
                    return Rects(row) + " | range " + R(row.minWidth) + "-" + R(row.maxWidth) + " margin "
                        + row.boxMargin.left + "," + row.boxMargin.right + "," + row.boxMargin.top + "," + row.boxMargin.bottom;
                }
                case "gapPadded":
                {
                    GUIStyle visible = new GUIStyle();
                    visible.padding = new RectOffset(2, 2, 2, 2);
                    visible.margin = new RectOffset(1, 1, 1, 1);
                    LayoutBox row = new LayoutBox(visible, null);
                    row.isVertical = false;
                    row.Add(new LayoutItem(30f, 30f, 20f, 20f, Margins(4)));
                    row.Add(new LayoutItem(30f, 30f, 20f, 20f, Margins(4)));
                    row.MeasureWidth();
                    row.PlaceHorizontally(0f, row.minWidth);
                    return Rects(row) + " | range " + R(row.minWidth) + "-" + R(row.maxWidth) + " margin "
                        + row.boxMargin.left + "," + row.boxMargin.right;
                }
                case "weights300":
                case "weights120":
                {
                    LayoutBox row = Row();
                    row.Add(new LayoutItem(50f, 100f, 10f, 10f, Plain()));
                    row.Add(new LayoutItem(50f, 50f, 10f, 10f, Plain(),
                        new LayoutParam[] { new LayoutParam(LayoutParamKind.kStretchWidth, 1) }));
                    Place(row, name == "weights300" ? 300f : 120f, 10f);
                    return Rects(row);
                }
                case "round":
                {
                    LayoutBox row = Row();
                    for (int i = 0; i < 3; ++i)
                        row.Add(new LayoutItem(33.4f, 33.4f, 10f, 10f, Plain()));
                    Place(row, 100.2f, 10f);
                    return Rects(row);
                }
                // The same rows turned into columns: stacking downwards gives
                // the same numbers on the other axis.
                case "gapColumn":
                {
                    LayoutBox column = new LayoutBox();
                    column.Add(new LayoutItem(20f, 20f, 30f, 30f, Margins(4)));
                    column.Add(new LayoutItem(20f, 20f, 30f, 30f, Margins(4)));
                    column.MeasureWidth();
                    column.MeasureHeight();
                    Place(column, 20f, column.minHeight);
                    return Rects(column) + " | range " + R(column.minHeight) + "-" + R(column.maxHeight) + " margin "
                        + column.boxMargin.left + "," + column.boxMargin.right + "," + column.boxMargin.top + ","
                        + column.boxMargin.bottom;
                }
                case "gapPaddedColumn":
                {
                    GUIStyle visible = new GUIStyle();
                    visible.padding = new RectOffset(2, 2, 2, 2);
                    visible.margin = new RectOffset(1, 1, 1, 1);
                    LayoutBox column = new LayoutBox(visible, null);
                    column.Add(new LayoutItem(20f, 20f, 30f, 30f, Margins(4)));
                    column.Add(new LayoutItem(20f, 20f, 30f, 30f, Margins(4)));
                    column.MeasureHeight();
                    column.PlaceVertically(0f, column.minHeight);
                    return Rects(column) + " | range " + R(column.minHeight) + "-" + R(column.maxHeight) + " margin "
                        + column.boxMargin.top + "," + column.boxMargin.bottom;
                }
                case "weightsColumn300":
                case "weightsColumn120":
                {
                    LayoutBox column = new LayoutBox();
                    column.Add(new LayoutItem(10f, 10f, 50f, 100f, Plain()));
                    column.Add(new LayoutItem(10f, 10f, 50f, 50f, Plain(),
                        new LayoutParam[] { new LayoutParam(LayoutParamKind.kStretchHeight, 1) }));
                    Place(column, 10f, name == "weightsColumn300" ? 300f : 120f);
                    return Rects(column);
                }
                case "roundColumn":
                {
                    LayoutBox column = new LayoutBox();
                    for (int i = 0; i < 3; ++i)
                        column.Add(new LayoutItem(10f, 10f, 33.4f, 33.4f, Plain()));
                    Place(column, 10f, 100.2f);
                    return Rects(column);
                }
                case "halves":
                {
                    // 2.5 and 3.5 round to the even neighbours 2 and 4.
                    LayoutBox row = Row();
                    row.Add(new LayoutItem(2.5f, 2.5f, 1f, 1f, Plain()));
                    row.Add(new LayoutItem(3.5f, 3.5f, 1f, 1f, Plain()));
                    Place(row, 6f, 1f);
                    return Rects(row);
                }
                case "grid":
                {
                    GUIStyle cell = Margins(4);
                    cell.fixedWidth = 60f;
                    cell.fixedHeight = 20f;
                    GUIContent[] contents = new GUIContent[5];
                    for (int i = 0; i < contents.Length; ++i)
                        contents[i] = new GUIContent("c" + i);
                    CellGridItem grid = new CellGridItem(contents, 2, cell, null);
                    return grid.rows + " rows " + R(grid.minWidth) + "-" + R(grid.maxWidth) + " x "
                        + R(grid.minHeight) + "-" + R(grid.maxHeight);
                }
                case "maxWidth":
                {
                    LayoutBox box = new LayoutBox(GUIStyle.none,
                        new LayoutParam[] { new LayoutParam(LayoutParamKind.kMaxWidth, 40f) });
                    box.Add(new LayoutItem(60f, 80f, 10f, 10f, GUIStyle.none));
                    box.MeasureWidth();
                    return "stretch " + box.stretchWidth + " range " + R(box.minWidth) + "-" + R(box.maxWidth);
                }
                case "styleStretch":
                {
                    GUIStyle stretching = new GUIStyle();
                    stretching.stretchWidth = true;
                    LayoutBox box = new LayoutBox(stretching, null);
                    box.Add(new LayoutItem(10f, 10f, 10f, 10f, stretching));
                    box.Add(new LayoutItem(10f, 10f, 10f, 10f, stretching));
                    box.MeasureWidth();
                    return "stretch " + box.stretchWidth;
                }
                case "emptyPadded":
                {
                    GUIStyle padded = new GUIStyle();
                    padded.padding = new RectOffset(3, 5, 1, 2);
                    LayoutBox box = new LayoutBox(padded, null);
                    box.MeasureWidth();
                    box.MeasureHeight();
                    return R(box.minWidth) + "-" + R(box.maxWidth) + " x " + R(box.minHeight) + "-" + R(box.maxHeight);
                }
                case "rowHeight":
                {
                    LayoutBox row = Row();
                    row.Add(new LayoutItem(20f, 20f, 20f, 20f, Margins(4)));
                    row.MeasureWidth();
                    row.MeasureHeight();
                    return R(row.childMinHeight) + "-" + R(row.childMaxHeight) + " margin " + row.boxMargin.top + ","
                        + row.boxMargin.bottom;
                }
                case "aspect":
                {
                    LayoutBox column = new LayoutBox();
                    column.Add(new AspectItem(2f, new LayoutParam[] { new LayoutParam(LayoutParamKind.kStretchWidth, 1) }));
                    Place(column, 150f, 500f);
                    return Rects(column);
                }
                case "scroll":
                {
                    GUIStyle bar = new GUIStyle();
                    bar.fixedWidth = 10f;
                    bar.fixedHeight = 10f;
                    ScrollLayoutBox area = new ScrollLayoutBox();
                    area.horizontalScrollbar = bar;
                    area.verticalScrollbar = bar;
                    area.Add(new LayoutItem(500f, 500f, 50f, 50f, Plain()));
                    area.MeasureWidth();
                    float reported = area.minWidth;
                    area.PlaceHorizontally(0f, 300f);
                    return "reported " + R(reported) + " needsH " + area.needsHorizontalScrollbar + " client "
                        + R(area.clientWidth) + " own " + R(area.rect.width) + " child " + R(area.items[0].rect.width);
                }
                case "wrongValue":
                {
                    try
                    {
                        new LayoutItem(0f, 0f, 0f, 0f, GUIStyle.none,
                            new LayoutParam[] { new LayoutParam(LayoutParamKind.kFixedWidth, 10) });
                        return "no exception";
                    }
                    catch (InvalidCastException)
                    {
                        return "invalid cast";
                    }
                }
                case "cursor":
                {
                    LayoutBox box = new LayoutBox();
                    box.Add(new LayoutItem(1f, 1f, 1f, 1f, GUIStyle.none));
                    Rect before = box.GetLast();
                    box.GetNext();
                    try
                    {
                        box.GetNext();
                        return "no exception";
                    }
                    catch (ArgumentException)
                    {
                        return "last before " + R(before.x) + "," + R(before.y) + "," + R(before.width) + ","
                            + R(before.height) + " past end raises";
                    }
                }
            }
            return "unknown case " + name;
        }

        // The number of layout caches the utility keeps, scripts or windows.
        public static int CacheCount(bool windows)
        {
            MethodInfo count = typeof(GUILayoutUtility).GetMethod("CacheCount", BindingFlags.NonPublic | BindingFlags.Static);
            return (int)count.Invoke(null, new object[] { windows });
        }
    }

    // A script drawing automatically laid-out controls in OnGUI; what it
    // requests depends on the mode, what it receives is traced.
    public class LayoutScript : MonoBehaviour
    {
        public static string mode = "column";

        public static void SetMode(string value) { mode = value; }

        static string R(Rect r)
        {
            return r.x.ToString(CultureInfo.InvariantCulture) + "," + r.y.ToString(CultureInfo.InvariantCulture) + ","
                + r.width.ToString(CultureInfo.InvariantCulture) + "," + r.height.ToString(CultureInfo.InvariantCulture);
        }

        static GUIStyle s_Fixed;

        // A style of fixed size, so rects do not depend on the font.
        static GUIStyle Fixed()
        {
            if (s_Fixed == null)
            {
                s_Fixed = new GUIStyle();
                s_Fixed.fixedWidth = 50f;
                s_Fixed.fixedHeight = 20f;
                s_Fixed.margin = new RectOffset(2, 2, 2, 2);
            }
            return s_Fixed;
        }

        void OnGUI()
        {
            if (Event.current == null)
                return;
            string type = Event.current.type.ToString();
            try
            {
                switch (mode)
                {
                    case "column":
                        for (int i = 0; i < 3; ++i)
                        {
                            AutoLayout.PlaceLabel("label", Fixed());
                            Trace.Add(type + ":" + R(GUILayoutUtility.LastRect()));
                        }
                        break;
                    case "extra":
                        AutoLayout.PlaceLabel("label", Fixed());
                        if (Event.current.type == EventType.Repaint)
                            AutoLayout.PlaceLabel("late", Fixed());
                        break;
                    case "mismatch":
                        if (Event.current.type == EventType.Layout)
                            AutoLayout.PlaceLabel("label", Fixed());
                        else
                        {
                            AutoLayout.OpenRow();
                            AutoLayout.CloseRow();
                        }
                        break;
                    case "area":
                        AutoLayout.OpenArea(new Rect(10f, 20f, 200f, 100f));
                        AutoLayout.PlaceButton("in area", Fixed());
                        Trace.Add(type + ":" + R(GUILayoutUtility.LastRect()));
                        AutoLayout.CloseArea();
                        break;
                    case "bar":
                    {
                        GUIStyle cell = new GUIStyle();
                        cell.name = "probebar";
                        cell.fixedWidth = 50f;
                        cell.fixedHeight = 20f;
                        cell.margin = new RectOffset(2, 2, 2, 2);
                        AutoLayout.PlaceButtonBar(0, new string[] { "a", "b", "c", "d" }, cell);
                        Trace.Add(type + ":" + R(GUILayoutUtility.LastRect()));
                        break;
                    }
                    case "filler":
                        AutoLayout.OpenRow(AutoLayout.ParamFixedWidth(300f));
                        AutoLayout.PlaceButton("a", Fixed());
                        AutoLayout.AddFiller();
                        AutoLayout.PlaceButton("b", Fixed());
                        Trace.Add(type + ":" + R(GUILayoutUtility.LastRect()));
                        AutoLayout.CloseRow();
                        break;
                }
            }
            catch (ArgumentException e)
            {
                Trace.Add(type + ":raised:" + (e.Message.Contains(type) ? "names event" : e.Message));
            }
        }
    }

    // A paging slider (trough 200 wide, values 0 to 100, a thumb of size 10,
    // no paddings: 2 pixels per value) on a clock the test sets.
    public class PagingSlider : MonoBehaviour
    {
        public static float value;
        static DateTime s_Time = new DateTime(2026, 1, 1);
        static GUIStyle s_Trough;
        static GUIStyle s_Thumb;

        public static void Reset()
        {
            value = 0f;
            s_Time = new DateTime(2026, 1, 1);
            Type handler = typeof(GUI).Assembly.GetType("KorvaEngine.SliderHandler");
            Func<DateTime> clock = () => s_Time;
            handler.GetField("s_Now", BindingFlags.NonPublic | BindingFlags.Static).SetValue(null, clock);
        }

        public static void Advance(int milliseconds)
        {
            s_Time = s_Time.AddMilliseconds(milliseconds);
        }

        void OnGUI()
        {
            if (s_Trough == null)
            {
                s_Trough = new GUIStyle();
                s_Thumb = new GUIStyle();
            }
            Rect position = new Rect(0f, 0f, 200f, 20f);
            int id = GUIUtility.GetControlID(4242, FocusType.Passive, position);
            MethodInfo slider = typeof(GUI).GetMethod("Slider", BindingFlags.NonPublic | BindingFlags.Static);
            EventType type = Event.current.type;
            value = (float)slider.Invoke(null, new object[] { position, value, 10f, 0f, 100f, s_Trough, s_Thumb, true, id });
            if (type == EventType.MouseDown || type == EventType.Repaint)
                Trace.Add(type + ":" + value.ToString(CultureInfo.InvariantCulture) + (GUIUtility.hotControl == id ? ":hot" : ""));
        }
    }
}
