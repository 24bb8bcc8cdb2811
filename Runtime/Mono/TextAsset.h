#pragma once

#include <string>

#include "Runtime/Core/TagManager/NamedObject.h"

// An asset that holds text: its own text and, for a script, the source it
// was made from. Scripts (MonoScript) derive from it.
class TextAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TextAsset, NamedObject, 49, "TextAsset", false)
public:
    TextAsset(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()

    const EngineString& GetScriptText() const { return m_Script; }
    virtual void SetScriptText(const EngineString& text) { m_Script = text; }
    virtual void SetPathName(const EngineString& path) { m_PathName = path; }
    // The script class the text defines: none for plain text; a script
    // answers its class name.
    virtual const std::string& GetScriptClassName() const
    {
        static const std::string kNone;
        return kNone;
    }

protected:
    EngineString m_Script;
    EngineString m_PathName;
};

template <class TransferFunction> void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script");
    transfer.Transfer(m_PathName, "m_PathName");
}
