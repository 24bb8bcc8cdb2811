using System;
using System.Globalization;
using GameJson;
using KorvaEngine;
using R = ProtocolNames.Rewards;

// The rewards waiting for the player, claimed all at once: the claim adds
// the three resource sums to the player record and resets its reward
// counter.
public class RewardListScreen : MonoBehaviour
{
    public UIChildLayout rowContainer;
    public GameObject rowPrefab;
    public UITextWidget countLabel;
    public GameObject[] rows;
    public int sumResource1;
    public int sumResource2;
    public int sumResource3;
    public bool claiming;

    public void OnScreenOpen(ScreenOptions args) { OnOpened(args); }

    public void OnOpened(ScreenOptions args)
    {
        if (args != null)
            args.animate = true;
        HttpRequester.Instance().Send(ProtocolNames.Paths.RewardListAll, null, OnListAnswer);
    }

    public void OnListAnswer(Response answer)
    {
        if (!ScreenStack.AnsweredOrBack(this, answer))
            return;
        JsonData data = answer.GetData();
        JsonData list = data != null && data.HasKey(R.ListMember) ? data.Find(R.ListMember) : null;
        if (list != null && !list.IsArray())
            list = null;
        RewardGrid.Destroy(rows);
        int n = list != null ? list.Count() : 0;
        rows = new GameObject[n];
        int[] sums = RewardRules.Sums(list);
        sumResource1 = sums[0];
        sumResource2 = sums[1];
        sumResource3 = sums[2];
        for (int i = 0; i < n && rowContainer != null; ++i)
        {
            rows[i] = RewardGrid.Place(rowPrefab, rowContainer.transform, i.ToString(R.ListFormat, CultureInfo.InvariantCulture), Vector3.zero);
            RewardItemView view = rows[i] != null ? rows[i].GetComponent<RewardItemView>() : null;
            if (view != null)
                view.Show(list.ItemAt(i));
        }
        if (rowContainer != null)
            rowContainer.ArrangeChildren();
        if (countLabel != null)
            countLabel.SetText(RewardRules.Decimal(n) + R.CountSuffix);
    }

    public void OnClaimAll()
    {
        if (claiming)
            return;
        claiming = true;
        HttpRequester.Instance().Send(ProtocolNames.Paths.RewardClaimAll, null, OnClaimAnswer);
        ScreenStack.Instance().CloseTop(gameObject);
    }

    public void OnClaimAnswer(Response answer)
    {
        if (this == null)
            return;
        claiming = false;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!Response.Succeeded(answer))
            return;
        GameObject screen = gameObject;
        ScreenStack.Instance().OpenOverlay(R.NoticePath, popup => FillClaimedPopup(popup, screen));
        PlayerProfile profile = PlayerSession.Profile;
        if (profile == null)
            return;
        profile.SetRewardCount(0);
        Credit(profile, ProtocolNames.Screens.Coins, sumResource1);
        Credit(profile, ProtocolNames.Player.Currency, sumResource2);
        if (sumResource3 != 0)
            profile.SetThirdCurrency(RewardRules.Add(profile.GetThirdCurrency(), sumResource3));
        sumResource1 = sumResource2 = sumResource3 = 0;
    }

    static void Credit(PlayerProfile profile, string member, int sum)
    {
        if (sum != 0)
            profile.Write(member, RewardRules.Add(profile.Read(member), sum));
    }

    public static void FillClaimedPopup(GameObject popup, GameObject screen)
    {
        TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
        if (panel == null)
            return;
        panel.SetTexts(R.ClaimedKey, R.ConfirmKey);
        panel.SetResultCallback(choice => {
            if (screen != null)
                ScreenStack.Instance().Back(screen);
        });
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }
}

// One waiting reward: the kind's picture or the card's or item's icon and
// stars, the amount line, and the expiry date before the description.
public class RewardItemView : MonoBehaviour
{
    public UITextureWidget icon;
    public UIImageWidget pictureWidget;
    public ObjectList starRow;
    public UITextWidget descriptionLabel;
    public UITextWidget amountLabel;
    public Component cardFrame;

    static string Unit(string kind) { return TextTable.Instance().Get(R.UnitPrefix + kind) ?? ""; }

    internal static string AmountText(string kind, string amount, bool rightToLeft)
    {
        return rightToLeft ? Unit(kind) + R.RtlAmountSeparator + amount : amount + Unit(kind);
    }

    // The expiry text of an entry: month, separator, day, the expiry word
    // and a separator; none when the entry has no date or one that does not
    // read as a date.
    internal static string ExpiryText(JsonData entry)
    {
        int has;
        if (!RecordRead.TryParseInt(RecordRead.TextOrEmpty(entry, R.ListHasExpiry), out has) || has != 1)
            return "";
        DateTime date;
        if (!DateTime.TryParse(RecordRead.TextOrEmpty(entry, R.ListExpiry), CultureInfo.InvariantCulture, DateTimeStyles.None, out date))
            return "";
        return RewardRules.Decimal(date.Month) + R.DateSeparator + RewardRules.Decimal(date.Day) +
               (TextTable.Instance().Get(R.ExpiryKey) ?? "") + R.ExpirySeparator;
    }

    public void Show(JsonData entry)
    {
        DebugConsole.Log(JsonText.Write(entry));
        RewardGrid.Show(cardFrame, false);
        RewardGrid.Show(pictureWidget, false);
        if (descriptionLabel != null)
            descriptionLabel.SetText(ExpiryText(entry) + RecordRead.TextOrEmpty(entry, R.ListDescription));
        string kind = RecordRead.TextOrEmpty(entry, R.ListKind);
        string amount = RecordRead.TextOrEmpty(entry, R.ListAmount);
        bool rtl = GameConfig.GetLocale() == GameConfig.RightToLeftLocale;
        string picture = kind == R.KindResource1 ? R.Resource1Picture : kind == R.KindResource2 ? R.Resource2Picture :
                         kind == R.KindResource3 ? R.Resource3Picture : kind == R.KindFourth ? R.FourthPicture :
                         kind == R.KindSeventh ? R.SeventhPicture : null;
        if (picture != null)
        {
            if (amountLabel != null)
                amountLabel.SetText(AmountText(kind, amount, rtl));
            if (pictureWidget != null)
            {
                pictureWidget.gameObject.SetActive(true);
                pictureWidget.SetImageName(picture);
            }
            return;
        }
        bool card = kind == R.KindCard || kind == R.KindCard2;
        if (!card && kind != R.KindItem)
        {
            DebugConsole.Log(R.UnknownReward + JsonText.Write(entry));
            return;
        }
        string name;
        int stars;
        string path;
        if (card)
        {
            CardInfo info = DataTable.Instance().Find(amount);
            name = info != null ? info.GetName() : amount;
            stars = info != null ? info.GetGrade() : 0;
            path = RewardRules.IconFor(amount);
        }
        else
        {
            RuneInfo info = ItemTemplateTable.Instance().Find(amount);
            name = info != null ? info.GetName() : amount;
            stars = info != null ? info.GetGrade() : 0;
            path = RewardRules.IconFor(amount) != null ? IconPath.InFolderC(amount) : null;
        }
        string count = RecordRead.TextOrEmpty(entry, R.ListCount);
        if (amountLabel != null)
            amountLabel.SetText(Unit(kind) + R.NameSeparator + name + (count.Length > 0 ? R.Multiplier + count : ""));
        RewardGrid.LoadTexture(path, icon);
        if (icon != null)
            icon.gameObject.SetActive(true);
        if (starRow != null)
            starRow.ShowFirst(stars);
        if (kind == R.KindCard2)
            RewardGrid.Show(cardFrame, true);
    }
}
