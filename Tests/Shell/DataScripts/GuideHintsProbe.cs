using System;
using System.Collections;
using GameJson;
using KorvaEngine;
using R = ProtocolNames.Records;

// The gear guide's hint route in the running player: which marked control
// the hint points at as the player's gear and the lineup's gear slots
// change, and the hint of a route that needs gear while the player owns
// none. The controls are marked as the kit's screens mark them (a control
// on the way, which needs gear, and a lineup gear slot of a higher rank).
public class GuideHintsProbe : MonoBehaviour
{
    const string Key = "guide_gear";

    static void Line(string text) { Console.WriteLine("GuideHintsProbe: " + text); }

    static ItemStore Items(string json)
    {
        ItemStore store = new ItemStore();
        store.Load(JsonText.Parse("{\"" + ProtocolNames.Collections.StoreItems + "\": [" + json + "]}"));
        return store;
    }

    static string Gear(string id, string template)
    {
        return "{\"" + R.ItemId + "\": \"" + id + "\"" + (template != null ? ", \"" + R.TemplateId + "\": \"" + template + "\"" : "") + ", \"" +
               R.Level + "\": 1}";
    }

    static GuideHintSpot Spot(Transform parent, string name, float x, int rank, bool needsGear)
    {
        GameObject made = new GameObject(name);
        made.transform.parent = parent;
        made.transform.localPosition = new Vector3(x, 0f, 0f);
        made.transform.localScale = Vector3.one;
        BoxCollider box = made.AddComponent<BoxCollider>();
        box.size = new Vector3(100f, 60f, 1f);
        GuideHintSpot spot = made.AddComponent<GuideHintSpot>();
        spot.guide = Key + " guide_maze";
        spot.steps = "2";
        spot.rank = rank;
        spot.needsGear = needsGear ? Key + " guide_maze" : null;
        return spot;
    }

    static string Pointed()
    {
        GuideHintSpot spot = GuideHints.FindSpot(Key, 2);
        return spot != null ? spot.name : "none";
    }

    // The scene's UI root and camera, which the screen stack finds.
    void Awake()
    {
        ProbeUI.MakeRoot();
    }

    IEnumerator Start()
    {
        yield return null;
        ScreenStack stack = ScreenStack.Instance();
        UICamera ui = stack.uiCamera;
        if (ui == null)
        {
            Line("no UI camera");
            yield break;
        }
        GuideHintSpot menu = Spot(ui.transform, "Menu", -200f, 0, true);
        GuideHintSpot slotSpot = Spot(ui.transform, "Slot", 150f, 1, false);
        LineupGearSlot slot = slotSpot.gameObject.AddComponent<LineupGearSlot>();
        slot.locked = false;
        PlayerSession session = PlayerSession.Instance();

        // Owning gear is read where the lineup's slots read the session's
        // gear: its items, or the lineups' gear before the items came.
        session.lineups = new LineupStore();
        session.lineups.items = Items(Gear("g1", "31"));
        session.items = Items("");
        Line("no items, the lineups' gear: owns gear " + GuideHintSpot.OwnsGear() + " points at " + Pointed());
        session.items = null;
        Line("the lineups' gear before the items: owns gear " + GuideHintSpot.OwnsGear() + " points at " + Pointed());
        session.lineups = null;
        session.items = Items(Gear("g1", "31"));

        // A slot marked filled with gear the player's lists do not hold
        // draws no gear and takes no tap: the hint stays on the way to it.
        slot.filled = true;
        slot.gearId = "gone";
        Line("a slot filled with gear not owned: points at " + Pointed());
        slot.gearId = "g1";
        Line("a slot holding owned gear: points at " + Pointed());

        // Without the UI camera no control can be told shown or framed.
        stack.uiCamera = null;
        Line("without the UI camera: points at " + Pointed());
        stack.uiCamera = ui;

        // The hint's panel of a route that needs gear, for a player who owns
        // none: nothing of it shows (no text that asks for what cannot be
        // done) until gear comes.
        slot.filled = false;
        slot.gearId = null;
        session.items = Items("");
        GameObject panel = new GameObject("Hint");
        panel.transform.parent = ui.transform;
        panel.transform.localPosition = new Vector3(0f, 0f, -400f);
        panel.transform.localScale = Vector3.one;
        GameObject text = new GameObject("Text");
        text.transform.parent = panel.transform;
        text.transform.localPosition = Vector3.zero;
        GuideHintFrame frame = panel.AddComponent<GuideHintFrame>();
        frame.textBox = text;
        frame.guide = Key;
        frame.number = 2;
        frame.Follow();
        yield return null;
        Line("no gear: text shown " + text.activeSelf + " spot " + (frame.spot != null ? frame.spot.name : "none"));
        session.items = Items(Gear("g2", "32"));
        yield return null;
        Line("gear came: text shown " + text.activeSelf + " spot " + (frame.spot != null ? frame.spot.name : "none"));
        Destroy(panel);
        Destroy(menu.gameObject);
        Destroy(slotSpot.gameObject);

        // A mark without a tap box (a maze gate's picture, over the cell
        // that takes the tap) frames its own scale once.
        GameObject picture = new GameObject("Picture");
        picture.transform.parent = ui.transform;
        picture.transform.localPosition = new Vector3(36f, 200f, 0f);
        picture.transform.localScale = new Vector3(56f, 40f, 1f);
        Rect drawn = picture.AddComponent<GuideHintSpot>().RectIn(ui.transform);
        Line("a mark without a tap box frames " + drawn.width + " x " + drawn.height + " about " + drawn.center.x + " " + drawn.center.y);
        Destroy(picture);
        Line("done");
    }
}
