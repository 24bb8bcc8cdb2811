#include "Runtime/Mono/ScriptingObjectModel.h"

namespace
{
IScriptingObjectModel* s_Model = nullptr;
}

void SetScriptingObjectModel(IScriptingObjectModel* model)
{
    s_Model = model;
}

IScriptingObjectModel* GetScriptingObjectModel()
{
    return s_Model;
}

ScriptingObjectTableLock::ScriptingObjectTableLock() : m_Model(s_Model)
{
    if (m_Model)
        m_Model->LockObjectTable();
}

ScriptingObjectTableLock::~ScriptingObjectTableLock()
{
    if (m_Model)
        m_Model->UnlockObjectTable();
}
