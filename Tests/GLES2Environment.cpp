#include <cstdlib>

// The graphics tests and the players they start draw on an OpenGL ES 2.0
// context: Mesa's surfaceless EGL gives a newer version unless asked. The
// request is made before main, so before any EGL call, however the test
// executable is started. A value already in the environment stands, and a
// test that needs the newer context runs itself again with
// KORVA_TEST_GLES_UNCAPPED=1 and without the request.
namespace
{
bool AskForGLES2()
{
    const char* uncapped = std::getenv("KORVA_TEST_GLES_UNCAPPED");
    if (uncapped && uncapped[0] == '1')
        return false;
    return setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0) == 0;
}
const bool s_AskedForGLES2 = AskForGLES2();
} // namespace
