/*
 * Skips the drawing of a frame whose GL calls are the same as those of the frame before. The
 * entries of g_GL are replaced by wrappers that, between Begin and End, append each call with its
 * values to a tape instead of making it. At the end the tape is compared byte for byte with the
 * previous one: if they match, only the state calls are made, otherwise all of them. A call that
 * cannot be recorded first plays the tape back, and the rest of that frame then runs directly.
 * Calls reach GL through s_Real, so a replay is never recorded again.
 */
#include "Runtime/GfxDevice/GLES/RepeatedFrameGLES20.h"

#include "Runtime/GfxDevice/GLES/GLFunctions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>

namespace
{
// The entries under the recording ones: what a recorded call finally makes.
GLFunctions s_Real;
// True while g_GL holds the wrappers and s_Real the entries they replaced.
bool s_Installed = false;

enum Mode
{
    kIdle,      // between frames: calls are made at once
    kRecording, // inside a frame, every call so far recorded
    kPassing    // inside a frame that made a call at once: no repeat
};
Mode s_Mode = kIdle;

// A record of calls: bytes appended by a plain copy into room kept from
// frame to frame (a vector's range insert cost more than the copy itself for
// the few bytes of most calls, and the recording runs in every frame, most
// of which never repeat).
class Tape
{
public:
    // Room for `size` more bytes at the end, counted as written.
    unsigned char* Append(size_t size)
    {
        // m_Size never exceeds m_Capacity, so the subtraction cannot wrap. The returned pointer
        // holds only until the next Append, since growing moves the bytes.
        if (m_Capacity - m_Size < size)
            Grow(size);
        unsigned char* at = m_Bytes.get() + m_Size;
        m_Size += size;
        return at;
    }
    void Clear() { m_Size = 0; }
    // Frees the room too.
    void Release()
    {
        m_Bytes.reset();
        m_Size = m_Capacity = 0;
    }
    const unsigned char* Data() const { return m_Bytes.get(); }
    size_t Size() const { return m_Size; }
    // Compares raw bytes, so what is recorded must have no padding. The size test spares memcmp
    // the null pointers of two empty tapes.
    bool operator==(const Tape& other) const
    {
        return m_Size == other.m_Size && (m_Size == 0 || std::memcmp(Data(), other.Data(), m_Size) == 0);
    }
    void Swap(Tape& other)
    {
        m_Bytes.swap(other.m_Bytes);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

private:
    void Grow(size_t size)
    {
        // At least doubles the room, with 4096 bytes as the smallest. A tape of capacity 4096
        // holding 4090 bytes grows to 8192 for 10 more, but to 14090 for 10000 more.
        const size_t capacity = std::max(m_Capacity * 2, std::max(m_Size + size, size_t(4096)));
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[capacity]);
        if (m_Size)
            std::memcpy(bytes.get(), m_Bytes.get(), m_Size);
        m_Bytes.swap(bytes);
        m_Capacity = capacity;
    }

    std::unique_ptr<unsigned char[]> m_Bytes;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

// The frame being recorded and the one before it, whose pixels the colour
// buffer holds while s_PreviousShown is true.
Tape s_Tape;
// The last frame that reached its end while still recording; a frame that was flushed does not
// replace it.
Tape s_Previous;
// Must become false whenever a call goes to GL outside a recording, because the colour buffer may
// then differ from what s_Previous would draw.
bool s_PreviousShown = false;

// What the recorded calls have bound and set so far.
GLuint s_ArrayBuffer = 0;
GLuint s_ElementBuffer = 0;
GLuint s_Framebuffer = 0;
// The framebuffer of the frame's first clear. It has a meaning only once s_SawDraw is true.
GLuint s_FrameFramebuffer = 0;
bool s_Scissor = false;
GLint s_ScissorBox[4] = {0, 0, 0, 0};
// The framebuffer the display shows, and its size.
GLuint s_MainFramebuffer = 0;
GLint s_MainSize[2] = {0, 0};
bool s_ColorMaskFull = true;
bool s_DepthMask = true;
// All bits set is GL's own initial write mask. Each frame's start replaces it with the queried
// value.
GLuint s_StencilFront = ~0u;
GLuint s_StencilBack = ~0u;
// Per vertex attribute: its array is on, and it reads client memory (which
// a draw must read when it is made, not at the frame's end).
const int kMaxTrackedAttributes = 32;
int s_AttributeCount = 0;
bool s_AttributeEnabled[kMaxTrackedAttributes] = {};
bool s_AttributeClient[kMaxTrackedAttributes] = {};
// A clear or draw was recorded; the first was a full clear and every later
// one went to its framebuffer.
bool s_SawDraw = false;
// Decided by the first clear or draw. After that it can only turn false until the next frame
// starts.
bool s_Repeatable = false;

long s_RepeatedFrames = 0;
long s_RecordedFrames = 0;

// One byte in the record. Draw calls, clears among them, are the ones that a repeated frame leaves
// out.
enum Kind : unsigned char
{
    kStateCall = 0,
    kDrawCall = 1
};
// Reads one call's values from the tape, moving `at` past them, and makes the call if `run` is
// true. It must move by exactly what was written even when it makes no call, because records carry
// no total length.
typedef void (*ReplayFunction)(const unsigned char*& at, bool run);

// Copies nothing for size 0, so the source pointer may then be null.
void Put(const void* data, size_t size)
{
    if (size)
        std::memcpy(s_Tape.Append(size), data, size);
}

// Values go in one by one as plain scalars. A struct with padding would put undefined bytes on the
// tape and could make equal frames compare as different.
template <typename T> void PutValue(const T& value)
{
    std::memcpy(s_Tape.Append(sizeof value), &value, sizeof value);
}

// The tape packs values without alignment, so they are copied out instead of being read through a
// cast pointer.
template <typename T> T TakeValue(const unsigned char*& at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

// Each record starts with its replay function. The pointer also identifies the call when tapes are
// compared, since each wrapped entry has a replay function of its own.
void PutHeader(ReplayFunction replay, Kind kind)
{
    PutValue(replay);
    PutValue(kind);
}

// A block of bytes a call points at, copied into the record.
void PutBlock(const void* data, size_t size)
{
    // The size is written even for null data. A BufferData call of 1024 bytes with null stores
    // 1024 and a zero flag, and no bytes follow.
    PutValue(uint64_t(size));
    PutValue(static_cast<unsigned char>(data != nullptr));
    if (data)
        Put(data, size);
}

// Returns a pointer into the tape itself, valid while the tape is unchanged. The null case returns
// before adding the size, as no bytes follow the flag then.
const void* TakeBlock(const unsigned char*& at)
{
    const uint64_t size = TakeValue<uint64_t>(at);
    const bool present = TakeValue<unsigned char>(at) != 0;
    if (!present)
        return nullptr;
    const void* data = at;
    at += size;
    return data;
}

// Walks the records in the order they were made. With `draws` false the draw records are still
// read, to find where the next record starts, but not made.
void Replay(const Tape& tape, bool draws)
{
    const unsigned char* at = tape.Data();
    const unsigned char* end = at + tape.Size();
    while (at < end)
    {
        const ReplayFunction replay = TakeValue<ReplayFunction>(at);
        const Kind kind = TakeValue<Kind>(at);
        replay(at, draws || kind != kDrawCall);
    }
}

// Makes the recorded calls; the rest of the frame is made as it comes.
// Nothing is recorded while the frame passes its calls on, so the tape is
// replayed where it is and keeps its room for the next frame's recording
// (a frame that makes a buffer flushes it, and most battle frames do).
void FlushTape()
{
    // The mode leaves kRecording first, so this frame's later calls go straight to GL and the end
    // of the frame knows that nothing is left to replay.
    s_Mode = kPassing;
    s_PreviousShown = false;
    Replay(s_Tape, true);
    s_Tape.Clear();
}

// Any call that is not recorded: the recorded ones go first, and what the
// colour buffer shows no longer follows from the previous frame's calls.
void BeforeOtherCall()
{
    if (s_Mode == kRecording)
        FlushTape();
    // This applies between frames as well: a single direct call made there forces the next frame
    // to be drawn in full.
    s_PreviousShown = false;
}

// Answers whether the caller should record. If not, the caller is about to call GL directly, so
// the claim that the previous frame is still shown is withdrawn here.
bool Recording()
{
    if (s_Mode == kRecording)
        return true;
    s_PreviousShown = false;
    return false;
}

// A draw whose vertices come from client memory is made at once, after the
// calls recorded before it.
void NoteDraw()
{
    // One enabled array in client memory is enough: the application may change that memory before
    // the frame ends. After the flush the mode is kPassing, so the caller then makes the draw
    // directly.
    for (int i = 0; i < s_AttributeCount; ++i)
        if (s_AttributeEnabled[i] && s_AttributeClient[i])
        {
            BeforeOtherCall();
            return;
        }
    // A draw before any clear builds on pixels from earlier frames, so skipping this frame could
    // show something else. Setting s_SawDraw also stops a later clear from making the frame
    // repeatable.
    if (!s_SawDraw)
    {
        s_SawDraw = true;
        s_Repeatable = false;
    }
}

// An entry made at once, after the recorded calls.
template <typename F, F GLFunctions::*Member> struct PassEntry;
template <typename R, typename... A, R (*GLFunctions::*Member)(A...)> struct PassEntry<R (*)(A...), Member>
{
    // The template arguments name a member of the function table, so each entry gets a plain
    // function with exactly the signature of the GL call, and its address fits into g_GL.
    static R Call(A... args)
    {
        BeforeOtherCall();
        return (s_Real.*Member)(args...);
    }
};

// An entry of plain values, recorded inside a frame.
template <typename F, F GLFunctions::*Member, Kind kind> struct RecordEntry;
template <typename... A, void (*GLFunctions::*Member)(A...), Kind kind>
struct RecordEntry<void (*)(A...), Member, kind>
{
    static void Call(A... args)
    {
        if (!Recording())
        {
            (s_Real.*Member)(args...);
            return;
        }
        // Inside this struct the name means the struct's own Replay, not the function above that
        // walks a tape.
        PutHeader(&Replay, kind);
        (PutValue(args), ...);
    }
    static void Replay(const unsigned char*& at, bool run)
    {
        // The braces matter: they guarantee evaluation from left to right, so the values are taken
        // in the order they were put. Function call parentheses would not promise that.
        std::tuple<A...> args{TakeValue<A>(at)...};
        if (run)
            std::apply(s_Real.*Member, args);
    }
};

#define KORVA_RECORD(name) &RecordEntry<decltype(GLFunctions::name), &GLFunctions::name, kStateCall>::Call

// Entries that point at values: the values are copied into the record.
template <int N, typename T, void (*GLFunctions::*Member)(GLint, GLsizei, const T*)> struct UniformVectorEntry
{
    // The block is count vectors of N values: Uniform3fv with a count of 2 copies 2 * 3 * 4 = 24
    // bytes. A negative count copies none, but is itself recorded and passed on, so GL still sees
    // it.
    static void Call(GLint location, GLsizei count, const T* values)
    {
        if (!Recording())
        {
            (s_Real.*Member)(location, count, values);
            return;
        }
        PutHeader(&Replay, kStateCall);
        PutValue(location);
        PutValue(count);
        PutBlock(values, count > 0 ? size_t(count) * N * sizeof(T) : 0);
    }
    static void Replay(const unsigned char*& at, bool run)
    {
        const GLint location = TakeValue<GLint>(at);
        const GLsizei count = TakeValue<GLsizei>(at);
        const void* values = TakeBlock(at);
        if (run)
            (s_Real.*Member)(location, count, static_cast<const T*>(values));
    }
};

// As for the vectors, with N * N floats for each matrix: one 4x4 matrix takes 64 bytes.
template <int N, void (*GLFunctions::*Member)(GLint, GLsizei, GLboolean, const GLfloat*)> struct UniformMatrixEntry
{
    static void Call(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values)
    {
        if (!Recording())
        {
            (s_Real.*Member)(location, count, transpose, values);
            return;
        }
        PutHeader(&Replay, kStateCall);
        PutValue(location);
        PutValue(count);
        PutValue(transpose);
        PutBlock(values, count > 0 ? size_t(count) * N * N * sizeof(GLfloat) : 0);
    }
    static void Replay(const unsigned char*& at, bool run)
    {
        const GLint location = TakeValue<GLint>(at);
        const GLsizei count = TakeValue<GLsizei>(at);
        const GLboolean transpose = TakeValue<GLboolean>(at);
        const void* values = TakeBlock(at);
        if (run)
            (s_Real.*Member)(location, count, transpose, static_cast<const GLfloat*>(values));
    }
};

// These calls have no count; the block is one vector of N floats.
template <int N, void (*GLFunctions::*Member)(GLuint, const GLfloat*)> struct VertexAttribVectorEntry
{
    static void Call(GLuint index, const GLfloat* values)
    {
        if (!Recording())
        {
            (s_Real.*Member)(index, values);
            return;
        }
        PutHeader(&Replay, kStateCall);
        PutValue(index);
        PutBlock(values, N * sizeof(GLfloat));
    }
    static void Replay(const unsigned char*& at, bool run)
    {
        const GLuint index = TakeValue<GLuint>(at);
        const void* values = TakeBlock(at);
        if (run)
            (s_Real.*Member)(index, static_cast<const GLfloat*>(values));
    }
};

// Copies the data because the caller may reuse its memory before the frame ends. The copy also
// takes part in the comparison, so changed vertices cause a full draw. As a state call, the upload
// is made even in a repeated frame.
struct BufferDataEntry
{
    static void Call(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
    {
        if (!Recording())
        {
            s_Real.BufferData(target, size, data, usage);
            return;
        }
        PutHeader(&Replay, kStateCall);
        PutValue(target);
        PutValue(size);
        PutValue(usage);
        PutBlock(data, size > 0 ? size_t(size) : 0);
    }
    // The usage was written before the data, unlike in the GL signature; the reads must follow the
    // order of writing.
    static void Replay(const unsigned char*& at, bool run)
    {
        const GLenum target = TakeValue<GLenum>(at);
        const GLsizeiptr size = TakeValue<GLsizeiptr>(at);
        const GLenum usage = TakeValue<GLenum>(at);
        const void* data = TakeBlock(at);
        if (run)
            s_Real.BufferData(target, size, data, usage);
    }
};

// Works as BufferDataEntry does, with the offset recorded as well, so moving the same bytes to
// another place in the buffer also counts as a change.
struct BufferSubDataEntry
{
    static void Call(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
    {
        if (!Recording())
        {
            s_Real.BufferSubData(target, offset, size, data);
            return;
        }
        PutHeader(&Replay, kStateCall);
        PutValue(target);
        PutValue(offset);
        PutValue(size);
        PutBlock(data, size > 0 ? size_t(size) : 0);
    }
    static void Replay(const unsigned char*& at, bool run)
    {
        const GLenum target = TakeValue<GLenum>(at);
        const GLintptr offset = TakeValue<GLintptr>(at);
        const GLsizeiptr size = TakeValue<GLsizeiptr>(at);
        const void* data = TakeBlock(at);
        if (run)
            s_Real.BufferSubData(target, offset, size, data);
    }
};

// Any type other than byte and short counts as four bytes. Six unsigned short indices thus copy 12
// bytes.
size_t IndexSize(GLenum type)
{
    return type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : 4;
}

struct DrawElementsEntry
{
    static void Call(GLenum mode, GLsizei count, GLenum type, const void* indices)
    {
        // NoteDraw may flush the tape, so the recording test below must come after it.
        if (s_Mode == kRecording)
            NoteDraw();
        if (!Recording())
        {
            s_Real.DrawElements(mode, count, type, indices);
            return;
        }
        PutHeader(&Replay, kDrawCall);
        PutValue(mode);
        PutValue(count);
        PutValue(type);
        // Indices in client memory are copied; in a buffer, the offset is kept.
        const bool client = s_ElementBuffer == 0;
        PutValue(static_cast<unsigned char>(client));
        if (client)
            PutBlock(indices, count > 0 ? size_t(count) * IndexSize(type) : 0);
        else
            PutValue(indices);
    }
    static void Replay(const unsigned char*& at, bool run)
    {
        const GLenum mode = TakeValue<GLenum>(at);
        const GLsizei count = TakeValue<GLsizei>(at);
        const GLenum type = TakeValue<GLenum>(at);
        const bool client = TakeValue<unsigned char>(at) != 0;
        // The flag tells which form was written. With an element buffer bound, the pointer value
        // is really a byte offset and must be passed on unchanged.
        const void* indices = client ? TakeBlock(at) : TakeValue<const void*>(at);
        if (run)
            s_Real.DrawElements(mode, count, type, indices);
    }
};

// Has its own function, since NoteDraw must run before the recording test inside RecordEntry.
void DrawArraysEntry(GLenum mode, GLint first, GLsizei count)
{
    if (s_Mode == kRecording)
        NoteDraw();
    RecordEntry<decltype(GLFunctions::DrawArrays), &GLFunctions::DrawArrays, kDrawCall>::Call(mode, first, count);
}

void VertexAttribPointerEntry(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                              const void* pointer)
{
    // Vertices in client memory have no known length: made at once.
    if (s_Mode == kRecording && s_ArrayBuffer == 0)
        BeforeOtherCall();
    // The array buffer is nonzero if recording still goes on here, so this attribute reads from a
    // buffer. After a flush the flags may go stale; the next frame's start queries them again.
    if (s_Mode == kRecording && index < GLuint(s_AttributeCount))
        s_AttributeClient[index] = false;
    RecordEntry<decltype(GLFunctions::VertexAttribPointer), &GLFunctions::VertexAttribPointer, kStateCall>::Call(
        index, size, type, normalized, stride, pointer);
}

// Followed only while recording, like the other tracked state, and only for attributes below the
// tracked count.
void EnableVertexAttribArrayEntry(GLuint index)
{
    if (s_Mode == kRecording && index < GLuint(s_AttributeCount))
        s_AttributeEnabled[index] = true;
    RecordEntry<decltype(GLFunctions::EnableVertexAttribArray), &GLFunctions::EnableVertexAttribArray,
                kStateCall>::Call(index);
}

void DisableVertexAttribArrayEntry(GLuint index)
{
    if (s_Mode == kRecording && index < GLuint(s_AttributeCount))
        s_AttributeEnabled[index] = false;
    RecordEntry<decltype(GLFunctions::DisableVertexAttribArray), &GLFunctions::DisableVertexAttribArray,
                kStateCall>::Call(index);
}

// The first clear decides whether the frame can be repeated. It must wipe colour, depth and
// stencil of the whole main framebuffer, so that the result depends on nothing left from before. A
// partial first clear rules the frame out, even if a full one follows.
void ClearEntry(GLbitfield mask)
{
    if (s_Mode == kRecording && !s_SawDraw)
    {
        const GLbitfield all = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        s_SawDraw = true;
        s_FrameFramebuffer = s_Framebuffer;
        // With a main size of 1280x720, a scissor box of (0, 0, 1280, 720) covers everything and
        // so does (-5, -5, 1300, 730), while (0, 0, 640, 720) does not.
        const bool whole = !s_Scissor || (s_ScissorBox[0] <= 0 && s_ScissorBox[1] <= 0 &&
                                          s_ScissorBox[0] + s_ScissorBox[2] >= s_MainSize[0] &&
                                          s_ScissorBox[1] + s_ScissorBox[3] >= s_MainSize[1]);
        // Masks count too, since a masked clear leaves old bits behind. For stencil just the low
        // eight bits are compared, so 0xff and a mask of all ones both pass.
        s_Repeatable = (mask & all) == all && s_Framebuffer == s_MainFramebuffer && whole && s_ColorMaskFull && s_DepthMask &&
                       (s_StencilFront & 0xff) == 0xff && (s_StencilBack & 0xff) == 0xff;
    }
    RecordEntry<decltype(GLFunctions::Clear), &GLFunctions::Clear, kDrawCall>::Call(mask);
}

// The array binding tells VertexAttribPointerEntry whether a pointer means client memory, and the
// element binding tells DrawElementsEntry whether to copy the indices.
void BindBufferEntry(GLenum target, GLuint buffer)
{
    if (s_Mode == kRecording)
    {
        if (target == GL_ARRAY_BUFFER)
            s_ArrayBuffer = buffer;
        else if (target == GL_ELEMENT_ARRAY_BUFFER)
            s_ElementBuffer = buffer;
    }
    RecordEntry<decltype(GLFunctions::BindBuffer), &GLFunctions::BindBuffer, kStateCall>::Call(target, buffer);
}

void BindFramebufferEntry(GLenum target, GLuint framebuffer)
{
    if (s_Mode == kRecording)
    {
        s_Framebuffer = framebuffer;
        // Once the frame has cleared or drawn, binding another framebuffer rules out a repeat,
        // even if nothing is drawn into it. Binds before the first clear are harmless, as
        // ClearEntry checks which framebuffer is current by then.
        if (s_SawDraw && framebuffer != s_FrameFramebuffer)
            s_Repeatable = false;
    }
    RecordEntry<decltype(GLFunctions::BindFramebuffer), &GLFunctions::BindFramebuffer, kStateCall>::Call(
        target, framebuffer);
}

// The box is kept even while the scissor test is off, because the test may be enabled later
// without setting the box again.
void ScissorEntry(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (s_Mode == kRecording)
    {
        s_ScissorBox[0] = x;
        s_ScissorBox[1] = y;
        s_ScissorBox[2] = width;
        s_ScissorBox[3] = height;
    }
    RecordEntry<decltype(GLFunctions::Scissor), &GLFunctions::Scissor, kStateCall>::Call(x, y, width, height);
}

void EnableEntry(GLenum cap)
{
    if (s_Mode == kRecording && cap == GL_SCISSOR_TEST)
        s_Scissor = true;
    RecordEntry<decltype(GLFunctions::Enable), &GLFunctions::Enable, kStateCall>::Call(cap);
}

void DisableEntry(GLenum cap)
{
    if (s_Mode == kRecording && cap == GL_SCISSOR_TEST)
        s_Scissor = false;
    RecordEntry<decltype(GLFunctions::Disable), &GLFunctions::Disable, kStateCall>::Call(cap);
}

// One masked channel is enough to make the mask count as partial, since a clear would then keep
// old values in that channel.
void ColorMaskEntry(GLboolean r, GLboolean g, GLboolean b, GLboolean a)
{
    if (s_Mode == kRecording)
        s_ColorMaskFull = r && g && b && a;
    RecordEntry<decltype(GLFunctions::ColorMask), &GLFunctions::ColorMask, kStateCall>::Call(r, g, b, a);
}

void DepthMaskEntry(GLboolean flag)
{
    if (s_Mode == kRecording)
        s_DepthMask = flag != GL_FALSE;
    RecordEntry<decltype(GLFunctions::DepthMask), &GLFunctions::DepthMask, kStateCall>::Call(flag);
}

void StencilMaskEntry(GLuint mask)
{
    if (s_Mode == kRecording)
        s_StencilFront = s_StencilBack = mask;
    RecordEntry<decltype(GLFunctions::StencilMask), &GLFunctions::StencilMask, kStateCall>::Call(mask);
}

void StencilMaskSeparateEntry(GLenum face, GLuint mask)
{
    if (s_Mode == kRecording)
    {
        // GL_FRONT_AND_BACK satisfies both tests and so sets both masks.
        if (face == GL_FRONT || face == GL_FRONT_AND_BACK)
            s_StencilFront = mask;
        if (face == GL_BACK || face == GL_FRONT_AND_BACK)
            s_StencilBack = mask;
    }
    RecordEntry<decltype(GLFunctions::StencilMaskSeparate), &GLFunctions::StencilMaskSeparate, kStateCall>::Call(
        face, mask);
}

// An extension that is absent keeps a null entry, so that code testing the pointer still sees it
// as missing. The present ones are passed through, so using one inside a frame ends the recording.
void WrapExtensionEntries()
{
#define KORVA_GL_EXTENSION_PASS(name, type)                                                                            \
    g_GL.name = s_Real.name ? &PassEntry<type, &GLFunctions::name>::Call : nullptr;
    KORVA_GL_EXTENSION_FUNCTIONS(KORVA_GL_EXTENSION_PASS)
#undef KORVA_GL_EXTENSION_PASS
}

// Asks through s_Real, because a query through g_GL would count as another call and end the
// recording.
GLint QueryInteger(GLenum name)
{
    GLint value = 0;
    s_Real.GetIntegerv(name, &value);
    return value;
}
} // namespace

void InstallRepeatedFrameRecording()
{
    // A second run would copy the wrappers into s_Real, and each of them would then call itself
    // without end.
    if (s_Installed)
        return;
    s_Installed = true;
    s_Real = g_GL;
#define KORVA_GL_CORE_PASS(name) g_GL.name = &PassEntry<decltype(GLFunctions::name), &GLFunctions::name>::Call;
    // Passing through is the default for each core function; the assignments below replace it
    // where a call can be recorded. A function added to the list later therefore flushes the tape
    // until it gets an entry of its own.
    KORVA_GL_CORE_FUNCTIONS(KORVA_GL_CORE_PASS)
#undef KORVA_GL_CORE_PASS
    WrapExtensionEntries();

    // State calls of plain values.
    g_GL.ActiveTexture = KORVA_RECORD(ActiveTexture);
    g_GL.BindRenderbuffer = KORVA_RECORD(BindRenderbuffer);
    g_GL.BindTexture = KORVA_RECORD(BindTexture);
    g_GL.BlendColor = KORVA_RECORD(BlendColor);
    g_GL.BlendEquation = KORVA_RECORD(BlendEquation);
    g_GL.BlendEquationSeparate = KORVA_RECORD(BlendEquationSeparate);
    g_GL.BlendFunc = KORVA_RECORD(BlendFunc);
    g_GL.BlendFuncSeparate = KORVA_RECORD(BlendFuncSeparate);
    g_GL.ClearColor = KORVA_RECORD(ClearColor);
    g_GL.ClearDepthf = KORVA_RECORD(ClearDepthf);
    g_GL.ClearStencil = KORVA_RECORD(ClearStencil);
    g_GL.CullFace = KORVA_RECORD(CullFace);
    g_GL.DepthFunc = KORVA_RECORD(DepthFunc);
    g_GL.DepthRangef = KORVA_RECORD(DepthRangef);
    g_GL.FrontFace = KORVA_RECORD(FrontFace);
    g_GL.Hint = KORVA_RECORD(Hint);
    g_GL.LineWidth = KORVA_RECORD(LineWidth);
    g_GL.PixelStorei = KORVA_RECORD(PixelStorei);
    g_GL.PolygonOffset = KORVA_RECORD(PolygonOffset);
    g_GL.SampleCoverage = KORVA_RECORD(SampleCoverage);
    g_GL.StencilFunc = KORVA_RECORD(StencilFunc);
    g_GL.StencilFuncSeparate = KORVA_RECORD(StencilFuncSeparate);
    g_GL.StencilOp = KORVA_RECORD(StencilOp);
    g_GL.StencilOpSeparate = KORVA_RECORD(StencilOpSeparate);
    g_GL.TexParameterf = KORVA_RECORD(TexParameterf);
    g_GL.TexParameteri = KORVA_RECORD(TexParameteri);
    g_GL.Uniform1f = KORVA_RECORD(Uniform1f);
    g_GL.Uniform2f = KORVA_RECORD(Uniform2f);
    g_GL.Uniform3f = KORVA_RECORD(Uniform3f);
    g_GL.Uniform4f = KORVA_RECORD(Uniform4f);
    g_GL.Uniform1i = KORVA_RECORD(Uniform1i);
    g_GL.Uniform2i = KORVA_RECORD(Uniform2i);
    g_GL.Uniform3i = KORVA_RECORD(Uniform3i);
    g_GL.Uniform4i = KORVA_RECORD(Uniform4i);
    g_GL.UseProgram = KORVA_RECORD(UseProgram);
    g_GL.VertexAttrib1f = KORVA_RECORD(VertexAttrib1f);
    g_GL.VertexAttrib2f = KORVA_RECORD(VertexAttrib2f);
    g_GL.VertexAttrib3f = KORVA_RECORD(VertexAttrib3f);
    g_GL.VertexAttrib4f = KORVA_RECORD(VertexAttrib4f);
    g_GL.Viewport = KORVA_RECORD(Viewport);
    // State calls that point at values.
    g_GL.Uniform1fv = &UniformVectorEntry<1, GLfloat, &GLFunctions::Uniform1fv>::Call;
    g_GL.Uniform2fv = &UniformVectorEntry<2, GLfloat, &GLFunctions::Uniform2fv>::Call;
    g_GL.Uniform3fv = &UniformVectorEntry<3, GLfloat, &GLFunctions::Uniform3fv>::Call;
    g_GL.Uniform4fv = &UniformVectorEntry<4, GLfloat, &GLFunctions::Uniform4fv>::Call;
    g_GL.Uniform1iv = &UniformVectorEntry<1, GLint, &GLFunctions::Uniform1iv>::Call;
    g_GL.Uniform2iv = &UniformVectorEntry<2, GLint, &GLFunctions::Uniform2iv>::Call;
    g_GL.Uniform3iv = &UniformVectorEntry<3, GLint, &GLFunctions::Uniform3iv>::Call;
    g_GL.Uniform4iv = &UniformVectorEntry<4, GLint, &GLFunctions::Uniform4iv>::Call;
    g_GL.UniformMatrix2fv = &UniformMatrixEntry<2, &GLFunctions::UniformMatrix2fv>::Call;
    g_GL.UniformMatrix3fv = &UniformMatrixEntry<3, &GLFunctions::UniformMatrix3fv>::Call;
    g_GL.UniformMatrix4fv = &UniformMatrixEntry<4, &GLFunctions::UniformMatrix4fv>::Call;
    g_GL.VertexAttrib1fv = &VertexAttribVectorEntry<1, &GLFunctions::VertexAttrib1fv>::Call;
    g_GL.VertexAttrib2fv = &VertexAttribVectorEntry<2, &GLFunctions::VertexAttrib2fv>::Call;
    g_GL.VertexAttrib3fv = &VertexAttribVectorEntry<3, &GLFunctions::VertexAttrib3fv>::Call;
    g_GL.VertexAttrib4fv = &VertexAttribVectorEntry<4, &GLFunctions::VertexAttrib4fv>::Call;
    g_GL.BufferData = &BufferDataEntry::Call;
    g_GL.BufferSubData = &BufferSubDataEntry::Call;
    // Calls whose values the recording follows.
    g_GL.BindBuffer = &BindBufferEntry;
    g_GL.BindFramebuffer = &BindFramebufferEntry;
    g_GL.Scissor = &ScissorEntry;
    g_GL.Enable = &EnableEntry;
    g_GL.Disable = &DisableEntry;
    g_GL.ColorMask = &ColorMaskEntry;
    g_GL.DepthMask = &DepthMaskEntry;
    g_GL.StencilMask = &StencilMaskEntry;
    g_GL.StencilMaskSeparate = &StencilMaskSeparateEntry;
    g_GL.VertexAttribPointer = &VertexAttribPointerEntry;
    g_GL.EnableVertexAttribArray = &EnableVertexAttribArrayEntry;
    g_GL.DisableVertexAttribArray = &DisableVertexAttribArrayEntry;
    // Clears and draws: left out of a repeated frame.
    g_GL.Clear = &ClearEntry;
    g_GL.DrawArrays = &DrawArraysEntry;
    g_GL.DrawElements = &DrawElementsEntry::Call;
}

bool IsRepeatedFrameRecordingInstalled()
{
    return s_Installed;
}

// Takes over newly looked-up extension entries. They must be the real ones, not wrappers. s_Real
// is filled first, because the wrapping step reads it to see which extensions exist; the core
// entries stay as they are.
void RefreshRepeatedFrameExtensions(const GLFunctions& looked)
{
#define KORVA_GL_EXTENSION_KEEP(name, type) s_Real.name = looked.name;
    KORVA_GL_EXTENSION_FUNCTIONS(KORVA_GL_EXTENSION_KEEP)
#undef KORVA_GL_EXTENSION_KEEP
    WrapExtensionEntries();
}

// Starts a frame, unless one is already running or the wrappers are not installed. The tracked
// state is read from GL each time, since calls made between frames are not followed.
void BeginRepeatedFrameRecording(unsigned mainFramebuffer, int width, int height)
{
    if (!s_Installed || s_Mode != kIdle)
        return;
    // Another framebuffer or size means that the colour buffer no longer holds the previous frame,
    // even if the calls turn out equal.
    if (width <= 0 || height <= 0 || mainFramebuffer != s_MainFramebuffer || width != s_MainSize[0] ||
        height != s_MainSize[1])
        s_PreviousShown = false;
    s_MainFramebuffer = mainFramebuffer;
    s_MainSize[0] = width;
    s_MainSize[1] = height;
    // With an empty size the mode stays idle, so the frame's calls are made at once.
    if (width <= 0 || height <= 0)
        return;
    s_Mode = kRecording;
    s_Tape.Clear();
    s_ArrayBuffer = GLuint(QueryInteger(GL_ARRAY_BUFFER_BINDING));
    s_ElementBuffer = GLuint(QueryInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING));
    s_Framebuffer = GLuint(QueryInteger(GL_FRAMEBUFFER_BINDING));
    s_Scissor = s_Real.IsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
    s_Real.GetIntegerv(GL_SCISSOR_BOX, s_ScissorBox);
    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    s_Real.GetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    s_ColorMaskFull = colorMask[0] && colorMask[1] && colorMask[2] && colorMask[3];
    GLboolean depthMask = GL_TRUE;
    s_Real.GetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    s_DepthMask = depthMask != GL_FALSE;
    s_StencilFront = GLuint(QueryInteger(GL_STENCIL_WRITEMASK));
    s_StencilBack = GLuint(QueryInteger(GL_STENCIL_BACK_WRITEMASK));
    // Limits the count to the fixed arrays. A driver reporting 16 attributes gives 16, and one
    // reporting 64 gives 32.
    s_AttributeCount = std::min(QueryInteger(GL_MAX_VERTEX_ATTRIBS), kMaxTrackedAttributes);
    for (int i = 0; i < s_AttributeCount; ++i)
    {
        GLint enabled = 0, buffer = 0;
        s_Real.GetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        s_Real.GetVertexAttribiv(GLuint(i), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        s_AttributeEnabled[i] = enabled != 0;
        // An attribute that was never set up also reports buffer 0. That does no harm, because
        // NoteDraw looks at enabled attributes only.
        s_AttributeClient[i] = buffer == 0;
    }
    s_SawDraw = false;
    s_Repeatable = false;
}

// Ends the frame: it makes the recorded calls, with or without the draws, and keeps the tape for
// the next comparison. A frame that was flushed has already made its calls, so just the mode is
// reset.
void EndRepeatedFrameRecording()
{
    if (s_Mode == kPassing)
    {
        s_Mode = kIdle;
        s_PreviousShown = false;
        return;
    }
    if (s_Mode != kRecording)
        return;
    s_Mode = kIdle;
    ++s_RecordedFrames;
    // All three are needed: this frame starts from a full clear, the colour buffer still shows the
    // previous frame, and the calls are identical in order and values.
    const bool repeat = s_Repeatable && s_PreviousShown && s_Tape == s_Previous;
    if (repeat)
        ++s_RepeatedFrames;
    // State calls are made even in a repeated frame, so GL ends up in the state that the
    // application believes it has set.
    Replay(s_Tape, !repeat);
    // Exchanges the storage instead of copying it, so both tapes keep their room. After a repeat
    // the contents are equal anyway.
    s_Previous.Swap(s_Tape);
    s_Tape.Clear();
    // After a repeat this is true again, so a run of equal frames keeps being skipped. A frame
    // that did not begin with a full clear cannot serve as the model for the next one.
    s_PreviousShown = s_Repeatable;
}

// For code that needs the recorded calls to have reached GL. During a frame this gives up the
// repeat of that frame, and between frames that of the next one.
void FlushRepeatedFrameRecording()
{
    BeforeOtherCall();
}

// Forces the next frame to be drawn, for changes to the displayed pixels that do not pass through
// g_GL. The recording itself goes on.
void ForgetRepeatedFrame()
{
    s_PreviousShown = false;
}

long RepeatedFrameCount()
{
    return s_RepeatedFrames;
}

// Counts frames that were recorded to their end, the repeated ones included; flushed frames are
// left out.
long RecordedFrameCount()
{
    return s_RecordedFrames;
}

void RemoveRepeatedFrameRecording()
{
    if (!s_Installed)
        return;
    // Calls still on the tape have not reached GL and would be lost, so they are made before the
    // table is restored.
    if (s_Mode == kRecording)
        FlushTape();
    g_GL = s_Real;
    s_Installed = false;
    s_Mode = kIdle;
    s_Tape.Clear();
    // Gives the memory back, while s_Tape is just emptied and keeps its room for a later
    // installation.
    s_Previous.Release();
    s_PreviousShown = false;
    s_RepeatedFrames = 0;
    s_RecordedFrames = 0;
}
