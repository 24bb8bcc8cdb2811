using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace KorvaShellTest
{
    // A script behind the message-queue seam: records every call it gets.
    public class MessageReceiver
    {
        public static List<string> Log = new List<string>();

        public string Name;

        public MessageReceiver(string name) { Name = name; }

        public void OnText(string text) { Log.Add(Name + ".OnText(" + text + ")"); }

        public void OnAny(object value) { Log.Add(Name + ".OnAny(" + Describe(value) + ")"); }

        // Queues a message to this object from the main thread while being
        // delivered one.
        public void QueueFollowUp(string text)
        {
            Log.Add(Name + ".QueueFollowUp(" + text + ")");
            QueueMessage(Name, "OnText", "follow-up of " + text);
        }

        // Queues a message from another thread while being delivered one and
        // records whether that thread got through.
        public void QueueFromWorker(string text)
        {
            bool appended = QueueMessageFromOtherThread(Name, "OnText", "worker " + text);
            Log.Add(Name + ".QueueFromWorker(" + (appended ? "appended" : "blocked") + ")");
        }

        public static string Describe(object value)
        {
            if (value == null)
                return "null";
            object[] array = value as object[];
            if (array == null)
                return value.GetType().Name + ":" + Convert.ToString(value, System.Globalization.CultureInfo.InvariantCulture);
            var parts = new List<string>();
            foreach (object o in array)
                parts.Add(Describe(o));
            return "[" + string.Join(",", parts.ToArray()) + "]";
        }

        public static string[] TakeLog()
        {
            string[] result = Log.ToArray();
            Log.Clear();
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void QueueMessage(string objectName, string method, string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool QueueMessageFromOtherThread(string objectName, string method, string text);
    }
}
