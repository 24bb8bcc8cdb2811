using System.Globalization;
using KorvaEngine;
using Sh = ProtocolNames.Shops;

// The list item of one goods in the goods shop and the top-up list: price,
// caption, list entry, badges and the count badge; goods of a special group
// show their variant's name and icon instead. A tap broadcasts the item's
// position; the highlight message marks the item and keeps the position for
// the payment.
public class GoodsItemView : MonoBehaviour
{
    public UIImageWidget frameImage;
    public UITextWidget priceText;
    public UITextWidget captionText;
    public UIImageWidget badgeImage;
    public UIImageWidget variantIcon;
    public UIImageWidget secondBadgeImage;
    public GameTextLabel entryLabel;
    public GameTextLabel countBadge;
    public string listEntryText;
    public GoodsData goods;
    public int count = -1;
    public bool selected;

    // The item-setup message of the tab buttons.
    internal void SetupItem(GoodsData shown) { Setup(shown); }

    public void Setup(GoodsData shown)
    {
        if (countBadge != null)
        {
            countBadge.gameObject.SetActive(false);
            if (count >= 1)
            {
                countBadge.gameObject.SetActive(true);
                countBadge.SetExtraArray(new[] { count.ToString(CultureInfo.InvariantCulture) });
            }
        }
        goods = shown;
        if (shown == null)
            return;
        ShopViews.SetText(priceText, shown.price);
        string marker = (shown.marker ?? "").ToLower(CultureInfo.CurrentCulture);
        if (marker == Sh.MarkerValue)
            ShopViews.SetText(captionText, TextTable.Instance().Get(Sh.MarkerKey) + Sh.CaptionSeparator + shown.caption);
        else
            ShopViews.SetText(captionText, marker + shown.caption);
        string entry = shown.listEntry as string;
        if (!IsSpecial(shown.group))
        {
            listEntryText = entry;
            ShopViews.Show(badgeImage, true);
            ShopViews.Show(variantIcon, false);
            if (entryLabel != null)
                entryLabel.SetText(entry ?? "");
        }
        else
        {
            ShopViews.Show(captionText, false);
            ShopViews.Show(priceText, false);
            string icon = null;
            string name = null;
            for (int i = 0; i < ShopRules.VariantTexts.Length; ++i)
            {
                if (ShopRules.VariantTexts[i] != entry)
                    continue;
                icon = Sh.VariantIconPrefix + i.ToString(CultureInfo.InvariantCulture);
                name = TextTable.Instance().Get(Sh.VariantKeyPrefix + ShopRules.VariantTexts[i]);
            }
            if (icon != null)
            {
                if (variantIcon != null)
                    variantIcon.SetImageName(icon);
                ShopViews.Show(badgeImage, false);
                ShopViews.Show(variantIcon, true);
            }
            else
            {
                ShopViews.Show(badgeImage, true);
                ShopViews.Show(variantIcon, false);
            }
            if (entryLabel != null)
                entryLabel.SetText(name ?? "");
        }
        ShopViews.Show(secondBadgeImage, false);
        if (GameConfig.GetLocale() == Sh.CountLocale && shown.count >= 1 && shown.count <= 7)
        {
            string n = shown.count.ToString(CultureInfo.InvariantCulture);
            if (badgeImage != null)
                badgeImage.SetImageName(Sh.CountPicturePrefix + n);
            if (shown.count % 2 == 0 && secondBadgeImage != null)
            {
                ShopViews.Show(secondBadgeImage, true);
                secondBadgeImage.SetImageName(Sh.SecondCountPrefix + n);
            }
        }
        UISpringMotion spring = GetComponent<UISpringMotion>();
        if (spring != null)
            Destroy(spring);
    }

    // A goods of either list's special group shows as a variant: the goods
    // shop and the top-up list each find their own special group.
    internal static bool IsSpecial(string group)
    {
        return (!string.IsNullOrEmpty(TopUpGoodsList.specialGroup) && string.CompareOrdinal(group, TopUpGoodsList.specialGroup) == 0) ||
               (!string.IsNullOrEmpty(GoodsShopScreen.specialGroup) && string.CompareOrdinal(group, GoodsShopScreen.specialGroup) == 0);
    }

    public void SetSelected(bool flag)
    {
        if (flag == selected)
            return;
        selected = flag;
        if (frameImage != null)
            frameImage.SetImageName(flag ? Sh.FrameSelected : Sh.FrameNormal);
    }

    public void OnClick()
    {
        if (goods != null)
            Messaging.Broadcast(Sh.ItemSelected, goods.index);
    }

    // The item-highlight message.
    internal void OnShopItemHighlighted(int position) { Highlight(position); }
    internal void Highlight(int position)
    {
        if (goods != null && position == goods.index)
        {
            SetSelected(true);
            PaymentPanel.selectedProduct = position;
            TopUpScreen.selectedProduct = position;
        }
        else
            SetSelected(false);
    }


}
