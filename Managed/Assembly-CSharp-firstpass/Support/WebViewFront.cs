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

    GameObject m_Target;
    IntPtr m_View;

    // A second Init releases the view the first made, so each native view is
    // released exactly once.
    public void Init(string objectName, string linkScheme, string targetObjectName)
    {
        if (m_View != IntPtr.Zero)
            DestroyView();
        m_View = webViewPluginInit(objectName, linkScheme);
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
        if (m_View != IntPtr.Zero)
            webViewPluginLoadURL(m_View, address);
    }

    public void DestroyView()
    {
        webViewPluginDestroy(m_View);
        m_View = IntPtr.Zero;
    }

    void OnDestroy()
    {
        if (m_View != IntPtr.Zero)
            DestroyView();
    }

    // Without a target object (none of that name existed at Init) the
    // message is logged and dropped.
    public void HandleMessage(string text)
    {
        WebViewMessage message = text == null ? null : new WebViewMessage(text);
        if (m_Target == null)
        {
            Debug.LogWarning("WebViewFront: no target object for the page message " + (text ?? "(none)"));
            return;
        }
        m_Target.SendMessage(HandlerMethod, message, SendMessageOptions.RequireReceiver);
    }
}
