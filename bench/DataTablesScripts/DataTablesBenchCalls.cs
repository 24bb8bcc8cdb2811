using System.Collections.Generic;
using System.Text;

// What the table benchmark calls: five tables of `count` rows started from
// copy texts, and lookups by key in each; the floor is a plain dictionary of
// the same keys.
public static class DataTablesBenchCalls
{
    static DataTable s_Cards;
    static ItemTemplateTable s_Items;
    static SkillTable s_Skills;
    static ProgressTable s_Progress;
    static GameParams s_Params;
    static Dictionary<string, object> s_Floor;
    static string[] s_Keys;

    static string Rows(int count, string format)
    {
        StringBuilder text = new StringBuilder("[");
        for (int i = 0; i < count; ++i)
            text.Append(i > 0 ? "," : "").Append(string.Format(format, i + 100, i % 5 + 1, i % 4 + 1));
        return text.Append("]").ToString();
    }

    public static int Prepare(int count)
    {
        s_Cards = new DataTable(Rows(count, "{{\"key\":\"{0}\",\"name\":\"c{0}\",\"grade\":{1},\"type\":\"{2}\",\"values_c\":[1,2,3]}}"));
        s_Items = new ItemTemplateTable(Rows(count, "{{\"rune_key\":\"{0}\",\"rune_name\":\"r{0}\",\"grade\":{1},\"rune_type\":\"{2}\"}}"));
        s_Skills = new SkillTable(Rows(count, "{{\"skill_key\":\"{0}\",\"k04\":{1}}}"));
        StringBuilder groups = new StringBuilder("[");
        for (int g = 0; g < count / 10; ++g)
        {
            groups.Append(g > 0 ? "," : "").Append("{\"id\":\"").Append(g + 100).Append("\",\"position\":").Append(g).Append(",\"steps\":[");
            for (int s = 0; s < 10; ++s)
                groups.Append(s > 0 ? "," : "").Append("{\"step\":\"").Append(g * 10 + s + 100).Append("\",\"position\":").Append(s)
                      .Append(",\"step_type\":").Append(s % 3).Append("}");
            groups.Append("]}");
        }
        s_Progress = new ProgressTable(groups.Append("]").ToString());
        StringBuilder parameters = new StringBuilder("{");
        for (int p = 1; p <= 12; ++p)
            parameters.Append(p > 1 ? "," : "").Append("\"gp").Append(p.ToString("00")).Append("\":").Append(p * 10);
        s_Params = new GameParams(parameters.Append("}").ToString());
        s_Keys = new string[count + 1];
        s_Floor = new Dictionary<string, object>();
        for (int i = 0; i < count; ++i)
        {
            s_Keys[i] = (i + 100).ToString();
            s_Floor[s_Keys[i]] = s_Keys[i];
        }
        s_Keys[count] = "missing";
        return s_Cards.byKey.Count + s_Items.byKey.Count + s_Skills.byKey.Count + s_Progress.stepsByKey.Count;
    }

    // `n` lookups round the keys (one in count + 1 misses); the number found.
    public static int Lookup(int table, int n)
    {
        int found = 0;
        string[] keys = s_Keys;
        for (int i = 0; i < n; ++i)
        {
            string key = keys[i % keys.Length];
            object hit;
            switch (table)
            {
                case 0: hit = s_Cards.Find(key); break;
                case 1: hit = s_Items.Find(key); break;
                case 2: hit = s_Skills.Find(key); break;
                case 3: hit = s_Progress.FindStep(key); break;
                case 4: hit = s_Progress.FindGroup(key); break;
                case 5: hit = s_Params.GetM01() + s_Params.GetM12(); break;
                default: s_Floor.TryGetValue(key, out hit); break;
            }
            if (hit != null)
                ++found;
        }
        return found;
    }
}
