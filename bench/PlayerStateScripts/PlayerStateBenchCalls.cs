using System;
using System.Globalization;
using System.Text;
using GameJson;

// What the player state benchmark calls: a player answer of a given size
// whose data holds owned cards of 40 templates, read into the card store and
// sorted by two orders; and the same text parsed by System.Json alone. The
// templates come from a real card table started from its copy text.
public static class PlayerStateBenchCalls
{
    static DataTable s_Templates;

    static void Prepare()
    {
        if (s_Templates != null)
            return;
        Action<string> quiet = text => { };
        DataLog.engine = DataLog.console = DataLog.consoleAlt = quiet;
        PlayerLog.engine = PlayerLog.warning = quiet;
        StringBuilder rows = new StringBuilder("[");
        for (int t = 1; t <= 40; ++t)
        {
            if (t > 1)
                rows.Append(',');
            rows.Append("{\"").Append(ProtocolNames.CardTemplate.Key).Append("\":\"").Append(t).Append("\",\"")
                .Append(ProtocolNames.CardTemplate.Name).Append("\":\"T").Append(t).Append("\",\"")
                .Append(ProtocolNames.CardTemplate.M04).Append("\":").Append(t % 9).Append(",\"")
                .Append(ProtocolNames.CardTemplate.M07).Append("\":").Append(t * 3).Append(",\"")
                .Append(ProtocolNames.CardTemplate.M08).Append("\":\"").Append(t % 5).Append("\",\"")
                .Append(ProtocolNames.CardTemplate.ArrayA).Append("\":[");
            for (int l = 0; l < 60; ++l)
                rows.Append(l > 0 ? "," : "").Append((l * 7 + t) % 100);
            rows.Append("],\"").Append(ProtocolNames.CardTemplate.ArrayB).Append("\":[");
            for (int l = 0; l < 60; ++l)
                rows.Append(l > 0 ? "," : "").Append((l * 13 + t * 5) % 200);
            rows.Append("]}");
        }
        s_Templates = new DataTable(rows.Append(']').ToString());
        PlayerTemplates.card = id => TableLookups.Card(s_Templates, id);
    }

    public static string MakeAnswer(int bytes)
    {
        Prepare();
        StringBuilder text = new StringBuilder("{\"code\":1,\"time\":1702345678,\"data\":{\"")
            .Append(ProtocolNames.Collections.StoreCards).Append("\":[");
        for (int i = 0; text.Length < bytes; ++i)
        {
            if (i > 0)
                text.Append(',');
            text.Append("{\"").Append(ProtocolNames.Records.CardId).Append("\":\"c").Append(i).Append("\",\"")
                .Append(ProtocolNames.Records.TemplateId).Append("\":\"").Append(i % 41 + 1).Append("\",\"")
                .Append(ProtocolNames.Records.OwnerId).Append("\":\"1001\",\"")
                .Append(ProtocolNames.Records.Level).Append("\":").Append(i % 60).Append(",\"")
                .Append(ProtocolNames.Records.OptionA).Append("\":").Append(i % 6).Append(",\"")
                .Append(ProtocolNames.Records.Value2).Append("\":").Append(i % 1000).Append('}');
        }
        return text.Append("]}}").ToString();
    }

    public static int ParseIntoCollections(string text)
    {
        Prepare();
        CardStore store = new CardStore();
        store.Load(JsonText.Parse(text).Find(ProtocolNames.Members.Data));
        store.SortCards(RecordOrder.ByArrayB);
        store.SortCards(RecordOrder.ByScore);
        return store.GetCardIds().Count;
    }

    public static int ParseSystemJson(string text)
    {
        return System.Json.JsonValue.Parse(text)["data"][ProtocolNames.Collections.StoreCards].Count;
    }
}
