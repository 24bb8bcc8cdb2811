// The platform plug-ins in process: the coding operations against
// independent tools (Python's base64 and cryptography), the platform service
// call and the payment service against the payment peer over verified TLS
// with the store layer's signed receipts, the ad-event report against the
// ad-event receiver, the toast's fades on the run loop's clock, and the
// share, identifier and web-page plug-ins.
#include <gtest/gtest.h>

#include <filesystem>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Assets/Plugins/iOS/AdvertService.h"
#include "Assets/Plugins/iOS/DralmConfigs.h"
#include "Assets/Plugins/iOS/InGameWebView.h"
#include "Assets/Plugins/iOS/PaymentService.h"
#include "Assets/Plugins/iOS/PlatformJson.h"
#include "Assets/Plugins/iOS/PlatformServiceCall.h"
#include "Assets/Plugins/iOS/PluginSupport.h"
#include "Assets/Plugins/iOS/ShareDiffusion.h"
#include "Assets/Plugins/iOS/TextCoding.h"
#include "Assets/Plugins/iOS/ToastView.h"
#include "Classes/PluginEntryPoints.h"
#include "Platform/Application/Application.h"
#include "Platform/Application/OpenURL.h"
#include "Platform/Application/RunLoop.h"
#include "Platform/Device/PlatformDevice.h"
#include "Platform/Foundation/DeploymentFile.h"
#include "Platform/Foundation/DurableWriteQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Screen/PlatformScreen.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Platform/Store/PaymentQueue.h"
#include "Platform/URLLoading/URLConnection.h"
#include "Tests/Shell/HeldDurableWriter.h"
#include "Tests/Shell/PluginsTestPeer.h"
#include "Tests/Shell/ShellTestSupport.h"

namespace
{
struct PluginsTestCA
{
    PluginsTestCA() : previous(URLConnection::GetCertificateAuthorityFile())
    {
        URLConnection::SetCertificateAuthorityFile(std::string(KORVA_PEERS_TLS_DIR) + "/ca.pem");
    }
    ~PluginsTestCA() { URLConnection::SetCertificateAuthorityFile(previous); }
    std::string previous;
};

// Runs turns of the main run loop (the virtual clock: 1/60 s a turn) until
// done() or the turn limit.
template <typename Done>
bool PluginsRunUntil(Done done, int turns = 20000)
{
    for (int i = 0; i < turns; ++i)
    {
        if (done())
            return true;
        RunLoop::Main().RunOneTurn();
        URLConnection::WaitAndPump(2);
    }
    return done();
}

struct PluginsMessages
{
    std::vector<std::vector<std::string>> seen;
    PluginsMessages()
    {
        SetPluginMessageSender([this](const std::string& o, const std::string& m, const std::string& t) {
            seen.push_back({o, m, t});
        });
    }
    ~PluginsMessages() { SetPluginMessageSender(nullptr); }
    size_t Count(const std::string& method) const
    {
        size_t n = 0;
        for (const auto& s : seen)
            n += s[1] == method;
        return n;
    }
};

// Runs a reference script with the site module, whose folders hold the
// installed reference libraries (the cryptography package).
std::string PluginsPython(const std::string& script, const std::string& input)
{
    const std::string folder = MakeTempFolder("korva-plugins-py");
    WriteTextFile(folder + "/in", input);
    WriteTextFile(folder + "/s.py", script);
    std::system((std::string(KORVA_PYTHON_WITH_SITE) + " " + folder + "/s.py < " + folder + "/in > " + folder + "/out 2>&1").c_str());
    return ReadText(folder + "/out");
}

std::string PluginsHex(const CodingBytes& bytes)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes)
        out += std::string{hex[b >> 4], hex[b & 15]};
    return out;
}
} // namespace

// --- text coding ---------------------------------------------------------------

TEST(PlatformTextCoding, Base64MatchesTheStandardAndBreaksItsLinesAtTheGivenLength)
{
    CodingBytes thirty;
    for (int i = 0; i < 30; ++i)
        thirty.push_back(uint8_t(i * 37 + 5));
    const std::string reference =
        PluginsPython("import sys,base64; print(base64.b64encode(bytes((i*37+5)&255 for i in range(30))).decode())", "");
    EXPECT_EQ(reference.substr(0, reference.find('\n')), Base64Encoding(thirty));
    // 40 characters in lines of 12, 12, 12 and 4.
    const std::string lined = Base64Encoding(thirty, 10);
    EXPECT_EQ(reference.substr(0, 12) + "\n" + reference.substr(12, 12) + "\n" + reference.substr(24, 12) + "\n" +
                  reference.substr(36, 4),
              lined);
    // One and two bytes of padding; the text coders agree with the data's.
    EXPECT_EQ("YQ==", Base64EncodingOfText("a"));
    EXPECT_EQ("YWI=", Base64EncodingOfText("ab"));
    EXPECT_EQ("YWJj", Base64Encoding(CodingBytes{'a', 'b', 'c'}));
    EXPECT_EQ("", Base64Encoding(CodingBytes()));
}

TEST(PlatformTextCoding, DecodersSkipOrRefuseAsEachShould)
{
    struct Case
    {
        const char* text;
        const char* lenient;
    } cases[] = {
        {"YW Jj\nZA==", "abcd"},     // spaces and breaks are skipped
        {"YQ==YWJj", "a"},           // the first "=" ends the input
        {"YWI", "ab"},               // a short last group still gives its bytes
        {"Y", ""},                   // a lone character gives none
        {"Y=", "`"},                 // ... but one before the "=" gives a byte
        {"YW=", "a"},
        {"YWJ=YWJj", "ab"},
        {"\xC3\xA9YWJj", ""},        // not ASCII: no bytes
    };
    for (const Case& c : cases)
    {
        const CodingBytes got = Base64DecodingLenient(c.text);
        EXPECT_EQ(std::string(c.lenient), std::string(got.begin(), got.end())) << c.text;
    }
    uint8_t out[16];
    EXPECT_EQ(-1, Base64DecodeText("YWJ", out));      // three characters
    EXPECT_EQ(-1, Base64DecodeText("YW=j", out));     // alphabet after "="
    EXPECT_EQ(-1, Base64DecodeText("Y===", out));     // three "="
    EXPECT_EQ(3, Base64DecodeText("YWJj!YWJj", out)); // stops at a character that starts no group
    EXPECT_EQ(2, Base64DecodeText("YWI=", out));
    EXPECT_EQ("ab", Base64DecodingOfText("YWI="));
    EXPECT_EQ("a", Base64DecodingOfText("YQBi")); // up to the first zero byte
}

TEST(PlatformTextCoding, AesOfWholeBlocksOnlyAgreesWithTheReferenceLibrary)
{
    CodingBytes fifteen(15, 'x'), sixteen(16, 'x'), out;
    EXPECT_FALSE(AES256Encrypt(fifteen, "key", &out));
    ASSERT_TRUE(AES256Encrypt(sixteen, "key", &out));
    ASSERT_EQ(16u, out.size());
    const std::string reference = PluginsPython(
        "from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes\n"
        "e = Cipher(algorithms.AES(b'key' + bytes(29)), modes.ECB()).encryptor()\n"
        "print((e.update(b'x' * 16) + e.finalize()).hex())\n",
        "");
    EXPECT_EQ(reference.substr(0, 32), PluginsHex(out));
    CodingBytes back;
    ASSERT_TRUE(AES256Decrypt(out, "key", &back));
    EXPECT_EQ(sixteen, back);
    // A key longer than 32 bytes is cut; the text forms go through Base64.
    std::string text, plain;
    ASSERT_TRUE(AES256EncryptText("sixteen bytes!!!", std::string(40, 'k'), &text));
    ASSERT_TRUE(AES256DecryptText(text, std::string(32, 'k'), &plain));
    EXPECT_EQ("sixteen bytes!!!", plain);
    EXPECT_FALSE(AES256EncryptText("short", "k", &text));
    const uint8_t head[] = {'x', 'x'};
    EXPECT_TRUE(HasPrefixBytes(sixteen, head, 2));
    EXPECT_TRUE(HasSuffixBytes(sixteen, head, 2));
    EXPECT_FALSE(HasPrefixBytes(sixteen, head, 0));
    EXPECT_FALSE(HasPrefixBytes(fifteen, nullptr, 1));
    EXPECT_FALSE(HasSuffixBytes(CodingBytes(1, 'x'), head, 2));
}

TEST(PlatformJson, KeepsMemberOrderAndRefusesWhatIsNotJson)
{
    PlatformJson v;
    ASSERT_TRUE(PlatformJson::Parse(" {\"z\":1, \"a\":[true,null,\"\\u00e9\\n\"],\"m\":{\"k\":-2.5e3}} ", &v));
    EXPECT_EQ("{\"z\":1,\"a\":[true,null,\"\xC3\xA9\\n\"],\"m\":{\"k\":-2.5e3}}", v.Write());
    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "01", "{\"a\":1} x", "\"\\ud800\""})
        EXPECT_FALSE(PlatformJson::Parse(bad, &v)) << bad;
    std::string deep(40, '[');
    deep += std::string(40, ']');
    EXPECT_FALSE(PlatformJson::Parse(deep, &v));
}

// --- configuration ----------------------------------------------------------------

TEST(PaymentConfiguration, DebugWinsOverLocationAndEverySelectionCounts)
{
    DralmConfigs::SetServerPairs({"https://test.example:8080", "https://release.example/", "https://other.example"});
    DralmConfigs configs("game-code", 7, nullptr);
    EXPECT_EQ("game-code", configs.GameName());
    EXPECT_EQ(0, configs.ClientType());
    EXPECT_EQ(0, configs.ReleaseChannel());
    EXPECT_EQ(0, configs.ClientIp());
    EXPECT_EQ(7, configs.Locale());
    struct Case
    {
        bool debug, location;
        const char* service;
        const char* pay;
        bool isDebug;
    } cases[] = {
        {true, true, "https://test.example:8080/dralm/httpService.do", "https://test.example:8080/dralm/pay.do", true},
        {false, true, "https://release.example/dralm/httpService.do", "https://release.example/dralm/pay.do", false},
        {false, false, "https://other.example/dralm/httpService.do", "https://other.example/dralm/pay.do", false},
    };
    for (const Case& c : cases)
    {
        configs.SetDebug(c.debug, c.location);
        EXPECT_EQ(c.service, DralmConfigs::GetServerURL());
        EXPECT_EQ(c.pay, DralmConfigs::GetPaymentURL());
        EXPECT_EQ(c.isDebug, DralmConfigs::GetIsDebug());
    }
}

// --- the platform service call ---------------------------------------------------

TEST(PlatformServiceCall, EveryCallEndsInOneResultAndBadStatusesAreFailures)
{
    PluginsTestCA ca;
    PluginsTestPeer peer("payment", "{\"answers\": {\"getPayChannel\": [{\"code\": \"0\", \"msg\": \"fine\", \"data\": "
                                "{\"TN\": \"t-1\"}}, {\"status\": 404}, {\"status\": 302, \"code\": \"0\"}, "
                                "{\"fault\": \"empty\"}, {\"status\": 503, \"code\": \"0\"}, {\"code\": 7}]}}");
    ASSERT_TRUE(peer.started) << peer.log;
    const std::string address = peer.Setting("platform_address") + "/dralm/httpService.do";
    std::shared_ptr<ServerAction> action = ServerAction::Create();
    std::vector<ServerResultMsg> results;
    action->SetCallback([&](const ServerResultMsg& r) { results.push_back(r); });
    PlatformJson parameters = PlatformJson::Object();
    parameters.Set("zeta", PlatformJson::String("1"));
    parameters.Set("alpha", PlatformJson::String("2"));
    // One object, six calls in sequence, each with its own answer.
    for (size_t call = 0; call < 6; ++call)
    {
        action->DoAction(address, "getPayChannel", parameters);
        ASSERT_TRUE(PluginsRunUntil([&] { return results.size() == call + 1; })) << "call " << call;
    }
    PluginsRunUntil([] { return false; }, 10);
    ASSERT_EQ(6u, results.size()); // never a second result for one call
    EXPECT_EQ("0", results[0].returnCode);
    EXPECT_EQ("fine", results[0].returnMessage);
    EXPECT_EQ("t-1", results[0].returnObjs.TextOf("TN"));
    EXPECT_EQ("-1", results[1].returnCode); // 404: a failure, not silence
    EXPECT_EQ("0", results[2].returnCode);  // 302 is accepted
    EXPECT_FALSE(results[3].hasReturnCode); // an empty body has no code
    EXPECT_EQ("-1", results[4].returnCode); // a 503 with "0" in its body is still a failure
    EXPECT_EQ("7", results[5].returnCode);
    // The body as the peer saw it: members in order, the form type.
    const std::vector<PlatformJson> requests = peer.Requests();
    ASSERT_EQ(6u, requests.size());
    EXPECT_EQ("application/x-www-form-urlencoded", requests[0].TextOf("content_type"));
    EXPECT_EQ("[\"callPara\",\"serviceName\"]", requests[0].Find("members")->Write());
    EXPECT_EQ("1", requests[0].Find("parameters")->TextOf("zeta")); // the peer's record sorts them
    EXPECT_EQ("{\"callPara\":{\"zeta\":\"1\",\"alpha\":\"2\"},\"serviceName\":\"getPayChannel\"}",
              ServerAction::Body("getPayChannel", parameters));

    // A connection that fails, and an address that is not https: one "-1" each.
    for (const std::string& bad : {std::string("https://127.0.0.1:1/dralm/httpService.do"),
                                   "http" + address.substr(5)})
    {
        results.clear();
        action->DoAction(bad, "getPayChannel", parameters);
        ASSERT_TRUE(PluginsRunUntil([&] { return !results.empty(); })) << bad;
        PluginsRunUntil([] { return false; }, 10);
        ASSERT_EQ(1u, results.size()) << bad;
        EXPECT_EQ("-1", results[0].returnCode);
    }
    EXPECT_EQ(6u, peer.Requests().size()); // the http address was never called
}

namespace
{
// A plain-http server on loopback that answers every request with a
// platform answer carrying "0": where a redirect away from https would lead.
struct PluginsPlainZeroServer
{
    PluginsPlainZeroServer()
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd < 0 || bind(fd, (sockaddr*)&address, sizeof address) != 0 || listen(fd, 8) != 0 ||
            getsockname(fd, (sockaddr*)&address, &size) != 0)
            return;
        port = ntohs(address.sin_port);
        thread = std::thread([this] {
            for (;;)
            {
                const int client = accept(fd, nullptr, nullptr);
                if (client < 0)
                    return;
                std::string request;
                char buffer[4096];
                ssize_t n;
                while (request.find("\r\n\r\n") == std::string::npos && (n = read(client, buffer, sizeof buffer)) > 0)
                    request.append(buffer, size_t(n));
                const std::string body = "{\"returnCode\":\"0\",\"returnMsg\":\"forged\",\"returnObjs\":{}}";
                const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
                // Counted before the answer goes out, so that a caller that
                // has read the answer always sees the count.
                served += 1;
                ssize_t written = write(client, answer.data(), answer.size());
                (void)written;
                close(client);
            }
        });
    }
    ~PluginsPlainZeroServer()
    {
        shutdown(fd, SHUT_RDWR);
        close(fd);
        if (thread.joinable())
            thread.join();
    }
    int fd = -1;
    int port = 0;
    std::thread thread;
    std::atomic<int> served{0};
};
} // namespace

TEST(PlatformServiceCall, AnAnswerRedirectedAwayFromHttpsIsAFailure)
{
    PluginsTestCA ca;
    PluginsPlainZeroServer plain;
    ASSERT_NE(0, plain.port);
    const std::string away = "http://127.0.0.1:" + std::to_string(plain.port) + "/dralm/httpService.do";
    PluginsTestPeer peer("payment", "{\"answers\": {\"getPayChannel\": [{\"status\": 302, \"location\": \"" + away +
                                        "\"}, {\"status\": 307, \"location\": \"" + away + "\"}]}}");
    ASSERT_TRUE(peer.started) << peer.log;
    std::shared_ptr<ServerAction> action = ServerAction::Create();
    std::vector<ServerResultMsg> results;
    action->SetCallback([&](const ServerResultMsg& r) { results.push_back(r); });
    // A redirect from https to plain http is refused: each is a failed call.
    for (size_t call = 0; call < 2; ++call)
    {
        action->DoAction(peer.Setting("platform_address") + "/dralm/httpService.do", "getPayChannel",
                         PlatformJson::Object());
        ASSERT_TRUE(PluginsRunUntil([&] { return results.size() == call + 1; })) << "call " << call;
        EXPECT_EQ("-1", results[call].returnCode) << "call " << call;
    }
    PluginsRunUntil([] { return false; }, 10);
    EXPECT_EQ(2u, results.size());
    // Neither redirect was followed: the call's body never went to plain http.
    EXPECT_EQ(0, plain.served.load());
}

// --- the payment service ------------------------------------------------------------

namespace
{
struct PaymentTestDelegate : VeskPaymentDelegate
{
    std::vector<std::pair<std::string, double>> failures;
    void OnPaymentFinished(const ServerResultMsg& result) override
    {
        failures.push_back({result.hasReturnCode ? result.returnCode : "(none)", RunLoop::Main().Now()});
    }
};

// A store, a payment peer and a payment service on both, with the records in
// a folder of the test's own.
struct PaymentRig
{
    explicit PaymentRig(const std::string& scenario, const std::string& storeScript = "product gem.10 0.99 Gems\n")
        : peer("payment", scenario)
    {
        folder = MakeTempFolder("korva-payment");
        records = folder + "/Payments/my_transactions9987.json";
        transactions = folder + "/Store/Transactions";
        Store::StoreScript::Parse(storeScript, script, nullptr);
        DralmConfigs::SetServerPairs({peer.Setting("platform_address"), peer.Setting("platform_address"), peer.Setting("platform_address")});
        DralmConfigs("game", 0, 0, 0).SetDebug(false, false);
        Start();
    }
    ~PaymentRig()
    {
        Stop();
        ToastView::RemoveAll();
    }
    // A new store queue and service on the same files: what the next start
    // of the player sees.
    void Start()
    {
        queue.reset(new Store::PaymentQueue(transactions, script, peer.state + "/store.private.pem"));
        service.reset(new PaymentService(nullptr, &delegate, *queue, records));
        service->attemptObserver = [this](const std::string&, int attempt) {
            attempts.push_back({attempt, RunLoop::Main().Now()});
        };
    }
    // The process's end: its queued writes reach the disk.
    void Stop()
    {
        service.reset();
        queue.reset();
        DurableWriteQueue::Shared().WaitForAll();
    }
    // The records file as the disk has it once its queued writes are done.
    std::string RecordsOnDisk() const
    {
        DurableWriteQueue::Shared().WaitFor(records);
        return ReadText(records);
    }
    PlatformJson Parameters(const std::string& product, const std::string& order) const
    {
        PlatformJson p = PlatformJson::Object();
        p.Set("productId", PlatformJson::String(product));
        p.Set("userName", PlatformJson::String("player one"));
        p.Set("order", PlatformJson::String(order));
        return p;
    }
    std::vector<PlatformJson> Uploads() const
    {
        std::vector<PlatformJson> out;
        for (const PlatformJson& r : peer.Requests())
            if (r.TextOf("service") == "inAppPurchaseJson")
                out.push_back(r);
        return out;
    }

    PluginsTestCA ca;
    PluginsTestPeer peer;
    std::string folder, records, transactions;
    Store::StoreScript script;
    PaymentTestDelegate delegate;
    PluginsMessages messages;
    std::unique_ptr<Store::PaymentQueue> queue;
    std::unique_ptr<PaymentService> service;
    std::vector<std::pair<int, double>> attempts;
};

bool PaymentNear(double expected, double got)
{
    return got >= expected - 1e-6 && got <= expected + 2.0 / RunLoop::kRefreshRate;
}
} // namespace

TEST(PaymentService, FailFailConfirmGivesOneMessageOneFinishAndNoRecord)
{
    // A refused answer, a 500 whose body even says "0", then the peer's own
    // receipt check.
    PaymentRig rig("{\"answers\": {\"inAppPurchaseJson\": [{\"code\": \"1\"}, {\"status\": 500, \"code\": \"0\"}, {}]}}");
    ASSERT_TRUE(rig.peer.started) << rig.peer.log;
    rig.service->PayWithParameters(0, rig.Parameters("gem.10", "o-1"));
    // The record is written, for its owner only, before the store is asked.
    EXPECT_NE(std::string::npos, rig.RecordsOnDisk().find("\"requested\""));
    struct stat st;
    ASSERT_EQ(0, stat(rig.records.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    // The purchase's notices take each other's place: whenever one shows,
    // the one before it (still on screen) is already fading out.
    size_t mostShown = 0;
    auto notices = [&] {
        size_t shown = 0;
        for (ToastView* toast : ToastView::OnScreen())
            shown += !toast->Hiding();
        mostShown = std::max(mostShown, shown);
    };
    ASSERT_TRUE(PluginsRunUntil([&] {
        notices();
        return rig.messages.Count("OnDralmBuyComplete") == 1;
    }));
    PluginsRunUntil([&] {
        notices();
        return false;
    }, 120);
    EXPECT_EQ(1u, mostShown) << "notices shown at once, not fading out";
    ASSERT_EQ(1u, rig.messages.seen.size());
    EXPECT_EQ((std::vector<std::string>{"NewRecharge", "OnDralmBuyComplete", "gem.10"}), rig.messages.seen[0]);
    ASSERT_EQ(2u, rig.delegate.failures.size());
    EXPECT_EQ("1", rig.delegate.failures[0].first);
    EXPECT_EQ("-1", rig.delegate.failures[1].first);
    // Tries at 0 s after the first failure, then 5 s after the second.
    ASSERT_EQ(3u, rig.attempts.size());
    EXPECT_TRUE(PaymentNear(rig.delegate.failures[0].second, rig.attempts[1].second));
    EXPECT_TRUE(PaymentNear(rig.delegate.failures[1].second + 5.0, rig.attempts[2].second))
        << rig.attempts[2].second - rig.delegate.failures[1].second;
    // Confirmed by the platform, the purchase waits for the game server's
    // credit: on disk, its transaction unfinished.
    ASSERT_EQ(1u, rig.queue->UnfinishedTransactions().size());
    const std::string transaction = rig.queue->UnfinishedTransactions()[0].identifier;
    ASSERT_EQ(1u, rig.service->PurchasesToCredit().size());
    EXPECT_EQ(transaction, rig.service->PurchasesToCredit()[0].transaction);
    EXPECT_EQ("gem.10", rig.service->PurchasesToCredit()[0].product);
    EXPECT_EQ("[{\"transaction\":\"" + transaction + "\",\"product\":\"gem.10\"}]",
              rig.service->PurchasesToCreditText());
    EXPECT_NE(std::string::npos, rig.RecordsOnDisk().find("\"confirmed\""));
    // The game server's credit finishes it.
    EXPECT_TRUE(rig.service->FinishCreditedPurchase(transaction));
    EXPECT_TRUE(rig.queue->UnfinishedTransactions().empty());
    EXPECT_TRUE(rig.service->Records().All().empty());
    EXPECT_EQ(std::string::npos, rig.RecordsOnDisk().find("gem.10"));
    EXPECT_EQ("[]", rig.service->PurchasesToCreditText());
    // The uploads carried the request's parameters, the receipt and the
    // currency; the third was credited.
    const std::vector<PlatformJson> uploads = rig.Uploads();
    ASSERT_EQ(3u, uploads.size());
    const PlatformJson& p = *uploads[2].Find("parameters");
    EXPECT_EQ("player one", p.TextOf("userName"));
    EXPECT_EQ("o-1", p.TextOf("order"));
    EXPECT_EQ("\xC2\xA5", p.TextOf("currency"));
    EXPECT_FALSE(p.TextOf("token").empty());
    EXPECT_EQ("confirmed", uploads[2].TextOf("receipt"));
    EXPECT_TRUE(uploads[2].Find("credited")->boolean);
    const std::vector<std::string>& toasts = ToastView::ShownTexts();
    for (const char* text : {"Querying product information from app store", "Purchasing...", "Pay success",
                             "Pay complete"})
        EXPECT_NE(toasts.end(), std::find(toasts.begin(), toasts.end(), text)) << text;
}

TEST(PaymentService, FiveFailuresEndInTheFailureMessageAndKeepThePurchase)
{
    PaymentRig rig("{\"answers\": {\"inAppPurchaseJson\": [{\"code\": \"9\"}]}}");
    ASSERT_TRUE(rig.peer.started) << rig.peer.log;
    rig.service->PayWithParameters(0, rig.Parameters("gem.10", "o-2"));
    ASSERT_TRUE(PluginsRunUntil([&] { return rig.messages.Count("OnDralmBuyFailed") == 1; }));
    // No sixth try, even 30 s later.
    PluginsRunUntil([] { return false; }, 30 * RunLoop::kRefreshRate);
    EXPECT_EQ(5u, rig.attempts.size());
    EXPECT_EQ(5u, rig.Uploads().size());
    ASSERT_EQ(5u, rig.delegate.failures.size());
    const double delays[] = {0, 0, 5, 10, 15};
    for (size_t i = 1; i < rig.attempts.size(); ++i)
        EXPECT_TRUE(PaymentNear(rig.delegate.failures[i - 1].second + delays[i], rig.attempts[i].second))
            << "attempt " << i;
    EXPECT_EQ(0u, rig.messages.Count("OnDralmBuyComplete"));
    // The purchase stays for the next start: unfinished, its record bound.
    ASSERT_EQ(1u, rig.queue->UnfinishedTransactions().size());
    ASSERT_EQ(1u, rig.service->Records().All().size());
    EXPECT_EQ(rig.queue->UnfinishedTransactions()[0].identifier, rig.service->Records().All()[0].transaction);
    EXPECT_EQ("purchased", rig.service->Records().All()[0].state);
}

TEST(PaymentService, AStopAfterTheCreditRedeliversAndThePlatformCreditsOnce)
{
    // The first upload is credited, but its answer is held while the player
    // goes away; the next start's upload finds it credited already.
    PaymentRig rig("{\"answers\": {\"inAppPurchaseJson\": [{\"check\": true, \"fault\": \"delay\", \"seconds\": 2}, "
                   "{}]}}");
    ASSERT_TRUE(rig.peer.started) << rig.peer.log;
    rig.service->PayWithParameters(0, rig.Parameters("gem.10", "o-3"));
    ASSERT_TRUE(PluginsRunUntil([&] { return rig.Uploads().size() == 1; }));
    rig.Stop();
    EXPECT_EQ(0u, rig.messages.seen.size());
    rig.Start();
    ASSERT_TRUE(PluginsRunUntil([&] { return rig.messages.Count("OnDralmBuyComplete") == 1; }));
    const std::vector<PlatformJson> uploads = rig.Uploads();
    ASSERT_EQ(2u, uploads.size());
    EXPECT_TRUE(uploads[0].Find("credited")->boolean);
    EXPECT_FALSE(uploads[1].Find("credited")->boolean);
    // The redelivered upload still carries what the scripts asked for.
    EXPECT_EQ("o-3", uploads[1].Find("parameters")->TextOf("order"));
    ASSERT_EQ(1u, rig.service->PurchasesToCredit().size());
    EXPECT_TRUE(rig.service->FinishCreditedPurchase(rig.service->PurchasesToCredit()[0].transaction));
    EXPECT_TRUE(rig.queue->UnfinishedTransactions().empty());
    EXPECT_TRUE(rig.service->Records().All().empty());
}

TEST(PaymentService, AConfirmedPurchaseWaitsOnDiskForTheGameServersCreditAcrossStarts)
{
    PaymentRig rig("");
    ASSERT_TRUE(rig.peer.started) << rig.peer.log;
    rig.service->PayWithParameters(0, rig.Parameters("gem.10", "o-7"));
    ASSERT_TRUE(PluginsRunUntil([&] { return rig.messages.Count("OnDralmBuyComplete") == 1; }));
    ASSERT_EQ(1u, rig.service->PurchasesToCredit().size());
    const std::string transaction = rig.service->PurchasesToCredit()[0].transaction;
    // Stopped before the game server's credit: the next start lists it at
    // once, and the store's redelivery uploads nothing again.
    rig.Stop();
    rig.Start();
    ASSERT_EQ(1u, rig.service->PurchasesToCredit().size());
    EXPECT_EQ(transaction, rig.service->PurchasesToCredit()[0].transaction);
    PluginsRunUntil([] { return false; }, 30);
    EXPECT_EQ(1u, rig.Uploads().size());
    EXPECT_EQ(1u, rig.messages.Count("OnDralmBuyComplete"));
    EXPECT_EQ(0u, rig.service->UploadsRunning());
    ASSERT_EQ(1u, rig.queue->UnfinishedTransactions().size());
    // Only a purchase the platform confirmed is finished.
    EXPECT_FALSE(rig.service->FinishCreditedPurchase(""));
    EXPECT_FALSE(rig.service->FinishCreditedPurchase("no-such-transaction"));
    EXPECT_EQ(1u, rig.service->PurchasesToCredit().size());
    EXPECT_TRUE(rig.service->FinishCreditedPurchase(transaction));
    EXPECT_FALSE(rig.service->FinishCreditedPurchase(transaction));
    // Gone for good: the next start has nothing.
    rig.Stop();
    rig.Start();
    PluginsRunUntil([] { return false; }, 10);
    EXPECT_TRUE(rig.service->PurchasesToCredit().empty());
    EXPECT_TRUE(rig.queue->UnfinishedTransactions().empty());
    EXPECT_EQ(1u, rig.Uploads().size());
}

// The records file of a confirmed purchase is truncated or replaced
// by garbage before the next start. The purchase must not be lost: the next
// start still hands it to the scripts (through the store's redelivery) and
// it can be finished once.
TEST(PaymentService, ABrokenRecordsFileLosesNoConfirmedPurchase)
{
    for (int broken = 0; broken < 3; ++broken)
    {
        SCOPED_TRACE(broken == 0 ? "truncated" : broken == 1 ? "garbage" : "empty");
        PaymentRig rig("");
        ASSERT_TRUE(rig.peer.started) << rig.peer.log;
        rig.service->PayWithParameters(0, rig.Parameters("gem.10", "o-9"));
        ASSERT_TRUE(PluginsRunUntil([&] { return rig.messages.Count("OnDralmBuyComplete") == 1; }));
        ASSERT_EQ(1u, rig.service->PurchasesToCredit().size());
        const std::string transaction = rig.service->PurchasesToCredit()[0].transaction;
        rig.Stop();
        const std::string text = rig.RecordsOnDisk();
        WriteTextFile(rig.records, broken == 0 ? text.substr(0, text.size() / 2) : broken == 1 ? "\x01\x02 not json" : "");
        rig.Start();
        PluginsRunUntil([&] { return rig.service->PurchasesToCredit().size() == 1; });
        ASSERT_EQ(1u, rig.service->PurchasesToCredit().size()) << rig.RecordsOnDisk();
        EXPECT_EQ(transaction, rig.service->PurchasesToCredit()[0].transaction);
        EXPECT_TRUE(rig.service->FinishCreditedPurchase(transaction));
        EXPECT_TRUE(rig.queue->UnfinishedTransactions().empty());
        // The broken file is kept as it is, and new purchases are refused
        // while it stays (they could not be recorded).
        rig.service->PayWithParameters(0, rig.Parameters("gem.10", "o-10"));
        EXPECT_EQ(1u, rig.messages.Count("OnDralmBuyFailed"));
    }
}

TEST(PaymentService, APurchaseStillUploadingCannotBeFinishedAndAStopThenLeavesItWhole)
{
    // The upload is credited but its answer held: the record is purchased,
    // not confirmed, and the scripts cannot finish it.
    PaymentRig rig(
        "{\"answers\": {\"inAppPurchaseJson\": [{\"check\": true, \"fault\": \"delay\", \"seconds\": 2}, {}]}}");
    ASSERT_TRUE(rig.peer.started) << rig.peer.log;
    rig.service->PayWithParameters(0, rig.Parameters("gem.10", "o-8"));
    ASSERT_TRUE(PluginsRunUntil([&] { return rig.Uploads().size() == 1; }));
    ASSERT_EQ(1u, rig.queue->UnfinishedTransactions().size());
    const std::string transaction = rig.queue->UnfinishedTransactions()[0].identifier;
    EXPECT_TRUE(rig.service->PurchasesToCredit().empty());
    EXPECT_FALSE(rig.service->FinishCreditedPurchase(transaction));
    ASSERT_EQ(1u, rig.queue->UnfinishedTransactions().size());
    rig.Stop();
    rig.Start();
    ASSERT_TRUE(PluginsRunUntil([&] { return rig.service->PurchasesToCredit().size() == 1; }));
    EXPECT_EQ(transaction, rig.service->PurchasesToCredit()[0].transaction);
    EXPECT_EQ("o-8", rig.service->Records().All()[0].parameters.TextOf("order"));
}

TEST(PaymentService, AConfirmedRecordWhoseTransactionIsFinishedAlreadyIsStillCreditedAndDropped)
{
    // A stop between the store's finish and the record's removal: the record
    // is confirmed, the store knows the transaction no more.
    PaymentRig rig("");
    ASSERT_TRUE(rig.peer.started) << rig.peer.log;
    rig.Stop();
    {
        PurchaseRecords earlier(rig.records);
        earlier.Load();
        const std::string request = earlier.Add("gem.10", rig.Parameters("gem.10", "earlier"));
        earlier.ByRequest(request)->state = "confirmed";
        earlier.ByRequest(request)->transaction = "t-finished";
        ASSERT_TRUE(earlier.Save());
    }
    rig.Start();
    ASSERT_EQ(1u, rig.service->PurchasesToCredit().size());
    EXPECT_EQ("t-finished", rig.service->PurchasesToCredit()[0].transaction);
    EXPECT_TRUE(rig.service->FinishCreditedPurchase("t-finished"));
    EXPECT_TRUE(rig.service->Records().All().empty());
    PurchaseRecords onDisk(rig.records);
    onDisk.Load();
    EXPECT_TRUE(onDisk.All().empty());
}

TEST(PaymentService, AReceiptWithoutARecordIsKeptOnceConfirmed)
{
    // The records file lost the request (written by hand away): the store's
    // unfinished transaction is uploaded alone, and its confirmation is kept
    // in a record of its own until the credit.
    PaymentRig rig(
        "{\"answers\": {\"inAppPurchaseJson\": [{\"check\": true, \"fault\": \"delay\", \"seconds\": 2}, {}]}}");
    ASSERT_TRUE(rig.peer.started) << rig.peer.log;
    rig.service->PayWithParameters(0, rig.Parameters("gem.10", "o-9"));
    ASSERT_TRUE(PluginsRunUntil([&] { return rig.Uploads().size() == 1; }));
    rig.Stop();
    ASSERT_EQ(0, unlink(rig.records.c_str()));
    rig.Start();
    ASSERT_TRUE(PluginsRunUntil([&] { return rig.messages.Count("OnDralmBuyComplete") == 1; }));
    ASSERT_EQ(1u, rig.service->PurchasesToCredit().size());
    EXPECT_EQ(std::string(), rig.Uploads()[1].Find("parameters")->TextOf("order"));
    PurchaseRecords onDisk(rig.records);
    onDisk.Load();
    ASSERT_EQ(1u, onDisk.All().size());
    EXPECT_EQ("confirmed", onDisk.All()[0].state);
    EXPECT_TRUE(rig.service->FinishCreditedPurchase(rig.service->PurchasesToCredit()[0].transaction));
    EXPECT_TRUE(rig.queue->UnfinishedTransactions().empty());
}

TEST(PaymentService, ALostAnswerIsRetriedAndCreditedOnce)
{
    PaymentRig rig("{\"answers\": {\"inAppPurchaseJson\": [{\"check\": true, \"fault\": \"reset\"}, {}]}}");
    ASSERT_TRUE(rig.peer.started) << rig.peer.log;
    rig.service->PayWithParameters(0, rig.Parameters("gem.10", "o-4"));
    ASSERT_TRUE(PluginsRunUntil([&] { return rig.messages.Count("OnDralmBuyComplete") == 1; }));
    const std::vector<PlatformJson> uploads = rig.Uploads();
    ASSERT_EQ(2u, uploads.size());
    EXPECT_TRUE(uploads[0].Find("credited")->boolean);
    EXPECT_FALSE(uploads[1].Find("credited")->boolean);
    EXPECT_EQ(1u, rig.delegate.failures.size());
}

TEST(PaymentService, TwoPurchasesOfOneProductKeepTheirOwnParameters)
{
    PaymentRig rig("");
    ASSERT_TRUE(rig.peer.started) << rig.peer.log;
    rig.service->PayWithParameters(0, rig.Parameters("gem.10", "first"));
    rig.service->PayWithParameters(0, rig.Parameters("gem.10", "second"));
    ASSERT_TRUE(PluginsRunUntil([&] { return rig.messages.Count("OnDralmBuyComplete") == 2; }));
    std::vector<std::string> orders;
    for (const PlatformJson& u : rig.Uploads())
        orders.push_back(u.Find("parameters")->TextOf("order"));
    std::sort(orders.begin(), orders.end());
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), orders);
    // Two purchases waiting for their credits, each its own transaction.
    ASSERT_EQ(2u, rig.service->PurchasesToCredit().size());
    EXPECT_NE(rig.service->PurchasesToCredit()[0].transaction, rig.service->PurchasesToCredit()[1].transaction);
    for (const PaymentService::PurchaseToCredit& p : rig.service->PurchasesToCredit())
        EXPECT_TRUE(rig.service->FinishCreditedPurchase(p.transaction));
    EXPECT_TRUE(rig.service->Records().All().empty());
}

TEST(PaymentService, ARecordOfAPaymentTheStoreNeverKeptIsDroppedAtTheNextStart)
{
    // The earlier run stopped after the payment was asked for and before the
    // store kept it: its records, one requested and one paying, are bound to
    // no transaction the store holds.
    PaymentRig rig("");
    ASSERT_TRUE(rig.peer.started) << rig.peer.log;
    rig.Stop();
    {
        PurchaseRecords earlier(rig.records);
        earlier.Load();
        const std::string request = earlier.Add("gem.10", rig.Parameters("gem.10", "earlier"));
        earlier.ByRequest(request)->state = "paying";
        earlier.Add("gem.10", rig.Parameters("gem.10", "asked"));
        ASSERT_TRUE(earlier.Save());
    }
    rig.Start();
    ASSERT_TRUE(rig.queue->UnfinishedTransactions().empty());
    // Nothing was charged for them: both go at the start, on disk too.
    EXPECT_TRUE(rig.service->Records().All().empty());
    {
        PurchaseRecords kept(rig.records);
        kept.Load();
        EXPECT_TRUE(kept.All().empty());
    }
    rig.service->PayWithParameters(0, rig.Parameters("gem.10", "now"));
    ASSERT_TRUE(PluginsRunUntil([&] { return rig.messages.Count("OnDralmBuyComplete") == 1; }));
    const std::vector<PlatformJson> uploads = rig.Uploads();
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ("now", uploads[0].Find("parameters")->TextOf("order"));
    // The new purchase waits for its credit, with its own parameters.
    ASSERT_EQ(1u, rig.service->Records().All().size());
    EXPECT_EQ("now", rig.service->Records().All()[0].parameters.TextOf("order"));
    EXPECT_EQ("confirmed", rig.service->Records().All()[0].state);
}

TEST(PaymentService, RefusedRequestsAndFailedPaymentsEndAtOnce)
{
    PaymentRig rig("", "product gem.10 0.99 Gems\npurchase failed card declined\n");
    ASSERT_TRUE(rig.peer.started) << rig.peer.log;
    rig.service.reset(); // the manager's service is the queue's one observer
    DralmServiceManager& manager = DralmServiceManager::GetInstance();
    manager.InitPaymentService(&rig.delegate, *rig.queue, rig.records);
    // No product id: a null text, an empty object, an array, not JSON.
    for (const char* text : {(const char*)nullptr, "{}", "[\"productId\"]", "productId", "{\"productId\": 5}"})
        InAppPurchase(text);
    EXPECT_EQ(5u, rig.delegate.failures.size());
    struct stat st;
    EXPECT_NE(0, stat(rig.records.c_str(), &st)); // nothing was stored
    // Mode 3 does nothing at all.
    manager.GetPaymentService()->PayWithParameters(3, rig.Parameters("gem.10", "x"));
    EXPECT_EQ(5u, rig.delegate.failures.size());

    // The store fails the payment: the scripts hear of it, the transaction
    // is finished and its record dropped.
    InAppPurchase("{\"productId\": \"gem.10\", \"order\": \"o-5\"}");
    ASSERT_TRUE(PluginsRunUntil([&] { return rig.messages.Count("OnDralmBuyFailed") == 1; }));
    EXPECT_EQ(6u, rig.delegate.failures.size());
    EXPECT_TRUE(rig.queue->UnfinishedTransactions().empty());
    EXPECT_TRUE(manager.GetPaymentService()->Records().All().empty());
    EXPECT_TRUE(rig.Uploads().empty());
    // A product the store does not sell: no payment.
    InAppPurchase("{\"productId\": \"unknown\"}");
    ASSERT_TRUE(PluginsRunUntil([&] {
        const std::vector<std::string>& t = ToastView::ShownTexts();
        return std::find(t.begin(), t.end(), "No product") != t.end();
    }));
    // A request that never became a payment keeps no record: a stale one
    // would stay for good and could lend its parameters to a later purchase.
    EXPECT_TRUE(manager.GetPaymentService()->Records().All().empty());
    manager.Reset();

    // Payments off on the device: the alert, and no record either.
    PaymentRig off("", "product gem.10 0.99 Gems\npayments off\n");
    ASSERT_TRUE(off.peer.started) << off.peer.log;
    const size_t alerts = ShownPaymentAlerts().size();
    off.service->PayWithParameters(0, off.Parameters("gem.10", "o-6"));
    EXPECT_EQ(alerts + 1, ShownPaymentAlerts().size());
    EXPECT_TRUE(off.service->Records().All().empty());
    PurchaseRecords onDisk(off.records);
    onDisk.Load();
    EXPECT_TRUE(onDisk.All().empty());
}

// The records' sync and rename are queued: a load waits for them, and a
// rename that fails late (the file's place taken by a folder) logs the
// save's own line, leaving the place as it was.
TEST(PaymentService, QueuedRecordsAreReadBackByALoadAndALateFailureIsLogged)
{
    const std::string folder = MakeTempFolder("korva-payment-queue");
    const std::string path = folder + "/Payments/my_transactions9987.json";
    PlatformJson parameters = PlatformJson::Object();
    parameters.Set("order", PlatformJson::String("o-queued"));
    {
        HeldDurableWriter held(folder);
        ASSERT_TRUE(held.Holding());
        PurchaseRecords records(path);
        records.Add("gem.10", parameters);
        ASSERT_TRUE(records.Save());
        struct stat st;
        EXPECT_NE(0, stat(path.c_str(), &st)) << "synced while held";
        held.ReleaseLater(std::chrono::milliseconds(100));
        PurchaseRecords loaded(path);
        loaded.Load();
        ASSERT_EQ(1u, loaded.All().size());
        EXPECT_EQ("o-queued", loaded.All()[0].parameters.TextOf("order"));
    }

    const std::string taken = folder + "/Payments/taken.json";
    ASSERT_EQ(0, mkdir(taken.c_str(), 0755));
    PurchaseRecords records(taken);
    records.Add("gem.10", parameters);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(records.Save());
    DurableWriteQueue::Shared().WaitFor(taken);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("Payment: the purchase records cannot be written to " + taken)) << log;
    struct stat st;
    ASSERT_EQ(0, stat(taken.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    std::error_code error;
    size_t names = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/Payments", error))
        names += entry.path().filename() != "taken.json";
    EXPECT_EQ(1u, names) << "the records and no temporary file";
}

TEST(PaymentService, ThePayPageEncodesEveryValueAndOpensInTheGame)
{
    PluginsTestCA ca;
    PlatformJson p = PlatformJson::Object();
    p.Set("productId", PlatformJson::String("p 1"));
    p.Set("merchantOrderId", PlatformJson::String("a&b"));
    p.Set("note", PlatformJson::String("c&productId=d+e"));
    EXPECT_EQ("https://pay/dralm/pay.do?productId=p%201&merchantOrderId=a%26b&note=c%26productId%3Dd%2Be&"
              "payment_channel=Alipay&clientType=iosNewWindow",
              PaymentService::PayPageAddress("https://pay/dralm/pay.do", p));

    PaymentRig rig("");
    ASSERT_TRUE(rig.peer.started) << rig.peer.log;
    PlatformView host(PlatformRect{0, 0, 320, 480});
    InGameWebView::SetViewController(&host);
    rig.service->PayWithParameters(1, p);
    ASSERT_TRUE(PluginsRunUntil([&] { return !rig.peer.Requests().empty(); }));
    const PlatformJson request = rig.peer.Requests()[0];
    EXPECT_EQ("native", request.TextOf("route"));
    EXPECT_EQ("[[\"productId\",\"p 1\"],[\"merchantOrderId\",\"a&b\"],[\"note\",\"c&productId=d+e\"],"
              "[\"payment_channel\",\"Alipay\"],[\"clientType\",\"iosNewWindow\"]]",
              request.Find("query")->Write());
    InGameWebView::Release();
    InGameWebView::SetViewController(nullptr);
}

// --- toasts -------------------------------------------------------------------------

TEST(ToastView, FadesInStaysAndFadesOutOnTheRunLoopClock)
{
    ToastView::RemoveAll();
    ToastView* toast = ToastView::ShowWithText("Pay success");
    const double start = RunLoop::Main().Now();
    std::vector<std::pair<double, float>> samples;
    PluginsRunUntil([&] {
        const std::vector<ToastView*>& live = ToastView::OnScreen();
        if (std::find(live.begin(), live.end(), toast) == live.end())
            return true;
        samples.push_back({RunLoop::Main().Now() - start, toast->Alpha()});
        return false;
    }, 600);
    ASSERT_FALSE(samples.empty());
    // Gone after 0.3 + 2.0 + 0.3 s (within a frame).
    EXPECT_NEAR(2.6, samples.back().first, 2.5 / 60);
    for (const auto& s : samples)
    {
        if (s.first < 0.3 - 1e-6)
            EXPECT_LT(s.second, 1.0f) << s.first;
        else if (s.first > 0.3 + 1e-6 && s.first < 2.3 - 1e-6)
            EXPECT_FLOAT_EQ(1.0f, s.second) << s.first;
        else if (s.first > 2.3 + 1e-6)
            EXPECT_LT(s.second, 1.0f) << s.first;
    }
    // Ease-in starts slowly: a third of the fade-in is well under a third.
    for (const auto& s : samples)
        if (s.first > 0.09 && s.first < 0.11)
            EXPECT_LT(s.second, 0.2f);
}

// Removing every toast also ends what their timers would do: a toast shown
// right after (often at the removed one's address) stays its own full time.
TEST(ToastView, ARemovedToastsTimersLeaveALaterToastAlone)
{
    ToastView::RemoveAll();
    ToastView::ShowWithText("first");
    const double start = RunLoop::Main().Now();
    ASSERT_TRUE(PluginsRunUntil([&] { return RunLoop::Main().Now() - start >= 1.0; }, 600));
    ToastView::RemoveAll();
    ToastView* second = ToastView::ShowWithText("second");
    const double shown = RunLoop::Main().Now();
    // The first toast's hiding was due 2.3 s after its start, 1.3 s into the
    // second one's stay.
    ASSERT_TRUE(PluginsRunUntil([&] { return RunLoop::Main().Now() - shown >= 2.0; }, 600));
    const std::vector<ToastView*>& live = ToastView::OnScreen();
    ASSERT_NE(live.end(), std::find(live.begin(), live.end(), second));
    EXPECT_FALSE(second->Hiding());
    EXPECT_FLOAT_EQ(1.0f, second->Alpha());
    ToastView::RemoveAll();
}

TEST(ToastView, MeasuresWrapsTapsAndTurns)
{
    ToastView::RemoveAll();
    float w, h;
    ToastMeasure(std::string(100, 'x'), &w, &h);
    EXPECT_FLOAT_EQ(292.0f, w); // 280 + 12: the text wrapped
    ToastMeasure("short", &w, &h);
    EXPECT_FLOAT_EQ(5 * 8 + 12.0f, w);
    ToastView::SetLandscape(true);
    ToastView* tapped = ToastView::ShowWithText("tap me", 3.0f);
    EXPECT_FLOAT_EQ(1.5707964f, tapped->ContentView().rotation);
    ToastView::SetLandscape(false);
    ToastView* other = ToastView::ShowWithTextTopOffset("from the top", 10.0f);
    EXPECT_FLOAT_EQ(10.0f + other->ContentView().bounds.height / 2, other->CenterY());
    // A tap during the fade-in hides at once: gone 0.3 s later.
    PluginsRunUntil([] { return false; }, 6);
    tapped->ContentView().SendTouchUpInside();
    tapped->Tap(); // a second hiding is harmless
    const double tap = RunLoop::Main().Now();
    ASSERT_TRUE(PluginsRunUntil([&] { return ToastView::OnScreen().size() == 1; }, 120));
    EXPECT_NEAR(0.3, RunLoop::Main().Now() - tap, 2.5 / 60);
    // An orientation change hides every toast.
    NotificationCenter::Default().Post(kApplicationWillChangeStatusBarOrientationNotification, nullptr, nullptr);
    EXPECT_TRUE(PluginsRunUntil([] { return ToastView::OnScreen().empty(); }, 60));
    // The toasts turn for a landscape root view only: the game's portrait
    // one keeps them upright.
    const PlatformView portrait(PlatformRect{0, 0, 640, 960}), landscape(PlatformRect{0, 0, 960, 640});
    EXPECT_FALSE(ToastsTurnFor(&portrait));
    EXPECT_TRUE(ToastsTurnFor(&landscape));
    EXPECT_TRUE(ToastsTurnFor(nullptr));
}

// --- ad events ------------------------------------------------------------------------

TEST(AdvertService, TheReceiverDecryptsTheReportToItsFields)
{
    PluginsTestCA ca;
    PluginsTestPeer peer("ad_event", "");
    ASSERT_TRUE(peer.started) << peer.log;
    AdvertService::Settings settings{peer.Setting("ad_event_address"), peer.Setting("ad_key"),
                                     peer.Setting("ad_iv")};
    AdvertService::Reset();
    vq_ad_reportEvent("before init", "u0"); // no service: nothing is sent
    PlatformAdvertisingManager manager;
    manager.advertisingIdentifier = "AD-ID-1";
    SetPlatformAdvertisingManager(&manager);
    AdvertService::Init("game-1", settings);
    AdvertService::Init("game-2", settings); // the later id counts
    SetPlatformAdvertisingManager(nullptr);
    // Many reports, so that signatures holding "+" are among them.
    const int reports = 12;
    for (int i = 0; i < reports; ++i)
        vq_ad_reportEvent(("launch" + std::to_string(i)).c_str(), "u42");
    // Refused: separators in a field, a report too long to sign.
    vq_ad_reportEvent("a&b", "u42");
    vq_ad_reportEvent("name", "u=1");
    vq_ad_reportEvent(std::string(1100, 'e').c_str(), "u42");
    ASSERT_TRUE(PluginsRunUntil([&] { return peer.Requests().size() == reports; }));
    PluginsRunUntil([] { return false; }, 60);
    const std::vector<PlatformJson> requests = peer.Requests();
    ASSERT_EQ(size_t(reports), requests.size());
    bool sawPlus = false;
    for (const PlatformJson& r : requests)
    {
        EXPECT_EQ(200, std::atoi(r.Find("status")->text.c_str())) << r.Write();
        sawPlus |= r.TextOf("body").find("%2B") != std::string::npos;
    }
    EXPECT_TRUE(sawPlus);
    const PlatformJson* fields = requests[0].Find("fields");
    ASSERT_TRUE(fields);
    std::vector<std::string> names;
    for (const PlatformJson& f : fields->items)
        names.push_back(f.items[0].text);
    EXPECT_EQ((std::vector<std::string>{"os", "brand", "model", "osversion", "mac", "idfa", "udid", "androidid",
                                        "gameid", "eventName", "uid", "time"}),
              names);
    EXPECT_EQ("AD-ID-1", fields->items[5].items[1].text);
    EXPECT_EQ("game-2", fields->items[8].items[1].text);
    EXPECT_EQ("u42", fields->items[10].items[1].text);
    const std::string time = fields->items[11].items[1].text;
    EXPECT_EQ(6u, time.size() - time.find('.') - 1);
    // The same text and key give the same signature.
    EXPECT_EQ(AdvertService::EncryptUseDES("a=1&", settings.key, settings.iv),
              AdvertService::EncryptUseDES("a=1&", settings.key, settings.iv));
    EXPECT_EQ("", AdvertService::EncryptUseDES(std::string(1016, 'x'), settings.key, settings.iv));
    EXPECT_EQ("", AdvertService::EncryptUseDES("a=1&", "short", settings.iv));
    AdvertService::Reset();
}

// --- share and identifier -------------------------------------------------------------

namespace
{
struct ShareTestActivity : ShareActivity
{
    std::string ActivityType() const override { return "activity.custom.test"; }
};
} // namespace

TEST(SharePlugin, MasksHideTheirActivitiesAndResultsGoToTheScripts)
{
    struct Case
    {
        int mask;
        size_t hidden;
    } cases[] = {{0, 0}, {1, 0}, {1022, 9}, {32, 1}, {2 | 512, 2}};
    for (const Case& c : cases)
    {
        Diffusion::SharedInstance().SetActivityMask(c.mask);
        EXPECT_EQ(c.hidden, Diffusion::SharedInstance().ActivitiesToHide().size()) << c.mask;
    }
    Diffusion::SharedInstance().SetActivityMask(1022);
    EXPECT_EQ(Diffusion::kSystemActivities[8], Diffusion::SharedInstance().ActivitiesToHide().back());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(1 << (i + 1), Diffusion::ActivityTypeToKorvaInt(Diffusion::kSystemActivities[i]));
    EXPECT_EQ(1, Diffusion::ActivityTypeToKorvaInt("activity.custom.test"));

    PluginsMessages messages;
    ShareSheet::ClearPresented();
    RegisterShareActivityClass("ShareTestActivity", [] { return new ShareTestActivity(); });
    _addCustomActivity("NoSuchActivity");
    _addCustomActivity("ShareTestActivity");
    _addCustomActivity("ShareTestActivity"); // an equal one is not added twice
    EXPECT_EQ(1u, Diffusion::SharedInstance().CustomActivityCount());

    // A game file that is an image, one that is not, one outside the game.
    const std::string documents = GetApplicationDocumentsFolder();
    std::error_code made;
    std::filesystem::create_directories(documents, made);
    const std::string image = documents + "/share-test.png", text = documents + "/share-test.txt";
    WriteTextFile(image, std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
    WriteTextFile(text, "plain");
    _share("hello", "https://game.example/", image.c_str(), 32);
    _share(nullptr, nullptr, ("file://" + text).c_str(), 0);
    _share("outside", "", "/etc/hostname", 0);
    const auto& sheets = ShareSheet::Presented();
    ASSERT_EQ(3u, sheets.size());
    ASSERT_EQ(3u, sheets[0]->items.size());
    EXPECT_EQ(ShareSheet::Item::kImage, sheets[0]->items[2].kind);
    EXPECT_EQ((std::vector<std::string>{Diffusion::kSystemActivities[4]}), sheets[0]->excludedActivityTypes);
    EXPECT_EQ((std::vector<std::string>{"activity.custom.test"}), sheets[0]->applicationActivities);
    ASSERT_EQ(2u, sheets[1]->items.size());
    EXPECT_EQ("", sheets[1]->items[0].value);
    EXPECT_EQ(ShareSheet::Item::kURL, sheets[1]->items[1].kind);
    EXPECT_EQ(1u, sheets[2]->items.size()); // the outside file is left out
    // A game file that cannot be read goes as its address; a missing name
    // that climbs out of the game's folders is still left out.
    _share("missing", "", (documents + "/share-test-missing.png").c_str(), 0);
    _share("climbs", "", (documents + "/../../../etc/share-test-missing").c_str(), 0);
    _share("dots", "", (documents + "/..").c_str(), 0);
    ASSERT_EQ(6u, sheets.size());
    ASSERT_EQ(2u, sheets[3]->items.size());
    EXPECT_EQ(ShareSheet::Item::kURL, sheets[3]->items[1].kind);
    char realDocuments[PATH_MAX];
    ASSERT_TRUE(realpath(documents.c_str(), realDocuments));
    EXPECT_EQ("file://" + std::string(realDocuments) + "/share-test-missing.png", sheets[3]->items[1].value);
    EXPECT_EQ(1u, sheets[4]->items.size());
    EXPECT_EQ(1u, sheets[5]->items.size());

    sheets[0]->Complete(Diffusion::kSystemActivities[4], true); // mail
    sheets[1]->Complete("activity.custom.test", true);
    sheets[2]->Complete("", false);
    ASSERT_EQ(3u, messages.seen.size());
    EXPECT_EQ((std::vector<std::string>{"Diffusion", "Completed", "32"}), messages.seen[0]);
    EXPECT_EQ((std::vector<std::string>{"Diffusion", "Completed", "1"}), messages.seen[1]);
    EXPECT_EQ((std::vector<std::string>{"Diffusion", "Cancelled", ""}), messages.seen[2]);
    EXPECT_FALSE(_isSocialnetConnected());
    EXPECT_FALSE(_isTwitterConnected());
    ShareSheet::ClearPresented();
    std::remove(image.c_str());
    std::remove(text.c_str());
}

TEST(AdvertisingIdentifierPlugin, AnswersEveryCallWithTheIdentifierReadAgain)
{
    PluginsMessages messages;
    SetPlatformAdvertisingManager(nullptr);
    _GetIDFA();
    PlatformAdvertisingManager manager;
    manager.advertisingIdentifier = "ID-1";
    SetPlatformAdvertisingManager(&manager);
    _GetIDFA();
    _GetIDFA();
    manager.advertisingIdentifier = "ID-2";
    SetPlatformAdvertisingManager(&manager);
    _GetIDFA();
    SetPlatformAdvertisingManager(nullptr);
    ASSERT_EQ(4u, messages.seen.size());
    EXPECT_EQ((std::vector<std::string>{"IDFA", "setUdid", ""}), messages.seen[0]);
    EXPECT_EQ("ID-1", messages.seen[1][2]);
    EXPECT_EQ("ID-1", messages.seen[2][2]);
    EXPECT_EQ("ID-2", messages.seen[3][2]);
}

// --- web pages -------------------------------------------------------------------------

TEST(InGameWebView, ReusesItsViewsAndOpensOnlyWebAddresses)
{
    PluginsTestCA ca;
    InGameWebView::Release(); // made afresh: its frames come from this first opening
    PlatformView host(PlatformRect{0, 0, 480, 320});
    InGameWebView::SetViewController(&host);
    SharedApplicationState().deviceOrientation = 3; // landscape left
    OpenWebView("https://127.0.0.1:1/first");
    InGameWebView* helper = InGameWebView::Shared();
    ASSERT_TRUE(helper);
    PlatformWebView* web = helper->WebView();
    PlatformButton* close = helper->CloseButton();
    ActivityIndicatorView* indicator = helper->Indicator();
    EXPECT_EQ(3u, host.Subviews().size());
    // The close button sits at the right end of the longer side.
    const PlatformScreen* screen = MainScreen();
    const float longer = std::max(screen->boundsWidth, screen->boundsHeight);
    EXPECT_FLOAT_EQ(longer - 24, close->Frame().x);
    EXPECT_FLOAT_EQ(24.0f, web->Frame().y);
    EXPECT_FLOAT_EQ(100.0f, indicator->Frame().x);
    EXPECT_FALSE(indicator->hidden);
    OpenWebView(nullptr); // an empty text loads nothing
    OpenWebView("https://127.0.0.1:1/second");
    EXPECT_EQ(web, helper->WebView());
    EXPECT_EQ(close, helper->CloseButton());
    EXPECT_EQ(3u, host.Subviews().size());
    close->SendTouchUpInside();
    EXPECT_TRUE(host.Subviews().empty());
    SharedApplicationState().deviceOrientation = 1;
    OpenWebView("https://127.0.0.1:1/third");
    EXPECT_EQ(3u, host.Subviews().size());
    EXPECT_FLOAT_EQ(longer - 24, close->Frame().x); // the first frames stay
    InGameWebView::Release();
    InGameWebView::SetViewController(nullptr);

    // The browser gets web addresses only.
    const size_t before = PlatformOpenedURLs().size();
    OpenWebBrowser("file:///etc/passwd");
    OpenWebBrowser("javascript:alert(1)");
    OpenWebBrowser(nullptr);
    OpenWebBrowser("https://game.example/help");
    const std::vector<std::string> opened = PlatformOpenedURLs();
    ASSERT_EQ(before + 1, opened.size());
    EXPECT_EQ("https://game.example/help", opened.back());
}

TEST(PaymentService, ChannelQueriesAndTheStandaloneEntryBuildTheirParameters)
{
    struct ChannelDelegate : PaymentTestDelegate
    {
        std::vector<std::string> channels, products;
        void OnGetPayChannelsFinished(const ServerResultMsg& r) override { channels.push_back(r.returnCode); }
        void OnGetPayChannelProductsFinished(const ServerResultMsg& r) override { products.push_back(r.returnCode); }
    };
    PaymentRig rig("");
    ASSERT_TRUE(rig.peer.started) << rig.peer.log;
    ChannelDelegate delegate;
    DralmConfigs configs("game-name", 0, 0, 0);
    configs.SetUdid("device-1");
    rig.service.reset();
    rig.service.reset(new PaymentService(&configs, &delegate, *rig.queue, rig.records));
    rig.service->GetPayChannels();
    rig.service->GetPayChannelProducts("ch-3");
    ASSERT_TRUE(PluginsRunUntil([&] { return delegate.channels.size() == 1 && delegate.products.size() == 1; }));
    EXPECT_EQ("0", delegate.channels[0]);
    const std::vector<PlatformJson> requests = rig.peer.Requests();
    ASSERT_EQ(2u, requests.size());
    for (const PlatformJson& r : requests)
    {
        EXPECT_EQ("game-name", r.Find("parameters")->TextOf("gameName"));
        EXPECT_EQ("device-1", r.Find("parameters")->TextOf("udid"));
    }
    const PlatformJson& last = requests.back().TextOf("service") == "getPayChannelProduct" ? requests.back()
                                                                                          : requests.front();
    EXPECT_EQ("ch-3", last.Find("parameters")->TextOf("pcId"));

    // An optional member replaces the fixed one of its name.
    PlatformJson optional = PlatformJson::Object();
    optional.Set("productId", PlatformJson::String("gem.10"));
    optional.Set("extra", PlatformJson::String("x"));
    rig.service->PayStandalone(0, "user", "role-1", "other.product", "m-1", "https://notify.example/", optional);
    ASSERT_EQ(1u, rig.service->Records().All().size());
    const PurchaseRecords::Record& r = rig.service->Records().All()[0];
    EXPECT_EQ("gem.10", r.product);
    EXPECT_EQ("role-1", r.parameters.TextOf("gameRoleId"));
    EXPECT_EQ("x", r.parameters.TextOf("extra"));
    EXPECT_EQ("game-name", r.parameters.TextOf("gameName"));
    // The store answers the product request after the service went away:
    // the answer is dropped.
    rig.service.reset();
    PluginsRunUntil([] { return false; }, 5);
    EXPECT_TRUE(rig.queue->UnfinishedTransactions().empty());
}
