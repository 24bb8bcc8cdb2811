/*
 * Gives the plug-ins a delay, a way to message the scripts and a percent-encoder. The delay polls
 * the main run loop's clock once per turn, and messages go to the installed sender if there is
 * one, else to the script queue.
 */
#include "Assets/Plugins/iOS/PluginSupport.h"

#include <cctype>
#include <memory>

#include "Classes/ScriptMessageQueue.h"
#include "Platform/Application/RunLoop.h"

namespace
{
PluginMessageSender s_PluginMessageSender;

void PluginDelayTurn(double due, std::shared_ptr<std::function<void()>> call)
{
    RunLoop& loop = RunLoop::Main();
    // A microsecond of slack: a due time a rounding error past a refresh
    // still counts for that refresh.
    if (loop.Now() + 1e-6 >= due)
    {
        (*call)();
        return;
    }
    loop.PerformOnNextTurn([due, call] { PluginDelayTurn(due, call); });
}
} // namespace

void PluginPerformAfterDelay(double seconds, std::function<void()> call)
{
    // A negative delay counts as 0, so the due time is never earlier than now.
    const double due = RunLoop::Main().Now() + (seconds > 0 ? seconds : 0);
    // The re-queued checks share this one function object instead of copying the call each turn.
    auto shared = std::make_shared<std::function<void()>>(std::move(call));
    RunLoop::Main().PerformOnNextTurn([due, shared] { PluginDelayTurn(due, shared); });
}

void SetPluginMessageSender(PluginMessageSender sender)
{
    s_PluginMessageSender = std::move(sender);
}

void SendPluginMessage(const std::string& object, const std::string& method, const std::string& text)
{
    if (s_PluginMessageSender)
        s_PluginMessageSender(object, method, text);
    else
        QueueScriptMessage(object.c_str(), method.c_str(), text.c_str());
}

std::string PluginPercentEncode(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out.push_back((char)c);
        else
        {
            // The high four bits give the first digit and the low four the second: "&" is 0x26 and
            // becomes "%26". A UTF-8 character is encoded byte by byte.
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}
