using System;
using System.Collections;
using KorvaEngine;

// A level script that puts the request test panel up and quits after the
// scripted taps have had time to reach the game server.
public class RequestPanelProbe : MonoBehaviour
{
    void Awake() { new GameObject("Request Test Panel").AddComponent<RequestTestPanel>(); }

    void Start() { StartCoroutine(Run()); }

    IEnumerator Run()
    {
        float started = Time.realtimeSinceStartup;
        while (Time.frameCount < 20 || Time.realtimeSinceStartup - started < 2f)
            yield return null;
        Console.WriteLine("RequestPanelProbe: done");
        Application.Quit();
    }
}
