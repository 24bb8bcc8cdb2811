using GameJson;
using KorvaEngine;

// The callback types of the game's asynchronous services. A service stores
// the callback it was given and calls it once, later, on the main thread;
// the caller's closure holds whatever the callback needs.

// A load ended: the loaded object, or null when nothing was found.
public delegate void AssetCallback(Object loaded);

// A screen opened: its root object, or null when the request was only queued.
public delegate void ScreenCallback(GameObject screen);

// A server answer of the main request form.
public delegate void ResponseCallback(Response answer);

// A server answer of the second request form.
public delegate void Response2Callback(Response2 answer);

// A finished download, whatever its outcome.
public delegate void DownloadCallback(WWW download);

// The parsed answer of a JSON request, or null.
public delegate void JsonCallback(JsonData answer);

// A later frame, a finished effect or a finished move.
public delegate void SimpleCallback();

// The index of the button that closed a dialog.
public delegate void ChoiceCallback(int choice);

// A toggled value.
public delegate void ToggleCallback(bool value);

// An action chosen on a card-action screen for its item (code 0 to 3).
public delegate void CardActionCallback(object item, int code);

// The outcome of a platform service call.
public delegate void PlatformAnswerCallback(PlatformResult result);

// A platform service call's result: code 0 on success, with the answer's
// JSON; -1 until it is set.
public class PlatformResult
{
    public string message = "";
    public JsonData data;
    public int code = -1;

    public bool IsSuccess() { return code == 0; }

    public bool IsUnset() { return code == -1; }

    public PlatformResult(int code, JsonData data)
    {
        this.code = code;
        this.data = data;
    }
}
