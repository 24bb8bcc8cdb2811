using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using GameJson;
using KorvaEngine;

// A script that sends every request path of the protocol registry to the game
// server named by the deployment file (KORVA_DEPLOYMENT_FILE), built as the
// game's requester builds its addresses: server address, path, request
// number, query string. Every second path posts a form, the others are plain
// GETs. It prints each answer's result code and quits.
public class ProtocolPathProbe : MonoBehaviour
{
    void Start()
    {
        StartCoroutine(Run());
    }

    static string Setting(JsonData deployment, string key)
    {
        JsonData value = deployment.HasKey(key) ? deployment.Find(key) : null;
        return value != null ? value.ToText() : null;
    }

    IEnumerator Run()
    {
        string file = Environment.GetEnvironmentVariable("KORVA_DEPLOYMENT_FILE");
        string server = null;
        try
        {
            server = Setting(JsonText.Parse(File.ReadAllText(file)), ProtocolNames.Deployment.ServerAddress);
        }
        catch (Exception e)
        {
            Console.WriteLine("ProtocolPathProbe: the deployment file cannot be read: " + e.Message);
        }
        if (string.IsNullOrEmpty(server))
        {
            Console.WriteLine("ProtocolPathProbe: no server address");
            Application.Quit();
            yield break;
        }

        List<FieldInfo> paths = new List<FieldInfo>(
            typeof(ProtocolNames.Paths).GetFields(BindingFlags.Public | BindingFlags.Static));
        paths.Sort((a, b) => string.CompareOrdinal(a.Name, b.Name));
        Dictionary<string, string> headers = new Dictionary<string, string>();
        headers[ProtocolNames.Headers.Content] = ProtocolNames.HeaderValues.Content;
        int number = 2000, answered = 0;
        for (int i = 0; i < paths.Count; ++i)
        {
            string path = (string)paths[i].GetRawConstantValue();
            string address = server + path + ProtocolNames.Query.RequestNumberPrefix + (number++) +
                             ProtocolNames.Query.GamePart + "probe" + ProtocolNames.Query.LocalePart +
                             ProtocolNames.Locales.Default + ProtocolNames.Query.ChannelPart + "c0" +
                             ProtocolNames.Query.StampPart + WWW.EscapeURL("2026-12-17 10:00:00");
            byte[] body = null;
            if (i % 2 == 1)
            {
                MultipartForm form = new MultipartForm();
                form.AddField(ProtocolNames.Fields.Id, i);
                body = form.data;
            }
            WWW www = new WWW(address, body, headers);
            yield return www;
            if (!string.IsNullOrEmpty(www.error))
            {
                Console.WriteLine("ProtocolPathProbe: " + paths[i].Name + " failed: " + www.error);
                www.Dispose();
                continue;
            }
            JsonData answer = JsonText.Parse(www.text);
            string code = answer != null && answer.IsObject() ? Setting(answer, ProtocolNames.Members.Code) : null;
            Console.WriteLine("ProtocolPathProbe: " + paths[i].Name + " " + (body != null ? "POST" : "GET") +
                              " code " + (code ?? "(none)"));
            if (code != null)
                ++answered;
            www.Dispose();
        }
        Console.WriteLine("ProtocolPathProbe: " + answered + " answers of " + paths.Count + " paths");
        Application.Quit();
    }
}
