/*
 * Shows short texts in rounded boxes that fade in, wait, fade out and then delete themselves.
 * ShowPlaced builds a toast, sets its duration and centre, and Show puts it on the shared
 * on-screen list, which owns it from then on. Delayed calls lead from Show to HideAnimation and
 * from there to Dismiss, finding the toast by serial number so that a call for a deleted one does
 * nothing. Independently of those timers, DrawAll reads each listed toast's alpha from the run
 * loop's clock and draws the box, then the label. Programs and label textures are cached together
 * with the GL context they were made in.
 */
#include "Assets/Plugins/iOS/ToastView.h"

#include <GLES2/gl2.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "Assets/Plugins/iOS/PluginSupport.h"
#include "Classes/KorvaAppController.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/SystemLog.h"
#include "Platform/OpenGLES/GLESContext.h"
#include "Runtime/Geometry/Text/SystemFontLookup.h"

const float ToastView::kFadeSeconds = 0.3f;
const float ToastView::kDefaultDuration = 2.0f;

namespace
{
// The layout works in points with one fixed advance, so a line holds 280 / 8 = 35 characters
// whatever the real glyph widths are; ToastRasterize later fits the glyphs to that layout.
const float kToastAdvance = 8.0f;
const float kToastLineHeight = 17.0f;
const float kToastWrapWidth = 280.0f;
// The total for both sides: DrawText takes it off once and centres the label, which leaves 6
// points at each edge.
const float kToastPadding = 12.0f;
const float kToastQuarterTurn = 1.5707964f;

// Read only when a toast is constructed, so changing it leaves toasts already on screen as they
// are.
bool s_ToastLandscape = false;

// The pointers here are the owning ones: Dismiss and RemoveAll take a toast off this list and
// delete it. Being a local static, the list exists from its first use.
std::vector<ToastView*>& ToastsOnScreen()
{
    static std::vector<ToastView*> toasts;
    return toasts;
}

// Entries are only appended, so a text stays here after its toast is gone.
std::vector<std::string>& ToastTexts()
{
    static std::vector<std::string> texts;
    return texts;
}

// The view animation curves: cubic Bézier timing (0.42, 0, 1, 1) for ease-in
// and (0, 0, 0.58, 1) for ease-out, solved for the progress at time t.
float ToastBezier(float t, float x1, float x2)
{
    // One coordinate of the curve at parameter s. The end points are 0 and 1, so the first point's
    // term drops out and the last one's is s cubed.
    auto coord = [](float s, float p1, float p2) {
        const float u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    float lo = 0, hi = 1, s = t;
    // Bisection for the s whose x equals t. It works because x only grows with s while both
    // control values lie within 0 to 1; 40 halvings of the unit interval go past what a float can
    // tell apart.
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
    // The solved s is put into the y curve. At t = 0.5, s is about 0.374 and the result about
    // 0.315, so the fade starts slowly.
    const float s = ToastBezier(t, 0.42f, 1.0f);
    const float u = 1 - s;
    return 3 * u * s * s * 1.0f + s * s * s; // y1 = 0, y2 = 1
}

float ToastEaseOut(float t)
{
    // The mirror image of the ease-in: at t = 0.5 the result is about 0.685, so most of the change
    // comes early.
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
    // A program name means something only in the context it was made in, so the cached name is
    // used only while this context is current.
    GLESContext* context = nullptr;
    GLuint program = 0;
    GLint position = -1, box = -1, fill = -1, border = -1, radius = -1;
};
ToastProgram s_ToastProgram;

// Label textures of toasts dismissed while their context was not current,
// deleted at the next drawing in that context.
std::vector<std::pair<const void*, unsigned>>& ToastOrphanTextures()
{
    static std::vector<std::pair<const void*, unsigned>> textures;
    return textures;
}

// A linked program of the two texts, its attributes "a_Position" at 0 and
// "a_UV" at 1; 0 when it does not build.
GLuint ToastLinkProgram(const char* vertex, const char* fragment)
{
    GLuint vs = CompileGLESShader(GL_VERTEX_SHADER, vertex), fs = CompileGLESShader(GL_FRAGMENT_SHADER, fragment);
    // One of the two may have compiled. Both are deleted either way, as GL ignores a delete of
    // shader 0.
    if (!vs || !fs)
    {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Locations must be bound before linking to take effect. Having a_Position at 0 in both
    // programs lets the box and the label share one enabled attribute; a name that a program
    // lacks, such as a_UV in the box's, does no harm.
    glBindAttribLocation(program, 0, "a_Position");
    glBindAttribLocation(program, 1, "a_UV");
    glLinkProgram(program);
    // An attached shader is only marked by this and goes away with the program, so nothing else
    // has to keep track of it.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

bool ToastEnsureProgram()
{
    GLESContext* current = GetCurrentGLESContext();
    if (s_ToastProgram.program && s_ToastProgram.context == current)
        return true;
    // Forgets names from another context without deleting them, since a delete here would act on
    // the current context's objects. If the build below fails, program stays 0 and the next call
    // tries again.
    s_ToastProgram = ToastProgram();
    // In the fragment text, d is negative inside the box and 0 on its edge. With a half width of
    // 50, a radius of 5 and a border of 1, a pixel 49.5 right of the centre has q.x = 49.5 - 45 =
    // 4.5 and d = -0.5, which is above -1 and so takes the border colour.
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
    const GLuint program = ToastLinkProgram(vertex, fragment);
    if (!program)
        return false;
    s_ToastProgram.context = current;
    s_ToastProgram.program = program;
    s_ToastProgram.position = 0;
    s_ToastProgram.box = glGetUniformLocation(program, "u_Box");
    s_ToastProgram.fill = glGetUniformLocation(program, "u_Fill");
    s_ToastProgram.border = glGetUniformLocation(program, "u_Border");
    s_ToastProgram.radius = glGetUniformLocation(program, "u_Radius");
    return true;
}

// The label's program: the text's coverage as white at the toast's alpha.
struct ToastTextProgram
{
    GLESContext* context = nullptr;
    GLuint program = 0;
    GLint alpha = -1, texture = -1;
};
ToastTextProgram s_ToastTextProgram;

bool ToastEnsureTextProgram()
{
    GLESContext* current = GetCurrentGLESContext();
    if (s_ToastTextProgram.program && s_ToastTextProgram.context == current)
        return true;
    // The same rule as for the box's program: names of another context are dropped, and a failed
    // build is tried again at the next call.
    s_ToastTextProgram = ToastTextProgram();
    const char* vertex = "attribute vec2 a_Position;\n"
                         "attribute vec2 a_UV;\n"
                         "varying vec2 v_UV;\n"
                         "void main() { v_UV = a_UV; gl_Position = vec4(a_Position, 0.0, 1.0); }\n";
    // A GL_ALPHA texture delivers its byte in the alpha channel, so coverage goes straight into
    // the blend factor while the colour stays white.
    const char* fragment = "precision mediump float;\n"
                           "uniform sampler2D u_Text;\n"
                           "uniform float u_Alpha;\n"
                           "varying vec2 v_UV;\n"
                           "void main() { gl_FragColor = vec4(1.0, 1.0, 1.0, texture2D(u_Text, v_UV).a * u_Alpha); }\n";
    const GLuint program = ToastLinkProgram(vertex, fragment);
    if (!program)
        return false;
    s_ToastTextProgram.context = current;
    s_ToastTextProgram.program = program;
    s_ToastTextProgram.alpha = glGetUniformLocation(program, "u_Alpha");
    s_ToastTextProgram.texture = glGetUniformLocation(program, "u_Text");
    return true;
}

// A new label texture of one coverage byte a pixel, sampled linearly and
// clamped at its edges; it stays bound.
GLuint ToastMakeCoverageTexture(int width, int height, const GLubyte* coverage)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The rows are packed without gaps. With the default alignment of 4, a 30-pixel row would be
    // read as 32 bytes and the text would come out slanted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, coverage);
    // The default minifying filter expects mipmaps, and without them the texture would count as
    // incomplete. OpenGL ES 2 likewise requires edge clamping for sizes that are not powers of
    // two, which label sizes usually are not.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// One label quad of the text program: four corners of position and texture
// coordinate each, the texture's coverage times alpha in white.
void ToastDrawTextQuad(GLuint texture, float alpha, const GLfloat* quad)
{
    // Relies on ToastSetDrawState having run: attribute 0 must be enabled and no array buffer
    // bound, because quad is read from client memory.
    glUseProgram(s_ToastTextProgram.program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(s_ToastTextProgram.texture, 0);
    glUniform1f(s_ToastTextProgram.alpha, alpha);
    glEnableVertexAttribArray(1);
    // Each corner is four floats, x, y, u, v, so both attributes step by 16 bytes and the texture
    // coordinate starts two floats in.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), quad);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), quad + 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Attribute 1 is used by the label only; it is switched off again so that the box's next draw
    // does not depend on this quad's memory.
    glDisableVertexAttribArray(1);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The system's bold sans face (the first bold, upright face of the system
// fonts that is not a serif or fixed-width family), or null.
FT_Face ToastFace()
{
    // The font search runs once. A failure is remembered too, so later calls return null without
    // going through the files again; the library and the face are kept once made.
    static bool tried = false;
    static FT_Library library = nullptr;
    static FT_Face face = nullptr;
    if (tried)
        return face;
    tried = true;
    if (FT_Init_FreeType(&library) != 0)
        return nullptr;
    for (const std::string& path : ListSystemFontFiles())
    {
        std::string family, style;
        unsigned styleFlags = 0, faceFlags = 0;
        int count = 0;
        // The flags are compared for equality rather than tested for a bit, which also rules out
        // bold italic faces.
        if (!GetFontFileInfo(path, 0, &family, &style, &styleFlags, &faceFlags, &count) ||
            styleFlags != FT_STYLE_FLAG_BOLD)
            continue;
        if (family.find("Serif") != std::string::npos || family.find("Mono") != std::string::npos ||
            family.find("Courier") != std::string::npos || family.find("Georgia") != std::string::npos ||
            family.find("Times") != std::string::npos)
            continue;
        if (FT_New_Face(library, path.c_str(), 0, &face) == 0)
            return face;
        face = nullptr;
    }
    SystemLog("Toast: no bold system font; toast texts are not drawn");
    return nullptr;
}

// The next code point of UTF-8 text (a malformed byte counts as itself).
unsigned ToastNextCodePoint(const std::string& text, size_t* at)
{
    // Takes at least one byte, so loops that call this until the end of the text finish; the
    // caller makes sure that *at is inside the text. The bytes C3 A9 give follow = 1, then 3 << 6
    // | 0x29 = 0xE9.
    const unsigned char c = (unsigned char)text[(*at)++];
    int follow = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    unsigned code = follow == 3 ? c & 7 : follow == 2 ? c & 15 : follow == 1 ? c & 31 : c;
    // Stops at the first byte that is not a continuation byte, so a cut-off sequence neither
    // swallows the next character nor reads past the end.
    while (follow-- > 0 && *at < text.size() && ((unsigned char)text[*at] & 0xC0) == 0x80)
        code = (code << 6) | ((unsigned char)text[(*at)++] & 0x3F);
    return code;
}

// The label's coverage, width x height bytes, each line centred and squeezed
// to the line width it was laid out with when the face's glyphs are wider.
bool ToastRasterize(const std::vector<std::string>& lines, float scale, int width, int height,
                    std::vector<uint8_t>* out)
{
    FT_Face face = ToastFace();
    // A width of 0 tells FreeType to use the height for both. Scaling the size here makes the
    // glyphs at the display's resolution instead of enlarging them later.
    if (!face || width <= 0 || height <= 0 || FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(14 * scale))) != 0)
        return false;
    out->assign(size_t(width) * height, 0);
    const int lineHeight = int(std::lround(kToastLineHeight * scale));
    // FreeType gives these in 1/64 pixel, hence the shift. The descender is normally negative, so
    // ascender - descender below is the full height of the face.
    const int ascender = int(face->size->metrics.ascender >> 6), descender = int(face->size->metrics.descender >> 6);
    for (size_t l = 0; l < lines.size(); ++l)
    {
        // The line drawn at its own width first.
        int lineWidth = 0;
        // A first pass only adds up advances, because the line buffer needs its final width before
        // any glyph is copied into it. Characters that fail to load are skipped in both passes.
        for (size_t at = 0; at < lines[l].size();)
            if (FT_Load_Char(face, ToastNextCodePoint(lines[l], &at), FT_LOAD_DEFAULT) == 0)
                lineWidth += int(face->glyph->advance.x >> 6);
        // An empty line has no pixels to copy; its rows stay zero and the following lines keep
        // their places.
        if (lineWidth <= 0)
            continue;
        std::vector<uint8_t> line(size_t(lineWidth) * lineHeight, 0);
        // Centres the face's height within the line. With a line of 34 pixels, an ascender of 26
        // and a descender of -7, this is (34 - 33) / 2 + 26 = 26 in whole numbers.
        const int baseline = (lineHeight - (ascender - descender)) / 2 + ascender;
        int pen = 0;
        for (size_t at = 0; at < lines[l].size();)
        {
            if (FT_Load_Char(face, ToastNextCodePoint(lines[l], &at), FT_LOAD_RENDER) != 0)
                continue;
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned col = 0; col < bitmap.width; ++col)
                {
                    const int x = pen + face->glyph->bitmap_left + int(col);
                    const int y = baseline - face->glyph->bitmap_top + int(row);
                    // Glyph bitmaps may reach beyond their advance or the line's height, so pixels
                    // outside the buffer are dropped.
                    if (x >= 0 && x < lineWidth && y >= 0 && y < lineHeight)
                    {
                        uint8_t& d = line[size_t(y) * lineWidth + x];
                        // Where neighbouring glyphs overlap the stronger coverage wins; a sum
                        // could overflow the byte.
                        d = std::max(d, bitmap.buffer[row * bitmap.pitch + col]);
                    }
                }
            pen += int(face->glyph->advance.x >> 6);
        }
        // Only lines that are too wide are squeezed. A line of 300 pixels in a label of 200 has
        // shown = 200, and column 100 is taken from 100 * 300 / 200 = 150.
        const int shown = std::min(lineWidth, width);
        const int left = (width - shown) / 2;
        // The height test matters because line and label heights are rounded separately: at scale
        // 1.5 two lines take 2 * 26 = 52 rows, but the label has only 51.
        for (int y = 0; y < lineHeight && int(l) * lineHeight + y < height; ++y)
            for (int x = 0; x < shown; ++x)
                (*out)[size_t(int(l) * lineHeight + y) * width + left + x] =
                    line[size_t(y) * lineWidth + size_t(x) * lineWidth / shown];
    }
    return true;
}
} // namespace

std::vector<std::string> ToastWrapLines(const std::string& text)
{
    // Words are wrapped within the wrap width; a word longer than a line is
    // broken at the line's end; a line break starts a new line.
    const size_t perLine = size_t(kToastWrapWidth / kToastAdvance);
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;)
    {
        const size_t stop = text.find('\n', start);
        const std::string paragraph = text.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
        std::string line;
        size_t at = 0;
        // The limit is inclusive so that an empty paragraph also passes through once. Setting at
        // to end + 1 moves it beyond the size after the last word, which ends the loop.
        while (at <= paragraph.size())
        {
            size_t end = paragraph.find(' ', at);
            if (end == std::string::npos)
                end = paragraph.size();
            std::string word = paragraph.substr(at, end - at);
            at = end + 1;
            // Repeated, leading and trailing spaces yield empty words, so they collapse and never
            // widen a line.
            if (word.empty())
                continue;
            // With 35 to a line, a word of 80 gives two full lines and a rest of 10, which then
            // counts as an ordinary word that the next ones may join.
            while (word.size() > perLine)
            {
                if (!line.empty())
                    lines.push_back(line);
                line.clear();
                lines.push_back(word.substr(0, perLine));
                word = word.substr(perLine);
            }
            if (line.empty())
                line = word;
            else if (line.size() + 1 + word.size() <= perLine)
                line += " " + word;
            else
            {
                lines.push_back(line);
                line = word;
            }
        }
        // Added even when empty, which keeps blank lines: "a", two line breaks and "b" make three
        // lines, and an empty text makes one.
        lines.push_back(line);
        if (stop == std::string::npos)
            break;
        start = stop + 1;
    }
    return lines;
}

void ToastMeasure(const std::string& text, float* width, float* height)
{
    // A one-line text of 5 characters gets 5 * 8 + 12 = 52 by 17 + 12 = 29 points.
    const std::vector<std::string> lines = ToastWrapLines(text);
    size_t widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, line.size());
    *width = widest * kToastAdvance + kToastPadding;
    *height = lines.size() * kToastLineHeight + kToastPadding;
}

ToastView::ToastView(const std::string& text) : m_Text(text)
{
    static unsigned long s_NextToastSerial = 0;
    m_Serial = ++s_NextToastSerial;
    float w, h;
    ToastMeasure(m_Text, &w, &h);
    m_ContentView.reset(new PlatformButton(PlatformRect{0, 0, w, h}));
    m_ContentView->autoresizingMask = kAutoresizingFlexibleWidth;
    m_ContentView->touchUpInside = [this] { Tap(); };
    // Only the rotation is set; the bounds keep the unturned size, so DrawText and DrawAll swap
    // the sides themselves.
    if (s_ToastLandscape)
        m_ContentView->rotation = kToastQuarterTurn;
    // The callback holds a bare pointer to this toast, so the destructor has to remove the
    // observer.
    NotificationCenter::Default().AddObserver(this, kApplicationWillChangeStatusBarOrientationNotification,
                                              [this](const PlatformNotification&) { HideAnimation(); });
}

void ToastView::DrawText(unsigned width, unsigned height, float scale, float alpha)
{
    GLESContext* context = GetCurrentGLESContext();
    const float boxW = m_ContentView->bounds.width - kToastPadding, boxH = m_ContentView->bounds.height - kToastPadding;
    const int textW = int(std::lround(boxW * scale)), textH = int(std::lround(boxH * scale));
    // The pixels depend on both context and scale, so a change in either makes the label anew.
    if (m_TextContext != context || m_TextScale != scale)
    {
        std::vector<uint8_t> coverage;
        // Recorded before rasterising, so a label that cannot be made is not attempted again on
        // each frame; the texture stays 0 and the box is drawn without text.
        m_TextContext = context;
        m_TextScale = scale;
        m_TextTexture = 0;
        if (!ToastRasterize(ToastWrapLines(m_Text), scale, textW, textH, &coverage))
            return;
        m_TextTexture = ToastMakeCoverageTexture(textW, textH, coverage.data());
    }
    if (!m_TextTexture || !ToastEnsureTextProgram())
        return;
    // The label's quad around the box's centre; turned a quarter, the text's
    // top faces right and its lines run downwards.
    const bool turned = std::fabs(std::sin(m_ContentView->rotation)) > 0.5f;
    const float halfW = (turned ? textH : textW) / 2.0f, halfH = (turned ? textW : textH) / 2.0f;
    // Window points count downwards from the top and GL pixels upwards from the bottom, hence the
    // flip.
    const float cx = m_Center[0] * scale, cy = float(height) - m_Center[1] * scale;
    GLfloat quad[16];
    const float corners[4][2] = {{-halfW, -halfH}, {halfW, -halfH}, {-halfW, halfH}, {halfW, halfH}};
    for (int k = 0; k < 4; ++k)
    {
        const float gx = corners[k][0], gy = corners[k][1];
        quad[k * 4 + 0] = (cx + gx) / width * 2 - 1;
        quad[k * 4 + 1] = (cy + gy) / height * 2 - 1;
        // Row 0 of the coverage is at v = 0. When turned, the quad's right edge (gx = halfW) gets
        // v = 0 and its upper edge (gy = halfH) gets u = 0, so each line begins at the top.
        quad[k * 4 + 2] = turned ? (-gy + textW / 2.0f) / textW : (gx + textW / 2.0f) / textW;
        quad[k * 4 + 3] = turned ? (-gx + textH / 2.0f) / textH : (-gy + textH / 2.0f) / textH;
    }
    ToastDrawTextQuad(m_TextTexture, alpha, quad);
}

// Reached through Dismiss or RemoveAll, which have already taken the toast off the list. The view
// is detached from its parent here because m_ContentView deletes it right after this body.
ToastView::~ToastView()
{
    // The label's texture belongs to the context it was made in.
    if (m_TextTexture && m_TextContext == GetCurrentGLESContext())
    {
        GLuint texture = m_TextTexture;
        glDeleteTextures(1, &texture);
    }
    else if (m_TextTexture)
        ToastOrphanTextures().push_back({m_TextContext, m_TextTexture});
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
    // Must be set before Show, which computes the hide timer from it.
    toast->m_Duration = duration;
    PlatformWindow* window = ToastWindow();
    const PlatformRect frame = window ? window->frame : PlatformRect();
    const float half = toast->m_ContentView->bounds.height / 2;
    // The offset runs from the window's edge to the box's nearer edge, while Place wants the
    // centre. With a window height of 480, an offset of 20 and a box of 29, the centre is at 34.5
    // from the top, or at 445.5 for the bottom placement.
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
    // The size comes from the bounds and is kept; only the position changes. Drawing uses
    // m_Center, not this frame.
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
    const unsigned long serial = m_Serial;
    // With the default duration the hiding begins after 0.3 + 2 = 2.3 seconds and the toast is
    // deleted about 0.3 seconds later. The serial is captured instead of the pointer because a tap
    // may have removed the toast by then.
    PluginPerformAfterDelay(kFadeSeconds + m_Duration, [serial] {
        if (ToastView* toast = LiveWithSerial(serial))
            toast->HideAnimation();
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
    // Capped at 1, so alpha stays at 0 if a frame is drawn after the fade has ended but before the
    // delayed Dismiss has run.
    const double t = std::min(1.0, (now - m_HideStart) / kFadeSeconds);
    return std::max(0.0f, float(start * (1.0 - ToastEaseOut(float(t)))));
}

void ToastView::HideAnimation()
{
    // The first call wins: a tap during the fade-out, or the regular timer after an early tap,
    // neither restarts the fade nor schedules a second dismissal.
    if (m_HideStart >= 0)
        return;
    m_HideStart = RunLoop::Main().Now();
    const unsigned long serial = m_Serial;
    PluginPerformAfterDelay(kFadeSeconds, [serial] {
        if (ToastView* toast = LiveWithSerial(serial))
            Dismiss(toast);
    });
}

ToastView* ToastView::LiveWithSerial(unsigned long serial)
{
    for (ToastView* toast : ToastsOnScreen())
        if (toast->m_Serial == serial)
            return toast;
    return nullptr;
}

void ToastView::Dismiss(ToastView* toast)
{
    std::vector<ToastView*>& live = ToastsOnScreen();
    // Looks the pointer up by value without following it, so a toast that is no longer listed is
    // ignored rather than deleted twice.
    auto found = std::find(live.begin(), live.end(), toast);
    if (found == live.end())
        return;
    live.erase(found);
    delete toast;
}

void ToastView::HideAll()
{
    // Iterates over a copy, so the loop does not depend on the shared list staying unchanged.
    const std::vector<ToastView*> live = ToastsOnScreen();
    for (ToastView* toast : live)
        toast->HideAnimation();
}

void ToastView::RemoveAll()
{
    std::vector<ToastView*> live;
    // The list is emptied before the first delete, so no destructor runs while its toast is still
    // listed. Timers still pending then find no such serial and do nothing.
    live.swap(ToastsOnScreen());
    for (ToastView* toast : live)
        delete toast;
}

namespace
{
// The state the toasts are drawn in (DrawAll's), for the box's program.
void ToastSetDrawState(unsigned width, unsigned height)
{
    glUseProgram(s_ToastProgram.program);
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    // The frame drawn before may have left tests, a scissor or a colour mask on that would cut the
    // toasts, so each is set explicitly.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque frame stays opaque: 0.75 over 1 gives 0.75 +
    // 0.25 = 1, where the colour factors would give 0.5625 + 0.25 = 0.8125.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // With a buffer bound, the vertex pointers passed later would be taken as offsets into it
    // instead of as addresses.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
}

// The context the toasts' drawing was last prepared in.
const void* s_ToastPreparedContext = nullptr;
} // namespace

bool ToastView::Prepare(unsigned width, unsigned height)
{
    GLESContext* context = GetCurrentGLESContext();
    if (!context || s_ToastPreparedContext == context)
        return false;
    // Marked before the work, so a failed preparation is not repeated in this context; DrawAll
    // still tries the programs on its own.
    s_ToastPreparedContext = context;
    // Called only for its side effect of searching and opening the font, which would otherwise
    // fall into the first frame with a toast.
    ToastFace();
    if (!ToastEnsureProgram() || !ToastEnsureTextProgram())
        return false;
    // Every corner at one point: the draws go through the rasteriser's
    // set-up of their state and shading, and cover no pixel.
    const GLfloat point[16] = {0};
    // Needs the box's program to be built already, since it makes that program current.
    ToastSetDrawState(width, height);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, point);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The label's draw with a texture of the label's format and sampling.
    const GLubyte coverage = 0;
    GLuint texture = ToastMakeCoverageTexture(1, 1, &coverage);
    ToastDrawTextQuad(texture, 0.0f, point);
    glDeleteTextures(1, &texture);
    glDisableVertexAttribArray(0);
    glDisable(GL_BLEND);
    glUseProgram(0);
    return true;
}

bool ToastView::DrawAll(unsigned width, unsigned height, float scale)
{
    std::vector<std::pair<const void*, unsigned>>& orphans = ToastOrphanTextures();
    // Counts down so that erasing an entry does not shift those still to be visited. This comes
    // before the early return below, so left-over textures are also freed when no toast is
    // showing.
    for (size_t i = orphans.size(); i-- > 0;)
        if (orphans[i].first == GetCurrentGLESContext())
        {
            GLuint texture = orphans[i].second;
            glDeleteTextures(1, &texture);
            orphans.erase(orphans.begin() + i);
        }
    const std::vector<ToastView*>& live = ToastsOnScreen();
    if (live.empty() || !ToastEnsureProgram())
        return false;
    ToastSetDrawState(width, height);
    for (ToastView* toast : live)
    {
        const float alpha = toast->Alpha();
        if (alpha <= 0.0f)
            continue;
        float halfW = toast->m_ContentView->bounds.width * scale / 2;
        float halfH = toast->m_ContentView->bounds.height * scale / 2;
        // A quarter turn exchanges width and height on screen; the threshold matches the one in
        // DrawText, so box and label turn together.
        if (std::fabs(std::sin(toast->m_ContentView->rotation)) > 0.5f)
            std::swap(halfW, halfH);
        const float cx = toast->m_Center[0] * scale, cy = float(height) - toast->m_Center[1] * scale;
        // The quad is in clip coordinates from -1 to 1, while the box uniform stays in pixels
        // because the shader compares it with gl_FragCoord. Both come from the same centre and
        // half sizes.
        const float x0 = (cx - halfW) / width * 2 - 1, x1 = (cx + halfW) / width * 2 - 1;
        const float y0 = (cy - halfH) / height * 2 - 1, y1 = (cy + halfH) / height * 2 - 1;
        const GLfloat quad[] = {x0, y0, x1, y0, x0, y1, x1, y1};
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glUniform4f(s_ToastProgram.box, cx, cy, halfW, halfH);
        // The toast's alpha scales the fill's own 0.75 and the border's 0.5, so the box stays
        // translucent even when fully faded in.
        glUniform4f(s_ToastProgram.fill, 0.2f, 0.2f, 0.2f, 0.75f * alpha);
        glUniform4f(s_ToastProgram.border, 0.5f, 0.5f, 0.5f, 0.5f * alpha);
        // A corner radius of 5 points and a border of 1, turned into pixels so that they look
        // alike at every scale.
        glUniform2f(s_ToastProgram.radius, 5.0f * scale, 1.0f * scale);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        toast->DrawText(width, height, scale, alpha);
        // DrawText may have switched to the label's program, and glUniform calls act on the
        // current one, so the box's is restored for the next toast. Attribute 0 is pointed at a
        // new quad at the start of each drawn toast.
        glUseProgram(s_ToastProgram.program);
    }
    // Attribute 0, blending and the program are reset here; the viewport, the colour mask and the
    // disabled tests stay as ToastSetDrawState set them.
    glDisableVertexAttribArray(0);
    glDisable(GL_BLEND);
    glUseProgram(0);
    return true;
}
