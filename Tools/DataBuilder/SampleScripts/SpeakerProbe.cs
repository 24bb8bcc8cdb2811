using KorvaEngine;

// Reports, once, what its object's audio source plays as scripts see it:
// whether it plays, its clip's frequency and samples, looping, the listener
// volume and the output rate; checks that a refused pitch leaves the pitch
// alone; and tunes an echo filter and a reverb zone it adds, reporting what
// their setters stored.
public class SpeakerProbe : MonoBehaviour
{
    void Start()
    {
        AudioSource source = audio;
        AudioClip clip = source.clip;
        source.pitch = float.NaN;
        Debug.Log("Speaker: playing " + source.isPlaying + ", clip " + clip.name + " " + clip.frequency + " Hz " +
                  clip.samples + " samples, loop " + source.loop + ", pitch " + source.pitch + ", listener volume " +
                  AudioListener.volume + ", output " + AudioSettings.outputSampleRate + " Hz");
        // A clip of samples made in script: read back as they were made.
        AudioClip made = AudioClip.Create("Made", 1000, 1, 22050, false, false, FillRamp);
        float[] back = new float[1000];
        made.GetData(back, 0);
        Debug.Log("Speaker made clip: " + made.name + " " + made.samples + " samples, " + back[0] + " " + back[10] +
                  " " + back[999]);
        AudioEchoFilter echo = (AudioEchoFilter)gameObject.AddComponent(typeof(AudioEchoFilter));
        echo.delay = 250.7f;
        echo.wetMix = 0.0f; // the echo adds nothing to the tone
        AudioChorusFilter chorus = (AudioChorusFilter)gameObject.AddComponent(typeof(AudioChorusFilter));
        chorus.feedback = 0.7f;
        chorus.enabled = false;
        AudioReverbZone zone = (AudioReverbZone)gameObject.AddComponent(typeof(AudioReverbZone));
        zone.room = 500;
        zone.reflectionsDelay = 0.05f;
        zone.enabled = false;
        Debug.Log("Speaker filters: echo delay " + echo.delay + ", chorus feedback " + chorus.feedback +
                  ", zone room " + zone.room + ", zone reflections delay " + zone.reflectionsDelay);
    }

    static int s_Next;

    // Successive samples 0, 0.001, 0.002, ... over however many blocks.
    static void FillRamp(float[] data)
    {
        for (int i = 0; i < data.Length; ++i)
            data[i] = 0.001f * s_Next++;
    }
}
