using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using GameJson;
using KorvaEngine;

// Every exchange with the game server: a caller names a path, hands over a
// form and a callback; the requester builds the address, downloads in a
// coroutine, parses the JSON answer into the shared Response and calls the
// callback on a later frame. Each request with a callback ends in exactly one
// callback, after the failure handler on a failure; a request that takes
// longer than its time-out ends as a transport failure. Bodies, answers and
// the echo header are never logged: the log gets path, request number, code
// and time.
public class HttpRequester : MonoBehaviour
{
    public const float DefaultTimeoutSeconds = 30f;
    public const string TimeoutText = "the request timed out";
    public const string MalformedText = "the answer is not JSON";
    public const int NoAnswerHandlerErrorNumber = 1314;

    static HttpRequester instance;

    public string savedHeaderValue = "";
    // The host whose answer set the echo value: the value goes back to it only.
    public string savedHeaderHost = "";
    public Hashtable headers = new Hashtable();
    public Response answer = new Response();
    public Response2 answer2 = new Response2();
    public ResponseCallback onFailure;
    public ResponseCallback onAnswer;
    public Response2Callback onAnswer2;
    public int requestCounter;
    // How long a request may take before it ends as a transport failure.
    public float timeoutSeconds = DefaultTimeoutSeconds;

    public static HttpRequester Instance() { return SceneSingleton.Find(ref instance, ProtocolNames.Objects.HttpRequester); }

    void Awake()
    {
        if (Instance() != this)
            DestroyImmediate(gameObject);
    }

    public void AddFailureHandler(ResponseCallback handler) { onFailure = (ResponseCallback)Delegate.Combine(onFailure, handler); }

    public void AddAnswerHandler(ResponseCallback handler) { onAnswer = (ResponseCallback)Delegate.Combine(onAnswer, handler); }

    public void AddAnswer2Handler(Response2Callback handler) { onAnswer2 = (Response2Callback)Delegate.Combine(onAnswer2, handler); }

    public void ApplyStandardHeaders()
    {
        if (!string.IsNullOrEmpty(savedHeaderValue))
            headers[ProtocolNames.Headers.EchoRequest] = savedHeaderValue;
        headers[ProtocolNames.Headers.Content] = ProtocolNames.HeaderValues.Content;
    }

    // The first request of a run carries a random number from 1000 to 9998,
    // every later one the next integer.
    public string NextRequestId() { return ProtocolNames.Query.RequestNumberPrefix + NextRequestNumber().ToString(CultureInfo.InvariantCulture); }

    int NextRequestNumber()
    {
        if (requestCounter == 0)
            requestCounter = KorvaEngine.Random.Range(1000, 9999);
        return requestCounter++;
    }

    public bool Send(string path, MultipartForm form, ResponseCallback callback)
    {
        ApplyStandardHeaders();
        int number = NextRequestNumber();
        GameConfig config = GameConfig.Instance;
        string address = config.serverAddress + path + ProtocolNames.Query.RequestNumberPrefix +
                         number.ToString(CultureInfo.InvariantCulture) + config.BuildQueryString();
        StartCoroutine_Auto(new HttpRequestRoutine(this, address, path + " #" + number, form, callback, true));
        return true;
    }

    // The requester keeps no lists of pending requests, so clearing the
    // pending state only releases the screen stack's input blocker.
    public static void ClearPending() { ScreenStack.Instance().SetInputBlocker(true); }

    public bool SendPlain(string address, MultipartForm form, ResponseCallback callback)
    {
        StartCoroutine_Auto(new HttpRequestRoutine(this, address, PathOf(address), form, callback, false));
        return true;
    }

    public bool Send2(string path, MultipartForm form, Response2Callback callback)
    {
        ApplyStandardHeaders();
        StartCoroutine_Auto(new HttpRequest2Routine(this, GameConfig.Instance.downloadAddress + path, path, form, callback));
        return true;
    }

    public bool SendJson(string address, JsonData body, JsonCallback callback)
    {
        StartCoroutine_Auto(new JsonRequestRoutine(this, address, body, callback));
        return true;
    }

    public bool FetchFromServer(string path, DownloadCallback callback)
    {
        return Fetch(GameConfig.Instance.serverAddress + path, callback);
    }

    public bool Fetch(string address, DownloadCallback callback)
    {
        StartCoroutine_Auto(new DownloadRoutine(this, address, callback));
        return true;
    }

    public static JsonData ParseAnswer(WWW download) { return ParseAnswerWith(download, true); }

    // The body as JSON, or null when it is empty; a body that is not JSON
    // raises the reader's error.
    public static JsonData ParseAnswerWith(WWW download, bool useUtf8)
    {
        if (!download.isDone)
            return null;
        byte[] bytes = download.bytes;
        if (bytes == null || bytes.Length == 0)
            return null;
        return JsonText.Parse(useUtf8 ? Encoding.UTF8.GetString(bytes) : download.text);
    }

    // The host of an address, or the empty text when it has none.
    public static string HostOf(string address)
    {
        Uri uri;
        return Uri.TryCreate(address, UriKind.Absolute, out uri) ? uri.Host : "";
    }

    // The path of an address without its query, for log lines.
    internal static string PathOf(string address)
    {
        Uri uri;
        return Uri.TryCreate(address, UriKind.Absolute, out uri) ? uri.AbsolutePath : "";
    }

    // The request headers of one request: the shared table, with the echo
    // value only on requests to the host that set it.
    public Hashtable HeadersFor(string address) { return HeadersFor(headers, savedHeaderHost, address); }

    public static Hashtable HeadersFor(Hashtable shared, string echoHost, string address)
    {
        Hashtable table = new Hashtable(shared);
        string host = HostOf(address);
        if (table.ContainsKey(ProtocolNames.Headers.EchoRequest) &&
            (host.Length == 0 || !string.Equals(host, echoHost, StringComparison.OrdinalIgnoreCase)))
            table.Remove(ProtocolNames.Headers.EchoRequest);
        return table;
    }

    internal void CaptureEcho(WWW download, string address)
    {
        Dictionary<string, string> received = download.responseHeaders;
        string value;
        if (received != null && received.TryGetValue(ProtocolNames.Headers.EchoAnswer.ToUpperInvariant(), out value) &&
            !string.IsNullOrEmpty(value))
        {
            savedHeaderValue = value;
            savedHeaderHost = HostOf(address);
        }
    }

    internal static void LogOutcome(string what, string outcome, float seconds)
    {
        string line = "request " + what + " " + outcome + " in " +
                      ((int)(seconds * 1000f)).ToString(CultureInfo.InvariantCulture) + " ms";
        Debug.Log(line);
        DebugConsole.Log(line);
    }

    // The failure handler, then the request's own callback, which runs even
    // when the handler throws: every request ends in one callback.
    void FailThen(Action callback)
    {
        try
        {
            if (onFailure != null)
                onFailure(answer);
        }
        finally
        {
            callback();
        }
    }

    void Answer2Then(Response2Callback callback)
    {
        try
        {
            if (onAnswer2 != null)
                onAnswer2(answer2);
        }
        finally
        {
            callback(answer2);
        }
    }

    // --- the main request form ---

    internal void FinishMain(HttpRequestRoutine r, string error)
    {
        if (r.callback == null)
            return;
        answer.address = r.address;
        if (!string.IsNullOrEmpty(error))
        {
            LogOutcome(r.what, "failed (" + error + ")", r.Elapsed());
            answer.SetFailure(error);
            FailThen(() => r.callback(answer));
            return;
        }
        if (r.flag)
            CaptureEcho(r.download, r.address);
        string parseFailure = null;
        try
        {
            r.node = ParseAnswer(r.download);
        }
        catch (Exception)
        {
            r.node = null;
            parseFailure = MalformedText;
        }
        try
        {
            if (r.node == null)
            {
                LogOutcome(r.what, parseFailure != null ? "brought no JSON" : "brought no data", r.Elapsed());
                answer.SetFailure(parseFailure);
                FailThen(() => r.callback(answer));
                return;
            }
            answer.SetRoot(r.node);
            r.errorNumber = 0;
            int code = answer.GetCode();
            LogOutcome(r.what, "code " + code.ToString(CultureInfo.InvariantCulture), r.Elapsed());
            // A member that is null or of another kind counts as missing.
            JsonData errorNumber = code == 0 ? r.node.Find(ProtocolNames.Members.ErrorNumber) : null;
            if (errorNumber != null)
                int.TryParse(errorNumber.ToText(), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out r.errorNumber);
            r.callback(answer);
            // The handler runs after the callback, so a mark it sets reaches
            // only later readers of the same answer.
            if (onAnswer != null && r.flag && r.errorNumber != NoAnswerHandlerErrorNumber)
                onAnswer(answer);
        }
        finally
        {
            answer.SetFailure(null);
        }
    }

    // --- the second request form ---

    internal void FinishSecond(HttpRequest2Routine r, string error)
    {
        if (r.callback == null)
            return;
        answer2.address = r.address;
        if (!string.IsNullOrEmpty(error))
        {
            answer2.SetFailure(error);
            Answer2Then(r.callback);
            return;
        }
        JsonData node = null;
        try
        {
            node = ParseAnswer(r.download);
        }
        catch (Exception)
        {
            node = null;
        }
        try
        {
            if (node == null)
            {
                DebugConsole.LogTimedAlt(ProtocolNames.Logs.NoData);
                answer2.SetFailure(null);
            }
            else
            {
                answer2.SetRoot(node);
                JsonData code = node.HasKey(ProtocolNames.Members.Code2) ? node.Find(ProtocolNames.Members.Code2) : null;
                if (code == null || !code.SameAs(JsonText.FromInt(0)))
                    DebugConsole.Log(ProtocolNames.Logs.Answer2Code + r.what + ProtocolNames.Logs.Separator +
                                     answer2.GetCode().ToString(CultureInfo.InvariantCulture));
                DebugConsole.Log(ProtocolNames.Logs.Answer2Done);
            }
            Answer2Then(r.callback);
        }
        finally
        {
            answer2.SetFailure(null);
        }
    }

    // --- the JSON request form ---

    internal void FinishJson(JsonRequestRoutine r, string error)
    {
        if (r.callback == null)
            return;
        if (!string.IsNullOrEmpty(error))
        {
            LogOutcome(r.what, "failed (" + error + ")", r.Elapsed());
            answer.SetFailure(error);
            FailThen(() => r.callback(null));
            return;
        }
        JsonData node;
        try
        {
            node = ParseAnswer(r.download);
        }
        catch (Exception)
        {
            node = null;
        }
        LogOutcome(r.what, node != null ? "answered" : "brought no JSON", r.Elapsed());
        r.callback(node);
    }
}

// One download with the requester's time-out, counted in wall time: the
// routine is advanced every frame until the download is done or the time is
// up, then hands the outcome to its Finish step once (steps: 0 not started,
// 1 waiting, -1 finished).
public abstract class RequestRoutine : CoroutineObject
{
    public readonly HttpRequester owner;
    public readonly string address;
    public readonly string what;
    public WWW download;
    // Wall time: the engine's frame clock is a virtual one in headless runs
    // and can run well ahead of or behind the network.
    readonly System.Diagnostics.Stopwatch m_Clock = new System.Diagnostics.Stopwatch();

    protected RequestRoutine(HttpRequester owner, string address, string what)
    {
        this.owner = owner;
        this.address = address;
        this.what = what;
    }

    protected override int SuspensionPoints { get { return 1; } }

    public float Elapsed() { return (float)m_Clock.Elapsed.TotalSeconds; }

    // The requests begun and not yet finished or dropped, of every
    // requester: what a screen still waits for.
    public static int InFlight { get { return s_InFlight; } }
    static int s_InFlight;
    bool m_Counted;

    void Uncount()
    {
        if (!m_Counted)
            return;
        m_Counted = false;
        --s_InFlight;
    }

    protected abstract WWW Begin();

    protected abstract void Finish(string error);

    protected override bool Resume(int from)
    {
        if (from == 0)
        {
            m_Clock.Start();
            download = Begin();
            m_Counted = true;
            ++s_InFlight;
        }
        if (!download.isDone && (!TimesOut() || Elapsed() < owner.timeoutSeconds))
            return Suspend(1, null);
        string error = download.isDone ? download.error : HttpRequester.TimeoutText;
        try
        {
            Uncount();
            Finish(error);
        }
        finally
        {
            if (!KeepsDownload())
                download.Dispose();
        }
        return false;
    }

    protected virtual bool KeepsDownload() { return false; }

    // Whether the requester's time-out ends the wait.
    protected virtual bool TimesOut() { return true; }

    public override void Dispose()
    {
        base.Dispose();
        Uncount();
        if (download != null && !KeepsDownload())
            download.Dispose();
    }

    protected static byte[] FormBody(MultipartForm form)
    {
        if (form == null)
            return null;
        byte[] data = form.data;
        return data != null && data.Length > 0 ? data : null;
    }
}

public sealed class HttpRequestRoutine : RequestRoutine
{
    public readonly MultipartForm form;
    public readonly ResponseCallback callback;
    public readonly bool flag;
    public JsonData node;
    public int errorNumber;

    public HttpRequestRoutine(HttpRequester owner, string address, string what, MultipartForm form,
                              ResponseCallback callback, bool flag)
        : base(owner, address, what)
    {
        this.form = form;
        this.callback = callback;
        this.flag = flag;
    }

    protected override WWW Begin() { return new WWW(address, FormBody(form), owner.HeadersFor(address)); }

    protected override void Finish(string error) { owner.FinishMain(this, error); }
}

public sealed class HttpRequest2Routine : RequestRoutine
{
    public readonly MultipartForm form;
    public readonly Response2Callback callback;

    public HttpRequest2Routine(HttpRequester owner, string address, string what, MultipartForm form,
                               Response2Callback callback)
        : base(owner, address, what)
    {
        this.form = form;
        this.callback = callback;
    }

    protected override WWW Begin() { return new WWW(address, FormBody(form), owner.HeadersFor(address)); }

    protected override void Finish(string error) { owner.FinishSecond(this, error); }
}

public sealed class JsonRequestRoutine : RequestRoutine
{
    public readonly JsonData body;
    public readonly JsonCallback callback;

    public JsonRequestRoutine(HttpRequester owner, string address, JsonData body, JsonCallback callback)
        : base(owner, address, HttpRequester.PathOf(address))
    {
        this.body = body;
        this.callback = callback;
    }

    protected override WWW Begin()
    {
        byte[] bytes = body != null ? Encoding.UTF8.GetBytes(JsonText.Write(body)) : null;
        return new WWW(address, bytes, owner.HeadersFor(address));
    }

    protected override void Finish(string error) { owner.FinishJson(this, error); }
}

// A plain download handed to its callback whatever its outcome; the callee
// checks its error and reads its bytes, so the download is not released here.
// It is handed over only once finished: an unfinished download has no error
// yet and would pass for a good one, so the requests' time-out does not end
// it (the web request's own connect and stall time-outs still do).
public sealed class DownloadRoutine : RequestRoutine
{
    public readonly DownloadCallback callback;

    public DownloadRoutine(HttpRequester owner, string address, DownloadCallback callback)
        : base(owner, address, HttpRequester.PathOf(address))
    {
        this.callback = callback;
    }

    protected override WWW Begin() { return new WWW(address); }

    protected override void Finish(string error) { callback(download); }

    protected override bool KeepsDownload() { return true; }

    protected override bool TimesOut() { return false; }
}
