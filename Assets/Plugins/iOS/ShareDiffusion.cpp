/*
 * Builds share sheets from the game's text, address and file, and reports their outcome to the
 * scripts; it also sends them the advertising identifier. Share fills a sheet, drops a file that
 * lies outside the game's folders, and adds the sheet to a process-wide list. Completing the sheet
 * runs ShareCallback, which turns the chosen activity into a bit value and sends it as a script
 * message. The activity mask and the custom activities are state of the Diffusion object, so they
 * have to be set before the Share call they are meant for.
 */
#include "Assets/Plugins/iOS/ShareDiffusion.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "Assets/Plugins/iOS/PluginSupport.h"
#include "Generated/ProtocolNames.h"
#include "Platform/Device/PlatformDevice.h"
#include "Platform/Foundation/SystemLog.h"
#include "Runtime/Core/Files/ApplicationFolders.h"

// The share sheet's system activity types, in bit order.
const char* const Diffusion::kSystemActivities[9] = {
    "activity.postToSocialnet", "activity.postToTwitter", "activity.postToWeibo",
    "activity.message",         "activity.mail",          "activity.print",
    "activity.copyToPasteboard", "activity.assignToContact", "activity.saveToCameraRoll"};

namespace
{
// Headless runs answer their sheets from KORVA_SHARE_ANSWERS: a comma-separated
// list with one answer per presented sheet, in order, each an activity type or
// "cancel"; an answer is given a fifth of a second after its sheet is shown.
// Without the variable, or past the list's end, sheets wait for a test.
void ShareScheduleScriptedAnswer(const std::shared_ptr<ShareSheet>& sheet)
{
    // Counts across all sheets of the process. With "cancel,activity.mail" the first sheet is
    // cancelled, the second completes as mail and a third is left waiting.
    static size_t s_NextAnswer = 0;
    const char* answers = getenv("KORVA_SHARE_ANSWERS");
    if (!answers)
        return;
    std::vector<std::string> list(1);
    for (const char* c = answers; *c; ++c)
    {
        if (*c == ',')
            list.emplace_back();
        else
            list.back() += *c;
    }
    if (s_NextAnswer >= list.size())
        return;
    const std::string answer = list[s_NextAnswer++];
    // A weak pointer, so a waiting answer does not keep alive a sheet that has been cleared from
    // the list.
    std::weak_ptr<ShareSheet> weak = sheet;
    PluginPerformAfterDelay(0.2, [weak, answer] {
        if (std::shared_ptr<ShareSheet> shown = weak.lock())
            shown->Complete(answer == "cancel" ? std::string() : answer, answer != "cancel");
    });
}

// Share appends here and completing a sheet does not remove it, so answered sheets stay listed
// until ClearPresented.
std::vector<std::shared_ptr<ShareSheet>>& SharePresentedSheets()
{
    static std::vector<std::shared_ptr<ShareSheet>> sheets;
    return sheets;
}

std::map<std::string, std::function<ShareActivity*()>>& ShareActivityClasses()
{
    // Built on first use, so a class can be registered even while other static objects are still
    // being initialised.
    static std::map<std::string, std::function<ShareActivity*()>> classes;
    return classes;
}

// Resolves links and ".." steps to an absolute path; gives "" when the path does not exist or
// cannot be resolved.
std::string ShareRealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The resolved path of a file text: an existing file's real path; for one
// that does not exist (it is shared as its address), its folder's real path
// and its own name, which may not step up a folder.
std::string ShareResolvedPath(const std::string& path)
{
    const std::string real = ShareRealPath(path);
    if (!real.empty())
        return real;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::string();
    // A bare name is looked up in the current folder. A slash at index 0 means the root, where the
    // text before the slash would be empty.
    const std::string folder = ShareRealPath(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
    return folder.empty() ? std::string() : folder + (folder.back() == '/' ? "" : "/") + name;
}

// Expects a path that is already resolved, and resolves the folder itself so that both sides are
// free of links. The character after the root has to be a slash: for "/a/doc", "/a/doc/x" is
// inside, while "/a/docs/x" and "/a/doc" are not.
bool ShareInside(const std::string& path, const std::string& folder)
{
    const std::string root = folder.empty() ? std::string() : ShareRealPath(folder);
    return !root.empty() && path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           path[root.size()] == '/';
}

// PNG, JPEG and GIF files are shown as images; anything else is shared as its
// address.
bool ShareLooksLikeImage(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char head[8] = {0};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    // The count guards short files: a missing or empty one gives 0 and matches no format.
    const std::streamsize n = in.gcount();
    if (n >= 8 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G')
        return true;
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return true;
    return n >= 6 && head[0] == 'G' && head[1] == 'I' && head[2] == 'F';
}

// The path a file text names: a "file" address's path, else the text.
std::string ShareFilePath(const std::string& file)
{
    if (file.compare(0, 7, "file://") == 0)
    {
        std::string path = file.substr(7);
        // "file://localhost/..." and "file:///...".
        if (path.compare(0, 9, "localhost") == 0)
            path = path.substr(9);
        return path;
    }
    if (file.compare(0, 5, "file:") == 0)
        return file.substr(5);
    return file;
}
} // namespace

const std::vector<std::shared_ptr<ShareSheet>>& ShareSheet::Presented()
{
    return SharePresentedSheets();
}

void ShareSheet::ClearPresented()
{
    SharePresentedSheets().clear();
}

void ShareSheet::Complete(const std::string& activityType, bool completed)
{
    std::function<void(const std::string&, bool)> done;
    // The swap empties the sheet's completion before it runs, so a second Complete does nothing
    // and an outcome is reported once.
    done.swap(completion);
    if (done)
        done(activityType, completed);
}

void RegisterShareActivityClass(const std::string& className, std::function<ShareActivity*()> make)
{
    // Registering a name again replaces its maker; activities already made stay as they are.
    ShareActivityClasses()[className] = std::move(make);
}

Diffusion& Diffusion::SharedInstance()
{
    static Diffusion instance;
    return instance;
}

// The path is resolved before the comparison, so a link inside a game folder is judged by where it
// leads.
bool Diffusion::IsGameFile(const std::string& path)
{
    const std::string real = ShareResolvedPath(path);
    if (real.empty())
        return false;
    for (const std::string& folder : {GetApplicationBundleFolder(), GetApplicationDocumentsFolder(),
                                      GetApplicationLibraryFolder(), GetApplicationCachesFolder(),
                                      GetTemporaryCacheFolder()})
        if (ShareInside(real, folder))
            return true;
    return false;
}

// The text item comes first, even when the text is empty. A refused file is only left out and
// logged: the sheet is still presented with its other items.
void Diffusion::Share(const std::string& text, const std::string& url, const std::string& file)
{
    std::shared_ptr<ShareSheet> sheet = std::make_shared<ShareSheet>();
    sheet->items.push_back({ShareSheet::Item::kText, text});
    if (!url.empty())
        sheet->items.push_back({ShareSheet::Item::kURL, url});
    if (!file.empty())
    {
        const std::string path = ShareFilePath(file);
        if (!IsGameFile(path))
            SystemLog("Diffusion: a file outside the game's folders is not shared");
        else if (ShareLooksLikeImage(path))
            sheet->items.push_back({ShareSheet::Item::kImage, ShareResolvedPath(path)});
        else
            sheet->items.push_back({ShareSheet::Item::kURL, "file://" + ShareResolvedPath(path)});
    }
    for (const auto& activity : m_CustomActivities)
        sheet->applicationActivities.push_back(activity->ActivityType());
    sheet->excludedActivityTypes = ActivitiesToHide();
    sheet->completion = [this](const std::string& type, bool completed) { ShareCallback(type, completed); };
    sheet->animated = true;
    // This list keeps the sheet alive once Share returns.
    SharePresentedSheets().push_back(sheet);
    ShareScheduleScriptedAnswer(sheet);
}

void Diffusion::Prewarm()
{
    SystemLog("Diffusion initialized");
}

void Diffusion::AddCustomActivity(const std::string& className)
{
    const auto found = ShareActivityClasses().find(className);
    ShareActivity* made = found != ShareActivityClasses().end() && found->second ? found->second() : nullptr;
    if (!made)
    {
        SystemLog("No class named %s could be found! Double check for typos!", className.c_str());
        return;
    }
    // Owned from here on, so the early return for a duplicate name also frees the activity just
    // made.
    std::unique_ptr<ShareActivity> activity(made);
    for (const std::string& name : m_CustomClassNames)
        if (name == className)
            return; // an equal activity is already offered
    m_CustomClassNames.push_back(className);
    m_CustomActivities.push_back(std::move(activity));
}

// Bit i + 1 of the mask hides entry i. A mask of 6 has bits 1 and 2 set and hides the first two
// types; bit 0 hides nothing.
std::vector<std::string> Diffusion::ActivitiesToHide() const
{
    std::vector<std::string> hidden;
    for (int i = 0; i < 9; ++i)
        if (m_ActivityMask & (1 << (i + 1)))
            hidden.push_back(kSystemActivities[i]);
    return hidden;
}

// Uses the same numbering as the mask: mail is entry 4 and gives 1 << 5, which is 32. A type
// outside the table, such as a custom activity's, gives 1, a value no system type has.
int Diffusion::ActivityTypeToKorvaInt(const std::string& activityType)
{
    for (int i = 0; i < 9; ++i)
        if (activityType == kSystemActivities[i])
            return 1 << (i + 1);
    return 1;
}

// A sheet completed with mail sends the text "32"; a cancelled one sends an empty text, whatever
// type came with it.
void Diffusion::ShareCallback(const std::string& activityType, bool completed)
{
    namespace M = ProtocolNames::Messages;
    const std::string method = completed ? M::ShareCompleted : M::ShareCancelled;
    const std::string text = completed ? std::to_string(ActivityTypeToKorvaInt(activityType)) : std::string();
    SystemLog("Korva message to %s: %s (%s)", ProtocolNames::Objects::ShareReceiver, method.c_str(), text.c_str());
    SendPluginMessage(ProtocolNames::Objects::ShareReceiver, method, text);
}

GetIdfa& GetIdfa::Instance()
{
    static std::mutex lock;
    // Held only while the instance is fetched, so it does not guard later calls on the instance.
    std::lock_guard<std::mutex> hold(lock);
    static GetIdfa instance;
    return instance;
}

void GetIdfa::HandleIDFA()
{
    const PlatformAdvertisingManager* manager = PlatformAdvertisingSharedManager();
    // Without a manager the null text is sent as an empty one, so the scripts still get a message.
    SendMessage(ProtocolNames::Messages::SetUdid, manager ? manager->advertisingIdentifier.c_str() : nullptr);
}

void GetIdfa::SendMessage(const std::string& method, const char* text)
{
    SendPluginMessage(ProtocolNames::Objects::IdfaReceiver, method, text ? text : "");
}
