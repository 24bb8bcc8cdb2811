using System;
using System.Globalization;
using GameJson;

// What both shared answers hold: the parsed answer object, the failure text
// and the request's address.
public abstract class AnswerBase
{
    public JsonData root;
    public string message;
    public string address;

    public void SetRoot(JsonData node)
    {
        if (node == null)
        {
            DebugConsole.LogTimedAlt(ProtocolNames.Logs.NoData);
            message = ProtocolNames.Logs.NoData;
        }
        root = node;
    }

    public bool IsEmpty() { return root == null; }

    public string ToText() { return root != null ? JsonText.Write(root) : ""; }
}

// The shared answer of the main request form: one instance, owned by the
// requester, filled for each answer and reset after its callback and the
// answer handler have run. A callback takes what it needs before it returns.
public class Response : AnswerBase
{
    // Set by a global handler that dealt with the answer; while set the answer
    // is no success.
    public bool handled;

    public void SetFailure(string text)
    {
        root = null;
        message = text;
        handled = false;
    }

    // A member's text, or null when the answer has no such member.
    string MemberText(string key)
    {
        if (root == null || !root.HasKey(key))
            return null;
        JsonData member = root.Find(key);
        return member != null ? member.ToText() : null;
    }

    // An answer without the member, or with a member that is no integer,
    // counts 0, so it is never taken for a success.
    int MemberInt(string key)
    {
        int value;
        string text = MemberText(key);
        return text != null && int.TryParse(text, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out value)
                   ? value
                   : 0;
    }

    public int GetCode() { return MemberInt(ProtocolNames.Members.Code); }

    public int GetTime() { return MemberInt(ProtocolNames.Members.Time); }

    public string GetKindText() { return MemberText(ProtocolNames.Members.Kind); }

    public bool IsSuccess() { return GetCode() == 1 && !handled; }

    // An answer that came, holds a JSON root and reports success.
    internal static bool Succeeded(Response answer) { return answer != null && !answer.IsEmpty() && answer.IsSuccess(); }

    public JsonData GetData() { return IsSuccess() ? root.Find(ProtocolNames.Members.Data) : null; }

    public string GetPathText() { return IsSuccess() ? MemberText(ProtocolNames.Members.Path) : null; }

    // The extra text beside the data of a successful answer (the shops' banner
    // picture name); none for a failed one.
    public string GetExtra() { return IsSuccess() ? MemberText(ProtocolNames.Members.Extra) : null; }

    public string GetMessage()
    {
        if (IsSuccess())
            return null;
        if (root == null)
            return message;
        return MemberText(ProtocolNames.Members.Message);
    }

    public string GetErrorNumberText()
    {
        if (IsSuccess() || root == null)
            return null;
        return MemberText(ProtocolNames.Members.ErrorNumber);
    }

    public JsonData GetVersionInfo()
    {
        return root != null && root.HasKey(ProtocolNames.Members.Version) ? root.Find(ProtocolNames.Members.Version) : null;
    }

    public JsonData GetNotices()
    {
        return root != null && root.HasKey(ProtocolNames.Members.Notices) ? root.Find(ProtocolNames.Members.Notices) : null;
    }

    public bool HasServerTime() { return root != null && root.HasKey(ProtocolNames.Members.ServerTime); }

    // "Y-M-D-h-m-s" as given (no time-zone conversion); the device's local
    // time when the member is absent or not six integers.
    public DateTime GetServerTime()
    {
        string text = HasServerTime() ? MemberText(ProtocolNames.Members.ServerTime) : null;
        if (text != null)
        {
            string[] parts = text.Split('-');
            int[] n = new int[6];
            bool ok = parts.Length >= 6;
            for (int i = 0; ok && i < 6; ++i)
                ok = int.TryParse(parts[i], NumberStyles.None, CultureInfo.InvariantCulture, out n[i]);
            if (ok)
            {
                try
                {
                    return new DateTime(n[0], n[1], n[2], n[3], n[4], n[5]);
                }
                catch (ArgumentOutOfRangeException)
                {
                }
            }
        }
        return DateTime.Now;
    }
}

// The shared answer of the second request form, whose result code 0 means
// success.
public class Response2 : AnswerBase
{
    public void SetFailure(string text)
    {
        root = null;
        message = text;
    }

    // The code member's number; 0 for containers, an absent member, a failed
    // conversion or no answer at all.
    public int GetCode()
    {
        if (root == null || !root.HasKey(ProtocolNames.Members.Code2))
            return 0;
        try
        {
            return JsonText.ToInt(root.Find(ProtocolNames.Members.Code2));
        }
        catch (Exception)
        {
            return 0;
        }
    }

    // A code of 0, or none at all; a code member that is no number (a text
    // that is not one, a list, an object) reads 0 but is a failure.
    public bool IsSuccess() { return root != null && GetCode() == 0 && CodeIsNumber(); }

    bool CodeIsNumber()
    {
        if (!root.HasKey(ProtocolNames.Members.Code2))
            return true;
        JsonData code = root.Find(ProtocolNames.Members.Code2);
        if (code == null)
            return true;
        if (code.IsArray() || code.IsObject())
            return false;
        try
        {
            JsonText.ToInt(code);
            return true;
        }
        catch (Exception)
        {
            return false;
        }
    }

    public JsonData GetRoot() { return root; }
}
