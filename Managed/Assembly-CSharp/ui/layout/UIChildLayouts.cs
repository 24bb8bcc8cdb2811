using System;
using System.Collections.Generic;
using KorvaEngine;

// Places the children of its object on a grid of fixed cells, filling rows
// (or columns) and wrapping after a number of cells per line. Only the
// children's local x and y change.
public class UIChildLayout : MonoBehaviour
{
    public enum FillOrder
    {
        FillRows = 0,
        FillColumns = 1
    }

    public FillOrder fillOrder = FillOrder.FillRows;
    public int perLine;
    public float cellSizeX = 200f;
    public float cellSizeY = 200f;
    public bool relayoutPending;
    public bool sortByName;
    public bool skipInactive = true;

    bool layoutStarted;

    public static int CompareByName(Transform a, Transform b)
    {
        return string.Compare(a.gameObject.name, b.gameObject.name, StringComparison.CurrentCulture);
    }

    void Start()
    {
        layoutStarted = true;
        ArrangeChildren();
    }

    void Update()
    {
        if (relayoutPending)
        {
            relayoutPending = false;
            ArrangeChildren();
        }
    }

    bool Takes(Transform t) { return !skipInactive || UIToolbox.IsActive(t.gameObject); }

    public void ArrangeChildren()
    {
        if (!layoutStarted)
        {
            relayoutPending = true;
            return;
        }
        Transform own = transform;
        List<Transform> children = new List<Transform>();
        for (int c = 0, n = own.childCount; c < n; ++c)
        {
            Transform child = own.GetChild(c);
            if (sortByName ? (child != null && Takes(child)) : true)
                children.Add(child);
        }
        if (sortByName)
            children.Sort(CompareByName);
        int i = 0, line = 0;
        for (int c = 0; c < children.Count; ++c)
        {
            Transform t = children[c];
            if (!Takes(t))
                continue;
            float z = t.localPosition.z;
            t.localPosition = fillOrder == FillOrder.FillRows ? new Vector3(cellSizeX * i, -cellSizeY * line, z)
                                                             : new Vector3(cellSizeX * line, -cellSizeY * i, z);
            if (++i >= perLine && perLine > 0)
            {
                i = 0;
                ++line;
            }
        }
        UIScrollArea area = UIToolbox.FindInAncestors<UIScrollArea>(gameObject);
        if (area != null)
            area.SyncBars(true);
    }
}

// Measures each child by the bounds of its widgets and places them in a
// table whose column widths and row heights follow the largest cell of each
// column and row, with a margin round each cell.
public class UITableLayout : MonoBehaviour
{
    public enum RowDirection
    {
        Downward = 0,
        Upward = 1
    }

    public Action onRelayout;
    public int columnCount;
    public RowDirection rowDirection = RowDirection.Downward;
    public Vector2 cellMargin = Vector2.zero;
    public bool sortByName;
    public bool skipInactive = true;
    public bool relayoutPending;
    public bool keepInsidePanel;

    UIWidgetPanel parentPanel;
    UIScrollArea parentScrollArea;
    List<Transform> childList = new List<Transform>();
    bool layoutStarted;

    public static int CompareByName(Transform a, Transform b) { return UIChildLayout.CompareByName(a, b); }

    void Start()
    {
        layoutStarted = true;
        if (keepInsidePanel)
        {
            parentPanel = UIToolbox.FindInAncestors<UIWidgetPanel>(gameObject);
            parentScrollArea = UIToolbox.FindInAncestors<UIScrollArea>(gameObject);
        }
        LayOutAll();
    }

    void Update()
    {
        if (relayoutPending)
        {
            relayoutPending = false;
            LayOutAll();
        }
    }

    public List<Transform> GetChildList()
    {
        if (childList.Count > 0)
            return childList;
        childList.Clear();
        Transform own = transform;
        for (int c = 0, n = own.childCount; c < n; ++c)
        {
            Transform child = own.GetChild(c);
            if (child != null && child.gameObject != null && (!skipInactive || UIToolbox.IsActive(child.gameObject)))
                childList.Add(child);
        }
        if (sortByName)
            childList.Sort(CompareByName);
        return childList;
    }

    public void LayOutAll()
    {
        if (!layoutStarted)
        {
            relayoutPending = true;
            return;
        }
        childList.Clear();
        List<Transform> children = GetChildList();
        if (children.Count > 0)
            ArrangeCells(children);
        if (parentScrollArea != null)
        {
            parentScrollArea.SyncBars(true);
            parentScrollArea.PullInside(true);
        }
        else if (parentPanel != null)
            parentPanel.KeepInsideClip(transform, true);
        if (onRelayout != null)
            onRelayout();
    }

    static Bounds Grown(Bounds box, Bounds b)
    {
        box.Encapsulate(b);
        return box;
    }

    public void ArrangeCells(List<Transform> children)
    {
        int n = children.Count;
        int cols = columnCount > 0 ? columnCount : n;
        int rows = columnCount > 0 ? n / cols + 1 : 1;
        Bounds[,] cells = new Bounds[rows, cols];
        Bounds[] col = new Bounds[cols];
        Bounds[] row = new Bounds[rows];
        int x = 0, y = 0;
        for (int i = 0; i < n; ++i)
        {
            Transform t = children[i];
            Bounds b = UILayoutMath.LocalBoundsOfWidgets(t);
            Vector3 s = t.localScale;
            Vector3 min = Vector3.Scale(b.min, s), max = Vector3.Scale(b.max, s);
            b.SetMinMax(min, max);
            cells[y, x] = b;
            col[x] = Grown(col[x], b);
            row[y] = Grown(row[y], b);
            if (++x >= columnCount && columnCount > 0)
            {
                x = 0;
                ++y;
            }
        }
        x = 0;
        y = 0;
        float xOff = 0f, yOff = 0f;
        for (int i = 0; i < n; ++i)
        {
            Transform t = children[i];
            Bounds b = cells[y, x];
            Bounds c = col[x];
            Bounds r = row[y];
            Vector3 p = t.localPosition;
            p.x = xOff + b.extents.x - b.center.x;
            p.x += b.min.x - c.min.x + cellMargin.x;
            if (rowDirection == RowDirection.Downward)
                p.y = -yOff - b.extents.y - b.center.y;
            else
                p.y = yOff + b.extents.y - b.center.y;
            p.y += ((b.max.y - b.min.y) - (r.max.y - r.min.y)) * 0.5f - cellMargin.y;
            xOff += (c.max.x - c.min.x) + 2f * cellMargin.x;
            t.localPosition = p;
            if (++x >= columnCount && columnCount > 0)
            {
                x = 0;
                ++y;
                xOff = 0f;
                yOff += (r.max.y - r.min.y) + 2f * cellMargin.y;
            }
        }
    }
}
