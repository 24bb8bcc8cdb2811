/*
 * Tracks which devices are granted and runs one request for more at a time. A request stores its
 * mode and a pending operation; while that mode is nonzero, the dialog call creates or reuses a
 * hidden dialog object. The reply clears the mode and finishes the operation, and the next dialog
 * call then destroys the object.
 */
#include "Runtime/Core/UserAuthorization/UserAuthorizationManager.h"

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
const int kMonoBehaviourClassID = 114;
const int kHideInHierarchy = 1;
} // namespace

UserAuthorizationManager& GetUserAuthorizationManager()
{
    static UserAuthorizationManager manager;
    return manager;
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(int mode)
{
    if (m_AuthorizationOperation)
    {
        EmitLogMessage("A RequestUserAuthorization is already pending.", 0, "", 69, kLogModeError, 0, 0);
        return new UserAuthorizationManagerErrorOperation();
    }
    // All requested bits must be granted: with only 1 granted, a request for 3 still goes on to
    // ask.
    if (HasUserAuthorization(mode))
        return new UserAuthorizationManagerErrorOperation();
    m_AuthorizationRequest = mode;
    m_AuthorizationOperation = new UserAuthorizationManagerOperation(*this);
    // This reference is the manager's own; the reply releases it after completing the operation.
    m_AuthorizationOperation->Retain();
    return m_AuthorizationOperation;
}

void UserAuthorizationManager::ReplyToUserAuthorizationRequest(bool reply, bool)
{
    if (reply)
        m_AuthorizationMode |= m_AuthorizationRequest;
    // Clearing the request makes the operation's IsDone true before Complete runs; clearing the
    // member below means a new request made from there is not refused as pending.
    m_AuthorizationRequest = 0;
    if (m_AuthorizationOperation)
    {
        UserAuthorizationManagerOperation* operation = m_AuthorizationOperation;
        m_AuthorizationOperation = nullptr;
        operation->Complete();
        operation->Release();
    }
}

Korva::Component* UserAuthorizationManager::GetAuthorizationDialog()
{
    if (m_AuthorizationRequest == 0)
    {
        if (Korva::GameObject* dialog = m_AuthorizationDialog.Dereference())
            DestroyObjectByRules(dialog);
        m_AuthorizationDialog = PPtr<Korva::GameObject>();
        return nullptr;
    }
    Korva::GameObject* dialog = m_AuthorizationDialog.Dereference();
    if (!dialog)
    {
        dialog = CreateGameObjectWithComponents("", "Transform", "UserAuthorizationDialog", nullptr);
        m_AuthorizationDialog = PPtr<Korva::GameObject>(dialog);
        if (!dialog)
            return nullptr;
        dialog->SetHideFlags(kHideInHierarchy);
    }
    return dialog->FindComponentDerivedFrom(kMonoBehaviourClassID);
}
