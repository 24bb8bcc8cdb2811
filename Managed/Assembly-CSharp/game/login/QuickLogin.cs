using KorvaEngine;
using N = ProtocolNames.Login;

// The game-server log-in for the stored platform account, without a new
// platform log-in: the platform client's game log-in request, its seven
// fields filled from the stored account, and the account's server for this
// and every later request.
public static class QuickLogin
{
    public static void LoginIfAccountMode(ResponseCallback callback)
    {
        if (GameConfig.Instance.accountMode == 0)
            Login(callback);
    }

    // The stored account's server becomes the game server only when it is an
    // https address on the allow-list (the account store checks it as the
    // record is read or stored); another keeps the configured one.
    static void UseAccountServer()
    {
        string server = AccountStore.Get(ProtocolNames.Members.Server);
        if (string.IsNullOrEmpty(server))
            return;
        string reason;
        if (GameConfig.Instance.IsAllowedServerAddress(server, out reason))
            GameConfig.Instance.serverAddress = server;
        else
            Debug.LogError("QuickLogin: the account's server is refused (" + reason + "); the address stays");
    }

    // The platform client's game log-in form, from the stored account.
    internal static MultipartForm Form()
    {
        return PlatformClient.GameLoginForm(GameConfig.Instance.GetDeviceId(), AccountStore.First(), AccountStore.Second(),
                                            GameConfig.Instance.gameId, AccountStore.Required(), AccountStore.Third());
    }

    public static void Login(ResponseCallback callback)
    {
        MultipartForm form = Form();
        UseAccountServer();
        DebugConsole.Log("QuickLogin: game log-in");
        HttpRequester.Instance().Send(ProtocolNames.Paths.AccountLogin, form, answer => {
            // A new log-in: the session takes player answers again after a
            // log-out closed it, so home shows the player now logged in.
            if (answer != null && answer.IsSuccess())
                PlayerSession.Instance().OnLogin();
            if (callback != null)
                callback(answer);
        });
    }

    // The longer form of the same request; nothing in the game calls it.
    public static void LoginFull(ResponseCallback callback)
    {
        DebugConsole.Log("QuickLogin: full game log-in");
        MultipartForm form = Form();
        UseAccountServer();
        form.AddField(N.AccountNick, AccountStore.Get(N.AccountNick));
        form.AddField(N.AccountLevel, AccountStore.Get(N.AccountLevel));
        form.AddField(N.AccountChannel, GameConfig.Instance.platformChannel);
        form.AddField(N.AccountCreated, AccountStore.Get(N.AccountCreated));
        HttpRequester.Instance().Send(ProtocolNames.Paths.AccountLoginFull, form, answer => {
            if (callback != null)
                callback(answer);
        });
    }
}
