using System;
using System.Collections.Generic;
using System.Text;
using Dralm;

// What the platform library's JSON benchmark calls: a pay-channel list of a
// given size, as the platform sends it, read by the library's lenient reader
// and by the runtime's own System.Json.
public static class DralmJsonBenchCalls
{
    public static string MakeChannelList(int bytes)
    {
        StringBuilder text = new StringBuilder("{\"returnCode\":\"0\",\"returnMsg\":\"ok\",\"returnObjs\":{\"payChannels\":[");
        for (int i = 0; text.Length < bytes; ++i)
        {
            if (i > 0)
                text.Append(',');
            text.Append("{\"gameName\":\"korva\",\"pcName\":\"Channel ").Append(i).Append(" \\u4e2d\",\"pcDesc\":\"pay with channel ")
                .Append(i).Append("\",\"payType\":\"").Append(i % 15).Append("\",\"pcIcon\":\"https://cdn.example/icons/").Append(i)
                .Append(".png\",\"pcId\":\"ch").Append(i).Append("\",\"pcSort\":").Append(i).Append(",\"pcState\":true,\"pcRate\":")
                .Append(i * 0.5).Append('}');
        }
        return text.Append("]}}").ToString();
    }

    public static int ParseLibrary(string text)
    {
        Dictionary<string, object> answer = (Dictionary<string, object>)Json.Deserialize(text);
        return ((List<object>)((Dictionary<string, object>)answer["returnObjs"])["payChannels"]).Count;
    }

    public static int ParseSystemJson(string text) { return System.Json.JsonValue.Parse(text)["returnObjs"]["payChannels"].Count; }
}
