#pragma once

#include <string>

#include "Runtime/Core/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/FastPropertyName.h"

// A property id is stored in files as its name (one string field "name"), so
// that ids, which depend on the order names are first seen, never reach a
// file. Reading registers names not seen before.
template <> struct SerializeTraits<FastPropertyName>
{
    static const char* GetTypeString() { return "FastPropertyName"; }
    static const bool kIsBasicType = false;
    template <class TransferFunction> static void Transfer(FastPropertyName& data, TransferFunction& transfer)
    {
        std::string name;
        if (transfer.IsWriting())
            name = data.GetName();
        transfer.Transfer(name, "name");
        if (transfer.IsReading())
            data.SetFromString(name.c_str());
    }
};
