using System.Collections;
using KorvaEngine;
using K = ProtocolNames.TextKeys;

// The caption of the player's side channel on the territory map: it names
// the side and selects the chat panel's board channel, which is the side's
// channel (the board's group value is the side number). Without a territory
// record yet it waits for one and sets itself up then.
public class SideChannelPanel : MonoBehaviour
{
    public const float RecordPollSeconds = 0.5f;

    public GameTextLabel label;
    // The side number's decimal text (a side key) once set up.
    public string sideText = "";

    static readonly string[] s_Keys = { K.SideChannel1, K.SideChannel2, K.SideChannel3, K.SideChannel4 };

    public void Setup()
    {
        TerritoryRecord r = RecordStore.Instance().GetTerritory();
        if (r == null)
        {
            StopCoroutine("WaitForRecord");
            StartCoroutine("WaitForRecord");
            return;
        }
        sideText = TerritoryRules.Decimal(r.sideNumber);
        int index = TerritoryRules.SideIndex(sideText);
        if (index < 0)
        {
            Debug.LogWarning("SideChannelPanel: no channel for side " + sideText);
            return;
        }
        if (label != null)
            label.SetTextKey(s_Keys[index]);
        ChatScreen chat = (ChatScreen)KorvaEngine.Object.FindObjectOfType(typeof(ChatScreen));
        if (chat != null)
            chat.ShowGroupChannel();
    }

    IEnumerator WaitForRecord()
    {
        while (RecordStore.Instance().GetTerritory() == null)
            yield return new WaitForSeconds(RecordPollSeconds);
        Setup();
    }
}
