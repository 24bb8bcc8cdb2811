using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;
using GameJson;
using KorvaEngine;
using L = ProtocolNames.Login;

// Talks to the publisher's platform service with one JSON body per call,
// posted from a coroutine on the configuration component; every call ends in
// one PlatformResult: -1 transport error, -2 unreadable answer, -5 a failed
// game-server step of the log-in, 0 otherwise. User names, passwords and
// account records are never logged.
public static class PlatformClient
{
    public const string UnreadableText = "the platform answer cannot be read";
    public const string NoAccountText = "no platform account";
    public const string GameLoginText = "the game log-in failed";
    public const string GameEntryText = "the game entry failed";

    public static string serviceAddress = "";
    public static string deviceId = "";
    public static string localeCode2 = GameConfig.DefaultLocale;
    public static string localeCode3 = GameConfig.DefaultLocale;
    public static string platformChannel = GameConfig.ProfilePlatformChannel;
    public static string localeCode0 = GameConfig.DefaultLocale;
    public static string gameId = GameConfig.ProfileGameId;

    // The player's id and server for the order report, given by the player
    // session once it exists.
    public static Func<string[]> sessionValues;

    public static void SetIdentity(string address, string device, string locale2, string locale3, string channel,
                                   string locale0, string game)
    {
        serviceAddress = address;
        deviceId = device;
        localeCode2 = locale2;
        localeCode3 = locale3;
        platformChannel = channel;
        localeCode0 = locale0;
        gameId = game;
    }

    static string[] Pairs(params string[] pairs) { return pairs; }

    public static void Call1(string user, string password, PlatformAnswerCallback callback)
    {
        Post(ProtocolNames.PlatformCalls.Login, Pairs(ProtocolNames.PlatformCalls.User, user, ProtocolNames.PlatformCalls.Password, password,
             ProtocolNames.PlatformCalls.Channel, platformChannel, ProtocolNames.PlatformCalls.Device, deviceId,
             ProtocolNames.PlatformCalls.Language, localeCode2, ProtocolNames.PlatformCalls.Region, localeCode3,
             ProtocolNames.PlatformCalls.Locale, localeCode0), true, callback);
    }

    public static void QuickRegister(PlatformAnswerCallback callback)
    {
        Post(ProtocolNames.PlatformCalls.GuestLogin, Pairs(ProtocolNames.PlatformCalls.Device, deviceId,
             ProtocolNames.PlatformCalls.Channel, platformChannel), true, callback);
    }

    public static void Call3(string user, string password, string mail, string phone, string code, PlatformAnswerCallback callback)
    {
        Post(ProtocolNames.PlatformCalls.Register, Pairs(ProtocolNames.PlatformCalls.User, user, ProtocolNames.PlatformCalls.Password, password,
             ProtocolNames.PlatformCalls.Channel, platformChannel, ProtocolNames.PlatformCalls.Device, deviceId,
             ProtocolNames.PlatformCalls.Language, localeCode2, ProtocolNames.PlatformCalls.Region, localeCode3,
             ProtocolNames.PlatformCalls.Locale, localeCode0, ProtocolNames.PlatformCalls.Mail, mail,
             ProtocolNames.PlatformCalls.Phone, phone, ProtocolNames.PlatformCalls.Code, code), false, callback);
    }

    public static void Call4(string user, PlatformAnswerCallback callback)
    {
        Post(ProtocolNames.PlatformCalls.CheckAccount, Pairs(ProtocolNames.PlatformCalls.User, user,
             ProtocolNames.PlatformCalls.Channel, platformChannel, ProtocolNames.PlatformCalls.Device, deviceId), false, callback);
    }

    public static void Call5(string user, string password, string newPassword, PlatformAnswerCallback callback)
    {
        Post(ProtocolNames.PlatformCalls.ChangePassword, Pairs(ProtocolNames.PlatformCalls.User, user,
             ProtocolNames.PlatformCalls.Password, password, ProtocolNames.PlatformCalls.NewPassword, newPassword,
             ProtocolNames.PlatformCalls.Device, deviceId, ProtocolNames.PlatformCalls.Language, localeCode2,
             ProtocolNames.PlatformCalls.Region, localeCode3, ProtocolNames.PlatformCalls.Locale, localeCode0), false, callback);
    }

    public static void Call6(string user, PlatformAnswerCallback callback)
    {
        Post(ProtocolNames.PlatformCalls.ResetPassword, Pairs(ProtocolNames.PlatformCalls.User, user,
             ProtocolNames.PlatformCalls.Channel, platformChannel, ProtocolNames.PlatformCalls.Device, deviceId,
             ProtocolNames.PlatformCalls.Language, localeCode2, ProtocolNames.PlatformCalls.Region, localeCode3,
             ProtocolNames.PlatformCalls.Locale, localeCode0), false, callback);
    }

    public static void Call7(string user, string server, string role, PlatformAnswerCallback callback)
    {
        Post(ProtocolNames.PlatformCalls.BindRole, Pairs(ProtocolNames.PlatformCalls.User, user,
             ProtocolNames.PlatformCalls.Channel, platformChannel, ProtocolNames.PlatformCalls.Device, deviceId,
             ProtocolNames.PlatformCalls.Server, server, ProtocolNames.PlatformCalls.Role, role,
             ProtocolNames.PlatformCalls.Locale, localeCode0), false, callback);
    }

    public static void Call8(string user, string code, PlatformAnswerCallback callback)
    {
        Post(ProtocolNames.PlatformCalls.BindGuest, Pairs(ProtocolNames.PlatformCalls.Device, deviceId,
             ProtocolNames.PlatformCalls.Channel, platformChannel, ProtocolNames.PlatformCalls.Locale, localeCode0,
             ProtocolNames.PlatformCalls.User, user, ProtocolNames.PlatformCalls.Code, code), false, callback);
    }

    public static void Call9(PlatformAnswerCallback callback)
    {
        Post(ProtocolNames.PlatformCalls.GuestInfo, Pairs(ProtocolNames.PlatformCalls.Device, deviceId,
             ProtocolNames.PlatformCalls.Channel, platformChannel, ProtocolNames.PlatformCalls.Locale, localeCode0), false, callback);
    }

    public static void Call10(string order, string product, string amount, string currency, string note, string extra,
                              string stamp, PlatformAnswerCallback callback)
    {
        string[] session = sessionValues != null ? sessionValues() : null;
        if (session == null || session.Length < 2)
        {
            DebugConsole.LogTimedAlt("PlatformClient: no player session yet; the order report goes without its player");
            session = new string[] { "", "" };
        }
        Post(ProtocolNames.PlatformCalls.OrderReport, Pairs(ProtocolNames.PlatformCalls.Device, deviceId,
             ProtocolNames.PlatformCalls.Channel, platformChannel, ProtocolNames.PlatformCalls.Order, order,
             ProtocolNames.PlatformCalls.Player, session[0], ProtocolNames.PlatformCalls.PlayerServer, session[1],
             ProtocolNames.PlatformCalls.Product, product, ProtocolNames.PlatformCalls.Amount, amount,
             ProtocolNames.PlatformCalls.Currency, currency, ProtocolNames.PlatformCalls.Note, note,
             ProtocolNames.PlatformCalls.Extra, extra, ProtocolNames.PlatformCalls.Stamp, stamp), false, callback);
    }

    // The call's body: its fields as text members of the parameter object,
    // then the service name.
    public static string Body(string service, string[] pairs)
    {
        JsonData parameters = JsonData.SetKind(JsonKind.Object);
        for (int i = 0; i + 1 < pairs.Length; i += 2)
            parameters.SetMember(pairs[i], JsonText.FromString(pairs[i + 1] ?? ""));
        JsonData body = JsonData.SetKind(JsonKind.Object);
        body.SetMember(ProtocolNames.PlatformService.ParameterMember, parameters);
        body.SetMember(ProtocolNames.PlatformService.ServiceMember, JsonText.FromString(service));
        return JsonText.Write(body);
    }

    // One call of a service the ten calls above do not name (the account
    // service's further operations).
    public static void Call(string service, string[] pairs, PlatformAnswerCallback callback) { Post(service, pairs, false, callback); }

    static void Post(string service, string[] pairs, bool login, PlatformAnswerCallback callback)
    {
        GameConfig.Instance.StartCoroutine_Auto(CallRoutine(service, Body(service, pairs), login, callback));
    }

    // Fills the result of one finished call; a log-in's account goes to the
    // account store.
    public static PlatformResult ResultOf(string error, JsonData answer, bool login)
    {
        PlatformResult result = new PlatformResult(-1, null);
        if (!string.IsNullOrEmpty(error))
        {
            result.message = error;
            return result;
        }
        if (answer == null)
        {
            result.code = -2;
            result.message = UnreadableText;
            return result;
        }
        result.code = 0;
        result.data = answer;
        JsonData account = AccountOf(answer);
        if (account != null && login)
            AccountStore.Save(JsonText.Write(account));
        return result;
    }

    // The result objects of a successful answer, or none.
    public static JsonData AccountOf(JsonData answer)
    {
        if (answer == null || !answer.IsObject() || !answer.HasKey(ProtocolNames.PlatformService.ResultCode) ||
            !answer.HasKey(ProtocolNames.PlatformService.ResultObjects))
            return null;
        JsonData code = answer.Find(ProtocolNames.PlatformService.ResultCode);
        if (code == null || !code.SameAs(JsonText.FromString(ProtocolNames.PlatformService.SuccessCode)))
            return null;
        return answer.Find(ProtocolNames.PlatformService.ResultObjects);
    }

    static IEnumerator CallRoutine(string service, string body, bool login, PlatformAnswerCallback callback)
    {
        WWW download = new WWW(serviceAddress + ProtocolNames.PlatformService.CallPath, Encoding.UTF8.GetBytes(body));
        // The time-out is wall time, as the requester's.
        System.Diagnostics.Stopwatch clock = System.Diagnostics.Stopwatch.StartNew();
        while (!download.isDone && clock.Elapsed.TotalSeconds < HttpRequester.Instance().timeoutSeconds)
            yield return null;
        string error = download.isDone ? download.error : HttpRequester.TimeoutText;
        JsonData answer = null;
        if (string.IsNullOrEmpty(error))
        {
            try
            {
                answer = HttpRequester.ParseAnswerWith(download, true);
            }
            catch (Exception)
            {
                answer = null;
            }
        }
        else
            DebugConsole.Log("PlatformClient: " + service + " failed: " + error);
        download.Dispose();
        PlatformResult result = ResultOf(error, answer, login);
        DebugConsole.Log("PlatformClient: " + service + " code " + result.code);
        if (callback != null)
            callback(result);
    }

    // Call 2 without a first text, else call 1; a platform account in a
    // successful answer goes on to the game log-in.
    public static void LoginFlow(string first, string second, string third, PlatformAnswerCallback callback)
    {
        PlatformAnswerCallback next = result => {
            JsonData account = result.code == 0 ? AccountOf(result.data) : null;
            if (account == null)
                callback(result);
            else
                GameLogin(account, first, second, third, callback);
        };
        if (string.IsNullOrEmpty(first))
            QuickRegister(next);
        else
            Call1(first, second, next);
    }

    static string Member(JsonData account, string key)
    {
        return account != null && account.HasKey(key) ? JsonText.ToDisplayString(account.Find(key)) ?? "" : "";
    }

    // The game log-in's seven fields in their order: the device, the
    // account's first and second members, the game, the required member,
    // the third member and an empty text. The quick log-in sends the same
    // form from the stored account.
    internal static MultipartForm GameLoginForm(string device, string first, string second, string game, string required,
                                              string third)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(L.FieldDevice, device);
        form.AddField(L.FieldAccount, first);
        form.AddField(L.FieldSession, second);
        form.AddField(L.FieldGame, game);
        form.AddField(L.FieldUid, required);
        form.AddField(L.FieldSign, third);
        form.AddField(L.FieldExtra, "");
        return form;
    }

    public static void GameLogin(JsonData account, string first, string second, string third, PlatformAnswerCallback callback)
    {
        if (account == null)
        {
            callback(Failed(-2, NoAccountText));
            return;
        }
        MultipartForm form = GameLoginForm(deviceId, Member(account, L.AccountFirst), Member(account, L.AccountSecond), gameId,
                                           Member(account, L.AccountRequired), Member(account, L.AccountThird));
        string session = Member(account, L.AccountSecond);
        HttpRequester.Instance().Send(ProtocolNames.Paths.AccountLogin, form, login => {
            if (!login.IsSuccess())
            {
                callback(Failed(-5, GameLoginText));
                return;
            }
            // A new log-in: the session takes player answers again after a
            // log-out closed it.
            PlayerSession.Instance().OnLogin();
            HttpRequester.Instance().Send(ProtocolNames.Paths.Player, null, entry => {
                if (!entry.IsSuccess())
                {
                    callback(Failed(-5, GameEntryText));
                    return;
                }
                JsonData data = entry.GetData();
                string server = Member(data, ProtocolNames.PlatformCalls.Server);
                DebugConsole.Log("PlatformClient: game log-in done");
                Call7(session, server, third, callback);
            });
        });
    }

    static PlatformResult Failed(int code, string message)
    {
        PlatformResult result = new PlatformResult(code, null);
        result.message = message;
        return result;
    }
}

// Keeps the last platform account in a file of its own in the persistent
// data folder (mode 0600, written to a temporary file and renamed over the
// old one), never in the preferences, so the record stays out of the
// readable store and a crash never leaves half a record.
public static class AccountStore
{
    public static JsonData account;
    // The store's folder; the persistent data folder unless a test sets one.
    public static string folder;

    [DllImport("libc", EntryPoint = "chmod", SetLastError = true)]
    static extern int SetMode(string path, int mode);

    [DllImport("libc", EntryPoint = "rename", SetLastError = true)]
    static extern int RenameOver(string from, string to);

    public static string FilePath()
    {
        return Path.Combine(folder ?? Application.persistentDataPath, ProtocolNames.PlatformCalls.AccountFile);
    }

    static bool WriteRecord(string path, string text)
    {
        string failure;
        if (WriteRecord(path, text, out failure))
            return true;
        Debug.LogError("AccountStore: the account cannot be stored: " + failure);
        return false;
    }

    // Writes the text so that the file is either the old record or the new
    // one, readable by its owner only.
    public static bool WriteRecord(string path, string text, out string failure)
    {
        failure = null;
        string temporary = path + ".tmp";
        try
        {
            using (FileStream created = new FileStream(temporary, FileMode.Create, FileAccess.Write))
            {
                if (SetMode(temporary, 0x180) != 0)
                    throw new IOException("the account file's mode cannot be set");
                byte[] bytes = Encoding.UTF8.GetBytes(text);
                created.Write(bytes, 0, bytes.Length);
                created.Flush(true);
            }
            if (RenameOver(temporary, path) != 0)
                throw new IOException("the account file cannot be replaced");
            return true;
        }
        catch (Exception e)
        {
            failure = e.Message;
            try
            {
                File.Delete(temporary);
            }
            catch (Exception)
            {
            }
            return false;
        }
    }

    static string ReadRecord()
    {
        string path = FilePath();
        try
        {
            return File.Exists(path) ? File.ReadAllText(path, Encoding.UTF8) : null;
        }
        catch (Exception)
        {
            return null;
        }
    }

    static JsonData Parse(string text)
    {
        try
        {
            JsonData root = JsonText.Parse(text);
            return root != null && root.IsObject() ? root : null;
        }
        catch (Exception)
        {
            return null;
        }
    }

    // Every non-empty text sets the game server address (when the account
    // names an allowed one), also when the account then lacks its required
    // member.
    static bool Store(string text, bool checkRequired)
    {
        account = null;
        if (string.IsNullOrEmpty(text))
            return false;
        JsonData parsed = Parse(text);
        if (parsed == null)
            return false;
        string server = parsed.HasKey(ProtocolNames.Members.Server) ? JsonText.ToDisplayString(parsed.Find(ProtocolNames.Members.Server)) : null;
        if (!string.IsNullOrEmpty(server))
        {
            string reason;
            if (GameConfig.Instance.IsAllowedServerAddress(server, out reason))
                GameConfig.Instance.serverAddress = server;
            else
                Debug.LogError("AccountStore: the account's server is refused (" + reason + "); the address stays");
        }
        if (checkRequired && !parsed.HasKey(L.AccountRequired))
            return false;
        account = parsed;
        return WriteRecord(FilePath(), text);
    }

    public static bool Save(string text) { return Store(text, true); }

    public static bool SaveUnchecked(string text) { return Store(text, false); }

    public static void Load()
    {
        // A record an older build kept in the preferences moves to the file;
        // the key goes only once the file holds it, so a failed write loses
        // nothing (the record is used from the key until a move succeeds).
        string unmoved = null;
        if (PlayerPrefs.HasKey(ProtocolNames.Prefs.Account))
        {
            string old = PlayerPrefs.GetString(ProtocolNames.Prefs.Account);
            if (string.IsNullOrEmpty(old) || WriteRecord(FilePath(), old))
            {
                PlayerPrefs.DeleteKey(ProtocolNames.Prefs.Account);
                PlayerPrefs.Save();
            }
            else
                unmoved = old;
        }
        string text = unmoved ?? ReadRecord();
        if (text == null)
            return;
        JsonData parsed = Parse(text);
        if (parsed == null || !parsed.HasKey(L.AccountRequired))
        {
            Clear();
            account = null;
            return;
        }
        account = parsed;
    }

    public static void Clear()
    {
        // The record goes from memory too: a log-out that left it there
        // logged the player straight back in at the next launch.
        account = null;
        if (PlayerPrefs.HasKey(ProtocolNames.Prefs.Account))
        {
            PlayerPrefs.DeleteKey(ProtocolNames.Prefs.Account);
            PlayerPrefs.Save();
        }
        try
        {
            File.Delete(FilePath());
        }
        catch (Exception e)
        {
            Debug.LogError("AccountStore: the account file cannot be deleted: " + e.Message);
        }
    }

    static string Member(string key)
    {
        return account != null && account.HasKey(key) ? JsonText.ToDisplayString(account.Find(key)) ?? "" : "";
    }

    // A member of the stored record as text; the empty text without one.
    public static string Get(string key) { return Member(key); }

    public static string Server() { return Member(ProtocolNames.Members.Server); }
    public static string AccountId() { return Member(L.AccountId); }
    public static string First() { return Member(L.AccountFirst); }
    public static string Second() { return Member(L.AccountSecond); }
    internal static string Required() { return Member(L.AccountRequired); }
    public static string Third() { return Member(L.AccountThird); }

    // The stored record's id, read from the file: none without a record.
    public static string StoredAccountId()
    {
        string text = ReadRecord();
        if (text == null)
            return null;
        JsonData parsed = Parse(text);
        return parsed != null && parsed.HasKey(L.AccountId)
                   ? JsonText.ToDisplayString(parsed.Find(L.AccountId)) ?? ""
                   : "";
    }

    // The per-player flag: an integer preference under the stored account's
    // id, the separator, the session's player id and a fixed suffix. False
    // without a stored account or a player.
    public static string PlayerFlagKey()
    {
        string account = StoredAccountId();
        PlayerData player = PlayerSession.Instance().GetPlayer();
        if (string.IsNullOrEmpty(account) || player == null)
            return null;
        return account + ProtocolNames.Prefs.PrefsSeparator + player.GetId() + ProtocolNames.Prefs.PlayerFlagSuffix;
    }

    public static bool GetPlayerFlag()
    {
        string key = PlayerFlagKey();
        return key != null && PlayerPrefs.GetInt(key, 0) == 1;
    }

    public static void SetPlayerFlag(bool flag)
    {
        string key = PlayerFlagKey();
        if (key == null)
        {
            DebugConsole.Log("AccountStore: no account or player; the player flag is not stored");
            return;
        }
        PlayerPrefs.SetInt(key, flag ? 1 : 0);
        PlayerPrefs.Save();
    }

    public static int GetGlobalOption() { return PlayerPrefs.GetInt(ProtocolNames.Prefs.GlobalOption, 1); }

    public static void SetGlobalOption(int value)
    {
        PlayerPrefs.SetInt(ProtocolNames.Prefs.GlobalOption, value);
        PlayerPrefs.Save();
    }
}
