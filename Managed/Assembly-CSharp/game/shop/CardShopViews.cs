using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;
using Sh = ProtocolNames.Shops;

// The list item of one card shop entry: name, amount text, the price due
// now with its currency's icon, the picture, and for featured entries a
// banner from the game server. Taps go up to the shop screen by name.
public class CardShopEntryView : MonoBehaviour
{
    public GameTextLabel nameLabel;
    public UITextWidget priceLabel;
    public UIImageWidget currencyIcon;
    public UITextWidget amountLabel;
    public UIWidget pictureWidget;
    public UIWidget selectionMark;
    public Texture bannerTexture;
    public CardShopEntry entry;
    public bool selected;
    // The entry's own buy button: shown only while the entry has a price,
    // as an entry priced in no currency cannot be bought.
    public GameObject buyButton;

    public void Setup(CardShopEntry shown)
    {
        string locale = GameConfig.GetLocale();
        if (locale == GameConfig.RightToLeftLocale && amountLabel != null)
        {
            amountLabel.SetAutoResize(false);
            amountLabel.transform.localScale = new Vector3(24f, 24f, 1f);
            amountLabel.SetMaxLines(0);
            amountLabel.SetLineWidth(0);
        }
        entry = shown;
        if (shown == null)
            return;
        int currency = shown.Currency();
        if (buyButton != null)
            buyButton.SetActive(currency >= 0);
        string template = TextTable.Instance().Get(Sh.CountTemplate) ?? "";
        string icon = Sh.CoinIcon;
        if (currency == 1)
            icon = Sh.GemIcon;
        else if (currency == 2)
        {
            icon = Sh.ThirdIcon;
            template = TextTable.Instance().Get(Sh.ThirdCountTemplate) ?? "";
        }
        object[] args = { shown.GetBoughtCount().ToString(CultureInfo.InvariantCulture) };
        if (amountLabel != null)
            amountLabel.SetText(locale == Sh.AmountOnlyLocale ? shown.GetAmountText() : shown.GetAmountText() + TextFormat.Fill(template, args));
        if (currencyIcon != null)
            currencyIcon.SetImageName(icon);
        if (nameLabel != null)
            nameLabel.SetText(shown.GetName());
        if (priceLabel != null)
            priceLabel.SetText(shown.DuePrice().ToString(CultureInfo.InvariantCulture));
        string path = Sh.PictureFolder + shown.GetPictureName();
        AssetLoader.Instance().LoadAsync(path, PictureApply(pictureWidget, path));
    }

    // The entry's picture on the widget taken when the load starts: a 2D
    // texture, or none for anything else (a missing picture clears it).
    public static AssetCallback PictureApply(UIWidget picture, string path)
    {
        return new TextureApply { widget = picture, path = path }.Callback();
    }

    public void FetchBanner(string pictureName)
    {
        if (pictureWidget != null)
            pictureWidget.gameObject.SetActive(false);
        HttpRequester.Instance().FetchFromServer(ProtocolNames.Content.PictureBase + pictureName, OnBanner);
    }

    internal void OnBanner(WWW download)
    {
        if (!string.IsNullOrEmpty(download.error))
        {
            DebugConsole.Log(download.error);
            return;
        }
        Texture2D texture = download.texture;
        if (texture == null)
            return;
        ShopPictures.Keep(ShopRules.FileNameOf(download.url), texture);
        if (pictureWidget == null)
            return;
        bannerTexture = texture;
        pictureWidget.SetTexture(texture);
        pictureWidget.gameObject.SetActive(true);
    }

    public void ReapplyBanner()
    {
        if (pictureWidget != null && pictureWidget.GetTexture() == null)
            pictureWidget.SetTexture(bannerTexture);
    }

    // The bought message of the shop screen.
    internal void OnEntryBought(CardShopEntry bought) { Refresh(bought); }

    public void Refresh(CardShopEntry bought)
    {
        if (bought != null && entry != null && string.CompareOrdinal(bought.GetId(), entry.GetId()) == 0)
            Setup(bought);
    }

    public void SetSelected(bool flag)
    {
        selected = flag;
        if (flag && entry != null)
        {
            RequestBuilder builder = RequestBuilder.Instance();
            if (builder != null)
                builder.BuildSessionBody(entry.GetName());
        }
        if (selectionMark != null)
            selectionMark.gameObject.SetActive(flag);
    }

    public void OnClick()
    {
        if (selected)
            return;
        SetSelected(true);
        SendMessageUpwards(Sh.SelectMessage, entry != null ? entry.GetId() : "", SendMessageOptions.RequireReceiver);
    }

    public void OnBuyClick() { SendMessageUpwards(Sh.BuyMessage, entry != null ? entry.GetId() : "", SendMessageOptions.RequireReceiver); }

    public void LogPress(bool flag) { DebugConsole.Log(Sh.EntryViewLog + flag); }
}

// The screen after a card purchase: the cards it gave, best first, a notice
// per card above four stars, the balances and a buy-again button that buys
// the same entry at the price due now, with the shop's checks.
public class CardShopResultDialog : MonoBehaviour
{
    public string entryId;
    public GameObject cardPanelPrefab;
    public UIScrollArea scrollArea;
    public UIChildLayout cardList;
    public string rewardText = "";
    public UITextWidget coinsLabel;
    public UITextWidget gemsLabel;
    public UITextWidget thirdCurrencyLabel;
    public CardShopScreen shop;
    public int coinPrice;
    public int gemPrice;
    public int thirdPrice;

    static CardInfo FindCard(string id) { return DataTable.Instance().Find(id); }

    public void Init(CardShopScreen owner, string reward, string id, int coins, int gems, int third)
    {
        shop = owner;
        entryId = id;
        coinPrice = coins;
        gemPrice = gems;
        thirdPrice = third;
        RefreshBalances(null);
        BuildList(reward);
        NoticeHighStars(reward);
    }

    public void RefreshBalances(object value) { ShopBalances.Show(coinsLabel, gemsLabel, thirdCurrencyLabel); }

    public void BuildList(string text)
    {
        if (cardList == null)
            return;
        Transform list = cardList.transform;
        for (int i = 0; i < list.childCount; ++i)
            Destroy(list.GetChild(i).gameObject);
        list.DetachChildren();
        foreach (string id in CardShopResultDialog.SortIds(text, FindCard))
        {
            GameObject item = cardPanelPrefab != null ? Object.Instantiate(cardPanelPrefab) as GameObject : null;
            if (item == null)
                continue;
            item.transform.parent = list;
            item.transform.localPosition = Vector3.zero;
            item.transform.localScale = Vector3.one;
            item.name = list.childCount.ToString(CultureInfo.InvariantCulture) + "_" + id;
            CardShopCardPanel panel = item.GetComponent<CardShopCardPanel>();
            if (panel != null)
                panel.Show(id);
        }
        if (scrollArea != null)
            scrollArea.ReapplyOffsets();
        cardList.relayoutPending = true;
        cardList.ArrangeChildren();
    }

    public void NoticeHighStars(string text)
    {
        foreach (string id in CardShopRules.HighStarIds(text, FindCard))
        {
            CardInfo card = FindCard(id);
            ScreenStack.Instance().OpenAtDepth(Sh.HighStarNotice, PlayerSession.LevelNoticeDepth, popup => {
                if (popup != null)
                    popup.SendMessage(ProtocolNames.Shops.HighStarShow, card, SendMessageOptions.DontRequireReceiver);
            });
        }
    }

    public void OnBuyAgainClick(object a, object b, object c) { BuyAgain(); }

    // Buys the same entry again: the shop's entry gives the price due now
    // and the same checks and confirmation as the shop's own buy.
    public void BuyAgain()
    {
        CardShopEntry entry = shop != null ? shop.Find(entryId) : null;
        if (entry == null)
        {
            Debug.LogWarning("CardShopResultDialog: the entry " + entryId + " is no longer listed");
            return;
        }
        CardShopDialogs.Ask(entry, () => {
            ScreenStack.Instance().CloseTop(gameObject);
            MultipartForm form = new MultipartForm();
            form.AddField(Sh.EntryId, entryId);
            HttpRequester.Instance().Send(ProtocolNames.Paths.CardShopBuy, form, OnBuyAgainAnswer);
        });
    }

    public void OnBuyAgainAnswer(Response answer)
    {
        // Left before the answer: the balances the server reports are the
        // player's all the same; the stack and the list are left alone.
        if (this == null)
        {
            if (answer != null && answer.IsSuccess())
                CardShopDialogs.ApplyBalances(answer);
            return;
        }
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer == null || !answer.IsSuccess())
        {
            ScreenStack.Instance().Back(gameObject);
            return;
        }
        CardShopDialogs.ApplyBalances(answer);
        RefreshBalances(null);
        if (shop != null)
        {
            shop.RefreshBalances(null);
            shop.MarkBought(entryId);
        }
        rewardText = JsonText.ToDisplayString(answer.GetData());
        if (shop != null && shop.skipRewardNotice)
            ShowReward();
        else
            ScreenOpener.OpenRewardNotice(rewardText, OnRewardNoticeClosed);
    }

    public void OnRewardNoticeClosed(object sender, int value)
    {
        if (value == 3 && shop != null)
            shop.skipRewardNotice = true;
        ShowReward();
    }

    void ShowReward()
    {
        BuildList(rewardText);
        NoticeHighStars(rewardText);
    }

    public void Close() { ScreenStack.Instance().Back(gameObject); }
    public void CloseAlt() { ScreenStack.Instance().Back(gameObject); }

    // The card ids of a reward text, best first: more stars, then the
    // larger type code, then the larger id. Ids the card table does not hold
    // keep their text order after the known ones.
    public static string[] SortIds(string text, System.Func<string, CardInfo> find)
    {
        if (string.IsNullOrEmpty(text))
            return new string[0];
        string[] parts = text.Split('_');
        CardShopRules.OrderedList<CardInfo> ordered = new CardShopRules.OrderedList<CardInfo>(new CardInfoComparer());
        List<string> unknown = new List<string>();
        foreach (string part in parts)
        {
            CardInfo card = find(part);
            if (card != null)
                ordered.Add(card);
            else
                unknown.Add(part);
        }
        List<string> ids = new List<string>();
        foreach (CardInfo card in ordered.ToList())
            ids.Add(card.GetKey());
        ids.AddRange(unknown);
        return ids.ToArray();
    }
}

// One card of a card purchase: name, value, first number, caption, stars,
// the localised type and the picture. A tap opens the card's detail.
public class CardShopCardPanel : MonoBehaviour
{
    public string cardId;
    public UIWidget pictureWidget;
    public GameTextLabel typeLabel;
    public UITextWidget valueLabel;
    public UITextWidget firstValueLabel;
    public UITextWidget cardNameLabel;
    public UITextWidget captionLabel;
    public ObjectList starRow;
    public GameTextLabel headerLabel;

    public void Show(string id)
    {
        cardId = id;
        CardInfo card = DataTable.Instance().Find(id);
        if (card == null)
        {
            // A card the table does not hold keeps its id only.
            Debug.LogWarning("CardShopCardPanel: no card " + id);
            return;
        }
        ShopViews.SetText(cardNameLabel, card.GetName());
        // A template without the value or the caption shows them empty.
        ShopViews.SetText(valueLabel, ShopRules.IntOf(card.node, ProtocolNames.CardTemplate.M04).ToString(CultureInfo.InvariantCulture));
        ShopViews.SetText(firstValueLabel, card.valuesA != null ? card.valuesA[0].ToString(CultureInfo.InvariantCulture) : "");
        ShopViews.SetText(captionLabel, ShopRules.TextOf(card.node, ProtocolNames.CardTemplate.M08));
        if (starRow != null)
        {
            starRow.gameObject.SetActive(true);
            starRow.ShowFirst(card.GetGrade());
        }
        // The four type keys name the codes 0 to 3; a card of another type
        // gets the name its detail shows, where the first key would name a
        // type the card does not have.
        if (typeLabel != null)
            typeLabel.SetTextKey(CardShopRules.HasTypeKey(card.GetTypeCode()) ? CardShopRules.TypeKey(card.GetTypeCode())
                                                                               : CardInfoPanel.TypeNameKey(card.GetTypeCode()));
        UIWidget picture = pictureWidget;
        AssetLoader.Instance().LoadAsync(IconPath.ForId(id), loaded => {
            Texture texture = loaded as Texture;
            if (texture != null && picture != null)
                picture.SetTexture(texture);
        });
    }

    public void SetHeader()
    {
        if (headerLabel != null)
            headerLabel.SetTextKey(ProtocolNames.TextKeys.CardInfoHeader);
    }

    public void OnClick() { ScreenOpener.Open(cardId, "", "", null, false); }

    public void LogPress(bool flag) { DebugConsole.Log(Sh.CardPanelLog + flag); }

}

// The notice of a card above four stars: the card's panel and a close
// button. The result dialog hands it the card record once it is open.
public class HighStarCardNotice : PopupBase
{
    public CardShopCardPanel cardPanel;

    internal void ShowHighStarCard(CardInfo card)
    {
        if (card == null || cardPanel == null)
        {
            Debug.LogWarning("HighStarCardNotice: nothing to show");
            return;
        }
        cardPanel.Show(card.GetKey());
    }

    // The featured-card screen's message: the card by its key.
    public void ShowCard(string key) { ShowHighStarCard(key != null ? DataTable.Instance().Find(key) : null); }

    public void OnConfirm() { CloseWith(1); }
}
