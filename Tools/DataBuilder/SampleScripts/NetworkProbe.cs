using System;
using System.Threading;
using KorvaEngine;

// One side of a session on the loopback address, chosen by the environment
// (KORVA_NET_ROLE "server" or "client", KORVA_NET_PORT; KORVA_NET_CLIENTS,
// the number of clients the server waits for, 1 unless set). The object
// carries a network view with a scene id that observes its transform. The
// server moves the object and greets the others with a remote call naming
// the new player; a client greeted for itself answers the server, and one
// greeted for another client calls that client directly (through the
// server). Each reports when the synchronised position has arrived, and
// everyone prints what it sees and quits.
public class NetworkProbe : MonoBehaviour
{
    bool m_IsServer;
    bool m_Greeted, m_Answered, m_SawPosition;
    int m_Clients = 1, m_Left;
    bool m_DirectDone;
    int m_QuitAtFrame = -1;
    float m_GiveUpAt;

    void Start()
    {
        m_IsServer = Environment.GetEnvironmentVariable("KORVA_NET_ROLE") == "server";
        int port = int.Parse(Environment.GetEnvironmentVariable("KORVA_NET_PORT") ?? "0");
        m_Clients = int.Parse(Environment.GetEnvironmentVariable("KORVA_NET_CLIENTS") ?? "1");
        m_GiveUpAt = Time.realtimeSinceStartup + 20.0f;
        if (m_IsServer)
            Console.WriteLine("NetworkProbe server start: " + Network.InitializeServer(4, port));
        else
            Console.WriteLine("NetworkProbe client connect: " + Network.Connect("127.0.0.1", port));
        NetworkView view = networkView;
        Console.WriteLine("NetworkProbe view " + view.viewID + " observes " + (view.observed == transform) + ", mode " +
                          view.stateSynchronization);
        // A method without the attribute is never sent.
        view.RPC("NotRemote", RPCMode.ToOthers);
    }

    void OnServerInitialized(NetworkPlayer player)
    {
        Console.WriteLine("NetworkProbe server initialized as player " + player + ", peer " + Network.peerType);
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        Console.WriteLine("NetworkProbe server: player " + player + " connected, " + Network.connections.Length +
                          " connection(s)");
        transform.localPosition = new Vector3(3.5f, -1.25f, 2.0f);
        networkView.RPC("Greet", RPCMode.ToOthers, "hello over the wire", 42, new Vector3(1, 2, 3), player);
        m_Greeted = true;
    }

    void OnConnectedToServer()
    {
        Console.WriteLine("NetworkProbe client connected as player " + Network.player + ", peer " + Network.peerType);
    }

    [RPC]
    void Greet(string text, int number, Vector3 where, NetworkPlayer newcomer, NetworkMessageInfo info)
    {
        Console.WriteLine("NetworkProbe client " + Network.player + " got Greet '" + text + "' " + number + " (" +
                          where.x + "," + where.y + "," + where.z + ") for player " + newcomer + " from player " +
                          info.sender + ", view " + info.networkView.viewID);
        if (newcomer == Network.player)
        {
            networkView.RPC("Answer", RPCMode.ToServer, number + 1);
            m_Greeted = true;
        }
        else
        {
            networkView.RPC("Direct", newcomer, "from player " + Network.player);
            Console.WriteLine("NetworkProbe client " + Network.player + " called player " + newcomer + " directly");
            m_DirectDone = true;
        }
    }

    [RPC]
    void Direct(string text, NetworkMessageInfo info)
    {
        Console.WriteLine("NetworkProbe client " + Network.player + " got Direct '" + text + "' from player " +
                          info.sender);
        m_DirectDone = true;
    }

    [RPC]
    void Answer(int number, NetworkMessageInfo info)
    {
        Console.WriteLine("NetworkProbe server got Answer " + number + " from player " + info.sender);
        m_Answered = true;
    }

    void NotRemote()
    {
    }

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        Console.WriteLine("NetworkProbe server: player " + player + " left");
        if (++m_Left == m_Clients)
            m_QuitAtFrame = Time.frameCount + 2;
    }

    void Update()
    {
        // The session runs in real time; the frames need not race.
        Thread.Sleep(2);
        if (!m_IsServer && !m_SawPosition)
        {
            Vector3 p = transform.localPosition;
            if (p.x == 3.5f && p.y == -1.25f && p.z == 2.0f)
            {
                m_SawPosition = true;
                Console.WriteLine("NetworkProbe client saw the synchronised position " + p.x + "," + p.y + "," + p.z);
            }
        }
        bool directDone = m_Clients == 1 || m_DirectDone;
        if (!m_IsServer && m_SawPosition && m_Greeted && directDone && m_QuitAtFrame < 0)
        {
            // Let the answer leave before the connection closes.
            m_QuitAtFrame = Time.frameCount + 30;
        }
        if (m_QuitAtFrame >= 0 && Time.frameCount >= m_QuitAtFrame)
        {
            Console.WriteLine("NetworkProbe " + (m_IsServer ? "server" : "client") + " done, answered " + m_Answered);
            Network.Disconnect();
            Application.Quit();
            m_QuitAtFrame = int.MaxValue;
        }
        if (Time.realtimeSinceStartup > m_GiveUpAt && m_QuitAtFrame != int.MaxValue)
        {
            Console.WriteLine("NetworkProbe " + (m_IsServer ? "server" : "client") + " gave up");
            Application.Quit();
            m_QuitAtFrame = int.MaxValue;
        }
    }
}
