// A library a frame benchmark preloads into the player (LD_PRELOAD) to stamp
// its frames from outside the game's code. The player presents each frame
// of its loop by one glFlush (the layer's present, the only flush it makes),
// so the stamps are taken there: each line of the file written is one frame,
// from the present before it to its own present. Beside the wall time the
// library keeps what tells a long frame's cause: the main thread's CPU time,
// the whole process's (the rasteriser's threads are in it), the time the
// main thread waited inside GL calls that wait for the rasteriser (clear,
// finish, flush, the present's fence calls, and the time off the core in
// draws and buffer updates),
// inside pixel read-backs and inside texture uploads (and how much of the
// uploads' time was spent off the core: an upload into a texture that the
// frame still being rasterised reads waits for the rasteriser to finish it),
// inside a file's sync to disk (a sync waits for the disk, however busy
// other processes keep it), the
// frame's draws, the known lines the player printed during the frame
// (the engine's own log of an asset unload, a scene's destruction, a
// written screenshot), which name what the frame did, and, through the
// managed runtime's profiler interface, the main thread's time compiling
// managed methods on their first call and the time the runtime's collector
// held every thread stopped.
//
// KORVA_FRAME_STAMPS names a folder; each process that presents writes
// frames-<pid>.txt there (frame 0 runs from the process's start to its first
// present):
//   frame N WALL_MS MAIN_CPU_MS PROCESS_CPU_MS GL_WAIT_MS UPLOAD_MS DRAWS INDICES END_MS READ_MS TAGS COMPILE_MS COLLECT_MS QUEUED_MS UPLOAD_WAIT_MS SYNC_MS SHOT_MS SHOT_MAIN_MS
// (END_MS: the present's time on the monotonic clock, as profilers stamp
// their samples, so a frame's samples can be picked out; TAGS: the names of
// the lines seen, joined by "+", or "-"; the runtime's figures count from
// the first present on; QUEUED_MS: the main thread's time runnable but
// waiting for a core, from the scheduler's figures for the thread;
// UPLOAD_MS: the main thread's time in texture uploads but for its time in
// them runnable and waiting for a core, which QUEUED_MS counts;
// UPLOAD_WAIT_MS: the part of UPLOAD_MS the main thread spent off the core,
// blocked (not runnable);
// SYNC_MS: the main thread's time in fsync and fdatasync;
// SHOT_MS: the wall time of the frame's screenshots written for a scripted
// input (a "-> wrote frame" line), each from its read-back's start to that
// line: the read-back, which waits for the rasteriser to finish the frame
// it reads, and the picture's encoding and writing; SHOT_MAIN_MS: the main
// thread's CPU time in them. The rasteriser waits inside a screenshot are
// its own and are left out of GL_WAIT_MS).
// With KORVA_FRAME_JIT=MS set, the methods the main thread compiled in each
// frame longer than MS follow that frame's line, one a line:
//   jit MS NAME
// With KORVA_FRAME_DRAWS=MS set too, the draws of the frame before each
// frame longer than MS follow that frame's line (the frame that queued the
// rasteriser's work a long frame waits for), one a line:
//   draw MODE COUNT TEXTURE WxH LEVELS MIN_FILTER BLEND SRC DST X0 Y0 X1 Y1
// the texture on unit 0, its size, its uploaded levels and minifying filter,
// and the extents of the draw's vertices (attribute 0, as the vertex buffer
// holds them, before the vertex shader) where the library saw their data.
#include <dlfcn.h>
#include <stdarg.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
double Now(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

template <class F> F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct TextureInfo
{
    int width = 0, height = 0, levels = 0;
    int minFilter = GL_NEAREST_MIPMAP_LINEAR;
};

struct Draw
{
    unsigned mode, count, texture;
    bool blend;
    unsigned src, dst;
    float x0, y0, x1, y1;
};

struct Attribute
{
    int size = 0;
    unsigned type = 0;
    int stride = 0;
    const void* pointer = nullptr;
    unsigned buffer = 0;
};

// The player's lines that name a frame's work: the start of the line's
// format, and the tag the frame gets.
const struct
{
    const char* format;
    const char* tag;
} kTaggedLines[] = {
    {"\nUnloading %d unused Assets", "unload"},
    {"UnloadTime:", "scene-destroyed"},
    {"-> wrote frame", "screenshot"},
    {"Unloading %d Unused Serialized files", "files-unloaded"},
};
const unsigned kTagCount = sizeof(kTaggedLines) / sizeof(kTaggedLines[0]);

void WriteTags(FILE* out, unsigned tags, double jit, double collect, double queued, double uploadWait, double sync,
               double shot, double shotMain)
{
    bool any = false;
    for (unsigned i = 0; i < kTagCount; ++i)
        if (tags & (1u << i))
        {
            fprintf(out, "%s%s", any ? "+" : "", kTaggedLines[i].tag);
            any = true;
        }
    fprintf(out, "%s %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", any ? "" : "-", jit, collect, queued, uploadWait, sync,
            shot, shotMain);
}

// The clocks when the library was loaded (plain values, set before any
// constructor of the file's objects may have run).
double s_LoadWall = 0, s_LoadMain = 0, s_LoadProcess = 0;

void WatchRuntime();
// The time the managed runtime's collector held the world stopped, summed
// over the process (the collector may run on any thread; every thread,
// the main one too, waits while the world is stopped).
std::atomic<double> s_Collecting{0};

struct Stamps
{
    FILE* out = nullptr;
    bool tried = false;
    double drawsOver = -1, jitNamesOver = -1;
    // The methods the main thread compiled this frame and the time each took
    // (kept only while they are listed).
    std::vector<std::pair<std::string, double>> jitMethods;
    long frame = 0;
    double lastWall = 0, lastMain = 0, lastProcess = 0, lastQueued = 0;
    // The main thread's scheduler figures (its time runnable but waiting
    // for a core is the second), or -1.
    int schedstat = -1;
    double glWait = 0, upload = 0, uploadWait = 0, readBack = 0, jit = 0, sync = 0;
    // The frame's screenshots (SHOT_MS, SHOT_MAIN_MS), and where the one
    // being written started: its wall and CPU clocks and the rasteriser wait
    // so far (-1 while none is being written).
    double shot = 0, shotMain = 0;
    double shotStart = -1, shotStartMain = 0, shotStartGlWait = 0;
    unsigned tags = 0;
    long draws = 0, indices = 0;
    // Unit 0's texture, the active unit, blend state, every texture's shape.
    unsigned activeUnit = 0, boundTexture = 0;
    bool blend = false;
    unsigned src = GL_ONE, dst = GL_ZERO;
    std::map<unsigned, TextureInfo> textures;
    // What the buffers hold (kept only while draws are dumped), the bound
    // array and index buffers and attribute 0's layout.
    std::map<unsigned, std::vector<char>> buffers;
    unsigned arrayBuffer = 0, elementBuffer = 0;
    Attribute position;
    std::vector<Draw> frameDraws, previousDraws;

    bool Open()
    {
        if (tried)
            return out != nullptr;
        tried = true;
        const char* folder = getenv("KORVA_FRAME_STAMPS");
        if (!folder || !*folder)
            return false;
        const std::string path = std::string(folder) + "/frames-" + std::to_string(getpid()) + ".txt";
        out = fopen(path.c_str(), "w");
        if (const char* over = getenv("KORVA_FRAME_DRAWS"))
            drawsOver = atof(over);
        if (const char* over = getenv("KORVA_FRAME_JIT"))
            jitNamesOver = atof(over);
        WatchRuntime();
        // The first line runs from the library's load, the process's start.
        lastWall = s_LoadWall;
        lastMain = s_LoadMain;
        lastProcess = s_LoadProcess;
        schedstat = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        lastQueued = Queued();
        return out != nullptr;
    }

    // The main thread's time waiting for a core so far, in milliseconds.
    double Queued()
    {
        char text[128];
        const ssize_t read = schedstat >= 0 ? pread(schedstat, text, sizeof text - 1, 0) : -1;
        if (read <= 0)
            return 0;
        text[read] = 0;
        unsigned long long running = 0, waiting = 0;
        return sscanf(text, "%llu %llu", &running, &waiting) == 2 ? waiting / 1e6 : 0;
    }

    // Ends a frame at its present.
    void Present()
    {
        if (!Open())
            return;
        const double wall = Now(CLOCK_MONOTONIC), main = Now(CLOCK_THREAD_CPUTIME_ID),
                     process = Now(CLOCK_PROCESS_CPUTIME_ID);
        const double ms = wall - lastWall;
        fprintf(out, "frame %ld %.3f %.3f %.3f %.3f %.3f %ld %ld %.3f %.3f ", frame, ms, main - lastMain,
                process - lastProcess, glWait, upload, draws, indices, wall, readBack);
        const double collect = s_Collecting.exchange(0);
        const double queued = Queued();
        WriteTags(out, tags, jit, collect, queued - lastQueued, uploadWait, sync, shot, shotMain);
        lastQueued = queued;
        if (jitNamesOver >= 0 && ms > jitNamesOver)
            for (const auto& method : jitMethods)
                fprintf(out, "jit %.3f %s\n", method.second, method.first.c_str());
        jitMethods.clear();
        if (drawsOver >= 0 && ms > drawsOver)
            for (const Draw& d : previousDraws)
            {
                const TextureInfo t = textures.count(d.texture) ? textures[d.texture] : TextureInfo();
                fprintf(out, "draw 0x%x %u %u %dx%d %d 0x%x %d 0x%x 0x%x %g %g %g %g\n", d.mode, d.count, d.texture,
                        t.width, t.height, t.levels, t.minFilter, d.blend ? 1 : 0, d.src, d.dst, d.x0, d.y0, d.x1, d.y1);
            }
        if ((frame & 63) == 0)
            fflush(out);
        ++frame;
        lastWall = wall;
        lastMain = main;
        lastProcess = process;
        glWait = upload = uploadWait = readBack = jit = sync = shot = shotMain = 0;
        shotStart = -1;
        tags = 0;
        draws = indices = 0;
        previousDraws.swap(frameDraws);
        frameDraws.clear();
    }

    // A screenshot's read-back starts one (the first read-back of a
    // screenshot; its line ends it).
    void ShotStarts()
    {
        if (shotStart >= 0)
            return;
        shotStart = Now(CLOCK_MONOTONIC);
        shotStartMain = Now(CLOCK_THREAD_CPUTIME_ID);
        shotStartGlWait = glWait;
    }

    void ShotEnds()
    {
        if (shotStart < 0)
            return;
        shot += Now(CLOCK_MONOTONIC) - shotStart;
        shotMain += Now(CLOCK_THREAD_CPUTIME_ID) - shotStartMain;
        glWait = shotStartGlWait;
        shotStart = -1;
    }

    // Attribute 0 of vertex v, or false where its data is unknown.
    bool Position(unsigned v, float* x, float* y)
    {
        if (position.type != GL_FLOAT || position.size < 2)
            return false;
        const size_t stride = position.stride ? size_t(position.stride) : size_t(position.size) * 4;
        const char* base;
        size_t limit = SIZE_MAX;
        if (position.buffer)
        {
            auto it = buffers.find(position.buffer);
            if (it == buffers.end())
                return false;
            base = it->second.data() + reinterpret_cast<size_t>(position.pointer);
            limit = it->second.size() - std::min(it->second.size(), reinterpret_cast<size_t>(position.pointer));
        }
        else
            base = static_cast<const char*>(position.pointer);
        if (!base || size_t(v) * stride + 8 > limit)
            return false;
        const float* p = reinterpret_cast<const float*>(base + size_t(v) * stride);
        *x = p[0];
        *y = p[1];
        return true;
    }

    void NoteDraw(unsigned mode, unsigned count, unsigned indexType = 0, const void* indexData = nullptr, int first = 0)
    {
        ++draws;
        indices += count;
        if (drawsOver < 0)
            return;
        Draw d = {mode, count, boundTexture, blend, src, dst, 1e30f, 1e30f, -1e30f, -1e30f};
        const char* index = static_cast<const char*>(indexData);
        size_t indexLimit = SIZE_MAX;
        if (indexType && elementBuffer)
        {
            auto it = buffers.find(elementBuffer);
            index = it == buffers.end() ? nullptr : it->second.data() + reinterpret_cast<size_t>(indexData);
            indexLimit = it == buffers.end() ? 0 : it->second.size() - reinterpret_cast<size_t>(indexData);
        }
        for (unsigned i = 0; i < count; ++i)
        {
            unsigned v = unsigned(first) + i;
            if (indexType == GL_UNSIGNED_SHORT)
            {
                if (!index || (i + 1) * 2 > indexLimit)
                    break;
                v = reinterpret_cast<const unsigned short*>(index)[i];
            }
            else if (indexType == GL_UNSIGNED_BYTE)
            {
                if (!index || i + 1 > indexLimit)
                    break;
                v = reinterpret_cast<const unsigned char*>(index)[i];
            }
            float x, y;
            if (!Position(v, &x, &y))
                break;
            d.x0 = std::min(d.x0, x);
            d.y0 = std::min(d.y0, y);
            d.x1 = std::max(d.x1, x);
            d.y1 = std::max(d.y1, y);
        }
        frameDraws.push_back(d);
    }

    ~Stamps()
    {
        if (out)
            fclose(out);
    }
};

Stamps s_Stamps;
pthread_t s_MainThread;
bool s_MainKnown = false;

// The library is loaded on the process's main thread, which runs the
// player loop; only its calls count.
__attribute__((constructor)) void NoteMainThread()
{
    s_MainThread = pthread_self();
    s_MainKnown = true;
    s_LoadWall = Now(CLOCK_MONOTONIC);
    s_LoadMain = Now(CLOCK_THREAD_CPUTIME_ID);
    s_LoadProcess = Now(CLOCK_PROCESS_CPUTIME_ID);
}

bool OnMain()
{
    return s_MainKnown && pthread_equal(pthread_self(), s_MainThread);
}

// The managed runtime, watched through its profiler interface where the
// player has that runtime (looked up, so the library needs none): the main
// thread's time compiling methods, the outermost compilation timed whole
// (one may start others, its wrappers), and the collector's stopped world.
struct Compiler
{
    int depth = 0;
    double start = 0;
    char* (*fullName)(void* method, int signature) = nullptr;
    void (*freeName)(void* text) = nullptr;
};
Compiler s_Compiler;
// When the collector stopped the world (its events come one at a time,
// under the collector's lock).
double s_StoppedAt = -1;

// The runtime's collection events that stop and restart the world.
enum
{
    kBeforeWorldStops = 6,
    kAfterWorldStarts = 9
};

void CollectionEvent(void*, int event, uint32_t, int)
{
    if (event == kBeforeWorldStops)
        s_StoppedAt = Now(CLOCK_MONOTONIC);
    else if (event == kAfterWorldStarts && s_StoppedAt >= 0)
    {
        const double ms = Now(CLOCK_MONOTONIC) - s_StoppedAt;
        s_StoppedAt = -1;
        double sum = s_Collecting.load();
        while (!s_Collecting.compare_exchange_weak(sum, sum + ms))
        {
        }
    }
}

void CompileBegins(void*, void*)
{
    if (OnMain() && s_Compiler.depth++ == 0)
        s_Compiler.start = Now(CLOCK_MONOTONIC);
}

void CompileEnds(void* method)
{
    if (!OnMain() || s_Compiler.depth == 0 || --s_Compiler.depth > 0)
        return;
    const double ms = Now(CLOCK_MONOTONIC) - s_Compiler.start;
    s_Stamps.jit += ms;
    if (s_Stamps.jitNamesOver >= 0 && s_Compiler.fullName)
    {
        char* name = s_Compiler.fullName(method, 1);
        s_Stamps.jitMethods.emplace_back(name ? name : "?", ms);
        if (name && s_Compiler.freeName)
            s_Compiler.freeName(name);
    }
}

void CompileDone(void*, void* method, void*) { CompileEnds(method); }
void CompileFailed(void*, void* method) { CompileEnds(method); }

void WatchRuntime()
{
    using SetBegin = void (*)(void*, void (*)(void*, void*));
    using SetDone = void (*)(void*, void (*)(void*, void*, void*));
    using SetCollection = void (*)(void*, void (*)(void*, int, uint32_t, int));
    void* (*create)(void*) = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "mono_profiler_create"));
    auto setBegin = reinterpret_cast<SetBegin>(dlsym(RTLD_DEFAULT, "mono_profiler_set_jit_begin_callback"));
    auto setFailed = reinterpret_cast<SetBegin>(dlsym(RTLD_DEFAULT, "mono_profiler_set_jit_failed_callback"));
    auto setDone = reinterpret_cast<SetDone>(dlsym(RTLD_DEFAULT, "mono_profiler_set_jit_done_callback"));
    auto setCollection = reinterpret_cast<SetCollection>(dlsym(RTLD_DEFAULT, "mono_profiler_set_gc_event_callback"));
    if (!create || !setBegin || !setFailed || !setDone || !setCollection)
        return;
    s_Compiler.fullName = reinterpret_cast<char* (*)(void*, int)>(dlsym(RTLD_DEFAULT, "mono_method_full_name"));
    s_Compiler.freeName = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "mono_free"));
    void* handle = create(nullptr);
    if (!handle)
        return;
    setBegin(handle, CompileBegins);
    setFailed(handle, CompileFailed);
    setDone(handle, CompileDone);
    setCollection(handle, CollectionEvent);
}

template <class Call> void Timed(double& into, Call call)
{
    const double start = Now(CLOCK_MONOTONIC);
    call();
    into += Now(CLOCK_MONOTONIC) - start;
}

// The time a call spent off the core: a draw or a buffer's update does its
// own work on the calling thread and may also wait there for the
// rasteriser's queue to take it; only the wait counts.
template <class Call> void TimedWait(double& into, Call call)
{
    const double start = Now(CLOCK_MONOTONIC), startCpu = Now(CLOCK_THREAD_CPUTIME_ID);
    call();
    into += std::max(0.0, (Now(CLOCK_MONOTONIC) - start) - (Now(CLOCK_THREAD_CPUTIME_ID) - startCpu));
}

// A texture upload's time, and the part of it off the core (the upload
// waiting for the rasteriser to let go of the texture). The time the thread
// was runnable but had no core (the change of its run delay across the
// call) is neither: the frame's queued time already counts it, and on a
// busy machine it would otherwise pass for a wait for the rasteriser.
template <class Call> void TimedUpload(Call call)
{
    const double start = Now(CLOCK_MONOTONIC), startCpu = Now(CLOCK_THREAD_CPUTIME_ID);
    const double startQueued = s_Stamps.Queued();
    call();
    const double cpu = Now(CLOCK_THREAD_CPUTIME_ID) - startCpu;
    const double queued = std::max(0.0, s_Stamps.Queued() - startQueued);
    const double wall = std::max(cpu, Now(CLOCK_MONOTONIC) - start - queued);
    s_Stamps.upload += wall;
    s_Stamps.uploadWait += wall - cpu;
}

// The present's fence calls (the player looks them up through EGL's
// procedure lookup, so they are wrapped there): a fence made on the frame
// just submitted, and the wait for the one before, with its release. Any of
// them can wait for the rasteriser (the fence's flush hands the frame to a
// queue that may be full), and their time counts as that wait.
using CreateSync = void* (*)(void* display, unsigned type, const int* attributes);
using ClientWaitSync = int (*)(void* display, void* sync, int flags, unsigned long long timeout);
using DestroySync = unsigned (*)(void* display, void* sync);
CreateSync s_CreateSync = nullptr;
ClientWaitSync s_ClientWaitSync = nullptr;
DestroySync s_DestroySync = nullptr;

void* TimedCreateSync(void* display, unsigned type, const int* attributes)
{
    if (!OnMain())
        return s_CreateSync(display, type, attributes);
    void* result = nullptr;
    Timed(s_Stamps.glWait, [&] { result = s_CreateSync(display, type, attributes); });
    return result;
}

int TimedClientWaitSync(void* display, void* sync, int flags, unsigned long long timeout)
{
    if (!OnMain())
        return s_ClientWaitSync(display, sync, flags, timeout);
    int result = 0;
    Timed(s_Stamps.glWait, [&] { result = s_ClientWaitSync(display, sync, flags, timeout); });
    return result;
}

unsigned TimedDestroySync(void* display, void* sync)
{
    if (!OnMain())
        return s_DestroySync(display, sync);
    unsigned result = 0;
    Timed(s_Stamps.glWait, [&] { result = s_DestroySync(display, sync); });
    return result;
}
} // namespace

extern "C"
{
    using Procedure = void (*)();
    Procedure eglGetProcAddress(const char* name)
    {
        static auto next = Next<Procedure (*)(const char*)>("eglGetProcAddress");
        const Procedure found = next(name);
        if (!found || !name)
            return found;
        if (std::strcmp(name, "eglCreateSyncKHR") == 0)
        {
            s_CreateSync = reinterpret_cast<CreateSync>(found);
            return reinterpret_cast<Procedure>(&TimedCreateSync);
        }
        if (std::strcmp(name, "eglClientWaitSyncKHR") == 0)
        {
            s_ClientWaitSync = reinterpret_cast<ClientWaitSync>(found);
            return reinterpret_cast<Procedure>(&TimedClientWaitSync);
        }
        if (std::strcmp(name, "eglDestroySyncKHR") == 0)
        {
            s_DestroySync = reinterpret_cast<DestroySync>(found);
            return reinterpret_cast<Procedure>(&TimedDestroySync);
        }
        return found;
    }

    void glFlush()
    {
        static auto next = Next<void (*)()>("glFlush");
        if (!OnMain())
            return next();
        Timed(s_Stamps.glWait, next);
        s_Stamps.Present();
    }

    // The player prints its log through vfprintf; the formats of the lines
    // that name a frame's work tag the frame.
    int vfprintf(FILE* stream, const char* format, va_list args)
    {
        static auto next = Next<int (*)(FILE*, const char*, va_list)>("vfprintf");
        if (OnMain() && format)
            for (unsigned i = 0; i < kTagCount; ++i)
                if (std::strncmp(format, kTaggedLines[i].format, std::strlen(kTaggedLines[i].format)) == 0)
                {
                    s_Stamps.tags |= 1u << i;
                    // A written screenshot's line ends its time.
                    if (std::strcmp(kTaggedLines[i].tag, "screenshot") == 0)
                        s_Stamps.ShotEnds();
                }
        return next(stream, format, args);
    }

    // A file's sync to disk on the main thread (the user defaults, a table's
    // copy or a purchase's record, written whole and synced before they
    // replace the old file).
    int fsync(int fd)
    {
        static auto next = Next<int (*)(int)>("fsync");
        if (!OnMain())
            return next(fd);
        int result = 0;
        Timed(s_Stamps.sync, [&] { result = next(fd); });
        return result;
    }

    int fdatasync(int fd)
    {
        static auto next = Next<int (*)(int)>("fdatasync");
        if (!OnMain())
            return next(fd);
        int result = 0;
        Timed(s_Stamps.sync, [&] { result = next(fd); });
        return result;
    }

    void glClear(GLbitfield mask)
    {
        static auto next = Next<void (*)(GLbitfield)>("glClear");
        if (!OnMain())
            return next(mask);
        Timed(s_Stamps.glWait, [&] { next(mask); });
    }

    void glFinish()
    {
        static auto next = Next<void (*)()>("glFinish");
        if (!OnMain())
            return next();
        Timed(s_Stamps.glWait, next);
    }

    void glReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels)
    {
        static auto next = Next<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>("glReadPixels");
        if (!OnMain())
            return next(x, y, w, h, format, type, pixels);
        s_Stamps.ShotStarts();
        Timed(s_Stamps.readBack, [&] { next(x, y, w, h, format, type, pixels); });
    }

    void glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
                      GLenum type, const void* pixels)
    {
        static auto next =
            Next<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>("glTexImage2D");
        if (!OnMain())
            return next(target, level, internal, w, h, border, format, type, pixels);
        if (target == GL_TEXTURE_2D)
        {
            TextureInfo& t = s_Stamps.textures[s_Stamps.boundTexture];
            if (level == 0)
            {
                t.width = w;
                t.height = h;
                t.levels = 0;
            }
            if (level + 1 > t.levels)
                t.levels = level + 1;
        }
        TimedUpload([&] { next(target, level, internal, w, h, border, format, type, pixels); });
    }

    void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                         const void* pixels)
    {
        static auto next = Next<void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)>(
            "glTexSubImage2D");
        if (!OnMain())
            return next(target, level, x, y, w, h, format, type, pixels);
        TimedUpload([&] { next(target, level, x, y, w, h, format, type, pixels); });
    }

    void glGenerateMipmap(GLenum target)
    {
        static auto next = Next<void (*)(GLenum)>("glGenerateMipmap");
        if (!OnMain())
            return next(target);
        if (target == GL_TEXTURE_2D)
            s_Stamps.textures[s_Stamps.boundTexture].levels = 99;
        TimedUpload([&] { next(target); });
    }

    void glActiveTexture(GLenum unit)
    {
        static auto next = Next<void (*)(GLenum)>("glActiveTexture");
        if (OnMain())
            s_Stamps.activeUnit = unit - GL_TEXTURE0;
        next(unit);
    }

    void glBindTexture(GLenum target, GLuint texture)
    {
        static auto next = Next<void (*)(GLenum, GLuint)>("glBindTexture");
        if (OnMain() && target == GL_TEXTURE_2D && s_Stamps.activeUnit == 0)
            s_Stamps.boundTexture = texture;
        next(target, texture);
    }

    void glTexParameteri(GLenum target, GLenum name, GLint value)
    {
        static auto next = Next<void (*)(GLenum, GLenum, GLint)>("glTexParameteri");
        if (OnMain() && target == GL_TEXTURE_2D && name == GL_TEXTURE_MIN_FILTER && s_Stamps.activeUnit == 0)
            s_Stamps.textures[s_Stamps.boundTexture].minFilter = value;
        next(target, name, value);
    }

    void glEnable(GLenum cap)
    {
        static auto next = Next<void (*)(GLenum)>("glEnable");
        if (OnMain() && cap == GL_BLEND)
            s_Stamps.blend = true;
        next(cap);
    }

    void glDisable(GLenum cap)
    {
        static auto next = Next<void (*)(GLenum)>("glDisable");
        if (OnMain() && cap == GL_BLEND)
            s_Stamps.blend = false;
        next(cap);
    }

    void glBlendFunc(GLenum src, GLenum dst)
    {
        static auto next = Next<void (*)(GLenum, GLenum)>("glBlendFunc");
        if (OnMain())
        {
            s_Stamps.src = src;
            s_Stamps.dst = dst;
        }
        next(src, dst);
    }

    void glBlendFuncSeparate(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha)
    {
        static auto next = Next<void (*)(GLenum, GLenum, GLenum, GLenum)>("glBlendFuncSeparate");
        if (OnMain())
        {
            s_Stamps.src = src;
            s_Stamps.dst = dst;
        }
        next(src, dst, srcAlpha, dstAlpha);
    }

    void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
    {
        static auto next = Next<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
        if (!OnMain())
            return next(mode, count, type, indices);
        s_Stamps.NoteDraw(mode, unsigned(count), type, indices);
        TimedWait(s_Stamps.glWait, [&] { next(mode, count, type, indices); });
    }

    void glDrawArrays(GLenum mode, GLint first, GLsizei count)
    {
        static auto next = Next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
        if (!OnMain())
            return next(mode, first, count);
        s_Stamps.NoteDraw(mode, unsigned(count), 0, nullptr, first);
        TimedWait(s_Stamps.glWait, [&] { next(mode, first, count); });
    }

    void glBindBuffer(GLenum target, GLuint buffer)
    {
        static auto next = Next<void (*)(GLenum, GLuint)>("glBindBuffer");
        if (OnMain())
            (target == GL_ARRAY_BUFFER ? s_Stamps.arrayBuffer : s_Stamps.elementBuffer) = buffer;
        next(target, buffer);
    }

    void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
    {
        static auto next = Next<void (*)(GLenum, GLsizeiptr, const void*, GLenum)>("glBufferData");
        if (OnMain() && s_Stamps.drawsOver >= 0)
        {
            std::vector<char>& kept =
                s_Stamps.buffers[target == GL_ARRAY_BUFFER ? s_Stamps.arrayBuffer : s_Stamps.elementBuffer];
            kept.assign(size_t(size), 0);
            if (data)
                std::memcpy(kept.data(), data, size_t(size));
        }
        if (!OnMain())
            return next(target, size, data, usage);
        TimedWait(s_Stamps.glWait, [&] { next(target, size, data, usage); });
    }

    void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
    {
        static auto next = Next<void (*)(GLenum, GLintptr, GLsizeiptr, const void*)>("glBufferSubData");
        if (OnMain() && s_Stamps.drawsOver >= 0)
        {
            std::vector<char>& kept =
                s_Stamps.buffers[target == GL_ARRAY_BUFFER ? s_Stamps.arrayBuffer : s_Stamps.elementBuffer];
            if (size_t(offset + size) <= kept.size() && data)
                std::memcpy(kept.data() + offset, data, size_t(size));
        }
        if (!OnMain())
            return next(target, offset, size, data);
        TimedWait(s_Stamps.glWait, [&] { next(target, offset, size, data); });
    }

    void glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                               const void* pointer)
    {
        static auto next =
            Next<void (*)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*)>("glVertexAttribPointer");
        if (OnMain() && index == 0)
            s_Stamps.position = {size, type, stride, pointer, s_Stamps.arrayBuffer};
        next(index, size, type, normalized, stride, pointer);
    }
}
