#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/TextureClasses.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

// The object model with the texture, shader, material and compute-shader
// classes, brought up once per process (which starts the shader system).
inline void StartMaterialClasses()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RegisterModuleCallbacks(&RegisterTextureClasses, nullptr);
    RegisterModuleCallbacks(&RegisterShaderClasses, nullptr);
    RegisterModuleCallbacks(&RegisterMaterialClasses, nullptr);
    RecordAllClassEntries();
    InitializeRecordedClasses();
}

inline int32_t PropertyID(const char* name)
{
    FastPropertyName id;
    return id.SetFromString(name);
}

// While it lives the player runs in the given colour space (1 linear, 0
// gamma): player settings exist and the colour-space query answers it.
class ColorSpaceScope
{
public:
    explicit ColorSpaceScope(int space) : m_Settings(kMemDefault, kCreateObjectDontRegister)
    {
        s_Space = space;
        SetGameManagerAtIndex(kPlayerSettings, &m_Settings);
        SetActiveColorSpaceFunction([] { return s_Space; });
    }
    ~ColorSpaceScope()
    {
        SetActiveColorSpaceFunction(nullptr);
        SetGameManagerAtIndex(kPlayerSettings, nullptr);
    }

private:
    static inline int s_Space = 0;
    PlayerSettings m_Settings;
};

// The messages of every log entry made while it lives.
class LoggedMessages
{
public:
    LoggedMessages()
    {
        s_Messages.clear();
        SetLogEntryObserver([](const char* text, int, const char*, int, int, int, int) { s_Messages.push_back(text); });
    }
    ~LoggedMessages() { SetLogEntryObserver(nullptr); }
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& m : s_Messages)
            n += m.find(text) != std::string::npos;
        return n;
    }
    size_t Size() const { return s_Messages.size(); }

private:
    static inline std::vector<std::string> s_Messages;
};

// The device, with the program parameter tables reading real property
// sheets through the shader system's services, as in the running player.
class ShaderDrawTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        StartMaterialClasses();
        GfxDeviceTest::SetUp();
    }
};

// A program drawing the "_Color" property unchanged.
inline const char* ColorProgramText()
{
    return "!!GLES\n"
           "#ifdef VERTEX\n"
           "attribute vec4 _glesVertex;\n"
           "void main() { gl_Position = _glesVertex; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform vec4 _Color;\n"
           "void main() { gl_FragColor = _Color; }\n"
           "#endif\n";
}
