using System.Collections.Generic;
using System.Text;
using KorvaEngine;

// A scrollable list of text entries shown in one text widget. Each entry is
// broken into lines with the label's font; the widget shows as many lines
// as fit the log's area, scrolled by the UI camera's scroll message. The
// oldest entries go beyond the limit.
public class UITextLog : MonoBehaviour
{
    public enum Order
    {
        TopAnchored = 0,
        BottomAnchored = 1
    }

    public class Entry
    {
        public string text;
        public string[] lines;
    }

    public const string LineJoin = "\n";
    public const int UnlimitedLines = 100000;

    public UITextWidget label;
    public char[] lineSeparators = new char[] { '\n' };
    public List<Entry> entries = new List<Entry>();
    public int order = (int)Order.TopAnchored;
    public float areaWidth;
    public float areaHeight;
    public int entryLimit = 50;
    public bool wheelScroll = true;
    public float scrollLines;
    public bool hovered;
    public int lineCount;

    bool HasFont() { return label != null && label.Font != null; }

    public void Clear()
    {
        entries.Clear();
        Refresh();
    }

    public void Add(string text) { AddEntry(text, true); }

    public void AddEntry(string text, bool refresh)
    {
        Entry e;
        // An empty list has no oldest entry to reuse (a limit of 0 or less):
        // the newest entry is then kept alone.
        if (entries.Count < entryLimit || entries.Count == 0)
            e = new Entry();
        else
        {
            e = entries[0];
            entries.RemoveAt(0);
        }
        e.text = text;
        entries.Add(e);
        if (HasFont())
        {
            float scale = label.transform.localScale.y;
            string broken = label.Font.BreakLines(text ?? "", scale != 0f ? areaWidth / scale : areaWidth, label.MaxLines,
                                                  label.SupportsEncoding, label.SymbolMode);
            e.lines = broken.Split(lineSeparators);
            lineCount = 0;
            for (int i = 0; i < entries.Count; ++i)
                if (entries[i].lines != null)
                    lineCount += entries[i].lines.Length;
        }
        if (refresh)
            Refresh();
    }

    void Start() { OnStarted(); }
    void OnStarted()
    {
        if (label == null)
            label = GetComponentInChildren<UITextWidget>();
        if (label != null)
            label.SetLineWidth(0);
        Collider c = GetComponent<Collider>();
        if (c != null)
        {
            Bounds b = c.bounds;
            Vector3 s = transform.lossyScale;
            if (areaHeight <= 0f && s.y != 0f)
                areaHeight = b.size.y / s.y;
            if (areaWidth <= 0f && s.x != 0f)
                areaWidth = b.size.x / s.x;
        }
    }

    void HoverChanged(bool over) { hovered = over; }

    void Scrolled(float delta)
    {
        if (!hovered || !wheelScroll)
            return;
        scrollLines = Mathf.Max(0f, scrollLines + delta * (order == (int)Order.BottomAnchored ? 10f : -10f));
        Refresh();
    }

    public void Refresh()
    {
        if (!HasFont())
            return;
        float scale = label.transform.localScale.y;
        int m = areaHeight <= 0f ? UnlimitedLines : Mathf.FloorToInt(scale != 0f ? areaHeight / scale : areaHeight);
        int s = Mathf.RoundToInt(scrollLines);
        if (lineCount < s + m)
        {
            s = Mathf.Max(0, lineCount - m);
            scrollLines = s;
        }
        if (order == (int)Order.BottomAnchored)
            s = Mathf.Max(0, lineCount - m - s);
        StringBuilder text = new StringBuilder();
        int skipped = 0, shown = 0;
        for (int i = 0; i < entries.Count && shown < m; ++i)
        {
            string[] lines = entries[i].lines;
            if (lines == null)
                continue;
            for (int j = 0; j < lines.Length && shown < m; ++j)
            {
                if (skipped < s)
                {
                    ++skipped;
                    continue;
                }
                if (shown > 0)
                    text.Append(LineJoin);
                text.Append(lines[j]);
                ++shown;
            }
        }
        label.SetText(text.ToString());
    }
}
