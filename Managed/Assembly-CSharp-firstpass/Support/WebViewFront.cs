using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using KorvaEngine;

// A page's message: a name, then parameters, as "name:key=value&key=value"
// (values URL-escaped).
public class WebViewMessage
{
    public const char NameSeparator = ':';
    public const char PairSeparator = '&';
    public const char KeySeparator = '=';

    public string Name;
    public Dictionary<string, string> Parameters = new Dictionary<string, string>();

    // A pair without the key separator throws: the message is not delivered.
    public WebViewMessage(string text)
    {
        string[] pieces = text.Split(NameSeparator);
        Name = pieces[0];
        if (pieces.Length < 2)
            return;
        foreach (string pair in pieces[1].Split(PairSeparator))
        {
            string[] keyAndValue = pair.Split(KeySeparator);
            if (keyAndValue.Length < 2)
                throw new FormatException("web view message parameter without '" + KeySeparator + "': '" + pair + "'");
            Parameters[keyAndValue[0]] = WWW.UnEscapeURL(keyAndValue[1]);
        }
    }
}

// The script side of one native web view: forwards frame, margins,
// visibility and address to the plug-in, and hands page messages to the
// target object.
public class WebViewFront : MonoBehaviour
{
    public const string HandlerMethod = "OnWebViewMessage";

    [DllImport("__Internal")]
    static extern IntPtr webViewPluginInit(string gameObjectName, string linkScheme);
    [DllImport("__Internal")]
    static extern void webViewPluginDestroy(IntPtr instance);
    [DllImport("__Internal")]
    static extern void webViewPluginLoadURL(IntPtr instance, string url);
    [DllImport("__Internal")]
    static extern void webViewPluginSetVisibility(IntPtr instance, int visibility);
    [DllImport("__Internal")]
    static extern void webViewPluginSetFrame(IntPtr instance, int x, int y, int width, int height);
    [DllImport("__Internal")]
    static extern void webViewPluginSetMargins(IntPtr instance, int left, int top, int right, int bottom);

    public const string RefusedMessage = "WebViewFront: a page message was refused: ";

    GameObject m_Target;
    IntPtr m_View;
    string m_Page;

    // A second Init releases the view the first made, so each native view is
    // released exactly once.
    public void Init(string objectName, string linkScheme, string targetObjectName)
    {
        if (m_View != IntPtr.Zero)
            DestroyView();
        m_View = webViewPluginInit(objectName, linkScheme);
        m_Page = null;
        m_Target = GameObject.Find(targetObjectName);
    }

    public void SetFrame(float x, float y, float width, float height)
    {
        if (m_View != IntPtr.Zero)
            webViewPluginSetFrame(m_View, (int)x, (int)y, (int)width, (int)height);
    }

    public void SetMargins(int left, int top, int right, int bottom)
    {
        if (m_View != IntPtr.Zero)
            webViewPluginSetMargins(m_View, left, top, right, bottom);
    }

    public void SetVisibility(bool visible)
    {
        if (m_View != IntPtr.Zero)
            webViewPluginSetVisibility(m_View, visible ? 1 : 0);
    }

    public void LoadURL(string address)
    {
        if (m_View == IntPtr.Zero)
            return;
        m_Page = address;
        webViewPluginLoadURL(m_View, address);
    }

    public void DestroyView()
    {
        webViewPluginDestroy(m_View);
        m_View = IntPtr.Zero;
        m_Page = null;
    }

    void OnDestroy()
    {
        if (m_View != IntPtr.Zero)
            DestroyView();
    }

    public bool PageOpen { get { return m_View != IntPtr.Zero && m_Page != null; } }

    // Messages count only while this front's view shows the page it loaded;
    // a malformed message, or one with no target object to go to, is refused
    // with a log line (its text, which the page chose, is not logged).
    public void HandleMessage(string text)
    {
        if (!PageOpen)
        {
            Debug.LogWarning(RefusedMessage + "no page is open in this web view");
            return;
        }
        WebViewMessage message = null;
        if (text != null)
        {
            try
            {
                message = new WebViewMessage(text);
            }
            catch (FormatException)
            {
                Debug.LogWarning(RefusedMessage + "a parameter has no '" + WebViewMessage.KeySeparator + "'");
                return;
            }
        }
        if (m_Target == null)
        {
            Debug.LogWarning(RefusedMessage + "no target object was found");
            return;
        }
        m_Target.SendMessage(HandlerMethod, message, SendMessageOptions.RequireReceiver);
    }
}
