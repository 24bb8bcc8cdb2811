using System.Globalization;
using GameJson;
using KorvaEngine;
using F = ProtocolNames.Friends;

// A profile record's texts as the profile screen and its cards show them.
public static class ProfileRecord
{
    internal static bool Has(JsonData record, string member) { return record != null && record.IsObject() && record.HasKey(member); }

    public static string Text(JsonData record, string member) { return FriendText.Safe(RecordRead.TextOrEmpty(record, member)); }

    // The x of card i in the row of profile cards.
    public static float CardX(int index) { return 170f * index - 25f; }
}

// One profile card of the profile screen's row.
public class ProfileCard : MonoBehaviour
{
    public UITextWidget textALabel;
    public GameObject unused;
    public UITextWidget nameLabel;
    public UITextWidget textCLabel;
    public UITextWidget textDLabel;
    public UIImageWidget typeEmblem;
    public UITextureWidget avatar;

    public void Fill(JsonData record)
    {
        if (ProfileRecord.Has(record, F.Name) && nameLabel != null)
            nameLabel.SetText(ProfileRecord.Text(record, F.Name));
        if (ProfileRecord.Has(record, F.ProfileTextA) && textALabel != null)
            textALabel.SetText(ProfileRecord.Text(record, F.ProfileTextA));
        if (ProfileRecord.Has(record, F.ProfileTextC) && textCLabel != null)
            textCLabel.SetText(ProfileRecord.Text(record, F.ProfileTextC));
        if (ProfileRecord.Has(record, F.ProfileTextD) && textDLabel != null)
            textDLabel.SetText(ProfileRecord.Text(record, F.ProfileTextD));
        if (ProfileRecord.Has(record, F.ProfileType) && typeEmblem != null)
            typeEmblem.SetImageName(ProtocolNames.Cards.TypeImageLow + RecordRead.TextOrEmpty(record, F.ProfileType));
        if (ProfileRecord.Has(record, F.ProfileAvatar))
            FriendButtons.LoadPortrait(avatar != null ? avatar.gameObject : null,
                                       FriendButtons.PortraitPath(RecordRead.TextOrEmpty(record, F.ProfileAvatar),
                                                                  RecordRead.TextOrEmpty(record, F.ProfileAvatarVariant), true));
    }
}

// A player's profile from the server: name, two texts, the type emblem and
// the avatar, then a row of profile cards, one per element of the answer's
// list.
public class ProfileScreen : MonoBehaviour
{
    public GameObject cardTemplate;
    public UITextWidget nameLabel;
    public UITextWidget textALabel;
    public UITextWidget textBLabel;
    public UIImageWidget typeEmblem;
    public UITextureWidget avatar;
    public GameObject contentA;
    public GameObject contentB;
    public GameObject contentC;
    public GameObject[] cards;

    // Opening the screen loads the profile.
    public void OnScreenOpen(ScreenOptions options) { Refresh(); }

    public void Refresh()
    {
        ScreenStack.Instance().CloseTop(gameObject);
        MultipartForm form = new MultipartForm();
        form.AddField(ProtocolNames.Fields.Common, "1");
        HttpRequester.Instance().Send(ProtocolNames.Paths.Profile, form, OnProfile);
    }

    public void OnProfile(Response answer)
    {
        // An answer that arrives after the screen was closed changes nothing.
        if (this == null)
            return;
        ScreenStack.Instance().ShowTopOnly(gameObject);
        if (answer.IsEmpty() || !answer.IsSuccess())
        {
            if (contentC != null)
                contentC.SetActive(false);
            return;
        }
        foreach (GameObject content in new[] { contentA, contentB, contentC })
            if (content != null)
                content.SetActive(true);
        JsonData data = answer.GetData();
        JsonData player = ProfileRecord.Has(data, F.ProfilePlayer) ? data.Find(F.ProfilePlayer) : null;
        if (ProfileRecord.Has(player, F.Name) && nameLabel != null)
            nameLabel.SetText(ProfileRecord.Text(player, F.Name));
        if (ProfileRecord.Has(player, F.ProfileTextA) && textALabel != null)
            textALabel.SetText(ProfileRecord.Text(player, F.ProfileTextA));
        if (ProfileRecord.Has(player, F.ProfileTextB) && textBLabel != null)
            textBLabel.SetText(ProfileRecord.Text(player, F.ProfileTextB));
        if (ProfileRecord.Has(player, F.ProfileType) && typeEmblem != null)
            typeEmblem.SetImageName(ProtocolNames.Cards.TypeImageLow + RecordRead.TextOrEmpty(player, F.ProfileType));
        if (ProfileRecord.Has(player, F.ProfileAvatar))
        {
            string id = RecordRead.TextOrEmpty(player, F.ProfileAvatar);
            PlayerProfile own = PlayerSession.Profile;
            string ownAvatar = own != null ? own.record.GetAvatarId() : "";
            int number;
            string path = !RecordRead.TryParseInt(id, out number) ? null
                          : ownAvatar != F.DefaultPortrait ? IconPath.ForId(id)
                                                           : IconPath.Resolve(id, RecordRead.TextOrEmpty(player, F.ProfileAvatarVariant));
            FriendButtons.LoadPortrait(avatar != null ? avatar.gameObject : null, path);
        }
        // The cards of an earlier answer go first, so that a shorter list
        // leaves none of them behind.
        if (cards != null)
            foreach (GameObject old in cards)
                if (old != null)
                    Destroy(old);
        JsonData list = FriendBook.ListOf(data, F.ProfileCards);
        cards = new GameObject[list != null ? list.Count() : 0];
        for (int i = 0; i < cards.Length && cardTemplate != null; ++i)
        {
            GameObject card = Instantiate(cardTemplate) as GameObject;
            card.name = F.ProfileCardPrefix + FriendText.Decimal(i);
            card.transform.parent = transform;
            card.transform.localScale = Vector3.one;
            card.transform.localPosition = new Vector3(ProfileRecord.CardX(i), -12f, -1f);
            cards[i] = card;
            ProfileCard filled = card.GetComponent<ProfileCard>();
            if (filled != null)
                filled.Fill(list.ItemAt(i));
        }
        Debug.Log(JsonText.Write(data));
    }

    public void OnBack() { ScreenStack.Instance().Back(gameObject); }

    // The profile's two fixed screens: the player's settings (the portrait
    // picker and the name change) and the share reward screen.
    public void OpenFirst() { ScreenStack.Instance().Open(F.SettingsScreenPath); }

    public void OpenSecond() { ScreenStack.Instance().Open(ProtocolNames.Social.RewardScreen); }
}
