using System.Collections;
using HtMarkup;
using KorvaEngine;

// Shows markup text: lays it out with the markup engine and has the
// registered device draw the result as child objects of its own
// transform. It redraws only when its text was set.
public class UIRichTextLabel : MonoBehaviour
{
    public enum ScrollResetMode
    {
        None = 0,
        ToStart = 1,
        ToEnd = 2,
    }

    public string text = "";
    public MarkupDocument layout;
    public int maxWidth;
    public ScrollResetMode scrollReset;
    public Color textColor = Color.white;
    public int laidOutHeight;
    public bool dirty;

    public string Text
    {
        get { return text; }
        set
        {
            text = value;
            dirty = true;
        }
    }

    public int Height { get { return laidOutHeight; } }

    // Server or player text for the label: escaped, so none of its tags is
    // read as markup.
    internal void SetPlainText(string value) { Text = RichTextLinks.Escape(value); }

    // The engine colour of the label's colour: each channel times 255,
    // truncated; always opaque.
    public static HtColor EngineColor(Color c)
    {
        return new HtColor((byte)(c.r * 255f), (byte)(c.g * 255f), (byte)(c.b * 255f), 255);
    }

    public void Refresh()
    {
        if (layout == null)
            layout = MarkupEngine.NewDocument();
        if (!dirty)
            return;
        HtColor colour = EngineColor(textColor);
        MarkupEngine.DefaultTextColor = colour;
        MarkupEngine.LinkColor = colour;
        layout.Compile(text ?? "", maxWidth > 0 ? maxWidth : Screen.width);
        laidOutHeight = layout.Height;
        Transform t = transform;
        for (int i = t.childCount - 1; i >= 0; --i)
            Destroy(t.GetChild(i).gameObject);
        layout.Draw(Time.deltaTime, t);
        dirty = false;
        if (scrollReset != ScrollResetMode.None)
            StartCoroutine(new RichLabelScrollResetRoutine(this));
    }

    void Update() { Refresh(); }

    void OnDestroy()
    {
        if (layout == null)
            return;
        layout.Release();
        layout = null;
    }
}

// The scroll reset after a label's rebuild: at the end of the frame the
// scroll area that holds the label goes back to its first position (mode 1)
// or its last (mode 2); any other mode keeps the stored offsets; the area
// re-applies them in every case. A label outside a scroll area changes
// nothing.
public sealed class RichLabelScrollResetRoutine : CoroutineObject
{
    readonly UIRichTextLabel m_Owner;

    public RichLabelScrollResetRoutine(UIRichTextLabel owner) { m_Owner = owner; }

    protected override int SuspensionPoints { get { return 1; } }

    protected override bool Resume(int from)
    {
        if (from == 0)
            return Suspend(1, new WaitForEndOfFrame());
        // A label gone by the end of the frame has no area to reset.
        if (m_Owner == null)
            return false;
        UIScrollArea area = UIToolbox.FindInAncestors<UIScrollArea>(m_Owner.gameObject);
        if (area == null)
            return false;
        if (m_Owner.scrollReset == UIRichTextLabel.ScrollResetMode.ToStart)
            area.restAnchor = new Vector2(0f, 0f);
        else if (m_Owner.scrollReset == UIRichTextLabel.ScrollResetMode.ToEnd)
            area.restAnchor = new Vector2(0f, 1f);
        area.ReapplyOffsets();
        return false;
    }
}
