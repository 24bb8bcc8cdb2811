// The scripts' entry points into the platform plug-ins: sharing, the
// advertising identifier, ad events, purchases (with the confirmed ones that
// wait for the game server's credit, and their finish) and web pages. Every entry
// copies the texts it keeps (the scripts free theirs when the call returns)
// and takes a null text as empty.
#include "Classes/PluginEntryPoints.h"

#include <string>

#include "Assets/Plugins/iOS/AdvertService.h"
#include "Assets/Plugins/iOS/InGameWebView.h"
#include "Assets/Plugins/iOS/PaymentService.h"
#include "Assets/Plugins/iOS/ShareDiffusion.h"
#include "Platform/Application/OpenURL.h"
#include "Platform/Foundation/SystemLog.h"
#include "Platform/URLLoading/URLConnection.h"

namespace
{
std::string EntryText(const char* text)
{
    return text ? std::string(text) : std::string();
}
} // namespace

extern "C"
{
    void _share(const char* text, const char* url, const char* file, int mask)
    {
        Diffusion& d = Diffusion::SharedInstance();
        d.SetActivityMask(mask);
        d.Share(EntryText(text), EntryText(url), EntryText(file));
    }
    void _prewarm()
    {
        Diffusion::SharedInstance().Prewarm();
    }
    void _addCustomActivity(const char* className)
    {
        Diffusion::SharedInstance().AddCustomActivity(EntryText(className));
    }
    bool _isSocialnetConnected()
    {
        // This system has no social framework with accounts to post with.
        return false;
    }
    bool _isTwitterConnected()
    {
        return false;
    }
    void _GetIDFA()
    {
        GetIdfa::Instance().HandleIDFA();
    }
    void vq_ad_init(const char* gameId)
    {
        AdvertService::Init(EntryText(gameId));
    }
    void vq_ad_reportEvent(const char* eventName, const char* uid)
    {
        if (AdvertService* service = AdvertService::GetCurrent())
            service->ReportEvent(EntryText(eventName), EntryText(uid));
    }
    void InAppPurchase(const char* requestJson)
    {
        PlatformJson parameters;
        if (!PlatformJson::Parse(EntryText(requestJson), &parameters) || !parameters.IsObject())
            parameters = PlatformJson(); // handled as parameters without a product id
        PaymentService* service = DralmServiceManager::GetInstance().GetPaymentService();
        if (!service)
        {
            SystemLog("InAppPurchase: the payment service is not running");
            return;
        }
        service->PayWithParameters(0, parameters);
    }
    const char* InAppPurchasesToCredit()
    {
        // The text stays until the next call; the scripts copy it at once.
        static std::string text;
        PaymentService* service = DralmServiceManager::GetInstance().GetPaymentService();
        text = service ? service->PurchasesToCreditText() : std::string("[]");
        return text.c_str();
    }
    void FinishInAppPurchase(const char* transaction)
    {
        PaymentService* service = DralmServiceManager::GetInstance().GetPaymentService();
        if (!service)
        {
            SystemLog("FinishInAppPurchase: the payment service is not running");
            return;
        }
        service->FinishCreditedPurchase(EntryText(transaction));
    }
    void OpenWebView(const char* url)
    {
        InGameWebView::Open(EntryText(url));
    }
    void OpenWebBrowser(const char* url)
    {
        // The browser is handed web addresses only, never a file or a
        // scheme another application would run.
        const std::string address = EntryText(url);
        if (!IsWebURL(address))
        {
            SystemLog("OpenWebBrowser: only http and https addresses are opened");
            return;
        }
        PlatformOpenURL(address);
    }
}
