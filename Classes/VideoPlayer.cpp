/*
 * Plays one movie from a URL, into a view or as textures the caller fetches frame by frame.
 * Loading takes two deferred main-loop turns: the first probes the movie and prepares an item, the
 * second marks the item ready, after which the delegate is told and playback calls take effect.
 * Position comes from a clock driven by run-loop time, not from decoding. For textures a separate
 * decoder reads forward until it has caught up with that clock. The deferred turns check a shared
 * flag, so they do nothing to a destroyed player.
 */
#include "Classes/VideoPlayer.h"

#include <cmath>
#include <cstdio>

#include "Platform/Application/DisplayLink.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Views/PlatformView.h"

namespace
{
// Ticks per second for positions and frame times; two moments within the same 1/600 second compare
// as equal.
const int kTimescale = 600;

bool IsFileURL(const std::string& url)
{
    return url.find("://") == std::string::npos || url.compare(0, 7, "file://") == 0;
}

std::string FilePathOf(const std::string& url)
{
    return url.compare(0, 7, "file://") == 0 ? url.substr(7) : url;
}
} // namespace

MediaTime MediaTime::FromSeconds(double seconds, int32_t scale)
{
    MediaTime t;
    t.timescale = scale;
    // Rounds down to a whole tick. The small addend makes up for products that land just under
    // one: 0.29 at scale 100 comes out slightly below 29 and would otherwise become 28.
    t.value = (int64_t)std::floor(seconds * scale + 1e-9);
    t.flags = 1;
    return t;
}

bool operator<(const MediaTime& a, const MediaTime& b)
{
    // Comparing in seconds lets times of different scales meet: 2 at scale 1 equals 1200 at scale
    // 600.
    return a.Seconds() < b.Seconds();
}

bool operator==(const MediaTime& a, const MediaTime& b)
{
    return a.Seconds() == b.Seconds();
}

// The loaded asset: what its tracks say, read once from the file or stream.
struct VideoAsset
{
    std::string url;
    bool tracksLoaded = false;
    std::string loadError;
    bool playable = false;
    bool hasVideo = false;
    float naturalSize[2] = {0, 0};
    double duration = 0.0;
};

struct VideoPlayerItem
{
    std::shared_ptr<VideoAsset> asset;
    int status = 0; // 0 unknown, 1 ready to play, 2 failed
};

// The playback clock of a player: its time runs at its rate from the
// display refresh's clock; reaching the item's duration tells the observer
// once per play-through.
class VideoMediaPlayer
{
public:
    explicit VideoMediaPlayer(std::function<void()> reachedEnd)
        : m_ReachedEnd(std::move(reachedEnd)), m_Link([this] { CheckEnd(); })
    {
        m_Link.AddToMainRunLoop();
    }
    ~VideoMediaPlayer() { m_Link.Invalidate(); }

    std::shared_ptr<VideoPlayerItem> currentItem;
    PlatformView* view = nullptr;

    float rate() const { return m_Rate; }
    void play()
    {
        // Restarting the reference time here keeps the paused span out of the position. On a
        // running clock the call changes nothing.
        if (m_Rate == 0.0f)
        {
            m_Base = Seconds();
            m_Since = RunLoop::Main().Now();
            m_Rate = 1.0f;
        }
    }
    void pause()
    {
        // The position must be read before the rate drops to 0, because Seconds() then returns
        // just the base. With base 2 and 3 seconds run, 5 is kept.
        m_Base = Seconds();
        m_Rate = 0.0f;
    }
    void seek(double seconds)
    {
        m_Base = seconds;
        m_Since = RunLoop::Main().Now();
        // Seeking arms the end report again; the rate is untouched, so a running clock runs on
        // from the new position.
        m_EndSent = false;
    }
    void replaceCurrentItem(const std::shared_ptr<VideoPlayerItem>& item)
    {
        currentItem = item;
        seek(0.0);
    }
    double Seconds() const { return m_Base + (m_Rate != 0.0f ? (RunLoop::Main().Now() - m_Since) * m_Rate : 0.0); }

private:
    void CheckEnd()
    {
        // A duration of 0 or less never reaches an end.
        if (m_Rate == 0.0f || m_EndSent || !currentItem || currentItem->asset->duration <= 0.0)
            return;
        if (Seconds() >= currentItem->asset->duration)
        {
            // The state is settled before the observer is called, so a seek or play made from
            // inside the callback isn't overwritten afterwards.
            m_EndSent = true;
            m_Base = currentItem->asset->duration;
            m_Rate = 0.0f;
            if (m_ReachedEnd)
                m_ReachedEnd();
        }
    }

    std::function<void()> m_ReachedEnd;
    DisplayLink m_Link;
    float m_Rate = 0.0f;
    // The position at the moment m_Since; while the clock runs, the time elapsed since then is
    // added to it.
    double m_Base = 0.0;
    double m_Since = 0.0;
    bool m_EndSent = false;
};

VideoPlayer::VideoPlayer() : m_Alive(std::make_shared<bool>(true)) {}

VideoPlayer::~VideoPlayer()
{
    *m_Alive = false;
    unloadPlayer();
}

// The same test makes prepareReader refuse a stream, which can still play to a view.
bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    return IsFileURL(url);
}

float VideoPlayer::durationSeconds() const
{
    return _duration.IsValid() ? (float)_duration.Seconds() : 0.0f;
}

// True means only that the load was queued. A movie that can't be opened is reported on the later
// turn.
bool VideoPlayer::loadVideo(const std::string& url)
{
    if (url.empty())
        return false;
    std::shared_ptr<VideoAsset> asset = std::make_shared<VideoAsset>();
    asset->url = url;
    // The keys "tracks" and "playable" load off the caller's turn; the
    // result comes back on the main run loop.
    std::weak_ptr<bool> alive = m_Alive;
    RunLoop::Main().PerformOnNextTurn([this, alive, asset] {
        // This decoder serves just to read the size and duration; prepareReader opens another one
        // for the frames.
        MovieDecoder probe;
        std::string error;
        const std::string location = IsFileURL(asset->url) ? FilePathOf(asset->url) : asset->url;
        if (probe.Open(location, &error))
        {
            asset->tracksLoaded = true;
            asset->playable = true;
            asset->hasVideo = true;
            asset->naturalSize[0] = (float)probe.Width();
            asset->naturalSize[1] = (float)probe.Height();
            asset->duration = probe.Duration();
        }
        else
            asset->loadError = error;
        if (auto a = alive.lock())
            if (*a)
                prepareAsset(asset);
    });
    return true;
}

void VideoPlayer::prepareAsset(const std::shared_ptr<VideoAsset>& asset)
{
    if (!asset->loadError.empty())
    {
        reportError(asset->loadError, "prepareAsset");
        return;
    }
    if (!asset->playable)
    {
        reportError("Item cannot be played", "prepareAsset");
        return;
    }
    _playerItem = std::make_shared<VideoPlayerItem>();
    _playerItem->asset = asset;
    std::shared_ptr<VideoPlayerItem> item = _playerItem;
    if (!_player)
    {
        _player.reset(new VideoMediaPlayer([this] { playerItemDidReachEnd(); }));
        _player->currentItem = item;
        // The current-item observation reports its initial value at once.
        observeCurrentItem(true);
    }
    // A player created just above already holds this item and is merely set to 0. An existing
    // player gets the new item in place of its old one.
    if (_player->currentItem != item)
    {
        _player->replaceCurrentItem(item);
        observeCurrentItem(true);
    }
    else
        _player->seek(0.0);
    // The item's status turns ready on a later turn, as the platform's does.
    std::weak_ptr<bool> alive = m_Alive;
    RunLoop::Main().PerformOnNextTurn([this, alive, item] {
        // If another video was prepared or the player was unloaded in the meantime, _playerItem
        // differs and this late turn is dropped.
        if (!alive.lock() || !*alive.lock() || _playerItem != item)
            return;
        item->status = 1;
        observeItemStatus(1);
    });
}

// For a first video this runs before the status turn, so _assetReady is still false and
// observeItemStatus is what makes the player ready.
void VideoPlayer::observeCurrentItem(bool hasItem)
{
    if (!hasItem)
        return;
    _itemReady = true;
    if (_assetReady)
    {
        _playerReady = true;
        if (delegate)
            delegate->onPlayerReady();
    }
}

void VideoPlayer::observeItemStatus(int status)
{
    if (status == 2)
    {
        reportError("the item failed", "prepareAsset");
        return;
    }
    if (status != 1)
        return;
    const VideoAsset& asset = *_playerItem->asset;
    if (asset.hasVideo)
    {
        _videoSize[0] = asset.naturalSize[0];
        _videoSize[1] = asset.naturalSize[1];
    }
    _duration = MediaTime::FromSeconds(asset.duration, kTimescale);
    _assetReady = true;
    if (_itemReady)
    {
        // The flag is set before the delegate is called, so the delegate can start playback from
        // within onPlayerReady.
        _playerReady = true;
        if (delegate)
            delegate->onPlayerReady();
    }
}

bool VideoPlayer::playToView(PlatformView* view)
{
    return _play(view);
}

bool VideoPlayer::playToTexture()
{
    return _play(nullptr);
}

// A null view selects texture output, which needs a reader of its own.
bool VideoPlayer::_play(PlatformView* view)
{
    if (!_playerReady)
        return false;
    if (view)
        _player->view = view;
    else
        prepareReader();
    _curFrameTimestamp = _lastFrameTimestamp = MediaTime();
    _player->play();
    return true;
}

bool VideoPlayer::isPlaying() const
{
    // _playerReady implies that _player exists: it is set only after prepareAsset has created the
    // player, and unloadPlayer clears both.
    return _playerReady && _player->rate() != 0.0f;
}

void VideoPlayer::pause()
{
    if (_playerReady && _player->rate() != 0.0f)
        _player->pause();
}

void VideoPlayer::resume()
{
    if (_playerReady && _player->rate() == 0.0f)
        _player->play();
}

void VideoPlayer::rewind()
{
    seekToTimestamp(MediaTime::FromSeconds(0.0, 1));
}

void VideoPlayer::seekTo(float seconds)
{
    // Whole seconds: the target's time scale is 1.
    MediaTime t;
    // The cast drops the fraction: 7.9 seeks to 7.
    t.value = (int64_t)seconds;
    t.timescale = 1;
    t.flags = 1;
    seekToTimestamp(t);
}

void VideoPlayer::seekToTimestamp(MediaTime time)
{
    if (!_playerReady)
        return;
    _player->seek(time.Seconds());
    _curFrameTimestamp = _lastFrameTimestamp = time;
}

MediaTime VideoPlayer::currentTime() const
{
    return _player ? MediaTime::FromSeconds(_player->Seconds(), kTimescale) : MediaTime();
}

unsigned VideoPlayer::curFrameTexture()
{
    if (!_reader)
        return 0;
    const unsigned fallback = LastSampledVideoTexture(&_videoSampling);
    const MediaTime now = currentTime();
    // An unchanged clock, as during a pause, needs no decoding, so the last texture is returned
    // again.
    if (now == _curTime)
        return fallback;
    _curTime = now;
    // Reads until a frame lies later than the clock; the frames passed on the way are overwritten
    // and never sampled. With frames at ticks 0, 20, 40 and 60 and the clock at 45, reading stops
    // at 60. A call at 50 then reads nothing and returns the last texture.
    while (_reader && !(_curTime < _curFrameTimestamp))
    {
        _haveSample = _reader->ReadFrame(_cmSampleBuffer);
        // When no frame can be read, sampling is shut down and the caller gets 0.
        if (!_haveSample)
        {
            cleanupCVTextureCache();
            return 0;
        }
        _curFrameTimestamp = MediaTime::FromSeconds(_cmSampleBuffer.time, kTimescale);
    }
    if (_lastFrameTimestamp < _curFrameTimestamp)
    {
        _lastFrameTimestamp = _curFrameTimestamp;
        return SampleVideoBuffer(&_videoSampling, _cmSampleBuffer, (int)_videoSize[0], (int)_videoSize[1]);
    }
    return fallback;
}

bool VideoPlayer::setAudioVolume(float)
{
    // The pictures are this player's whole output; there is no audio mix
    // to apply a volume to, but a ready player accepts the request.
    return _playerReady;
}

void VideoPlayer::playerItemDidReachEnd()
{
    if (delegate)
        delegate->onPlayerDidFinishPlayingVideo();
}

void VideoPlayer::prepareReader()
{
    if (!_playerReady)
        return;
    cleanupAssetReader();
    const std::string& url = _playerItem->asset->url;
    if (!IsFileURL(url))
    {
        reportError("non-file url. no video to texture.", "prepareReader");
        return;
    }
    _reader.reset(new MovieDecoder);
    std::string error;
    if (!_reader->Open(FilePathOf(url), &error))
    {
        reportError(error, "prepareReader");
        _reader.reset();
        return;
    }
    _videoOut = true;
    // Sampling left from an earlier playback is shut down before it is set up again, keeping the
    // two calls paired.
    cleanupCVTextureCache();
    InitializeVideoSampling(&_videoSampling);
    _samplingReady = true;
}

void VideoPlayer::cleanupCVTextureCache()
{
    _haveSample = false;
    // The flag lets this run repeatedly, or before any sampling was set up.
    if (_samplingReady)
        UninitializeVideoSampling(&_videoSampling);
    _samplingReady = false;
}

void VideoPlayer::cleanupAssetReader()
{
    _reader.reset();
    _videoOut = false;
}

void VideoPlayer::cleanupPlayer()
{
    if (_player)
        _player->pause();
    _player.reset();
    _playerItem.reset();
}

// Returns the player to its unloaded state. Dropping the item also makes a pending status turn do
// nothing.
void VideoPlayer::unloadPlayer()
{
    cleanupCVTextureCache();
    cleanupAssetReader();
    cleanupPlayer();
    _videoSize[0] = _videoSize[1] = 0;
    _duration = _curTime = _curFrameTimestamp = _lastFrameTimestamp = MediaTime();
    _playerReady = _assetReady = _itemReady = false;
}

// Errors are only printed; the delegate isn't told.
void VideoPlayer::reportError(const std::string& text, const char* category)
{
    std::printf("[%s]Error: %s\n", category, text.c_str());
}
