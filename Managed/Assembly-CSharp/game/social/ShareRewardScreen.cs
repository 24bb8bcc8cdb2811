using System;
using GameJson;
using KorvaEngine;
using S = ProtocolNames.Social;

// The screen from which the player shares the game: the game server's
// overview fills two texts, four reward entries (the fourth with an item
// picture that opens the item's screen) and a bonus entry with an optional
// picture and count. Six buttons open the share popup, each for its own
// share platform.
public class ShareRewardScreen : MonoBehaviour
{
    public UITextWidget titleText;
    public UITextWidget subtitleText;
    public UITextWidget rewardName1;
    public UITextWidget rewardName2;
    public UITextWidget rewardName3;
    public UITextWidget bonusName;
    public UITextureWidget featuredIcon;
    public UITextureWidget bonusIcon;
    public UITextWidget bonusCount;
    public GameObject bonusIconHolder;
    public GameObject bonusCountHolder;
    public GameTextLabel rewardAmount1;
    public GameTextLabel rewardAmount2;
    public GameTextLabel rewardAmount3;
    public GameTextLabel rewardAmount4;
    public GameObject startObject1;
    public GameObject startObject2;
    public GameObject startObject3;
    public GameObject startObject4;
    public GameObject startObject5;
    public GameObject startObject6;
    public string featuredItemId = "";
    public string[] argsBuffer = new string[1];
    public string storedValue;
    // The shared texture apply of the bonus icon's current load.
    TextureApply bonusIconLoad;

    // The six share buttons' platform values, in the order of the handlers.
    public static readonly int[] Platforms = { 5, 4, 2, 16, 32, 8 };

    void Start()
    {
        ScreenStack.Instance().CloseTop(gameObject);
        HttpRequester.Instance().Send(ProtocolNames.Paths.ShareOverview, null, OnOverview);
        storedValue = StoredValue(PlayerPrefs.GetString(S.LastShareKey, ""));
        SetActive(startObject1, false);
        SetActive(startObject2, true);
        SetActive(startObject3, true);
        SetActive(startObject5, true);
        SetActive(startObject6, false);
        SetActive(startObject4, false);
    }

    // The display text of the kept JSON text's member; null when the text
    // is missing or unreadable.
    public static string StoredValue(string kept)
    {
        try
        {
            JsonData node = JsonText.Parse(kept);
            return node != null ? JsonText.ToDisplayString(node.Find(S.LastShareMember)) : null;
        }
        catch (Exception)
        {
            return null;
        }
    }

    public void OnOverview(Response response)
    {
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (!response.IsSuccess())
            return;
        JsonData data = response.GetData();
        if (data == null)
            return;
        SetText(titleText, Member(data, S.TitleMember));
        SetText(subtitleText, Member(data, S.SubtitleMember));
        JsonData rewards = data.Find(S.RewardsMember);
        UITextWidget[] names = { rewardName1, rewardName2, rewardName3 };
        GameTextLabel[] amounts = { rewardAmount1, rewardAmount2, rewardAmount3 };
        for (int i = 0; i < 3; ++i)
        {
            JsonData entry = Element(rewards, i);
            if (entry == null)
                continue;
            SetText(names[i], Member(entry, S.NameMember));
            SetAmount(amounts[i], entry);
        }
        JsonData featured = Element(rewards, 3);
        if (featured != null)
        {
            SetAmount(rewardAmount4, featured);
            featuredItemId = Member(featured, S.ItemMember);
            AssetLoader.Instance().LoadAsync(IconPath.ForId(featuredItemId), OnFeaturedIconLoaded);
        }
        JsonData bonus = Element(data.Find(S.BonusMember), 0);
        if (bonus == null)
            return;
        string item = Member(bonus, S.ItemMember);
        if (item != ProtocolNames.Codes.NoneMarker)
        {
            // The bonus's icon: its item is taken from the answer now, as the
            // shared answer is reset before a bundle load ends; an icon that
            // shows nothing is logged with the item.
            if (bonusIcon != null)
            {
                bonusIconLoad = new TextureApply {
                    widget = bonusIcon, recordId = item, path = IconPath.ForId(item),
                    log = TextureApply.FailureLog.ConsoleWhenShownNone,
                };
                AssetLoader.Instance().LoadAsync(bonusIconLoad.path, OnBonusIconLoaded);
            }
            SetActive(bonusIconHolder, true);
        }
        else
            SetActive(bonusIconHolder, false);
        string count = Member(bonus, S.CountMember);
        if (count != ProtocolNames.Codes.NoneMarker)
        {
            SetText(bonusCount, count);
            SetActive(bonusCountHolder, true);
        }
        else
            SetActive(bonusCountHolder, false);
        SetText(bonusName, Member(bonus, S.NameMember));
    }

    void SetAmount(GameTextLabel label, JsonData entry)
    {
        argsBuffer[0] = Member(entry, S.AmountMember);
        if (label != null)
            label.SetExtraArray(argsBuffer);
    }

    static string Member(JsonData node, string key)
    {
        return RecordRead.TextOrEmpty(node, key);
    }

    // The list's element at the index; null past its end or for no list.
    static JsonData Element(JsonData list, int index)
    {
        return list != null && list.IsArray() && index < list.Count() ? list.ItemAt(index) : null;
    }

    public void OnFeaturedIconLoaded(KorvaEngine.Object loaded)
    {
        if (this != null && featuredIcon != null)
            featuredIcon.SetTexture(loaded as Texture2D);
    }

    // The bonus icon's texture through the apply of its load.
    public void OnBonusIconLoaded(KorvaEngine.Object loaded)
    {
        if (bonusIconLoad != null)
            bonusIconLoad.Callback()(loaded);
    }

    public void OpenFeaturedItem()
    {
        DebugConsole.LogTimedAlt(featuredItemId);
        ScreenOpener.Open(featuredItemId, null, null, (a, b) => { }, false);
    }

    public void Close() { ScreenStack.Instance().Back(gameObject); }

    public void ShareTo1() { ShareTo(0); }
    public void ShareTo2() { ShareTo(1); }
    public void ShareTo3() { ShareTo(2); }

    public void ShareTo4()
    {
        Debug.Log(S.MessageLine);
        ShareTo(3);
    }

    public void ShareTo5()
    {
        Debug.Log(S.MailRewardLine);
        ShareTo(4);
    }

    public void ShareTo6()
    {
        Debug.Log(S.WeiboLine);
        ShareTo(5);
    }

    public void LogTip() { Debug.Log(S.TipLine); }

    void ShareTo(int handler)
    {
        int platform = Platforms[handler];
        ScreenStack.Instance().OpenOverlay(S.PopupPath, overlay => SetupShare(overlay, platform));
    }

    public static void SetupShare(GameObject overlay, int platform)
    {
        SharePopup popup = overlay != null ? overlay.GetComponent<SharePopup>() : null;
        if (popup == null)
            return;
        popup.ShowWithMode(ProtocolNames.TextKeys.ShareReward, new[] { ShareValue() }, S.PictureText, platform);
    }

    // The player record's share value: the message's one argument.
    internal static string ShareValue()
    {
        PlayerProfile profile = PlayerSession.Profile;
        return profile != null ? profile.GetShareValue() : "";
    }

    static void SetText(UITextWidget widget, string text)
    {
        if (widget != null)
            widget.SetText(text);
    }

    static void SetActive(GameObject target, bool on)
    {
        if (target != null)
            target.SetActive(on);
    }
}
