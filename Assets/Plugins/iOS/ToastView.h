#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Views/WebView.h"

// A short text in a translucent box with rounded corners over the whole
// application: it fades in (0.3 s, ease-in), stays for its duration, fades out
// (0.3 s, ease-out) and leaves the window. A tap on the box or an orientation
// change hides it early. The box is drawn over the presented frame of the
// main display; its alpha follows the run loop's clock. Main thread only.
class ToastView
{
public:
    static const float kFadeSeconds;
    static const float kDefaultDuration;

    // Shows a new toast at once: centred, or from the top or bottom.
    static ToastView* ShowWithText(const std::string& text, float duration = kDefaultDuration);
    static ToastView* ShowWithTextTopOffset(const std::string& text, float offset, float duration = kDefaultDuration);
    static ToastView* ShowWithTextBottomOffset(const std::string& text, float offset,
                                               float duration = kDefaultDuration);
    // Every new toast's box is turned by a quarter turn while this is set.
    static void SetLandscape(bool landscape);
    static bool Landscape();

    // The toasts on screen, oldest first; each stays valid until dismissed.
    static const std::vector<ToastView*>& OnScreen();
    // Every toast ever shown's text, in order (what the player was told).
    static const std::vector<std::string>& ShownTexts();
    // Hides every toast (an orientation change does this).
    static void HideAll();
    // Dismisses and deletes every toast at once (tests, process end).
    static void RemoveAll();

    // A number of its own, never reused (from 1): a toast that may be gone is
    // named by it, not by its address (a later toast may be made there).
    unsigned long Serial() const { return m_Serial; }
    // The toast on screen with the given serial, or null once it is gone.
    static ToastView* LiveWithSerial(unsigned long serial);

    const std::string& Text() const { return m_Text; }
    float Duration() const { return m_Duration; }
    // The box: its size in points (before the rotation), where its centre is
    // in the window, and its rotation.
    PlatformButton& ContentView() { return *m_ContentView; }
    float CenterX() const { return m_Center[0]; }
    float CenterY() const { return m_Center[1]; }
    // The box's alpha now (0 to 1).
    float Alpha() const;
    bool Hiding() const { return m_HideStart >= 0.0; }
    // A touch-down on the box.
    void Tap() { HideAnimation(); }
    void HideAnimation();

    // Draws the toasts on screen over the bound frame buffer (the main
    // display's presented frame, width x height pixels, `scale` pixels per
    // point). False when there was nothing to draw.
    static bool DrawAll(unsigned width, unsigned height, float scale);
    // Makes, once per GL context, what the first toast's frame would make:
    // the two programs, the system face, and the rasteriser's shading of
    // the box's and the label's draws (one draw of each that covers no
    // pixel, over the bound frame buffer of width x height pixels), so that
    // no frame showing a toast also builds them. True when it drew.
    static bool Prepare(unsigned width, unsigned height);

private:
    explicit ToastView(const std::string& text);
    ~ToastView();
    // Placement -1 from the top, 0 centred, 1 from the bottom.
    static ToastView* ShowPlaced(const std::string& text, float duration, int placement, float offset);
    void Place(float centerX, float centerY);
    void Show();
    static void Dismiss(ToastView* toast);
    // The label: its glyphs made into a texture once per GL context.
    void DrawText(unsigned width, unsigned height, float scale, float alpha);

    std::string m_Text;
    std::unique_ptr<PlatformButton> m_ContentView;
    float m_Duration = kDefaultDuration;
    float m_Center[2] = {0, 0};
    double m_ShowStart = -1.0;
    double m_HideStart = -1.0;
    // Delayed calls name the toast by this number, never reused: a later
    // toast made at a removed one's address does not get its timers.
    unsigned long m_Serial = 0;
    unsigned m_TextTexture = 0;
    const void* m_TextContext = nullptr;
    float m_TextScale = 0.0f;
};

// The box size a text gets: the bold 14-point system font (laid out with
// advances of 8 points and lines of 17) wrapped by words within 280 points,
// plus 12; and the lines it wraps into.
void ToastMeasure(const std::string& text, float* width, float* height);
std::vector<std::string> ToastWrapLines(const std::string& text);
