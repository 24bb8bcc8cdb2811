/*
 * Posts JSON calls to the platform service and form reports to the ad-event address, refusing
 * either when its address is not https. For a service call, DoAction builds the body and starts a
 * connection whose receiver holds the action; the receiver gathers the answer's bytes, parses them
 * once loading finishes and turns them into a ServerResultMsg. Deliver then drops the connection
 * and runs the callback, which has to be set before the result arrives. Ad reports share the
 * request builder and the status test, but nothing comes back to their caller.
 */
#include "Assets/Plugins/iOS/PlatformServiceCall.h"

#include <vector>

#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/SystemLog.h"
#include "Platform/URLLoading/URLConnection.h"

namespace
{
URLRequest ServicePostRequest(const std::string& address, const std::string& body)
{
    URLRequest request;
    request.url = address;
    request.method = "POST";
    request.body.assign(body.begin(), body.end());
    request.headers.push_back({"Content-Length", std::to_string(body.size())});
    // The platform expects the form type even for the JSON body.
    request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    return request;
}

bool AcceptedServiceStatus(int status)
{
    return status == 200 || status == 302;
}

// The ad report's answer: logged by its size and status only.
struct AdServiceReceiver : URLConnectionDelegate
{
    std::string data;
    void DidReceiveResponse(URLConnection& connection, const URLResponse& response) override
    {
        data.clear();
        if (!AcceptedServiceStatus(response.statusCode))
        {
            SystemLog("Passport-connection:-didReceiveResponse: Bad http status code: %ld", (long)response.statusCode);
            connection.Cancel();
        }
    }
    void DidReceiveData(URLConnection&, const uint8_t* bytes, size_t size) override
    {
        data.append(reinterpret_cast<const char*>(bytes), size);
    }
    void DidFinishLoading(URLConnection&) override { SystemLog("result: %zu bytes", data.size()); }
    void DidFailWithError(URLConnection&, const std::string& error) override
    {
        SystemLog("connect error: %s", error.c_str());
    }
};
} // namespace

bool IsSecureWebAddress(const std::string& address)
{
    if (address.size() < 9)
        return false;
    std::string scheme = address.substr(0, 8);
    for (char& c : scheme)
        c = (char)tolower((unsigned char)c);
    return scheme == "https://" && address.find_first_of("/?#", 8) != 8;
}

// Each member is judged on its own, so one of an unexpected kind does not spoil the others.
// {"returnCode":0} gives the code "0" and succeeds; a code of true or null leaves hasReturnCode
// false, so Succeeded() is false.
ServerResultMsg ServerResultMsg::FromAnswer(const PlatformJson& answer)
{
    ServerResultMsg result;
    if (!answer.IsObject())
        return result;
    if (const PlatformJson* code = answer.Find("returnCode"))
        if (code->kind == PlatformJson::kString || code->kind == PlatformJson::kNumber)
        {
            result.hasReturnCode = true;
            result.returnCode = code->text;
        }
    if (const PlatformJson* message = answer.Find("returnMsg"))
        if (message->kind == PlatformJson::kString)
        {
            result.hasReturnMessage = true;
            result.returnMessage = message->text;
        }
    if (const PlatformJson* objects = answer.Find("returnObjs"))
    {
        // A value of any JSON kind is taken, null included, so a caller has to check the kind of
        // returnObjs before using it.
        result.hasReturnObjs = true;
        result.returnObjs = *objects;
    }
    return result;
}

ServerResultMsg ServerResultMsg::Failure()
{
    ServerResultMsg result;
    result.hasReturnCode = true;
    result.returnCode = "-1";
    return result;
}

struct ServerAction::Receiver : URLConnectionDelegate
{
    std::shared_ptr<ServerAction> action;
    bool refused = false;

    void DidReceiveResponse(URLConnection& connection, const URLResponse& response) override
    {
        action->m_ReceivedData.clear();
        // A redirect may have led off https: an answer from there proves
        // nothing (a "0" could be anyone's) and counts as a failed call.
        const bool secure = response.url.empty() || IsSecureWebAddress(response.url);
        if (secure && AcceptedServiceStatus(response.statusCode))
            return;
        if (secure)
            SystemLog("Passport-connection:-didReceiveResponse: Bad http status code: %d", response.statusCode);
        else
            SystemLog("service call %s refused: its answer came from an address that is not https",
                      action->m_ServiceName.c_str());
        refused = true;
        connection.Cancel();
        // A refused call is a failed try, never a silent end.
        std::shared_ptr<ServerAction> keep = action;
        // The failure arrives on the next turn, after this handler has returned; the captured
        // pointer keeps the action alive until then.
        RunLoop::Main().PerformOnNextTurn([keep] { keep->Deliver(ServerResultMsg::Failure()); });
    }
    void DidReceiveData(URLConnection&, const uint8_t* bytes, size_t size) override
    {
        action->m_ReceivedData.append(reinterpret_cast<const char*>(bytes), size);
    }
    void DidFinishLoading(URLConnection&) override
    {
        PlatformJson answer;
        const bool parsed = PlatformJson::Parse(action->m_ReceivedData, &answer);
        // Text that does not parse becomes a null value, which FromAnswer turns into a result with
        // no code at all. That differs from the "-1" of Failure(), though Succeeded() is false for
        // both.
        const ServerResultMsg result = ServerResultMsg::FromAnswer(parsed ? answer : PlatformJson());
        SystemLog("result: service %s code %s", action->m_ServiceName.c_str(),
                  result.hasReturnCode ? result.returnCode.c_str() : "(none)");
        action->Deliver(result);
    }
    void DidFailWithError(URLConnection&, const std::string& error) override
    {
        SystemLog("connect error: service %s: %s", action->m_ServiceName.c_str(), error.c_str());
        action->Deliver(ServerResultMsg::Failure());
    }
};

std::shared_ptr<ServerAction> ServerAction::Create()
{
    return std::shared_ptr<ServerAction>(new ServerAction());
}

// Parameters {"a":1} and the name "pay" give {"callPara":{"a":1},"serviceName":"pay"}. Parameters
// nested too deeply for Write are sent as an empty object.
std::string ServerAction::Body(const std::string& serviceName, const PlatformJson& parameters)
{
    std::string callPara;
    if (!parameters.Write(&callPara))
        callPara = "{}";
    return "{\"callPara\":" + callPara + ",\"serviceName\":\"" + serviceName + "\"}";
}

bool ServerAction::IsRunning() const
{
    return m_Connection && m_Connection->IsRunning();
}

void ServerAction::DoAction(const std::string& address, const std::string& serviceName, const PlatformJson& parameters)
{
    m_ServiceName = serviceName;
    m_ReceivedData.clear();
    SystemLog("service call: %s", serviceName.c_str());
    // Captured below so that the action outlives this call. shared_from_this needs an object
    // already owned by a shared_ptr, which Create provides.
    std::shared_ptr<ServerAction> self = shared_from_this();
    if (!IsSecureWebAddress(address))
    {
        SystemLog("service call %s refused: the service address is not https", serviceName.c_str());
        RunLoop::Main().PerformOnNextTurn([self] { self->Deliver(ServerResultMsg::Failure()); });
        return;
    }
    std::shared_ptr<Receiver> receiver = std::make_shared<Receiver>();
    receiver->action = self;
    m_Connection = URLConnection::Start(ServicePostRequest(address, Body(serviceName, parameters)), receiver);
}

void ServerAction::Deliver(const ServerResultMsg& result)
{
    // The connection goes first: IsRunning() is then false inside the callback, and a connection
    // stored by a DoAction made there is not cleared afterwards.
    m_Connection.reset();
    if (m_Callback)
    {
        // The callback may start the next call on this object.
        Callback callback = m_Callback;
        // Running the copy lets the callback replace m_Callback without destroying the function
        // being executed.
        callback(result);
    }
}

namespace AdServerAction
{
void DoAction(const std::string& address, const std::string& body)
{
    if (!IsSecureWebAddress(address))
    {
        SystemLog("ad report refused: the ad-event address is not https");
        return;
    }
    // The returned connection is not kept, so the caller cannot follow or cancel the report; its
    // outcome shows only in the log.
    URLConnection::Start(ServicePostRequest(address, body), std::make_shared<AdServiceReceiver>());
}
} // namespace AdServerAction
