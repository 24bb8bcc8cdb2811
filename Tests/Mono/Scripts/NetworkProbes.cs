using System;
using KorvaEngine;

namespace KorvaTests
{
    // The managed networking classes on a disconnected manager: the value
    // types' equality and texts, the settings' address and port rules, the
    // empty lists, a view's refusals and a bit stream used outside its
    // callback.
    public static class NetworkProbes
    {
        private static string Caught(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (NullReferenceException e)
            {
                return "NRE(" + e.Message + ")";
            }
        }

        public static void InitializeSecurity()
        {
            Network.InitializeSecurity();
        }

        public static string Values()
        {
            NetworkPlayer none = NetworkPlayer.unassigned;
            NetworkViewID unassigned = NetworkViewID.unassigned;
            return none + " " + none.Equals(NetworkPlayer.unassigned) + " " + none.Equals(-1) + " " +
                   (none == Network.player) + ";" + unassigned + " " + unassigned.GetHashCode() + " " +
                   (unassigned == new NetworkViewID()) + " " + unassigned.Equals(0) + " " + unassigned.isMine + ";" +
                   Network.peerType + " " + Network.isServer + " " + Network.connections.Length + " " +
                   MasterServer.PollHostList().Length + ";" + Caught(() => { bool r = new BitStream().isReading; });
        }

        public static string Addresses()
        {
            string s = Network.proxyIP + " ";
            Network.proxyPort = 70000;
            s += Network.proxyPort + " ";
            Network.natFacilitatorIP = "127.0.0.1:5000";
            s += Network.natFacilitatorIP + " " + Network.natFacilitatorPort + " ";
            Network.connectionTesterIP = "localhost";
            Network.connectionTesterPort = 10999;
            s += Network.connectionTesterIP + " " + Network.connectionTesterPort + " ";
            MasterServer.ipAddress = "127.0.0.1:4000";
            s += MasterServer.ipAddress + " " + MasterServer.port + " ";
            // A name that does not resolve leaves the address as it was.
            MasterServer.ipAddress = "no-such-host.invalid";
            s += MasterServer.ipAddress + ";";
            Network.sendRate = -3;
            s += Network.sendRate + " " + Network.minimumAllocatableViewIDs;
            Network.sendRate = 15;
            return s;
        }

        public static string View()
        {
            GameObject host = new GameObject("Network Probe View");
            NetworkView view = host.AddComponent<NetworkView>();
            string s = (view.observed == host.transform) + " " + view.stateSynchronization + " " + view.viewID + ";";
            view.group = 4;
            view.group = -1;
            view.group = 32;
            s += view.group + " ";
            view.observed = null;
            s += (view.observed == null) + " ";
            view.observed = host.transform;
            s += (view.observed == host.transform) + " ";
            view.stateSynchronization = (NetworkStateSynchronization)9;
            s += (int)view.stateSynchronization + ";";
            NetworkMessageInfo info = new NetworkMessageInfo();
            s += (info.networkView == null) + " " + info.sender + " " + info.timestamp + ";";
            // Not connected: refused with its line, nothing raised.
            view.RPC("Anything", RPCMode.ToEveryone, 1);
            KorvaEngine.Ping ping = new KorvaEngine.Ping("");
            s += ping.isDone + " " + ping.time + " '" + ping.ip + "'";
            ping.DestroyPing();
            s += " " + ping.isDone + " " + ping.time;
            KorvaEngine.Object.DestroyImmediate(host);
            return s;
        }

        // A prefab of three views in hierarchy order (the root's, then its
        // first child's, then that child's child's) and a child without one.
        private static GameObject s_Prefab;

        public static GameObject MakePrefab()
        {
            s_Prefab = new GameObject("Net Prefab");
            s_Prefab.AddComponent<NetworkView>();
            GameObject first = new GameObject("First");
            first.transform.parent = s_Prefab.transform;
            first.AddComponent<NetworkView>();
            GameObject deep = new GameObject("Deep");
            deep.transform.parent = first.transform;
            deep.AddComponent<NetworkView>();
            GameObject plain = new GameObject("Plain");
            plain.transform.parent = s_Prefab.transform;
            return s_Prefab;
        }

        public static string Instantiate()
        {
            KorvaEngine.Object clone = Network.Instantiate(s_Prefab, new Vector3(1, 2, 3), Quaternion.identity, 0);
            GameObject made = clone as GameObject;
            return made == null ? "null" : made.name + " " + made.transform.position.x + " " + ViewIDs(made.transform);
        }

        private static string ViewIDs(Transform t)
        {
            string s = "";
            foreach (NetworkView view in t.gameObject.GetComponents<NetworkView>())
                s += "[" + t.name + " " + view.viewID + "]";
            for (int i = 0; i < t.childCount; ++i)
                s += ViewIDs(t.GetChild(i));
            return s;
        }

        public static void DestroyPrefabAndCopies()
        {
            foreach (GameObject o in KorvaEngine.Object.FindObjectsOfType<GameObject>())
                if (o.name == "Net Prefab(Clone)")
                    KorvaEngine.Object.DestroyImmediate(o);
            KorvaEngine.Object.DestroyImmediate(s_Prefab);
        }

        // The views of every copy of the prefab, copy by copy.
        public static string Clones()
        {
            string s = "";
            foreach (GameObject o in KorvaEngine.Object.FindObjectsOfType<GameObject>())
                if (o.name == "Net Prefab(Clone)")
                    s += ViewIDs(o.transform) + ";";
            return s;
        }
    
        // A view of the server's with an allocated id, observing its
        // transform in the given mode.
        public static string MakeWatched(string name, int mode)
        {
            GameObject host = new GameObject(name);
            NetworkView view = host.AddComponent<NetworkView>();
            view.stateSynchronization = (NetworkStateSynchronization)mode;
            view.viewID = Network.AllocateViewID();
            return view.viewID + " " + view.isMine;
        }

        public static void MoveWatched(string name)
        {
            GameObject.Find(name).transform.localPosition = new Vector3(0, 5, 0);
        }

        public static void DestroyWatched(string name)
        {
            KorvaEngine.Object.DestroyImmediate(GameObject.Find(name));
        }
    
        private static GameObject s_Sender, s_Receiver;

        // Two objects whose views observe a script that packs its own state.
        public static NetworkView MakeStateViews()
        {
            s_Sender = new GameObject("State Sender");
            StateCarrier sent = s_Sender.AddComponent<StateCarrier>();
            sent.number = -123456;
            sent.flag = true;
            sent.text = "gr\u00fc\u00dfe";
            sent.letter = (char)0x0043;
            sent.where = new Vector3(1.5f, -2, 3);
            s_Sender.AddComponent<NetworkView>().observed = sent;
            s_Receiver = new GameObject("State Receiver");
            StateCarrier received = s_Receiver.AddComponent<StateCarrier>();
            received.letter = (char)0x4142;
            s_Receiver.AddComponent<NetworkView>().observed = received;
            return s_Sender.networkView;
        }

        public static NetworkView ReceiverView()
        {
            return s_Receiver.networkView;
        }

        public static string ReceiverReport()
        {
            StateCarrier c = s_Receiver.GetComponent<StateCarrier>();
            string s = c.number + " " + c.flag + " " + c.text + " " + ((int)c.letter).ToString("x") + " " + c.where.x +
                       "," + c.where.y + "," + c.where.z + " " + c.reading + " " + c.sender + " " + c.timestamp + " " +
                       Caught(() => { bool r = StateCarrier.kept.isWriting; });
            KorvaEngine.Object.DestroyImmediate(s_Sender);
            KorvaEngine.Object.DestroyImmediate(s_Receiver);
            return s;
        }
    }

    // Views observing a rigid body and a transform, a sender and a receiver
    // of each.
    public static class NetworkBodyProbes
    {
        private static GameObject[] s_Objects = new GameObject[4];

        private static NetworkView Make(int index, bool body)
        {
            GameObject o = new GameObject("Synchronised " + index);
            s_Objects[index] = o;
            NetworkView view = o.AddComponent<NetworkView>();
            if (body)
            {
                Rigidbody rigidbody = o.AddComponent<Rigidbody>();
                rigidbody.useGravity = false;
                view.observed = rigidbody;
            }
            return view;
        }

        public static NetworkView BodySender()
        {
            NetworkView view = Make(0, true);
            Rigidbody body = view.GetComponent<Rigidbody>();
            body.position = new Vector3(1, 2, 3);
            body.velocity = new Vector3(4, 0, -1);
            body.angularVelocity = new Vector3(0, 0.5f, 0);
            return view;
        }
        public static NetworkView BodyReceiver() { return Make(1, true); }

        public static NetworkView TransformSender()
        {
            NetworkView view = Make(2, false);
            view.transform.localPosition = new Vector3(-1, 0.25f, 8);
            view.transform.localScale = new Vector3(2, 2, 2);
            return view;
        }
        public static NetworkView TransformReceiver() { return Make(3, false); }

        public static string Report()
        {
            Rigidbody b = s_Objects[1].GetComponent<Rigidbody>();
            Transform t = s_Objects[3].transform;
            string s = b.position.x + "," + b.position.y + "," + b.position.z + " v " + b.velocity.x + "," +
                       b.velocity.z + " w " + b.angularVelocity.y + "; " + t.localPosition.x + "," + t.localPosition.y +
                       "," + t.localPosition.z + " s " + t.localScale.y + " q " + t.localRotation.w;
            foreach (GameObject o in s_Objects)
                KorvaEngine.Object.DestroyImmediate(o);
            return s;
        }
    }

    // Remote calls checked against the methods of two scripts on one object;
    // calls for everyone run here first, on the first script that has the
    // method.
    public static class NetworkCallProbes
    {
        public static string log = "";

        public static string Calls()
        {
            log = "";
            GameObject o = new GameObject("Call Target");
            NetworkView view = o.AddComponent<NetworkView>();
            o.AddComponent<CallTargetFirst>();
            o.AddComponent<CallTargetSecond>();
            view.RPC("Two", RPCMode.ToEveryone, 5);
            view.RPC("Two", RPCMode.ToOthers, 5, 6);
            view.RPC("Two", RPCMode.ToOthers);
            view.RPC("Text", RPCMode.ToOthers, (string)null);
            view.RPC("Real", RPCMode.ToOthers, 1.5);
            view.RPC("Texts", RPCMode.ToOthers, new object[] {new string[] {"a"}});
            view.RPC("Text", RPCMode.ToEveryone, new string('x', 5000));
            view.RPC("Ints", RPCMode.ToEveryone, new object[] {new int[] {7, -8, 9}});
            view.RPC("Plain", RPCMode.ToOthers);
            view.RPC("Missing", RPCMode.ToOthers);
            KorvaEngine.Object.DestroyImmediate(o);
            return log;
        }
    }

    // Network destruction of a game object with a view and of one without.
    public static class NetworkDestroyProbes
    {
        public static string Start()
        {
            GameObject withView = new GameObject("Destroyed With View");
            NetworkView view = withView.AddComponent<NetworkView>();
            view.viewID = Network.AllocateViewID();
            GameObject without = new GameObject("Kept Without View");
            Network.Destroy(without);
            Network.Destroy(withView);
            Network.Destroy((GameObject)null);
            return view.viewID.ToString();
        }

        public static string Remaining()
        {
            string s = (GameObject.Find("Destroyed With View") == null) + " " + (GameObject.Find("Kept Without View") != null);
            KorvaEngine.Object.DestroyImmediate(GameObject.Find("Kept Without View"));
            return s;
        }
    }

    // Views observing legacy animations of two states each.
    public static class NetworkAnimationProbes
    {
        private static GameObject s_From, s_To;

        private static NetworkView Make(ref GameObject o, string name)
        {
            o = new GameObject(name);
            Animation animation = o.AddComponent<Animation>();
            animation.AddClip(new AnimationClip(), "walk");
            animation.AddClip(new AnimationClip(), "wave");
            NetworkView view = o.AddComponent<NetworkView>();
            view.observed = animation;
            return view;
        }

        public static NetworkView From()
        {
            NetworkView view = Make(ref s_From, "Animated Sender");
            AnimationState wave = s_From.animation["wave"];
            wave.enabled = true;
            wave.weight = 0.75f;
            wave.time = 1.5f;
            return view;
        }

        public static NetworkView To() { return Make(ref s_To, "Animated Receiver"); }

        public static string Report()
        {
            AnimationState walk = s_To.animation["walk"], wave = s_To.animation["wave"];
            string s = walk.enabled + " " + wave.enabled + " " + wave.weight + " " + wave.time;
            KorvaEngine.Object.DestroyImmediate(s_From);
            KorvaEngine.Object.DestroyImmediate(s_To);
            return s;
        }
    }

    public class CallTargetFirst : MonoBehaviour
    {
        [RPC]
        void Two(int a, NetworkMessageInfo info) { NetworkCallProbes.log += "first " + a + " " + info.sender + ";"; }
        [RPC]
        void Text(string s) { NetworkCallProbes.log += "text " + s.Length + ";"; }
        [RPC]
        void Real(double d) { }
        [RPC]
        void Texts(string[] s) { }
        [RPC]
        void Ints(int[] values) { NetworkCallProbes.log += "ints " + values.Length + " " + values[1] + ";"; }
        void Plain() { }
    }

    public class CallTargetSecond : MonoBehaviour
    {
        [RPC]
        void Two(int a, NetworkMessageInfo info) { NetworkCallProbes.log += "second " + a + ";"; }
    }

    public class StateCarrier : MonoBehaviour
    {
        public int number;
        public bool flag;
        public string text = "";
        public char letter;
        public Vector3 where;
        public string reading = "";
        public int sender;
        public double timestamp;
        public static BitStream kept;

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            stream.Serialize(ref number);
            stream.Serialize(ref flag);
            stream.Serialize(ref text);
            stream.Serialize(ref letter);
            stream.Serialize(ref where);
            reading += stream.isReading ? "r" : "w";
            sender = int.Parse(info.sender.ToString());
            timestamp = info.timestamp;
            kept = stream;
        }
    }
}
