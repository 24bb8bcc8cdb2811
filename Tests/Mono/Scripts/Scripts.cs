using System;
using System.Collections;
using KorvaEngine;

namespace KorvaTests
{
    public class UpdateTakesParameter : MonoBehaviour
    {
        void Update(int x) { }
        void LateUpdate() { }
    }

    public class EnumeratorStart : MonoBehaviour
    {
        IEnumerator Start() { yield return null; }
        IEnumerator Update() { yield return null; }
        void Awake() { }
    }

    public class AudioFilter : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels) { }
    }

    public class BadAudioFilter : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data) { }
    }

    public class BaseScript : MonoBehaviour
    {
        public string lastCall = "";
        public virtual void Update() { lastCall = "base"; }
        void OnEnable() { }
    }

    public class DerivedScript : BaseScript
    {
        public override void Update() { lastCall = "derived"; }
    }

    public abstract class AbstractScript : MonoBehaviour
    {
    }

    public class GenericScript<T> : MonoBehaviour
    {
    }

    public class NotAScript
    {
    }

    public class MessageScript : MonoBehaviour
    {
        public string received = "";
        void OnLevelWasLoaded(int level) { received += "level:" + level + ";"; }
        void OnApplicationPause(object paused) { received += "pause:" + paused + ";"; }
        void OnNamedOnly(object x) { }
        void OnFloatForInt(float f) { }
        void OnNoParameters(int x) { }
        void OnTwoParameters(int a, int b) { }
        void OnPreCull() { received += "precull;"; }
        void OnObjectMessage(Base b) { received += "object:" + b.GetType().Name + ";"; }
        void OnCollisionEnter() { }
        void OnAnimatorIK() { }
    }

    public class Receiver : MonoBehaviour
    {
        public string log = "";
        void TakeFloat(float f) { log += "float:" + f.ToString("F1") + ";"; }
        void TakeInt(int i) { log += "int:" + i + ";"; }
        void TakeLong(long l) { log += "long:" + l + ";"; }
        void TakeString(string s) { log += "string:" + s + ";"; }
        void TakeBase(Base b) { log += "base:" + b.GetType().Name + ";"; }
        void NoParams() { log += "none;"; }
        void TwoParams(int a, int b) { log += "two;"; }
        void Boom() { throw new ArgumentException("receiver boom"); }
        IEnumerator Routine() { log += "routine;"; yield return null; }
        object EnumeratorAsObject() { log += "object;"; return new ArrayList().GetEnumerator(); }
    }
}

namespace KorvaTests.Data
{
    public class DataAsset : ScriptableObject
    {
    }

    public class PlainBehaviour : Behaviour
    {
    }
}

namespace KorvaTests
{
    public class NetworkedScript : MonoBehaviour
    {
        [RPC] void Fire() { }
        [RPC] void AcceptHit(int damage) { }
        void NotRemote() { }
    }
}
