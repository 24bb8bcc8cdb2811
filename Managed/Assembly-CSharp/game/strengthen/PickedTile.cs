using KorvaEngine;
using S = ProtocolNames.Strengthen;

// One small tile of a chosen card or item: name, level, stars and icon.
// Tapping it takes the choice back: the tile tells the screen above it which
// id to drop and removes itself.
public class PickedTile : MonoBehaviour
{
    public UITextWidget nameLabel;
    public UITextWidget levelLabel;
    public ObjectList starRow;
    public UITextureWidget iconTexture;
    public string itemId;
    public UIWidget snapWidgetA;
    public UIWidget snapWidgetB;
    public UIWidget snapWidgetC;
    public bool isCard = true;

    void Start()
    {
        foreach (UIWidget w in new UIWidget[] { snapWidgetA, snapWidgetB, snapWidgetC })
            if (w != null)
                w.SnapToPixels();
        // A tile in a grid draws in the grid's panel, not in one of its own.
        UIWidgetPanel own = GetComponent<UIWidgetPanel>();
        if (own != null)
            Destroy(own);
    }

    public void ShowCard(string instanceId)
    {
        isCard = true;
        CardData record = CardPiece.FindOwned(instanceId);
        if (record == null)
            return;
        itemId = instanceId;
        CardPiece piece = CardPiece.Of(record);
        if (piece == null)
            return;
        Fill(piece.name, piece.level, piece.stars);
        AssetLoader.Instance().LoadAsync(IconPath.ForId(piece.templateId), OnCardIconLoaded);
    }

    public void ShowEquipment(string instanceId)
    {
        isCard = false;
        ItemData record = ItemPiece.FindOwned(instanceId);
        if (record == null)
            return;
        itemId = instanceId;
        ItemPiece piece = ItemPiece.Of(record);
        if (piece == null)
            return;
        Fill(piece.name, piece.level, piece.stars);
        AssetLoader.Instance().LoadAsync(IconPath.ForEquipment(piece.templateId), OnEquipmentIconLoaded);
    }

    public void ShowCardObject(object value) { ShowCard(value != null ? value.ToString() : null); }

    void Fill(string name, int level, int stars)
    {
        PieceRead.SetText(nameLabel, name);
        PieceRead.SetText(levelLabel, PieceRead.Decimal(level));
        if (starRow != null)
            starRow.ShowFirst(stars);
    }

    public void OnCardIconLoaded(Object loaded) { SetIcon(loaded); }

    public void OnEquipmentIconLoaded(Object loaded) { SetIcon(loaded); }

    void SetIcon(Object loaded)
    {
        if (this != null && iconTexture != null)
            iconTexture.SetTexture(loaded as Texture);
    }

    public void OnClick()
    {
        gameObject.SendMessageUpwards(isCard ? S.CardTileRemoved : S.EquipTileRemoved, itemId, SendMessageOptions.RequireReceiver);
        transform.parent = null;
        Destroy(gameObject);
    }

    public void OnPress(bool pressed) { DebugConsole.Log(S.TilePressPrefix + pressed); }
}
