#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/AsyncOperation.h"
#include "Runtime/Core/BaseClasses/PPtr.h"

namespace Korva
{
class GameObject;
class Component;
} // namespace Korva

// Which of the web cam (1) and the microphone (2) scripts may use, and the
// one pending request for more.
class UserAuthorizationManager
{
public:
    enum Mode
    {
        kWebCam = 1,
        kMicrophone = 2
    };

    // Already answered: done at once.
    class UserAuthorizationManagerErrorOperation : public AsyncOperation
    {
    public:
        bool IsDone() override { return true; }
        float GetProgress() override { return 0; }
    };

    // Done once the manager has no request pending.
    class UserAuthorizationManagerOperation : public AsyncOperation
    {
    public:
        explicit UserAuthorizationManagerOperation(const UserAuthorizationManager& manager) : m_Manager(manager) {}
        bool IsDone() override { return m_Manager.GetRequestedMode() == 0; }
        float GetProgress() override { return 0; }

    private:
        const UserAuthorizationManager& m_Manager;
    };

    UserAuthorizationManager() = default;

    // The caller owns one reference of the returned operation.
    AsyncOperation* RequestUserAuthorization(int mode);
    void ReplyToUserAuthorizationRequest(bool reply, bool remember = false);
    bool HasUserAuthorization(int mode) const { return (m_AuthorizationMode & mode) == mode; }
    int GetRequestedMode() const { return m_AuthorizationRequest; }
    int GetGrantedMode() const { return m_AuthorizationMode; }
    // The devices granted before anything is asked (both, unless the
    // player's configuration says otherwise).
    void SetGrantedMode(int mode) { m_AuthorizationMode = mode; }

    // Called every frame by the GUI: keeps a hidden dialog game object alive
    // while a request is pending and returns its script behaviour.
    Korva::Component* GetAuthorizationDialog();
    Korva::GameObject* GetDialogGameObject() const { return m_AuthorizationDialog.Dereference(); }

private:
    int32_t m_AuthorizationMode = kWebCam | kMicrophone;
    int32_t m_AuthorizationRequest = 0;
    UserAuthorizationManagerOperation* m_AuthorizationOperation = nullptr;
    PPtr<Korva::GameObject> m_AuthorizationDialog;
};

UserAuthorizationManager& GetUserAuthorizationManager();
