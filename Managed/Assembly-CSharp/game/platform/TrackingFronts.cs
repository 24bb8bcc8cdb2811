using KorvaEngine;
using Names = ProtocolNames.AdEvent;

// The event recorder the requester and the screens report codes and values
// to. Nothing is recorded or sent in this system; the calls only have to
// exist for their callers.
public class EventRecorder : MonoBehaviour
{
    static EventRecorder instance;

    // The held recorder while it is a live engine object; else a new one,
    // made by plain construction (no game object).
    public static EventRecorder Instance()
    {
        if (instance == null)
            instance = new EventRecorder();
        return instance;
    }

    public void RecordCodeEvent(int code) { }

    public void RecordValueEvent(int kind, int amount) { }
}

// The event hook the screens call with their fixed event names; it builds
// and sends nothing. The event fields are set by screens and read by nobody.
public class RequestBuilder : MonoBehaviour
{
    static RequestBuilder instance;

    public string textA = Names.BuilderTextA;
    public string textB = Names.BuilderTextB;
    public string textC = Names.BuilderTextC;
    public string textD = Names.BuilderTextD;
    public string eventText;
    public int eventValueA;
    public int eventValueB;

    public static RequestBuilder Instance() { return SceneSingleton.Find(ref instance, ProtocolNames.Objects.RequestBuilder); }

    public void BuildSessionBody(string eventName) { }

    public void BuildStartEvent() { }

    public void RefreshPlayer() { }
}

// The app-tracking component: the build's tracking settings and an enabled
// flag. Tracking is not part of this system: text queries answer the empty
// text and the other calls do nothing.
public class TrackPlugins : MonoBehaviour
{
    // The plug-in interface's record and event id; not used by the game.
    public struct TrackItem
    {
        public string name;
        public double value;
        public int count;
        public double revenue;
        public string text1;
        public string text2;
        public string text3;
        public string text4;
        public string text5;
    }

    public struct EventID
    {
        public byte id;
    }

    public string settingA = Names.TrackSettingA;
    public string settingB = Names.TrackSettingB;
    public string settingC = Names.TrackSettingC;
    public bool enabledFlag = true;

    internal void StopTracking() { enabledFlag = false; }

    internal string GetTrackingText() { return ""; }

    internal void TrackEvent(TrackItem item) { }
}
