using System;
using KorvaEngine;

namespace KorvaTests
{
    public class Helper : MonoBehaviour
    {
    }

    public class HelperChild : Helper
    {
    }

    // One attribute naming one type, directly below MonoBehaviour.
    [RequiredComponents(typeof(Helper))]
    public class NeedsHelper : MonoBehaviour
    {
        public void DestroyHelperNow()
        {
            DestroyImmediate(gameObject.GetComponent(typeof(Helper)));
        }
    }

    // Two attributes: the types are collected.
    [RequiredComponents(typeof(Helper))]
    [RequiredComponents(typeof(Light), typeof(NeedsHelper))]
    public class NeedsSeveral : MonoBehaviour
    {
    }

    // Requirements come from the base class.
    public class InheritsNeeds : NeedsHelper
    {
    }

    public class Unrequiring : MonoBehaviour
    {
    }

    // Shares its name with an engine class that is no component.
    public class TimeManager : MonoBehaviour
    {
    }

    [RequiredComponents(typeof(Pong))]
    public class Ping : MonoBehaviour
    {
    }

    [RequiredComponents(typeof(Ping))]
    public class Pong : MonoBehaviour
    {
    }

    [RequiredComponents(typeof(Light))]
    public class NeedsLight : MonoBehaviour
    {
    }

    // Behaviour is abstract on the native side: it cannot be added for it.
    [RequiredComponents(typeof(Behaviour))]
    public class NeedsAbstract : MonoBehaviour
    {
    }

    // A type that is neither an engine component nor a registered script.
    [RequiredComponents(typeof(System.Random))]
    public class NeedsNothingKnown : MonoBehaviour
    {
    }

    // Destroys its game object at once from Awake.
    public class DestroysHostInAwake : MonoBehaviour
    {
        void Awake()
        {
            DestroyImmediate(gameObject);
        }
    }

    [RequiredComponents(typeof(DestroysHostInAwake))]
    public class NeedsHostDestroyer : MonoBehaviour
    {
    }

    [EditModeScript]
    public class EditorOnlyBase : MonoBehaviour
    {
    }

    public class EditorOnlyChild : EditorOnlyBase
    {
    }

    // Destroys itself at once when it is disabled.
    public class DestroysSelfOnDisable : MonoBehaviour
    {
        void OnDisable()
        {
            Trace.Add("OnDisable");
            DestroyImmediate(this);
        }

        void OnDestroy()
        {
            Trace.Add("OnDestroy");
        }
    }

    public class TagProbe : MonoBehaviour
    {
        public string Compare(string tag)
        {
            try
            {
                return gameObject.CompareTag(tag) ? "same" : "different";
            }
            catch (KorvaException e)
            {
                return e.GetType().FullName + ": " + e.Message;
            }
        }

        public static string FindWithTag(string tag)
        {
            try
            {
                GameObject found = GameObject.FindGameObjectWithTag(tag);
                return found == null ? "none" : "found";
            }
            catch (KorvaException e)
            {
                return e.GetType().FullName + ": " + e.Message;
            }
        }
    }
}
