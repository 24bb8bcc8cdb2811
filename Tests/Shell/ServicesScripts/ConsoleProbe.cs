using System;
using System.Collections;
using KorvaEngine;

// A level script for the debug console: lines logged before any console
// exists are lost, lines logged while it has no label wait and appear in
// order at its start, and typed commands echo, refuse bad levels and clear
// (also the lines the label has not shown yet). Lines logged in a frame are
// on the shown label by the next.
public class ConsoleProbe : MonoBehaviour
{
    DebugConsole m_Console;
    UITextEntry m_Entry;

    // The label's text with the lines held until the frame's end set now.
    string Shown()
    {
        m_Console.Flush();
        return m_Console.label.Text.Replace("\n", "|");
    }

    void Awake()
    {
        DebugConsole.Log("before any console");
        GameObject holder = new GameObject("Console");
        m_Console = holder.AddComponent<DebugConsole>();
        DebugConsole.Log("waiting one");
        DebugConsole.LogTimed("waiting two");
        m_Console.label = new GameObject("Console Label").AddComponent<UITextWidget>();
        GameObject entry = new GameObject("Console Entry");
        new GameObject("Entry Label").transform.parent = entry.transform;
        entry.transform.GetChild(0).gameObject.AddComponent<UITextWidget>();
        m_Entry = entry.AddComponent<UITextEntry>();
        m_Console.input = m_Entry;
    }

    void Start() { StartCoroutine(Run()); }

    void Type(string text)
    {
        m_Entry.SetText(text);
        m_Console.RunCommand();
    }

    IEnumerator Run()
    {
        yield return null;
        UITextWidget label = m_Console.label;
        Console.WriteLine("ConsoleProbe: named " + m_Console.gameObject.name + " found " + (DebugConsole.Instance() == m_Console));
        string shown = label.Text;
        Console.WriteLine("ConsoleProbe: lost " + !shown.Contains("before any console") + " order " +
                          (shown.IndexOf("waiting one") >= 0 && shown.IndexOf("waiting one") < shown.IndexOf("waiting two")) +
                          " timed colour " + shown.Contains(DebugConsole.ColourA));
        DebugConsole.Log("held before clear");
        Type("clear");
        Console.WriteLine("ConsoleProbe: after clear " + Shown().Substring(8) + " entry '" + m_Entry.GetText() + "'");
        Type("clear");
        Type("level");
        Type("level -1");
        Type(DebugConsole.LevelCommand + " " + Application.levelCount);
        Type("bogus word");
        Console.WriteLine("ConsoleProbe: lines " + Shown().Replace(DebugConsole.ColourEnd, "").Replace(DebugConsole.EchoPrefix, "> ")
                                                     .Replace(DebugConsole.ErrorPrefix, "! "));
        m_Entry.SetText("   ");
        m_Console.RunCommand();
        Console.WriteLine("ConsoleProbe: blanks keep '" + m_Entry.GetText() + "'");
        for (int i = 0; i < 150; ++i)
            DebugConsole.Log("line " + i);
        yield return null;
        string[] lines = label.Text.Split(new char[] { '\n' }, StringSplitOptions.RemoveEmptyEntries);
        Console.WriteLine("ConsoleProbe: kept " + lines.Length + " first " + lines[0].Substring(10) + " last " + lines[lines.Length - 1].Substring(10));
        Application.Quit();
    }
}
