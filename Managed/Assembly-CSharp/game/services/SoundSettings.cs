using KorvaEngine;

// Plays the background music on one audio source and keeps the music and
// effect volumes in the player preferences, so they survive a restart.
public class SoundSettings : MonoBehaviour
{
    public const string MusicObjectName = "Music";
    public const float StartDelay = 0.1f;

    public AudioSource musicSource;

    static SoundSettings instance;
    static bool musicMuted;
    static float musicVolume;
    static float effectVolume;

    public static SoundSettings Instance() { return SceneSingleton.Find(ref instance, ProtocolNames.Objects.SoundSettings); }

    public void Attach()
    {
        if (musicSource != null)
            return;
        GameObject holder = new GameObject();
        holder.transform.parent = transform;
        musicSource = holder.AddComponent<AudioSource>();
        holder.name = MusicObjectName;
    }

    public void PlayMusic(AudioClip clip)
    {
        Attach();
        if (clip == null)
        {
            musicSource.Stop();
            return;
        }
        musicSource.clip = clip;
        musicSource.loop = true;
        musicSource.volume = GetMusicVolume();
        musicSource.PlayDelayed(StartDelay);
        if (musicMuted)
            musicSource.Pause();
    }

    // Plays the music at a resource path (through the asset loader: a
    // bundle's copy or the built-in one); a path that holds no sound is
    // logged and the music playing goes on.
    public void PlayMusicAt(string path)
    {
        AssetLoader.Instance().LoadAsync(path, asset => {
            AudioClip clip = asset as AudioClip;
            if (clip == null)
            {
                Debug.LogError(ProtocolNames.ContentResources.NoMusicLine + path);
                return;
            }
            PlayMusic(clip);
        });
    }

    // Plays the effect at a resource path once; a path that holds no sound
    // is logged.
    public static void PlayEffectAt(string path)
    {
        AssetLoader.Instance().LoadAsync(path, asset => {
            AudioClip clip = asset as AudioClip;
            if (clip == null)
            {
                Debug.LogError(ProtocolNames.ContentResources.NoSoundLine + path);
                return;
            }
            UIToolbox.PlayClip(clip, 1f, 1f);
        });
    }

    public void SetMusicMuted(bool muted)
    {
        musicMuted = muted;
        if (muted)
        {
            if (musicSource != null)
                musicSource.Stop();
        }
        else if (musicSource != null)
            PlayMusic(musicSource.clip);
    }

    internal static bool IsMusicMuted() { return musicMuted; }

    public static float GetMusicVolume()
    {
        musicVolume = PlayerPrefs.GetFloat(ProtocolNames.Prefs.MusicOn, 1f);
        return musicVolume;
    }

    public static float GetEffectVolume()
    {
        effectVolume = PlayerPrefs.GetFloat(ProtocolNames.Prefs.EffectsOn, 1f);
        return effectVolume;
    }

    public void SetMusicVolume(float volume)
    {
        if (volume == musicVolume)
            return;
        musicVolume = volume;
        PlayerPrefs.SetFloat(ProtocolNames.Prefs.MusicOn, volume);
        PlayerPrefs.Save();
        if (musicSource != null)
            musicSource.volume = volume;
    }

    public void SetEffectVolume(float volume)
    {
        if (volume == effectVolume)
            return;
        effectVolume = volume;
        UIToolbox.SetEffectsVolume(volume);
        PlayerPrefs.SetFloat(ProtocolNames.Prefs.EffectsOn, volume);
        PlayerPrefs.Save();
    }

    public void StopMusic()
    {
        if (musicSource != null)
            musicSource.Stop();
    }

    public void PauseMusic()
    {
        if (musicSource != null)
            musicSource.Pause();
    }

    public void ResumeMusic()
    {
        if (musicSource != null)
            musicSource.Play();
    }
}
