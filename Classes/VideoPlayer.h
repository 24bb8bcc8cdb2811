#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Classes/Korva/CMVideoSampling.h"
#include "Classes/Korva/MovieDecoder.h"

class DisplayLink;
class PlatformView;

// A media time: value / timescale seconds; bit 0 of flags marks it valid.
struct MediaTime
{
    int64_t value = 0;
    int32_t timescale = 1;
    uint32_t flags = 0;

    static MediaTime FromSeconds(double seconds, int32_t timescale);
    double Seconds() const { return timescale ? (double)value / timescale : 0.0; }
    bool IsValid() const { return (flags & 1) != 0; }
};
bool operator<(const MediaTime& a, const MediaTime& b);
bool operator==(const MediaTime& a, const MediaTime& b);

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() {}
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
};

class VideoMediaPlayer;
struct VideoAsset;
struct VideoPlayerItem;

// Plays a video file or stream into a view, or into a GL texture picture by
// picture for use as an engine texture (files only). Loading is
// asynchronous: its result comes back on a later run-loop turn, and the
// delegate hears when the player is ready and when the video ended. Main
// thread only.
class VideoPlayer
{
public:
    VideoPlayer();
    ~VideoPlayer();

    static bool CanPlayToTexture(const std::string& url);

    VideoPlayerDelegate* delegate = nullptr;

    bool loadVideo(const std::string& url);
    bool readyToPlay() const { return _playerReady; }
    void videoSize(float out[2]) const { out[0] = _videoSize[0]; out[1] = _videoSize[1]; }
    MediaTime duration() const { return _duration; }
    float durationSeconds() const;

    bool playToView(PlatformView* view);
    bool playToTexture();
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    void seekTo(float seconds);
    void seekToTimestamp(MediaTime time);
    // The GL texture of the picture for the player's current time.
    unsigned curFrameTexture();
    bool setAudioVolume(float volume);
    void unloadPlayer();

    // The player's current time (zero without a player).
    MediaTime currentTime() const;

private:
    bool _play(PlatformView* view);
    void prepareAsset(const std::shared_ptr<VideoAsset>& asset);
    void observeCurrentItem(bool hasItem);
    void observeItemStatus(int status);
    void playerItemDidReachEnd();
    void prepareReader();
    void cleanupCVTextureCache();
    void cleanupAssetReader();
    void cleanupPlayer();
    void reportError(const std::string& text, const char* category);

    std::shared_ptr<VideoPlayerItem> _playerItem;
    std::unique_ptr<VideoMediaPlayer> _player;
    std::unique_ptr<MovieDecoder> _reader;
    bool _videoOut = false;
    DecodedVideoFrame _cmSampleBuffer;
    bool _haveSample = false;
    CMVideoSampling _videoSampling;
    bool _samplingReady = false;
    MediaTime _duration, _curTime, _curFrameTimestamp, _lastFrameTimestamp;
    float _videoSize[2] = {0, 0};
    bool _playerReady = false;
    bool _assetReady = false;
    bool _itemReady = false;
    std::shared_ptr<bool> m_Alive;
};
