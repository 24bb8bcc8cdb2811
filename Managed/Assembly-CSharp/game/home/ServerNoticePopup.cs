using System;
using System.Globalization;
using GameJson;
using KorvaEngine;
using S = ProtocolNames.Screens;

// The server's notice that the home screen shows once per load: the
// notice's title and text from its answer, and the server's date of it.
// Its button goes back to the home screen.
public class ServerNoticePopup : MonoBehaviour
{
    public const string DateFormat = "yyyy-MM-dd";

    public GameTextLabel titleLabel;
    public GameTextLabel bodyLabel;
    public GameTextLabel timeLabel;

    // The notice's member as text; empty when it is missing or is no text
    // or number.
    public static string MemberText(JsonData notice, string key)
    {
        if (notice == null || !notice.IsObject() || !notice.HasKey(key))
            return "";
        JsonData value = notice.Find(key);
        if (value == null || value.IsObject() || value.IsArray())
            return "";
        return JsonText.ToDisplayString(value) ?? "";
    }

    public static string DateText(DateTime serverTime) { return serverTime.ToString(DateFormat, CultureInfo.InvariantCulture); }

    public void Show(JsonData notice, DateTime serverTime)
    {
        if (notice == null || !notice.IsObject())
            Debug.LogWarning(S.NoticeNotObjectLine);
        Set(titleLabel, MemberText(notice, S.NoticeTitle));
        Set(bodyLabel, MemberText(notice, S.NoticeText));
        Set(timeLabel, DateText(serverTime));
    }

    static void Set(GameTextLabel label, string text)
    {
        if (label != null)
            label.SetText(text);
    }

    public void OnConfirm() { ScreenStack.Instance().Back(gameObject); }
}
