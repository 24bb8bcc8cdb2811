#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/CachedReader.h"
#include "Runtime/Core/Serialize/CachedWriter.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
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

// An object's stored form, and reading one back as if from the named file.
inline dynamic_array<uint8_t> WriteObjectBytes(Object& object)
{
    CachedWriter cache;
    BinaryStreamWriter writer(cache, 0);
    object.WriteBinary(writer);
    return cache.GetBuffer();
}

inline void ReadObjectBytes(Object& object, const dynamic_array<uint8_t>& bytes, const char* path)
{
    CachedReader cache(bytes.data(), bytes.size(), path);
    BinaryStreamReader reader(cache, 0);
    object.ReadBinary(reader);
}

// The names of an object's top-level stored fields, in order.
inline std::vector<std::string> StoredFieldNames(Object& object)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    object.DescribeFields(builder);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name.c_str());
    return names;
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
        // The fixture set GL up behind the device's cache.
        GetGfxDevice().InvalidateState();
        // Textures that outlive a test (the built-in set, made once per
        // process) are uploaded again to this test's device.
        Texture::ReloadAll(false, true, false);
    }
    void TearDown() override
    {
        for (Object* object : created)
            DeleteObject(object);
        created.clear();
        Texture::ResetGlobalSettings();
        // The device goes with the test: the surviving textures give their
        // device copies up while it still exists.
        Texture::ReloadAll(true, false, false);
        GfxDeviceTest::TearDown();
    }

    // A new object of class T, deleted at tear-down.
    template <class T> T* NewObject(MemLabel label = kMemTexture)
    {
        Object* object = CreateObjectFromClassID(T::GetClassIDStatic(), 0, label, kCreateObjectDefault);
        created.push_back(object);
        return static_cast<T*>(object);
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

    // Draws a full-screen quad sampling the GL texture into the fixture's
    // framebuffer, texel centres on pixel centres.
    void DrawFullScreen(GLuint name)
    {
        const char* vs = "attribute vec2 pos; varying vec2 uv;\n"
                         "void main() { uv = pos * 0.5 + 0.5; gl_Position = vec4(pos, 0.0, 1.0); }\n";
        const char* fs = "precision mediump float; uniform sampler2D tex; varying vec2 uv;\n"
                         "void main() { gl_FragColor = texture2D(tex, uv); }\n";
        GLuint program = glCreateProgram();
        GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
        const char* sources[2] = {vs, fs};
        for (int i = 0; i < 2; ++i)
        {
            glShaderSource(shaders[i], 1, &sources[i], nullptr);
            glCompileShader(shaders[i]);
            glAttachShader(program, shaders[i]);
        }
        glBindAttribLocation(program, 0, "pos");
        glLinkProgram(program);
        static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, name);
        // Drawn behind the device, which sets a texture's sampler state when
        // it binds the texture itself: nearest sampling of level 0 here.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glUniform1i(glGetUniformLocation(program, "tex"), 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glUseProgram(0);
        glDeleteProgram(program);
        glDeleteShader(shaders[0]);
        glDeleteShader(shaders[1]);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The bindings and state above went round the device's cache.
        GetGfxDevice().InvalidateState();
    }

    std::vector<Object*> created;
};
