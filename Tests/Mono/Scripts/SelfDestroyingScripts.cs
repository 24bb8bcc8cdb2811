using System.Collections;
using KorvaEngine;

namespace KorvaTests
{
    // Destroys its own component (DestroyImmediate) from the one engine call
    // named by `when`; every call it gets is traced.
    public class DestroysSelfWhen : MonoBehaviour
    {
        public static string when = "";

        public static void SetWhen(string value) { when = value; }

        void Step(string name)
        {
            Trace.Add(name);
            if (when == name)
                DestroyImmediate(this);
        }

        void Awake() { Step("Awake"); }
        void OnEnable() { Step("OnEnable"); }
        void Start() { Step("Start"); }
        void Update() { Step("Update"); }
        void OnDisable() { Step("OnDisable"); }
        void OnDestroy() { Trace.Add("OnDestroy"); }

        // A message whose handler returns an enumerator: the engine would
        // start it as a coroutine on a component that still exists.
        IEnumerator Ping()
        {
            Step("Ping");
            yield return null;
        }
    }

    // A scriptable object that destroys itself (once) when it is disabled.
    public class DisablingDestroysSelf : ScriptableObject
    {
        bool destroying;

        void OnDisable()
        {
            Trace.Add("OnDisable");
            if (destroying)
                return;
            destroying = true;
            DestroyImmediate(this);
        }

        void OnDestroy() { Trace.Add("OnDestroy"); }
    }
}

namespace KorvaTests
{
    // Destroys, with the script API's delayed Destroy, the thing `what`
    // names: itself, its game object's transform, its game object, or a
    // scriptable object it made; or its game object and itself, each twice.
    public class DelayedDestroyer : KorvaEngine.MonoBehaviour
    {
        public void DestroyNow(string what)
        {
            if (what == "component")
                Destroy(this);
            else if (what == "transform")
                Destroy(gameObject.GetComponent("Transform"));
            else if (what == "game object")
                Destroy(gameObject);
            else if (what == "game object and itself twice")
            {
                GameObject own = gameObject;
                Destroy(own);
                Destroy(this);
                Destroy(own);
                Destroy(this, 0.5f);
            }
            else if (what == "scriptable object")
                Destroy(ScriptableObject.CreateInstance("DestroyedAsset"));
        }

        void OnDisable() { Trace.Add("OnDisable"); }
        void OnDestroy() { Trace.Add("OnDestroy"); }
    }

    public class DestroyedAsset : KorvaEngine.ScriptableObject
    {
        void OnEnable() { Trace.Add("asset:OnEnable"); }
        void OnDisable() { Trace.Add("asset:OnDisable"); }
        void OnDestroy() { Trace.Add("asset:OnDestroy"); }
    }
}
