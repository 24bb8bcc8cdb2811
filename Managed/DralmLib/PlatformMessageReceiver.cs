using System;
using KorvaEngine;

namespace Dralm
{
    // The library's log hooks. Both write at level 0 through the engine's log
    // by default; a host without the engine (the library's tests) sets its own.
    public static class PlatformLog
    {
        public static Action<Exception> ExceptionAction = delegate(Exception e) { Debug.Log(e.Message); };
        public static Action<string> TextAction = delegate(string text) { Debug.Log(text); };

        public static void Text(string text)
        {
            Action<string> action = TextAction;
            if (action != null)
                action(text);
        }

        public static void Error(Exception e)
        {
            Action<Exception> action = ExceptionAction;
            if (action != null)
                action(e);
        }
    }

    // Receives text messages that the native side sends to its game object by
    // method name. One receiver per process, on an object that survives level
    // loads.
    public class PlatformMessageReceiver : MonoBehaviour
    {
        public const string ObjectName = "DralmPlatformMessageReceiver.GameObjectKeptAcrossLevels";

        static PlatformMessageReceiver s_Instance;

        public PlatformManager manager;
        public Action<string> textAction;
        public Action<object> nullAction;

        // The receiver when one exists, without making one.
        public static PlatformMessageReceiver Existing { get { return s_Instance; } }

        public static PlatformMessageReceiver Instance
        {
            get
            {
                if (s_Instance == null && Application.isPlaying)
                {
                    GameObject holder = new GameObject(ObjectName);
                    PlatformMessageReceiver receiver = holder.AddComponent<PlatformMessageReceiver>();
                    receiver.manager = PlatformManager.Instance;
                    s_Instance = receiver;
                }
                return s_Instance;
            }
        }

        void Awake()
        {
            s_Instance = this;
            DontDestroyOnLoad(gameObject);
        }

        // The text itself is not logged: the sign-in clients take redirect
        // addresses through this message, and those carry access tokens and
        // codes.
        public void OnPlatformText(string text)
        {
            PlatformLog.Text("DralmLib: platform message of " + (text != null ? text.Length : 0) + " characters");
            Action<string> action = textAction;
            if (action == null)
                return;
            try
            {
                action(text);
            }
            catch (Exception e)
            {
                PlatformLog.Text(e.Message);
            }
        }

        internal void OnPlatformNull()
        {
            Action<object> action = nullAction;
            if (action == null)
                return;
            try
            {
                action(null);
            }
            catch (Exception e)
            {
                PlatformLog.Text(e.Message);
            }
        }

        internal void OnPlatformRename() { gameObject.name = ObjectName; }
    }
}
