using System;
using System.Collections.Generic;
using KorvaEngine;

// Opens the page at the address in the environment variable
// KORVA_WEB_VIEW_URL in a web view over the whole screen and prints every
// page message that reaches it, with its frame. The message "close" releases
// the view and the front.
public class WebViewProbe : MonoBehaviour
{
    public const string LinkScheme = "korva-probe:";

    WebViewFront m_Front;

    void Start()
    {
        string url = Environment.GetEnvironmentVariable("KORVA_WEB_VIEW_URL");
        if (string.IsNullOrEmpty(url))
        {
            Console.WriteLine("WebViewProbe: KORVA_WEB_VIEW_URL is not set");
            return;
        }
        m_Front = gameObject.AddComponent<WebViewFront>();
        // Before Init the front forwards nothing: the native side would refuse
        // a zero handle with an error line.
        m_Front.SetFrame(10.9f, -3.7f, 200.5f, 100.0f);
        m_Front.SetMargins(0, 0, 0, 0);
        m_Front.SetVisibility(true);
        m_Front.LoadURL(url);
        // A second Init gives the first view up: shown, it would otherwise
        // still take the page input once the second view is gone.
        m_Front.Init(gameObject.name, LinkScheme, gameObject.name);
        m_Front.SetVisibility(true);
        m_Front.Init(gameObject.name, LinkScheme, gameObject.name);
        m_Front.LoadURL(url);
        m_Front.SetMargins(0, 0, 0, 0);
        m_Front.SetVisibility(true);
        Console.WriteLine("WebViewProbe: page opened");
        // An absent message text goes on as no argument at all, which this
        // one-parameter handler cannot take: the engine logs that and calls
        // nothing.
        m_Front.HandleMessage(null);
    }

    void OnWebViewMessage(WebViewMessage message)
    {
        List<string> keys = new List<string>(message.Parameters.Keys);
        keys.Sort(StringComparer.Ordinal);
        string text = "";
        foreach (string key in keys)
            text += " " + key + "=" + message.Parameters[key];
        Console.WriteLine("WebViewProbe: message [" + message.Name + "]" + text + " in frame " + Time.frameCount);
        if (message.Name == "close")
        {
            // Left shown, so that only its release takes it off the screen.
            // Each native view is released once: a second DestroyView and the
            // front's own destruction release nothing more.
            m_Front.DestroyView();
            m_Front.DestroyView();
            Destroy(m_Front);
            Console.WriteLine("WebViewProbe: view closed");
        }
    }
}
