using System.Collections.Generic;

// The positions of the maze board and their order in the search's open queue.
public partial class Maze
{
    // A cell of the board: a column (0 to 7) and a row (0 to 3), and what the
    // path search keeps with it (where it was reached from, its cost so far
    // and its estimated total). Equal by column and row only.
    public class Position
    {
        public Position parent;
        public int x;
        public int y;
        public int f;
        public int g;

        public Position(int column, int row)
        {
            x = column;
            y = row;
        }

        public void CopyFrom(Position other)
        {
            x = other.x;
            y = other.y;
        }

        public int Distance(Position other) { return System.Math.Abs(x - other.x) + System.Math.Abs(y - other.y); }

        public override bool Equals(object other)
        {
            Position p = other as Position;
            return p != null && p.x == x && p.y == y;
        }

        public override int GetHashCode() { return x * 10000 + y; }

        public static bool operator ==(Position a, Position b)
        {
            if (ReferenceEquals(a, null))
                return ReferenceEquals(b, null);
            return a.Equals(b);
        }

        public static bool operator !=(Position a, Position b) { return !(a == b); }

        public override string ToString() { return "(" + x + ", " + y + ")"; }
    }

    // The open queue's order: the lowest estimate first; on a tie the one
    // farther from the start; then by row within a column, else by column.
    public class PositionComparer : IComparer<Position>
    {
        public virtual int Compare(Position a, Position b)
        {
            if (a.f != b.f)
                return a.f - b.f;
            if (a.g != b.g)
                return b.g - a.g;
            if (a.x == b.x)
                return a.y - b.y;
            return a.x - b.x;
        }
    }
}

// The search's open queue: kept sorted by the position comparer, element 0
// the next to expand; a given element can be taken out.
public class MazeOpenQueue
{
    readonly List<Maze.Position> items = new List<Maze.Position>();
    readonly IComparer<Maze.Position> order;

    public MazeOpenQueue(IComparer<Maze.Position> comparer) { order = comparer; }

    public int Count { get { return items.Count; } }

    public Maze.Position this[int index] { get { return items[index]; } }

    public void Clear() { items.Clear(); }

    public void Add(Maze.Position p)
    {
        int lo = 0, hi = items.Count;
        while (lo < hi)
        {
            int mid = (lo + hi) / 2;
            if (order.Compare(items[mid], p) <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        items.Insert(lo, p);
    }

    // Takes out the element that is this very object.
    public bool Remove(Maze.Position p)
    {
        for (int i = 0; i < items.Count; ++i)
            if (ReferenceEquals(items[i], p))
            {
                items.RemoveAt(i);
                return true;
            }
        return false;
    }
}

// The walkable state of one maze floor and the marker's path search: the
// 8 x 4 cell values (positive: covered; revealing negates; 0 and -1 plain,
// -2 and -3 battles, -4 and -5 gates, -100 the corners), the walls between
// neighbours, the marker's cell and the steps still to walk. The search is
// A* with unit steps and the Manhattan estimate over the 32 cells only:
// every round closes one cell for good, so it ends after at most 32 rounds.
public class MazeSearch
{
    public const int Columns = 8;
    public const int Rows = 4;
    public const int CellCount = Columns * Rows;
    public const int CornerKind = 100;

    public int[,] cells = new int[Columns, Rows];
    public bool[,] hWalls = new bool[Columns - 1, Rows];
    public bool[,] vWalls = new bool[Columns, Rows - 1];
    public Maze.Position current = new Maze.Position(0, 0);
    public Stack<Maze.Position> path = new Stack<Maze.Position>();
    public MazeOpenQueue openQueue = new MazeOpenQueue(new Maze.PositionComparer());
    public Dictionary<Maze.Position, Maze.Position> openSet = new Dictionary<Maze.Position, Maze.Position>();
    public Dictionary<Maze.Position, int> closedSet = new Dictionary<Maze.Position, int>();
    // The rounds the last search ran (each expands one cell).
    public int rounds;

    // Fresh search collections (a new floor).
    internal void NewCollections()
    {
        openQueue = new MazeOpenQueue(new Maze.PositionComparer());
        openSet = new Dictionary<Maze.Position, Maze.Position>();
        closedSet = new Dictionary<Maze.Position, int>();
    }

    // Whether a wall stands between two neighbouring cells (false for any
    // pair that is not a pair of neighbours on the board).
    public bool WallBetween(Maze.Position a, Maze.Position b)
    {
        if (!Maze.InBounds(a) || !Maze.InBounds(b))
            return false;
        if (a.x == b.x && System.Math.Abs(a.y - b.y) == 1)
            return vWalls[a.x, System.Math.Min(a.y, b.y)];
        if (a.y == b.y && System.Math.Abs(a.x - b.x) == 1)
            return hWalls[System.Math.Min(a.x, b.x), a.y];
        return false;
    }

    public bool CanStep(Maze.Position a, Maze.Position b)
    {
        if (!Maze.InBounds(a) || !Maze.InBounds(b))
            return false;
        if (a.x == b.x && System.Math.Abs(a.y - b.y) == 1)
            return !vWalls[a.x, System.Math.Min(a.y, b.y)];
        if (a.y == b.y && System.Math.Abs(a.x - b.x) == 1)
            return !hWalls[System.Math.Min(a.x, b.x), a.y];
        return false;
    }

    internal int CellAt(Maze.Position p) { return cells[p.x, p.y]; }

    // Fills the path to the target and answers true when the target can be
    // reached from the marker's cell; false leaves the path as it was.
    public bool FindPath(Maze.Position target)
    {
        rounds = 0;
        if (!Maze.InBounds(target) || !Maze.InBounds(current))
            return false;
        openQueue.Clear();
        openSet.Clear();
        closedSet.Clear();
        Maze.Position start = new Maze.Position(current.x, current.y);
        start.g = 0;
        start.f = start.Distance(target) + start.g;
        openQueue.Add(start);
        openSet[start] = start;
        while (openSet.Count > 0 && rounds < CellCount)
        {
            ++rounds;
            Maze.Position at = openQueue[0];
            if (at == target)
            {
                BuildPath(at);
                return true;
            }
            openQueue.Remove(at);
            openSet.Remove(at);
            closedSet[at] = at.g;
            foreach (Maze.Position n in Maze.Neighbours(at))
            {
                if (closedSet.ContainsKey(n) || !CanStep(at, n))
                    continue;
                n.g = at.g + 1;
                n.f = n.Distance(target) + n.g;
                int c = CellAt(n);
                if (c >= 1 || c == -CornerKind)
                {
                    closedSet[n] = n.g;
                    continue;
                }
                // A revealed battle or gate cell is a destination, never a
                // passage.
                if (c <= -2 && c >= -5 && n != target)
                {
                    closedSet[n] = n.g;
                    continue;
                }
                Maze.Position held;
                if (openSet.TryGetValue(n, out held))
                {
                    if (held.g <= n.g)
                        continue;
                    openQueue.Remove(held);
                    openSet.Remove(held);
                }
                openQueue.Add(n);
                openSet[n] = n;
                n.parent = at;
            }
        }
        return false;
    }

    // The path from the search's end: its first step on top, the target at
    // the bottom. A step under way (the old top) is finished first: the
    // marker then walks back to its cell and follows the new path.
    public void BuildPath(Maze.Position end)
    {
        Maze.Position underWay = path.Count > 0 ? path.Pop() : null;
        path.Clear();
        int links = 0;
        for (Maze.Position p = end; p != null && p != current && links < CellCount; p = p.parent, ++links)
            path.Push(p);
        if (underWay != null)
        {
            path.Push(new Maze.Position(current.x, current.y));
            path.Push(underWay);
        }
    }
}
