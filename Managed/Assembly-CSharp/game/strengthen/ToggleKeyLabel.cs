using KorvaEngine;
using S = ProtocolNames.Strengthen;

// Shows one of two text keys on the label of its object by a boolean state,
// such as the two captions of a switch; three presets choose the pair.
public class ToggleKeyLabel : MonoBehaviour
{
    public string offKey = S.ToggleOff1;
    public string onKey = S.ToggleOn1;
    public int preset;

    // The start message: an unknown preset keeps the keys as they are.
    public void ApplyPreset()
    {
        switch (preset)
        {
        case 0:
            offKey = S.ToggleOff0;
            onKey = S.ToggleOn0;
            break;
        case 1:
            offKey = S.ToggleOff1;
            onKey = S.ToggleOn1;
            break;
        case 2:
            offKey = S.ToggleOff2;
            onKey = S.ToggleOn2;
            break;
        }
    }

    void Start() { ApplyPreset(); }

    public void SetState(bool on)
    {
        GameTextLabel label = GetComponent<GameTextLabel>();
        if (label == null)
        {
            Debug.LogWarning("ToggleKeyLabel: no text label on " + gameObject.name);
            return;
        }
        label.SetTextKey(on ? onKey : offKey);
    }
}
