using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;

namespace NodeJson
{
    // Reads text into a node tree in one pass with an explicit stack of open
    // containers. It is forgiving: what it does not understand becomes token
    // text or is dropped, and every scalar is kept as the text that stood in
    // the input.
    static class JSONTextReader
    {
        public const string TooManyClosingMessage = "JSON parse: too many closing brackets";
        public const string UnbalancedQuotesMessage = "JSON parse: unbalanced quotation marks";
        public const string BadEscapeMessage = "JSON parse: an escape runs past the end of the text";
        public const string BadUnicodeEscapeMessage = "JSON parse: a \\u escape needs four hexadecimal digits";
        public const string TooDeepMessage = "JSON parse: containers nest too deeply";
        // Deeper trees could not be written or walked without running out of stack.
        public const int MaxDepth = 512;

        static void Store(JSONNode current, string key, string token, bool trimKey)
        {
            if (current == null || token.Length == 0)
                return;
            if (current is JSONListNode)
                current.Append(new JSONTextNode(token));
            else
            {
                string k = trimKey ? key.Trim() : key;
                if (k.Length > 0)
                    current.AddMember(k, new JSONTextNode(token));
            }
        }

        public static JSONNode Read(string text)
        {
            // The open containers, innermost last.
            List<JSONNode> stack = new List<JSONNode>();
            JSONNode current = null;
            StringBuilder token = new StringBuilder();
            string key = "";
            bool quoted = false;
            for (int i = 0; i < text.Length; ++i)
            {
                char c = text[i];
                switch (c)
                {
                    case '{':
                    case '[':
                        if (quoted)
                        {
                            token.Append(c);
                            break;
                        }
                        if (stack.Count >= MaxDepth)
                            throw new Exception(TooDeepMessage);
                        JSONNode opened = c == '{' ? (JSONNode)new JSONMapNode() : new JSONListNode();
                        stack.Add(opened);
                        if (current != null)
                        {
                            key = key.Trim();
                            if (current is JSONListNode)
                                current.Append(opened);
                            else if (key.Length > 0)
                                current.AddMember(key, opened);
                        }
                        key = "";
                        token.Length = 0;
                        current = opened;
                        break;
                    case '}':
                    case ']':
                        if (quoted)
                        {
                            token.Append(c);
                            break;
                        }
                        if (stack.Count == 0)
                            throw new Exception(TooManyClosingMessage);
                        stack.RemoveAt(stack.Count - 1);
                        Store(current, key, token.ToString(), true);
                        key = "";
                        token.Length = 0;
                        if (stack.Count > 0)
                            current = stack[stack.Count - 1];
                        break;
                    case ':':
                        if (quoted)
                        {
                            token.Append(c);
                            break;
                        }
                        key = token.ToString();
                        token.Length = 0;
                        break;
                    case ',':
                        if (quoted)
                        {
                            token.Append(c);
                            break;
                        }
                        Store(current, key, token.ToString(), false);
                        key = "";
                        token.Length = 0;
                        break;
                    case '"':
                        quoted = !quoted;
                        break;
                    case '\r':
                    case '\n':
                        break;
                    case ' ':
                    case '\t':
                        if (quoted)
                            token.Append(c);
                        break;
                    case '\\':
                        ++i;
                        if (!quoted)
                            break;
                        if (i >= text.Length)
                            throw new Exception(BadEscapeMessage);
                        char escaped = text[i];
                        switch (escaped)
                        {
                            case 't': token.Append('\t'); break;
                            case 'r': token.Append('\r'); break;
                            case 'n': token.Append('\n'); break;
                            case 'b': token.Append('\b'); break;
                            case 'f': token.Append('\f'); break;
                            case 'u':
                                int code;
                                if (i + 4 >= text.Length)
                                    throw new Exception(BadEscapeMessage);
                                if (!int.TryParse(text.Substring(i + 1, 4), NumberStyles.AllowHexSpecifier,
                                        CultureInfo.InvariantCulture, out code))
                                    throw new Exception(BadUnicodeEscapeMessage);
                                token.Append((char)code);
                                i += 4;
                                break;
                            default: token.Append(escaped); break;
                        }
                        break;
                    default:
                        token.Append(c);
                        break;
                }
            }
            if (quoted)
                throw new Exception(UnbalancedQuotesMessage);
            return current;
        }
    }

    // Text forms of a reference that may be absent, and the indentation unit.
    static class JSONTextWriter
    {
        public const string IndentUnit = "   ";

        public static string TextOf(JSONNode node) { return ReferenceEquals(node, null) ? "null" : node.ToText(); }

        internal static string IndentedTextOf(JSONNode node, string prefix)
        {
            return ReferenceEquals(node, null) ? "null" : node.ToIndentedText(prefix);
        }

        // An absent element is stored as an empty text.
        internal static void WriteBinaryOf(JSONNode node, BinaryWriter writer)
        {
            if (ReferenceEquals(node, null))
            {
                writer.Write((byte)JSONStorageTag.Text);
                writer.Write("");
            }
            else
                node.WriteBinary(writer);
        }
    }
}
