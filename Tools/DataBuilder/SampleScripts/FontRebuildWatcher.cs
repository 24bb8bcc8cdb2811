using System;
using KorvaEngine;

// Subscribes to the built-in font's rebuild callback and asks the font for
// a request that fits and then for one that makes it refill its texture: a
// level that uses it shows that a refill reaches a script exactly once.
public class FontRebuildWatcher : MonoBehaviour
{
    int m_Rebuilds;

    void Start()
    {
        Font font = Resources.GetBuiltinResource<Font>("Arial.ttf");
        if (font == null)
        {
            Console.WriteLine("FontRebuildWatcher found no built-in font");
            return;
        }
        font.textureRebuilt += OnRebuilt;
        font.RequestCharactersInTexture("ab");
        Console.WriteLine("FontRebuildWatcher rebuilds after a fitting request: " + m_Rebuilds);
        string many = "";
        for (char c = '!'; c <= '~'; ++c)
            many += c;
        font.RequestCharactersInTexture(many, 120);
        Console.WriteLine("FontRebuildWatcher rebuilds after a refill: " + m_Rebuilds);
        CharacterInfo info;
        bool has = font.GetCharacterInfo('A', out info, 120);
        Console.WriteLine("FontRebuildWatcher glyph A at 120: " + has + " index " + info.index + " size " + info.size +
                          " advance " + (info.width > 0));
        font.textureRebuilt -= OnRebuilt;
    }

    void OnRebuilt()
    {
        ++m_Rebuilds;
    }
}
