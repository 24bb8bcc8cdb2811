#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureClasses.h"
#include "Tests/GfxDevice/GfxDeviceFixture.h"

// The object model with the texture classes, brought up once per process.
inline void StartTextureClasses()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RecordMainThread();
    ObjectModelStaticInitialize();
    RegisterModuleCallbacks(&RegisterTextureClasses, nullptr);
    RecordAllClassEntries();
    InitializeRecordedClasses();
}

// The device fixture with the texture classes; textures made by NewTexture2D
// are deleted at tear-down.
class TextureTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        StartTextureClasses();
        GfxDeviceTest::SetUp();
        Texture::ResetGlobalSettings();
    }
    void TearDown() override
    {
        for (Object* object : created)
            DeleteObject(object);
        created.clear();
        Texture::ResetGlobalSettings();
        GfxDeviceTest::TearDown();
    }

    Texture2D* NewTexture2D()
    {
        Object* object = CreateObjectFromClassID(28, 0, kMemTexture, kCreateObjectDefault);
        created.push_back(object);
        return static_cast<Texture2D*>(object);
    }

    // The RGBA bytes of a GL texture's level 0, read through a framebuffer.
    std::vector<uint8_t> ReadTexture(GLuint name, int width, int height)
    {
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

    std::vector<Object*> created;
};
