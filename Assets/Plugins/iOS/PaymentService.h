#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Assets/Plugins/iOS/PlatformJson.h"
#include "Assets/Plugins/iOS/PlatformServiceCall.h"
#include "Platform/Store/PaymentQueue.h"

class DralmConfigs;
class PlatformView;

// Receives the payment service's results; every call is skipped without one.
class VeskPaymentDelegate
{
public:
    virtual ~VeskPaymentDelegate() {}
    virtual void OnPaymentFinished(const ServerResultMsg& result) {}
    virtual void OnGetPayChannelsFinished(const ServerResultMsg& result) {}
    virtual void OnGetPayChannelProductsFinished(const ServerResultMsg& result) {}
};

// The purchases the service has in hand, kept in one file of the payment
// folder (0600, written to a temporary file that the durable writer's thread
// syncs and renames over the old one, DurableWriteQueue) so
// that no purchase is lost or credited twice: a record is written when the
// scripts ask (parameters, its own request id, "requested"), moves to
// "paying" when the payment is added, is bound to the store's transaction when
// the store reports it ("purchased"), moves to "confirmed" when the platform
// confirmed its receipt, and goes only once the game server credited it (the
// scripts say so through `FinishInAppPurchase`), right after its store
// transaction is finished. The store redelivers an unfinished transaction at
// the next start, and the records are read back then: a confirmed one is
// handed to the scripts again without a new upload.
class PurchaseRecords
{
public:
    struct Record
    {
        std::string request;
        std::string product;
        std::string state; // "requested", "paying", "purchased", "confirmed"
        std::string transaction;
        PlatformJson parameters;
    };

    explicit PurchaseRecords(std::string path);
    // Reads the file (a missing file is no records; an unreadable one is
    // reported and kept aside, never overwritten).
    void Load();
    bool Save();
    const std::string& Path() const { return m_Path; }

    Record* ByRequest(const std::string& request);
    Record* ByTransaction(const std::string& transaction);
    // The oldest record of the product in the state that no transaction owns
    // (and that `accept` takes, when given).
    Record* OldestUnbound(const std::string& product, const std::string& state,
                          const std::function<bool(const Record&)>& accept = nullptr);
    std::string Add(const std::string& product, const PlatformJson& parameters);
    void Remove(const std::string& request);
    const std::vector<Record>& All() const { return m_Records; }

private:
    std::string m_Path;
    std::vector<Record> m_Records;
    bool m_Unreadable = false;
};

// Asks the store for one product and adds its payment.
class InAppPurchaseManager
{
public:
    explicit InAppPurchaseManager(Store::PaymentQueue& queue) : m_Queue(queue), m_Alive(std::make_shared<bool>(true)) {}
    ~InAppPurchaseManager() { *m_Alive = false; }
    void InitWithTransactionObserver(Store::TransactionObserver* observer);
    // The product request, then (with exactly one product) the payment.
    // `paying` runs when the payment is added; `refused` when none will be
    // (payments off, or not exactly one product came back).
    void Purchase(const std::string& productId, std::function<void()> paying, std::function<void()> refused);
    bool HasProduct() const { return m_HasProduct; }
    const Store::Product& Product() const { return m_Product; }
    Store::PaymentQueue& Queue() { return m_Queue; }

private:
    Store::PaymentQueue& m_Queue;
    Store::TransactionObserver* m_Observer = nullptr;
    bool m_HasProduct = false;
    Store::Product m_Product;
    // The store answers later: an answer for a manager that is gone is dropped.
    std::shared_ptr<bool> m_Alive;
};

// The app-store purchase confirmed by the publisher's platform: the scripts'
// request, the store's payment, the receipt upload with its retries, the
// script message, and, once the scripts report the game server's credit, the
// transaction's finish. Also the pay-channel queries, the web pay page, the
// union-pay order and the standalone payment entry. Main thread only.
class PaymentService : public Store::TransactionObserver
{
public:
    static const int kAttemptLimit = 5;
    static const char* const kCurrency;

    // Registers as the store queue's transaction observer; the records file
    // defaults to the payment folder of the library folder.
    PaymentService(DralmConfigs* config, VeskPaymentDelegate* delegate, Store::PaymentQueue& queue,
                   std::string recordsPath = std::string());
    ~PaymentService() override;

    void PayWithParameters(int mode, const PlatformJson& parameters);
    void PayStandalone(int mode, const std::string& userName, const std::string& gameRoleId,
                       const std::string& productId, const std::string& merchantOrderId,
                       const std::string& merchantNotifyUrl, const PlatformJson& optional);
    void GetPayChannels();
    void GetPayChannelProducts(const std::string& channelId);
    void UPPayPluginResult(const std::string& text);

    void UpdatedTransactions(const std::vector<Store::Transaction>& transactions) override;

    // The pay page address of mode 1 for these parameters.
    static std::string PayPageAddress(const std::string& base, const PlatformJson& parameters);
    PurchaseRecords& Records() { return m_Records; }
    InAppPurchaseManager& PurchaseManager() { return m_Manager; }
    // The uploads under way (transaction ids).
    size_t UploadsRunning() const { return m_Uploading.size(); }

    // A purchase the platform confirmed that waits for the game server's
    // credit: it stays on disk, its store transaction unfinished, until
    // FinishCreditedPurchase.
    struct PurchaseToCredit
    {
        std::string transaction, product;
    };
    std::vector<PurchaseToCredit> PurchasesToCredit() const;
    // The same as the JSON list the scripts read: [{"transaction": .., "product": ..}, ...].
    std::string PurchasesToCreditText() const;
    // The game server credited the transaction: its store transaction is
    // finished and its record dropped. False (and nothing done) when it is no
    // purchase the platform confirmed.
    bool FinishCreditedPurchase(const std::string& transaction);

    static std::string DefaultRecordsPath();

    // Told of each upload attempt as it starts (the transaction, the attempt
    // counter from 0): diagnostics.
    std::function<void(const std::string& transaction, int attempt)> attemptObserver;

private:
    struct Upload;
    void Purchased(const Store::Transaction& transaction);
    void Failed(const Store::Transaction& transaction);
    void Attempt(const std::shared_ptr<Upload>& upload);
    void Result(const std::shared_ptr<Upload>& upload, const ServerResultMsg& result);
    void ReportPaymentFinished(const ServerResultMsg& result);
    // At the start: drops the "requested" and "paying" records of an earlier
    // run whose purchase the store holds no unfinished transaction for.
    void DropUnsentRecords();
    // The unbound record of a transaction the store reports without having
    // reported it purchasing in this run: an earlier run's first.
    PurchaseRecords::Record* EarlierRecordFor(const std::string& product, const std::string& state);
    // A call with "gameName", "udid" and `extra`, its result to `report`.
    void ChannelCall(const char* service, const PlatformJson& extra,
                     void (VeskPaymentDelegate::*report)(const ServerResultMsg&));

    DralmConfigs* m_Config;
    VeskPaymentDelegate* m_Delegate;
    InAppPurchaseManager m_Manager;
    PurchaseRecords m_Records;
    std::set<std::string> m_Uploading;
    // The requests this service made: only these are bound to the payments
    // it adds.
    std::set<std::string> m_OwnRequests;
    std::shared_ptr<bool> m_Alive;
};

// The process-wide holder of a configuration and of the payment service.
class DralmServiceManager
{
public:
    static DralmServiceManager& GetInstance();
    DralmConfigs* GetDralmConfigs() const { return m_Configs; }
    void Init(DralmConfigs* configs) { m_Configs = configs; }
    // A new service on the default store queue replaces the process-wide one.
    void InitPaymentService(VeskPaymentDelegate* delegate);
    // The same on a given queue and records file (tests).
    void InitPaymentService(VeskPaymentDelegate* delegate, Store::PaymentQueue& queue, const std::string& records);
    PaymentService* GetPaymentService() const { return m_Service.get(); }
    void Reset();

private:
    DralmConfigs* m_Configs = nullptr;
    std::unique_ptr<PaymentService> m_Service;
};

// A system alert with one cancel button and no delegate, as the player saw
// it (recorded by the shell; this system draws no alert).
struct PaymentAlert
{
    std::string title, message, cancelButton;
};
void ShowPaymentAlert(const std::string& title, const std::string& message, const std::string& cancel);
const std::vector<PaymentAlert>& ShownPaymentAlerts();

// The shell's launch calls of the platform services: the configuration with
// the platform application code, language 0 and the root view, the other
// location's server pair, the payment service without a delegate, and
// landscape toasts drawn over the main display.
void LaunchPlatformServices(PlatformView* rootView);
// Whether the toasts are turned a quarter for the application's root view:
// when it is wider than tall (or there is none); a portrait one keeps them
// upright.
bool ToastsTurnFor(const PlatformView* rootView);
