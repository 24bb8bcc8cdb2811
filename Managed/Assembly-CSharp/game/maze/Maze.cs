using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using M = ProtocolNames.Maze;

// The board of one maze floor: 8 x 4 cells with walls between some
// neighbours, covered until the player's marker stands next to them. A tap
// on a revealed cell walks the marker there along the shortest path through
// revealed plain cells; the walk stops for a battle on a battle cell (and on
// the next-floor gate until it is unlocked) and at either gate, where the
// floor panel changes the floor. Every newly revealed cell is reported to
// the server (the cell request), one after another.
public partial class Maze : MonoBehaviour
{
    public UIChildLayout boardGrid;
    public UIChildLayout hWallParent;
    public UIChildLayout vWallParent;
    public Transform revealedParent;
    public MazeFloorPanel host;
    public GameObject anchorPrefab;
    public GameObject coverPrefab;
    public GameObject gatePrefab;
    public GameObject viewPrefab;
    public GameObject fightPrefab;
    public MazeCellView marker;
    public GameObject[,] cellAnchors = new GameObject[MazeSearch.Columns, MazeSearch.Rows];
    public MazeCellView[,] cellViews = new MazeCellView[MazeSearch.Columns, MazeSearch.Rows];
    public GameObject[,] hWallObjects = new GameObject[MazeSearch.Columns - 1, MazeSearch.Rows];
    public GameObject[,] vWallObjects = new GameObject[MazeSearch.Columns, MazeSearch.Rows - 1];
    // The cells, walls, marker cell, path and search collections.
    public MazeSearch board = new MazeSearch();
    public bool specialUnlocked;
    public bool walking;
    public bool ready;
    public int pendingParts;
    // Revealed cells waiting for their cell request, and whether one runs.
    public Queue<Position> openQueueOfCells = new Queue<Position>();
    public bool cellRequestRunning;
    // A battle cell the walk reached while cell requests were still
    // waiting: its battle starts once the server knows every revealed cell.
    public bool battleWaiting;
    // The battles fought on this floor and its cell requests answered.
    public int battles;
    public int cellAnswers;

    public int[,] cells { get { return board.cells; } }
    public bool[,] hWalls { get { return board.hWalls; } }
    public bool[,] vWalls { get { return board.vWalls; } }
    public Position current { get { return board.current; } }
    public Stack<Position> path { get { return board.path; } }

    public static void Log(string text)
    {
        Debug.Log(text);
        DebugConsole.Log(text);
    }

    // --- set-up ---------------------------------------------------------------

    // Builds the board of a checked description (the panel checks it
    // first); a description that does not fit the board is refused here too
    // and the board stays as it was.
    public void Setup(MazeFloorPanel floorHost, JsonData maze, bool startAtGate)
    {
        string refusal = MazeDescription.Check(maze, floorHost != null ? floorHost.GetFloor() : 1);
        if (refusal != null)
        {
            Log(M.RefusedBoardLine + refusal);
            return;
        }
        ready = false;
        walking = false;
        host = floorHost;
        board.path.Clear();
        board.NewCollections();
        openQueueOfCells.Clear();
        battleWaiting = false;
        battles = 0;
        cellAnswers = 0;
        specialUnlocked = MazeDescription.IsTrue(maze.Find(M.Unlocked));
        JsonData h = maze.Find(M.HWalls), v = maze.Find(M.VWalls);
        for (int y = 0; y < MazeSearch.Rows; ++y)
            for (int x = 0; x < MazeSearch.Columns - 1; ++x)
                board.hWalls[x, y] = MazeDescription.Int(h.ItemAt(x + 7 * y)) == 1;
        for (int x = 0; x < MazeSearch.Columns; ++x)
            for (int y = 0; y < MazeSearch.Rows - 1; ++y)
                board.vWalls[x, y] = MazeDescription.Int(v.ItemAt(y + 3 * x)) == 1;
        pendingParts = 3;
        AssetLoader loader = AssetLoader.Instance();
        loader.LoadAsync(M.AnchorPrefab, anchor => {
            anchorPrefab = anchor as GameObject;
            loader.LoadAsync(M.CoverPrefab, cover => {
                coverPrefab = cover as GameObject;
                loader.LoadAsync(M.GatePrefab, gate => {
                    gatePrefab = gate as GameObject;
                    loader.LoadAsync(M.ViewPrefab, view => {
                        viewPrefab = view as GameObject;
                        loader.LoadAsync(M.FightPrefab, fight => {
                            fightPrefab = fight as GameObject;
                            if (this == null)
                                return;
                            BuildBoard(maze, startAtGate);
                            OnPartLoaded();
                        });
                    });
                });
            });
        });
        if (hWallParent != null)
            hWallParent.transform.DetachChildren();
        loader.LoadAsync(M.HWallPrefab, wall => {
            if (this == null)
                return;
            BuildWalls(wall as GameObject, true);
            OnPartLoaded();
        });
        if (vWallParent != null)
            vWallParent.transform.DetachChildren();
        loader.LoadAsync(M.VWallPrefab, wall => {
            if (this == null)
                return;
            BuildWalls(wall as GameObject, false);
            OnPartLoaded();
        });
    }

    bool CountersComplete() { return host != null && host.IsFirstComplete() && host.IsSecondComplete(); }

    static GameObject Place(GameObject prefab, Transform parent, string name)
    {
        if (prefab == null)
            return null;
        GameObject made = KorvaEngine.Object.Instantiate(prefab) as GameObject;
        if (made == null)
            return null;
        Transform t = made.transform;
        t.parent = parent;
        t.localPosition = Vector3.zero;
        t.localScale = Vector3.one;
        made.name = name;
        return made;
    }

    static void DestroyObject(Component c)
    {
        if (c != null)
            KorvaEngine.Object.Destroy(c.gameObject);
    }

    void BuildBoard(JsonData maze, bool startAtGate)
    {
        if (boardGrid == null || anchorPrefab == null)
        {
            Log(M.NoBoardLine);
            return;
        }
        Transform grid = boardGrid.transform;
        grid.DetachChildren();
        JsonData list = maze.Find(M.Cells);
        for (int y = 0; y < MazeSearch.Rows; ++y)
            for (int x = 0; x < MazeSearch.Columns; ++x)
            {
                if (cellAnchors[x, y] != null)
                    KorvaEngine.Object.Destroy(cellAnchors[x, y]);
                GameObject anchor = Place(anchorPrefab, grid, M.AnchorPrefix + y.ToString(CultureInfo.InvariantCulture) +
                                                              x.ToString(CultureInfo.InvariantCulture));
                cellAnchors[x, y] = anchor;
                // Laid out after every anchor, so that a cell revealed in this
                // loop (the start cell) takes its anchor's place.
                boardGrid.ArrangeChildren();
                Position pos = new Position(x, y);
                MazeCellButton button = anchor != null ? anchor.GetComponent<MazeCellButton>() : null;
                if (button != null)
                    button.Init(this, pos);
                // The anchor's picture (on the anchor or its child).
                UIImageWidget image = anchor != null ? anchor.GetComponentInChildren<UIImageWidget>() : null;
                if (image != null)
                {
                    image.SetImageName(M.CellImagePrefix + KorvaEngine.Random.Range(1, 8).ToString(CultureInfo.InvariantCulture));
                    image.SetDepth(0);
                }
                int kind = MazeDescription.Int(list.ItemAt(x + 8 * y));
                if ((x == 0 && y == 0) || (x == 7 && y == 3))
                    kind = MazeSearch.CornerKind;
                board.cells[x, y] = kind;
                if ((startAtGate && kind == 4) || (!startAtGate && kind == 5))
                {
                    RevealCell(pos);
                    board.current = pos;
                }
                else if (specialUnlocked && CountersComplete())
                    RevealCell(pos);
                else
                {
                    DestroyObject(cellViews[x, y]);
                    GameObject cover = Place(coverPrefab, anchor != null ? anchor.transform : grid, M.CoverName);
                    cellViews[x, y] = cover != null ? cover.GetComponent<MazeCellView>() : null;
                }
            }
        boardGrid.ArrangeChildren();
    }

    void BuildWalls(GameObject prefab, bool horizontal)
    {
        UIChildLayout parent = horizontal ? hWallParent : vWallParent;
        if (parent == null || prefab == null)
        {
            Log(M.NoWallsLine);
            return;
        }
        GameObject[,] objects = horizontal ? hWallObjects : vWallObjects;
        bool[,] flags = horizontal ? board.hWalls : board.vWalls;
        bool allShown = specialUnlocked && CountersComplete();
        for (int i = 0; i < objects.GetLength(0); ++i)
            for (int j = 0; j < objects.GetLength(1); ++j)
            {
                if (objects[i, j] != null)
                    KorvaEngine.Object.Destroy(objects[i, j]);
                GameObject wall = Place(prefab, parent.transform, (horizontal ? M.HWallPrefix : M.VWallPrefix) +
                                                                      i.ToString(CultureInfo.InvariantCulture) + M.WallSeparator +
                                                                      j.ToString(CultureInfo.InvariantCulture));
                objects[i, j] = wall;
                if (wall == null)
                    continue;
                UIWidget picture = wall.GetComponentInChildren<UIWidget>();
                if (picture != null)
                    picture.SetDepth(horizontal ? j * 5 : j * 5 + 4);
                wall.SetActive(true);
                if (!(allShown && flags[i, j]))
                    wall.SetActive(false);
            }
        parent.ArrangeChildren();
    }

    public void OnPartLoaded()
    {
        if (ready)
            return;
        pendingParts -= 1;
        if (pendingParts > 0)
            return;
        ready = true;
        if (marker == null && viewPrefab != null)
        {
            GameObject made = Place(viewPrefab, transform, M.MarkerName);
            marker = made != null ? made.GetComponent<MazeCellView>() : null;
            if (marker != null)
                marker.SetKind(0, specialUnlocked, false);
        }
        MoveTo(board.current);
    }

    // --- the board --------------------------------------------------------------

    public Vector3 CellPosition(Position pos)
    {
        GameObject anchor = InBounds(pos) ? cellAnchors[pos.x, pos.y] : null;
        Vector3 origin = boardGrid != null ? boardGrid.transform.localPosition : Vector3.zero;
        return anchor != null ? anchor.transform.localPosition + origin : origin;
    }

    GameObject ViewPrefabOf(int kind)
    {
        switch (kind)
        {
        case 2:
            return fightPrefab;
        case 3:
        case MazeSearch.CornerKind:
            return viewPrefab;
        case 4:
        case 5:
            return gatePrefab;
        default:
            return null;
        }
    }

    public void RevealCell(Position pos)
    {
        int v = board.cells[pos.x, pos.y];
        if (v < 0)
            return;
        DestroyObject(cellViews[pos.x, pos.y]);
        GameObject prefab = ViewPrefabOf(v);
        if (prefab != null)
        {
            GameObject made = Place(prefab, revealedParent != null ? revealedParent : transform, M.ViewName);
            cellViews[pos.x, pos.y] = made != null ? made.GetComponent<MazeCellView>() : null;
        }
        MazeCellView view = cellViews[pos.x, pos.y];
        if (prefab != null && view != null)
        {
            view.transform.localPosition = CellPosition(pos);
            view.transform.localScale = Vector3.one;
            view.hostValue = host != null ? host.GetFloor() : 0;
            view.SetKind(v, specialUnlocked, pos.x == 0);
            view.SetRow(pos.y);
        }
        board.cells[pos.x, pos.y] = -v;
        if (v == 5)
            GameFlow.Instance().RunStep(28);
        // A cell that was covered is reported to the server (the corners and
        // the start cell are no cells the player opens).
        if (v != MazeSearch.CornerKind && ready)
        {
            openQueueOfCells.Enqueue(pos);
            OpenNextCell();
        }
    }

    public void MoveTo(Position pos)
    {
        board.current = pos;
        if (marker != null)
        {
            marker.transform.localPosition = CellPosition(pos);
            marker.SetRow(pos.y);
        }
        foreach (Position n in Neighbours(pos))
        {
            if (board.WallBetween(pos, n))
            {
                // The wall the marker stands at shows: its object is made
                // active first, since an inactive object hears no message.
                GameObject wall = pos.y == n.y ? hWallObjects[Math.Min(pos.x, n.x), pos.y] : vWallObjects[pos.x, Math.Min(pos.y, n.y)];
                if (wall != null)
                {
                    wall.SetActive(true);
                    wall.SendMessage(M.WallShowMessage, true, SendMessageOptions.DontRequireReceiver);
                }
            }
            else
                RevealCell(n);
        }
    }

    // --- walking ------------------------------------------------------------------

    public bool FindPath(Position target) { return board.FindPath(target); }

    public bool CanStep(Position a, Position b) { return board.CanStep(a, b); }

    public void BuildPath(Position end) { board.BuildPath(end); }

    public void OnCellTapped(Position pos)
    {
        if (!ready || !InBounds(pos))
            return;
        int v = board.cells[pos.x, pos.y];
        if (v >= 1 || v == -MazeSearch.CornerKind)
            return;
        if (!FindPath(pos))
        {
            Log(M.NoPathLine + pos);
            return;
        }
        StartWalking();
    }

    public void StartWalking()
    {
        if (walking)
            return;
        walking = true;
        WalkStep();
    }

    public void StopWalking()
    {
        walking = false;
        battleWaiting = false;
        board.path.Clear();
    }

    bool IsBattleCell(int v) { return v == -2 || v == -3 || (v == -5 && !specialUnlocked); }

    public void WalkStep()
    {
        if (board.path.Count == 0 || !walking)
        {
            StopWalking();
            return;
        }
        Position next = board.path.Peek();
        int v = board.cells[next.x, next.y];
        if (IsBattleCell(v))
        {
            // The server fights only a cell it knows revealed: the battle
            // waits for the cell requests still running or queued.
            if (host != null && (cellRequestRunning || openQueueOfCells.Count > 0))
            {
                battleWaiting = true;
                return;
            }
            battleWaiting = false;
            int cell = next.x + 8 * next.y;
            battles += 1;
            FightController.OpenBattle(c => c.StartMode2(BattleEntry(), cell.ToString(CultureInfo.InvariantCulture), OnMazeBattleFinished));
            return;
        }
        if (marker != null)
        {
            Vector3 at = CellPosition(next);
            marker.MoveTo(at.x, at.y, marker.transform.localPosition.z, OnStepArrived);
        }
        else
            OnStepArrived();
    }

    // The maze battle's entry: the maze and the floor.
    JsonData BattleEntry()
    {
        JsonData entry = JsonText.Parse("{}");
        entry.SetMember(ProtocolNames.Battle.EntryText, new JsonData(host != null ? host.GetMazeId() : ""));
        entry.SetMember(ProtocolNames.Battle.EntryNumber, new JsonData((host != null ? host.GetFloor() : 0).ToString(CultureInfo.InvariantCulture)));
        return entry;
    }

    public void OnStepArrived()
    {
        if (this == null || board.path.Count == 0)
            return;
        Position step = board.path.Pop();
        MoveTo(step);
        int v = board.cells[step.x, step.y];
        if (v != -4 && v != -5)
        {
            WalkStep();
            return;
        }
        StopWalking();
        if (host == null)
            return;
        if (v == -4)
            host.PreviousFloor();
        else
            host.NextFloor();
    }

    // --- battles ------------------------------------------------------------------

    public void OnMazeBattleFinished(bool won, JsonData result)
    {
        if (this == null)
            return;
        if (result == null)
        {
            Log(M.NoBattleResultLine);
            StopWalking();
            return;
        }
        JsonData reward = result.Find(ProtocolNames.Battle.RewardMember);
        int coins = reward != null ? MazeDescription.IntOr(reward.Find(ProtocolNames.Battle.RewardA), 0) : 0;
        if (won)
        {
            Log(M.BattleResultLine + JsonText.Write(result));
            CardFacts featured = new CardFacts();
            JsonData cards = reward != null ? reward.Find(M.RewardCards) : null;
            for (int i = 0, n = cards != null && cards.IsArray() ? cards.Count() : 0; i < n; ++i)
            {
                string id = BattleRead.Text(cards.ItemAt(i));
                featured = Featured(id, featured);
                NoticeQueue.Push(M.CardNoticePrefix + id);
            }
            JsonData pair = reward != null ? reward.Find(M.RewardPair) : null;
            if (pair != null && pair.IsArray() && pair.Count() >= 2)
                NoticeQueue.Push(M.PairNoticeText + BattleRead.Text(pair.ItemAt(0)) + M.PairSeparator + BattleRead.Text(pair.ItemAt(1)));
            JsonData drop = result.Find(ProtocolNames.Battle.OptionalB);
            if (drop != null && MazeDescription.IntOr(drop.Find(M.DropFlag), 0) == 1)
            {
                int dropCoins = MazeDescription.IntOr(drop.Find(M.DropCoins), 0);
                if (dropCoins != 0)
                {
                    NoticeQueue.Push(M.DropCoinText + dropCoins.ToString(CultureInfo.InvariantCulture) + M.DropSuffix);
                    coins += dropCoins;
                }
                string dropCard = BattleRead.Text(drop.Find(M.DropCard));
                if (!string.IsNullOrEmpty(dropCard) && dropCard != "0")
                {
                    featured = Featured(dropCard, featured);
                    NoticeQueue.Push(M.DropCardPrefix + dropCard + M.DropSuffix);
                }
            }
            // Once the notices are gone, a featured card is shown in the
            // featured-card screen (at depth -1200), as a stage's is.
            CardFacts shown = featured;
            NoticeQueue.Show(choice => {
                if (!shown.found)
                    return;
                Log(M.FeaturedLine + shown.key);
                AttemptStagePopup.ShowFeaturedCard(shown.key);
            });
            if (board.path.Count > 0)
            {
                Position top = board.path.Peek();
                int v = board.cells[top.x, top.y];
                if (v == -2 || v == -3)
                {
                    board.cells[top.x, top.y] = -1;
                    DestroyObject(cellViews[top.x, top.y]);
                    cellViews[top.x, top.y] = null;
                    if (host != null)
                    {
                        if (v == -2)
                            host.AddFirstCount();
                        else
                            host.AddSecondCount();
                    }
                }
                else if (v == -5)
                {
                    specialUnlocked = true;
                    if (cellViews[top.x, top.y] != null)
                        cellViews[top.x, top.y].SetKind(5, true, top.x == 0);
                }
            }
        }
        ApplyPlayer(result.Find(ProtocolNames.Battle.PlayerMember), coins);
        if (won)
            WalkStep();
        else
            StopWalking();
    }

    // A card of the card table above grade 4 becomes the featured card.
    static CardFacts Featured(string id, CardFacts featured)
    {
        CardFacts card = string.IsNullOrEmpty(id) ? new CardFacts() : PopupRecords.FindCard(id);
        return card.found && card.grade > 4 ? card : featured;
    }

    // The profile takes the result's player part. The coins grow by the
    // answer's gain; the energy is the server's own balance from the same
    // answer (a maze battle costs the server 2): the client never charges it.
    static void ApplyPlayer(JsonData player, int coinGain)
    {
        PlayerProfile profile = PlayerSession.Profile;
        if (profile == null)
            return;
        if (player != null)
        {
            JsonData exp = player.Find(ProtocolNames.Cards.OwnedExp);
            if (exp != null)
                profile.SetExperience(MazeDescription.IntOr(exp, 0));
            JsonData count = player.Find(M.BattleCount);
            if (count != null)
                profile.SetBattleCounter(MazeDescription.IntOr(count, 0));
            JsonData limit = player.Find(M.BattleLimit);
            if (limit != null)
                profile.SetBattleLimit(BattleRead.Text(limit) == M.NoLimitText ? -1 : MazeDescription.IntOr(limit, 0));
            JsonData energy = player.Find(ProtocolNames.Screens.Energy);
            if (energy != null)
                profile.SetEnergy(MazeDescription.IntOr(energy, profile.GetEnergy()));
        }
        profile.SetCoins(profile.GetCoins() + coinGain);
    }

    // --- cell requests --------------------------------------------------------------

    // Sends the next waiting cell's request once the one before is answered:
    // the request dialog opens over the floor and sends it, and its answer
    // comes back to OnCellResult.
    public void OpenNextCell()
    {
        if (cellRequestRunning || openQueueOfCells.Count == 0 || host == null)
            return;
        Position pos = openQueueOfCells.Dequeue();
        cellRequestRunning = true;
        MazeFloorPanel board = host;
        ScreenStack.Instance().OpenAtDepth(ProtocolNames.Dialogs.RequestDialogPath, RecordFills.DialogDepth, popup => {
            RequestDialog dialog = popup != null ? popup.GetComponent<RequestDialog>() : null;
            if (dialog == null)
            {
                Log(M.NoCellDialogLine + (pos.x + 8 * pos.y).ToString(CultureInfo.InvariantCulture));
                if (popup != null)
                    ScreenStack.Instance().ClosePopup(popup);
                OnCellResult(false, null);
                return;
            }
            dialog.SendForCell(board, pos.x + 8 * pos.y, OnCellResult);
        });
    }

    public void OnCellResult(bool ok, JsonData answerData)
    {
        cellRequestRunning = false;
        if (this == null)
            return;
        cellAnswers += 1;
        JsonData data = ok ? answerData : null;
        if (data != null)
        {
            JsonData notices = data.Find(M.CellNotices);
            for (int i = 0, n = notices != null && notices.IsArray() ? notices.Count() : 0; i < n; ++i)
                NoticeQueue.Push(BattleRead.Text(notices.ItemAt(i)));
            bool showText = MazeDescription.IntOr(data.Find(M.ShowText), 0) == 1;
            string rareId = BattleRead.Text(data.Find(M.RareCard));
            // The answer's level is taken now, before the shared answer is
            // reset; an answer without it checks no level.
            JsonData player = data.Find(ProtocolNames.Battle.PlayerMember);
            ChoiceCallback levelCheck = NoticeFollowUp.LevelText(player, ProtocolNames.Player.Level) != null
                                            ? NoticeFollowUp.LevelCheckAfterNotices(player, ProtocolNames.Player.Level) : null;
            GameObject panel = host != null ? host.gameObject : null;
            NoticeQueue.Show(choice => AfterCellNotices(choice, showText, rareId, levelCheck, panel));
        }
        OpenNextCell();
        if (battleWaiting && !cellRequestRunning && openQueueOfCells.Count == 0)
            WalkStep();
    }

    static void AfterCellNotices(int choice, bool showText, string rareId, ChoiceCallback levelCheck, GameObject panel)
    {
        if (showText)
            ScreenStack.Instance().OpenOverlay(M.TextPopup, popup => {
                LabelHolder holder = popup != null ? popup.GetComponent<LabelHolder>() : null;
                if (holder == null)
                    return;
                holder.SetTextKey(M.CellTextKey);
                // Any choice leaves the maze floor screen.
                holder.SetChoiceCallback(picked => {
                    if (panel != null)
                        ScreenStack.Instance().Back(panel);
                });
            });
        if (!string.IsNullOrEmpty(rareId))
            NoticeFollowUp.Announce(PopupRecords.FindCard(rareId));
        if (levelCheck != null)
            levelCheck(choice);
    }

    // Inside the 8 x 4 board.
    public static bool InBounds(Maze.Position p) { return p != null && p.x >= 0 && p.x < MazeSearch.Columns && p.y >= 0 && p.y < MazeSearch.Rows; }

    // The neighbours inside the board: left, right, up, down.
    public static List<Maze.Position> Neighbours(Maze.Position p)
    {
        List<Maze.Position> list = new List<Maze.Position>(4);
        Maze.Position[] around = { new Maze.Position(p.x - 1, p.y), new Maze.Position(p.x + 1, p.y), new Maze.Position(p.x, p.y - 1),
                                   new Maze.Position(p.x, p.y + 1) };
        foreach (Maze.Position n in around)
            if (InBounds(n))
                list.Add(n);
        return list;
    }
}
