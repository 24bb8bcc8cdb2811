#include "Assets/Plugins/iOS/PaymentService.h"
#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "Assets/Plugins/iOS/DralmConfigs.h"
#include "Assets/Plugins/iOS/InGameWebView.h"
#include "Assets/Plugins/iOS/PluginSupport.h"
#include "Assets/Plugins/iOS/TextCoding.h"
#include "Assets/Plugins/iOS/ToastView.h"
#include "Classes/Korva/DisplayManager.h"
#include "Generated/ProtocolNames.h"
#include "Platform/Foundation/DurableWriteQueue.h"
#include "Platform/Foundation/SystemLog.h"
#include "Runtime/Core/Files/ApplicationFolders.h"

const char* const PaymentService::kCurrency = "\xC2\xA5"; // ¥

namespace
{
namespace PS = ProtocolNames::PlatformService;

// The record state of a purchase the platform confirmed, waiting for the game
// server's credit.
const char* const kConfirmedState = "confirmed";

// A member's value as the pay page takes it: a text as it is, anything else
// as its JSON text.
std::string PaymentValueText(const PlatformJson& value)
{
    return value.kind == PlatformJson::kString ? value.text : value.Write();
}

std::string PaymentNewRequestId()
{
    static std::random_device device;
    static unsigned counter = 0;
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    char id[64];
    std::snprintf(id, sizeof id, "r%lld-%u-%08x", ms, ++counter, (unsigned)device());
    return id;
}

// Makes the folder and the folders above it that are missing.
bool PaymentMakeFolder(const std::string& path)
{
    for (size_t at = 1; at <= path.size(); ++at)
        if (at == path.size() || path[at] == '/')
        {
            const std::string part = path.substr(0, at);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    return true;
}

void PaymentQueueMessage(const char* method, const std::string& product)
{
    SendPluginMessage(ProtocolNames::Objects::RechargeReceiver, method, product);
}

std::vector<PaymentAlert>& PaymentAlerts()
{
    static std::vector<PaymentAlert> alerts;
    return alerts;
}

// A payment notice takes the place of the one before it: each tells of a
// later step (of this purchase or a later one), and boxes at the window's
// centre laid over one another leave neither readable (the one below shows
// through the translucent box above and round its edges). The earlier
// notice, while still on screen, starts its fade-out as the new one starts
// its fade-in; every notice is still shown, for its own time when nothing
// follows it. The serial names the last one: it may be gone by then.
void ShowPaymentNotice(const std::string& text, float seconds)
{
    static unsigned long s_LastNotice = 0;
    if (ToastView* earlier = ToastView::LiveWithSerial(s_LastNotice))
        earlier->HideAnimation();
    s_LastNotice = ToastView::ShowWithText(text, seconds)->Serial();
}

bool PaymentDrawToasts(unsigned width, unsigned height, float scale)
{
    // The first present also makes the toasts' programs, face and shading,
    // so that the purchase's frame with the first toast does not.
    const bool prepared = ToastView::Prepare(width, height);
    return ToastView::DrawAll(width, height, scale) || prepared;
}

// The records' list of requests in the file's bytes (parsed into doc), or
// null when they are not a records file.
const PlatformJson* RequestList(const std::string& bytes, PlatformJson* doc)
{
    const PlatformJson* list = PlatformJson::Parse(bytes, doc) && doc->IsObject() ? doc->Find("requests") : nullptr;
    return list && list->kind == PlatformJson::kArray ? list : nullptr;
}
} // namespace

void ShowPaymentAlert(const std::string& title, const std::string& message, const std::string& cancel)
{
    // The button's label comes from the main bundle's string table, whose
    // default is the key itself.
    PaymentAlerts().push_back({title, message, cancel});
    SystemLog("alert shown: %s", title.c_str());
}

const std::vector<PaymentAlert>& ShownPaymentAlerts()
{
    return PaymentAlerts();
}

// --- records -------------------------------------------------------------

PurchaseRecords::PurchaseRecords(std::string path) : m_Path(std::move(path)) {}

void PurchaseRecords::Load()
{
    m_Records.clear();
    m_Unreadable = false;
    // A write of the records still queued in this process is the newest;
    // the last write of a run that ended before it was done is taken when it
    // reads whole.
    DurableWriteQueue::Shared().RecoverEnded(m_Path, [](const std::string& bytes) {
        PlatformJson doc;
        return RequestList(bytes, &doc) != nullptr;
    });
    std::ifstream in(m_Path, std::ios::binary);
    if (!in)
        return;
    std::stringstream text;
    text << in.rdbuf();
    PlatformJson doc;
    const PlatformJson* list = RequestList(text.str(), &doc);
    if (!list)
    {
        // Kept as it is: a record that cannot be read is never replaced by an
        // empty one, so its purchases can still be recovered by hand.
        SystemLog("Payment: the purchase records %s cannot be read; new purchases wait", m_Path.c_str());
        m_Unreadable = true;
        return;
    }
    for (const PlatformJson& item : list->items)
    {
        Record r;
        r.request = item.TextOf("request");
        r.product = item.TextOf("product");
        r.state = item.TextOf("state");
        r.transaction = item.TextOf("transaction");
        if (const PlatformJson* p = item.Find("parameters"))
            r.parameters = *p;
        if (r.request.empty() || r.product.empty() || !r.parameters.IsObject())
            continue;
        m_Records.push_back(std::move(r));
    }
}

bool PurchaseRecords::Save()
{
    if (m_Unreadable)
        return false;
    PlatformJson list;
    list.kind = PlatformJson::kArray;
    for (const Record& r : m_Records)
    {
        PlatformJson item = PlatformJson::Object();
        item.Set("request", PlatformJson::String(r.request));
        item.Set("product", PlatformJson::String(r.product));
        item.Set("state", PlatformJson::String(r.state));
        item.Set("transaction", PlatformJson::String(r.transaction));
        item.Set("parameters", r.parameters);
        list.items.push_back(item);
    }
    PlatformJson doc = PlatformJson::Object();
    doc.Set("requests", list);
    std::string text;
    if (!doc.Write(&text))
        return false;
    const size_t slash = m_Path.rfind('/');
    if (slash != std::string::npos)
        PaymentMakeFolder(m_Path.substr(0, slash));
    // The sync and the rename follow on the durable writer's thread; a late
    // failure logs the same line and leaves the old records.
    const std::string path = m_Path;
    const auto failed = [path](int) {
        SystemLog("Payment: the purchase records cannot be written to %s", path.c_str());
    };
    int error = 0;
    if (!DurableWriteQueue::Shared().Replace(m_Path, text, 0600, failed, &error))
    {
        failed(error);
        return false;
    }
    return true;
}

PurchaseRecords::Record* PurchaseRecords::ByRequest(const std::string& request)
{
    for (Record& r : m_Records)
        if (r.request == request)
            return &r;
    return nullptr;
}

PurchaseRecords::Record* PurchaseRecords::ByTransaction(const std::string& transaction)
{
    for (Record& r : m_Records)
        if (!transaction.empty() && r.transaction == transaction)
            return &r;
    return nullptr;
}

PurchaseRecords::Record* PurchaseRecords::OldestUnbound(const std::string& product, const std::string& state,
                                                        const std::function<bool(const Record&)>& accept)
{
    for (Record& r : m_Records)
        if (r.product == product && r.state == state && r.transaction.empty() && (!accept || accept(r)))
            return &r;
    return nullptr;
}

std::string PurchaseRecords::Add(const std::string& product, const PlatformJson& parameters)
{
    Record r;
    r.request = PaymentNewRequestId();
    r.product = product;
    r.state = "requested";
    r.parameters = parameters;
    m_Records.push_back(r);
    return r.request;
}

void PurchaseRecords::Remove(const std::string& request)
{
    for (auto it = m_Records.begin(); it != m_Records.end(); ++it)
        if (it->request == request)
        {
            m_Records.erase(it);
            return;
        }
}

// --- store requests ----------------------------------------------------------

void InAppPurchaseManager::InitWithTransactionObserver(Store::TransactionObserver* observer)
{
    if (m_Observer)
        m_Queue.RemoveObserver(m_Observer);
    m_Observer = observer;
    m_Queue.AddObserver(observer);
}

void InAppPurchaseManager::Purchase(const std::string& productId, std::function<void()> paying,
                                    std::function<void()> refused)
{
    if (!m_Queue.CanMakePayments())
    {
        SystemLog("不允许程序内付费购买");
        ShowPaymentAlert("Alert", "You can\xE2\x80\x98t purchase in app store",
                         "Close\xEF\xBC\x88\xE5\x85\xB3\xE9\x97\xAD\xEF\xBC\x89");
        if (refused)
            refused();
        return;
    }
    SystemLog("允许程序内付费购买");
    SystemLog("Product id: %s", productId.c_str());
    ShowPaymentNotice("Querying product information from app store", 3.0f);
    std::weak_ptr<bool> alive = m_Alive;
    m_Queue.RequestProducts({productId}, [this, alive, paying, refused](const std::vector<Store::Product>& products,
                                                                const std::vector<std::string>&) {
        if (alive.expired())
            return;
        m_HasProduct = products.size() == 1;
        m_Product = m_HasProduct ? products[0] : Store::Product();
        if (!m_HasProduct)
        {
            ShowPaymentNotice("No product", 5.0f);
            SystemLog("request Product error, no product");
            if (refused)
                refused();
            return;
        }
        ShowPaymentNotice("Purchasing...", 5.0f);
        SystemLog("Product title: %s", m_Product.localizedTitle.c_str());
        SystemLog("Product description: %s", m_Product.localizedDescription.c_str());
        SystemLog("Product price: %s", m_Product.price.c_str());
        if (paying)
            paying();
        m_Queue.AddPayment(m_Product, 1);
    });
}

// --- the service ---------------------------------------------------------------

struct PaymentService::Upload
{
    std::string transaction;
    std::string product;
    std::string request;
    PlatformJson parameters;
    double delay = 0;
    int counter = 0;
    int limit = kAttemptLimit;
    std::shared_ptr<ServerAction> action;
};

std::string PaymentService::DefaultRecordsPath()
{
    std::string library = GetApplicationLibraryFolder();
    if (!library.empty() && library.back() != '/')
        library += '/';
    return library + PS::PaymentFolder + "/" + PS::PendingRecord + ".json";
}

PaymentService::PaymentService(DralmConfigs* config, VeskPaymentDelegate* delegate, Store::PaymentQueue& queue,
                               std::string recordsPath)
    : m_Config(config), m_Delegate(delegate), m_Manager(queue),
      m_Records(recordsPath.empty() ? DefaultRecordsPath() : recordsPath), m_Alive(std::make_shared<bool>(true))
{
    m_Records.Load();
    DropUnsentRecords();
    for (const PurchaseToCredit& p : PurchasesToCredit())
        SystemLog("Payment: transaction %s of %s, confirmed by the platform in an earlier run, waits for the game "
                  "server's credit",
                  p.transaction.c_str(), p.product.c_str());
    m_Manager.InitWithTransactionObserver(this);
}

void PaymentService::DropUnsentRecords()
{
    // A record still "requested" or "paying" at a start belongs to an
    // earlier run's purchase. When the store holds no unfinished transaction
    // for it, that purchase never reached the store and nothing was charged:
    // the record would otherwise stay for ever. A transaction the store
    // still holds keeps its record (bound to it, or the oldest unbound one
    // of its product), which its redelivery then finds.
    std::vector<Store::Transaction> held = m_Manager.Queue().UnfinishedTransactions();
    std::vector<std::string> unbound;
    for (const Store::Transaction& t : held)
        if (!m_Records.ByTransaction(t.identifier))
            unbound.push_back(t.productIdentifier);
    std::vector<std::string> dropped;
    for (const PurchaseRecords::Record& r : m_Records.All())
    {
        if (r.state != "requested" && r.state != "paying")
            continue;
        bool heldByStore = false;
        if (!r.transaction.empty())
        {
            for (const Store::Transaction& t : held)
                heldByStore = heldByStore || t.identifier == r.transaction;
        }
        else
        {
            auto it = std::find(unbound.begin(), unbound.end(), r.product);
            if (it != unbound.end())
            {
                unbound.erase(it);
                heldByStore = true;
            }
        }
        if (!heldByStore)
            dropped.push_back(r.request);
    }
    if (dropped.empty())
        return;
    for (const std::string& request : dropped)
    {
        const PurchaseRecords::Record* r = m_Records.ByRequest(request);
        SystemLog("Payment: the %s purchase of %s of an earlier run never reached the store; its record is dropped",
                  r->state.c_str(), r->product.c_str());
        m_Records.Remove(request);
    }
    m_Records.Save();
}

std::vector<PaymentService::PurchaseToCredit> PaymentService::PurchasesToCredit() const
{
    std::vector<PurchaseToCredit> out;
    for (const PurchaseRecords::Record& r : m_Records.All())
        if (r.state == kConfirmedState && !r.transaction.empty())
            out.push_back({r.transaction, r.product});
    return out;
}

std::string PaymentService::PurchasesToCreditText() const
{
    PlatformJson list;
    list.kind = PlatformJson::kArray;
    for (const PurchaseToCredit& p : PurchasesToCredit())
    {
        PlatformJson item = PlatformJson::Object();
        item.Set(PS::CreditTransaction, PlatformJson::String(p.transaction));
        item.Set(PS::CreditProduct, PlatformJson::String(p.product));
        list.items.push_back(item);
    }
    return list.Write();
}

bool PaymentService::FinishCreditedPurchase(const std::string& transaction)
{
    PurchaseRecords::Record* r = m_Records.ByTransaction(transaction);
    if (!r || r->state != kConfirmedState)
    {
        SystemLog("Payment: transaction %s is no purchase the platform confirmed; nothing is finished",
                  transaction.empty() ? "(none)" : transaction.c_str());
        return false;
    }
    const std::string product = r->product;
    // The transaction first: a stop in between leaves the confirmed record,
    // which the next start hands to the scripts again, and the game server
    // credits a transaction once.
    m_Manager.Queue().FinishTransaction(transaction);
    m_Records.Remove(r->request);
    m_Records.Save();
    SystemLog("Payment: the game server credited transaction %s of %s; the store transaction is finished and its "
              "record dropped",
              transaction.c_str(), product.c_str());
    return true;
}

PaymentService::~PaymentService()
{
    *m_Alive = false;
    m_Manager.Queue().RemoveObserver(this);
}

void PaymentService::ReportPaymentFinished(const ServerResultMsg& result)
{
    if (m_Delegate)
        m_Delegate->OnPaymentFinished(result);
}

std::string PaymentService::PayPageAddress(const std::string& base, const PlatformJson& parameters)
{
    std::string address = base + "?";
    for (const auto& m : parameters.members)
        address += PluginPercentEncode(m.first) + "=" + PluginPercentEncode(PaymentValueText(m.second)) + "&";
    return address + PS::PayChannel + "=" + PS::NativePayChannel + "&" + PS::PayClientType + "=" +
           PS::NativeClientType;
}

void PaymentService::PayWithParameters(int mode, const PlatformJson& parameters)
{
    SystemLog("parameter is\xEF\xBC\x9A" "mode %d, %zu members", mode, parameters.members.size());
    if (mode == 0)
    {
        const PlatformJson* product = parameters.Find(PS::PayProductId);
        if (!parameters.IsObject() || !product || product->kind != PlatformJson::kString || product->text.empty())
        {
            ReportPaymentFinished(ServerResultMsg::Failure());
            return;
        }
        const std::string productId = product->text;
        const std::string request = m_Records.Add(productId, parameters);
        m_OwnRequests.insert(request);
        if (!m_Records.Save())
        {
            // Without its record a purchase could be charged and never
            // credited: it is not started.
            m_Records.Remove(request);
            SystemLog("Payment: the purchase of %s is not started: its record cannot be kept", productId.c_str());
            ReportPaymentFinished(ServerResultMsg::Failure());
            PaymentQueueMessage(ProtocolNames::Messages::BuyFailed, productId);
            return;
        }
        std::weak_ptr<bool> alive = m_Alive;
        m_Manager.Purchase(
            productId,
            [this, alive, request] {
                if (alive.expired())
                    return;
                if (PurchaseRecords::Record* r = m_Records.ByRequest(request))
                {
                    r->state = "paying";
                    m_Records.Save();
                }
            },
            [this, alive, request] {
                // No payment was added, so nothing can be charged: a record
                // kept here would never end.
                if (alive.expired())
                    return;
                m_Records.Remove(request);
                m_Records.Save();
            });
        return;
    }
    if (mode == 1)
    {
        OpenInGameWebView(PayPageAddress(DralmConfigs::GetPaymentURL(), parameters).c_str());
        return;
    }
    if (mode == 2)
    {
        std::shared_ptr<ServerAction> action = ServerAction::Create();
        action->SetCallback([action](const ServerResultMsg& result) {
            if (result.Succeeded() && result.returnObjs.IsObject())
            {
                const std::string tn = result.returnObjs.TextOf(PS::UnionOrder);
                const char* upMode = DralmConfigs::GetIsDebug() ? "01" : "00";
                // This system has no union-pay component to hand the order to.
                SystemLog("union-pay order ready (mode %s, %s)", upMode, tn.empty() ? "no number" : "numbered");
            }
            else
                ShowPaymentNotice("Failed to create your order, please try again later", 3.0f);
            action->SetCallback(nullptr);
        });
        action->DoAction(DralmConfigs::GetServerURL(), PS::UnionService, parameters);
    }
}

void PaymentService::PayStandalone(int mode, const std::string& userName, const std::string& gameRoleId,
                                   const std::string& productId, const std::string& merchantOrderId,
                                   const std::string& merchantNotifyUrl, const PlatformJson& optional)
{
    PlatformJson parameters = PlatformJson::Object();
    parameters.Set(PS::PayGameName, PlatformJson::String(m_Config ? m_Config->GameName() : ""));
    parameters.Set(PS::PayUdid, PlatformJson::String(m_Config ? m_Config->Udid() : ""));
    parameters.Set(PS::PayUserName, PlatformJson::String(userName));
    parameters.Set(PS::PayRoleId, PlatformJson::String(gameRoleId));
    parameters.Set(PS::PayProductId, PlatformJson::String(productId));
    parameters.Set("merchantOrderId", PlatformJson::String(merchantOrderId));
    parameters.Set("merchantNotifyUrl", PlatformJson::String(merchantNotifyUrl));
    for (const auto& m : optional.members)
        parameters.Set(m.first, m.second);
    PayWithParameters(mode, parameters);
}

void PaymentService::ChannelCall(const char* service, const PlatformJson& extra,
                                 void (VeskPaymentDelegate::*report)(const ServerResultMsg&))
{
    PlatformJson parameters = PlatformJson::Object();
    parameters.Set(PS::PayGameName, PlatformJson::String(m_Config ? m_Config->GameName() : ""));
    parameters.Set(PS::PayUdid, PlatformJson::String(m_Config ? m_Config->Udid() : ""));
    for (const auto& m : extra.members)
        parameters.Set(m.first, m.second);
    std::shared_ptr<ServerAction> action = ServerAction::Create();
    std::weak_ptr<bool> alive = m_Alive;
    action->SetCallback([this, alive, action, report](const ServerResultMsg& result) {
        if (!alive.expired() && m_Delegate)
            (m_Delegate->*report)(result);
        action->SetCallback(nullptr);
    });
    action->DoAction(DralmConfigs::GetServerURL(), service, parameters);
}

void PaymentService::GetPayChannels()
{
    ChannelCall(PS::ChannelService, PlatformJson::Object(), &VeskPaymentDelegate::OnGetPayChannelsFinished);
}

void PaymentService::GetPayChannelProducts(const std::string& channelId)
{
    PlatformJson extra = PlatformJson::Object();
    extra.Set(PS::ChannelId, PlatformJson::String(channelId));
    ChannelCall(PS::ChannelProductService, extra, &VeskPaymentDelegate::OnGetPayChannelProductsFinished);
}

void PaymentService::UPPayPluginResult(const std::string& text)
{
    SystemLog("union-pay result: %s", text.c_str());
    ShowPaymentNotice(text, 3.0f);
}

void PaymentService::UpdatedTransactions(const std::vector<Store::Transaction>& transactions)
{
    for (const Store::Transaction& t : transactions)
    {
        switch (t.state)
        {
        case Store::TransactionState::Purchasing:
            // The payment the service added: its record is bound to the
            // transaction now, so two purchases of one product stay apart.
            // An earlier run's record whose payment the store never kept
            // is not this payment's.
            if (!m_Records.ByTransaction(t.identifier))
                if (PurchaseRecords::Record* r = m_Records.OldestUnbound(
                        t.productIdentifier, "paying",
                        [this](const PurchaseRecords::Record& own) { return m_OwnRequests.count(own.request) != 0; }))
                {
                    r->transaction = t.identifier;
                    m_Records.Save();
                }
            break;
        case Store::TransactionState::Purchased: Purchased(t); break;
        case Store::TransactionState::Failed: Failed(t); break;
        default: break;
        }
    }
}

PurchaseRecords::Record* PaymentService::EarlierRecordFor(const std::string& product, const std::string& state)
{
    // A transaction this run saw purchasing is bound already; one it did not
    // comes from an earlier run, so that run's records go first and this
    // run's payments under way keep theirs where possible.
    if (PurchaseRecords::Record* r = m_Records.OldestUnbound(
            product, state, [this](const PurchaseRecords::Record& r) { return m_OwnRequests.count(r.request) == 0; }))
        return r;
    return m_Records.OldestUnbound(product, state);
}

void PaymentService::Failed(const Store::Transaction& transaction)
{
    SystemLog("pay error:: %s", transaction.error.c_str());
    ServerResultMsg result;
    result.hasReturnCode = true;
    result.returnCode = "-1";
    ReportPaymentFinished(result);
    // A failed payment charged nothing: it is finished, its record dropped and
    // the scripts told, instead of coming back at every start.
    PurchaseRecords::Record* r = m_Records.ByTransaction(transaction.identifier);
    if (!r)
        r = EarlierRecordFor(transaction.productIdentifier, "paying");
    if (r)
    {
        m_Records.Remove(r->request);
        m_Records.Save();
    }
    PaymentQueueMessage(ProtocolNames::Messages::BuyFailed, transaction.productIdentifier);
    m_Manager.Queue().FinishTransaction(transaction.identifier);
}

void PaymentService::Purchased(const Store::Transaction& transaction)
{
    if (m_Uploading.count(transaction.identifier))
        return; // its upload series is already running
    PurchaseRecords::Record* r = m_Records.ByTransaction(transaction.identifier);
    if (r && r->state == kConfirmedState)
    {
        // The platform took its receipt in an earlier run: it only waits for
        // the game server's credit, which the scripts ask for.
        SystemLog("Payment: the store delivers transaction %s of %s again; the platform confirmed it already, so it "
                  "waits for the game server's credit",
                  transaction.identifier.c_str(), transaction.productIdentifier.c_str());
        return;
    }
    ShowPaymentNotice("Pay success", 3.0f);
    SystemLog("Payment: the store confirmed transaction %s of %s; it is kept until the game server credits it",
              transaction.identifier.c_str(), transaction.productIdentifier.c_str());
    if (!r)
        r = EarlierRecordFor(transaction.productIdentifier, "paying");
    if (!r)
        r = EarlierRecordFor(transaction.productIdentifier, "requested");
    std::shared_ptr<Upload> upload = std::make_shared<Upload>();
    upload->transaction = transaction.identifier;
    upload->product = transaction.productIdentifier;
    upload->parameters = PlatformJson::Object();
    if (r)
    {
        r->transaction = transaction.identifier;
        r->state = "purchased";
        m_Records.Save();
        upload->request = r->request;
        upload->parameters = r->parameters;
    }
    else
        SystemLog("Payment: transaction of %s has no request record; its receipt goes alone",
                  transaction.productIdentifier.c_str());
    const std::vector<uint8_t> receipt(transaction.receipt.begin(), transaction.receipt.end());
    upload->parameters.Set(PS::ReceiptToken, PlatformJson::String(Base64Encoding(receipt)));
    upload->parameters.Set(PS::ReceiptCurrency, PlatformJson::String(kCurrency));
    upload->action = ServerAction::Create();
    std::weak_ptr<bool> alive = m_Alive;
    m_Uploading.insert(transaction.identifier);
    PluginPerformAfterDelay(upload->delay, [this, alive, upload] {
        if (!alive.expired())
            Attempt(upload);
    });
}

void PaymentService::Attempt(const std::shared_ptr<Upload>& upload)
{
    SystemLog("times: %d", upload->counter);
    if (attemptObserver)
        attemptObserver(upload->transaction, upload->counter);
    // The action holds the upload only while a call runs.
    std::shared_ptr<Upload> keep = upload;
    std::weak_ptr<bool> alive = m_Alive;
    upload->action->SetCallback([this, alive, keep](const ServerResultMsg& result) {
        std::shared_ptr<Upload> u = keep;
        u->action->SetCallback(nullptr);
        if (!alive.expired())
            Result(u, result);
    });
    upload->action->DoAction(DralmConfigs::GetServerURL(), PS::ReceiptService, upload->parameters);
}

void PaymentService::Result(const std::shared_ptr<Upload>& upload, const ServerResultMsg& result)
{
    if (result.Succeeded())
    {
        ShowPaymentNotice("Pay complete", 3.0f);
        SystemLog("upload confirmed at attempt %d", upload->counter);
        // The purchase is not over: the record keeps it, confirmed, and the
        // store transaction stays unfinished until the game server credits
        // it. Only then is it finished (FinishCreditedPurchase), so a stop or
        // a refusal in between loses nothing.
        PurchaseRecords::Record* r = upload->request.empty() ? nullptr : m_Records.ByRequest(upload->request);
        if (!r)
            r = m_Records.ByTransaction(upload->transaction);
        if (!r)
            r = m_Records.ByRequest(m_Records.Add(upload->product, PlatformJson::Object()));
        r->transaction = upload->transaction;
        r->state = kConfirmedState;
        const bool kept = m_Records.Save();
        m_Uploading.erase(upload->transaction);
        SystemLog("Payment: the platform confirmed transaction %s of %s; it waits for the game server's credit%s",
                  upload->transaction.c_str(), upload->product.c_str(),
                  kept ? "" : " (its record cannot be written: the unfinished store transaction keeps it)");
        PaymentQueueMessage(ProtocolNames::Messages::BuyComplete, upload->product);
        return;
    }
    SystemLog("upload attempt %d failed: code %s", upload->counter,
              result.hasReturnCode ? result.returnCode.c_str() : "(none)");
    upload->delay = upload->counter * 5.0;
    upload->counter += 1;
    ReportPaymentFinished(result);
    if (upload->counter < upload->limit)
    {
        std::weak_ptr<bool> alive = m_Alive;
        std::shared_ptr<Upload> keep = upload;
        PluginPerformAfterDelay(upload->delay, [this, alive, keep] {
            if (!alive.expired())
                Attempt(keep);
        });
        return;
    }
    // The last try failed: the scripts hear of it; the transaction and its
    // record stay, so the next start uploads it again.
    m_Uploading.erase(upload->transaction);
    PaymentQueueMessage(ProtocolNames::Messages::BuyFailed, upload->product);
}

// --- the manager -----------------------------------------------------------------

DralmServiceManager& DralmServiceManager::GetInstance()
{
    static std::mutex lock;
    static DralmServiceManager* manager = nullptr;
    std::lock_guard<std::mutex> hold(lock);
    if (!manager)
        manager = new DralmServiceManager();
    return *manager;
}

void DralmServiceManager::InitPaymentService(VeskPaymentDelegate* delegate)
{
    InitPaymentService(delegate, Store::PaymentQueue::Default(), std::string());
}

void DralmServiceManager::InitPaymentService(VeskPaymentDelegate* delegate, Store::PaymentQueue& queue,
                                             const std::string& records)
{
    m_Service.reset();
    m_Service.reset(new PaymentService(m_Configs, delegate, queue, records));
}

void DralmServiceManager::Reset()
{
    m_Service.reset();
    m_Configs = nullptr;
}

bool ToastsTurnFor(const PlatformView* rootView)
{
    return rootView == nullptr || rootView->bounds.width > rootView->bounds.height;
}

void LaunchPlatformServices(PlatformView* rootView)
{
    // The shell keeps no reference to the configuration: what lasts is the
    // web view's host and the selected server pair.
    DralmConfigs configs(DralmConfigs::DeploymentAppCode(), 0, rootView);
    configs.SetDebug(false, false);
    DralmServiceManager::GetInstance().InitPaymentService(nullptr);
    // The toasts are turned a quarter for a landscape application only: on
    // the game's portrait screens a turned toast read sideways.
    ToastView::SetLandscape(ToastsTurnFor(rootView));
    SetMainDisplayOverlay(PaymentDrawToasts);
}
