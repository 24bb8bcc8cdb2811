using KorvaEngine;

// A plain prefab becomes a two-label panel: a message label first, a title
// label second, both keyed game labels.
public static class ProbePanels
{
    public static TwoLabelPanel AddTwoLabels(GameObject prefab)
    {
        TwoLabelPanel panel = prefab.AddComponent<TwoLabelPanel>();
        panel.firstLabelObject = new GameObject("Message");
        panel.secondLabelObject = new GameObject("Title");
        panel.firstLabelObject.AddComponent<GameTextLabel>();
        panel.secondLabelObject.AddComponent<GameTextLabel>();
        panel.firstLabelObject.transform.parent = panel.secondLabelObject.transform.parent = prefab.transform;
        return panel;
    }

    // "[message key|message text|title key]" of an opened panel.
    public static string Describe(TwoLabelPanel panel)
    {
        GameTextLabel message = panel.firstLabelObject.GetComponent<GameTextLabel>();
        return "[" + message.GetTextKey() + "|" + message.GetText() + "|" +
               panel.secondLabelObject.GetComponent<GameTextLabel>().GetTextKey() + "]";
    }
}
