#pragma once

// The engine's audio interface: the player loop, the web download and the
// script behaviours reach the audio module only through it
// (GetAudioInterface; null while no audio module runs).
class IAudio
{
public:
    virtual ~IAudio() {}
    virtual void SetPause(bool paused) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void StopVideoTextures() = 0;
    virtual void UpdateVideoTextures() = 0;
    virtual void PauseVideoTextures() = 0;
    // A new clip bound to the download (null on failure); the audio type 0
    // takes the type from the URL.
    virtual class Object* CreateAudioClipFromDownload(void* download, bool threeD, bool stream, int audioType) = 0;
    // A 2D clip of the download's Ogg Vorbis bytes, decoded in memory
    // (null on failure).
    virtual class Object* CreateAudioClipFromMovieDownload(void* download) = 0;
    virtual bool IsFormatSupported(const char* urlOrFileName) = 0;
    virtual void AudioManagerPostLoad(int mode) = 0;
};
