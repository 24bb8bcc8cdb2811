using System;
using System.Collections;
using System.Collections.Generic;
using System.Threading;
using Dralm;
using KorvaEngine;

// A level script for the game's platform front: after the configuration's
// start it loads the pay channels and a channel's products from the payment
// peer (printing the thread each answer came on), fills the goods catalogue
// from a catalogue message made of those products, asks for the platform
// extension's panel, buys a product that the store layer fails (the
// failure notice is captured in "notice.png") and opens two web pay pages in
// one frame. Then it quits.
public class PlatformFrontProbe : MonoBehaviour
{
    int m_MainThread;
    bool m_Failed;

    void Awake() { ProbeUI.MakeRoot(); }

    void Start()
    {
        // The message popup: a plain prefab that gets its panel here.
        GameObject popup = (GameObject)Resources.Load(ScreenStack.ScreenFolder + TextTable.MessagePopupPath);
        if (popup != null)
            popup.AddComponent<TwoLabelPanel>();
        m_MainThread = Thread.CurrentThread.ManagedThreadId;
        (GameObject.Find("NewRecharge") ?? new GameObject("NewRecharge")).AddComponent<PlatformFrontRecharge>().probe = this;
        StartCoroutine(Run());
    }

    public void PurchaseFailed(string product)
    {
        Console.WriteLine("PlatformFrontProbe: purchase failed " + product);
        PlatformFront.ShowResultNotice(PlatformFront.ResultKeyPrefix + "store");
        m_Failed = true;
    }

    string ThreadName() { return System.Threading.Thread.CurrentThread.ManagedThreadId == m_MainThread ? "main" : "other"; }

    IEnumerator Wait(Func<bool> done)
    {
        float started = Time.realtimeSinceStartup;
        while (!done() && Time.realtimeSinceStartup - started < 40f)
            yield return null;
    }

    IEnumerator Run()
    {
        GameConfig.Instance.ToString();
        yield return null;
        yield return null;
        PlatformFront front = PlatformFront.Instance();
        PayService pay = front.paymentService;
        front.Init();
        Console.WriteLine("PlatformFrontProbe: configured " + (pay != null) + " again same " + ReferenceEquals(pay, front.paymentService) +
                          " service path " + PlatformConfig.serviceAddress.EndsWith(ProtocolNames.PlatformService.CallPath) +
                          " language " + PlatformManager.Instance.GetConfig().locale);
        string answer = null;
        Console.WriteLine("PlatformFrontProbe: channels asked " + front.LoadChannels(code => answer = "code " + code + " on " + ThreadName()));
        yield return StartCoroutine(Wait(() => answer != null));
        Console.WriteLine("PlatformFrontProbe: channels " + answer + " count " + pay.payChannels.Count);
        answer = null;
        front.LoadChannelProducts("ch12", code => answer = "code " + code + " on " + ThreadName());
        yield return StartCoroutine(Wait(() => answer != null));
        PayChannelRecord channel = pay.payChannels[0];
        List<string> ids = channel.products.ConvertAll(p => p.productId);
        Console.WriteLine("PlatformFrontProbe: products " + answer + " ids " + string.Join(",", ids.ToArray()));
        answer = null;
        front.LoadChannelProducts("ch12", none => answer = "again " + (none == null) + " on " + ThreadName());
        yield return StartCoroutine(Wait(() => answer != null));
        Console.WriteLine("PlatformFrontProbe: products " + answer);

        // The catalogue message, made of the products.
        List<string> entries = channel.products.ConvertAll(p => "{\"" + ProtocolNames.Records.GoodsId + "\": \"" + p.productId + "\", \"" +
                                                                ProtocolNames.Records.GoodsGroup + "\": \"gems\"}");
        GameObject menu = new GameObject("MainMenu");
        menu.AddComponent<MainMenuScreen>();
        menu.SendMessage("LoadGoodsCatalogue", "[" + string.Join(", ", entries.ToArray()) + "]");
        Console.WriteLine("PlatformFrontProbe: catalogue " + MainMenuScreen.GoodsCatalogue.Count + " has " + ids[0] + " " +
                          MainMenuScreen.GoodsCatalogue.ContainsKey(ids[0]) + " group " + MainMenuScreen.GoodsCatalogue[ids[0]].group);
        menu.SendMessage("LoadGoodsCatalogue", "[{\"" + ProtocolNames.Records.GoodsId + "\": \"x\"}]");
        Console.WriteLine("PlatformFrontProbe: after a malformed message " + MainMenuScreen.GoodsCatalogue.Count);
        // A second good message replaces the whole catalogue.
        menu.SendMessage("LoadGoodsCatalogue", "[{\"" + ProtocolNames.Records.GoodsId + "\": \"gem.99\", \"" +
                                               ProtocolNames.Records.GoodsGroup + "\": \"coins\"}]");
        Console.WriteLine("PlatformFrontProbe: after a second message " + MainMenuScreen.GoodsCatalogue.Count + " first gone " +
                          !MainMenuScreen.GoodsCatalogue.ContainsKey(ids[0]) + " group " + MainMenuScreen.GoodsCatalogue["gem.99"].group);
        // A channel that is not loaded: asked, but nothing will call back.
        string unknown = null;
        Console.WriteLine("PlatformFrontProbe: unknown channel asked " + front.LoadChannelProducts("ch99", none => unknown = "called"));
        Console.WriteLine("PlatformFrontProbe: panel opened " + front.OpenPlatformPanel(t => {}, c => {}));

        // The library's message receiver: one object kept across levels,
        // texts handed to its action, an action's exception logged.
        PlatformMessageReceiver receiver = PlatformMessageReceiver.Instance;
        string received = null;
        receiver.textAction = t => received = t;
        receiver.gameObject.SendMessage("OnPlatformText", "from native");
        Console.WriteLine("PlatformFrontProbe: receiver got " + received + " same " + ReferenceEquals(receiver, PlatformMessageReceiver.Instance) +
                          " name " + receiver.gameObject.name.Length);
        receiver.textAction = t => { throw new InvalidOperationException("the receiver's action failed"); };
        receiver.gameObject.SendMessage("OnPlatformText", "again");
        // A sign-in's redirect reaches its client through the receiver; the
        // token it carries stays out of the log.
        receiver.textAction = t => received = t;
        receiver.gameObject.SendMessage("OnPlatformText", "korva-game://signed-in#access_token=tok-4417&state=s");
        Console.WriteLine("PlatformFrontProbe: redirect handed on " + received.EndsWith("tok-4417&state=s"));
        receiver.textAction = null;

        // The payment names the session's player: its record's third member
        // as the user name and its id as the role.
        PlayerSession session = PlayerSession.Instance();
        session.player = new PlayerData(GameJson.JsonText.Parse("{\"" + ProtocolNames.Player.Id + "\": \"1001\", \"" +
                                                                ProtocolNames.Player.Member03 + "\": \"ann-77\"}"));
        answer = null;
        front.Pay(channel.products[0], code => answer = "code " + code);
        Dictionary<string, object> sent = AppStorePayRequest.Instance.Parameters;
        Console.WriteLine("PlatformFrontProbe: paid as user " + sent["userName"] + " role " + sent["gameRoleId"] + " unknown channel " +
                          (unknown ?? "silent"));
        yield return StartCoroutine(Wait(() => m_Failed));
        yield return StartCoroutine(Wait(() => GameObject.Find(TextTable.MessagePopupPath) != null));
        GameObject notice = GameObject.Find(TextTable.MessagePopupPath);
        Console.WriteLine("PlatformFrontProbe: notice key is the fallback " + (TextTable.Instance().Get("pay_result_store") == null));
        Console.WriteLine("PlatformFrontProbe: notice shown " + (notice != null) +
                          (notice != null ? " at " + notice.transform.position.z : ""));
        for (int i = 0; i < 3; ++i)
            yield return null;
        Application.CaptureScreenshot("notice.png");
        yield return null;
        yield return null;
        Console.WriteLine("PlatformFrontProbe: pay callback " + (answer ?? "none"));

        // Two web payments within one frame: the opener opens only the
        // second pay page, on its next frame, in the in-game web view.
        pay.Pay((PayType)7, "dev-1", "player", "role-1", "gem.10", null, r => answer = "web");
        pay.Pay((PayType)7, "dev-1", "player", "role-1", "gem.60", null, r => answer = "web");
        Console.WriteLine("PlatformFrontProbe: web pay waiting " + WebPageOpener.Instance.mode);
        yield return null;
        yield return null;
        Console.WriteLine("PlatformFrontProbe: web pay opened " + (WebPageOpener.Instance.mode == 0));
        float asked = Time.realtimeSinceStartup;
        while (Time.realtimeSinceStartup - asked < 3f)
            yield return null;
        Console.WriteLine("PlatformFrontProbe: done");
        Application.Quit();
    }
}

public class PlatformFrontRecharge : MonoBehaviour
{
    public PlatformFrontProbe probe;

    void OnDralmBuyFailed(string product) { probe.PurchaseFailed(product); }

    void OnDralmBuyComplete(string product) { Console.WriteLine("PlatformFrontProbe: bought " + product); }
}
