#include "Assets/Plugins/iOS/ToastView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "Assets/Plugins/iOS/PluginSupport.h"
#include "Classes/KorvaAppController.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/OpenGLES/GLESContext.h"

const float ToastView::kFadeSeconds = 0.3f;
const float ToastView::kDefaultDuration = 2.0f;

namespace
{
const float kToastAdvance = 8.0f;
const float kToastLineHeight = 17.0f;
const float kToastWrapWidth = 280.0f;
const float kToastPadding = 12.0f;
const float kToastQuarterTurn = 1.5707964f;

bool s_ToastLandscape = false;

std::vector<ToastView*>& ToastsOnScreen()
{
    static std::vector<ToastView*> toasts;
    return toasts;
}

std::vector<std::string>& ToastTexts()
{
    static std::vector<std::string> texts;
    return texts;
}

// The view animation curves: cubic Bézier timing (0.42, 0, 1, 1) for ease-in
// and (0, 0, 0.58, 1) for ease-out, solved for the progress at time t.
float ToastBezier(float t, float x1, float x2)
{
    auto coord = [](float s, float p1, float p2) {
        const float u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    float lo = 0, hi = 1, s = t;
    for (int i = 0; i < 40; ++i)
    {
        s = (lo + hi) / 2;
        if (coord(s, x1, x2) < t)
            lo = s;
        else
            hi = s;
    }
    return s;
}

float ToastEaseIn(float t)
{
    const float s = ToastBezier(t, 0.42f, 1.0f);
    const float u = 1 - s;
    return 3 * u * s * s * 1.0f + s * s * s; // y1 = 0, y2 = 1
}

float ToastEaseOut(float t)
{
    const float s = ToastBezier(t, 0.0f, 0.58f);
    const float u = 1 - s;
    return 3 * u * u * s * 0.0f + 3 * u * s * s * 1.0f + s * s * s; // y1 = 0, y2 = 1
}

PlatformWindow* ToastWindow()
{
    return AppMainWindow();
}

// The rounded box's program: a quad per toast, the corner rounding and the
// border computed from the pixel's distance to the box's edge.
struct ToastProgram
{
    GLESContext* context = nullptr;
    GLuint program = 0;
    GLint position = -1, box = -1, fill = -1, border = -1, radius = -1;
};
ToastProgram s_ToastProgram;

GLuint ToastShader(GLenum type, const char* text)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool ToastEnsureProgram()
{
    GLESContext* current = GetCurrentGLESContext();
    if (s_ToastProgram.program && s_ToastProgram.context == current)
        return true;
    s_ToastProgram = ToastProgram();
    const char* vertex = "attribute vec2 a_Position;\n"
                         "void main() { gl_Position = vec4(a_Position, 0.0, 1.0); }\n";
    // box: centre x, y and half sizes in pixels (window coordinates, y up).
    const char* fragment = "precision mediump float;\n"
                           "uniform vec4 u_Box;\n"
                           "uniform vec4 u_Fill;\n"
                           "uniform vec4 u_Border;\n"
                           "uniform vec2 u_Radius;\n" // corner radius, border width
                           "void main() {\n"
                           "  vec2 q = abs(gl_FragCoord.xy - u_Box.xy) - (u_Box.zw - vec2(u_Radius.x));\n"
                           "  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - u_Radius.x;\n"
                           "  if (d > 0.0) discard;\n"
                           "  gl_FragColor = d > -u_Radius.y ? u_Border : u_Fill;\n"
                           "}\n";
    GLuint vs = ToastShader(GL_VERTEX_SHADER, vertex), fs = ToastShader(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs)
        return false;
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "a_Position");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        glDeleteProgram(program);
        return false;
    }
    s_ToastProgram.context = current;
    s_ToastProgram.program = program;
    s_ToastProgram.position = 0;
    s_ToastProgram.box = glGetUniformLocation(program, "u_Box");
    s_ToastProgram.fill = glGetUniformLocation(program, "u_Fill");
    s_ToastProgram.border = glGetUniformLocation(program, "u_Border");
    s_ToastProgram.radius = glGetUniformLocation(program, "u_Radius");
    return true;
}
} // namespace

void ToastMeasure(const std::string& text, float* width, float* height)
{
    // Words are wrapped within the wrap width; a word longer than a line is
    // broken at the line's end.
    const int perLine = int(kToastWrapWidth / kToastAdvance);
    int lines = 0, widest = 0, current = 0;
    size_t at = 0;
    bool any = false;
    while (at <= text.size())
    {
        size_t end = text.find_first_of(" \n", at);
        if (end == std::string::npos)
            end = text.size();
        int word = int(end - at);
        const bool newline = end < text.size() && text[end] == '\n';
        while (word > 0 || !any)
        {
            any = true;
            const int need = current ? current + 1 + word : word;
            if (need <= perLine)
            {
                current = need;
                word = 0;
                break;
            }
            if (current)
            {
                widest = std::max(widest, current);
                ++lines;
                current = 0;
                continue;
            }
            widest = perLine;
            ++lines;
            word -= perLine;
        }
        if (newline)
        {
            widest = std::max(widest, current);
            ++lines;
            current = 0;
        }
        at = end + 1;
    }
    widest = std::max(widest, current);
    if (current || lines == 0)
        ++lines;
    *width = widest * kToastAdvance + kToastPadding;
    *height = lines * kToastLineHeight + kToastPadding;
}

ToastView::ToastView(const std::string& text) : m_Text(text)
{
    float w, h;
    ToastMeasure(m_Text, &w, &h);
    m_ContentView.reset(new PlatformButton(PlatformRect{0, 0, w, h}));
    m_ContentView->autoresizingMask = kAutoresizingFlexibleWidth;
    m_ContentView->touchUpInside = [this] { Tap(); };
    if (s_ToastLandscape)
        m_ContentView->rotation = kToastQuarterTurn;
    NotificationCenter::Default().AddObserver(this, kApplicationWillChangeStatusBarOrientationNotification,
                                              [this](const PlatformNotification&) { HideAnimation(); });
}

ToastView::~ToastView()
{
    NotificationCenter::Default().RemoveObserver(this);
    m_ContentView->RemoveFromSuperview();
}

void ToastView::SetLandscape(bool landscape)
{
    s_ToastLandscape = landscape;
}

bool ToastView::Landscape()
{
    return s_ToastLandscape;
}

const std::vector<ToastView*>& ToastView::OnScreen()
{
    return ToastsOnScreen();
}

const std::vector<std::string>& ToastView::ShownTexts()
{
    return ToastTexts();
}

ToastView* ToastView::ShowPlaced(const std::string& text, float duration, int placement, float offset)
{
    ToastView* toast = new ToastView(text);
    toast->m_Duration = duration;
    PlatformWindow* window = ToastWindow();
    const PlatformRect frame = window ? window->frame : PlatformRect();
    const float half = toast->m_ContentView->bounds.height / 2;
    const float y = placement < 0 ? offset + half
                                  : placement > 0 ? frame.height - (offset + half) : frame.y + frame.height / 2;
    toast->Place(frame.x + frame.width / 2, y);
    toast->Show();
    return toast;
}

ToastView* ToastView::ShowWithText(const std::string& text, float duration)
{
    return ShowPlaced(text, duration, 0, 0);
}

ToastView* ToastView::ShowWithTextTopOffset(const std::string& text, float offset, float duration)
{
    return ShowPlaced(text, duration, -1, offset);
}

ToastView* ToastView::ShowWithTextBottomOffset(const std::string& text, float offset, float duration)
{
    return ShowPlaced(text, duration, 1, offset);
}

void ToastView::Place(float centerX, float centerY)
{
    m_Center[0] = centerX;
    m_Center[1] = centerY;
    const PlatformRect b = m_ContentView->bounds;
    m_ContentView->SetFrame({centerX - b.width / 2, centerY - b.height / 2, b.width, b.height});
}

void ToastView::Show()
{
    if (PlatformWindow* window = ToastWindow())
        window->content.AddSubview(m_ContentView.get());
    ToastsOnScreen().push_back(this);
    ToastTexts().push_back(m_Text);
    m_ShowStart = RunLoop::Main().Now();
    // The delayed hiding finds the toast only while it is on screen.
    PluginPerformAfterDelay(kFadeSeconds + m_Duration, [this] {
        const std::vector<ToastView*>& live = ToastsOnScreen();
        if (std::find(live.begin(), live.end(), this) != live.end())
            HideAnimation();
    });
}

float ToastView::Alpha() const
{
    const double now = RunLoop::Main().Now();
    float shown = 1.0f;
    if (m_ShowStart >= 0 && now - m_ShowStart < kFadeSeconds)
        shown = ToastEaseIn(float((now - m_ShowStart) / kFadeSeconds));
    if (m_HideStart < 0)
        return std::max(0.0f, std::min(1.0f, shown));
    // The fade-out starts from where the fade-in was.
    const double start = m_ShowStart >= 0 && m_HideStart - m_ShowStart < kFadeSeconds
                             ? ToastEaseIn(float((m_HideStart - m_ShowStart) / kFadeSeconds))
                             : 1.0;
    const double t = std::min(1.0, (now - m_HideStart) / kFadeSeconds);
    return std::max(0.0f, float(start * (1.0 - ToastEaseOut(float(t)))));
}

void ToastView::HideAnimation()
{
    if (m_HideStart >= 0)
        return;
    m_HideStart = RunLoop::Main().Now();
    PluginPerformAfterDelay(kFadeSeconds, [this] { Dismiss(this); });
}

void ToastView::Dismiss(ToastView* toast)
{
    std::vector<ToastView*>& live = ToastsOnScreen();
    auto found = std::find(live.begin(), live.end(), toast);
    if (found == live.end())
        return;
    live.erase(found);
    delete toast;
}

void ToastView::HideAll()
{
    const std::vector<ToastView*> live = ToastsOnScreen();
    for (ToastView* toast : live)
        toast->HideAnimation();
}

void ToastView::RemoveAll()
{
    std::vector<ToastView*> live;
    live.swap(ToastsOnScreen());
    for (ToastView* toast : live)
        delete toast;
}

bool ToastView::DrawAll(unsigned width, unsigned height, float scale)
{
    const std::vector<ToastView*>& live = ToastsOnScreen();
    if (live.empty() || !ToastEnsureProgram())
        return false;
    glUseProgram(s_ToastProgram.program);
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    for (ToastView* toast : live)
    {
        const float alpha = toast->Alpha();
        if (alpha <= 0.0f)
            continue;
        float halfW = toast->m_ContentView->bounds.width * scale / 2;
        float halfH = toast->m_ContentView->bounds.height * scale / 2;
        if (std::fabs(std::sin(toast->m_ContentView->rotation)) > 0.5f)
            std::swap(halfW, halfH);
        const float cx = toast->m_Center[0] * scale, cy = float(height) - toast->m_Center[1] * scale;
        const float x0 = (cx - halfW) / width * 2 - 1, x1 = (cx + halfW) / width * 2 - 1;
        const float y0 = (cy - halfH) / height * 2 - 1, y1 = (cy + halfH) / height * 2 - 1;
        const GLfloat quad[] = {x0, y0, x1, y0, x0, y1, x1, y1};
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glUniform4f(s_ToastProgram.box, cx, cy, halfW, halfH);
        glUniform4f(s_ToastProgram.fill, 0.2f, 0.2f, 0.2f, 0.75f * alpha);
        glUniform4f(s_ToastProgram.border, 0.5f, 0.5f, 0.5f, 0.5f * alpha);
        glUniform2f(s_ToastProgram.radius, 5.0f * scale, 1.0f * scale);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glDisableVertexAttribArray(0);
    glDisable(GL_BLEND);
    glUseProgram(0);
    return true;
}
