/*
 * Plays one full-screen movie at a time over the paused player. A request is resolved to a
 * location and handed to a heap-allocated context, which pauses the player and builds the view
 * controller on the next run-loop turn. The controller's display link then drives decoding,
 * texture upload, drawing and presenting. A natural end, a failed open, a touch and an outside
 * stop all meet in finish(), which takes the views down, resumes the player and queues the
 * deletion of controller and context, since either may still be on the call stack. The request and
 * playback records are file-level state and outlive the context.
 */
#include "Classes/MoviePlayer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "Classes/DeviceQueries.h"
#include "Classes/Korva/CMVideoSampling.h"
#include "Classes/Korva/DisplayManager.h"
#include "Classes/Korva/GLESHelpers.h"
#include "Classes/Korva/MovieDecoder.h"
#include "Classes/KorvaAppController.h"
#include "Classes/PlayerStartup.h"
#include "Classes/UI/Keyboard.h"
#include "Platform/Application/Application.h"
#include "Platform/Application/DisplayLink.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/InfoPlist.h"
#include "Platform/Input/PlatformTouch.h"
#include "Platform/Views/PlatformView.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/Startup/PlayerInitialization.h"
#include "Runtime/Player/Streams/UrlParts.h"

namespace
{
// The pause the player takes while a movie runs (the same as on resign-active).
const int kMoviePause = 2;

MovieRequest s_Last;
int s_Played = 0;
// Reset for each accepted request and counted up by the player while it runs.
MoviePlaybackReport s_LastPlayback;

// Compares whole components, so "a/../b" is caught while "a..b/c" passes.
bool LeavesFolder(const std::string& path)
{
    size_t start = 0;
    // The equality admits the empty component after a trailing slash. Once the last component is
    // done, start is size + 1 and the loop ends before compare() could throw for a position past
    // the end.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Draws decoded pictures over the bound framebuffer.
class MoviePictureRenderer
{
public:
    ~MoviePictureRenderer()
    {
        // Sampling is set up by the first Upload(), so a movie that showed no picture has nothing
        // to tear down here.
        if (m_Sampling)
            UninitializeVideoSampling(&m_Samples);
        if (m_Program)
            GLESCHK(glDeleteProgram(m_Program));
    }

    void Upload(const DecodedVideoFrame& frame)
    {
        if (!m_Sampling)
        {
            InitializeVideoSampling(&m_Samples);
            m_Sampling = true;
        }
        // The texture comes from the sampling state; this class keeps the name for drawing and
        // deletes just its own program.
        m_Texture = SampleVideoBuffer(&m_Samples, frame, frame.width, frame.height);
        m_Width = frame.width;
        m_Height = frame.height;
    }

    void Draw(const float background[4], int scalingMode, int targetW, int targetH)
    {
        GLESCHK(glViewport(0, 0, targetW, targetH));
        // glClear() obeys the scissor test but not the viewport. With scissoring off, the
        // background covers the whole target, including the bars that an aspect-fit picture leaves
        // free.
        GLESCHK(glDisable(GL_SCISSOR_TEST));
        GLESCHK(glClearColor(background[0], background[1], background[2], background[3]));
        GLESCHK(glClear(GL_COLOR_BUFFER_BIT));
        // Before the first picture, or when the shaders failed, the cleared background is the
        // whole result.
        if (!m_Texture || !Program())
            return;
        int view[4];
        MovieViewport(scalingMode, m_Width, m_Height, targetW, targetH, view);
        GLESCHK(glViewport(view[0], view[1], view[2], view[3]));
        GLESCHK(glDisable(GL_DEPTH_TEST));
        GLESCHK(glDisable(GL_BLEND));
        GLESCHK(glDisable(GL_CULL_FACE));
        GLESCHK(glUseProgram(m_Program));
        GLESCHK(glActiveTexture(GL_TEXTURE0));
        GLESCHK(glBindTexture(GL_TEXTURE_2D, m_Texture));
        GLESCHK(glUniform1i(glGetUniformLocation(m_Program, "picture"), 0));
        // With no buffer bound, the attribute pointers below are read as client memory addresses;
        // a buffer left bound would turn them into offsets.
        GLESCHK(glBindBuffer(GL_ARRAY_BUFFER, 0));
        // The picture's first row is its top: texture row 0 goes to the top.
        static const float kQuad[] = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0};
        GLESCHK(glEnableVertexAttribArray(0));
        GLESCHK(glEnableVertexAttribArray(1));
        // Each vertex is x, y, u, v: four floats, hence the stride of 16 bytes, with the texture
        // coordinates starting two floats in.
        GLESCHK(glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, kQuad));
        GLESCHK(glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, kQuad + 2));
        GLESCHK(glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));
        GLESCHK(glDisableVertexAttribArray(0));
        GLESCHK(glDisableVertexAttribArray(1));
        GLESCHK(glBindTexture(GL_TEXTURE_2D, 0));
        GLESCHK(glUseProgram(0));
    }

private:
    static GLuint Compile(GLenum type, const char* source)
    {
        GLuint shader = glCreateShader(type);
        GLESCHK(glShaderSource(shader, 1, &source, nullptr));
        GLESCHK(glCompileShader(shader));
        GLint ok = 0;
        GLESCHK(glGetShaderiv(shader, GL_COMPILE_STATUS, &ok));
        if (!ok)
        {
            ErrorString("The movie picture shader does not compile");
            GLESCHK(glDeleteShader(shader));
            return 0;
        }
        return shader;
    }

    // Builds the program on first use. A failure is remembered, so broken shaders are not compiled
    // again, and reported again, at each display refresh.
    bool Program()
    {
        if (m_Program || m_ProgramFailed)
            return m_Program != 0;
        const GLuint vs = Compile(GL_VERTEX_SHADER, "attribute vec2 position; attribute vec2 uv; varying vec2 v;\n"
                                                    "void main() { v = uv; gl_Position = vec4(position, 0.0, 1.0); }\n");
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, "precision mediump float; varying vec2 v; uniform sampler2D picture;\n"
                                                      "void main() { gl_FragColor = texture2D(picture, v); }\n");
        if (vs && fs)
        {
            m_Program = glCreateProgram();
            GLESCHK(glAttachShader(m_Program, vs));
            GLESCHK(glAttachShader(m_Program, fs));
            // Attribute locations take effect at link time, so they are bound before it. Draw()
            // relies on 0 for the position and 1 for the texture coordinates.
            GLESCHK(glBindAttribLocation(m_Program, 0, "position"));
            GLESCHK(glBindAttribLocation(m_Program, 1, "uv"));
            GLESCHK(glLinkProgram(m_Program));
            GLint linked = 0;
            GLESCHK(glGetProgramiv(m_Program, GL_LINK_STATUS, &linked));
            if (!linked)
            {
                GLESCHK(glDeleteProgram(m_Program));
                m_Program = 0;
            }
        }
        // An attached shader lives on until its program is deleted, so dropping both names here is
        // right after success too. When just one of them compiled, this frees it.
        if (vs)
            GLESCHK(glDeleteShader(vs));
        if (fs)
            GLESCHK(glDeleteShader(fs));
        m_ProgramFailed = m_Program == 0;
        return m_Program != 0;
    }

    CMVideoSampling m_Samples;
    bool m_Sampling = false;
    GLuint m_Texture = 0;
    GLuint m_Program = 0;
    bool m_ProgramFailed = false;
    int m_Width = 0, m_Height = 0;
};

// The movie player of the presented controller: it decodes the movie, keeps
// the next picture ready and shows each picture once its time has come on
// the display refresh. Its end (the last picture shown, or a movie that
// cannot be opened) is posted to the observer on the next run-loop turn, as
// the platform's finish notification is.
class MoviePlaybackPlayer
{
public:
    explicit MoviePlaybackPlayer(const std::string& location) : m_Location(location) {}

    float background[4] = {0, 0, 0, 1};
    int controlStyle = 0;
    int scalingMode = 1;
    std::function<void()> onFinished;

    // Opens the movie, starts its clock and decodes one picture ahead. A failed open takes the
    // same posted ending as a movie that ran out, so the caller needs no separate error path.
    void Play()
    {
        std::string error;
        if (!m_Decoder.Open(m_Location, &error))
        {
            ErrorString("Movie " + RedactUrlCredentials(m_Location) + " cannot be played: " + error);
            PostFinished();
            return;
        }
        m_Start = RunLoop::Main().Now();
        m_HavePending = m_Decoder.ReadFrame(m_Pending);
        if (m_HavePending)
            ++s_LastPlayback.framesDecoded;
        m_Playing = true;
    }

    void Pause() { m_Playing = false; }
    void Stop()
    {
        m_Playing = false;
        m_Decoder.Close();
        m_HavePending = false;
    }

    // One display refresh: the movie's input, then the picture that is due.
    void OnDisplayRefresh()
    {
        // The player's own frame is paused; the movie's views take the
        // input that arrives meanwhile.
        DeliverPlatformInput();
        // Tested after the input, so a Stop() made while input is handled keeps this refresh from
        // drawing.
        if (!m_Playing)
            return;
        const double elapsed = RunLoop::Main().Now() - m_Start;
        bool show = false;
        // Catches up by dropping late pictures. With pictures at 0.04, 0.08 and 0.12 s and 0.09 s
        // elapsed, the first two are taken, 0.08 is shown and 0.12 stays pending; framesShown
        // grows by one, not two. The small margin absorbs rounding in the time difference.
        while (m_HavePending && m_Pending.time <= elapsed + 1e-6)
        {
            // The swap leaves the previously shown picture in m_Pending, where ReadFrame() puts
            // the next one.
            std::swap(m_Shown, m_Pending);
            show = true;
            m_HavePending = m_Decoder.ReadFrame(m_Pending);
            if (m_HavePending)
                ++s_LastPlayback.framesDecoded;
        }
        if (show)
        {
            ++s_LastPlayback.framesShown;
            m_Renderer.Upload(m_Shown);
        }
        // Runs on refreshes without a new picture too, drawing the last one again.
        Present();
        // Nothing is left to wait for. Clearing m_Playing makes later refreshes return early, so
        // the end is posted once. A movie that opened but gave no picture ends here on its first
        // refresh.
        if (!m_HavePending)
        {
            m_Playing = false;
            PostFinished();
        }
    }

private:
    void Present()
    {
        DisplayConnection* display = DisplayManager::Instance().MainDisplay();
        if (!display)
            return;
        const KorvaRenderingSurface& surface = display->surface;
        // A target size of zero falls back to the system size of the surface.
        const int w = (int)(surface.targetW ? surface.targetW : surface.systemW);
        const int h = (int)(surface.targetH ? surface.targetH : surface.systemH);
        BindMainDisplayRenderFramebuffer();
        m_Renderer.Draw(background, scalingMode, w, h);
        // The picture was drawn behind the graphics device's back: its
        // cached GL state no longer holds.
        if (GfxDevice* device = GetGfxDevicePtr())
            device->InvalidateState();
        PresentMainDisplay();
    }

    void PostFinished()
    {
        // The queued copy still runs if finish() clears onFinished in the meantime;
        // moviePlayBackDidFinish() then sees m_Finished and returns.
        std::function<void()> finished = onFinished;
        if (finished)
            RunLoop::Main().PerformOnNextTurn(finished);
    }

    std::string m_Location;
    MovieDecoder m_Decoder;
    DecodedVideoFrame m_Pending, m_Shown;
    // True while m_Pending holds a decoded picture that has not been shown.
    bool m_HavePending = false;
    bool m_Playing = false;
    // Run-loop time at which Play() began; picture times are compared with the time elapsed since
    // then.
    double m_Start = 0.0;
    MoviePictureRenderer m_Renderer;
};

// The presented movie view controller: its view covers the window and a
// display link drives its player.
class MovieViewController
{
public:
    // The link's callback captures this, so the controller has to stay at one address and
    // Dismiss() has to invalidate the link before the controller is deleted.
    explicit MovieViewController(const std::string& location)
        : moviePlayer(location), m_View(PlatformRect()), m_Link([this] { moviePlayer.OnDisplayRefresh(); })
    {
    }

    MoviePlaybackPlayer moviePlayer;

    // Without a window the movie still plays, since drawing goes to the main display and not
    // through this view.
    void Present()
    {
        if (PlatformWindow* window = AppMainWindow())
        {
            m_View.SetFrame(window->frame);
            window->content.AddSubview(&m_View);
        }
        m_Link.AddToMainRunLoop();
        moviePlayer.Play();
    }

    // The view disappears: the player resumes.
    void Dismiss()
    {
        m_Link.Invalidate();
        m_View.RemoveFromSuperview();
        SetPlayerPause(0);
    }

private:
    PlatformView m_View;
    DisplayLink m_Link;
};

// Declared ahead because the cancel view calls back into the context that owns it.
class MoviePlayerContext;

// The transparent view over the window that ends the movie on a touch.
class CancelMovieView : public PlatformView
{
public:
    CancelMovieView(const PlatformRect& frame, MoviePlayerContext* context)
        : PlatformView(frame), moviePlayerContext(context)
    {
    }
    void TouchesEnded();
    // Not owned: the context holds this view in auxView and destroys it in finish().
    MoviePlayerContext* moviePlayerContext;
};

// Owns one movie from request to end. It must be created with new, because finish() queues its
// deletion; a pointer to it must not be kept beyond the current run-loop turn once the movie has
// finished.
class MoviePlayerContext
{
public:
    static bool isPlaying() { return s_IsPlaying; }
    static MoviePlayerContext* currentPlayingContext() { return s_Current; }

    ~MoviePlayerContext()
    {
        if (movieController)
            finish();
    }

    void initAndPlay(const std::string& url, const float colour[4], int controlMode, int scaling, bool cancel)
    {
        // Set at the request, not when the movie appears, so a second request in the same turn is
        // refused and StopCurrentMovie() can already find this one.
        s_IsPlaying = true;
        s_Current = this;
        SetPlayerPause(kMoviePause);
        movieController.reset();
        auxView.reset();
        for (int i = 0; i < 4; ++i)
            backgroundColor[i] = colour[i];
        movieControlMode = controlMode;
        scalingMode = scaling;
        cancelOnTouch = cancel;
        // Capturing this holds even when the movie is stopped first: finish() queues the deletion
        // behind this start, which then finds m_Finished set and returns.
        RunLoop::Main().PerformOnNextTurn([this, url] { actuallyStartTheMovie(url); });
    }

    void actuallyStartTheMovie(const std::string& url)
    {
        // A movie stopped before it started is not started any more.
        if (s_Current != this || m_Finished)
            return;
        movieController.reset(new MovieViewController(url));
        MoviePlaybackPlayer& player = movieController->moviePlayer;
        std::copy(backgroundColor, backgroundColor + 4, player.background);
        player.controlStyle = 1;
        player.controlStyle = movieControlMode;
        player.scalingMode = scalingMode;
        // Has to be in place before Present(), because Play() posts the callback straight away
        // when the movie cannot be opened.
        player.onFinished = [this] { moviePlayBackDidFinish(); };
        movieController->Present();
        if (cancelOnTouch && !m_Finished)
        {
            PlatformWindow* window = AppMainWindow();
            // auxView stays null when touches do not cancel, and DeliverTouchToMovie() tests for
            // that.
            auxView.reset(new CancelMovieView(window ? window->frame : PlatformRect(), this));
            if (window)
                window->content.AddSubview(auxView.get());
        }
    }

    void moviePlayBackDidFinish()
    {
        // A stop may have come between the posting of this notification and its run.
        if (m_Finished)
            return;
        finish();
        SharedApplicationState().statusBarHidden = InfoPlist::Main().GetBool("UIStatusBarHidden", false);
    }

    void stop()
    {
        // Set ahead of finish(), which prints the playback report.
        s_LastPlayback.cancelled = true;
        finish();
    }

    // The common ending. It detaches the context from the statics, removes the cancel view, stops
    // and dismisses the controller, and queues the deletions. It works with or without a
    // controller, as a stop can arrive before the movie was presented.
    void finish()
    {
        // From here on, touches and stop requests no longer reach this context.
        if (s_Current == this)
            s_Current = nullptr;
        if (auxView)
        {
            auxView->RemoveFromSuperview();
            auxView.reset();
        }
        if (movieController)
        {
            movieController->moviePlayer.Pause();
            movieController->moviePlayer.Stop();
            movieController->moviePlayer.onFinished = nullptr;
            movieController->Dismiss();
            // The controller is released once the current call has returned.
            MovieViewController* released = movieController.release();
            RunLoop::Main().PerformOnNextTurn([released] { delete released; });
        }
        else if (!m_Finished)
        {
            // Stopped before its controller appeared: nothing else would
            // resume the player.
            SetPlayerPause(0);
        }
        // Set after the branch above has read it, since there it tells a first stop from one that
        // already resumed the player.
        m_Finished = true;
        s_IsPlaying = false;
        ConsolePrint("Movie finished: %d frames decoded, %d shown%s\n", s_LastPlayback.framesDecoded,
                     s_LastPlayback.framesShown, s_LastPlayback.cancelled ? " (cancelled)" : "");
        // Queued after the controller's deletion, so the controller, whose player was given a
        // callback into this context, is put in line first.
        ReleaseLater();
    }

    std::unique_ptr<MovieViewController> movieController;
    std::unique_ptr<CancelMovieView> auxView;
    int movieControlMode = 0;
    float backgroundColor[4] = {0, 0, 0, 1};
    int scalingMode = 1;
    bool cancelOnTouch = false;

private:
    void ReleaseLater()
    {
        MoviePlayerContext* self = this;
        RunLoop::Main().PerformOnNextTurn([self] { delete self; });
    }

    bool m_Finished = false;
    static bool s_IsPlaying;
    static MoviePlayerContext* s_Current;
};

bool MoviePlayerContext::s_IsPlaying = false;
MoviePlayerContext* MoviePlayerContext::s_Current = nullptr;

void CancelMovieView::TouchesEnded()
{
    RemoveFromSuperview();
    // Must stay the last statement: stop() leads to auxView.reset(), which destroys this view
    // while the method is still running.
    moviePlayerContext->stop();
}
} // namespace

// Modes 2 and 3 share style 0; they differ in MovieCancelsOnTouch(), which is true for 2 alone.
int MovieControlStyleForMode(int controlMode)
{
    switch (controlMode)
    {
    case 0:
        return 2;
    case 1:
        return 1;
    default:
        return 0;
    }
}

bool MovieCancelsOnTouch(int controlMode)
{
    return controlMode == 2;
}

// A 1920 x 1080 movie on a 1024 x 768 screen has the scales 0.533 and 0.711. Aspect fit takes the
// smaller and gives 1024 x 576 at (0, 96). Aspect fill takes the larger and gives 1365 x 768 at
// (-170, 0), so the sides fall off the screen. Mode 0 and unknown modes keep the movie's own size,
// centred.
void MovieViewport(int scalingMode, int videoW, int videoH, int screenW, int screenH, int out[4])
{
    double w = videoW, h = videoH;
    // Keeps the divisions below from meeting a zero size.
    if (videoW > 0 && videoH > 0)
    {
        const double sx = (double)screenW / videoW, sy = (double)screenH / videoH;
        switch (scalingMode)
        {
        case 1:
            w *= std::min(sx, sy);
            h *= std::min(sx, sy);
            break;
        case 2:
            w *= std::max(sx, sy);
            h *= std::max(sx, sy);
            break;
        case 3:
            w = screenW;
            h = screenH;
            break;
        default:
            break;
        }
    }
    // Adding a half rounds to the nearest pixel where the cast alone would cut off.
    out[2] = (int)(w + 0.5);
    out[3] = (int)(h + 0.5);
    out[0] = (screenW - out[2]) / 2;
    out[1] = (screenH - out[3]) / 2;
}

// "/Data/intro.mp4" becomes the bundle path plus that text, while "intro.mp4" lands under
// "/Data/Raw/". The address test comes first, so ".." inside an address is not examined.
std::string ResolveMoviePath(const std::string& path)
{
    if (path.find("://") != std::string::npos)
        return IsStreamAddress(path) ? path : std::string();
    if (LeavesFolder(path))
        return std::string();
    const std::string& bundle = GetAppBundlePath();
    if (!path.empty() && path[0] == '/')
        return bundle + path;
    return bundle + "/Data/Raw/" + path;
}

bool PlayFullScreenMovie(const char* path, const unsigned char background[4], int controlMode, int scalingMode)
{
    const std::string requested = path ? path : "";
    // A null path counts as empty. Both refusals leave the record of the last movie untouched, as
    // does a location that cannot be resolved.
    if (MoviePlayerContext::isPlaying() || requested.empty())
        return false;
    const std::string location = ResolveMoviePath(requested);
    if (location.empty())
    {
        ErrorString("Movie path '" + RedactUrlCredentials(requested) +
                    "' is refused: only files inside the bundle's folders and http or https addresses are played.");
        return false;
    }
    s_Last.location = location;
    for (int i = 0; i < 4; ++i)
        s_Last.background[i] = background[i];
    s_Last.controlMode = controlMode;
    s_Last.scalingMode = scalingMode;
    ++s_Played;
    s_LastPlayback = MoviePlaybackReport();

    float colour[4];
    // Bytes become the 0 to 1 range that glClearColor() takes: 255 gives 1.0 and 51 gives 0.2.
    for (int i = 0; i < 4; ++i)
        colour[i] = background[i] / 255.0f;
    DismissKeyboard();
    // A stream address may carry a user name and password: they are never printed.
    ConsolePrint("Playing full-screen movie %s\n", RedactUrlCredentials(location).c_str());
    // No owner is kept here; the context deletes itself after finish().
    MoviePlayerContext* context = new MoviePlayerContext;
    context->initAndPlay(location, colour, MovieControlStyleForMode(controlMode), scalingMode,
                         MovieCancelsOnTouch(controlMode));
    // True means accepted, not opened: the file is opened on a later turn, and a failure there is
    // logged and ends the movie.
    return true;
}

void StopCurrentMovie()
{
    if (MoviePlayerContext* context = MoviePlayerContext::currentPlayingContext())
        context->stop();
}

bool IsFullScreenMoviePlaying()
{
    return MoviePlayerContext::isPlaying();
}

// Until the controller exists the touch is left to the caller. After that, touches of every phase
// are taken, even when the movie does not cancel on touch.
bool DeliverTouchToMovie(const PlatformTouch& touch)
{
    MoviePlayerContext* context = MoviePlayerContext::currentPlayingContext();
    if (!context || !context->movieController)
        return false;
    // The view is gone after this call, but the context lives until a later turn.
    if (touch.phase == PlatformTouch::kEnded && context->auxView)
        context->auxView->TouchesEnded();
    return true;
}

const MovieRequest& GetLastMovieRequest()
{
    return s_Last;
}

int GetPlayedMovieCount()
{
    return s_Played;
}

// A reference to the live record: its counts grow while a movie plays and go back to zero with the
// next accepted request.
const MoviePlaybackReport& GetLastMoviePlayback()
{
    return s_LastPlayback;
}
