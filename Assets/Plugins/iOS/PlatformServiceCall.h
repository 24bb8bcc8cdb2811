#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Assets/Plugins/iOS/PlatformJson.h"

class URLConnection;

// The result of one call of the publisher's platform service: the answer's
// "returnCode", "returnMsg" and "returnObjs". "0" is success; "-1" is made
// here for a call that got no usable answer.
struct ServerResultMsg
{
    bool hasReturnCode = false;
    std::string returnCode;
    bool hasReturnMessage = false;
    std::string returnMessage;
    bool hasReturnObjs = false;
    PlatformJson returnObjs;

    // The three members of a parsed answer; a missing member stays absent. A
    // code written as a JSON number counts as its text.
    static ServerResultMsg FromAnswer(const PlatformJson& answer);
    // Code "-1", nothing else.
    static ServerResultMsg Failure();
    bool Succeeded() const { return hasReturnCode && returnCode == "0"; }
};

// One service call at a time, or a series of them one after another: the
// body {"callPara":<parameters>,"serviceName":"<name>"} POSTed over verified
// HTTPS to the service address, the answer handed to the callback on the main
// thread. Every call ends in exactly one callback: a status other than 200 or
// 302 and a failed connection give the failure result, so a caller that
// retries sees every lost call. Logs name the service and the code only.
class ServerAction : public std::enable_shared_from_this<ServerAction>
{
public:
    typedef std::function<void(const ServerResultMsg&)> Callback;

    static std::shared_ptr<ServerAction> Create();
    void SetCallback(Callback callback) { m_Callback = std::move(callback); }
    // Starts the call and returns at once. An address that is not https is
    // refused (the failure result on the next turn): the platform's answers
    // decide whether a purchase is credited.
    void DoAction(const std::string& address, const std::string& serviceName, const PlatformJson& parameters);
    bool IsRunning() const;

    // The call's body text (also what tests compare against).
    static std::string Body(const std::string& serviceName, const PlatformJson& parameters);

private:
    struct Receiver;
    friend struct Receiver;
    ServerAction() {}
    void Deliver(const ServerResultMsg& result);
    Callback m_Callback;
    std::string m_ServiceName;
    std::string m_ReceivedData;
    std::shared_ptr<URLConnection> m_Connection;
};

// The ad-event twin: one form text POSTed, the answer only logged.
namespace AdServerAction
{
void DoAction(const std::string& address, const std::string& body);
}

// Whether the address is https with a host.
bool IsSecureWebAddress(const std::string& address);
