using System;
using KorvaEngine;

// The one shared test of a card pick against its template's copy limit: the
// card view fills it and asks it, the card slots panel counts the placed
// copies, the card strip hears of confirmed picks. It also carries the key
// of the lineup chosen on the lineup screens.
public class CardPickGuard
{
    static CardPickGuard s_Instance;

    public string cardId;
    public string templateId;
    public SimpleCallback notify;
    public Func<string, int> countProvider;
    public string selectedLineupKey;
    public bool picked;
    public bool allowed = true;

    public static CardPickGuard Instance()
    {
        if (s_Instance == null)
            s_Instance = new CardPickGuard();
        return s_Instance;
    }

    public void SetNotify(SimpleCallback callback) { notify = callback; }

    public void SetCountProvider(Func<string, int> provider) { countProvider = provider; }

    // Without a notify callback nobody waits for the pick: nothing to call.
    public void Notify()
    {
        if (notify != null)
            notify();
    }

    // The count includes the new copy (the screen placed it before asking);
    // a limit of 0 means unlimited.
    public void Check()
    {
        allowed = true;
        if (countProvider != null)
        {
            int n = countProvider(templateId);
            CardFace face = CardFace.Find(templateId);
            int limit = face != null ? face.copyLimit : 0;
            if (limit != 0 && limit < n)
            {
                allowed = false;
                string name = face.name;
                string limitText = limit.ToString(System.Globalization.CultureInfo.InvariantCulture);
                ScreenStack.Instance().OpenOverlay(TextTable.MessagePopupPath, popup => {
                    TwoLabelPanel panel = popup != null ? popup.GetComponentInChildren<TwoLabelPanel>() : null;
                    if (panel == null)
                        return;
                    panel.SetTexts(ProtocolNames.Cards.CopyLimitTitleKey, null);
                    string template = TextTable.Instance().Get(ProtocolNames.Cards.CopyLimitKey) ?? ProtocolNames.Cards.CopyLimitKey;
                    panel.SetMessage(TextFormat.Fill(template, new object[] { name, limitText }));
                });
                return;
            }
        }
        Notify();
    }
}
