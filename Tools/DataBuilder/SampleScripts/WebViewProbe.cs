using System;
using System.Collections.Generic;
using KorvaEngine;

// Opens the page at the address in the environment variable
// KORVA_WEB_VIEW_URL in a web view over the whole screen and prints every
// page message that reaches it, with its frame.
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
        // Before Init the front forwards nothing.
        m_Front.SetVisibility(true);
        m_Front.Init(gameObject.name, LinkScheme, gameObject.name);
        m_Front.LoadURL(url);
        m_Front.SetMargins(0, 0, 0, 0);
        m_Front.SetVisibility(true);
        Console.WriteLine("WebViewProbe: page opened");
    }

    void OnWebViewMessage(WebViewMessage message)
    {
        if (message == null)
        {
            Console.WriteLine("WebViewProbe: empty message in frame " + Time.frameCount);
            return;
        }
        List<string> keys = new List<string>(message.Parameters.Keys);
        keys.Sort(StringComparer.Ordinal);
        string text = "";
        foreach (string key in keys)
            text += " " + key + "=" + message.Parameters[key];
        Console.WriteLine("WebViewProbe: message [" + message.Name + "]" + text + " in frame " + Time.frameCount);
        if (message.Name == "close")
        {
            m_Front.DestroyView();
            Console.WriteLine("WebViewProbe: view closed");
        }
    }
}
