#pragma once

// The app store's layer: product requests, the payment queue with its
// transaction observers, signed receipts, and transactions that stay
// unfinished until the game finishes them, kept in a file so that the next
// start delivers them again.
//
// The store is scripted: KORVA_STORE_SCRIPT names a file of lines
//   product <id> <price> <title...>     a product the store sells
//   purchase purchased                  the next payment's outcome, in order
//   purchase failed <error text...>     (no lines left: purchased)
//   purchase deferred
//   payments off                        the device cannot make payments
// ('#' starts a comment). Receipts are signed (ECDSA P-256, SHA-256) with
// the private key in the PEM file KORVA_STORE_KEY_FILE; the payment peer
// checks them with the public key. A receipt is the text
//   transaction=<id>&product=<id>&quantity=<n>&date=<ms since 1970>&signature=<Base64 of the DER signature>
// where the signature covers everything before "&signature=".
// Observers are called on the main run loop's next turn, never inside the
// call that caused the change.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Store
{
struct Product
{
    std::string identifier;
    std::string localizedTitle;
    std::string localizedDescription;
    std::string price;
};

enum class TransactionState
{
    Purchasing = 0,
    Purchased = 1,
    Failed = 2,
    Restored = 3,
    Deferred = 4,
};

struct Transaction
{
    std::string identifier;
    std::string productIdentifier;
    int quantity = 1;
    TransactionState state = TransactionState::Purchasing;
    std::string receipt; // Purchased: the signed receipt text
    std::string error;   // Failed: why
};

class TransactionObserver
{
public:
    virtual ~TransactionObserver() {}
    virtual void UpdatedTransactions(const std::vector<Transaction>& transactions) = 0;
};

struct StoreScript
{
    std::vector<Product> products;
    std::vector<std::string> outcomes; // "purchased", "deferred" or "failed <text>"
    bool canMakePayments = true;
    // The script of a file's text; false (and the line in error) when a line
    // is not one of the forms above.
    static bool Parse(const std::string& text, StoreScript& out, std::string* error);
};

class PaymentQueue
{
public:
    // The default queue: script, key and the file of unfinished transactions
    // (Store/Transactions in the application's library folder) from the
    // environment.
    static PaymentQueue& Default();

    PaymentQueue(std::string transactionsFile, StoreScript script, std::string keyFile);
    ~PaymentQueue();

    bool CanMakePayments() const;
    // Answers on the next turn with the known products of `identifiers` and
    // the identifiers the store does not sell.
    void RequestProducts(const std::vector<std::string>& identifiers,
                         std::function<void(const std::vector<Product>&, const std::vector<std::string>&)> done);
    // The first observer added receives every unfinished transaction again.
    void AddObserver(TransactionObserver* observer);
    void RemoveObserver(TransactionObserver* observer);
    // Purchasing now, then the script's outcome; both on later turns.
    void AddPayment(const Product& product, int quantity);
    // Forgets a purchased or failed transaction for good.
    void FinishTransaction(const std::string& identifier);
    std::vector<Transaction> UnfinishedTransactions() const;

private:
    struct State;
    std::shared_ptr<State> m_State;
};
} // namespace Store
