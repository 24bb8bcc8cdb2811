using GameJson;
using KorvaEngine;
using R = ProtocolNames.Regions;

// The spot shop: one entry per goods of the server's list.
public class SpotShopList : MonoBehaviour
{
    public GameObject itemTemplate;
    public UIChildLayout grid;
    public GameObject[] items;

    public void OnScreenOpen(ScreenOptions options)
    {
        RegionUi.Animate(options);
        RequestList();
    }

    public void RequestList()
    {
        RegionUi.RequestHidden(gameObject, ProtocolNames.Paths.SpotShop, OnListAnswer);
    }

    public void OnListAnswer(Response answer)
    {
        JsonData data;
        if (!ScreenStack.AnsweredData(this, answer, out data))
            return;
        if (items != null)
            foreach (GameObject o in items)
                if (o != null)
                {
                    o.SetActive(false);
                    Destroy(o);
                }
        items = RegionUi.PlaceRows<SpotShopItem>(itemTemplate, grid, transform, data, R.Goods, (item, g) => item.Fill(g));
    }

    public void OnBackClick() { ScreenStack.Instance().Back(gameObject); }
}

// One goods entry: name, the three captions, icon and the buy button,
// which disappears once the server accepted the purchase. The balance is
// the server's: this entry changes none.
public class SpotShopItem : MonoBehaviour
{
    public Component hiddenPart;
    public UITextWidget nameLabel;
    public GameTextLabel amountBLabel;
    public GameTextLabel amountALabel;
    public GameTextLabel priceLabel;
    public UITextureWidget iconTexture;
    public Component buyButton;
    public int goodsId;
    public int price;
    public bool buying;

    public void Fill(JsonData g)
    {
        goodsId = RegionRules.Int(g, R.GoodsId);
        price = RegionRules.Int(g, R.Price);
        RegionUi.SetText(nameLabel, RegionRules.Text(g, R.GoodsName));
        if (amountALabel != null)
            amountALabel.SetExtraArray(new[] { RegionRules.Text(g, R.AmountA) });
        if (priceLabel != null)
            priceLabel.SetExtraArray(new[] { RegionRules.Text(g, R.Price) });
        RegionUi.Show(hiddenPart, false);
        if (amountBLabel != null)
            amountBLabel.SetExtraArray(new[] { RegionRules.Text(g, R.AmountB) });
        AssetLoader.Instance().LoadAsync(IconPath.Resolve(RegionRules.Text(g, R.GoodsIcon), RegionRules.Text(g, R.GoodsIconVariant)), OnIconLoaded);
    }

    public void OnIconLoaded(Object asset)
    {
        if (this != null)
            RegionUi.SetTexture(iconTexture, asset);
    }

    public void OnBuyClick()
    {
        // One purchase at a time: a second tap while one runs sends nothing.
        if (buying)
            return;
        buying = true;
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Goods, goodsId);
        HttpRequester.Instance().Send(ProtocolNames.Paths.SpotShopBuy, form, OnBuyAnswer);
    }

    public void OnBuyAnswer(Response answer)
    {
        if (this == null)
            return;
        buying = false;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Response.Succeeded(answer))
            return;
        RegionUi.Show(buyButton, false);
        SpotContext.Instance().RefreshHeader();
    }
}

// The cards to win at the spots: up to three of the first group (icon,
// name, stars) and up to five of the second (icon, stars).
public class SpotRewardPreview : MonoBehaviour
{
    public UITextureWidget firstIcon1, firstIcon2, firstIcon3;
    public UITextWidget firstName1, firstName2, firstName3;
    public Transform firstStars1, firstStars2, firstStars3;
    public Component firstPanel1, firstPanel2, firstPanel3;
    public Component secondPanel1, secondPanel2, secondPanel3, secondPanel4, secondPanel5;
    public UITextureWidget secondIcon1, secondIcon2, secondIcon3, secondIcon4, secondIcon5;
    public Transform secondStars1, secondStars2, secondStars3, secondStars4, secondStars5;
    public CardFace firstCard1, firstCard2, firstCard3;
    public CardFace secondCard1, secondCard2, secondCard3, secondCard4, secondCard5;

    public void OnScreenOpen(ScreenOptions options)
    {
        RegionUi.Animate(options);
        HideRewardPanels();
        RegionUi.RequestHidden(gameObject, ProtocolNames.Paths.SpotPreview, OnPreviewAnswer);
    }

    Component[] FirstPanels() { return new[] { firstPanel1, firstPanel2, firstPanel3 }; }
    Component[] SecondPanels() { return new[] { secondPanel1, secondPanel2, secondPanel3, secondPanel4, secondPanel5 }; }

    public void HideRewardPanels()
    {
        foreach (Component c in FirstPanels())
            RegionUi.Show(c, false);
        foreach (Component c in SecondPanels())
            RegionUi.Show(c, false);
    }

    public void OnPreviewAnswer(Response answer)
    {
        JsonData data;
        if (!ScreenStack.AnsweredData(this, answer, out data))
            return;
        int[] first = RegionRules.Ints(data, R.RewardIds);
        if (RegionRules.ShowsFirstGroup(first.Length))
        {
            firstCard1 = Card(first, 0);
            firstCard2 = Card(first, 1);
            firstCard3 = Card(first, 2);
            if (firstCard1 != null) { RegionUi.Show(firstPanel1, true); FillFirst1(); }
            if (firstCard2 != null) { RegionUi.Show(firstPanel2, true); FillFirst2(); }
            if (firstCard3 != null) { RegionUi.Show(firstPanel3, true); FillFirst3(); }
        }
        else if (first.Length > 0)
            RegionUi.Warn(R.BadCountLine + R.RewardIds + " " + first.Length);
        int[] second = RegionRules.Ints(data, R.BonusIds);
        if (RegionRules.ShowsSecondGroup(second.Length))
        {
            secondCard1 = Card(second, 0);
            secondCard2 = Card(second, 1);
            secondCard3 = Card(second, 2);
            secondCard4 = Card(second, 3);
            secondCard5 = Card(second, 4);
            if (secondCard1 != null) { RegionUi.Show(secondPanel1, true); FillSecond1(); }
            if (secondCard2 != null) { RegionUi.Show(secondPanel2, true); FillSecond2(); }
            if (secondCard3 != null) { RegionUi.Show(secondPanel3, true); FillSecond3(); }
            if (secondCard4 != null) { RegionUi.Show(secondPanel4, true); FillSecond4(); }
            if (secondCard5 != null) { RegionUi.Show(secondPanel5, true); FillSecond5(); }
        }
        else if (second.Length > 0)
            RegionUi.Warn(R.BadCountLine + R.BonusIds + " " + second.Length);
    }

    static CardFace Card(int[] ids, int i) { return i < ids.Length ? CardFace.Find(RegionRules.Decimal(ids[i])) : null; }

    public void FillFirst1() { RegionUi.FillCard(firstCard1, a => Icon(firstIcon1, a), firstName1, firstStars1); }
    internal void FillFirst2() { RegionUi.FillCard(firstCard2, a => Icon(firstIcon2, a), firstName2, firstStars2); }
    public void FillFirst3() { RegionUi.FillCard(firstCard3, a => Icon(firstIcon3, a), firstName3, firstStars3); }
    public void FillSecond1() { RegionUi.FillCard(secondCard1, a => Icon(secondIcon1, a), null, secondStars1); }
    internal void FillSecond2() { RegionUi.FillCard(secondCard2, a => Icon(secondIcon2, a), null, secondStars2); }
    internal void FillSecond3() { RegionUi.FillCard(secondCard3, a => Icon(secondIcon3, a), null, secondStars3); }
    internal void FillSecond4() { RegionUi.FillCard(secondCard4, a => Icon(secondIcon4, a), null, secondStars4); }
    public void FillSecond5() { RegionUi.FillCard(secondCard5, a => Icon(secondIcon5, a), null, secondStars5); }

    void Icon(UITextureWidget widget, Object asset)
    {
        if (this != null)
            RegionUi.SetTexture(widget, asset);
    }

    public void OnFirstClick1() { RegionUi.OpenCardInfo(firstCard1); }
    public void OnFirstClick2() { RegionUi.OpenCardInfo(firstCard2); }
    public void OnFirstClick3() { RegionUi.OpenCardInfo(firstCard3); }

    public void OnSecondClick1()
    {
        DebugConsole.Log(R.PreviewLine);
        RegionUi.OpenCardInfo(secondCard1);
    }

    public void OnSecondClick2() { RegionUi.OpenCardInfo(secondCard2); }
    public void OnSecondClick3() { RegionUi.OpenCardInfo(secondCard3); }
    public void OnSecondClick4() { RegionUi.OpenCardInfo(secondCard4); }
    public void OnSecondClick5() { RegionUi.OpenCardInfo(secondCard5); }

    public void OnLinkClick() { ScreenStack.Instance().Open(R.RegionLinkPath); }

    public void OnBackClick() { ScreenStack.Instance().Back(gameObject); }
}

// The spot records: one entry per record, requested once per opening.
public class SpotRecordList : MonoBehaviour
{
    public UIScrollArea scrollView;
    public GameObject itemTemplate;
    public UIChildLayout grid;
    public GameObject[] items;

    public void OnScreenOpen(ScreenOptions options)
    {
        RegionUi.Animate(options);
        RequestList();
    }

    public void RequestList()
    {
        RegionUi.RequestHidden(gameObject, ProtocolNames.Paths.SpotRecords, OnListAnswer);
    }

    public void OnListAnswer(Response answer)
    {
        JsonData data;
        if (!ScreenStack.AnsweredData(this, answer, out data))
            return;
        items = RegionUi.PlaceRows<SpotRecordItem>(itemTemplate, grid, transform, data, R.Records, (item, r) => item.Fill(r));
        if (scrollView != null)
            scrollView.ReapplyOffsets();
    }

    public void OnBackClick() { ScreenStack.Instance().Back(gameObject); }
}

// One record: its text, its reward (the first kind present) and a frame
// marking its flag; a tap opens the reward's information when it names one.
public class SpotRecordItem : MonoBehaviour
{
    public UIImageWidget frame;
    public GameTextLabel textLabel;
    public GameTextLabel rewardLabel;
    public UITextureWidget rewardIcon;
    public Component countBadge;
    public Transform rewardStars;
    public Component extraPart;
    public UIImageWidget currencyIcon;
    public JsonData recordData;
    public string shownKind;

    public void Fill(JsonData r)
    {
        recordData = r;
        RegionUi.Show(extraPart, false);
        RegionUi.Show(countBadge, false);
        RegionUi.Show(currencyIcon, false);
        RegionUi.Show(rewardIcon, false);
        RegionUi.Show(rewardStars, false);
        if (textLabel != null)
            RegionUi.SetKey(textLabel, R.RecordTextKey, new[] { RegionRules.Text(r, R.RecordText) });
        JsonData reward = r != null && r.IsObject() ? r.Find(R.Reward) : null;
        shownKind = RegionRules.RewardKind(reward);
        if (shownKind == R.CardRewards || shownKind == R.CardPieces)
        {
            JsonData list = reward.Find(shownKind);
            JsonData first = list != null && list.IsArray() && list.Count() > 0 ? list.ItemAt(0) : null;
            string id = RegionRules.Text(first, R.RewardId);
            CardFace card = CardFace.Find(id);
            RegionUi.Show(rewardIcon, true);
            AssetLoader.Instance().LoadAsync(IconPath.ForId(id), OnIconLoaded);
            // A card the table does not hold shows its icon without stars
            // and an empty name.
            RegionUi.Show(rewardStars, card != null);
            RegionUi.ShowStars(rewardStars, card != null ? card.stars : 0);
            string name = card != null ? card.name : "";
            if (shownKind == R.CardRewards)
            {
                RegionUi.Show(countBadge, true);
                RegionUi.SetKey(rewardLabel, R.RecordCardKey, RegionUi.Shaped(new[] { RegionRules.Text(first, R.Count), name }));
            }
            else
                RegionUi.SetKey(rewardLabel, R.RecordPieceKey, RegionUi.Shaped(new[] { name }));
        }
        else if (shownKind != null)
        {
            string sprite = shownKind == R.CurrencyA ? R.CurrencySpriteA : shownKind == R.CurrencyB ? R.CurrencySpriteB : R.CurrencySpriteC;
            string key = shownKind == R.CurrencyA ? R.RecordCurrencyKeyA : shownKind == R.CurrencyB ? R.RecordCurrencyKeyB : R.RecordCurrencyKeyC;
            RegionUi.Show(currencyIcon, true);
            if (currencyIcon != null)
                currencyIcon.SetImageName(sprite);
            RegionUi.SetKey(rewardLabel, key, new[] { RegionRules.Text(reward, shownKind) });
        }
        if (frame != null)
            frame.SetImageName(RegionRules.Int(r, R.ReadFlag) == 1 ? R.FrameSecond : R.FrameFirst);
    }

    public void OnIconLoaded(Object asset)
    {
        if (this != null)
            RegionUi.SetTexture(rewardIcon, asset);
    }

    // The information the tap opens: the first card id, else the first item
    // id; none when the reward names neither.
    public string InfoTarget()
    {
        return FirstInfoId(R.InfoCardIds) ?? FirstInfoId(R.InfoItemIds);
    }

    string FirstInfoId(string member)
    {
        JsonData reward = recordData != null && recordData.IsObject() ? recordData.Find(R.Reward) : null;
        JsonData ids = reward != null && reward.IsObject() ? reward.Find(member) : null;
        if (ids != null && ids.IsArray() && ids.Count() > 0 && ids.ItemAt(0) != null)
            return ids.ItemAt(0).ToText();
        return null;
    }

    // A card reward opens the card's information screen with its marker shown;
    // an item reward opens the item's information screen.
    public void OnItemClick()
    {
        string card = FirstInfoId(R.InfoCardIds);
        if (card != null)
        {
            ScreenOpener.OpenWithExtra(card, null, null, null, false, true);
            return;
        }
        string item = FirstInfoId(R.InfoItemIds);
        if (item != null)
            ScreenOpener.Open(item, null, null, null, false);
    }
}
