using System;
using System.IO;
using System.Text;

using GameJson;
using NodeJson;

// Feeds one input to one of the scripts' JSON readers. A reader's own refusal
// of a damaged text is a pass: its error type with its message, or the
// platform's conversion failures where a reader lets them through (number
// texts and u escapes; the node reader's escapes also with an index or range
// failure). Any other exception is a finding, which Run hands to the native
// driver as text. A value that
// was read must also write out again, and the binary node form must read
// back what it wrote.
public static class JsonFuzzHarness
{
    // Null when the input was read or refused as it should be; otherwise
    // what went wrong, for the driver to report before it aborts.
    public static string Run(byte[] input)
    {
        try
        {
            Feed(input);
            return null;
        }
        catch (Exception e)
        {
            return e.ToString();
        }
    }

    // 0 when the input was read, 1 when the reader refused it.
    static int Feed(byte[] input)
    {
        if (input.Length == 0)
            return 1;
        byte[] body = new byte[input.Length - 1];
        Array.Copy(input, 1, body, 0, body.Length);
        string text = Encoding.UTF8.GetString(body);
        switch (input[0] % 4)
        {
            case 0: return RunPlain(text);
            case 1: return RunNodeText(text);
            case 2: return RunNodeBinary(body);
            default: return RunGame(text);
        }
    }

    static int RunPlain(string text)
    {
        object value;
        try
        {
            value = PlainJson.Read(text);
        }
        catch (FormatException)
        {
            return 1;
        }
        catch (OverflowException)
        {
            return 1;
        }
        try
        {
            PlainJson.Write(value);
        }
        catch (ArgumentException e)
        {
            if (e.Message != PlainJsonWriter.NotFiniteMessage)
                throw;
        }
        return 0;
    }

    static int RunNodeText(string text)
    {
        JSONNode node;
        try
        {
            node = JSONNode.Parse(text);
        }
        catch (Exception e)
        {
            bool own = e.GetType() == typeof(Exception) && e.Message.StartsWith("JSON parse:");
            bool escape = e is FormatException || e is IndexOutOfRangeException || e is ArgumentOutOfRangeException;
            if (!own && !escape)
                throw;
            return 1;
        }
        RoundTripBinary(node);
        return 0;
    }

    static int RunNodeBinary(byte[] body)
    {
        JSONNode node;
        try
        {
            node = JSONNode.LoadBinary(new MemoryStream(body));
        }
        catch (FormatException e)
        {
            if (!e.Message.StartsWith(JSONNode.BadBinaryMessage))
                throw;
            return 1;
        }
        catch (EndOfStreamException)
        {
            return 1;
        }
        catch (Exception e)
        {
            if (e.GetType() != typeof(Exception) || !e.Message.StartsWith("Unknown JSON node storage tag"))
                throw;
            return 1;
        }
        RoundTripBinary(node);
        return 0;
    }

    static void RoundTripBinary(JSONNode node)
    {
        if (JSONNode.IsSame(node, null))
            return;
        MemoryStream first = new MemoryStream();
        node.SaveBinary(first);
        JSONNode again = JSONNode.LoadBinary(new MemoryStream(first.ToArray()));
        MemoryStream second = new MemoryStream();
        again.SaveBinary(second);
        if (Convert.ToBase64String(first.ToArray()) != Convert.ToBase64String(second.ToArray()))
            throw new InvalidDataException("the binary node form did not read back what it wrote");
    }

    static int RunGame(string text)
    {
        JsonData value;
        try
        {
            value = JsonText.Parse(text);
        }
        catch (JsonError)
        {
            return 1;
        }
        catch (FormatException)
        {
            return 1;
        }
        catch (OverflowException)
        {
            return 1;
        }
        try
        {
            JsonText.Write(value);
        }
        catch (JsonError e)
        {
            if (!e.Message.EndsWith(JsonSyntax.NotFiniteMessage))
                throw;
        }
        return 0;
    }
}
