using GameJson;
using KorvaEngine;
using Sh = ProtocolNames.Shops;

// Receives the store's purchase messages. It exists from the game's start
// under the receiver's name, so a confirmation that arrives before any shop
// screen opens, or again after a restart, is never dropped. A confirmation
// is the only report of a purchase: the game server is told of it, credits
// what the payment platform confirmed once per transaction, and answers the
// balances, which are then shown; nothing is added here.
public class PurchaseReceiver : MonoBehaviour
{
    public const string BalancesMessage = "OnBalancesChanged";

    public int confirmations;
    public int failures;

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

    // The store confirmed a purchase and the payment platform took its
    // receipt: the text is the product id.
    public void OnDralmBuyComplete(string product)
    {
        ++confirmations;
        Debug.Log(Sh.ConfirmedLine + product);
        PaymentPanel.ClearPending();
        MultipartForm form = new MultipartForm();
        form.AddField(Sh.ConfirmedProduct, product ?? "");
        HomeProfile p = HomeProfile.Current();
        form.AddField(ProtocolNames.Player.Id, p != null ? p.GetUserId() : "");
        HttpRequester.Instance().Send(ProtocolNames.Paths.ConfirmedPath, form, OnConfirmedAnswer);
    }

    public void OnConfirmedAnswer(Response answer)
    {
        if (answer == null || !answer.IsSuccess())
        {
            Debug.LogWarning("PurchaseReceiver: the game server did not take the confirmation: " + (answer != null ? answer.ToText() : ""));
            return;
        }
        JsonData balances = answer.root.IsObject() && answer.root.HasKey(Sh.BalancesMember) ? answer.root.Find(Sh.BalancesMember) : null;
        // A confirmation redelivered at start may be answered before the
        // player is loaded; the player record then brings the same balances.
        if (HomeProfile.Current() == null)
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
        PaymentPanel.ClearPending();
        PlatformFront.ShowResultNotice(PlatformFront.ResultKeyPrefix + "store");
    }
}
