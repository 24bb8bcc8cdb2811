using System.Collections;
using KorvaEngine;

namespace KorvaTests
{
    // Coroutines that wait on asynchronous operations handed in by the
    // native tests.
    public class OperationWaiter : MonoBehaviour
    {
        void Update() { Trace.Add("U"); }

        public void Wait(AsyncOperation operation, string tag)
        {
            StartCoroutine(WaitFor(operation, tag));
        }

        IEnumerator WaitFor(AsyncOperation operation, string tag)
        {
            Trace.Add(tag + "0");
            yield return operation;
            Trace.Add(tag + "1:" + (operation.isDone ? "done" : "pending"));
        }

        public void WaitForBoth(AsyncOperation first, AsyncOperation second)
        {
            StartCoroutine(Both(first, second));
        }

        IEnumerator Both(AsyncOperation first, AsyncOperation second)
        {
            yield return first;
            Trace.Add("first");
            yield return second;
            Trace.Add("second");
        }

        public static string ReadOperation(AsyncOperation operation)
        {
            operation.priority = -3;
            string text = operation.progress + " " + operation.priority;
            operation.priority = 7;
            operation.allowSceneActivation = false;
            return text + " " + operation.priority + " " + operation.allowSceneActivation;
        }

        public static string ReadEmptyOperation(AsyncOperation operation)
        {
            try
            {
                return operation.isDone.ToString();
            }
            catch (System.NullReferenceException e)
            {
                return "NullReferenceException '" + e.Message + "'";
            }
        }
    }

    // A script component that is cloned: its constructor and Awake tell
    // which instance runs them.
    public class CloneProbe : MonoBehaviour
    {
        CloneProbe() { Trace.Add("ctor"); }

        void Awake() { Trace.Add("awake " + GetType().Name + " " + GetInstanceID()); }
    }

    // A script component whose constructor throws after it traced: each
    // instance, the clone's too, runs it once.
    public class ThrowingConstructorProbe : MonoBehaviour
    {
        public ThrowingConstructorProbe()
        {
            Trace.Add("ctor");
            throw new System.InvalidOperationException("constructor boom");
        }
    }
}
