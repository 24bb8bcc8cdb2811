using System;
using KorvaEngine;

// Reports the quality level the player started with and switches to the
// next lower one (without the expensive changes): a level that uses it shows
// that a script's level switch is kept for the next start.
public class QualitySwitcher : MonoBehaviour
{
    void Start()
    {
        int level = QualitySettings.GetQualityLevel();
        Console.WriteLine("QualitySwitcher started at level " + level + " " + QualitySettings.names[level]);
        QualitySettings.DecreaseLevel(false);
        level = QualitySettings.GetQualityLevel();
        Console.WriteLine("QualitySwitcher switched to level " + level + " " + QualitySettings.names[level]);
    }
}
