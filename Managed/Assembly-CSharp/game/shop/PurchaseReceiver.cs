using System;
using System.Collections.Generic;
using System.Globalization;
using System.Runtime.InteropServices;
using GameJson;
using KorvaEngine;
using Sh = ProtocolNames.Shops;
using PS = ProtocolNames.PlatformService;

// Receives the store's purchase messages and has the game server credit
// each purchase the payment platform confirmed. It exists from the game's
// start under the receiver's name. A confirmed purchase stays pending in the
// native payment service (on disk, its store transaction unfinished) until
// the game server has credited it: the receiver asks the game server to
// credit it by its store transaction (the server credits a transaction once,
// and answers a replay as a success that credits nothing), and only on the
// server's credit tells the service to finish it. The game server credits a
// purchase to the player its session logged in, and only to the buyer the
// platform recorded, so nothing is asked before a player is logged in (the
// session holds its player record): the purchases still to credit (those an
// earlier run left) are asked for once a player is logged in, on each
// confirmation message, and again after a refusal or a failed request, with
// a back-off of 2, 4, 8, ... up to 60 seconds while a player stays logged
// in; a new log-in asks again at once. Nothing is added here: the balances
// shown are the server's.
public class PurchaseReceiver : MonoBehaviour
{
    public const string BalancesMessage = "OnBalancesChanged";
    public const float FirstRetrySeconds = 2f;
    public const float LastRetrySeconds = 60f;

    public int confirmations;
    public int failures;
    // Transactions the game server answered as credited in this run (a
    // replay of one credited earlier counts too).
    public int credited;
    // Confirmations the game server did not take (refused, or no answer).
    public int refusals;

    // The transactions whose confirmation is on its way to the game server.
    readonly HashSet<string> m_Asking = new HashSet<string>();
    float m_RetryDelay;
    float m_RetryAt = -1f;
    // Whether a player was logged in at the last frame: a log-in asks again.
    bool m_LoggedIn;

    public static PurchaseReceiver Ensure()
    {
        GameObject holder = GameObject.Find(ProtocolNames.Objects.RechargeReceiver);
        if (holder == null)
        {
            holder = new GameObject(ProtocolNames.Objects.RechargeReceiver);
            DontDestroyOnLoad(holder);
        }
        PurchaseReceiver receiver = holder.GetComponent<PurchaseReceiver>();
        return receiver != null ? receiver : holder.AddComponent<PurchaseReceiver>();
    }

    // Whether a player is logged in, asked without opening a session: the
    // receiver polls from the start, before any screen opened one.
    static bool LoggedIn()
    {
        PlayerSession session = PlayerSession.Held();
        return session != null && session.GetPlayer() != null;
    }

    // The purchases an earlier run left confirmed but not credited are asked
    // for once a player is logged in; the retry waits for one too.
    void Update()
    {
        bool loggedIn = LoggedIn();
        if (loggedIn != m_LoggedIn)
        {
            m_LoggedIn = loggedIn;
            m_RetryAt = -1f;
            m_RetryDelay = 0f;
            if (loggedIn)
                CreditPending();
            return;
        }
        if (loggedIn && m_RetryAt >= 0f && Time.realtimeSinceStartup >= m_RetryAt)
        {
            m_RetryAt = -1f;
            CreditPending();
        }
    }

    // The store confirmed a purchase and the payment platform took its
    // receipt: the text is the product id.
    public void OnDralmBuyComplete(string product)
    {
        ++confirmations;
        Debug.Log(Sh.ConfirmedLine + product);
        EndPurchase();
        CreditPending();
    }

    // The store's answer ends the purchase whichever screen started it (the
    // goods shop's payment panel or the top-up screen): their Buy takes the
    // next tap. The platform front's own answer does not come on this road.
    static void EndPurchase()
    {
        PaymentPanel.ClearPending();
        TopUpScreen.purchasePending = false;
    }

    // The purchases the native payment service holds confirmed and not yet
    // credited: (transaction, product) pairs.
    internal static List<KeyValuePair<string, string>> PurchasesToCredit()
    {
        List<KeyValuePair<string, string>> list = new List<KeyValuePair<string, string>>();
        JsonData items;
        try
        {
            items = JsonText.Parse(Marshal.PtrToStringAnsi(NativePlugins.InAppPurchasesToCredit()));
        }
        catch (Exception e)
        {
            // A player without the payment plug-in: nothing is pending there.
            Debug.LogWarning("PurchaseReceiver: the purchases to credit cannot be read: " + e.Message);
            return list;
        }
        if (items == null || !items.IsArray())
            return list;
        for (int i = 0; i < items.Count(); ++i)
        {
            JsonData item = items.ItemAt(i);
            if (item == null || !item.IsObject())
                continue;
            // A member that is missing or null reads as empty.
            string transaction = RecordRead.TextOrEmpty(item, PS.CreditTransaction);
            string product = RecordRead.TextOrEmpty(item, PS.CreditProduct);
            if (transaction.Length > 0)
                list.Add(new KeyValuePair<string, string>(transaction, product));
        }
        return list;
    }

    // Asks the game server to credit every confirmed purchase that is not
    // being asked for already.
    public void CreditPending()
    {
        if (!LoggedIn())
        {
            Debug.Log(Sh.CreditWaitLine);
            return;
        }
        foreach (KeyValuePair<string, string> purchase in PurchasesToCredit())
            Ask(purchase.Key, purchase.Value);
    }

    // Asks the game server to credit one store transaction of the product.
    public void Ask(string transaction, string product)
    {
        if (string.IsNullOrEmpty(transaction) || m_Asking.Contains(transaction))
            return;
        m_Asking.Add(transaction);
        Debug.Log(Sh.CreditAskLine + transaction + " of " + product);
        MultipartForm form = new MultipartForm();
        form.AddField(Sh.ConfirmedProduct, product ?? "");
        form.AddField(Sh.ConfirmedTransaction, transaction);
        PlayerProfile p = PlayerSession.Profile;
        form.AddField(ProtocolNames.Player.Id, p != null ? p.GetUserId() : "");
        HttpRequester.Instance().Send(ProtocolNames.Paths.ConfirmedPath, form, answer => OnCreditAnswer(transaction, answer));
    }

    void OnCreditAnswer(string transaction, Response answer)
    {
        m_Asking.Remove(transaction);
        if (answer == null || !answer.IsSuccess())
        {
            // Kept where it is (the native record, the unfinished store
            // transaction): asked again after the back-off, and at the next
            // start.
            ++refusals;
            m_RetryDelay = m_RetryDelay <= 0f ? FirstRetrySeconds : Mathf.Min(m_RetryDelay * 2f, LastRetrySeconds);
            float at = Time.realtimeSinceStartup + m_RetryDelay;
            m_RetryAt = m_RetryAt < 0f ? at : Mathf.Min(m_RetryAt, at);
            Debug.LogWarning(Sh.CreditRefusedLine + transaction + ": " + (answer != null ? answer.ToText() : "no answer") +
                             "; asked again in " + m_RetryDelay.ToString("0", CultureInfo.InvariantCulture) + " s");
            return;
        }
        ++credited;
        m_RetryDelay = 0f;
        JsonData data = answer.root != null && answer.root.IsObject() ? answer.root.Find(ProtocolNames.Members.Data) : null;
        string now = data != null && data.IsObject() ? RecordRead.TextOrEmpty(data, Sh.CreditedMember) : "";
        if (now.Length == 0)
            now = "?";
        Debug.Log(Sh.CreditedLine + transaction + " (credited by this confirmation: " + now + ")");
        // Credited: the store transaction is finished and the record dropped.
        try
        {
            NativePlugins.FinishInAppPurchase(transaction);
        }
        catch (Exception e)
        {
            Debug.LogWarning("PurchaseReceiver: the purchase cannot be finished: " + e.Message);
        }
        OnConfirmedAnswer(answer);
    }

    // The balances of the game server's answer to a confirmation.
    public void OnConfirmedAnswer(Response answer)
    {
        if (answer == null || !answer.IsSuccess())
            return;
        JsonData balances = answer.root.IsObject() && answer.root.HasKey(Sh.BalancesMember) ? answer.root.Find(Sh.BalancesMember) : null;
        // A purchase credited at start may be answered before the player is
        // loaded; the player record then brings the same balances.
        if (PlayerSession.Profile == null)
            Debug.Log("PurchaseReceiver: the game server took the confirmation before the player was loaded");
        else if (ShopBalances.ApplyAnswer(balances))
        {
            Debug.Log("PurchaseReceiver: balances from the game server " + JsonText.Write(balances));
            Messaging.Broadcast(BalancesMessage, 0);
        }
        else
            Debug.LogWarning("PurchaseReceiver: the game server's answer holds no balances");
    }

    public void OnDralmBuyFailed(string product)
    {
        ++failures;
        Debug.Log(Sh.FailedLine + product);
        EndPurchase();
        PlatformFront.ShowResultNotice(PlatformFront.ResultKeyPrefix + "store");
    }
}
