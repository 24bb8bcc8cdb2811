/*
 * Ties a script asset to a managed class through three stored names, and holds one reference to
 * the cache built for that class. On load the names come from the stream and Rebuild resolves them
 * through the manager; for a class met at run time Init goes the other way and fills the names
 * from the class. Building yields a cache even when no class was found, so
 * kScriptKindNotInitialized is reported only while no cache is held.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
// Meta flag of the names and ordering fields: kept out of the inspector.
const uint32_t kScriptFieldMetaFlags = 16;
const uint32_t kEditorScriptMetaFlags = 1;
} // namespace

MonoScript::MonoScript(MemLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

MonoScript::~MonoScript()
{
    ReleaseCache();
}

template <class TransferFunction> void MonoScript::Transfer(TransferFunction& transfer)
{
    // A script's stream holds its name, not the text fields of a text asset.
    NamedObject::Transfer(transfer);
    // The stream holds the fields in the order of these calls. The cache is not stored, so it has
    // to be rebuilt after each load.
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kScriptFieldMetaFlags);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kScriptFieldMetaFlags);
    transfer.Transfer(m_ClassName, "m_ClassName", kScriptFieldMetaFlags);
    transfer.Transfer(m_Namespace, "m_Namespace", kScriptFieldMetaFlags);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kScriptFieldMetaFlags);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kEditorScriptMetaFlags);
}

IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

void MonoScript::ReleaseCache()
{
    if (m_ScriptCache)
        m_ScriptCache->Release();
    // Cleared so that a second call releases nothing and GetClass falls back to null.
    m_ScriptCache = nullptr;
}

void MonoScript::Init(ScriptingClassPtr klass)
{
    MonoScriptNames names;
    names.InitFromClass(klass);
    m_ClassName = names.m_ClassName;
    m_Namespace = names.m_Namespace;
    m_AssemblyName = names.m_AssemblyName;
    m_PropertiesHash = 0;
    m_IsEditorScript = false;
}

void MonoScript::Rebuild()
{
    // With no manager the class stays null, and the cache built from it has the kind
    // kScriptKindClassNotFound.
    ScriptingClassPtr klass =
        HasMonoManager() ? GetMonoManager().FindScriptClass(m_AssemblyName, m_Namespace, m_ClassName) : nullptr;
    RebuildFromClass(klass);
}

void MonoScript::RebuildFromClass(ScriptingClassPtr klass)
{
    // Only this script's reference is dropped; another holder that retained the old cache keeps it
    // alive.
    ReleaseCache();
    m_ScriptCache = MonoScriptCache::Build(klass, m_IsEditorScript, GetInstanceID());
}

void MonoScript::PostLoad(int mode)
{
    TextAsset::PostLoad(mode);
    // Objects integrated from the loading thread built their cache there.
    if ((mode & 2) == 0)
        Rebuild();
}

void MonoScript::PostLoadOnLoadingThread(int mode)
{
    Rebuild();
}

std::string MonoScript::GetFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    MonoScript* script = static_cast<MonoScript*>(
        CreateObjectFromClassID(MonoScript::GetClassIDStatic(), 0, kMemScriptManager, kCreateObjectDefault));
    if (!script)
        return nullptr;
    script->Reset();
    script->Init(klass);
    if (HasMonoManager())
        GetMonoManager().RegisterScript(script->GetInstanceID());
    // The names must be set by now: 4 has bit 2 clear, so PostLoad runs Rebuild, which looks the
    // class up by name and does not use klass.
    script->PostLoad(4);
    return script;
}
