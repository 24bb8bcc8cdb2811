using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;

namespace KorvaEngine
{
    // One web request: a download (GET) or an upload (POST with a body and
    // request headers). The request lives on the native side and runs in
    // the background from construction on; yielding the handle in a
    // coroutine resumes it once the request is done.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WWW : IDisposable
    {
        // The native request; written only by the native side.
        internal IntPtr m_Ptr;

        private const string kStatusKey = "STATUS";
        private const string kProtocolName = "HTTP";
        private const string kContentTypeKey = "CONTENT-TYPE";
        private const string kHeadersNotDone = "WWW is not finished downloading yet";
        private const string kTextNotDone = "WWW is not ready downloading yet";
        private const string kNullHeaderText = "The response header text cannot be null";
        private const string kUnknownEncodingPrefix = "Unsupported encoding: '";
        private const string kUnknownEncodingSuffix = "'";

        public WWW(string url)
        {
            InitWWW(url, null, null);
        }

        // The form's header table is read before its body.
        public WWW(string url, MultipartForm form)
        {
            string[] headers = FlattenedHeadersFrom(form.headers);
            InitWWW(url, form.data, headers);
        }

        public WWW(string url, byte[] postData)
        {
            InitWWW(url, postData, null);
        }

        public WWW(string url, byte[] postData, IDictionary headers)
        {
            InitWWW(url, postData, FlattenedHeadersFrom(headers));
        }

        // A cached asset-bundle download of the given version.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern WWW(string url, int version, uint crc);

        public static WWW LoadFromCacheOrDownload(string url, int version)
        {
            return LoadFromCacheOrDownload(url, version, 0u);
        }

        public static WWW LoadFromCacheOrDownload(string url, int version, uint crc)
        {
            return new WWW(url, version, crc);
        }

        public void Dispose()
        {
            DestroyWWW(true);
        }

        ~WWW()
        {
            DestroyWWW(false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InitWWW(string url, byte[] postData, string[] iHeaders);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void DestroyWWW(bool cancel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool enforceWebSecurityRestrictions();

        public extern string responseHeadersString
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern byte[] bytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // A new audio clip over the download (3D, not streamed, its type from
        // the URL); null without an audio system.
        public AudioClip audioClip
        {
            get { return GetAudioClip(true); }
        }

        public AudioClip GetAudioClip(bool threeD)
        {
            return GetAudioClip(threeD, false);
        }

        public AudioClip GetAudioClip(bool threeD, bool stream)
        {
            return GetAudioClip(threeD, stream, AudioType.UNKNOWN);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AudioClip GetAudioClip(bool threeD, bool stream, AudioType audioType);

        // The body decoded as Ogg Vorbis once done (null before, and where
        // the audio system takes no Ogg).
        public extern AudioClip oggVorbis
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // A new texture holding the downloaded image (empty until the
        // download is done).
        public Texture2D texture
        {
            get { return GetTexture(false); }
        }

        // The same, without a readable copy of the pixels kept in memory.
        public Texture2D textureNonReadable
        {
            get { return GetTexture(true); }
        }

        public static Texture2D GetTextureFromURL(string url)
        {
            return new WWW(url).texture;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Texture2D GetTexture(bool markNonReadable);

        // Decodes the downloaded image into an existing texture; nothing
        // happens before the download is done.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadImageIntoTexture(Texture2D tex);

        public extern int size
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern string error
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool isDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float progress
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float uploadProgress
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int bytesDownloaded
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern string url
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The asset bundle the download holds: for a cached download the
        // bundle from the cache; null while not done or when the body holds
        // no bundle.
        public extern AssetBundle assetBundle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern ThreadPriority threadPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // A one-shot request whose text is returned only if it is complete
        // at once.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetURL(string url);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadKorvaWeb();

        // A new dictionary on every call: the upper-cased header names, and
        // the status line under its own key.
        public Dictionary<string, string> responseHeaders
        {
            get
            {
                if (!isDone)
                    throw new KorvaException(kHeadersNotDone);
                return ParseHTTPHeaderString(responseHeadersString);
            }
        }

        // The body decoded with the charset the response announced (UTF-8
        // when none or an unknown one).
        public string text
        {
            get
            {
                if (!isDone)
                    throw new KorvaException(kTextNotDone);
                Encoding encoding = GetTextEncoder();
                byte[] body = bytes;
                return encoding.GetString(body, 0, bytes.Length);
            }
        }

        public string data
        {
            get { return text; }
        }

        internal static Encoding DefaultEncoding
        {
            get { return Encoding.ASCII; }
        }

        public static string EscapeURL(string s)
        {
            return EscapeURL(s, Encoding.UTF8);
        }

        public static string EscapeURL(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s == "")
                return "";
            if (e == null)
                return null;
            return WebTextTranscoder.URLEncode(s, e);
        }

        public static string UnEscapeURL(string s)
        {
            return UnEscapeURL(s, Encoding.UTF8);
        }

        public static string UnEscapeURL(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s.IndexOf('%') == -1 && s.IndexOf('+') == -1)
                return s;
            return WebTextTranscoder.URLDecode(s, e);
        }

        internal static string[] FlattenedHeadersFrom(IDictionary headers)
        {
            if (headers == null)
                return null;
            string[] flat = new string[headers.Count * 2];
            int i = 0;
            IDictionaryEnumerator entries = headers.GetEnumerator();
            try
            {
                while (entries.MoveNext())
                {
                    flat[i++] = entries.Key.ToString();
                    flat[i++] = entries.Value.ToString();
                }
            }
            finally
            {
                IDisposable disposable = entries as IDisposable;
                if (disposable != null)
                    disposable.Dispose();
            }
            return flat;
        }

        internal static Dictionary<string, string> ParseHTTPHeaderString(string input)
        {
            if (input == null)
                throw new ArgumentException(kNullHeaderText);
            Dictionary<string, string> headers = new Dictionary<string, string>();
            StringReader reader = new StringReader(input);
            int count = 0;
            string line;
            while ((line = reader.ReadLine()) != null)
            {
                if (count++ == 0 && line.StartsWith(kProtocolName))
                {
                    headers[kStatusKey] = line;
                    continue;
                }
                int separator = line.IndexOf(": ");
                if (separator == -1)
                    continue;
                string name = line.Substring(0, separator).ToUpper();
                headers[name] = line.Substring(separator + 2);
            }
            return headers;
        }

        private Encoding GetTextEncoder()
        {
            string contentType;
            if (!responseHeaders.TryGetValue(kContentTypeKey, out contentType))
                return Encoding.UTF8;
            int charset = contentType.IndexOf("charset", StringComparison.OrdinalIgnoreCase);
            if (charset == -1)
                return Encoding.UTF8;
            int equals = contentType.IndexOf('=', charset);
            if (equals == -1)
                return Encoding.UTF8;
            string name = contentType.Substring(equals + 1).Trim().Trim(new char[] {'\'', '"'}).Trim();
            int semicolon = name.IndexOf(';');
            if (semicolon > -1)
                name = name.Substring(0, semicolon);
            try
            {
                return Encoding.GetEncoding(name);
            }
            catch (Exception)
            {
                Debug.Log(kUnknownEncodingPrefix + name + kUnknownEncodingSuffix);
                return Encoding.UTF8;
            }
        }
    }
}
