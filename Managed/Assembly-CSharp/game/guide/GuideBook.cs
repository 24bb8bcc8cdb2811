using GameJson;
using G = ProtocolNames.Guides;

// One step of the guide table in short form: its progress number, its start
// and end triggers, its kind and its report id (-1 none). Kinds: 'D' the
// guide dialog with the player's name and text B, 'C' the guide dialog with
// text C and the dialog flag, 'F' the flag screen's dialog, 'H' a hint on the
// target, 'N' the guide's oldest note on the target, 'X' a row of notices;
// a trailing 'S' also saves the step's progress.
public struct GuideStepRow
{
    public int number;
    public int start;
    public int end;
    public string kind;
    public int report;

    public GuideStepRow(int number, int start, int end, string kind, int report = -1)
    {
        this.number = number;
        this.start = start;
        this.end = end;
        this.kind = kind;
        this.report = report;
    }

    public GuideStep Make(Guide guide)
    {
        GuideStep step = new GuideStep(guide);
        step.number = number;
        step.startTrigger = start;
        step.endTrigger = end;
        step.reportId = report;
        step.saveProgress = kind.EndsWith("S");
        GameFlow flow = guide.flow;
        switch (kind[0])
        {
            case 'D':
                step.dialogPath = G.DialogPath;
                step.text1 = GuidePlayer.Name();
                step.text3 = flow.textB;
                break;
            case 'C':
                step.dialogPath = G.DialogPath;
                step.text3 = flow.textC;
                step.dialogFlag = true;
                break;
            case 'F':
                step.dialogPath = G.FlagDialogPath;
                step.text3 = flow.textC;
                break;
            case 'H':
                step.hint = G.HintText;
                step.notifyTarget = true;
                break;
            case 'N':
                step.showNote = true;
                step.notifyTarget = true;
                break;
            case 'X':
                step.data = JsonText.Parse(G.NoticeData);
                break;
        }
        // A dialog step with a text of its own in the table says what to do
        // there in place of the flow's common texts.
        string own = step.dialogPath != null ? OwnText(guide.key, number) : null;
        if (own != null)
            step.text3 = own;
        return step;
    }

    // A step's own text key, none when the table has no text under it.
    public static string OwnKey(string key, int number)
    {
        string own = G.StepTextPrefix + key + "." + number.ToString(System.Globalization.CultureInfo.InvariantCulture);
        TextEntries table = TextTable.Instance();
        return table != null && !string.IsNullOrEmpty(table.Lookup(own)) ? own : null;
    }

    public static string OwnText(string key, int number)
    {
        TextEntries table = TextTable.Instance();
        string text = table != null ? table.Lookup(G.StepTextPrefix + key + "." + number.ToString(System.Globalization.CultureInfo.InvariantCulture)) : null;
        return string.IsNullOrEmpty(text) ? null : text;
    }

    // The title a guide's dialogs show, none when the table has none.
    public static string Title(string key)
    {
        TextEntries table = TextTable.Instance();
        string text = table != null ? table.Lookup(G.StepTextPrefix + key + G.TitleSuffix) : null;
        return string.IsNullOrEmpty(text) ? null : text;
    }
}

// A guide of the table: its key, the progress below which it is built, its
// start conditions, its last numbers and its steps.
public class GuideDefinition
{
    public string key;
    public int buildLimit;
    public string prerequisite;
    public int minLevel;
    public int[] triggers;
    public string startPath;
    public int finalStep;
    public int completion;
    public GuideStepRow[] steps;
}

// The game's ten guides (109 steps).
public static class GuideBook
{
    static GuideStepRow R(int number, int start, int end, string kind, int report = -1)
    {
        return new GuideStepRow(number, start, end, kind, report);
    }

    static GuideDefinition Guide(string key, int buildLimit, string prerequisite, int minLevel, int[] triggers,
                                 string startPath, int finalStep, int completion, params GuideStepRow[] steps)
    {
        GuideDefinition d = new GuideDefinition();
        d.key = key;
        d.buildLimit = buildLimit;
        d.prerequisite = prerequisite;
        d.minLevel = minLevel;
        d.triggers = triggers;
        d.startPath = startPath;
        d.finalStep = finalStep;
        d.completion = completion;
        d.steps = steps;
        return d;
    }

    public static readonly GuideDefinition[] Guides = {
        // The first guide, in the order a new player meets its moments: two
        // dialogs on home, hints to the campaign's map, a stage and its
        // battle; in the battle a dialog on the first own card, hints to
        // press a card and to let it go (which plays it), a dialog once it is
        // in play, a hint to confirm; in the move's replay dialogs on the
        // opponent's attack, on a blow and on the guide's own cards, the last
        // ending on the card choice; a hint to the Auto button and the
        // closing dialogs. A step that waits for a tap is a hint (its start
        // takes the input blocker down); one that starts on the player's own
        // action follows the hint that ended on it, in the same run.
        Guide(G.Key1, 20, null, 1, new[] { 2 }, G.StartPath1, 21, 21,
              R(1, 2, 1, "D"), R(2, 0, 1, "C"), R(3, 0, 3, "H", 4), R(4, 0, 4, "H"), R(5, 0, 5, "H", 5),
              R(6, 21, 1, "D"), R(7, 0, 22, "H"), R(8, 22, 30, "H", 6), R(9, 23, 1, "D"), R(10, 0, 31, "H"),
              R(11, 24, 1, "C", 7), R(12, 25, 1, "D"), R(13, 0, 1, "C"), R(14, 26, 1, "D"), R(15, 0, 22, "C"),
              R(16, 0, 1, "D"), R(17, 0, 32, "H"), R(18, 0, 1, "D"), R(19, 0, 0, "H"), R(20, 0, 1, "C")),
        // The cards guide: a dialog on the collection, a hint to the rune
        // pick, whose runes bring the dialog that sends the player to the
        // lineup, a hint to the lineup's cards (the collection), a dialog
        // and a hint to a card's menu (the guide's saving step), a dialog on
        // strengthening, the strengthen's result, a hint to the card
        // picker and the closing flag dialog. A step after a dialog or after
        // a hint's end starts at once (trigger 0): a finished step puts the
        // input blocker up until the next step runs, so a step that waited
        // for a screen the player has yet to open would leave the player
        // unable to tap the way there.
        Guide(G.Key2, 16, G.Key1, 1, new[] { 2, 3 }, G.StartPath2, 16, 17,
              R(1, 0, 1, "D"), R(2, 0, 6, "H", 8), R(3, 0, 1, "C", 9), R(5, 0, 8, "H"), R(6, 0, 1, "D", 10),
              R(8, 0, 9, "HS"), R(10, 0, 1, "C", 11), R(12, 0, 11, "N"), R(14, 0, 1, "D", 12), R(15, 0, 12, "H"),
              R(16, 0, 1, "F")),
        // The battle guide, on the screens a player strengthens a lineup
        // on: a dialog on home, a hint along home's Main menu (the menu
        // marks no control for it, so its Log out stays free) and the
        // lineup's Gear, which shows the collection's gear;
        // a dialog, the guide's notices and a dialog there, a hint to a
        // filled gear slot, whose tap opens the gear's detail; a dialog over
        // the detail, a hint to its Close, a dialog (the guide's saving
        // step) and one more over the collection, a hint to its Save, which
        // brings the lineup screen back with the saved lineup's answer; a
        // dialog there, a hint to the lineup's Back, two dialogs on the
        // menu, a hint to the menu's Lineup, whose lineups' answer ends it,
        // and the closing dialogs on the lineup screen (the last saves the
        // completion). As in the gear guide, every step starts as the one
        // before it ends and ends on what the player does on the screen
        // that step left up.
        Guide(G.Key3, 17, null, 7, new[] { 19, 2 }, G.StartPath1, 18, 17,
              R(1, 0, 1, "D"), R(2, 0, 13, "H"), R(3, 0, 1, "C"), R(4, 0, 1, "X"), R(5, 0, 1, "D"),
              R(6, 0, 35, "H"), R(7, 0, 1, "C"), R(8, 0, 41, "H"), R(9, 0, 1, "DS"), R(10, 0, 1, "C"),
              R(11, 0, 7, "H"), R(12, 0, 1, "D"), R(13, 0, 34, "H"), R(14, 0, 1, "C"), R(15, 0, 1, "D"),
              R(16, 0, 7, "H"), R(17, 0, 1, "C"), R(18, 0, 1, "D")),
        // The gear guide, on the screens a player fills a gear slot on: a
        // dialog on home, a hint along home's Main menu, the menu's Lineup,
        // the lineup's Gear and a gear of the list to the slot that gear
        // fills, whose tap opens the gear's detail; two dialogs over the
        // detail, a hint to its Close (the guide's saving step), a dialog
        // and a hint to the collection's Save, which brings the lineup
        // screen back with the saved lineup's answer; two dialogs there (the
        // second saves the completion), a hint to the lineup's Back and the
        // closing dialogs on the menu. Every step after a dialog or a hint's
        // end starts at once: each ends on what the player does on the
        // screen the step before left up, so none waits for a moment that
        // comes from a screen the player is not on.
        Guide(G.Key4, 9, null, 6, new[] { 19, 2 }, G.StartPath1, 9, 15,
              R(1, 0, 1, "D"), R(2, 0, 35, "H"), R(3, 0, 1, "C"), R(4, 0, 1, "D"), R(5, 0, 41, "HS"),
              R(6, 0, 1, "C"), R(7, 0, 7, "H"), R(8, 0, 1, "D"), R(9, 0, 1, "C"), R(10, 0, 34, "H"),
              R(11, 0, 1, "C"), R(12, 0, 1, "D"), R(13, 0, 1, "C"), R(14, 0, 1, "D"), R(15, 0, 1, "C")),
        // The territory guide walks the battle guide's screens with the
        // territory's words: a hint along home's Main menu, the menu's
        // Lineup and the lineup's Gear to the collection's gear, its third
        // step (which never saves), a hint to a filled gear slot, two
        // dialogs over the gear's detail, a hint to its Close, three dialogs
        // over the collection, a hint to its Save, three dialogs on the
        // lineup screen the saved lineup brings, a hint to its Back, two
        // dialogs on the menu, a hint to the menu's Lineup and the closing
        // dialog on the lineup screen. Each step starts as the one before it
        // ends and ends on what the player does on the screen left up.
        Guide(G.Key5, 16, null, 21, new[] { 19, 2 }, G.StartPath1, 19, 19,
              R(1, 0, 1, "D"), R(2, 0, 13, "H"), R(3, 0, 1, "CS"), R(4, 0, 35, "H"), R(5, 0, 1, "D"),
              R(6, 0, 1, "C"), R(7, 0, 41, "H"), R(8, 0, 1, "D"), R(9, 0, 1, "C"), R(10, 0, 1, "D"),
              R(11, 0, 7, "H"), R(12, 0, 1, "C"), R(13, 0, 1, "D"), R(14, 0, 1, "C"), R(15, 0, 34, "H"),
              R(16, 0, 1, "D"), R(17, 0, 1, "C"), R(18, 0, 7, "H"), R(19, 0, 1, "D")),
        // The territory's second guide starts on the reward collect
        // screen as a reward row of the first kind shows: a dialog there, a
        // hint to the screen's Collect (marked), whose detail of what was
        // gathered the closing dialogs stand over. Each step starts as the
        // one before it ends.
        Guide(G.Key6, 5, G.Key5, 21, new[] { 40 }, null, 5, 5,
              R(2, 0, 1, "D"), R(3, 0, 37, "H"), R(4, 0, 1, "C"), R(5, 0, 1, "D")),
        // The friends guide starts on the first record or a special stage
        // of the campaign's map, screens that send no moment a hint could
        // end on (nor do the friends' own screens send any): its steps are
        // dialogs, each starting as the one before it closes, over the
        // screen the guide met the player on.
        Guide(G.Key7, 7, G.Key2, 1, new[] { 27 }, null, 7, 7,
              R(2, 0, 1, "D"), R(3, 0, 1, "C"), R(4, 0, 1, "D"), R(5, 0, 1, "C"), R(6, 0, 1, "D"), R(7, 0, 1, "C")),
        // The mail guide starts on a maze floor as its next-floor gate is
        // found: a dialog, a hint to that gate (marked), which the marker
        // walks to and whose next floor ends it, and the closing dialog on
        // that floor.
        Guide(G.Key8, 3, G.Key7, 1, new[] { 28 }, null, 3, 3,
              R(1, 0, 1, "D"), R(2, 0, 16, "H"), R(3, 0, 1, "C")),
        // The maze guide walks the gear guide's route and moments (its
        // steps 2, 5 and 7 end as the gear guide's do, on the same marked
        // controls), with the maze's notices after the gear slot's tap.
        Guide(G.Key9, 9, null, 11, new[] { 19, 2 }, G.StartPath1, 9, 9,
              R(1, 0, 1, "D"), R(2, 0, 35, "H"), R(3, 0, 1, "X"), R(4, 0, 1, "C"), R(5, 0, 41, "H"),
              R(6, 0, 1, "D"), R(7, 0, 7, "N"), R(8, 0, 1, "C"), R(9, 0, 1, "D")),
        // The group guide starts on the collection's Save of a lineup over
        // its cost limit, whose saved answer brings the lineup screen back:
        // a dialog, a hint to that screen's Back (marked, as the lineup
        // list's), and the closing dialogs on the screen it goes back to.
        Guide(G.Key10, 4, G.Key2, 1, new[] { 29 }, null, 4, 4,
              R(1, 0, 1, "D"), R(2, 0, 34, "H"), R(3, 0, 1, "C"), R(4, 0, 1, "D")),
    };
}
