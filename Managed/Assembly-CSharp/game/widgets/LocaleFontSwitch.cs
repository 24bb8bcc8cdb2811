using System;
using KorvaEngine;

// Gives the label beside it another font in the base locale.
public class LocaleFontSwitch : MonoBehaviour
{
    public UIFontAsset font;

    public void Apply()
    {
        if (!string.Equals(GameConfig.GetLocale(), ProtocolNames.Locales.Base, StringComparison.Ordinal))
            return;
        GameTextLabel label = GetComponent<GameTextLabel>();
        if (label != null)
            label.SetFont(font);
    }
}
