using System;
using System.Collections.Generic;
using System.Globalization;
using GameJson;
using KorvaEngine;

// Shows a long JSON array in a vertical scroll area with ten item objects:
// items that leave the visible range move to the other end, take the next
// element's index and are filled again. No object is made or destroyed
// while the list scrolls.
public class RecyclingList : MonoBehaviour
{
    public const int ItemCount = 10;
    public const string NumberFormat = ProtocolNames.Widgets.RecyclingNumberFormat;

    public Action<GameObject, JsonData> fillItem;
    public List<RecyclingSlot> slots = new List<RecyclingSlot>();
    public UISpringMotion clipPanel;
    public UIScrollArea scrollArea;
    public GameObject itemPrefab;
    public UIChildLayout grid;
    public JsonData data;
    public float startY;
    public float lastY;

    int DataCount() { return data != null && data.IsArray() ? data.Count() : 0; }

    public void SetData(JsonData array)
    {
        data = array;
        Transform gridTransform = grid.transform;
        scrollArea = gridTransform.parent != null ? gridTransform.parent.GetComponent<UIScrollArea>() : null;
        clipPanel = scrollArea != null ? scrollArea.GetComponent<UISpringMotion>() : null;
        if (slots.Count != 0)
        {
            foreach (RecyclingSlot slot in slots)
                Destroy(slot.item);
            gridTransform.DetachChildren();
            slots.Clear();
        }
        if (scrollArea != null)
            scrollArea.ShiftBy(new Vector3(0f, -scrollArea.transform.localPosition.y, 0f));
        int count = DataCount();
        for (int i = 0; i < ItemCount; ++i)
        {
            GameObject item = (GameObject)Instantiate(itemPrefab);
            item.name = i.ToString(NumberFormat, CultureInfo.InvariantCulture);
            Transform t = item.transform;
            t.parent = gridTransform;
            t.localScale = Vector3.one;
            t.localPosition = Vector3.zero;
            if (i < count && fillItem != null)
                fillItem(item, data.ItemAt(i));
            else
                item.SetActive(false);
            slots.Add(new RecyclingSlot(item, i));
        }
        grid.ArrangeChildren();
        startY = lastY = ClipY();
    }

    float ClipY() { return clipPanel != null ? clipPanel.transform.localPosition.y : 0f; }

    public void Clear()
    {
        if (slots.Count == 0)
            return;
        foreach (RecyclingSlot slot in slots)
            Destroy(slot.item);
        slots.Clear();
        grid.transform.DetachChildren();
        grid.ArrangeChildren();
    }

    public void OnIgnored() { }

    public void Track()
    {
        if (slots.Count < 2 || grid == null)
            return;
        float y = ClipY();
        float h = grid.cellSizeY;
        if (!(h > 0f))
            return;
        int row = RowOf(y, startY, h);
        if (y > lastY)
        {
            lastY = y;
            Recycle(slots, row, true, Show);
        }
        else if (y < lastY)
        {
            lastY = y;
            Recycle(slots, row, false, Show);
        }
    }

    public static int RowOf(float y, float startY, float h) { return (int)((y - startY) / h); }

    // Moves slots from one end to the other until the window (two rows
    // above the first visible row, about eight below) holds the row; each
    // moved slot is handed to show. Returns how many moved.
    public static int Recycle(List<RecyclingSlot> slots, int row, bool towardsEnd, Action<RecyclingSlot> show)
    {
        int moved = 0;
        if (slots.Count < 2)
            return 0;
        if (towardsEnd)
        {
            while (slots[0].index < row - 2)
            {
                RecyclingSlot s = slots[0];
                slots.RemoveAt(0);
                s.index = slots[slots.Count - 1].index + 1;
                slots.Add(s);
                show(s);
                ++moved;
            }
        }
        else
        {
            // No slot goes below the first element: at the top the window
            // is elements 0 to 9, not an empty row above the first.
            while (row + 8 < slots[slots.Count - 1].index && slots[0].index > 0)
            {
                RecyclingSlot s = slots[slots.Count - 1];
                slots.RemoveAt(slots.Count - 1);
                s.index = slots[0].index - 1;
                slots.Insert(0, s);
                show(s);
                ++moved;
            }
        }
        return moved;
    }

    void Show(RecyclingSlot s)
    {
        float h = grid.cellSizeY;
        s.item.transform.localPosition = new Vector3(0f, -s.index * h, 0f);
        if (s.index >= 0 && s.index < DataCount())
        {
            s.item.SetActive(true);
            if (fillItem != null)
                fillItem(s.item, data.ItemAt(s.index));
        }
        else
            s.item.SetActive(false);
    }
}
