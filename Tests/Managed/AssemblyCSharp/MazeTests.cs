using System.Collections.Generic;
using GameJson;
using KorvaTest;
using P = Maze.Position;

namespace AssemblyCSharp.Tests
{
    // The maze's path search without the engine: the position rules, the open
    // queue's order, the step rule over walls, the pass rule (covered cells,
    // corners, battle and gate cells only as targets), the path splice of a
    // step under way, the 32-cell bound, and the floor description's checks.
    public class MazeTests
    {
        // A board whose every cell is revealed plain (0), the marker at start.
        static MazeSearch Open(int x, int y)
        {
            MazeSearch s = new MazeSearch();
            s.current = new P(x, y);
            return s;
        }

        static P At(int x, int y, int f, int g)
        {
            P p = new P(x, y);
            p.f = f;
            p.g = g;
            return p;
        }

        static string Steps(MazeSearch s)
        {
            List<string> parts = new List<string>();
            foreach (P p in s.path)
                parts.Add(p.x + "," + p.y);
            return string.Join(" ", parts.ToArray());
        }

        [Test]
        public void PositionsAreEqualByColumnAndRowAndHashAsColumnTimes10000PlusRow()
        {
            P a = At(3, 2, 9, 4), b = At(3, 2, 1, 1);
            a.parent = new P(0, 0);
            Assert.IsTrue(a == b, "f, g and parent do not take part");
            Assert.IsTrue(a.Equals(b));
            Assert.IsFalse(a != b);
            Assert.IsFalse(a == new P(2, 3));
            Assert.IsFalse(a.Equals("3,2"), "another class");
            Assert.IsFalse(a == null);
            P none = null;
            Assert.IsTrue(none == null);
            Assert.AreEqual(30002, new P(3, 2).GetHashCode());
            Assert.AreEqual(70003, new P(7, 3).GetHashCode());
            Dictionary<P, int> keyed = new Dictionary<P, int>();
            keyed[a] = 1;
            Assert.IsTrue(keyed.ContainsKey(new P(3, 2)), "a dictionary key by value");
            Assert.AreEqual(5, new P(1, 0).Distance(new P(4, 2)));
            P copy = new P(0, 0);
            copy.CopyFrom(a);
            Assert.IsTrue(copy == a);
        }

        [Test]
        public void TheComparerOrdersByEstimateThenFartherFromStartThenRowInAColumnThenColumn()
        {
            Maze.PositionComparer c = new Maze.PositionComparer();
            // (first, second): first comes before second.
            P[,] before = {
                { At(4, 0, 4, 0), At(0, 0, 5, 0) },  // lower f
                { At(0, 0, 5, 3), At(0, 0, 5, 2) },  // equal f: higher g first
                { At(2, 1, 5, 3), At(2, 2, 5, 3) },  // same column: lower y
                { At(1, 3, 5, 3), At(2, 0, 5, 3) },  // other columns: lower x
            };
            for (int i = 0; i < before.GetLength(0); ++i)
            {
                Assert.IsTrue(c.Compare(before[i, 0], before[i, 1]) < 0, "case " + i);
                Assert.IsTrue(c.Compare(before[i, 1], before[i, 0]) > 0, "case " + i + " reversed");
            }
            MazeOpenQueue q = new MazeOpenQueue(c);
            P late = At(0, 0, 7, 1), first = At(5, 1, 3, 2), mid = At(2, 2, 5, 3);
            q.Add(late);
            q.Add(first);
            q.Add(mid);
            Assert.IsTrue(ReferenceEquals(first, q[0]));
            Assert.IsTrue(q.Remove(first));
            Assert.IsFalse(q.Remove(At(5, 1, 3, 2)), "only the very element is taken out");
            Assert.IsTrue(ReferenceEquals(mid, q[0]));
            Assert.AreEqual(2, q.Count);
        }

        [Test]
        public void NeighboursComeLeftRightUpDownInsideTheBoard()
        {
            object[,] cases = {
                { 0, 0, "1,0 0,1" },
                { 7, 3, "6,3 7,2" },
                { 3, 1, "2,1 4,1 3,0 3,2" },
                { 7, 0, "6,0 7,1" },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                List<string> parts = new List<string>();
                foreach (P n in Maze.Neighbours(new P((int)cases[i, 0], (int)cases[i, 1])))
                    parts.Add(n.x + "," + n.y);
                Assert.AreEqual(cases[i, 2], string.Join(" ", parts.ToArray()), "neighbours of case " + i);
            }
            Assert.IsTrue(Maze.InBounds(new P(7, 3)));
            foreach (P outside in new[] { new P(-1, 0), new P(8, 0), new P(0, 4), new P(0, -1) })
                Assert.IsFalse(Maze.InBounds(outside), outside.ToString());
            Assert.IsFalse(Maze.InBounds(null));
        }

        [Test]
        public void AStepCrossesNoWallAndOnlyJoinsNeighbours()
        {
            MazeSearch s = Open(0, 0);
            s.hWalls[2, 1] = true;  // between (2, 1) and (3, 1)
            s.vWalls[4, 2] = true;  // between (4, 2) and (4, 3)
            object[,] cases = {
                { 2, 1, 3, 1, false }, { 3, 1, 2, 1, false }, { 2, 0, 3, 0, true },
                { 4, 2, 4, 3, false }, { 4, 3, 4, 2, false }, { 4, 1, 4, 2, true },
                { 1, 1, 2, 2, false }, { 1, 1, 3, 1, false }, { 1, 1, 1, 1, false },
                { 7, 3, 8, 3, false }, { 0, 0, 0, -1, false },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual((bool)cases[i, 4], s.CanStep(new P((int)cases[i, 0], (int)cases[i, 1]), new P((int)cases[i, 2], (int)cases[i, 3])),
                                "case " + i);
            Assert.IsTrue(s.WallBetween(new P(3, 1), new P(2, 1)));
            Assert.IsFalse(s.WallBetween(new P(1, 1), new P(2, 2)));
        }

        [Test]
        public void TheWalkRoundsAWallAlongAShortestPathFirstStepOnTop()
        {
            // A wall column between x = 2 and x = 3 in rows 0 to 2: from (1, 0)
            // to (4, 0) the path goes down to row 3 and back up.
            MazeSearch s = Open(1, 0);
            for (int y = 0; y < 3; ++y)
                s.hWalls[2, y] = true;
            Assert.IsTrue(s.FindPath(new P(4, 0)));
            Assert.AreEqual(9, s.path.Count, Steps(s));
            // Each step a neighbour of the one before, no wall crossed, the
            // wall passed in row 3, the target at the bottom.
            P before = s.current;
            string steps = Steps(s);
            foreach (P step in s.path)
            {
                Assert.IsTrue(s.CanStep(before, step), before + " -> " + step + " in " + steps);
                before = step;
            }
            Assert.IsTrue(before == new P(4, 0), steps);
            Assert.IsTrue(steps.Contains("2,3 3,3"), steps);
            // The same board without the walls: the straight line.
            MazeSearch open = Open(1, 0);
            Assert.IsTrue(open.FindPath(new P(4, 0)));
            Assert.AreEqual("2,0 3,0 4,0", Steps(open));
        }

        [Test]
        public void BattleAndGateCellsAreTargetsButNeverPassagesAndCoveredCellsAndCornersBlock()
        {
            // Row 0 only (rows 1 to 3 covered): (1, 0) -> (5, 0) through (3, 0).
            int[] blocking = { -2, -3, -4, -5, 1, 4, -100 };
            foreach (int kind in blocking)
            {
                MazeSearch s = Open(1, 0);
                for (int x = 0; x < 8; ++x)
                    for (int y = 1; y < 4; ++y)
                        s.cells[x, y] = 1;
                s.cells[3, 0] = kind;
                s.path.Push(new P(6, 6));
                Assert.IsFalse(s.FindPath(new P(5, 0)), "through kind " + kind);
                Assert.AreEqual(1, s.path.Count, "a failed search leaves the path");
                bool target = kind <= -2 && kind >= -5;
                MazeSearch t = Open(1, 0);
                t.cells[3, 0] = kind;
                for (int x = 0; x < 8; ++x)
                    for (int y = 1; y < 4; ++y)
                        t.cells[x, y] = 1;
                Assert.AreEqual(target, t.FindPath(new P(3, 0)), "kind " + kind + " as the target");
                if (target)
                    Assert.AreEqual("2,0 3,0", Steps(t));
            }
            foreach (int plain in new[] { 0, -1 })
            {
                MazeSearch s = Open(1, 0);
                for (int x = 0; x < 8; ++x)
                    for (int y = 1; y < 4; ++y)
                        s.cells[x, y] = 1;
                s.cells[3, 0] = plain;
                Assert.IsTrue(s.FindPath(new P(5, 0)), "through plain " + plain);
                Assert.AreEqual("2,0 3,0 4,0 5,0", Steps(s));
            }
        }

        [Test]
        public void ANewPathWhileAStepIsUnderWayFinishesItAndWalksBackFirst()
        {
            MazeSearch s = Open(2, 2);
            // Walking towards (3, 2), with (4, 2) still to go.
            s.path.Push(new P(4, 2));
            s.path.Push(new P(3, 2));
            Assert.IsTrue(s.FindPath(new P(2, 0)));
            Assert.AreEqual("3,2 2,2 2,1 2,0", Steps(s));
            // With nothing under way the path is the new one alone.
            MazeSearch idle = Open(2, 2);
            Assert.IsTrue(idle.FindPath(new P(2, 0)));
            Assert.AreEqual("2,1 2,0", Steps(idle));
            // The marker's own cell, nothing under way: an empty walk.
            idle.path.Clear();
            Assert.IsTrue(idle.FindPath(new P(2, 2)));
            Assert.AreEqual(0, idle.path.Count);
        }

        [Test]
        public void TheSearchEndsWithinTheThirtyTwoCellsAndAnUnreachableTargetGivesNoWalk()
        {
            // The target (7, 0) walled in on both sides; every other cell open.
            MazeSearch s = Open(0, 3);
            s.hWalls[6, 0] = true;
            s.vWalls[7, 0] = true;
            Assert.IsFalse(s.FindPath(new P(7, 0)));
            Assert.IsTrue(s.rounds <= MazeSearch.CellCount, "rounds " + s.rounds);
            Assert.AreEqual(31, s.rounds, "every other cell expanded once");
            Assert.AreEqual(0, s.path.Count);
            // Off the board: no search at all.
            Assert.IsFalse(s.FindPath(new P(8, 0)));
            Assert.AreEqual(0, s.rounds);
            // The far corner of an open board is found by a shortest path.
            MazeSearch far = Open(0, 0);
            Assert.IsTrue(far.FindPath(new P(7, 3)));
            Assert.AreEqual(10, far.path.Count);
            Assert.IsTrue(far.rounds <= MazeSearch.CellCount);
        }

        static JsonData Floor(int cells, int hWalls, int vWalls, string extra)
        {
            System.Text.StringBuilder b = new System.Text.StringBuilder("{\"cells\":[");
            for (int i = 0; i < cells; ++i)
                b.Append(i > 0 ? "," : "").Append(i == 9 ? "2" : "1");
            b.Append("],\"h_walls\":[");
            for (int i = 0; i < hWalls; ++i)
                b.Append(i > 0 ? "," : "").Append("0");
            b.Append("],\"v_walls\":[");
            for (int i = 0; i < vWalls; ++i)
                b.Append(i > 0 ? "," : "").Append("\"1\"");
            b.Append("],\"floorcount\":\"3\",\"fights\":\"2\",\"first_remain\":\"2\",\"chests_all\":1,\"chests_remaining\":0");
            JsonData floor = JsonText.Parse(b.Append("}").ToString());
            // extra: "member=json" replaces one member.
            if (extra.Length > 0)
            {
                int eq = extra.IndexOf('=');
                floor.SetMember(extra.Substring(0, eq), JsonText.Parse(extra.Substring(eq + 1)));
            }
            return floor;
        }

        [Test]
        public void AFloorDescriptionIsCheckedBeforeTheBoardIsBuilt()
        {
            Assert.IsNull(MazeDescription.Check(Floor(32, 28, 24, ""), 1));
            Assert.IsNull(MazeDescription.Check(Floor(40, 30, 30, ""), 3), "longer arrays are read to the board's size");
            object[,] refused = {
                { Floor(31, 28, 24, ""), 1, "cells holds 31 values, the board needs 32" },
                { Floor(32, 27, 24, ""), 1, "h_walls holds 27 values" },
                { Floor(32, 28, 23, ""), 1, "v_walls holds 23 values" },
                { Floor(32, 28, 24, "cells=[7]"), 1, "cells holds 1 values" },
                { Floor(32, 28, 24, ""), 0, "floor 0 is outside 1 to 3" },
                { Floor(32, 28, 24, ""), 4, "floor 4 is outside 1 to 3" },
                { Floor(32, 28, 24, "first_remain=\"3\""), 1, "a remaining count is above its total" },
                { Floor(32, 28, 24, "floorcount=\"x\""), 1, "floorcount is no number" },
                { Floor(32, 28, 24, "chests_all=-1"), 1, "chests_all is negative" },
                { Floor(32, 28, 24, "h_walls={}"), 1, "h_walls is no list" },
                { JsonText.Parse("[]"), 1, "no description" },
            };
            for (int i = 0; i < refused.GetLength(0); ++i)
            {
                string reason = MazeDescription.Check((JsonData)refused[i, 0], (int)refused[i, 1]);
                Assert.IsNotNull(reason, "case " + i);
                Assert.IsTrue(reason.StartsWith((string)refused[i, 2]), "case " + i + ": " + reason);
            }
            Assert.AreEqual("no description", MazeDescription.Check(null, 1));
            // Cell kinds outside the picture table, and cells that are no number.
            foreach (string bad in new[] { "6", "-2", "99", "\"a\"", "[]", "1.5" })
            {
                JsonData floor = Floor(32, 28, 24, "");
                floor.Find("cells").SetAt(17, JsonText.Parse(bad));
                string reason = MazeDescription.Check(floor, 1);
                Assert.IsNotNull(reason, "kind " + bad);
                Assert.IsTrue(reason.StartsWith("cells element 17 "), reason);
            }
            foreach (string good in new[] { "0", "3", "4", "5", "100", "\"5\"" })
            {
                JsonData floor = Floor(32, 28, 24, "");
                floor.Find("cells").SetAt(17, JsonText.Parse(good));
                Assert.IsNull(MazeDescription.Check(floor, 1), "kind " + good);
            }
            Assert.IsTrue(MazeDescription.IsTrue(JsonText.Parse("true")));
            Assert.IsFalse(MazeDescription.IsTrue(JsonText.Parse("\"true\"")), "only the JSON value true unlocks");
            Assert.IsFalse(MazeDescription.IsTrue(JsonText.Parse("1")));
        }

        [Test]
        public void TheMazeTableKeepsRecordsWithAKeyAndAnIdentifier()
        {
            MazeTable table = new MazeTable();
            table.loaded = true;
            table.Take(JsonText.Parse("[{\"key\":\"m1\",\"maze_ident\":\"maze1\",\"index\":2,\"number\":\"4\"},{\"key\":\"m2\"},{\"maze_ident\":\"x\"},7]"));
            MazeRecord r = table.Find("m1");
            Assert.IsNotNull(r);
            Assert.AreEqual("maze1", r.GetId());
            Assert.AreEqual(2, r.GetIndex());
            Assert.AreEqual(4, r.GetNumber());
            Assert.IsNull(table.Find("m2"), "no identifier");
            Assert.IsNull(table.Find(null));
            Assert.AreEqual(1, table.byKey.Count);
        }

        [Test]
        public void AMazeStageOfTheChapterTableFindsTheMazeItLeadsInto()
        {
            MazeTable table = new MazeTable();
            table.loaded = true;
            table.Take(JsonText.Parse("[{\"key\":\"m1\",\"stage\":\"14\",\"maze_ident\":\"maze1\",\"index\":0,\"number\":0}," +
                                      "{\"key\":\"m2\",\"stage\":24,\"maze_ident\":\"maze2\",\"index\":1,\"number\":1},{\"key\":\"m3\",\"maze_ident\":\"maze3\"}]"));
            // The attempt popup names the stage: its maze is the record that
            // the stage leads into; the maze's own key still finds it.
            Assert.AreEqual("maze1", table.Find("14") != null ? table.Find("14").GetId() : null);
            Assert.IsTrue(ReferenceEquals(table.Find("m1"), table.Find("14")), "one record by key and by stage");
            Assert.AreEqual("maze2", table.Find("24") != null ? table.Find("24").GetId() : null, "a stage id written as a number");
            Assert.IsNull(table.Find("11"), "a stage that leads into no maze");
            Assert.IsNull(table.Find(""), "a maze without a stage is found by no empty stage id");
            Assert.AreEqual(2, table.byStage.Count);
        }
    }
}
