using System;
using System.Collections;
using GameJson;
using KorvaEngine;
using T = ProtocolNames.DataTables;

// A level script that starts the five tables (from their local copies when a
// run before left them), downloads each from the game server (the card table
// twice before any answer), reports what the tables answer before and after,
// runs the per-language table chain twice and calls the ad-event front.
public class DataTablesProbe : MonoBehaviour, ILocalisedTablesOwner
{
    readonly JsonData[] m_Tables = new JsonData[3];
    int m_Answers;
    string m_CardCallbacks = "";

    public void SetLocalisedTable(int index, JsonData table)
    {
        m_Tables[index] = table;
        Console.WriteLine("DataTablesProbe: table " + index + " " + JsonText.Write(table));
    }

    static string Name(CardInfo card) { return card != null ? card.GetName() : "none"; }

    static void Report(string when)
    {
        DataTable cards = DataTable.Instance();
        ItemTemplateTable items = ItemTemplateTable.Instance();
        SkillTable skills = SharedInstance<SkillTable>.Instance();
        ProgressTable progress = SharedInstance<ProgressTable>.Instance();
        GameParams parameters = SharedInstance<GameParams>.Instance();
        RuneInfo rune = items.Find("31");
        SkillData skill = skills.Find("s1");
        GroupDefinition group = progress.FindGroup("g0");
        Console.WriteLine("DataTablesProbe: " + when + " cards " + cards.IsLoaded() + " " + cards.byKey.Count + " " +
                          Name(cards.Find("11")) + " " + Name(cards.Find("99")) + " | items " + items.IsLoaded() + " " +
                          (rune != null ? rune.GetName() : "none") + " | skills " + skills.IsLoaded() + " " +
                          (skill != null ? skill.GetIconNumber().ToString() : "none") + " | progress " + progress.IsLoaded() + " " +
                          (group != null ? group.GetStepCount() + " " + progress.FindStep("k1").GetId() : "none") +
                          " | params " + parameters.IsLoaded() + " " + (parameters.content != null ? parameters.GetM01().ToString() : "none"));
    }

    static string Keys(CardInfo[] cards) { return string.Join(",", Array.ConvertAll(cards, c => c.GetKey())); }
    static string Keys(RuneInfo[] runes) { return string.Join(",", Array.ConvertAll(runes, r => r.GetKey())); }

    IEnumerator Start()
    {
        // The level's own camera draws nothing: the run reads lines, not the
        // level's scene, whose drawing was most of each frame's time.
        Camera main = Camera.main;
        if (main != null)
            main.cullingMask = 0;
        GameConfig config = GameConfig.Instance;
        yield return null;
        Console.WriteLine("DataTablesProbe: copy " + DataCache.PathOf(T.CardCopy));
        Report("start");
        ResponseCallback counted = answer => ++m_Answers;
        DataTable cards = DataTable.Instance();
        cards.Download(answer => { m_CardCallbacks += "first " + answer.IsSuccess() + " "; ++m_Answers; });
        cards.Download(answer => { m_CardCallbacks += "second " + answer.IsSuccess() + " "; ++m_Answers; });
        ItemTemplateTable.Instance().Download(counted);
        SharedInstance<SkillTable>.Instance().Download(counted);
        SharedInstance<ProgressTable>.Instance().Download(counted);
        SharedInstance<GameParams>.Instance().Download(counted);
        float started = Time.realtimeSinceStartup;
        while (m_Answers < 6 && Time.realtimeSinceStartup - started < 30f)
            yield return null;
        // The card table's second request is answered too; it finds no callback.
        for (int i = 0; i < 30; ++i)
            yield return null;
        Console.WriteLine("DataTablesProbe: answers " + m_Answers + " card callbacks " + m_CardCallbacks.Trim());
        Report("after");
        Console.WriteLine("DataTablesProbe: cards 255 " + Keys(cards.Query(255)) + " 463 " + Keys(cards.Query(463)) +
                          " | items 255 " + Keys(ItemTemplateTable.Instance().Query(255)) + " 463 " +
                          Keys(ItemTemplateTable.Instance().Query(463)));

        // The per-language tables, one after the other; then under a locale
        // whose second table is missing.
        LocalisedTableChain.Start(this);
        for (int i = 0; i < 10; ++i)
            yield return null;
        config.localeCode1 = "fr";
        LocalisedTableChain.Start(this);
        for (int i = 0; i < 10; ++i)
            yield return null;
        Console.WriteLine("DataTablesProbe: tables now " + string.Join(" ", Array.ConvertAll(m_Tables, t => t != null ? JsonText.Write(t) : "none")));

        vesk_adv_lib.IosHelper.Init(ProtocolNames.AdEvent.GameText);
        vesk_adv_lib.IosHelper.ReportAdEvent(ProtocolNames.AdEvent.GuideStartEvent, "");
        Console.WriteLine("DataTablesProbe: done");
        Application.Quit();
    }
}
