using GameJson;
using KorvaEngine;
using F = ProtocolNames.Friends;

// A player who is not (yet) a friend: one entry of the candidate, search or
// friend request answers. A click selects the row and tells the owner
// screen, which the owner kind names.
public class PlayerRow : MonoBehaviour
{
    public GameObject portrait;
    public GameObject winRateLabel;
    public GameObject numberLabel;
    public GameObject levelLabel;
    public GameObject nameLabel;
    public GameObject background;
    public BoxCollider touchAreaA;
    public BoxCollider touchAreaB;
    public GameObject owner;
    public string playerId;
    public string ownerKind;

    // The texts a row shows for an entry: win rate, number, level, name.
    public static string[] Texts(JsonData entry)
    {
        int wins, losses;
        RecordRead.TryParseInt(RecordRead.TextOrEmpty(entry, F.Wins), out wins);
        RecordRead.TryParseInt(RecordRead.TextOrEmpty(entry, F.Losses), out losses);
        return new[] {
            FriendText.PlayerRate(wins, losses),
            FriendText.Number(RecordRead.TextOrEmpty(entry, F.Number)),
            FriendText.Level(RecordRead.TextOrEmpty(entry, F.Level)),
            FriendText.Safe(RecordRead.TextOrEmpty(entry, F.Name)),
        };
    }

    // The portrait's path: the entry's prefix when it has one, else the
    // default one.
    public static string PortraitPath(JsonData entry)
    {
        return FriendButtons.PortraitPath(RecordRead.TextOrEmpty(entry, F.PortraitId), RecordRead.TextOrEmpty(entry, F.PortraitPrefix),
                                          entry != null && entry.HasKey(F.PortraitPrefix));
    }

    public GameObject Show(int index, JsonData entry, string kind, GameObject ownerObject)
    {
        ownerKind = kind;
        owner = ownerObject;
        gameObject.name = F.PlayerRowPrefix + FriendText.Decimal(index);
        playerId = RecordRead.TextOrEmpty(entry, F.Uid);
        FriendButtons.LoadPortrait(portrait, PortraitPath(entry));
        string[] texts = Texts(entry);
        FriendButtons.SetText(winRateLabel, texts[0]);
        FriendButtons.SetText(numberLabel, texts[1]);
        FriendButtons.SetText(levelLabel, texts[2]);
        FriendButtons.SetText(nameLabel, texts[3]);
        FriendButtons.SnapSmallLabels(gameObject);
        return gameObject;
    }

    public void OnClick()
    {
        FriendButtons.SetImage(background, F.RowSelected);
        if (ownerKind == F.KindSearch)
        {
            FriendSearchScreen search = owner != null ? owner.GetComponent<FriendSearchScreen>() : null;
            if (search != null)
                search.Select(playerId, gameObject);
        }
        else if (ownerKind == F.KindRequests)
        {
            FriendRequestScreen requests = owner != null ? owner.GetComponent<FriendRequestScreen>() : null;
            if (requests != null)
                requests.Select(playerId, gameObject);
        }
    }

    public void Deselect() { FriendButtons.SetImage(background, F.RowNormal); }

    public void LogPressed(bool pressed) { DebugConsole.Log(F.PressedLog + pressed); }

    public void FitTouchAreas() { FriendButtons.FitRow(background, touchAreaA, touchAreaB); }

    void Start() { FitTouchAreas(); }

    // The row of a selected object, for the owners' deselect.
    internal static void DeselectObject(GameObject row)
    {
        PlayerRow r = row != null ? row.GetComponent<PlayerRow>() : null;
        if (r != null)
            r.Deselect();
    }
}
