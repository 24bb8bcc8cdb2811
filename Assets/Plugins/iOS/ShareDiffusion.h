#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The system share sheet as this system stands it in: the sheet the game
// presented (its items, the activities it excludes and the custom ones it
// offers), completed by the player, a test or nothing.
struct ShareSheet
{
    struct Item
    {
        enum Kind
        {
            kText,
            kURL,
            kImage
        };
        Kind kind;
        std::string value; // the text, the address, or the image file's path
    };
    std::vector<Item> items;
    std::vector<std::string> applicationActivities;
    std::vector<std::string> excludedActivityTypes;
    std::function<void(const std::string& activityType, bool completed)> completion;
    bool animated = false;

    static const std::vector<std::shared_ptr<ShareSheet>>& Presented();
    static void ClearPresented();
    // The player chooses an activity (completed) or dismisses the sheet.
    void Complete(const std::string& activityType, bool completed);
};

// A custom activity offered in every share sheet. Only classes registered by
// native code can be made by name: a script cannot have any other class
// instantiated.
struct ShareActivity
{
    virtual ~ShareActivity() {}
    virtual std::string ActivityType() const = 0;
};
void RegisterShareActivityClass(const std::string& className, std::function<ShareActivity*()> make);

// The native half of the scripts' sharing: the share sheet with the system
// activities the mask hides, the custom activities, and the result as the
// script message "Completed" (the activity's bit) or "Cancelled" to the game
// object "Diffusion". Main thread only.
class Diffusion
{
public:
    static const char* const kSystemActivities[9];

    static Diffusion& SharedInstance();
    void SetActivityMask(int mask) { m_ActivityMask = mask; }
    int ActivityMask() const { return m_ActivityMask; }
    void Share(const std::string& text, const std::string& url, const std::string& file);
    void Prewarm();
    void AddCustomActivity(const std::string& className);
    std::vector<std::string> ActivitiesToHide() const;
    static int ActivityTypeToKorvaInt(const std::string& activityType);
    void ShareCallback(const std::string& activityType, bool completed);
    size_t CustomActivityCount() const { return m_CustomActivities.size(); }
    // The folders a shared file may come from: the bundle, documents,
    // library, caches and temporary folders of the application.
    static bool IsGameFile(const std::string& path);

private:
    int m_ActivityMask = 0;
    std::vector<std::unique_ptr<ShareActivity>> m_CustomActivities;
    std::vector<std::string> m_CustomClassNames;
};

// The advertising identifier for the scripts: the message "setUdid" to the
// game object "IDFA", read again at every request.
class GetIdfa
{
public:
    static GetIdfa& Instance();
    void HandleIDFA();
    void SendMessage(const std::string& method, const char* text);
    std::string korvaMsgReceiver;
};
