#pragma once

#include <string>

#include "Runtime/Core/Files/File.h"
#include "Tools/DataBuilder/DataDescription.h"

// The source text of a built-in shader exactly as the sample data's
// description carries it (the shader named shaderName), or empty when the
// description does not read or has no such shader.
inline std::string SampleShaderText(const char* descriptionPath, const std::string& shaderName)
{
    std::string text, error;
    DataDescription description;
    if (!ReadFileToString(descriptionPath, text) || !ParseDataDescription(text, "SampleData.txt", description, error))
        return std::string();
    const std::string quoted = "\"" + shaderName + "\"";
    for (const DescriptionFile& file : description.files)
        for (const DescriptionObject& object : file.objects)
            for (const DescriptionAssignment& a : object.assignments)
                if (object.className == "Shader" && a.fieldPath == "m_Script" &&
                    a.value.text.find(quoted) != std::string::npos)
                    return a.value.text;
    return std::string();
}
