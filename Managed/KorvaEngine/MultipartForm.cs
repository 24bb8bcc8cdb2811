using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace KorvaEngine
{
    // The fields of a form to post: texts, numbers and binary files. With a
    // binary field the body is multipart form data with a random boundary;
    // with text fields only it is a URL-encoded form.
    public sealed class MultipartForm
    {
        private List<byte[]> formData;
        private List<string> fieldNames;
        private List<string> fileNames;
        private List<string> types;
        private byte[] boundary;
        private bool containFiles;

        private const string kTextPartTypePrefix = "text/plain; charset=\"";
        private const string kClosingQuote = "\"";
        private const string kPngExtension = ".png";
        private const string kDataExtension = ".dat";
        private const string kPngType = "image/png";
        private const string kBinaryType = "application/octet-stream";
        private const string kContentTypeName = "Content-Type";
        private const string kMultipartTypePrefix = "multipart/form-data; boundary=\"";
        private const string kUrlEncodedType = "application/x-www-form-urlencoded";

        private static readonly byte[] kPngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

        public MultipartForm()
        {
            formData = new List<byte[]>();
            fieldNames = new List<string>();
            fileNames = new List<string>();
            types = new List<string>();
            boundary = new byte[40];
            for (int i = 0; i < 40; i++)
            {
                int v = Random.Range(48, 110);
                if (v > 57)
                    v += 7;
                if (v > 90)
                    v += 6;
                boundary[i] = (byte)v;
            }
        }

        public void AddField(string fieldName, string value)
        {
            AddField(fieldName, value, Encoding.UTF8);
        }

        public void AddField(string fieldName, string value, Encoding e)
        {
            fieldNames.Add(fieldName);
            fileNames.Add(null);
            formData.Add(e.GetBytes(value));
            types.Add(kTextPartTypePrefix + e.WebName + kClosingQuote);
        }

        public void AddField(string fieldName, int i)
        {
            AddField(fieldName, i.ToString());
        }

        public void AddBinaryData(string fieldName, byte[] contents)
        {
            AddBinaryData(fieldName, contents, null, null);
        }

        public void AddBinaryData(string fieldName, byte[] contents, string fileName)
        {
            AddBinaryData(fieldName, contents, fileName, null);
        }

        public void AddBinaryData(string fieldName, byte[] contents, string fileName, string mimeType)
        {
            containFiles = true;
            bool isPng = contents.Length > 8;
            for (int i = 0; isPng && i < 8; i++)
                isPng = contents[i] == kPngSignature[i];
            if (fileName == null)
                fileName = fieldName + (isPng ? kPngExtension : kDataExtension);
            if (mimeType == null)
                mimeType = isPng ? kPngType : kBinaryType;
            fieldNames.Add(fieldName);
            fileNames.Add(fileName);
            formData.Add(contents);
            types.Add(mimeType);
        }

        public Hashtable headers
        {
            get
            {
                Hashtable table = new Hashtable();
                if (containFiles)
                    table[kContentTypeName] =
                        kMultipartTypePrefix + Encoding.UTF8.GetString(boundary) + kClosingQuote;
                else
                    table[kContentTypeName] = kUrlEncodedType;
                return table;
            }
        }

        public byte[] data
        {
            get
            {
                Encoding ascii = WWW.DefaultEncoding;
                MemoryStream body = new MemoryStream(1024);
                if (containFiles)
                {
                    byte[] dashes = ascii.GetBytes("--");
                    byte[] lineBreak = ascii.GetBytes("\r\n");
                    byte[] contentType = ascii.GetBytes("Content-Type: ");
                    byte[] disposition = ascii.GetBytes("Content-Disposition: form-data; name=\"");
                    byte[] quote = ascii.GetBytes("\"");
                    byte[] fileNameStart = ascii.GetBytes("; filename=\"");
                    for (int i = 0; i < formData.Count; i++)
                    {
                        Write(body, lineBreak);
                        Write(body, dashes);
                        Write(body, boundary);
                        Write(body, lineBreak);
                        Write(body, contentType);
                        Write(body, Encoding.UTF8.GetBytes(types[i]));
                        Write(body, lineBreak);
                        Write(body, disposition);
                        Write(body, Encoding.UTF8.GetBytes(HeaderWord(fieldNames[i])));
                        Write(body, quote);
                        if (fileNames[i] != null)
                        {
                            Write(body, fileNameStart);
                            Write(body, Encoding.UTF8.GetBytes(HeaderWord(fileNames[i])));
                            Write(body, quote);
                        }
                        Write(body, lineBreak);
                        Write(body, lineBreak);
                        Write(body, formData[i]);
                    }
                    Write(body, lineBreak);
                    Write(body, dashes);
                    Write(body, boundary);
                    Write(body, dashes);
                    Write(body, lineBreak);
                }
                else
                {
                    byte[] fieldSeparator = ascii.GetBytes("&");
                    byte[] valueSeparator = ascii.GetBytes("=");
                    for (int i = 0; i < formData.Count; i++)
                    {
                        if (i > 0)
                            Write(body, fieldSeparator);
                        Write(body, WebTextTranscoder.URLEncode(Encoding.UTF8.GetBytes(fieldNames[i])));
                        Write(body, valueSeparator);
                        Write(body, WebTextTranscoder.URLEncode(formData[i]));
                    }
                }
                return body.ToArray();
            }
        }

        private static void Write(MemoryStream stream, byte[] bytes)
        {
            stream.Write(bytes, 0, bytes.Length);
        }

        // A name outside seven-bit ASCII (or one that looks like an encoded
        // word) goes into a part head as a Q-encoded word; carriage returns
        // and line feeds are outside it too, and the Q encoding escapes them
        // and double quotes. Any other name goes as it stands, except that a
        // double quote, which would end the quoted parameter early, becomes
        // %22 as browsers write it.
        private static string HeaderWord(string text)
        {
            if (!WebTextTranscoder.SevenBitClean(text, Encoding.UTF8) || text.IndexOf("=?") > -1)
                return "=?" + Encoding.UTF8.HeaderName + "?Q?" + WebTextTranscoder.QPEncode(text, Encoding.UTF8) + "?=";
            return text.Replace("\"", "%22");
        }
    }
}
