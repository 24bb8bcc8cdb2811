using System;

// Which link texts of rich text become clickable: a screen of the
// registry's link screens, alone or with one argument after the separator,
// the argument being 1 to 32 letters, digits, '_' or '-'. Rich text comes
// from the server and from players, so any other link text is drawn as
// plain text.
public static class RichTextLinks
{
    public const char Separator = ':';
    public const int MaxArgumentLength = 32;
    public const string RefusedLine = ProtocolNames.Widgets.RichLinkRefused;

    public static readonly string[] Screens = {
        ProtocolNames.ContentResources.MessagePopup, ProtocolNames.ContentResources.TitleScreen,
        ProtocolNames.Widgets.WidgetScreen,
        ProtocolNames.Screens.LinkCard, ProtocolNames.Screens.LinkItem, ProtocolNames.Screens.LinkPlayer };

    public static bool IsAllowed(string link)
    {
        if (string.IsNullOrEmpty(link))
            return false;
        int at = link.IndexOf(Separator);
        string screen = at < 0 ? link : link.Substring(0, at);
        if (Array.IndexOf(Screens, screen) < 0)
            return false;
        if (at < 0)
            return true;
        string argument = link.Substring(at + 1);
        if (argument.Length == 0 || argument.Length > MaxArgumentLength)
            return false;
        foreach (char c in argument)
        {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
            if (!ok)
                return false;
        }
        return true;
    }

    // Server or player text made safe for the markup engine: its tag
    // brackets become the engine's entities, so no tag of the text is read
    // as markup. (The engine has no entity for '&'; a typed entity shows as
    // the character it names, which opens no tag either.)
    public static string Escape(string text)
    {
        if (string.IsNullOrEmpty(text))
            return text ?? "";
        if (text.IndexOf('<') < 0 && text.IndexOf('>') < 0)
            return text;
        return text.Replace("<", HtMarkup.TextToken.LessThanEntity).Replace(">", HtMarkup.TextToken.GreaterThanEntity);
    }
}
