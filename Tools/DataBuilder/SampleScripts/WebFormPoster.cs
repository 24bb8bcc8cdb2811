using System;
using System.Collections;
using KorvaEngine;

// A script that posts a multipart form to the address in the environment
// variable KORVA_WEB_FORM_URL, waits for the answer in a coroutine, prints the
// answer's text decoded with the charset the server announced, and quits.
public class WebFormPoster : MonoBehaviour
{
    void Start()
    {
        StartCoroutine(Post());
    }

    IEnumerator Post()
    {
        string url = Environment.GetEnvironmentVariable("KORVA_WEB_FORM_URL");
        if (string.IsNullOrEmpty(url))
        {
            Console.WriteLine("WebFormPoster: KORVA_WEB_FORM_URL is not set");
            yield break;
        }
        MultipartForm form = new MultipartForm();
        form.AddField("player", "Ilse");
        form.AddBinaryData("save", new byte[] {1, 2, 3}, "save.bin");
        WWW www = new WWW(url, form);
        Console.WriteLine("WebFormPoster: posted at frame " + Time.frameCount);
        yield return www;
        if (www.error != null)
            Console.WriteLine("WebFormPoster error: " + www.error);
        else
            Console.WriteLine("WebFormPoster answer: " + www.text + " (" + www.responseHeaders["CONTENT-TYPE"] + ")");
        www.Dispose();
        Application.Quit();
    }
}
