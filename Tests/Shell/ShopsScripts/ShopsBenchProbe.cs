using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using KorvaEngine;

// The goods shop opening, timed in the player: the kit's shop screen made,
// its two groups' tabs set up and the special group's two goods shown as 30
// items with their pictures, against the same screen with 30 items made
// straight from the item prefab, without a product list (the floor). Each
// opening is timed to its grid laid out, the two alternated in rounds of a
// random order after an untimed first round (AlternatedRounds); the medians and
// the median of the rounds' ratios are printed as "ShopsBench <name>
// <value>" lines.
public class ShopsBenchProbe : MonoBehaviour
{
    public static readonly int Openings = AlternatedRounds.BenchCount(40, 3);

    void Start() { StartCoroutine(Run()); }

    static void Figure(string name, double value)
    {
        Console.WriteLine("ShopsBench " + name + " " + value.ToString("0.000", CultureInfo.InvariantCulture));
    }

    IEnumerator Run()
    {
        GameObject screenPrefab = Resources.Load(ScreenStack.ScreenFolder.ToLowerInvariant() + ProtocolNames.Shops.GoodsShopScreen) as GameObject;
        GameObject itemPrefab = Resources.Load(ProtocolNames.Shops.ItemPrefab) as GameObject;
        if (screenPrefab == null || itemPrefab == null)
        {
            Console.WriteLine("ShopsBench: the kit has no goods shop");
            Application.Quit();
            yield break;
        }
        Transform root = ScreenStack.Instance().uiRoot.transform;
        AlternatedRounds pair = new AlternatedRounds();
        double[] shopMs = new double[1], floorMs = new double[1];
        int[] shopItems = new int[1], floorItems = new int[1];
        for (int run = -1; run < Openings; ++run)
        {
            bool shopFirst = pair.FirstGoesFirst();
            for (int side = 0; side < 2; ++side)
                yield return StartCoroutine((side == 0) == shopFirst ? OpenShop(screenPrefab, root, shopMs, shopItems)
                                                                     : OpenFloor(screenPrefab, itemPrefab, root, floorMs, floorItems));
            if (run >= 0)
                pair.Add(shopMs[0], floorMs[0]);
        }
        Figure("shop_items", shopItems[0]);
        Figure("floor_items", floorItems[0]);
        Figure("shop_open_ms", pair.FirstMs);
        Figure("floor_open_ms", pair.SecondMs);
        pair.Print("ShopsBench", "ratio");
        Console.WriteLine("ShopsBenchProbe done");
        Application.Quit();
    }

    // The shop with its product list, timed to its grid laid out.
    IEnumerator OpenShop(GameObject screenPrefab, Transform root, double[] ms, int[] items)
    {
        Stopwatch clock = Stopwatch.StartNew();
        GameObject screen = Instantiate(screenPrefab) as GameObject;
        screen.transform.parent = root;
        GoodsShopScreen goods = screen.GetComponent<GoodsShopScreen>();
        goods.AddTabs("App Store gems", "ch12");
        goods.AddTabs("cardpv collection", "sp");
        goods.AddGoods(new GoodsData {group = "sp", goodsId = "card.a", price = "30", caption = "A", marker = "x", listEntry = "a"});
        goods.AddGoods(new GoodsData {group = "sp", goodsId = "card.b", price = "60", caption = "B", marker = "x", listEntry = "b"});
        goods.ShowTab(1);
        goods.grid.ArrangeChildren();
        ms[0] = clock.Elapsed.TotalMilliseconds;
        items[0] = goods.grid.transform.childCount;
        yield return null;
        Destroy(screen);
        GoodsShopScreen.specialGroup = null;
        yield return null;
    }

    // The floor: the same screen and 30 items without a product list.
    IEnumerator OpenFloor(GameObject screenPrefab, GameObject itemPrefab, Transform root, double[] ms, int[] items)
    {
        Stopwatch clock = Stopwatch.StartNew();
        GameObject screen = Instantiate(screenPrefab) as GameObject;
        screen.transform.parent = root;
        GoodsShopScreen goods = screen.GetComponent<GoodsShopScreen>();
        Transform grid = goods.grid.transform;
        for (int i = 0; i < 30; ++i)
        {
            GameObject item = Instantiate(itemPrefab) as GameObject;
            item.transform.parent = grid;
            item.transform.localPosition = Vector3.zero;
            item.transform.localScale = Vector3.one;
            item.name = i.ToString(CultureInfo.InvariantCulture);
        }
        goods.grid.ArrangeChildren();
        ms[0] = clock.Elapsed.TotalMilliseconds;
        items[0] = grid.childCount;
        yield return null;
        Destroy(screen);
        yield return null;
    }
}
