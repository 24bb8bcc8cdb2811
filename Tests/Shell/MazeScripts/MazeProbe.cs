using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using static ProbeSteps;
using M = ProtocolNames.Maze;

// Opens the content kit's maze floor screen by its path and asks for the
// first floor of maze "m1" at the game-server peer; the test's scripted
// input then walks the floor: round a wall to the battle cell (fought at the
// peer, the result popup closed by a tap), on to the next-floor gate (a
// battle first) and up to floor 2. Each tap waits for the probe's line that
// it is ready for it; the probe logs ("MazeProbe <what>") what the board shows; then it asks for floor 3,
// whose description the peer sends short, and checks that the panel stays
// on floor 2 and that a last tap still walks. Screenshot: maze.png with the
// marker next to the wall.
public class MazeProbe : MonoBehaviour
{
    public string taps = "";
    public string points = "";
    public string suite = "road";

    ScriptedTaps tapList;
    MazeFloorPanel panel;

    static void Log(string line) { Console.WriteLine("MazeProbe " + line); }

    void Start()
    {
        // The test's input holds each tap until this probe's ready line.
        tapList = new ScriptedTaps(taps, points) { held = true };
        StartCoroutine(Road());
    }

    // Sleeps briefly while the probe awaits an answer; full speed otherwise.
    // The first request dialog shown in front logs what it sent: the
    // floor's cell requests go through it.
    void Update()
    {
        tapList.Pace();
        ScreenStack stack = ScreenStack.Instance();
        GameObject front = stack != null && stack.popupQueue.Count > 0 ? stack.popupQueue.Peek() : null;
        RequestDialog dialog = front != null ? front.GetComponent<RequestDialog>() : null;
        if (!dialogSeen && dialog != null && dialog.sentFields != "")
        {
            dialogSeen = true;
            Log("cell dialog " + front.name + " shown " + front.activeInHierarchy + " sent " + dialog.sentFields);
            Application.CaptureScreenshot("maze_cell_dialog.png");
        }
    }

    bool dialogSeen;

    static void LogRect(string what, Transform t)
    {
        Log("rect " + what + " " + ScreenRect(t));
    }

    // Waits until tap n's point takes a tap, logs whether the board was
    // ready before the tap came (the input holds the tap until that line),
    // then waits past the tap and for the condition.
    IEnumerator AfterTap(int n, Func<bool> done)
    {
        yield return StartCoroutine(tapList.Settle(n));
        Log("settled for tap " + n + " on " + HitAt(tapList.X(n), tapList.Y(n)) + " at frame " + Time.frameCount);
        Log("ready for tap " + n + " " + tapList.Reach(n));
        yield return StartCoroutine(tapList.Past(n));
        yield return StartCoroutine(Until(done));
        Log("tap " + n + " done at frame " + Time.frameCount);
        yield return null;
    }

    Maze Board() { return panel != null ? panel.maze : null; }

    string Cells()
    {
        Maze maze = Board();
        List<string> rows = new List<string>();
        for (int y = 0; y < MazeSearch.Rows; ++y)
        {
            List<string> row = new List<string>();
            for (int x = 0; x < MazeSearch.Columns; ++x)
                row.Add(maze.cells[x, y].ToString(CultureInfo.InvariantCulture));
            rows.Add(string.Join(" ", row.ToArray()));
        }
        return string.Join(" | ", rows.ToArray());
    }

    static string Label(UITextWidget w) { return w != null ? w.Text : "(none)"; }

    void LogBoard(string what)
    {
        Maze maze = Board();
        PlayerProfile profile = PlayerSession.Profile;
        Log(what + " floor " + panel.GetFloor() + " label " + Label(panel.floorLabel) + " first " + Label(panel.firstCountLabel) +
            " second " + Label(panel.secondCountLabel) + " at " + maze.current + " walking " + maze.walking + " battles " + maze.battles +
            " unlocked " + maze.specialUnlocked + " energy " + (profile != null ? profile.GetEnergy() : -1) + " coins " +
            (profile != null ? profile.GetCoins() : -1));
        Log(what + " cells " + Cells());
    }

    bool At(int x, int y)
    {
        Maze maze = Board();
        return maze != null && maze.ready && !maze.walking && maze.current == new Maze.Position(x, y);
    }

    bool ResultPopupUp()
    {
        ResultPopup popup = (ResultPopup)FindObjectOfType(typeof(ResultPopup));
        return popup != null;
    }

    static string ViewLine(MazeCellView v)
    {
        UIImageWidget p = v.cellImage;
        return "kind " + v.kind + " " + p.GetImageName() + " shown " + p.gameObject.activeSelf + " turned " + N(p.transform.localEulerAngles.y) +
               " overlay " + (v.overlay != null) + " size " + N(p.transform.localScale.x) + " depth " + p.GetDepth() +
               (v.overlay != null ? " overlay depth " + v.overlay.GetDepth() : "");
    }

    static MazeCellView Made(GameObject prefab) { return (Instantiate(prefab) as GameObject).GetComponent<MazeCellView>(); }

    // The cell views' kinds, rows and overlays, one view each.
    void Views(Maze maze)
    {
        MazeCellView up = Made(maze.gatePrefab);
        up.SetKind(-4, false, false);
        Log("view up " + ViewLine(up));
        MazeCellView hidden = Made(maze.gatePrefab);
        hidden.hostValue = 1;
        hidden.SetKind(4, false, true);
        Log("view hidden " + ViewLine(hidden));
        MazeCellView next = Made(maze.gatePrefab);
        next.SetKind(5, true, true);
        Log("view next open " + ViewLine(next));
        MazeCellView shut = Made(maze.gatePrefab);
        shut.SetKind(5, false, false);
        Log("view next shut " + ViewLine(shut));
        MazeCellView plain = Made(maze.fightPrefab);
        plain.SetKind(1, false, false);
        plain.SetKind(7, false, false);
        plain.SetRow(2);
        Log("view plain " + ViewLine(plain));
        MazeCellView corner = Made(maze.viewPrefab);
        corner.SetKind(-100, false, false);
        corner.SetKind(100, false, false);
        corner.SetRow(2);
        Log("view corner " + ViewLine(corner));
        MazeCellView mark = Made(maze.viewPrefab);
        mark.SetKind(0, false, false);
        mark.SetRow(2);
        Log("view marker " + ViewLine(mark));
        foreach (MazeCellView v in new[] { up, hidden, next, shut, plain, corner, mark })
            Destroy(v.gameObject);
    }

    static string Profile()
    {
        PlayerProfile p = PlayerSession.Profile;
        return "coins " + p.GetCoins() + " energy " + p.GetEnergy() + " exp " + p.Read(ProtocolNames.Cards.OwnedExp) + " count " +
               p.Read(M.BattleCount) + " limit " + p.Read(M.BattleLimit);
    }

    // Battle results read by the board without a walk: a won result with
    // reward cards, a pair and a drop (notices, the drop's coins added, the
    // grade-5 card in the featured-card screen), a lost one (its coins still
    // added) and none.
    IEnumerator BattleResults(Maze maze)
    {
        DataTable.Instance().Fill(JsonText.Parse(
            "[{\"key\": \"101\", \"name\": \"Flame Knight\", \"grade\": 5, \"type\": \"1\"}, {\"key\": \"102\", \"name\": \"Tide Mage\", \"grade\": 3, \"type\": \"3\"}]"));
        ScreenStack stack = ScreenStack.Instance();
        int popups = stack.popupQueue.Count;
        maze.OnMazeBattleFinished(true, JsonText.Parse(
            "{\"reward\": {\"coin\": 5, \"cards\": [\"101\", \"102\"], \"pair\": [\"3\", \"4\"]}, \"drop\": {\"flag\": 1, \"drop_coin\": 7, " +
            "\"drop_card\": \"102\"}, \"player\": {\"energy\": \"50\", \"exp\": \"300\", \"battle_count\": \"4\", \"battle_limit\": \"inf\"}}"));
        yield return StartCoroutine(Until(() => stack.popupQueue.Count >= popups + 5));
        Log("won result " + Profile() + " notices " + (stack.popupQueue.Count - popups) + " walking " + maze.walking);
        // The notices closed one by one; the last one's close announces.
        for (int i = 0; i < 5 && stack.popupQueue.Count > popups; ++i)
        {
            GameObject front = stack.popupQueue.Peek();
            PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
            if (panel != null)
                panel.OnBackKey(false);
            else
                stack.ClosePopup(front);
            yield return null;
        }
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > popups));
        // The featured-card screen, handed the card once open.
        GameObject announced = stack.popupQueue.Count > popups ? stack.popupQueue.Peek() : null;
        HighStarCardNotice notice = announced != null ? announced.GetComponent<HighStarCardNotice>() : null;
        yield return StartCoroutine(Until(() => notice == null || notice.cardPanel.cardId != null && notice.cardPanel.cardId != ""));
        Log("announced " + (stack.popupQueue.Count - popups) + " " + (announced != null ? announced.name : "none") + " card " +
            (notice != null ? notice.cardPanel.cardId + " [" + notice.cardPanel.cardNameLabel.Text + "]" : "none"));
        maze.OnMazeBattleFinished(false, JsonText.Parse("{\"reward\": {\"coin\": 3}, \"player\": {\"energy\": \"48\", \"battle_limit\": \"9\"}}"));
        Log("lost result " + Profile() + " walking " + maze.walking);
        maze.OnMazeBattleFinished(true, null);
        Log("no result " + Profile() + " walking " + maze.walking);
    }

    static void CloseFront(ScreenStack stack)
    {
        GameObject front = stack.popupQueue.Peek();
        PopupPanel panel = front != null ? front.GetComponentInChildren<PopupPanel>() : null;
        if (panel != null)
            panel.OnBackKey(false);
        else
            stack.ClosePopup(front);
    }

    // A cell answer with a notice, the text flag, a rare card and a higher
    // level: after the notice the text popup opens (its choice leaves the
    // floor screen), the card is announced and the player is asked for again.
    IEnumerator CellResult(Maze maze)
    {
        ScreenStack stack = ScreenStack.Instance();
        while (stack.popupQueue.Count > 0)
        {
            CloseFront(stack);
            yield return null;
        }
        Response answer = new Response();
        answer.SetRoot(JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\": 1, \"" + ProtocolNames.Members.Data + "\": {\"" + M.CellNotices +
                                      "\": [\"" + ProtocolNames.Popups.Notice3 + "_maze\"], \"" + M.ShowText + "\": 1, \"" + M.RareCard +
                                      "\": \"101\", \"" + ProtocolNames.Battle.PlayerMember + "\": {\"" + ProtocolNames.Player.Level + "\": \"13\"}}}"));
        int answers = maze.cellAnswers;
        maze.OnCellResult(answer.IsSuccess(), answer.GetData());
        yield return StartCoroutine(Until(() => stack.popupQueue.Count > 0));
        Log("cell result answers " + (maze.cellAnswers - answers) + " notices " + stack.popupQueue.Count);
        CloseFront(stack);
        LabelHolder text = null;
        yield return StartCoroutine(Until(() => {
            foreach (LabelHolder h in FindObjectsOfType(typeof(LabelHolder)))
                if (h != null && h.label != null && h.label.GetTextKey() == M.CellTextKey)
                    text = h;
            return text != null;
        }));
        Log("cell text " + (text != null ? text.label.GetTextKey() : "none") + " popups " + stack.popupQueue.Count);
        GameObject floorScreen = panel.gameObject;
        if (text != null)
            text.OnButton1();
        yield return StartCoroutine(Until(() => stack.Top() != floorScreen));
        Log("cell text closed floor screen on top " + (stack.Top() == floorScreen));
    }

    IEnumerator Road()
    {
        yield return StartCoroutine(Until(() => TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) != null));
        Log("screen " + Screen.width + "x" + Screen.height);
        PlayerSession.Instance().player = new PlayerData(JsonText.Parse(
            "{\"id\": \"1001\", \"name\": \"Ann\", \"level\": 12, \"" + ProtocolNames.Screens.Energy + "\": 100, \"" + ProtocolNames.Screens.Coins +
            "\": 0}"));
        ScreenStack.Instance().OpenWithCallback(M.FloorScreenPath, screen => {
            panel = screen != null ? screen.GetComponent<MazeFloorPanel>() : null;
            if (panel != null)
                panel.RequestFloor(M.FirstMazeKey, 1);
        });
        yield return StartCoroutine(Until(() => Board() != null && Board().ready && panel.shownFloor == 1));
        Maze maze = Board();
        if (maze == null || !maze.ready)
        {
            Log("no board");
            yield break;
        }
        yield return null;
        Log("floor 1 at frame " + Time.frameCount);
        LogBoard("floor 1");
        Log("image " + panel.floorImage.GetImageName() + " area " + PlayerSession.Instance().cache[M.AreaCodeKey]);
        foreach (int[] c in new[] { new[] { 1, 1 }, new[] { 2, 1 }, new[] { 3, 1 }, new[] { 2, 0 }, new[] { 3, 0 }, new[] { 4, 0 } })
        {
            Vector3 p = ScreenPoint(maze.cellAnchors[c[0], c[1]].transform);
            Log("point " + c[0] + "," + c[1] + " " + N(p.x) + " " + N(p.y));
        }
        Log("anchor " + maze.cellAnchors[3, 2].name + " picture " + maze.cellAnchors[3, 2].GetComponentInChildren<UIImageWidget>().GetImageName());
        Log("marker " + maze.marker.name + " depth " + maze.marker.cellImage.GetDepth() + " kind " + maze.marker.kind);
        MazeCellView start = maze.cellViews[1, 0];
        Log("start view " + (start != null ? start.kind + " depth " + start.cellImage.GetDepth() + " overlay " + (start.overlay != null) : "none"));

        // Taps that walk nowhere: a covered cell, a corner, a cell off the
        // board; the previous floor of floor 1 is no floor.
        int sent = panel.requests;
        foreach (Maze.Position p in new[] { new Maze.Position(5, 2), new Maze.Position(0, 0), new Maze.Position(8, 0) })
            maze.OnCellTapped(p);
        panel.PreviousFloor();
        Log("no walk " + maze.walking + " path " + maze.path.Count + " at " + maze.current + " requests " + (panel.requests - sent));
        SortedDictionary<string, int> pictures = new SortedDictionary<string, int>();
        foreach (GameObject a in maze.cellAnchors)
            pictures[a.GetComponentInChildren<UIImageWidget>().GetImageName()] = 1;
        Log("pictures " + string.Join(" ", new List<string>(pictures.Keys).ToArray()));

        // Tap 0 to 3: down, right, right (the battle cell shows), back up to
        // the cell beside the wall.
        yield return StartCoroutine(AfterTap(0, () => At(1, 1)));
        yield return StartCoroutine(AfterTap(1, () => At(2, 1)));
        yield return StartCoroutine(AfterTap(2, () => At(3, 1)));
        MazeCellView fight = maze.cellViews[3, 0];
        Log("fight view " + (fight != null ? fight.kind + " " + fight.cellImage.GetImageName() + " depth " + fight.cellImage.GetDepth() +
                                              " overlay " + fight.overlay.GetDepth() : "none"));
        yield return StartCoroutine(AfterTap(3, () => At(2, 0)));
        GameObject wall = maze.hWallObjects[2, 0];
        UIWidget bar = (UIWidget)wall.GetComponent<ObjectToggle>().target;
        UIWidget otherBar = (UIWidget)maze.vWallObjects[5, 1].GetComponent<ObjectToggle>().target;
        Log("wall " + wall.name + " active " + wall.activeSelf + " bar " + bar.gameObject.activeSelf + " depth " + bar.GetDepth() +
            " other wall " + maze.hWallObjects[4, 1].activeSelf + " layer 2 depth " + otherBar.GetDepth());
        LogBoard("beside wall");
        LogRect("marker", maze.marker.cellImage.transform);
        LogRect("fight", maze.cellViews[3, 0].cellImage.transform);
        LogRect("cover", maze.cellViews[5, 2] != null ? maze.cellViews[5, 2].cellImage.transform : null);
        LogRect("wall", bar.transform);
        LogRect("floor", maze.cellAnchors[2, 1].GetComponentInChildren<UIImageWidget>().transform);
        Application.CaptureScreenshot("maze.png");
        yield return null;

        // Tap 4: the battle cell, round the wall; the walk stops beside it for
        // the battle. Tap 5 closes the result popup; the walk goes on into it.
        yield return StartCoroutine(AfterTap(4, () => ResultPopupUp()));
        Log("battle opened at " + maze.current + " walking " + maze.walking + " battles " + maze.battles + " top " +
            (maze.path.Count > 0 ? maze.path.Peek().ToString() : "none"));
        yield return StartCoroutine(AfterTap(5, () => At(3, 0)));
        LogBoard("after battle");
        Log("fight view gone " + (maze.cellViews[3, 0] == null) + " gate view " + (maze.cellViews[4, 0] != null ? maze.cellViews[4, 0].kind + " " +
                                                                                        maze.cellViews[4, 0].cellImage.GetImageName() : "none"));

        // Tap 6: the next-floor gate, a battle first (tap 7 closes its
        // popup); the walk then goes up to floor 2.
        yield return StartCoroutine(AfterTap(6, () => ResultPopupUp()));
        Log("gate battle at " + maze.current + " battles " + maze.battles);
        yield return StartCoroutine(AfterTap(7, () => panel.shownFloor == 2 && Board().ready));
        yield return StartCoroutine(Until(() => At(6, 3)));
        LogBoard("floor 2");
        MazeCellView gate = maze.cellViews[6, 3];
        Vector3 gp = ScreenPoint(gate.transform), ap = ScreenPoint(maze.cellAnchors[6, 3].transform);
        Log("floor 2 start view " + ViewLine(gate) + " at " + N(gp.x) + " " + N(gp.y) + " anchor " + N(ap.x) + " " + N(ap.y));

        // Floor 3's description is short: refused, the panel stays on floor 2.
        int before = panel.refusals;
        panel.RequestFloor(M.FirstMazeKey, 3);
        yield return StartCoroutine(Until(() => panel.refusals > before));
        yield return null;
        Log("refused floor " + panel.GetFloor() + " shown " + panel.shownFloor + " label " + Label(panel.floorLabel) + " ready " + maze.ready +
            " blocker " + ScreenStack.Instance().IsTransitionRunning());
        // A key the table lacks sends nothing.
        int requests = panel.requests;
        panel.RequestFloor("zz", 1);
        Log("unknown key requests " + (panel.requests - requests));

        // Tap 8 still walks on floor 2; the cells it revealed are answered
        // before the answers below are given to the board by hand.
        yield return StartCoroutine(AfterTap(8, () => At(5, 3) && !maze.cellRequestRunning && maze.openQueueOfCells.Count == 0));
        LogBoard("usable");
        Log("cell answers " + maze.cellAnswers);
        Views(maze);
        yield return StartCoroutine(BattleResults(maze));
        yield return StartCoroutine(CellResult(maze));
        Log("done");
        Application.Quit();
    }
}
