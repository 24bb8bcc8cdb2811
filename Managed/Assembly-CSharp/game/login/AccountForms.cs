using KorvaEngine;
using A = ProtocolNames.Accounts;
using K = ProtocolNames.TextKeys;

// The local checks of the account forms: the message key of the first
// refusal, or none when the input may go to the account service.
public static class AccountChecks
{
    public const int MinimumLength = 4;

    public static string Bind(string account, string password, string third)
    {
        if (string.IsNullOrEmpty(password))
            return K.PasswordEmpty;
        if (password.Length < MinimumLength)
            return K.PasswordShort;
        if (string.IsNullOrEmpty(third))
            return K.ThirdEmpty;
        return null;
    }

    public static string ChangePassword(string account, string current, string fresh, string repeat)
    {
        if (string.IsNullOrEmpty(account))
            return K.AccountNameEmpty;
        if (account.Length < MinimumLength)
            return K.AccountNameShort;
        if (string.IsNullOrEmpty(current))
            return K.PasswordEmpty;
        if (string.IsNullOrEmpty(fresh))
            return K.NewPasswordEmpty;
        if (fresh.Length < MinimumLength)
            return K.PasswordShort;
        if (string.IsNullOrEmpty(repeat))
            return K.RepeatEmpty;
        if (repeat != fresh)
            return K.RepeatDiffers;
        return null;
    }

    public static string TextOf(UITextEntry input) { return input != null ? input.text ?? "" : ""; }

    // An entry's default text (shown while it is empty) from the text
    // table. The entry is set up first, so its own set-up later does not take
    // the label's text back as the default; a key without a text leaves the
    // default as it was, with a log line.
    public static void SetDefaultTextKey(UITextEntry entry, string key)
    {
        if (entry == null)
            return;
        string text = TextTable.Instance().Get(key);
        if (text == null)
        {
            DebugConsole.Log("TextTable: no text for " + key);
            return;
        }
        if (entry.needsInitialisation)
            entry.Initialize();
        entry.SetDefaultText(text);
    }

    // A refusal shows its message; true when there was one.
    internal static bool Refused(string key)
    {
        if (key == null)
            return false;
        TextTable.GetOrDefault(key);
        return true;
    }

    // The outcome of a form's call: the alert for a service failure (code -5
    // only when it counts as one), the success message or the status's.
    internal static void ShowOutcome(PlatformResult result, bool alertOnMinusFive, string successKey, ref ScreenCallback alert)
    {
        int code = result != null ? result.code : -1;
        if (code == -5 && !alertOnMinusFive)
            return;
        if (code != 0)
        {
            AccountClient.ShowAlert(ref alert);
            return;
        }
        if (AccountClient.StatusIsZero(result))
            TextTable.GetOrDefault(successKey);
        else
            AccountClient.ShowStatus(result);
    }

    internal static void ShowHints(UITextWidget first, UITextWidget second)
    {
        if (first != null)
            first.SetText(TextTable.Instance().Get(K.AccountHintFirst) ?? "");
        if (second != null)
            second.SetText(TextTable.Instance().Get(K.AccountHintSecond) ?? "");
    }
}

// The account menu: three account screens and the way back.
public class AccountMenuScreen : MonoBehaviour
{
    public void OpenFirst() { ScreenStack.Instance().Open(A.MenuFirstScreen); }
    public void OpenSecond() { ScreenStack.Instance().Open(A.MenuSecondScreen); }
    public void OpenThird() { ScreenStack.Instance().Open(A.MenuThirdScreen); }
    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
    internal void OnNothing() { }
}

// Binds an account name, a password and a third value at the account service.
public class AccountBindForm : MonoBehaviour
{
    public UITextEntry accountInput;
    public UITextEntry passwordInput;
    public UITextEntry thirdInput;
    public UITextWidget secondHint;
    public UITextWidget firstHint;

    static ScreenCallback s_Alert;

    // The hints, and the entries' default texts in the player's locale, as
    // the form first shows.
    void Start() { OnStart(); }

    public void OnStart()
    {
        AccountChecks.ShowHints(firstHint, secondHint);
        AccountChecks.SetDefaultTextKey(accountInput, K.AccountEntry);
        AccountChecks.SetDefaultTextKey(passwordInput, K.PasswordEntry);
        AccountChecks.SetDefaultTextKey(thirdInput, K.MailEntry);
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
    internal void OnNothing() { }

    // An empty account goes to the service, which answers for it.
    public void Submit()
    {
        string account = AccountChecks.TextOf(accountInput), password = AccountChecks.TextOf(passwordInput), third = AccountChecks.TextOf(thirdInput);
        if (AccountChecks.Refused(AccountChecks.Bind(account, password, third)))
            return;
        ScreenStack.Instance().CloseTop(gameObject);
        AccountClient.Submit(account, password, third, OnResult);
    }

    public void OnResult(PlatformResult result)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        Debug.Log(A.FormCodeLine + (result != null ? result.code : -1));
        AccountChecks.ShowOutcome(result, false, K.BindDone, ref s_Alert);
    }
}

// Changes an account's password at the account service.
public class PasswordChangeForm : MonoBehaviour
{
    public UITextEntry accountInput;
    public UITextEntry newPasswordInput;
    public UITextEntry repeatInput;
    public UITextEntry currentPasswordInput;
    public UITextWidget secondHint;
    public UITextWidget firstHint;

    static ScreenCallback s_Alert;

    // The hints, and the entries' default texts in the player's locale, as
    // the form first shows.
    void Start() { OnStart(); }

    public void OnStart()
    {
        AccountChecks.ShowHints(firstHint, secondHint);
        AccountChecks.SetDefaultTextKey(accountInput, K.AccountEntry);
        AccountChecks.SetDefaultTextKey(currentPasswordInput, K.CurrentPasswordEntry);
        AccountChecks.SetDefaultTextKey(newPasswordInput, K.NewPasswordEntry);
        AccountChecks.SetDefaultTextKey(repeatInput, K.RepeatEntry);
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
    internal void OnNothing() { }

    public void Submit()
    {
        string account = AccountChecks.TextOf(accountInput), current = AccountChecks.TextOf(currentPasswordInput);
        string fresh = AccountChecks.TextOf(newPasswordInput), repeat = AccountChecks.TextOf(repeatInput);
        if (AccountChecks.Refused(AccountChecks.ChangePassword(account, current, fresh, repeat)))
            return;
        ScreenStack.Instance().CloseTop(gameObject);
        AccountClient.ChangePassword(account, current, fresh, OnResult);
    }

    public void OnResult(PlatformResult result)
    {
        ScreenStack.Instance().ShowTopOnly(gameObject);
        Debug.Log(A.FormCodeLine + (result != null ? result.code : -1));
        AccountChecks.ShowOutcome(result, true, K.PasswordChanged, ref s_Alert);
    }
}
