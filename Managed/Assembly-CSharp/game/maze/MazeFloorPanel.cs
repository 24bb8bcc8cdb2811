using System.Globalization;
using GameJson;
using KorvaEngine;
using M = ProtocolNames.Maze;

// The maze floor screen: asks the server for one floor of a maze, shows the
// floor number and the two counters (battles won, treasures found) and
// hands the floor's description to the maze board. The board calls back for
// the previous and next floor and for the counters. A description that does
// not fit the board is refused with a log line: the board and the counters
// keep the floor shown before, and the screen stays usable.
public class MazeFloorPanel : MonoBehaviour
{
    public Maze maze;
    public UIImageWidget floorImage;
    public UITextWidget floorLabel;
    public UITextWidget firstCountLabel;
    public UITextWidget secondCountLabel;
    public string mazeKey;
    public string mazeId;
    public JsonData floorData;
    public int floor;
    public int firstDone;
    public int firstTotal;
    public int secondDone;
    public int secondTotal;
    public bool movingForward = true;
    // The floor the board shows (0 before the first answer), the requests
    // sent and the answers refused.
    public int shownFloor;
    public int requests;
    public int refusals;
    // A floor request is on its way: the waiting overlay stays until its
    // answer.
    bool floorPending;

    internal string GetMazeKey() { return mazeKey; }
    public string GetMazeId() { return mazeId; }
    public int GetFloor() { return floor; }
    internal int GetFirstDone() { return firstDone; }
    internal void SetFirstDone(int value) { firstDone = value; }
    internal int GetFirstTotal() { return firstTotal; }
    internal int GetSecondDone() { return secondDone; }
    internal void SetSecondDone(int value) { secondDone = value; }
    internal int GetSecondTotal() { return secondTotal; }
    public bool IsFirstComplete() { return firstDone == firstTotal; }
    public bool IsSecondComplete() { return secondDone == secondTotal; }

    static string Decimal(int v) { return v.ToString(CultureInfo.InvariantCulture); }

    static string Pair(int a, int b) { return Decimal(a) + M.CountSeparator + Decimal(b); }

    static void Show(UITextWidget label, string text)
    {
        if (label != null)
            label.SetText(text);
    }

    public void RequestFloor(string key, int floorNumber)
    {
        MazeRecord record = MazeTable.Instance().Find(key);
        if (record == null)
        {
            Maze.Log(M.UnknownKeyLine + (key ?? "(none)"));
            return;
        }
        if (floorNumber < 1)
        {
            Maze.Log(M.RefusedFloorLine + "floor " + floorNumber + " is below 1");
            return;
        }
        mazeKey = key;
        mazeId = record.GetId();
        floor = floorNumber;
        if (floorImage != null)
            floorImage.SetImageName(M.FloorImagePrefix + mazeId + M.Joiner + Decimal(record.GetIndex() + 1));
        PlayerSession session = PlayerSession.Instance();
        if (session != null)
            session.cache[M.AreaCodeKey] = mazeId + M.Joiner + Decimal(record.GetNumber() + 1);
        ScreenStack.Instance().CloseTop(gameObject);
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.MazeId, mazeId);
        form.AddField(ProtocolNames.Fields.Floor, floor);
        requests += 1;
        floorPending = true;
        HttpRequester.Instance().Send(ProtocolNames.Paths.MazeFloor, form, OnFloorAnswer);
    }

    public void OpenFirstFloor() { RequestFloor(M.FirstMazeKey, 1); }

    public void OnScreenOpen(ScreenOptions options) { OnScreenShown(options); }
    // The waiting overlay goes up only for a floor on its way: a screen
    // opened with no floor to load (from the extras menu, before its first
    // floor is asked for) would wait behind it for an answer that never
    // comes, and its buttons could not be tapped.
    public void OnScreenShown(ScreenOptions options)
    {
        if (options != null && floorPending)
            options.animate = true;
    }

    public void OnFloorAnswer(Response response)
    {
        if (this == null)
            return;
        floorPending = false;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (response == null || !response.IsSuccess())
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        JsonData data = response.GetData();
        string reason = MazeDescription.Check(data, floor);
        if (reason != null)
        {
            // The floor the board shows stays, and so does its number.
            refusals += 1;
            Maze.Log(M.RefusedFloorLine + reason);
            floor = shownFloor;
            return;
        }
        floorData = data;
        shownFloor = floor;
        firstTotal = MazeDescription.Int(data.Find(M.FirstTotal));
        firstDone = firstTotal - MazeDescription.Int(data.Find(M.FirstRemaining));
        secondTotal = MazeDescription.Int(data.Find(M.SecondTotal));
        secondDone = secondTotal - MazeDescription.Int(data.Find(M.SecondRemaining));
        Show(floorLabel, Pair(floor, GetFloorCount()));
        Show(firstCountLabel, Pair(firstDone, firstTotal));
        Show(secondCountLabel, Pair(secondDone, secondTotal));
        if (maze != null)
            maze.Setup(this, data, movingForward);
        GameFlow.Instance().RunStep(16);
    }

    public int GetFloorCount() { return floorData != null ? MazeDescription.Int(floorData.Find(M.FloorCount)) : 0; }

    public void PreviousFloor()
    {
        if (floor <= 1)
            return;
        movingForward = false;
        RequestFloor(mazeKey, floor - 1);
    }

    public void NextFloor()
    {
        if (floor >= GetFloorCount())
            return;
        movingForward = true;
        RequestFloor(mazeKey, floor + 1);
    }

    public void AddFirstCount()
    {
        firstDone += 1;
        Show(firstCountLabel, Pair(firstDone, firstTotal));
    }

    public void AddSecondCount()
    {
        secondDone += 1;
        Show(secondCountLabel, Pair(secondDone, secondTotal));
    }

    public void Close() { ScreenStack.Instance().Back(gameObject); }

    void Start() { }
}
