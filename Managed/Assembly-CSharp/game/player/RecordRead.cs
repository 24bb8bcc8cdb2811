using System;
using System.Globalization;
using GameJson;

// A member of an answer that is missing where it must be, or that holds no
// decimal integer where one is needed: an error of the answer.
public class RecordError : Exception
{
    public RecordError(string message) : base(message) { }
}

// Where the plain record classes write their log lines (the engine log, at
// information and warning level) and send their messages to the open
// screens; each can be pointed elsewhere where no engine runs.
public static class PlayerLog
{
    public static Action<string> engine = text => KorvaEngine.Debug.Log(text);
    public static Action<string> warning = text => KorvaEngine.Debug.LogWarning(text);
    // A message without argument to the open screens.
    public static Action<string> notify = message => Messaging.Send(message);
}

// The ways the player's records read and write one member of their JSON
// object. The plain shapes need the member; the guarded ones answer 0 or the
// empty text for members the server may leave out.
public static class RecordRead
{
    public static string Text(JsonData node, string name)
    {
        JsonData member = node != null ? node.Find(name) : null;
        if (member == null)
            throw new RecordError("the record has no member " + name);
        return member.ToText();
    }

    internal static int ParseInt(string text, string name)
    {
        int value;
        if (text == null || !int.TryParse(text, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out value))
            throw new RecordError("the member " + name + " holds no decimal integer");
        return value;
    }

    // A decimal integer text, or false for anything else (no exception).
    internal static bool TryParseInt(string text, out int value)
    {
        return int.TryParse(text, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out value);
    }

    public static int Int(JsonData node, string name) { return ParseInt(Text(node, name), name); }

    internal static int IntOrZeroIfAbsent(JsonData node, string name)
    {
        return node == null || node.Find(name) == null ? 0 : Int(node, name);
    }

    internal static int IntUnlessPresent(JsonData node, string name)
    {
        return node == null || !node.HasKey(name) ? 0 : Int(node, name);
    }

    internal static int IntOrZeroIfZero(JsonData node, string name)
    {
        return JsonText.ToNumber(node != null ? node.Find(name) : null) == 0 ? 0 : Int(node, name);
    }

    public static bool Flag(JsonData node, string name) { return Int(node, name) != 0; }

    public static string TextOrEmpty(JsonData node, string name)
    {
        JsonData member = node != null && node.HasKey(name) ? node.Find(name) : null;
        return member != null ? member.ToText() ?? "" : "";
    }

    public static void SetInt(JsonData node, string name, int value) { node.SetMember(name, JsonText.FromInt(value)); }

    public static void SetText(JsonData node, string name, string value) { node.SetMember(name, JsonText.FromString(value)); }

    // The array member when the node holds it as an array with at least one
    // element; otherwise none.
    internal static JsonData NonEmptyArray(JsonData node, string name)
    {
        JsonData member = node != null && node.HasKey(name) ? node.Find(name) : null;
        return member != null && member.IsArray() && member.Count() > 0 ? member : null;
    }

    internal static string Decimal(int value) { return value.ToString(CultureInfo.InvariantCulture); }
}
