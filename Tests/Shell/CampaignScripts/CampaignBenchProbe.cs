using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.Text;
using GameJson;
using KorvaEngine;

// The chapter map opening, timed in the player: the kit's chapter map made
// over a chapter table of 3 chapters of 30 stages (every stage open, 0 to 3
// stars), its first chapter's page of 30 nodes set up, then the two others
// selected in turn (90 nodes with their positions, labels, kind images and
// star icons), against instantiating the same 90 nodes from the node prefab
// without their set-up (the floor). The openings and the floors alternate in
// rounds of a random order (AlternatedRounds); each side's median and the
// median of the rounds' ratios are printed as "CampaignBench <name> <value>"
// lines.
public class CampaignBenchProbe : MonoBehaviour
{
    public static readonly int Openings = AlternatedRounds.BenchCount(30, 3);
    const int Chapters = 3, Stages = 30;

    void Start() { StartCoroutine(Run()); }

    static void Figure(string name, double value)
    {
        Console.WriteLine("CampaignBench " + name + " " + value.ToString("0.000", CultureInfo.InvariantCulture));
    }

    static string I(int v) { return v.ToString(CultureInfo.InvariantCulture); }

    // The table and the progress: stage s of chapter c at a grid position,
    // kinds 0, 1 and 2 (the last), three steps; every stage with a record.
    static void MakeCampaign()
    {
        StringBuilder table = new StringBuilder("["), progress = new StringBuilder("{\"stage_records\": [");
        for (int c = 1; c <= Chapters; ++c)
        {
            table.Append(c > 1 ? "," : "").Append("{\"id\": \"").Append(I(c)).Append("\", \"next_chapter\": \"").Append(I(c + 1)).Append("\", \"stages\": [");
            for (int s = 0; s < Stages; ++s)
            {
                string id = I(c * 100 + s);
                int kind = s == 0 ? 0 : s == Stages - 1 ? 2 : 1;
                table.Append(s > 0 ? "," : "").Append("{\"id\": \"").Append(id).Append("\", \"name\": \"Stage ").Append(id)
                    .Append("\", \"code\": \"c").Append(I(c)).Append("\", \"number\": ").Append(I(s)).Append(", \"kind\": ").Append(I(kind))
                    .Append(", \"x\": ").Append(I(120 + 120 * (s % 6))).Append(", \"y\": ").Append(I(80 + 100 * (s / 6)))
                    .Append(", \"next\": \"").Append(I(c * 100 + s + 1)).Append("\", \"steps\": [{\"cost\": 5}, {\"cost\": 6}, {\"cost\": 7}]}");
                progress.Append(c > 1 || s > 0 ? "," : "").Append("{\"id\": \"").Append(id).Append("\", \"stars\": ").Append(I(s % 4)).Append("}");
            }
            table.Append("]}");
        }
        table.Append("]");
        progress.Append("]}");
        CampaignTables tables = new CampaignTables();
        tables.LoadText(table.ToString());
        CampaignTables.Use(tables);
        CampaignSession.progress = ProgressStore.Read(JsonText.Parse(progress.ToString()), tables);
    }

    // One opening of the map: made, its first chapter's page set up, the two
    // others selected in turn; timed, then destroyed.
    IEnumerator OpenMap(GameObject screenPrefab, Transform root, Action<double> took, Action<int> nodes)
    {
        PlayerPrefs.DeleteKey(ProtocolNames.Campaign.ChapterPrefsKey);
        Stopwatch clock = Stopwatch.StartNew();
        GameObject screen = Instantiate(screenPrefab) as GameObject;
        screen.transform.parent = root;
        ChapterMapScreen map = screen.GetComponent<ChapterMapScreen>();
        map.Start();
        int openNodes = map.stagePage != null ? map.stagePage.OpenCount() : 0;
        for (int c = 2; c <= Chapters; ++c)
        {
            map.SelectChapter(I(c));
            openNodes += map.stagePage != null ? map.stagePage.OpenCount() : 0;
        }
        took(clock.Elapsed.TotalMilliseconds);
        nodes(openNodes);
        DestroyImmediate(screen);
        yield return null;
    }

    // The floor: the same 90 nodes instantiated from the node prefab alone.
    IEnumerator InstantiateNodes(StagePage pagePrefab, Transform root, Action<double> took, Action<int> nodes)
    {
        Stopwatch clock = Stopwatch.StartNew();
        GameObject parent = new GameObject("Floor");
        parent.transform.parent = root;
        for (int i = 0; i < Chapters * Stages; ++i)
        {
            GameObject node = Instantiate(pagePrefab.nodePrefab) as GameObject;
            node.transform.parent = parent.transform;
            node.transform.localPosition = Vector3.zero;
            node.transform.localScale = Vector3.one;
        }
        took(clock.Elapsed.TotalMilliseconds);
        nodes(parent.transform.childCount);
        DestroyImmediate(parent);
        yield return null;
    }

    IEnumerator Run()
    {
        GameObject screenPrefab = Resources.Load(ScreenStack.ScreenFolder.ToLowerInvariant() + ProtocolNames.Campaign.MapScreenPath) as GameObject;
        ChapterMapScreen prefabMap = screenPrefab != null ? screenPrefab.GetComponent<ChapterMapScreen>() : null;
        StagePage pagePrefab = prefabMap != null && prefabMap.stagePagePrefab != null ? prefabMap.stagePagePrefab.GetComponent<StagePage>() : null;
        if (pagePrefab == null || pagePrefab.nodePrefab == null)
        {
            Console.WriteLine("CampaignBench: the kit has no chapter map");
            Application.Quit();
            yield break;
        }
        PlayerSession.Instance().player = new PlayerData(JsonText.Parse("{\"id\": \"1001\", \"name\": \"Ann\", \"level\": 12}"));
        MakeCampaign();
        Transform root = ScreenStack.Instance().uiRoot.transform;
        int openNodes = 0, floorNodes = 0;
        AlternatedRounds.Side mapSide = took => OpenMap(screenPrefab, root, took, n => openNodes = n);
        AlternatedRounds.Side floorSide = took => InstantiateNodes(pagePrefab, root, took, n => floorNodes = n);
        AlternatedRounds rounds = new AlternatedRounds();
        yield return StartCoroutine(rounds.Run(this, mapSide, floorSide, Openings));
        Figure("map_nodes", openNodes);
        Figure("floor_nodes", floorNodes);
        Figure("map_ms", rounds.FirstMs);
        Figure("floor_ms", rounds.SecondMs);
        rounds.Print("CampaignBench", "map_over_floor");
        Console.WriteLine("CampaignBenchProbe done");
        Application.Quit();
    }
}
