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

    // The special tab name is the name the tab set-up gives the special
    // group's tab at the second position; the same group's tab at any other
    // position has the same name behind its own position (the set-up puts
    // the position in front twice), so the look follows the group wherever
    // the payment platform lists it.
    public static bool HasSpecialName(string name, int position)
    {
        if (name == Sh.SpecialTabName)
            return true;
        if (name == null || position < 0)
            return false;
        string place = position.ToString(CultureInfo.InvariantCulture);
        place += place;
        return name.Length == place.Length + Sh.SpecialTabName.Length - Sh.SpecialTabPlace.Length &&
               name.StartsWith(place, System.StringComparison.Ordinal) &&
               string.CompareOrdinal(name, place.Length, Sh.SpecialTabName, Sh.SpecialTabPlace.Length, name.Length - place.Length) == 0;
    }

    public void ShowSelection(int selectedIndex)
    {
        bool special = HasSpecialName(gameObject.name, index) && GameConfig.GetLocale() == Sh.SpecialTabLocale;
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
