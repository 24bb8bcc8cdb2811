using System;
using System.IO;
using System.Text;

using Dralm;
using GameJson;
using NodeJson;
using Socialnet;

// Feeds one input to one of the scripts' JSON readers (the script libraries',
// the payment and social-network libraries' and the purchase bridge's). A reader's own refusal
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
        // Eight ways: a byte that picked one of the first four readers
        // before the library readers joined picks it still when its low
        // three bits are below four, and the game's tables (a brace or a
        // bracket first) keep reaching the game's reader.
        switch (input[0] % 8)
        {
            case 0: return RunPlain(text);
            case 1: return RunNodeText(text);
            case 2: return RunNodeBinary(body);
            case 3: return RunGame(text);
            case 4: return RunPayLibrary(text);
            case 5: return RunSocialnet(text);
            case 6: return RunBridgeText(text);
            default: return RunBridgeBinary(body);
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

    // The payment library's lenient reader: a damaged text reads as null or a
    // partial value; only a bad u escape is an error.
    static int RunPayLibrary(string text)
    {
        object value;
        try
        {
            value = Json.Deserialize(text);
        }
        catch (FormatException)
        {
            return 1;
        }
        Json.Serialize(value);
        return value == null ? 1 : 0;
    }

    // The social-network library's codec: a cut or non-hexadecimal u escape
    // and number texts the platform cannot convert are its refusals.
    static int RunSocialnet(string text)
    {
        object value;
        try
        {
            value = SocialnetJson.Parse(text);
        }
        catch (FormatException)
        {
            return 1;
        }
        catch (OverflowException)
        {
            return 1;
        }
        catch (EndOfStreamException)
        {
            return 1;
        }
        SocialnetJson.Write(value);
        return 0;
    }

    // The purchase bridge's document: its parser refuses with a message of
    // its own; a document read must write out in both text forms and its
    // binary form must read back what it wrote.
    static int RunBridgeText(string text)
    {
        BlackBerryIAP.JSONNode node;
        try
        {
            node = BlackBerryIAP.JSONNode.Parse(text);
        }
        catch (Exception e)
        {
            // Its u escapes, like the node reader's, fail with the
            // platform's conversion or range errors.
            bool own = e.GetType() == typeof(Exception) && e.Message.StartsWith("The JSON text");
            bool escape = e is FormatException || e is ArgumentOutOfRangeException;
            if (!own && !escape)
                throw;
            return 1;
        }
        if ((object)node == null)
            return 1;
        node.ToString();
        node.ToString("");
        RoundTripBridge(node);
        return 0;
    }

    static int RunBridgeBinary(byte[] body)
    {
        BlackBerryIAP.JSONNode node;
        try
        {
            node = BlackBerryIAP.JSONNode.LoadFromStream(new MemoryStream(body));
        }
        catch (EndOfStreamException)
        {
            return 1;
        }
        catch (DecoderFallbackException)
        {
            // A text whose bytes are not UTF-8.
            return 1;
        }
        catch (Exception e)
        {
            if (e.GetType() != typeof(Exception) || !e.Message.StartsWith("The binary document"))
                throw;
            return 1;
        }
        node.ToString();
        RoundTripBridge(node);
        return 0;
    }

    static void RoundTripBridge(BlackBerryIAP.JSONNode node)
    {
        string first = node.SaveToBase64();
        string second = BlackBerryIAP.JSONNode.LoadFromBase64(first).SaveToBase64();
        if (first != second)
            throw new InvalidDataException("the bridge document's binary form did not read back what it wrote");
    }
}
