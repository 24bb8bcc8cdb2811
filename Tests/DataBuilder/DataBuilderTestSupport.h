#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Serialize/TypeTree.h"
#include "Runtime/Core/Serialize/TypeTreeValue.h"
#include "Tools/DataBuilder/DataDescription.h"

// An object's stored fields as its type tree reads them (for fields a
// class keeps to itself), read once per instance.
struct StoredFields
{
    TypeTree tree;
    TypeTreeValue root;
    bool Read(Object& object);
    // A leaf's 32-bit value, or -1 when the field is missing.
    int32_t Int(const char* field);
    // The bytes of a byte array field (empty when missing).
    std::vector<uint8_t> Bytes(const char* field);
};

// A test that builds descriptions into a fresh folder and reads the folder
// back as the player would. The builder's engine runs once for the whole
// test binary; each test starts with a fresh persistent manager and
// destroys every object it loaded.
class BuiltFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file below the description's folder.
    void WriteInput(const std::string& name, const std::string& text);
    // Parses and builds a description (its files read from the input
    // folder); the registry's text keys are required where given.
    bool Build(const std::string& text, std::string& error, const std::vector<std::string>& registry = {},
               const std::vector<std::string>& locales = {});
    // A fresh persistent manager over the built folder, as the player starts.
    void OpenBuiltFolder();
    // The object at a path id of a built file.
    Object* Loaded(const std::string& file, int pathID);

    std::string m_Folder;
    // The build's profile locale (the tool's -locale option); empty = none.
    std::string m_ProfileLocale;
};
