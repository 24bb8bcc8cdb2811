#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <mutex>
#include <string>
#include <vector>

#include "Platform/Procedural/ProceduralKit.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Procedural/ProceduralClasses.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/TextureClasses.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

// The object model with the texture, shader, material and procedural
// classes, brought up once per process (which starts the procedural
// service and its worker).
inline void StartProceduralClasses()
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
    RegisterModuleCallbacks(&RegisterProceduralClasses, nullptr);
    RecordAllClassEntries();
    InitializeRecordedClasses();
}

// Every log entry's text while it lives; entries come from the worker too.
class ProceduralLog
{
public:
    ProceduralLog()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Messages().clear();
        Objects().clear();
        SetLogEntryObserver(
            [](const char* text, int, const char*, int, int, int instanceID, int)
            {
                std::lock_guard<std::mutex> lock(Mutex());
                Messages().push_back(text);
                Objects().push_back(instanceID);
            });
    }
    ~ProceduralLog() { SetLogEntryObserver(nullptr); }
    size_t Count(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        size_t count = 0;
        for (const std::string& message : Messages())
            count += message.find(text) != std::string::npos;
        return count;
    }
    bool Contains(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        for (const std::string& message : Messages())
            if (message.find(text) != std::string::npos)
                return true;
        return false;
    }

    // The object of the first message holding the text (0: none or no such
    // message).
    int ObjectOf(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        for (size_t i = 0; i < Messages().size(); ++i)
            if (Messages()[i].find(text) != std::string::npos)
                return Objects()[i];
        return 0;
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }
    static std::vector<int>& Objects()
    {
        static std::vector<int> objects;
        return objects;
    }
};

// A package of two outputs: a solid colour driven by the "tint" input (100
// is solid, 101 a gradient from black to white), with size, seed and time
// inputs.
inline std::vector<uint8_t> TwoOutputPackage()
{
    std::vector<ProceduralPackageInput> inputs(4);
    inputs[0].identifier = 10;
    inputs[0].kind = kProcInputInt2;
    inputs[0].name = "$outputsize";
    inputs[0].defaultValue[0] = inputs[0].defaultValue[1] = 2;
    inputs[1].identifier = 11;
    inputs[1].kind = kProcInputInt1;
    inputs[1].name = "$randomseed";
    inputs[2].identifier = 12;
    inputs[2].kind = kProcInputFloat1;
    inputs[2].name = "$time";
    inputs[3].identifier = 13;
    inputs[3].kind = kProcInputFloat4;
    inputs[3].name = "tint";
    inputs[3].defaultValue[0] = 1.0f;
    inputs[3].defaultValue[3] = 1.0f;
    std::vector<ProceduralPackageOutput> outputs(2);
    outputs[0].identifier = 100;
    outputs[0].generator = kProcGenSolid;
    outputs[0].name = "solid";
    outputs[0].colorInput = 13;
    outputs[1].identifier = 101;
    outputs[1].generator = kProcGenGradient;
    outputs[1].name = "gradient";
    return WriteProceduralPackage(inputs, outputs);
}

// The device fixture with the procedural classes, a fresh application home
// (so a fresh output cache) per test, and helpers that build archives,
// outputs and materials; every object made is deleted at tear-down.
class ProceduralTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        StartProceduralClasses();
        GfxDeviceTest::SetUp();
        char pattern[] = "/tmp/korva_procedural_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        home = pattern;
        SetApplicationHomeFolder(home);
        mkdir((home + "/Library").c_str(), 0755);
        DestroyBundleDiskCache();
    }
    void TearDown() override
    {
        // Materials first: they withdraw from the worker before their
        // outputs go.
        for (size_t i = created.size(); i-- > 0;)
            if (CastToClass<ProceduralMaterial>(created[i]))
            {
                DeleteObject(created[i]);
                created.erase(created.begin() + std::ptrdiff_t(i));
            }
        for (Object* object : created)
            DeleteObject(object);
        created.clear();
        GetSubstanceSystem()->Update(true);
        DestroyBundleDiskCache();
        SetApplicationHomeFolder("");
        DeleteRecursive(home);
        GfxDeviceTest::TearDown();
    }

    template <class T> T* New()
    {
        Object* object = CreateObjectFromClassID(T::GetClassIDStatic(), 0, kMemDefault, kCreateObjectDefault);
        created.push_back(object);
        return static_cast<T*>(object);
    }

    SubstanceArchive* NewArchive(const std::vector<uint8_t>& bytes)
    {
        SubstanceArchive* archive = New<SubstanceArchive>();
        archive->SetPackageData(bytes);
        return archive;
    }

    ProceduralTexture* NewOutput(uint32_t packageIdentifier, const char* name)
    {
        ProceduralTexture* texture = New<ProceduralTexture>();
        texture->SetName(name);
        texture->SetSubstanceTextureUID(uint64_t(packageIdentifier) << 32 | packageIdentifier);
        texture->SetFormat(1);
        return texture;
    }

    // A material over the two-output package (or the given bytes) with the
    // package's inputs, loaded with the given behaviour; its stored hash is
    // made from the seed (none stored for a negative seed), its tint's red
    // is the given one.
    ProceduralMaterial* NewMaterial(SubstanceArchive* archive, std::vector<ProceduralTexture*> outputs, int behaviour,
                                    int hashSeed = 0, float tintRed = 1.0f)
    {
        ProceduralMaterial* material = New<ProceduralMaterial>();
        material->SetName("Procedural");
        material->SetArchivePPtr(archive->GetInstanceID());
        for (ProceduralTexture* output : outputs)
        {
            material->GetTextureReferences().push_back(PPtr<ProceduralTexture>(output));
            output->SetMaterialPPtr(material->GetInstanceID());
        }
        const char* names[4] = {"$outputsize", "$randomseed", "$time", "tint"};
        const int kinds[4] = {kProcInputInt2, kProcInputInt1, kProcInputFloat1, kProcInputFloat4};
        for (int i = 0; i < 4; ++i)
        {
            SubstanceInput input;
            input.name = names[i];
            input.internalType = kinds[i];
            input.internalIndex = i;
            input.flags = SubstanceInput::kResend;
            material->GetInputs().push_back(input);
        }
        material->GetInputs()[0].value.scalar[0] = material->GetInputs()[0].value.scalar[1] = 2;
        material->GetInputs()[3].value.scalar[0] = tintRed;
        material->GetInputs()[3].value.scalar[3] = 1.0f;
        material->GetInputs()[3].alteredTexturesUID.push_back(100);
        material->SetLoadingBehavior(behaviour);
        for (int i = 0; hashSeed >= 0 && i < 16; ++i)
            material->GetHash().bytes[i] = uint8_t(hashSeed + i);
        // The main-thread post-load alone queues exactly one computation (with
        // the loading thread's post-load as well, a second request can
        // arrive while the first job runs).
        for (ProceduralTexture* output : outputs)
            output->PostLoad(0);
        material->PostLoad(0);
        return material;
    }

    void WaitIdle()
    {
        SubstanceSystem* system = GetSubstanceSystem();
        while (!system->IsIdle())
        {
            system->Update(false);
            Thread::Sleep(0.001);
        }
        system->Update(false);
    }

    // The RGBA bytes of a texture's level 0, read through a framebuffer.
    std::vector<uint8_t> ReadTexture(Texture& texture, int width, int height)
    {
        const GLuint name = GLuint(device->GetNativeTextureID(texture.GetTextureID()));
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glDeleteFramebuffers(1, &fbo);
        return pixels;
    }

    std::string home;
    std::vector<Object*> created;
};
