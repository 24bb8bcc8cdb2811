using System;
using System.Collections;
using KorvaEngine;

// A level script for the platform client: the ten calls against the payment
// peer, the log-in flow on to the game server, an unreadable answer and a
// transport failure, each printed with its result code. Then it quits.
public class PlatformProbe : MonoBehaviour
{
    PlatformResult m_Result;

    void Start() { StartCoroutine(Run()); }

    PlatformAnswerCallback Catch() { return r => m_Result = r; }

    IEnumerator Wait(string what)
    {
        float started = Time.realtimeSinceStartup;
        while (m_Result == null && Time.realtimeSinceStartup - started < 40f)
            yield return null;
        Console.WriteLine("PlatformProbe: " + what + " code " + (m_Result != null ? m_Result.code.ToString() : "none") +
                          (m_Result != null && m_Result.code < 0 ? " (" + m_Result.message.Length + " characters of message)" : ""));
        m_Result = null;
    }

    IEnumerator Run()
    {
        GameConfig config = GameConfig.Instance;
        yield return null;
        yield return null;
        Console.WriteLine("PlatformProbe: identity " + config.deviceIdReady + " service " + (PlatformClient.serviceAddress.Length > 0));
        // Outside a test's own request the device id is the platform's, never
        // the fixed one (the id itself is not printed).
        string device = config.GetDeviceId();
        config.useFixedDeviceId = true;
        Console.WriteLine("PlatformProbe: device fixed " + (device == GameConfig.FixedDeviceId) + " platform " +
                          (device == SystemInfo.deviceUniqueIdentifier && device.Length > 0) + " asked fixed " +
                          (config.GetDeviceId() == GameConfig.FixedDeviceId));
        config.useFixedDeviceId = false;
        // A record an older build kept in the preferences survives a move to a
        // file that cannot be written.
        PlayerPrefs.SetString(ProtocolNames.Prefs.Account, "{\"" + ProtocolNames.Login.AccountRequired + "\": \"u5\", \"" + ProtocolNames.Login.AccountId + "\": \"u5\"}");
        AccountStore.folder = "/nonexistent-korva-folder";
        AccountStore.Load();
        Console.WriteLine("PlatformProbe: unwritable move kept " + PlayerPrefs.HasKey(ProtocolNames.Prefs.Account) + " account " +
                          AccountStore.AccountId());
        AccountStore.folder = null;
        AccountStore.Load();
        Console.WriteLine("PlatformProbe: move kept " + PlayerPrefs.HasKey(ProtocolNames.Prefs.Account) + " account " +
                          AccountStore.AccountId() + " stored " + AccountStore.StoredAccountId());
        AccountStore.Clear();
        // The account id is the device's while no account is held.
        AccountStore.account = null;
        Console.WriteLine("PlatformProbe: account id is the device's " + (config.GetAccountId() == config.GetDeviceId()));
        PlatformClient.Call1("user1", "pw-secret-9", Catch());
        yield return StartCoroutine(Wait("call 1"));
        Console.WriteLine("PlatformProbe: account " + AccountStore.AccountId() + " server follows " +
                          (config.serverAddress == AccountStore.Server()) + " account id " + config.GetAccountId());
        PlatformClient.QuickRegister(Catch());
        yield return StartCoroutine(Wait("call 2"));
        PlatformClient.Call3("user1", "pw-secret-9", "m", "p", "c", Catch());
        yield return StartCoroutine(Wait("call 3"));
        PlatformClient.Call4("user1", Catch());
        yield return StartCoroutine(Wait("call 4"));
        PlatformClient.Call5("user1", "pw-secret-9", "pw-secret-10", Catch());
        yield return StartCoroutine(Wait("call 5"));
        PlatformClient.Call6("user1", Catch());
        yield return StartCoroutine(Wait("call 6"));
        PlatformClient.Call7("user1", "s1", "r1", Catch());
        yield return StartCoroutine(Wait("call 7"));
        PlatformClient.Call8("user1", "c", Catch());
        yield return StartCoroutine(Wait("call 8"));
        PlatformClient.Call9(Catch());
        yield return StartCoroutine(Wait("call 9"));
        PlatformClient.Call10("o1", "p1", "1", "EUR", "n", "e", "0", Catch());
        yield return StartCoroutine(Wait("call 10"));
        // A server-given address moves the game only to an https host of the
        // allow-list without a user part.
        string game = config.serverAddress;
        foreach (string[] offered in new[] { new[] { "plain", "http://127.0.0.1:9" },
                                             new[] { "user-part", "https://u:p@127.0.0.1:9" },
                                             new[] { "other host", "https://localhost:9" },
                                             new[] { "allowed", "https://127.0.0.1:7" } })
        {
            AccountStore.SaveUnchecked("{\"" + ProtocolNames.Login.AccountRequired + "\": \"u9\", \"" + ProtocolNames.Login.AccountId + "\": \"u9\", \"" +
                                       ProtocolNames.Members.Server + "\": \"" + offered[1] + "\"}");
            Console.WriteLine("PlatformProbe: " + offered[0] + " server follows " + (config.serverAddress == offered[1]));
            config.serverAddress = game;
        }
        PlatformClient.LoginFlow("user1", "pw-secret-9", "role", Catch());
        yield return StartCoroutine(Wait("log-in flow"));
        string saved = PlatformClient.serviceAddress;
        PlatformClient.serviceAddress = "https://127.0.0.1:1";
        PlatformClient.Call9(Catch());
        yield return StartCoroutine(Wait("unreachable"));
        PlatformClient.serviceAddress = saved;
        Console.WriteLine("PlatformProbe: stored " + AccountStore.StoredAccountId() + " file " + AccountStore.FilePath().EndsWith("account.json"));
        Application.Quit();
    }
}
