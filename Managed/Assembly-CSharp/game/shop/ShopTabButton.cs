using System.Globalization;
using KorvaEngine;
using Sh = ProtocolNames.Shops;

// One group tab of the goods lists: it knows its group and its place among
// the shown tabs, draws itself selected or not, reports a tap upwards and
// makes the list items of its group from its own item prefab.
public class ShopTabButton : MonoBehaviour
{
    public string normalImage = Sh.TabNormalImage;
    public string selectedImage = Sh.TabSelectedImage;
    public UIImageWidget image;
    public string groupKey;
    public string keyword;
    public GameObject itemPrefab;
    public int index = -1;

    public string GetGroupKey() { return groupKey; }
    internal string GetKeyword() { return keyword; }
    public int GetIndex() { return index; }

    public void Setup(int position, string group)
    {
        index = position;
        groupKey = group;
        gameObject.name = position.ToString(CultureInfo.InvariantCulture) + gameObject.name;
    }

    public GameObject MakeItem(GoodsData goods)
    {
        GameObject item = itemPrefab != null ? Object.Instantiate(itemPrefab) as GameObject : null;
        if (item != null)
            item.SendMessage(Sh.ItemSetup, goods, SendMessageOptions.DontRequireReceiver);
        return item;
    }

    public void ShowSelection(int selectedIndex)
    {
        bool special = gameObject.name == Sh.SpecialTabName && GameConfig.GetLocale() == Sh.SpecialTabLocale;
        string name;
        if (selectedIndex == index)
            name = special ? Sh.SpecialSelectedImage : selectedImage;
        else
            name = special ? Sh.SpecialNormalImage : normalImage;
        if (image != null)
            image.SetImageName(name);
    }

    public void OnClick() { SendMessageUpwards(ProtocolNames.Messages.TabSelected, index, SendMessageOptions.RequireReceiver); }
}
