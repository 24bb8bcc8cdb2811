using System.Collections.Generic;
using KorvaEngine;
using A = ProtocolNames.Accounts;

// A screen of fixed texts the log-in road opens (the launch screen's side
// notice, the account notice after a redirecting log-in, the content
// update): its labels carry their own keys, and its button goes back to the
// screen below, or, with `restart`, restarts the game (the content update:
// the loading road then loads the new content).
public class NoticeScreen : MonoBehaviour
{
    public bool restart;

    public void OnClose()
    {
        ScreenStack.Instance().Back(gameObject);
        if (restart)
            GameConfig.Instance.Restart();
    }
}

// The registration's server list: one row per server record in list order,
// the selected one marked. A tap on a row selects its server; the confirm
// button closes the popup and shows the choice on the registration screen.
public class ServerListPopup : MonoBehaviour
{
    public string selectedKey = "";
    public Transform rows;
    public GameObject rowPrefab;
    public float rowSpacing = 80f;
    public readonly List<ServerChoice> entries = new List<ServerChoice>();

    public void Show(List<ServerRecord> servers)
    {
        foreach (ServerChoice old in entries)
            if (old != null)
                Destroy(old.gameObject);
        entries.Clear();
        if (servers == null || rows == null || rowPrefab == null)
        {
            Debug.LogError(A.NoServerRowLine);
            return;
        }
        for (int i = 0; i < servers.Count; ++i)
        {
            GameObject row = Instantiate(rowPrefab) as GameObject;
            ServerChoice choice = row != null ? row.GetComponent<ServerChoice>() : null;
            if (choice == null)
            {
                Debug.LogError(A.NoServerRowLine);
                return;
            }
            row.name = i.ToString();
            row.transform.parent = rows;
            row.transform.localScale = Vector3.one;
            row.transform.localPosition = new Vector3(0f, -i * rowSpacing, -5f);
            choice.popup = this;
            choice.index = i;
            choice.key = servers[i].GetKey();
            if (choice.nameLabel != null)
                choice.nameLabel.SetText(servers[i].GetName());
            choice.OnServerPicked(selectedKey);
            entries.Add(choice);
        }
    }

    public void Pick(string key)
    {
        selectedKey = key ?? "";
        foreach (ServerChoice entry in entries)
            if (entry != null)
                entry.gameObject.SendMessage(A.ServerPickedMessage, selectedKey, SendMessageOptions.DontRequireReceiver);
    }

    public void OnConfirm()
    {
        ScreenStack.Instance().Back(gameObject);
        RegistrationScreen registration = FindObjectOfType<RegistrationScreen>();
        if (registration != null)
            registration.ShowServerName(selectedKey);
    }
}

// One row of the server list popup: the server's name and the mark of the
// selected one; a tap picks it.
public class ServerChoice : MonoBehaviour
{
    public UITextWidget nameLabel;
    public GameObject mark;
    public ServerListPopup popup;
    public int index;
    public string key = "";

    public void OnTap()
    {
        if (popup != null)
            popup.Pick(key);
    }

    public void OnServerPicked(string picked)
    {
        if (mark != null)
            mark.SetActive(picked == key);
    }
}
