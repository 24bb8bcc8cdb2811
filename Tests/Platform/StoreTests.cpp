// The store layer: products, the payment queue's observer states, receipts
// whose signatures the payment platform's own checker (Tools/Peers, with
// python3-cryptography) accepts, and unfinished transactions that a new
// queue, even after the process was killed, delivers again.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Platform/Application/RunLoop.h"
#include "Platform/Store/PaymentQueue.h"
#include "Tests/TempFolders.h"

using Store::PaymentQueue;
using Store::Product;
using Store::StoreScript;
using Store::Transaction;
using Store::TransactionState;

namespace
{
struct Recorder : Store::TransactionObserver
{
    std::vector<Transaction> seen;
    void UpdatedTransactions(const std::vector<Transaction>& t) override
    {
        seen.insert(seen.end(), t.begin(), t.end());
    }
};

void Turns(int count)
{
    for (int i = 0; i < count; ++i)
        RunLoop::Main().RunOneTurn();
}

StoreScript Script(const std::string& text)
{
    StoreScript script;
    std::string error;
    EXPECT_TRUE(StoreScript::Parse(text, script, &error)) << error;
    return script;
}

class StoreQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(made.Made());
        folder = made.Path();
        key = folder + "/key.pem";
        publicKey = folder + "/public.pem";
        const std::string make = "openssl ecparam -genkey -name prime256v1 -noout -out " + key +
                                 " 2>/dev/null && openssl ec -in " + key + " -pubout -out " + publicKey +
                                 " 2>/dev/null";
        ASSERT_EQ(0, std::system(make.c_str()));
        transactions = folder + "/Store/Transactions";
    }

    // The payment platform's check of a receipt: 0 when its signature holds.
    int CheckReceipt(const std::string& receipt)
    {
        const std::string file = folder + "/receipt.txt";
        std::ofstream(file) << receipt;
        const std::string command = std::string(KORVA_PYTHON) + " " + std::string(KORVA_SOURCE_DIR) + "/Tools/Peers/store_receipt.py " +
                                    publicKey + " " + file + " > /dev/null 2>&1";
        return WEXITSTATUS(std::system(command.c_str()));
    }

    // Removed with the fixture, however the test ends.
    const TempFolder made{"korva-store-"};
    std::string folder, key, publicKey, transactions;
};
} // namespace

TEST(StoreScript, LinesAreProductsOutcomesAndTheSwitchAndAnythingElseIsRefusedWithItsLine)
{
    StoreScript script;
    std::string error;
    ASSERT_TRUE(StoreScript::Parse("# the shop\nproduct gems.60 6.00 Sixty gems\npurchase failed no money\n"
                                   "purchase deferred\npurchase purchased\n\npayments off\n",
                                   script, &error))
        << error;
    ASSERT_EQ(1u, script.products.size());
    EXPECT_EQ("gems.60", script.products[0].identifier);
    EXPECT_EQ("6.00", script.products[0].price);
    EXPECT_EQ("Sixty gems", script.products[0].localizedTitle);
    EXPECT_EQ((std::vector<std::string>{"failed no money", "deferred", "purchased"}), script.outcomes);
    EXPECT_FALSE(script.canMakePayments);
    const char* bad[][2] = {{"product gems.60\n", "line 1: a product needs a price"},
                            {"\npurchase maybe\n", "line 2: not a store script line"},
                            {"refund all\n", "line 1: not a store script line"}};
    for (const auto& b : bad)
    {
        EXPECT_FALSE(StoreScript::Parse(b[0], script, &error)) << b[0];
        EXPECT_NE(std::string::npos, error.find(b[1])) << error;
    }
}

TEST_F(StoreQueue, APurchaseGoesThroughPurchasingToPurchasedWithASignedReceiptTheCheckerAccepts)
{
    PaymentQueue queue(transactions, Script("product gems.60 6.00 Sixty gems\n"), key);
    EXPECT_TRUE(queue.CanMakePayments());
    std::vector<Product> found;
    std::vector<std::string> invalid;
    queue.RequestProducts({"gems.60", "gold.1"},
                          [&](const std::vector<Product>& p, const std::vector<std::string>& i)
                          {
                              found = p;
                              invalid = i;
                          });
    EXPECT_TRUE(found.empty()); // answered on a later turn
    Turns(1);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ((std::vector<std::string>{"gold.1"}), invalid);

    Recorder observer;
    queue.AddObserver(&observer);
    queue.AddPayment(found[0], 1);
    EXPECT_TRUE(observer.seen.empty());
    Turns(3);
    queue.RemoveObserver(&observer);
    ASSERT_EQ(2u, observer.seen.size());
    EXPECT_EQ(TransactionState::Purchasing, observer.seen[0].state);
    const Transaction& bought = observer.seen[1];
    EXPECT_EQ(TransactionState::Purchased, bought.state);
    EXPECT_EQ(observer.seen[0].identifier, bought.identifier);
    EXPECT_EQ(0u, bought.receipt.find("transaction=" + bought.identifier + "&product=gems.60&quantity=1&date="))
        << bought.receipt;
    EXPECT_EQ(0, CheckReceipt(bought.receipt));
    // A receipt changed after signing, or signed by another key, is refused.
    std::string changed = bought.receipt;
    changed.replace(changed.find("quantity=1"), 10, "quantity=9");
    EXPECT_EQ(1, CheckReceipt(changed));
    EXPECT_EQ(1, CheckReceipt("transaction=a&product=b&quantity=1&date=2"));
}

TEST_F(StoreQueue, FailedDeferredUnsoldAndUnsignableOutcomes)
{
    PaymentQueue queue(transactions, Script("product a 1.00 A\npurchase failed declined\npurchase deferred\n"), key);
    Recorder observer;
    queue.AddObserver(&observer);
    Product unsold;
    unsold.identifier = "b";
    queue.AddPayment(Product{"a", "A", "A", "1.00"}, 1);
    queue.AddPayment(Product{"a", "A", "A", "1.00"}, 1);
    queue.AddPayment(unsold, 1);
    Turns(4);
    queue.RemoveObserver(&observer);
    std::vector<std::pair<TransactionState, std::string>> final;
    for (const Transaction& t : observer.seen)
        if (t.state != TransactionState::Purchasing)
            final.push_back({t.state, t.error});
    EXPECT_EQ((std::vector<std::pair<TransactionState, std::string>>{
                  {TransactionState::Failed, "declined"},
                  {TransactionState::Deferred, ""},
                  {TransactionState::Failed, "the store does not sell b"}}),
              final);
    // Failed transactions stay until finished; a deferred one is not kept.
    EXPECT_EQ(2u, queue.UnfinishedTransactions().size());

    PaymentQueue keyless(folder + "/other", Script("product a 1.00 A\n"), folder + "/no-key.pem");
    Recorder second;
    keyless.AddObserver(&second);
    keyless.AddPayment(Product{"a", "A", "A", "1.00"}, 1);
    Turns(3);
    keyless.RemoveObserver(&second);
    ASSERT_EQ(2u, second.seen.size());
    EXPECT_EQ(TransactionState::Failed, second.seen[1].state);
    EXPECT_EQ("the store has no signing key", second.seen[1].error);
    EXPECT_TRUE(second.seen[1].receipt.empty());
}

TEST_F(StoreQueue, AKilledProcesssUnfinishedPurchaseIsDeliveredAgainUntilFinished)
{
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        PaymentQueue queue(transactions, Script("product gems.60 6.00 Sixty gems\n"), key);
        Recorder observer;
        queue.AddObserver(&observer);
        queue.AddPayment(Product{"gems.60", "Sixty gems", "Sixty gems", "6.00"}, 1);
        for (int i = 0; i < 10 && observer.seen.size() < 2; ++i)
            RunLoop::Main().RunOneTurn();
        // Killed before the game finished the transaction.
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SIGKILL, WTERMSIG(status));

    std::string receipt, identifier;
    {
        PaymentQueue queue(transactions, Script("product gems.60 6.00 Sixty gems\n"), key);
        Recorder observer;
        queue.AddObserver(&observer);
        EXPECT_TRUE(observer.seen.empty());
        Turns(1);
        queue.RemoveObserver(&observer);
        ASSERT_EQ(1u, observer.seen.size());
        EXPECT_EQ(TransactionState::Purchased, observer.seen[0].state);
        EXPECT_EQ("gems.60", observer.seen[0].productIdentifier);
        receipt = observer.seen[0].receipt;
        identifier = observer.seen[0].identifier;
        EXPECT_EQ(0, CheckReceipt(receipt));
        // Not finished: the next start delivers it again, the same receipt.
    }
    {
        PaymentQueue queue(transactions, StoreScript(), key);
        Recorder observer;
        queue.AddObserver(&observer);
        Turns(1);
        queue.RemoveObserver(&observer);
        ASSERT_EQ(1u, observer.seen.size());
        EXPECT_EQ(identifier, observer.seen[0].identifier);
        EXPECT_EQ(receipt, observer.seen[0].receipt);
        queue.FinishTransaction(identifier);
        EXPECT_TRUE(queue.UnfinishedTransactions().empty());
    }
    PaymentQueue queue(transactions, StoreScript(), key);
    Recorder observer;
    queue.AddObserver(&observer);
    Turns(2);
    queue.RemoveObserver(&observer);
    EXPECT_TRUE(observer.seen.empty());
}

// A product name the game hands over may hold tabs, line breaks and
// backslashes; the failed transaction it makes is kept whole across a
// restart, name and error as they were.
TEST_F(StoreQueue, UnfinishedTransactionsWithTabsAndLineBreaksSurviveARestart)
{
    const std::string name = "odd\tname\nwith\\n breaks\r";
    {
        PaymentQueue queue(transactions, Script("product a 1.00 A\n"), key);
        Product odd;
        odd.identifier = name;
        queue.AddPayment(odd, 2);
        Turns(3);
        ASSERT_EQ(1u, queue.UnfinishedTransactions().size());
    }
    PaymentQueue again(transactions, Script("product a 1.00 A\n"), key);
    ASSERT_EQ(1u, again.UnfinishedTransactions().size());
    const Transaction t = again.UnfinishedTransactions()[0];
    EXPECT_EQ(name, t.productIdentifier);
    EXPECT_EQ("the store does not sell " + name, t.error);
    EXPECT_EQ(2, t.quantity);
    EXPECT_EQ(TransactionState::Failed, t.state);
}
