using System;
using System.Collections;
using System.Text;
using KorvaEngine;

namespace KorvaTests
{
    public static class WebProbes
    {
        static WWW s_Request;

        static string Hex(byte[] bytes)
        {
            StringBuilder text = new StringBuilder();
            foreach (byte b in bytes)
                text.Append(b >= 0x20 && b < 0x7F ? ((char)b).ToString() : "<" + b.ToString("x2") + ">");
            return text.ToString();
        }

        public static string UrlEncodedForm()
        {
            MultipartForm form = new MultipartForm();
            form.AddField("a", "b c");
            string body = Encoding.ASCII.GetString(form.data);
            string type = (string)form.headers["Content-Type"];
            MultipartForm empty = new MultipartForm();
            return body + "|" + type + "|" + empty.data.Length;
        }

        public static string Boundary()
        {
            MultipartForm form = new MultipartForm();
            form.AddBinaryData("f", new byte[] {1, 2, 3});
            string type = (string)form.headers["Content-Type"];
            string again = (string)form.headers["Content-Type"];
            const string prefix = "multipart/form-data; boundary=\"";
            if (!type.StartsWith(prefix) || !type.EndsWith("\"") || type != again)
                return "bad header: " + type;
            string boundary = type.Substring(prefix.Length, type.Length - prefix.Length - 1);
            foreach (char c in boundary)
                if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
                    return "bad character in " + boundary;
            return boundary.Length.ToString();
        }

        // The multipart body with the boundary replaced by "B".
        public static string MultipartBody()
        {
            MultipartForm form = new MultipartForm();
            form.AddField("name", "Ilse");
            byte[] png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00};
            byte[] signatureOnly = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
            form.AddBinaryData("pic", png);
            form.AddBinaryData("sig", signatureOnly);
            form.AddBinaryData("n\u00e4me", new byte[] {0x41}, "f.txt", "text/x");
            string type = (string)form.headers["Content-Type"];
            string boundary = type.Substring(31, 40);
            return Hex(form.data).Replace(boundary, "B");
        }

        // Names a script may give a field or a file: with a double quote, with
        // a line break that would start a header of its own, and plain ones.
        // The multipart body is read back as a server reads it: each part's
        // head must be its two header lines, and the name and file name
        // parameters (a Q-encoded word decoded, the %22, %0D and %0A escapes
        // undone) must give the names added. Answers the names read back, or
        // what was wrong with a head.
        public static string HeadNamesReadBack()
        {
            MultipartForm form = new MultipartForm();
            form.AddBinaryData("a\"b", new byte[] {1}, "x\".txt\"; name=\"evil");
            form.AddBinaryData("a\r\nX-Injected: 1", new byte[] {2}, "f\nile");
            form.AddBinaryData("\u00e4\"", new byte[] {3}, "plain.txt");
            form.AddBinaryData("100% plain", new byte[] {4}, "-");
            string type = (string)form.headers["Content-Type"];
            string delimiter = "\r\n--" + type.Substring(31, 40);
            string body = Encoding.UTF8.GetString(form.data);
            string[] parts = body.Split(new[] {delimiter}, StringSplitOptions.None);
            StringBuilder names = new StringBuilder();
            // The text before the first delimiter is empty, the last part is the closing "--".
            for (int i = 1; i < parts.Length - 1; i++)
            {
                int headEnd = parts[i].IndexOf("\r\n\r\n");
                string[] lines = parts[i].Substring(2, headEnd - 2).Split(new[] {"\r\n"}, StringSplitOptions.None);
                if (lines.Length != 2 || !lines[1].StartsWith("Content-Disposition: form-data; name=\""))
                    return "bad head: " + Hex(Encoding.UTF8.GetBytes(parts[i].Substring(0, headEnd)));
                string rest = lines[1].Substring("Content-Disposition: form-data; name=\"".Length);
                int close = rest.IndexOf('"');
                names.Append(ReadHeadName(rest.Substring(0, close))).Append('|');
                rest = rest.Substring(close + 1);
                const string fileStart = "; filename=\"";
                if (!rest.StartsWith(fileStart) || rest.IndexOf('"', fileStart.Length) != rest.Length - 1)
                    return "bad file name parameter: " + rest;
                names.Append(ReadHeadName(rest.Substring(fileStart.Length, rest.Length - fileStart.Length - 1)))
                    .Append('|');
            }
            return names.ToString();
        }

        static string ReadHeadName(string word)
        {
            const string opener = "=?utf-8?Q?";
            if (word.StartsWith(opener) && word.EndsWith("?="))
                word = WebTextTranscoder.QPDecode(word.Substring(opener.Length, word.Length - opener.Length - 2));
            return word.Replace("%22", "\"").Replace("%0D", "\r").Replace("%0A", "\n");
        }

        public static string Transcoding()
        {
            byte[] e4 = {0xE4};
            return Encoding.ASCII.GetString(WebTextTranscoder.URLEncode(e4)) + "|" +
                   Encoding.ASCII.GetString(WebTextTranscoder.QPEncode(e4)) + "|" +
                   WebTextTranscoder.URLEncode("a b~") + "|" + WebTextTranscoder.QPEncode("a b") + "|" +
                   WebTextTranscoder.URLDecode("x%4") + "|" + WebTextTranscoder.URLDecode("%zzq") + "|" +
                   WebTextTranscoder.URLDecode("a+b%41") + "|" + WebTextTranscoder.SevenBitClean("") + "|" +
                   WebTextTranscoder.SevenBitClean("a\tb") + "|" +
                   WebTextTranscoder.URLDecode(WebTextTranscoder.URLEncode("100% +&=\u00e9")) + "|" +
                   WebTextTranscoder.QPDecode(WebTextTranscoder.QPEncode("=_? \u00e9"));
        }

        public static string Escaping()
        {
            return WWW.EscapeURL("a b/\u00e9") + "|" + (WWW.EscapeURL("", null) == "") + "|" +
                   (WWW.EscapeURL(null) == null) + "|" + (WWW.EscapeURL("x", null) == null) + "|" +
                   WWW.UnEscapeURL("a b") + "|" + WWW.UnEscapeURL("a+b%c3%a9");
        }

        public static string FlattenHeaders()
        {
            Hashtable headers = new Hashtable();
            headers["X-One"] = "1";
            headers["X-Two"] = 2;
            WWW www = new WWW("http://127.0.0.1:1/", new byte[] {1}, headers);
            www.Dispose();
            return "ok";
        }

        public static void Start(string url)
        {
            s_Request = new WWW(url);
        }

        public static string StartCached(string url)
        {
            s_Request = WWW.LoadFromCacheOrDownload(url, 1);
            return (s_Request.bytes == null) + "|" + s_Request.url;
        }

        public static void StartPost(string url)
        {
            MultipartForm form = new MultipartForm();
            form.AddField("player", "Ilse");
            Hashtable headers = form.headers;
            headers["X-Extra"] = "yes";
            s_Request = new WWW(url, form.data, headers);
        }

        // The request's bundle: its main asset's name, "null" without one.
        public static string BundleName()
        {
            AssetBundle bundle = s_Request.assetBundle;
            if (bundle == null)
                return "null";
            string name = bundle.mainAsset.name;
            bundle.Unload(true);
            return name;
        }

        public static string IsDone()
        {
            return s_Request.isDone ? "yes" : "no";
        }

        public static string NotDoneErrors()
        {
            string result = "";
            try
            {
                string t = s_Request.text;
                result += "no exception";
            }
            catch (KorvaException e)
            {
                result += e.Message;
            }
            try
            {
                var h = s_Request.responseHeaders;
                result += "|no exception";
            }
            catch (KorvaException e)
            {
                result += "|" + e.Message;
            }
            return result + "|" + s_Request.bytes.Length + "|" + s_Request.size;
        }

        public static string Text()
        {
            return s_Request.error == null ? s_Request.text : "error: " + s_Request.error;
        }

        public static string Header(string name)
        {
            string value;
            return s_Request.responseHeaders.TryGetValue(name, out value) ? "[" + value + "]" : "absent";
        }

        public static string Disposed()
        {
            s_Request.Dispose();
            s_Request.Dispose();
            // The one query that never looks at the request still answers.
            string security = s_Request.enforceWebSecurityRestrictions() + "|";
            try
            {
                bool done = s_Request.isDone;
                return security + "no exception";
            }
            catch (NullReferenceException e)
            {
                return security + e.Message;
            }
        }

        public static string KorvaWeb()
        {
            s_Request.LoadKorvaWeb();
            return "ok";
        }
    }
}
