using KorvaEngine;

// Reports, once, what its object's audio source plays as scripts see it:
// whether it plays, its clip's frequency and samples, looping, and the
// listener volume; then checks that a refused pitch leaves the pitch alone.
public class SpeakerProbe : MonoBehaviour
{
    void Start()
    {
        AudioSource source = audio;
        AudioClip clip = source.clip;
        source.pitch = float.NaN;
        Debug.Log("Speaker: playing " + source.isPlaying + ", clip " + clip.name + " " + clip.frequency + " Hz " +
                  clip.samples + " samples, loop " + source.loop + ", pitch " + source.pitch + ", listener volume " +
                  AudioListener.volume);
    }
}
