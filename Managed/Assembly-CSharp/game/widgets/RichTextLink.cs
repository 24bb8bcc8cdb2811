using KorvaEngine;

// The link text of a clickable rich-text object.
public class RichTextLink : MonoBehaviour
{
    public string linkText;

    public void OnPress() { }
}
