using System.Globalization;
using GameJson;
using KorvaEngine;
using Sh = ProtocolNames.Shops;

// One card of the points card shop: picture, name, stars and price; a tap
// selects it, another opens the card's detail.
public class PointCardShopEntry : MonoBehaviour
{
    public UITextWidget nameLabel;
    public UITextWidget priceLabel;
    public UITextureWidget cardPicture;
    public Transform starRow;
    public UIImageWidget highlight;
    public string cardId;
    public UITextWidget captionLabel;
    public PointCardShopScreen owner;
    public JsonData entry;
    public int index;

    public void Init(JsonData shown, PointCardShopScreen shop, int position)
    {
        // The caption is the confirmation's text, its price placeholder
        // filled with this entry's price (shown raw, every row read "$0").
        string price = ShopRules.TextOf(shown, Sh.PointPrice);
        if (captionLabel != null)
            captionLabel.SetText((TextTable.Instance().Get(Sh.PointConfirmKey) ?? "").Replace("$0", price));
        index = position;
        entry = shown;
        owner = shop;
        cardId = ShopRules.TextOf(shown, Sh.PointCard);
        if (priceLabel != null)
            priceLabel.SetText(price);
        // The pictures' shared no-texture line names the card when its picture
        // reads back none, and when its id is no card number and so has no
        // picture.
        int number;
        if (!int.TryParse(cardId, NumberStyles.Integer, CultureInfo.InvariantCulture, out number))
            DebugConsole.Log(TextureApply.FailurePrefix + cardId + TextureApply.FailureSuffix);
        else
        {
            TextureApply apply = new TextureApply {
                widget = cardPicture, recordId = cardId, path = IconPath.ForId(cardId),
                log = TextureApply.FailureLog.ConsoleWhenShownNone,
            };
            AssetLoader.Instance().LoadAsync(apply.path, apply.Callback());
        }
        CardInfo card = DataTable.Instance().Find(cardId);
        int stars = card != null ? card.GetGrade() : 0;
        if (starRow != null)
            for (int i = 0; i < starRow.childCount; ++i)
                starRow.GetChild(i).gameObject.SetActive(i < stars);
        if (card != null && nameLabel != null)
            nameLabel.SetText(card.GetName());
    }

    public int Price() { return ShopRules.IntOf(entry, Sh.PointPrice); }

    internal void SetHighlighted(bool on)
    {
        if (highlight != null)
            highlight.SetImageName(on ? Sh.PointSelected : Sh.PointNormal);
    }

    public void OpenCardDetail() { ScreenOpener.Open(ShopRules.TextOf(entry, Sh.PointCard), null, null, null, false); }

    public void OnSelect()
    {
        if (owner != null)
            owner.Select(index);
    }
}

// The card shop for points: a grid of cards with their prices, the point
// balance, one selection, a confirmation and the purchase. The balance shown
// after a purchase is the one the game server answers.
public class PointCardShopScreen : MonoBehaviour
{
    public GameObject entryTemplate;
    public UITextWidget balanceLabel;
    public UIChildLayout grid;
    public PointCardShopEntry[] entries = new PointCardShopEntry[0];
    public int entryCount;
    public int selected = -1;

    // Opened through the screen stack: the list is asked at once.
    public void OnScreenOpen(ScreenOptions options) { Refresh(); }

    public void Refresh()
    {
        selected = -1;
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.CardShop18, null, OnList);
    }

    public void OnList(Response answer)
    {
        // An answer after the screen was left: the stack's wait is another
        // screen's by now and is left alone, and nothing is built.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer == null || answer.root == null || !answer.IsSuccess())
            return;
        JsonData data = answer.GetData();
        if (balanceLabel != null)
            balanceLabel.SetText(ShopRules.TextOf(data, Sh.PointBalance));
        foreach (PointCardShopEntry old in entries)
            if (old != null)
                Destroy(old.gameObject);
        JsonData list = data != null && data.IsObject() && data.HasKey(Sh.PointEntries) ? data.Find(Sh.PointEntries) : null;
        entryCount = list != null && list.IsArray() ? list.Count() : 0;
        entries = new PointCardShopEntry[entryCount];
        for (int i = 0; i < entryCount; ++i)
        {
            GameObject item = entryTemplate != null ? Object.Instantiate(entryTemplate) as GameObject : null;
            if (item == null)
                continue;
            if (grid != null)
                item.transform.parent = grid.transform;
            item.transform.localScale = Vector3.one;
            item.SetActive(true);
            entries[i] = item.GetComponent<PointCardShopEntry>();
            if (entries[i] != null)
                entries[i].Init(list.ItemAt(i), this, i);
        }
        if (grid != null)
            grid.ArrangeChildren();
    }

    public void Select(int index)
    {
        if (index < 0 || index >= entries.Length || entries[index] == null)
            return;
        if (selected != -1 && selected < entries.Length && entries[selected] != null)
            entries[selected].SetHighlighted(false);
        entries[index].SetHighlighted(true);
        selected = index;
    }

    PointCardShopEntry Selected() { return selected >= 0 && selected < entries.Length ? entries[selected] : null; }

    public void AskBuy()
    {
        PointCardShopEntry entry = Selected();
        if (entry == null)
            return;
        string price = entry.priceLabel != null ? entry.priceLabel.Text : entry.Price().ToString(CultureInfo.InvariantCulture);
        ScreenStack.Instance().OpenOverlay(Sh.PointConfirmPopup, popup => {
            ConfirmPopup confirm = popup != null ? popup.GetComponentInChildren<ConfirmPopup>() : null;
            if (confirm == null)
                return;
            confirm.SetTextKey(Sh.PointConfirmKey);
            confirm.SetTextArray(new[] { price });
            confirm.SetResultCallback(OnBuyConfirmed);
        });
    }

    public void OnBuyConfirmed(int result)
    {
        PointCardShopEntry entry = Selected();
        if (result != 1 || entry == null)
            return;
        MultipartForm form = new MultipartForm();
        form.AddField(Sh.PointCard, entry.cardId ?? "");
        form.AddField(Sh.PointFlag, "1");
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.CardShopBuy18, form, OnBought);
    }

    // The balance after a purchase is the answer's; an answer without one
    // leaves the shown balance and asks for the list again.
    public void OnBought(Response answer)
    {
        // An answer after the screen was left: the stack's wait is another
        // screen's by now and is left alone, and nothing is built.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer == null || !answer.IsSuccess())
            return;
        JsonData data = answer.GetData();
        if (data != null && data.IsObject() && data.Find(Sh.PointBalance) != null)
        {
            if (balanceLabel != null)
                balanceLabel.SetText(data.Find(Sh.PointBalance).ToText());
        }
        else
        {
            Debug.LogWarning("PointCardShopScreen: the purchase answer reports no balance; the list is asked again");
            Refresh();
        }
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
}
