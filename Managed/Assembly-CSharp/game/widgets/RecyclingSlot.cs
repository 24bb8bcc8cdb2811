using KorvaEngine;

// One item object of a recycling list and the index of the element it shows.
public class RecyclingSlot
{
    public GameObject item;
    public int index;

    public RecyclingSlot(GameObject item, int index)
    {
        this.item = item;
        this.index = index;
    }
}
