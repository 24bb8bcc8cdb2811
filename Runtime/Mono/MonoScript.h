#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Mono/TextAsset.h"

// The asset that names a script class (class, namespace, assembly) and
// holds the shared cache of that class's methods.
class MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript, TextAsset, 115, "MonoScript", false)
public:
    MonoScript(MemLabel label, ObjectCreationMode mode);
    ~MonoScript() override;

    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    // Names from the class; the assembly is the runtime's display name.
    void Init(ScriptingClassPtr klass);
    // Finds the class by the stored names and builds the cache from it.
    void Rebuild();
    void RebuildFromClass(ScriptingClassPtr klass);

    ScriptingClassPtr GetClass() const { return m_ScriptCache ? m_ScriptCache->klass : nullptr; }
    int GetScriptKind() const { return m_ScriptCache ? m_ScriptCache->scriptKind : kScriptKindNotInitialized; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }

    std::string GetFullClassName() const;
    const std::string& GetScriptClassName() const override { return m_ClassName; }
    const std::string& GetNamespace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    uint32_t GetPropertiesHash() const { return m_PropertiesHash; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    void SetNames(const std::string& className, const std::string& ns, const std::string& assemblyName)
    {
        m_ClassName = className;
        m_Namespace = ns;
        m_AssemblyName = assemblyName;
    }

private:
    void ReleaseCache();

    int32_t m_ExecutionOrder = 0;
    uint32_t m_PropertiesHash = 0;
    MonoScriptCache* m_ScriptCache = nullptr;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript = false;
};

// A script made at run time for a class: registered with the manager and
// its cache built.
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);
