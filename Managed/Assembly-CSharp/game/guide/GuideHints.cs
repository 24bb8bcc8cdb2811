using System.Collections.Generic;
using System.Globalization;
using KorvaEngine;
using G = ProtocolNames.Guides;

// A control that a guide's hint steps point at, marked in the screen's
// prefab: the keys of the guides whose hints point here and the numbers of
// their hint steps that do (each separated by spaces; no numbers: every hint
// step of those guides shown while the control is up). Guides whose steps
// end on the same moment (a gear slot that holds gear tapped) share a route
// and so its controls.
public class GuideHintSpot : MonoBehaviour
{
    public string guide;
    public string steps;
    // Of the marked controls up, those of the highest rank are pointed at:
    // the control that ends the step (a gear slot holding gear) before the
    // one on the way to it (a gear of the list, which fills the slot).
    public int rank;
    // The keys of the guides (separated by spaces) whose step the control
    // leads to only while the player owns gear: the step ends on a gear
    // picked, which a player without gear cannot do, and the hint's
    // blockers would leave that player no way off the route (the lineup's
    // Back, home's other screens): without gear the hint waits, shown
    // nowhere and blocking nothing, until gear comes.
    public string needsGear;

    // The fields split once, and split again only if one is set anew; the
    // slot components looked up once: a hint asks every marked control up
    // on the screens every frame.
    string[] m_Guides, m_NeedsGear;
    int[] m_Steps;
    string m_GuidesFrom, m_StepsFrom, m_NeedsGearFrom;
    bool m_SlotsFound;
    LineupGearSlot m_ListSlot;
    GearSlot m_LineupSlot;

    static string[] Words(string text, ref string from, ref string[] words)
    {
        if (words == null || !ReferenceEquals(text, from))
        {
            from = text;
            words = string.IsNullOrEmpty(text) ? new string[0] : text.Split(' ');
        }
        return words;
    }

    public bool NeedsGear(string key) { return !string.IsNullOrEmpty(key) && System.Array.IndexOf(Words(needsGear, ref m_NeedsGearFrom, ref m_NeedsGear), key) >= 0; }

    // Whether the control can do the guide's step now: a gear slot only when
    // it holds gear that it draws (an empty one, or one whose gear the
    // player's lists no longer hold, shows no gear and takes no tap), a
    // control on the way to a gear only while the player owns some.
    public bool Ready(string key)
    {
        if (NeedsGear(key) && !OwnsGear())
            return false;
        if (!m_SlotsFound)
        {
            m_ListSlot = GetComponent<LineupGearSlot>();
            m_LineupSlot = GetComponent<GearSlot>();
            m_SlotsFound = true;
        }
        LineupGearSlot listSlot = m_ListSlot;
        if (listSlot != null)
            return listSlot.IsFilled() && !string.IsNullOrEmpty(listSlot.GetGearId()) && OwnedItems.SessionGear(listSlot.GetGearId()) != null;
        GearSlot lineupSlot = m_LineupSlot;
        if (lineupSlot != null)
            return lineupSlot.filled && !string.IsNullOrEmpty(lineupSlot.gearId) && LineupStore.CurrentGear(lineupSlot.gearId) != null;
        return true;
    }

    // Whether the player owns gear, read where the lineup's gear slots and
    // the gear detail read the session's gear: the session's items, or the
    // lineups' gear before the items came.
    public static bool OwnsGear()
    {
        PlayerSession session = PlayerSession.Instance();
        ItemStore items = session == null ? null : session.items != null ? session.items : session.lineups != null ? session.lineups.items : null;
        return items != null && items.GetItemCount() > 0;
    }

    public bool Matches(string key, int number)
    {
        if (string.IsNullOrEmpty(key) || System.Array.IndexOf(Words(guide, ref m_GuidesFrom, ref m_Guides), key) < 0)
            return false;
        if (string.IsNullOrEmpty(steps))
            return true;
        if (m_Steps == null || !ReferenceEquals(steps, m_StepsFrom))
        {
            m_StepsFrom = steps;
            string[] words = steps.Split(' ');
            m_Steps = new int[words.Length];
            for (int i = 0; i < words.Length; ++i)
                if (!int.TryParse(words[i], NumberStyles.Integer, CultureInfo.InvariantCulture, out m_Steps[i]))
                    m_Steps[i] = int.MinValue;
        }
        return System.Array.IndexOf(m_Steps, number) >= 0;
    }

    // The control's rectangle in the local space of `space`: its box
    // collider's when it has one (what a tap hits), else its own scale (a
    // unit box about its origin, which its transform scales once).
    public Rect RectIn(Transform space)
    {
        BoxCollider box = GetComponent<BoxCollider>();
        return BoxIn(transform, box != null ? box.center : Vector3.zero, box != null ? box.size : Vector3.one, space);
    }

    // The box of `size` about `centre` in `owner`'s local space, as a
    // rectangle in the local space of `space`.
    public static Rect BoxIn(Transform owner, Vector3 centre, Vector3 size, Transform space)
    {
        Vector3 a = space.InverseTransformPoint(owner.TransformPoint(centre - size / 2f));
        Vector3 b = space.InverseTransformPoint(owner.TransformPoint(centre + size / 2f));
        return Rect.MinMaxRect(Mathf.Min(a.x, b.x), Mathf.Min(a.y, b.y), Mathf.Max(a.x, b.x), Mathf.Max(a.y, b.y));
    }
}

// The guide hint panel's own part: keeps the hint's frame, its pointer and
// its text beside the control the step points at while the step shows.
// The control is chosen every frame among the step's marked controls,
// gathered again as the screens shown change and while none is up (a popup
// still opening, a hand card still arriving, the route's next screen), and
// followed while it moves; the blocker frame is laid out again whenever it
// has moved. Without a control on the screen the hint shows its text and
// blocks nothing; a route that needs gear shows nothing to a player owning
// none.
public class GuideHintFrame : MonoBehaviour
{
    public const float PointerGap = 8f;
    // The frame stands this far outside the control on every side, so that
    // its border hides none of what the control shows at its edges (a
    // card's figures and rows reach its tap box).
    public const float FrameMargin = 6f;
    public const float TextGap = 70f;
    // The kit's screen: 640 x 960 around the centre; the text's rows are
    // tried from the top down in steps of 10.
    public const float ScreenTop = 480f;
    public const float ScreenWidth = 640f;
    public const float TextStep = 10f;
    public const float TextMargin = 8f;
    public const int SettleFrames = 30;

    public GameObject hole;
    public GameObject pointer;
    public GameObject textBox;
    public GameObject blockers;
    public string guide;
    public int number;
    public GuideHintSpot spot;
    // The step's marked controls as last gathered, the screens shown then
    // and the frame of the gathering.
    public const int GatherFrames = 30;
    List<GuideHintSpot> candidates;
    GuideHints.ShownScreens gatheredView;
    int gatheredAt;
    // Whether the last frame's step waited for gear: no marked control
    // can come up for it until the player owns gear, so the controls are
    // not gathered again every few frames meanwhile.
    bool waitedForGear;
    Rect placed;
    bool laidOut;
    // Frames left in which the hint is laid out again although its control
    // stayed: the screen it opens over may still be closing its last panel
    // (destroyed at the end of the frame) or placing its own controls.
    int settling;
    Vector3 pointerSize;
    string logged;

    void Update() { Follow(); }

    public void Follow()
    {
        // The step's marked controls are gathered when the screens shown
        // change (a screen opened or closed, a popup or notice over them),
        // every few frames while none of them can take the step's tap (a
        // list still filling, a hand card still arriving) and now and then
        // otherwise; of those gathered, the one pointed at is chosen every
        // frame: one whose screen the stack has put behind a newer one stays
        // active there while the next screen's is wanted, and one of a lower
        // rank gives way to one that ends the step as soon as that is up
        // (the slot a picked gear fills).
        ScreenStack stack = ScreenStack.Instance();
        GuideHints.ShownScreens view = GuideHints.ScreensShown(stack);
        int waited = Time.frameCount - gatheredAt;
        bool gather = candidates == null || !view.Same(gatheredView) || waited >= GatherFrames;
        GuideHintSpot best = gather ? null : GuideHints.Best(candidates, guide, number);
        if (!gather && best == null && waited >= FreeTextFrames && !(waitedForGear && !GuideHintSpot.OwnsGear()))
            gather = true;
        if (gather)
        {
            candidates = GuideHints.Gather(guide, number);
            gatheredView = view;
            gatheredAt = Time.frameCount;
            best = GuideHints.Best(candidates, guide, number);
        }
        spot = best;
        // A step whose route ends on gear picked waits, shown nowhere, while
        // the player owns none: its text would ask for what cannot be done
        // on every screen for the rest of the session.
        bool waitsForGear = spot == null && GuideHints.NeedsGear(candidates, guide) && !GuideHintSpot.OwnsGear();
        waitedForGear = waitsForGear;
        if (textBox != null && textBox.activeSelf == waitsForGear)
            textBox.SetActive(!waitsForGear);
        if (waitsForGear && logged != GuideHints.GearWaitLine + guide)
        {
            logged = GuideHints.GearWaitLine + guide;
            GameFlow.Log(logged + " step " + number);
        }
        bool found = spot != null;
        if (hole != null)
            hole.SetActive(found);
        if (pointer != null)
            pointer.SetActive(found);
        if (blockers != null)
            blockers.SetActive(found);
        if (!found || transform.parent == null)
        {
            laidOut = false;
            if (transform.parent != null && !waitsForGear)
                PlaceFreeText();
            return;
        }
        freeTextAt = -FreeTextFrames;
        StandBefore(spot);
        Rect r = spot.RectIn(transform.parent);
        if (laidOut && Near(r, placed))
        {
            if (settling <= 0)
                return;
            --settling;
        }
        else
            settling = SettleFrames;
        placed = r;
        laidOut = true;
        // The scene's texts, gathered once for the pointer's and the text
        // box's checks of this layout.
        UITextWidget[] labels = Object.FindObjectsOfType<UITextWidget>();
        Vector3 origin = transform.localPosition;
        float x = r.center.x - origin.x, y = r.center.y - origin.y;
        if (hole != null)
        {
            hole.transform.localPosition = new Vector3(x, y, hole.transform.localPosition.z);
            hole.transform.localScale = new Vector3(r.width + 2f * FrameMargin, r.height + 2f * FrameMargin, 1f);
        }
        // The pointer sits over the control, or under it when the control
        // is near the top; the text is on the side with more room.
        bool below = y > 300f;
        if (pointer != null)
        {
            if (pointerSize == Vector3.zero)
                pointerSize = pointer.transform.localScale;
            Vector2 ps = new Vector2(pointerSize.x, pointerSize.y);
            float clear = r.height / 2f + FrameMargin + PointerGap + ps.y / 2f;
            float py = below ? y - clear : y + clear;
            float px = x;
            float length = ps.y;
            // Where the pointer would cover another control's caption (a
            // button right above the target), it stands inside the target
            // beside its own caption instead, lying on its side so that it
            // points across at the caption, and as long as the room between
            // the caption and the target's edge lets it be (half its length
            // at the least).
            Rect over = new Rect(px + origin.x - ps.x / 2f, py + origin.y - ps.y / 2f, ps.x, ps.y);
            bool covers = false;
            foreach (Rect c in OtherCaptions(r, labels))
                if (over.Overlaps(c))
                    covers = true;
            if (covers)
            {
                float half = CaptionHalfWidth();
                length = Mathf.Clamp(r.width / 2f - half - PointerGap, ps.y / 2f, ps.y);
                px = x + half + PointerGap / 2f + length / 2f;
                if (px + origin.x + length / 2f > ScreenWidth / 2f)
                    px = x - half - PointerGap / 2f - length / 2f;
                py = y;
            }
            pointer.transform.localScale = new Vector3(ps.x, length, pointerSize.z);
            pointer.transform.localPosition = new Vector3(px, py, pointer.transform.localPosition.z);
            pointer.transform.localEulerAngles = new Vector3(0f, 0f, PointerTurn(x - px, y - py));
        }
        float textY = 0f;
        if (textBox != null)
        {
            textY = PlaceText(r, below, origin, labels);
            textBox.transform.localPosition = new Vector3(0f, textY, textBox.transform.localPosition.z);
        }
        // The side blockers stand at the control's height, so that their
        // boxes reach from the screen's sides to the control's edges.
        InputBlockerFrame frame = GetComponent<InputBlockerFrame>();
        if (frame != null)
        {
            SetY(frame.leftBlocker, y);
            SetY(frame.rightBlocker, y);
            frame.Layout();
        }
        // The line gives the control's own box; the frame stands its margin
        // outside it.
        string line = GuideHints.FrameLine + guide + " step " + number + " at " + Decimal(r.center.x) + " " + Decimal(r.center.y) + " size " +
                      Decimal(r.width) + " " + Decimal(r.height) + GuideHints.TextLine + Decimal(textY + origin.y);
        if (line != logged)
            GameFlow.Log(line);
        logged = line;
    }

    // The hint stands over the screens and below the popups, so that a
    // popup over the screen takes its taps; a control on a popup (the gear
    // detail's Close) has the hint come in front of that popup, where its
    // frame is seen and its blockers leave the player only that control,
    // and back down when the control is on a screen again.
    public const float PopupGap = 20f;

    void StandBefore(GuideHintSpot target)
    {
        Vector3 at = transform.localPosition;
        float z = GuideHints.HintZ;
        float spotZ = transform.parent.InverseTransformPoint(target.transform.position).z;
        if (spotZ - PopupGap < z)
            z = spotZ - PopupGap;
        if (Mathf.Abs(at.z - z) > 0.5f)
            transform.localPosition = new Vector3(at.x, at.y, z);
    }

    // The pointer's turn about the screen's normal, in degrees, that makes
    // its arrow (drawn pointing down) point along (dx, dy): down at a
    // control below it, up at one above, sideways at one beside it.
    public static float PointerTurn(float dx, float dy)
    {
        if (Mathf.Abs(dx) < 0.5f && Mathf.Abs(dy) < 0.5f)
            return 0f;
        return Mathf.Atan2(dx, -dy) * Mathf.Rad2Deg;
    }

    // The text box's height above the hint's origin: on the row of the
    // screen that covers the least of what is shown around it (controls,
    // texts and cards, each with a margin), never over the control or its
    // pointer, and of those rows the one nearest to the control, so the
    // text stays beside what it points at without hiding the rest.
    float PlaceText(Rect target, bool below, Vector3 origin, UITextWidget[] labels)
    {
        // The control with its pointer (above it, or below it near the top)
        // and a margin around both.
        float reach = FrameMargin + PointerGap + (pointer != null ? pointerSize.y : 0f) + TextMargin;
        Rect keepClear = Rect.MinMaxRect(target.xMin - TextMargin, target.yMin - (below ? reach : TextMargin), target.xMax + TextMargin,
                                         target.yMax + (below ? TextMargin : reach));
        float bestY;
        if (!BestRow(OtherControls(labels), origin, keepClear, target.center.y, out bestY))
            bestY = below ? target.yMin - TextGap - 40f : target.yMax + TextGap + 40f;
        return bestY - origin.y;
    }

    // The row of the text box (its centre's height in the hint's parent's
    // space) that covers the least of the controls, never over `keepClear`,
    // and of those the one nearest to the height `towards`; false when every
    // row meets `keepClear`.
    bool BestRow(List<Rect> controls, Vector3 origin, Rect keepClear, float towards, out float bestY)
    {
        Vector2 size = TextBoxSize();
        float half = size.y / 2f;
        float bestCover = float.MaxValue, bestDistance = float.MaxValue;
        bool found = false;
        bestY = 0f;
        for (float cy = ScreenTop - half; cy >= -ScreenTop + half; cy -= TextStep)
        {
            Rect box = new Rect(origin.x - size.x / 2f, cy - half, size.x, size.y);
            if (box.Overlaps(keepClear))
                continue;
            float cover = 0f;
            foreach (Rect c in controls)
                cover += Overlap(box, Grown(c, TextMargin));
            float distance = Mathf.Abs(cy - towards);
            if (!found || cover < bestCover - 0.5f || (cover < bestCover + 0.5f && distance < bestDistance))
            {
                found = true;
                bestY = cy;
                bestCover = cover;
                bestDistance = distance;
            }
        }
        return found;
    }

    // A hint step shows as soon as the step before it ends, often on the
    // screen before the one of its control (the dialog that sends the
    // player there), and a step whose screen marks no control shows its
    // text alone: the text then stands on the row that covers the least of
    // what the screens show, nearest to the middle, so that it hides none
    // of the controls the player taps on the way. The screens beneath
    // change as the player goes on: the row is looked for again every few
    // frames.
    public const int FreeTextFrames = 10;
    int freeTextAt = -FreeTextFrames;

    void PlaceFreeText()
    {
        if (textBox == null || (freeTextAt >= 0 && Time.frameCount - freeTextAt < FreeTextFrames))
            return;
        freeTextAt = Time.frameCount;
        Vector3 origin = transform.localPosition;
        float y;
        // Nothing to keep clear of but the screens' own controls and texts:
        // the box kept clear lies far off the screen.
        Rect nowhere = new Rect(-10f * ScreenWidth, -10f * ScreenTop, 0f, 0f);
        BestRow(OtherControls(Object.FindObjectsOfType<UITextWidget>()), origin, nowhere, 0f, out y);
        textBox.transform.localPosition = new Vector3(0f, y - origin.y, textBox.transform.localPosition.z);
        string line = GuideHints.FreeTextLine + guide + " step " + number + GuideHints.TextLine + Decimal(y);
        if (line != logged)
            GameFlow.Log(line);
        logged = line;
    }

    // Half the width of the target's caption (its first text) in the hint's
    // parent's space; none without a caption.
    float CaptionHalfWidth()
    {
        UITextWidget label = spot != null ? spot.GetComponentInChildren<UITextWidget>() : null;
        if (label == null || transform.parent == null)
            return 0f;
        Vector2 size = label.GetUnitSize();
        Vector3 a = transform.parent.InverseTransformPoint(label.transform.TransformPoint(new Vector3(-size.x / 2f, 0f, 0f)));
        Vector3 b = transform.parent.InverseTransformPoint(label.transform.TransformPoint(new Vector3(size.x / 2f, 0f, 0f)));
        return Mathf.Abs(b.x - a.x) / 2f;
    }

    // Where the captions of the other controls under the hint are drawn, in
    // the hint's parent's space: every active text of the target's screen
    // on a control (an object with a tap box) that holds a word or a
    // figure, but the target's own, and none of a panel the target stands
    // on (its tap box meets the target's).
    List<Rect> OtherCaptions(Rect target, UITextWidget[] labels)
    {
        List<Rect> rects = new List<Rect>();
        Transform space = transform.parent;
        // Only the target's own screen (below the root and its camera): a
        // screen left beneath it is hidden.
        Transform screen = spot != null ? spot.transform : null;
        while (screen != null && screen.parent != null && screen.parent.parent != null && screen.parent.parent.parent != null)
            screen = screen.parent;
        foreach (UITextWidget label in labels)
        {
            if (screen != null && label != null && !label.transform.IsChildOf(screen))
                continue;
            if (label == null || !label.gameObject.activeInHierarchy || !Words(label.Text) || label.transform.IsChildOf(transform))
                continue;
            if (spot != null && label.transform.IsChildOf(spot.transform))
                continue;
            BoxCollider box = null;
            for (Transform t = label.transform; t != null && box == null; t = t.parent)
            {
                BoxCollider c = t.GetComponent<BoxCollider>();
                if (c != null && c.enabled)
                    box = c;
            }
            if (box == null)
                continue;
            if (GuideHintSpot.BoxIn(box.transform, box.center, box.size, space).Overlaps(target))
                continue;
            rects.Add(LabelRect(label, space));
        }
        return rects;
    }

    // Where a label's text is drawn, in the local space of `space`.
    static Rect LabelRect(UITextWidget label, Transform space)
    {
        Vector2 size = label.GetUnitSize();
        return GuideHintSpot.BoxIn(label.transform, Vector3.zero, new Vector3(size.x, size.y, 0f), space);
    }

    // Whether a text holds a letter or a figure (a caption, not a mark).
    static bool Words(string text)
    {
        if (text != null)
            foreach (char c in text)
                if (char.IsLetterOrDigit(c))
                    return true;
        return false;
    }

    // The text box's panel: its first picture's size.
    Vector2 TextBoxSize()
    {
        if (textBox != null)
        {
            UIImageWidget panel = textBox.GetComponentInChildren<UIImageWidget>();
            if (panel != null)
                return new Vector2(panel.transform.localScale.x, panel.transform.localScale.y);
        }
        return new Vector2(480f, 76f);
    }

    // What the player sees of the controls around the hint, in the hint's
    // parent's space: every active box collider of a screen or popup shown
    // (the stack keeps the others far behind the camera, where they are
    // not drawn) but the hint's own blockers, the control itself and the
    // whole-screen shades and the cards that hold other controls; every
    // text shown; every card of a battle shown, which takes no taps while
    // it is the opponent's or on its way but is still in sight; and the
    // battle's portraits beside the turn, pictures without a tap box.
    List<Rect> OtherControls(UITextWidget[] labels)
    {
        List<Rect> rects = new List<Rect>();
        Transform space = transform.parent;
        foreach (BoxCollider c in Object.FindObjectsOfType<BoxCollider>())
        {
            if (c == null || !c.enabled || !c.gameObject.activeInHierarchy || c.transform.IsChildOf(transform))
                continue;
            if (spot != null && c.transform == spot.transform)
                continue;
            if (!Shown(c.transform, space) || Blocker(c.transform))
                continue;
            Rect r = GuideHintSpot.BoxIn(c.transform, c.center, c.size, space);
            if (r.width >= ScreenWidth - 1f && r.height >= 2f * ScreenTop - 1f)
                continue;
            rects.Add(r);
        }
        // A box that holds other controls is the card they stand on (a
        // popup's, swallowing the taps between its buttons): its bare parts
        // hide nothing.
        List<Rect> panels = new List<Rect>();
        foreach (Rect r in rects)
            foreach (Rect inner in rects)
                if (!Near(r, inner) && Holds(r, inner))
                {
                    panels.Add(r);
                    break;
                }
        rects.RemoveAll(r => panels.Contains(r));
        // The texts shown (captions, figures), which the text box would
        // hide as much as a control.
        foreach (UITextWidget label in labels)
        {
            if (label == null || !label.gameObject.activeInHierarchy || !Words(label.Text) || label.transform.IsChildOf(transform))
                continue;
            if (!Shown(label.transform, space) || Blocker(label.transform))
                continue;
            rects.Add(LabelRect(label, space));
        }
        foreach (FightCard card in Object.FindObjectsOfType<FightCard>())
        {
            if (card == null || !card.gameObject.activeInHierarchy || !Shown(card.transform, space))
                continue;
            if (spot != null && card.transform == spot.transform)
                continue;
            BoxCollider box = card.GetComponent<BoxCollider>();
            if (box != null && box.enabled)
                continue;
            if (box != null)
                rects.Add(GuideHintSpot.BoxIn(card.transform, box.center, box.size, space));
            else if (card.frameImage != null)
                rects.Add(GuideHintSpot.BoxIn(card.frameImage.transform, Vector3.zero, card.frameImage.transform.localScale, space));
        }
        // A portrait's size is its own scale: its box in its parent's space.
        foreach (Fighter fighter in Object.FindObjectsOfType<Fighter>())
        {
            Transform portrait = fighter != null && fighter.portrait != null ? fighter.portrait.transform : null;
            if (portrait == null || portrait.parent == null || !portrait.gameObject.activeInHierarchy || !Shown(portrait, space))
                continue;
            rects.Add(GuideHintSpot.BoxIn(portrait.parent, portrait.localPosition, portrait.localScale, space));
        }
        return rects;
    }

    // Whether a box is one of the invisible boxes of a guide panel's blocker
    // frame (a dialog's still closing as the hint opens), which no player
    // sees.
    static bool Blocker(Transform t)
    {
        for (; t != null; t = t.parent)
            if (t.GetComponent<InputBlockerFrame>() != null)
                return true;
        return false;
    }

    // Whether an object is drawn: a screen or popup the stack hides stands
    // at its hidden depth, far behind every shown one.
    public static bool Shown(Transform t, Transform space)
    {
        return space == null || space.InverseTransformPoint(t.position).z < ScreenStack.HiddenZ / 2f;
    }

    static float Overlap(Rect a, Rect b)
    {
        float w = Mathf.Min(a.xMax, b.xMax) - Mathf.Max(a.xMin, b.xMin);
        float h = Mathf.Min(a.yMax, b.yMax) - Mathf.Max(a.yMin, b.yMin);
        return w > 0f && h > 0f ? w * h : 0f;
    }

    static Rect Grown(Rect r, float by) { return Rect.MinMaxRect(r.xMin - by, r.yMin - by, r.xMax + by, r.yMax + by); }

    static bool Holds(Rect outer, Rect inner)
    {
        return inner.xMin >= outer.xMin - 0.5f && inner.xMax <= outer.xMax + 0.5f && inner.yMin >= outer.yMin - 0.5f &&
               inner.yMax <= outer.yMax + 0.5f;
    }

    static void SetY(Component c, float y)
    {
        if (c == null)
            return;
        Vector3 p = c.transform.localPosition;
        c.transform.localPosition = new Vector3(p.x, y, p.z);
    }

    static bool Near(Rect a, Rect b)
    {
        return Mathf.Abs(a.xMin - b.xMin) < 0.5f && Mathf.Abs(a.yMin - b.yMin) < 0.5f && Mathf.Abs(a.xMax - b.xMax) < 0.5f &&
               Mathf.Abs(a.yMax - b.yMax) < 0.5f;
    }

    static string Decimal(float v) { return Mathf.RoundToInt(v).ToString(CultureInfo.InvariantCulture); }
}

// The guide's hint steps on the screen: one hint panel at a time, opened
// over the screens (below popups, so that a popup over the screen still
// takes its taps, unless the step's control is on that popup) when a hint
// step shows and closed when it ends.
public static class GuideHints
{
    public const float HintZ = -400f;
    public const string FrameLine = "hint frame of ";
    public const string FreeTextLine = "hint without a control of ";
    public const string TextLine = " text at ";

    static GameObject shown;
    static GuideStep shownStep;

    public const string GearWaitLine = "hint waits for gear: ";

    // The marked controls of a guide's step anywhere in the scene, active or
    // not, shown or not: one whole-scene search.
    public static List<GuideHintSpot> Gather(string key, int number)
    {
        List<GuideHintSpot> spots = new List<GuideHintSpot>();
        foreach (Object found in Object.FindObjectsOfType(typeof(GuideHintSpot)))
        {
            GuideHintSpot spot = found as GuideHintSpot;
            if (spot != null && spot.Matches(key, number))
                spots.Add(spot);
        }
        return spots;
    }

    // Whether a step's route, by the controls it marks, needs gear.
    public static bool NeedsGear(List<GuideHintSpot> spots, string key)
    {
        if (spots != null)
            foreach (GuideHintSpot spot in spots)
                if (spot != null && spot.NeedsGear(key))
                    return true;
        return false;
    }

    // What the player sees of the screens: the top screen, the popup in
    // front, the notice and how many screens and popups there are; a change
    // of any of them has the hint gather its controls again.
    public struct ShownScreens
    {
        public int top, popup, notice, screens, popups;

        public bool Same(ShownScreens other)
        {
            return top == other.top && popup == other.popup && notice == other.notice && screens == other.screens && popups == other.popups;
        }
    }

    public static ShownScreens ScreensShown(ScreenStack stack)
    {
        ShownScreens shown = new ShownScreens();
        if (stack == null)
            return shown;
        GameObject popup = stack.popupQueue.Count > 0 ? stack.popupQueue.Peek() : null;
        shown.top = Id(stack.Top());
        shown.popup = Id(popup);
        shown.notice = Id(stack.noticeObject);
        shown.screens = stack.screens.Count;
        shown.popups = stack.popupQueue.Count;
        return shown;
    }

    static int Id(GameObject o) { return o != null ? o.GetInstanceID() : 0; }

    // The marked control of a guide's step among those up on the screen;
    // of several, the leftmost, then the lowest (the first stage, the
    // player's first hand card). A step's route marks a control on each of
    // its screens (home's menu, the menu's lineup, the lineup's gear): the
    // screens the stack keeps behind the one on top stay active, so a spot
    // on one of them, which the player can neither see nor tap, is passed.
    // Without the UI camera no control can be told shown, nor framed: none.
    public static GuideHintSpot FindSpot(string key, int number) { return Best(Gather(key, number), key, number); }

    public static GuideHintSpot Best(List<GuideHintSpot> spots, string key, int number)
    {
        ScreenStack stack = ScreenStack.Instance();
        Transform space = stack != null && stack.uiCamera != null ? stack.uiCamera.transform : null;
        if (space == null || spots == null)
            return null;
        GuideHintSpot best = null;
        Vector3 bestAt = Vector3.zero;
        foreach (GuideHintSpot spot in spots)
        {
            if (spot == null || !spot.gameObject.activeInHierarchy || !spot.Matches(key, number) || !GuideHintFrame.Shown(spot.transform, space) ||
                !spot.Ready(key))
                continue;
            Vector3 at = spot.transform.position;
            if (best != null && spot.rank < best.rank)
                continue;
            if (best == null || spot.rank > best.rank || at.x < bestAt.x - 0.01f || (Mathf.Abs(at.x - bestAt.x) <= 0.01f && at.y < bestAt.y))
            {
                best = spot;
                bestAt = at;
            }
        }
        return best;
    }

    public static void Show(GuideStep step, string text)
    {
        Hide(null);
        shownStep = step;
        ScreenStack stack = ScreenStack.Instance();
        AssetLoader.Instance().LoadAsync(ScreenStack.ScreenFolder + G.HintPath, prefab => {
            if (shownStep != step || !step.executed)
                return;
            Transform parent = stack.uiCamera != null ? stack.uiCamera.transform : null;
            GameObject made = prefab != null && parent != null ? Object.Instantiate(prefab) as GameObject : null;
            if (made == null)
            {
                GameFlow.Log("no guide hint panel for " + step.guide.key + " step " + step.number);
                return;
            }
            // Named by its path, as the stack names the screens it opens.
            made.name = ScreenStack.NameOf(G.HintPath);
            made.transform.parent = parent;
            made.transform.localScale = Vector3.one;
            made.transform.localPosition = new Vector3(0f, 0f, HintZ);
            made.transform.localEulerAngles = Vector3.zero;
            shown = made;
            GuideHintFrame frame = made.GetComponent<GuideHintFrame>();
            if (frame != null)
            {
                frame.guide = step.guide.key;
                frame.number = step.number;
                frame.Follow();
            }
            GuideStepPanel panel = made.GetComponent<GuideStepPanel>();
            if (panel != null)
            {
                GuideStepContent content = new GuideStepContent();
                content.textKey = text;
                panel.Show(content);
            }
        });
    }

    // Closes the hint of the step (any hint when none is given).
    public static void Hide(GuideStep step)
    {
        if (step != null && step != shownStep)
            return;
        shownStep = null;
        if (shown != null)
            Object.Destroy(shown);
        shown = null;
    }

    public static bool IsShown() { return shown != null; }

    // The hint panel shown now, none without one.
    public static GameObject Panel() { return shown; }
}
