using System;
using System.Collections;
using System.Text;
using KorvaEngine;

namespace KorvaTests
{
    // What the script components of these tests did, in order; the native
    // side takes it after each frame.
    public static class Trace
    {
        private static StringBuilder s_Text = new StringBuilder();

        public static void Add(string entry)
        {
            s_Text.Append(entry).Append(';');
        }

        public static string Take()
        {
            string text = s_Text.ToString();
            s_Text.Length = 0;
            return text;
        }

        public static KorvaEngine.Object held;

        public static bool HeldEqualsNull()
        {
            return held == null;
        }

        public static bool HeldIsTrue()
        {
            return held;
        }
    }

    public class LifecycleProbe : MonoBehaviour
    {
        void Awake() { Trace.Add("Awake"); }
        void OnEnable() { Trace.Add("OnEnable"); }
        void Start() { Trace.Add("Start"); }
        void Update() { Trace.Add("Update"); }
        void LateUpdate() { Trace.Add("LateUpdate"); }
        void FixedUpdate() { Trace.Add("FixedUpdate"); }
        void OnDisable() { Trace.Add("OnDisable"); }
        void OnDestroy() { Trace.Add("OnDestroy"); }
    }

    // Main runs before Start, both from the first call that finds them
    // pending.
    public class MainAndStart : MonoBehaviour
    {
        void Start() { Trace.Add("Start"); }
        void Main() { Trace.Add("Main"); }
        void Update() { Trace.Add("Update"); }
    }

    public class BadUpdate : MonoBehaviour
    {
        void Update(int frame) { Trace.Add("BadUpdate"); }
        void LateUpdate() { Trace.Add("LateUpdate"); }
    }

    public class ThrowingUpdate : MonoBehaviour
    {
        private int m_Frames;

        void Update()
        {
            ++m_Frames;
            Trace.Add("Update" + m_Frames);
            if (m_Frames == 1)
                throw new InvalidOperationException("update boom");
        }

        void LateUpdate() { Trace.Add("LateUpdate" + m_Frames); }
    }

    // Per-frame methods with results, which the engine drops: a large
    // struct (returned through memory), a reference and a number.
    public class ResultUpdates : MonoBehaviour
    {
        public struct Wide
        {
            public long A, B, C, D;
        }

        private long m_Frames;

        Wide Update()
        {
            ++m_Frames;
            Trace.Add("Update" + m_Frames);
            return new Wide { A = m_Frames, B = 2, C = 3, D = 4 };
        }

        string LateUpdate()
        {
            Trace.Add("LateUpdate" + m_Frames);
            return "late";
        }

        double FixedUpdate()
        {
            Trace.Add("FixedUpdate" + m_Frames);
            return 0.5;
        }
    }

    // Two scripts that name themselves when they wake, for execution order.
    public class EarlyWaker : MonoBehaviour
    {
        void Awake() { Trace.Add("Early"); }
    }

    public class LateWaker : MonoBehaviour
    {
        void Awake() { Trace.Add("Late"); }
    }

    public class ThrowingAwake : MonoBehaviour
    {
        void Awake() { throw new InvalidOperationException("awake boom"); }
        void OnEnable() { Trace.Add("OnEnable"); }
        void Update() { Trace.Add("Update"); }
    }

    // Throws from Start and, one frame later, from inside a coroutine that
    // Start began, through a helper so that two script frames are traced.
    public class ThrowingStartAndRoutine : MonoBehaviour
    {
        void Start()
        {
            StartCoroutine(Routine());
            Trace.Add("Start");
            throw new ArgumentException("start boom");
        }

        IEnumerator Routine()
        {
            Trace.Add("r0");
            yield return null;
            Fail();
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        void Fail() { throw new InvalidOperationException("routine boom"); }

        void Update() { Trace.Add("Update"); }
    }

    // Scripts' own waits derived from the engine's yield instructions wait
    // as their bases do.
    public class TenthOfASecond : WaitForSeconds
    {
        public TenthOfASecond() : base(0.1f) { }
    }

    public class NextFixedStep : WaitForFixedUpdate
    {
    }

    public class DerivedWaitProbe : MonoBehaviour
    {
        void Update() { Trace.Add("U"); }

        IEnumerator Start()
        {
            Trace.Add("w0");
            yield return new TenthOfASecond();
            Trace.Add("w1");
            yield return new NextFixedStep();
            Trace.Add("w2");
        }
    }

    // Two coroutines wait for the same running one: only the first may.
    public class SharedWaitProbe : MonoBehaviour
    {
        void Start()
        {
            Coroutine shared = StartCoroutine(Shared());
            StartCoroutine(Waiter("a", shared));
            StartCoroutine(Waiter("b", shared));
        }

        IEnumerator Shared()
        {
            yield return null;
            Trace.Add("shared");
        }

        IEnumerator Waiter(string name, Coroutine shared)
        {
            Trace.Add(name + "0");
            yield return shared;
            Trace.Add(name + "1");
        }
    }

    // Sets an undefined tag in its first Update: the engine raises from
    // inside its own call, below the script's frame.
    public class UndefinedTagUpdate : MonoBehaviour
    {
        void Update() { gameObject.tag = "NoSuchTag"; }
    }

    public class CoroutineProbe : MonoBehaviour
    {
        void Update() { Trace.Add("U"); }

        IEnumerator Start()
        {
            Trace.Add("c0");
            yield return null;
            Trace.Add("c1");
            yield return new WaitForSeconds(0.1f);
            Trace.Add("c2");
            yield return StartCoroutine(Inner());
            Trace.Add("c3");
        }

        IEnumerator Inner()
        {
            Trace.Add("i0");
            yield return null;
            Trace.Add("i1");
        }
    }

    public class CoroutineControl : MonoBehaviour
    {
        public Coroutine started;

        public IEnumerator Ticker()
        {
            for (int i = 0; ; ++i)
            {
                Trace.Add("tick" + i);
                yield return null;
            }
        }

        IEnumerator Finishes()
        {
            Trace.Add("once");
            yield break;
        }

        public bool StartFinishing()
        {
            return StartCoroutine(Finishes()) == null;
        }

        public void StartTickerByName()
        {
            StartCoroutine("Ticker");
        }

        public void StartTickerFromEnumerator()
        {
            StartCoroutine(Ticker());
        }

        public void StopTicker()
        {
            StopCoroutine("Ticker");
        }

        public void StopAll()
        {
            StopAllCoroutines();
        }

        IEnumerator WaitZero()
        {
            Trace.Add("z0");
            yield return new WaitForSeconds(0.0f);
            Trace.Add("z1");
        }

        public void StartWaitZero()
        {
            StartCoroutine(WaitZero());
        }

        // An enumerator whose yielded value, when read, stops every
        // coroutine of its owner.
        class StopsOwnerWhenRead : IEnumerator
        {
            readonly MonoBehaviour owner;
            public StopsOwnerWhenRead(MonoBehaviour owner) { this.owner = owner; }
            public bool MoveNext() { Trace.Add("s0"); return true; }
            public void Reset() { }
            public object Current
            {
                get
                {
                    owner.StopAllCoroutines();
                    return null;
                }
            }
        }

        public bool StartStoppedWhileCurrentIsRead()
        {
            return StartCoroutine(new StopsOwnerWhenRead(this)) == null;
        }
    }

    public class InvokeProbe : MonoBehaviour
    {
        void Ping() { Trace.Add("ping"); }

        public void Schedule(float delay, float rate)
        {
            InvokeRepeating("Ping", delay, rate);
        }

        public string TryBadRate()
        {
            try
            {
                InvokeRepeating("Ping", 0.0f, 0.000005f);
                return "no exception";
            }
            catch (KorvaException e)
            {
                return e.Message;
            }
        }

        public bool Invoking() { return IsInvoking("Ping"); }
        public void Cancel() { CancelInvoke("Ping"); }
    }

    public class MessageTarget : MonoBehaviour
    {
        void Hit(object value) { Trace.Add("hit:" + (value == null ? "none" : value.ToString())); }
        void Quiet() { Trace.Add("quiet"); }
    }

    public class SelfDestroyingTarget : MonoBehaviour
    {
        void Hit(object value)
        {
            Trace.Add("destroyer");
            DestroyImmediate(gameObject);
        }
    }

    public class DestroyProbe : MonoBehaviour
    {
        public void HoldSelf() { Trace.held = this; }
        public void HoldGameObject() { Trace.held = gameObject; }
        public void DestroyGameObject() { Destroy(gameObject); }
        void Update() { Trace.Add("U"); }
    }
}

namespace KorvaTests
{
    public class BaseProbe : KorvaEngine.MonoBehaviour
    {
    }

    public class DerivedProbe : BaseProbe
    {
    }

    public class SettingsAsset : KorvaEngine.ScriptableObject
    {
        public static string log = "";
        void Awake() { log += "Awake;"; }
        void OnEnable() { log += "OnEnable;"; }
        void OnDisable() { log += "OnDisable;"; }
        void OnDestroy() { log += "OnDestroy;"; }
    }

    public static class ObjectQueries
    {
        public static int CountBaseProbes()
        {
            return KorvaEngine.Object.FindObjectsOfType(typeof(BaseProbe)).Length;
        }

        public static int CountDerivedProbes()
        {
            return KorvaEngine.Object.FindObjectsOfType(typeof(DerivedProbe)).Length;
        }

        public static string ComponentByName(KorvaEngine.MonoBehaviour owner, string name)
        {
            KorvaEngine.Component found = owner.gameObject.GetComponent(name);
            return found == null ? "none" : found.GetType().Name;
        }

        public static string ComponentByType(KorvaEngine.MonoBehaviour owner)
        {
            KorvaEngine.Component found = owner.gameObject.GetComponent(typeof(BaseProbe));
            return found == null ? "none" : found.GetType().Name;
        }

        public static string MakeSettingsWithNew()
        {
            SettingsAsset made = new SettingsAsset();
            return made.GetInstanceID() != 0 ? "linked" : "unlinked";
        }

        public static string MakeSettings()
        {
            KorvaEngine.ScriptableObject made = KorvaEngine.ScriptableObject.CreateInstance(typeof(SettingsAsset));
            return made == null ? "null" : made.GetType().Name;
        }

        public static string MakeByName(string name)
        {
            KorvaEngine.ScriptableObject made = KorvaEngine.ScriptableObject.CreateInstance(name);
            return made == null ? "null" : made.GetType().Name;
        }
    }
}

namespace KorvaTests
{
    // A component of the list tests: traces its letter and frame on every
    // Update, and on its third Update does what its letter says: A throws,
    // C disables itself, D destroys itself, E adds a new component (letter N)
    // to its game object, F destroys the component after it (G).
    public class ListMember : MonoBehaviour
    {
        private static int s_Count;
        private static ListMember s_Last;
        private string m_Letter;
        private int m_Frames;
        private ListMember m_Next;

        public static void ResetLetters()
        {
            s_Count = 0;
            s_Last = null;
        }

        void Awake()
        {
            m_Letter = s_Count < 7 ? ((char)('A' + s_Count)).ToString() : "N";
            s_Count++;
            if (s_Last != null)
                s_Last.m_Next = this;
            s_Last = this;
        }

        void Update()
        {
            ++m_Frames;
            Trace.Add(m_Letter + m_Frames);
            if (m_Frames != 3)
                return;
            if (m_Letter == "A")
                throw new InvalidOperationException("member boom");
            if (m_Letter == "C")
                enabled = false;
            else if (m_Letter == "D")
                DestroyImmediate(this);
            else if (m_Letter == "E")
                gameObject.AddComponent(typeof(ListMember));
            else if (m_Letter == "F")
                DestroyImmediate(m_Next);
        }
    }
}
