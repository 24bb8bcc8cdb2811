using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Text;
using GameJson;
using KorvaEngine;
using M = ProtocolNames.Maze;

// Building a maze floor in the player, on the content kit's floor screen and
// board prefabs: the floor answer read and checked, the 32 anchors with
// their pictures and kinds, covers and revealed views, the 52 wall pieces,
// the layouts and the marker's first move with its reveals; against the
// floor: instantiating the same pieces (32 anchors, 32 covers, 52 walls and
// a marker) under the same parents without any set-up. Each build replaces
// the one before, as a floor change does. The two alternate in rounds of a
// random order after an untimed first round (AlternatedRounds). One figure per
// line.
public class MazeBenchProbe : MonoBehaviour
{
    // The test command's single run (KORVA_BENCH_ONCE=1) only shows that every
    // figure is measured: a few builds do that.
    public static readonly int Builds = AlternatedRounds.BenchCount(60, 5);

    static void Figure(string name, double value)
    {
        Console.WriteLine("MazeBench " + name + " " + value.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture));
    }

    static Response FloorAnswer()
    {
        StringBuilder cells = new StringBuilder(), h = new StringBuilder(), v = new StringBuilder();
        for (int i = 0; i < 32; ++i)
            cells.Append(i > 0 ? "," : "").Append(i == 9 ? 4 : i == 20 ? 5 : i % 7 == 3 ? 2 : i % 11 == 5 ? 3 : 1);
        for (int i = 0; i < 28; ++i)
            h.Append(i > 0 ? "," : "").Append(i % 3 == 0 ? 1 : 0);
        for (int i = 0; i < 24; ++i)
            v.Append(i > 0 ? "," : "").Append(i % 4 == 1 ? 1 : 0);
        string data = "{\"" + M.Cells + "\": [" + cells + "], \"" + M.HWalls + "\": [" + h + "], \"" + M.VWalls + "\": [" + v + "], \"" +
                      M.FloorCount + "\": \"3\", \"" + M.FirstTotal + "\": \"4\", \"" + M.FirstRemaining + "\": \"4\", \"" + M.SecondTotal +
                      "\": \"2\", \"" + M.SecondRemaining + "\": \"2\"}";
        Response answer = new Response();
        answer.SetRoot(JsonText.Parse("{\"" + ProtocolNames.Members.Code + "\": 1, \"" + ProtocolNames.Members.Data + "\": " + data + "}"));
        return answer;
    }

    static GameObject Load(string path)
    {
        return Resources.Load(path, typeof(GameObject)) as GameObject;
    }

    static GameObject Put(GameObject prefab, Transform parent)
    {
        GameObject made = Instantiate(prefab) as GameObject;
        made.transform.parent = parent;
        made.transform.localPosition = Vector3.zero;
        made.transform.localScale = Vector3.one;
        return made;
    }

    static void Clear(Transform parent)
    {
        List<GameObject> children = new List<GameObject>();
        for (int i = 0; i < parent.childCount; ++i)
            children.Add(parent.GetChild(i).gameObject);
        parent.DetachChildren();
        foreach (GameObject c in children)
            Destroy(c);
    }

    // One build of the floor from its answer, timed to the answer's handling;
    // the frames it waited for the board's readiness are added to waited[0].
    IEnumerator TimeBuild(MazeFloorPanel panel, Maze maze, double[] ms, int[] waited, int[] views)
    {
        Stopwatch watch = Stopwatch.StartNew();
        panel.OnFloorAnswer(FloorAnswer());
        watch.Stop();
        while (!maze.ready)
        {
            ++waited[0];
            yield return null;
        }
        ms[0] = watch.Elapsed.TotalMilliseconds;
        views[0] = maze.revealedParent.childCount;
        yield return null;
    }

    IEnumerator Start()
    {
        while (TextTable.Instance().Get(ProtocolNames.TextKeys.PopupTitle) == null)
            yield return null;
        GameObject prefab = Load(ScreenStack.ScreenFolder + M.FloorScreenPath);
        GameObject screen = Instantiate(prefab) as GameObject;
        ScreenStack stack = ScreenStack.Instance();
        if (stack.uiCamera != null)
            screen.transform.parent = stack.uiCamera.transform;
        screen.transform.localScale = Vector3.one;
        screen.transform.localPosition = Vector3.zero;
        yield return null;
        MazeFloorPanel panel = screen.GetComponent<MazeFloorPanel>();
        Maze maze = panel.maze;
        panel.mazeId = "maze1";
        panel.floor = 1;
        // No cell requests: the bench has no server.
        maze.cellRequestRunning = true;
        GameObject anchor = Load(M.AnchorPrefab), cover = Load(M.CoverPrefab), hWall = Load(M.HWallPrefab), vWall = Load(M.VWallPrefab),
                   view = Load(M.ViewPrefab);
        Transform grid = maze.boardGrid.transform, hParent = maze.hWallParent.transform, vParent = maze.vWallParent.transform;
        AlternatedRounds pair = new AlternatedRounds();
        double[] buildMs = new double[1], floorMs = new double[1];
        int[] waited = new int[1], views = new int[1];
        for (int i = -1; i < Builds; ++i)
        {
            bool buildFirst = pair.FirstGoesFirst();
            for (int side = 0; side < 2; ++side)
            {
                if ((side == 0) == buildFirst)
                    yield return StartCoroutine(TimeBuild(panel, maze, buildMs, waited, views));
                else
                {
                    Stopwatch watch = Stopwatch.StartNew();
                    Clear(grid);
                    Clear(hParent);
                    Clear(vParent);
                    for (int c = 0; c < 32; ++c)
                        Put(anchor, grid);
                    for (int c = 0; c < 32; ++c)
                        Put(cover, grid.GetChild(c));
                    for (int c = 0; c < 28; ++c)
                        Put(hWall, hParent);
                    for (int c = 0; c < 24; ++c)
                        Put(vWall, vParent);
                    GameObject floorView = Put(view, maze.transform);
                    watch.Stop();
                    floorMs[0] = watch.Elapsed.TotalMilliseconds;
                    yield return null;
                    // Untimed: the floor's pieces go (a build only detaches
                    // the pieces it did not make) and a build stands on the
                    // board again, so the next timed build replaces a build,
                    // as a floor change does.
                    Clear(grid);
                    Clear(hParent);
                    Clear(vParent);
                    Destroy(floorView);
                    yield return StartCoroutine(TimeBuild(panel, maze, new double[1], new int[1], views));
                }
            }
            if (i >= 0)
                pair.Add(buildMs[0], floorMs[0]);
        }
        Figure("build_frames_waited", (double)waited[0] / (Builds + 1));
        Figure("revealed_views", views[0]);
        Figure("build_median_ms", pair.FirstMs);
        Figure("floor_median_ms", pair.SecondMs);
        pair.Print("MazeBench", "build_over_floor");
        Figure("builds", pair.Count);
        Console.WriteLine("MazeBenchProbe done");
        Application.Quit();
    }
}
