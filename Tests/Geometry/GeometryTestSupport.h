#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Geometry/Mesh/Mesh.h"

// Console output of the code under test, captured for its lifetime.
struct Capture
{
    Capture()
    {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
    }
    std::string Text()
    {
        if (!done)
        {
            text = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
            done = true;
        }
        return text;
    }
    bool Has(const std::string& s) { return Text().find(s) != std::string::npos; }
    ~Capture() { Text(); }
    bool done = false;
    std::string text;
};

// A mesh outside the object table.
struct TestMesh : Mesh
{
    TestMesh() : Mesh(kMemGeometry, kCreateObjectDontRegister) {}
};
