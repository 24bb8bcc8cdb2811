using System;
using System.Collections;
using KorvaEngine;

// Opens a screen and then puts a marker right behind the end of one of its
// labels. The toolkit's text printer publishes the width of the line it
// printed last in LastPrintedWidth.
public class TextTailMarker : MonoBehaviour
{
    public const string MarkerName = ProtocolNames.Widgets.TailMarkerObject;
    public const string LabelName = ProtocolNames.Widgets.TailLabelObject;
    public const string ScreenPath = ProtocolNames.Widgets.TailScreen;
    public const float FixedLocaleX = 664f;

    // The pen position of the last printed line in font pixels: the line's
    // width beside the label when the label stands at its font's size.
    public static float LastPrintedWidth;

    public GameObject marker;
    public GameObject label;

    public void OpenAndPlace()
    {
        ScreenStack.Instance().Open(ScreenPath);
        StartCoroutine(PlaceRoutine());
    }

    public IEnumerator PlaceRoutine()
    {
        yield return null;
        Place();
    }

    // Steps 2 to 6 of the placement, after the labels were printed.
    public void Place()
    {
        if (label == null)
            label = GameObject.Find(LabelName);
        if (marker == null)
            marker = GameObject.Find(MarkerName);
        if (label == null || marker == null)
            return;
        Transform m = marker.transform;
        Vector3 p = m.localPosition;
        float x = MarkerX(LastPrintedWidth, label.transform.localPosition.x, GameConfig.GetLocale());
        m.localPosition = new Vector3(x, p.y, p.z);
    }

    public static float MarkerX(float printedWidth, float labelX, string locale)
    {
        if (string.Equals(locale, GameConfig.RightToLeftLocale, StringComparison.Ordinal))
            return FixedLocaleX;
        return printedWidth + labelX;
    }
}
