using System;
using System.Collections.Generic;
using System.Globalization;
using Dralm;
using Dralm.Model;
using GameJson;
using KorvaEngine;
using Sh = ProtocolNames.Shops;

// What the request chains do to the screens and the platform. The chains
// call these and nothing else, so one chain reads the same whatever screen
// owns it.
public class ChainEffects
{
    public static ChainEffects current = new ChainEffects();

    // An owner screen that is gone (left before its answer) took its wait
    // with it: the wait up now is another screen's and stays.
    public virtual void ShowOwner(GameObject owner)
    {
        if (owner != null)
            ScreenStack.Instance().ShowTopOnly(owner);
    }
    public virtual void CloseTop(GameObject owner) { ScreenStack.Instance().CloseTop(owner); }
    public virtual void Notice(string key) { ShopNotice.Show(key); }
    public virtual void ErrorNotice(string key) { TextTable.GetOrDefault(key); }
    public virtual void Later(SimpleCallback callback) { GameConfig.Instance.Delay(callback); }
    public virtual void Log(string line) { DebugConsole.Log(line); }
    public virtual void OpenOverlay(string path, ScreenCallback opened) { ScreenStack.Instance().OpenOverlay(path, opened); }
    public virtual void OpenScreen(string path, ScreenCallback opened) { ScreenStack.Instance().OpenWithCallback(path, opened); }
    public virtual void Verify(string stored, string input, PlatformAnswerCallback answer) { PlatformClient.Call8(stored, input, answer); }
    public virtual void Bind(string body, PlatformAnswerCallback answer) { PlatformClient.Call4(body, answer); }
    // A request with one text field.
    public virtual void Send(string path, string field, string value, ResponseCallback answer)
    {
        MultipartForm form = new MultipartForm();
        form.AddField(field, value ?? "");
        HttpRequester.Instance().Send(path, form, answer);
    }
}

// The goods lists of one pay channel (the first and second forms share
// these callbacks).
public interface IChannelGoodsOwner
{
    GameObject OwnerObject();
    void Add(GoodsData goods);
    void Refresh();
}

// The goods-list and payment-result callbacks of the channel goods screens.
public static class ChannelGoodsCallbacks
{
    // The channel-loaded callback of one channel for the platform front.
    internal static Action<object> ChannelLoaded(string channel, IChannelGoodsOwner owner)
    {
        return result => {
            PlatformFront front = PlatformFront.Instance();
            List<PayChannelRecord> channels = front.paymentService != null ? front.paymentService.payChannels : null;
            ApplyChannelLoaded(result is int ? (int)result : 0, channel, channels, owner, ChainEffects.current);
        };
    }

    public static void ApplyChannelLoaded(int code, string channel, List<PayChannelRecord> channels, IChannelGoodsOwner owner, ChainEffects effects)
    {
        effects.ShowOwner(owner.OwnerObject());
        if (code != 0)
        {
            effects.ErrorNotice(Sh.ChannelError + code.ToString(CultureInfo.InvariantCulture));
            return;
        }
        if (channels != null)
            foreach (PayChannelRecord c in channels.ToArray())
            {
                if (c == null || c.channelId != channel || c.products == null)
                    continue;
                foreach (PayProductRecord product in c.products.ToArray())
                {
                    // A product without an id has no goods to list.
                    if (product == null || string.IsNullOrEmpty(product.productId))
                    {
                        effects.Log(ShopChannels.LogPrefix + "a product without goods in channel " + channel + " is skipped");
                        continue;
                    }
                    owner.Add(ShopRules.FromChannelProduct(product, channel));
                }
            }
        owner.Refresh();
    }

    internal static Action<object> PaymentLogged(PayProductRecord product)
    {
        return result => LogPayment(result is int ? (int)result : -1, ChainEffects.current);
    }

    public static void LogPayment(int code, ChainEffects effects) { effects.Log(code == 0 ? Sh.PaidLine : Sh.NotPaidLine); }
}

// The owner of a purchase confirmation: its buy operation and its option toggle.
public interface IGoodsBuyer
{
    void Buy(int first, int second, bool option);
    bool OptionActive();
}

// The owner of the verification and binding chain.
public interface IBindOwner
{
    GameObject OwnerObject();
    string StoredValue();
    string InputText();
    bool VerificationOn();
    void OnBound();
    void SendAlternative(string body, string first, string second, string stored, string input);
}

// The owner of the player action menu.
public interface IActionMenuOwner
{
    GameObject OwnerObject();
    void ShowPlayer(string id, object second);
}

// The links of the multi-step requests: a card group purchase, a purchase
// confirmation, the platform verification and binding, and the player action
// menu.
public static class RequestChains
{
    public static ChainEffects Effects { get { return ChainEffects.current; } }

    // The platform's status of an answer, compared as JSON with a status text.
    internal static bool StatusIs(PlatformResult result, string status)
    {
        JsonData data = result != null ? result.data : null;
        JsonData member = data != null && data.IsObject() && data.HasKey(Sh.StatusMember) ? data.Find(Sh.StatusMember) : null;
        return member != null && member.SameAs(JsonText.FromString(status));
    }

    public static ResponseCallback CardGroupPurchase(string groupId)
    {
        return answer => {
            if (answer == null || !answer.IsSuccess())
                return;
            PlayerSession session = PlayerSession.Instance();
            PlayerData player = session != null ? session.GetPlayer() : null;
            if (player != null && player.node != null && player.node.IsObject())
                player.SetCurrentGroup(groupId);
            if (session != null)
                session.RequestCardGroupsLogged();
        };
    }

    internal static ScreenCallback PurchaseConfirmation(IGoodsBuyer owner, int amount, int first, int second)
    {
        return dialog => {
            LabelHolder holder = dialog != null ? dialog.GetComponentInChildren<LabelHolder>() : null;
            if (holder == null)
                return;
            holder.SetTextAndArray(ProtocolNames.TextKeys.ConfirmAmount, new[] { amount.ToString(CultureInfo.InvariantCulture) });
            holder.SetResultCallback(ConfirmationClosed(owner, first, second));
        };
    }

    public static ChoiceCallback ConfirmationClosed(IGoodsBuyer owner, int first, int second)
    {
        return choice => {
            if (choice == 1)
                owner.Buy(first, second, owner.OptionActive());
        };
    }

    // The verification step: without verification, or once verified, the
    // continuation runs on a later frame.
    public static void Verify(IBindOwner owner, SimpleCallback next)
    {
        ChainEffects fx = Effects;
        if (!owner.VerificationOn())
        {
            fx.Later(next);
            return;
        }
        if (string.IsNullOrEmpty(owner.InputText()))
        {
            fx.ShowOwner(owner.OwnerObject());
            return;
        }
        fx.Verify(owner.StoredValue(), owner.InputText(), VerificationAnswer(owner, next));
    }

    internal static PlatformAnswerCallback VerificationAnswer(IBindOwner owner, SimpleCallback next)
    {
        return result => {
            ChainEffects fx = Effects;
            if (result == null || result.code != 0)
                NetworkError(owner.OwnerObject());
            else if (StatusIs(result, Sh.StatusSuccess))
                fx.Later(next);
            else
                fx.ShowOwner(owner.OwnerObject());
        };
    }

    public static SimpleCallback BindContinuation(IBindOwner owner, string body, string first, string second)
    {
        return () => {
            Effects.Log(Sh.ContinueLine);
            Effects.Bind(body, BindAnswer(owner, body, first, second));
        };
    }

    internal static PlatformAnswerCallback BindAnswer(IBindOwner owner, string body, string first, string second)
    {
        return result => {
            ChainEffects fx = Effects;
            if (result == null || result.code != 0)
                NetworkError(owner.OwnerObject());
            else if (StatusIs(result, Sh.StatusSuccess))
            {
                fx.ShowOwner(owner.OwnerObject());
                owner.OnBound();
            }
            else if (StatusIs(result, Sh.StatusSecondRoute))
                owner.SendAlternative(body, first, second, owner.StoredValue(), owner.InputText());
            else if (StatusIs(result, Sh.StatusConfirm))
            {
                fx.ShowOwner(owner.OwnerObject());
                fx.OpenOverlay(ProtocolNames.Shops.ConfirmDialog, dialog => {
                    LabelHolder holder = dialog != null ? dialog.GetComponentInChildren<LabelHolder>() : null;
                    if (holder == null)
                        return;
                    holder.SetTextKey(Sh.BindConfirmKey);
                    holder.SetResultCallback(BindConfirmed(owner, body, first, second));
                });
            }
            else
                NetworkError(owner.OwnerObject());
        };
    }

    // A failed platform request: back to the owner, with the network notice.
    static void NetworkError(GameObject owner)
    {
        Effects.ShowOwner(owner);
        Effects.Notice(Sh.NetworkErrorKey);
    }

    public static ChoiceCallback BindConfirmed(IBindOwner owner, string body, string first, string second)
    {
        return choice => {
            if (choice == 1)
            {
                Effects.CloseTop(owner.OwnerObject());
                owner.SendAlternative(body, first, second, owner.StoredValue(), owner.InputText());
            }
            else
                Effects.ShowOwner(owner.OwnerObject());
        };
    }

    // The menu opened: its controller's close callback becomes the choice
    // step below. A menu without the controller binds nothing, with a log
    // line, so a broken prefab is seen rather than a dead menu.
    internal static ScreenCallback ActionMenuOpened(IActionMenuOwner owner, string playerId, object second)
    {
        return menu => BindActionMenu(menu != null ? menu.GetComponentInChildren<ActionMenu>() : null, owner, playerId, second);
    }

    public static bool BindActionMenu(ActionMenu controller, IActionMenuOwner owner, string playerId, object second)
    {
        // A reference test: the engine's null comparison is not needed for
        // a component that was never found.
        if (ReferenceEquals(controller, null))
        {
            Effects.Log(Sh.ActionMenuMissing);
            return false;
        }
        controller.SetCloseCallback(ActionMenuClosed(owner, playerId, second));
        return true;
    }

    public static ChoiceCallback ActionMenuClosed(IActionMenuOwner owner, string playerId, object second)
    {
        return code => {
            ChainEffects fx = Effects;
            switch (code)
            {
                case 2:
                    fx.Send(ProtocolNames.Paths.ActionRequestPath, ProtocolNames.Player.Id, playerId, ActionAnswer(owner));
                    fx.CloseTop(owner.OwnerObject());
                    break;
                case 3:
                    owner.ShowPlayer(playerId, second);
                    break;
                case 4:
                    // The records' own request dialog (an overlay that
                    // closes itself with the answer) asks for the player's
                    // record: number 0, no one waits for the outcome.
                    fx.OpenOverlay(ProtocolNames.Dialogs.RequestDialogPath, dialog => {
                        RequestDialog request = dialog != null ? dialog.GetComponent<RequestDialog>() : null;
                        if (request != null)
                            request.SendForRecord(null, playerId, 0);
                        else
                            fx.Log(Sh.RequestDialogMissing);
                    });
                    break;
            }
        };
    }

    internal static ResponseCallback ActionAnswer(IActionMenuOwner owner)
    {
        return answer => {
            ChainEffects fx = Effects;
            fx.ShowOwner(owner.OwnerObject());
            if (answer == null || !answer.IsSuccess())
                fx.Log(Sh.MenuRequestFailed);
            fx.Notice(Sh.RequestSentKey);
        };
    }
}
