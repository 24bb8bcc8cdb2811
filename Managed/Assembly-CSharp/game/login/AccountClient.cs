using System;
using System.IO;
using System.Text;
using GameJson;
using KorvaEngine;
using A = ProtocolNames.Accounts;
using C = ProtocolNames.PlatformCalls;

// The account service's operations the login screens use, each one call of
// the platform service; the result's code is 0 when the service answered,
// and the answer's status member holds the zero text on success.
public static class AccountClient
{
    static string Device() { return PlatformClient.deviceId; }

    public static void Login(string account, string password, PlatformAnswerCallback callback) { PlatformClient.Call1(account, password, callback); }

    public static void Register(string account, string password, string serverCode, string codeKey, string code, PlatformAnswerCallback callback)
    {
        PlatformClient.Call(C.Register, new[] { C.User, account, C.Password, password, A.ServerCodeField, serverCode ?? "",
                                                A.CodeKeyField, codeKey ?? "", C.Code, code ?? "", C.Device, Device(),
                                                C.Channel, PlatformClient.platformChannel }, callback);
    }

    public static void ChangePassword(string account, string current, string fresh, PlatformAnswerCallback callback)
    {
        PlatformClient.Call5(account, current, fresh, callback);
    }

    public static void CheckCode(string codeKey, string code, PlatformAnswerCallback callback)
    {
        PlatformClient.Call(A.CheckCodeService, new[] { A.CodeKeyField, codeKey ?? "", C.Code, code ?? "" }, callback);
    }

    public static void CheckAccountName(string account, PlatformAnswerCallback callback) { PlatformClient.Call4(account, callback); }

    public static void GetRegisterOptions(PlatformAnswerCallback callback)
    {
        PlatformClient.Call(A.OptionsService, new[] { C.Device, Device(), C.Channel, PlatformClient.platformChannel }, callback);
    }

    public static void Submit(string account, string password, string third, PlatformAnswerCallback callback)
    {
        PlatformClient.Call(A.BindService, new[] { C.User, account, C.Password, password, A.ThirdField, third, C.Device, Device() }, callback);
    }

    // The answer's status member, or none.
    public static JsonData Status(PlatformResult result)
    {
        JsonData answer = result != null ? result.data : null;
        return answer != null && answer.IsObject() && answer.HasKey(ProtocolNames.PlatformService.ResultCode)
                   ? answer.Find(ProtocolNames.PlatformService.ResultCode) : null;
    }

    internal static bool StatusIsZero(PlatformResult result)
    {
        JsonData status = Status(result);
        return status != null && status.SameAs(JsonText.FromString(ProtocolNames.PlatformService.SuccessCode));
    }

    public static string StatusText(PlatformResult result)
    {
        JsonData status = Status(result);
        return status != null ? JsonText.ToDisplayString(status) ?? "" : "";
    }

    // The answer's account data when it is an object, else none.
    internal static JsonData AccountData(PlatformResult result)
    {
        JsonData answer = result != null ? result.data : null;
        JsonData account = answer != null && answer.IsObject() && answer.HasKey(ProtocolNames.PlatformService.ResultObjects)
                               ? answer.Find(ProtocolNames.PlatformService.ResultObjects) : null;
        return account != null && account.IsObject() ? account : null;
    }

    // Shows the message of a status other than the zero text.
    internal static void ShowStatus(PlatformResult result) { TextTable.GetOrDefault(A.StatusPrefix + StatusText(result)); }

    // The alert popup: the failure message under the message popups' common title.
    public static void ShowAlert(ref ScreenCallback cached)
    {
        if (cached == null)
            cached = popup => {
                TwoLabelPanel panel = popup != null ? popup.GetComponent<TwoLabelPanel>() : null;
                if (panel != null)
                    panel.SetTexts(ProtocolNames.TextKeys.AccountAlert, TextTable.MessageSecondKey);
                else
                    Debug.LogError(A.NoPanelLine);
            };
        ScreenStack.Instance().OpenOverlay(ProtocolNames.ContentResources.MessagePopup, cached);
    }
}

// The saved login: the account name and, when the player asked for it, the
// password, in a file of its own in the persistent data folder (mode 0600,
// written whole or not at all), never in the preferences. The file's text is
// the scrambled JSON of the two members; the scramble is only the file's
// format (it hides nothing from anyone who has the key), the file's mode is
// what keeps it private.
public static class SavedLogin
{
    public const string HexFormat = "x2";
    // The folder; the persistent data folder unless a test sets one.
    public static string folder;

    public static string FilePath() { return Path.Combine(folder ?? Application.persistentDataPath, A.SavedLoginFile); }



    internal static int Mask(byte[] key, int i) { return (key[i % 4] + (i % 256)) % 256; }

    // The four key bytes from the deployment's eight hexadecimal digits, or
    // none when the setting is missing or malformed.
    public static byte[] KeyOf(string setting)
    {
        if (setting == null || setting.Length != 8)
            return null;
        byte[] key = new byte[4];
        for (int i = 0; i < 4; ++i)
        {
            int value;
            if (!int.TryParse(setting.Substring(i * 2, 2), System.Globalization.NumberStyles.AllowHexSpecifier, null, out value))
                return null;
            key[i] = (byte)value;
        }
        return key;
    }

    public static byte[] Key() { return KeyOf(GameConfig.Instance.scrambleKey); }

    internal static bool IsKey(byte[] key) { return key != null && key.Length == 4; }

    public static bool Exists() { return File.Exists(FilePath()); }

    public static string Read()
    {
        try
        {
            return File.Exists(FilePath()) ? File.ReadAllText(FilePath(), Encoding.ASCII) : null;
        }
        catch (Exception)
        {
            return null;
        }
    }

    public static bool Write(string account, string password, byte[] key)
    {
        JsonData record = JsonText.Parse("{}");
        record.SetMember(A.SavedAccountMember, JsonText.FromString(account ?? ""));
        record.SetMember(A.SavedPasswordMember, JsonText.FromString(password ?? ""));
        string failure;
        if (AccountStore.WriteRecord(FilePath(), LoginScreen.Scramble(JsonText.Write(record), key), out failure))
            return true;
        Debug.LogError(A.SaveFailedLine + failure);
        return false;
    }

    public static void Delete()
    {
        try
        {
            File.Delete(FilePath());
        }
        catch (Exception e)
        {
            Debug.LogError(A.SaveFailedLine + e.Message);
        }
    }
}
