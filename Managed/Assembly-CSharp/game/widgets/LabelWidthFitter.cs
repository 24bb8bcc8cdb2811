using KorvaEngine;

// Sets a text widget's line width to the room its background leaves.
public class LabelWidthFitter : MonoBehaviour
{
    public GameObject background;

    public static int WidthFor(float backgroundScaleX, float ownX) { return (int)(backgroundScaleX - ownX - 10f); }

    public void Fit()
    {
        UITextWidget text = GetComponent<UITextWidget>();
        if (text == null || background == null)
            return;
        text.SetLineWidth(WidthFor(background.transform.localScale.x, transform.localPosition.x));
    }
}
