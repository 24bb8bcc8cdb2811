/*
 * Gives tests a scratch folder on disk and helpers that write and read files in it by short name.
 * The helpers put m_Folder before the name, so they depend on SetUp having run.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Tests/TempFolders.h"

// A fresh folder under /tmp for each test, removed afterwards; the base
// folder is cleared again after every test.
class TemporaryFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = TempFolders::Make("korva-files-");
        // With an empty m_Folder, PathOf("x") would be "/x"; the fatal assertion keeps the test
        // body from running.
        ASSERT_FALSE(m_Folder.empty());
    }
    void TearDown() override
    {
        ClearBaseFolder();
        TempFolders::Remove(m_Folder);
    }

    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

    void WriteText(const std::string& name, const std::string& text) const
    {
        std::ofstream out(PathOf(name), std::ios::binary);
        out << text;
    }

    std::string ReadText(const std::string& name) const
    {
        // A file that can't be opened reads as an empty string.
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string m_Folder;
};
