#pragma once

#include <functional>
#include <string>

// What the platform plug-ins share: delays on the run loop's clock and the
// script messages they answer with.

// Runs a call on the main run loop once `seconds` of its clock have passed
// (the virtual clock in headless runs, so delays are the same every run). The
// call runs on the first turn at or after the due time; 0 means the next turn.
void PluginPerformAfterDelay(double seconds, std::function<void()> call);

// Queues a script message (game object, method, text) on the native-to-script
// queue, or hands it to the sender a test installed (null: the queue again).
typedef std::function<void(const std::string& object, const std::string& method, const std::string& text)>
    PluginMessageSender;
void SetPluginMessageSender(PluginMessageSender sender);
void SendPluginMessage(const std::string& object, const std::string& method, const std::string& text);

// Percent-encodes every byte but the unreserved characters (letters, digits,
// "-", "_", ".", "~"), so a value can neither end its member nor start
// another one, in a query or a form.
std::string PluginPercentEncode(const std::string& text);
