/*
 * Plays an app store from a script: a payment is turned into a transaction, taken through its
 * states on run-loop turns, and reported to the registered observers. Purchased and failed results
 * are added to a list that is written to disk before they are reported, and they stay there until
 * the game finishes them. A new queue loads that list again and hands it out once an observer
 * arrives. All the data sits in one shared State, which queued calls reach through a weak pointer,
 * so calls still waiting when the queue is destroyed do nothing.
 */
#include "Platform/Store/PaymentQueue.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>

#include "Platform/Application/RunLoop.h"
#include "Platform/Foundation/SystemLog.h"
#include "Runtime/Core/Files/ApplicationFolders.h"

namespace Store
{
namespace
{
// Indexed by the numeric value of TransactionState, so the order must follow the enum. The words
// also go into the transactions file, where Load looks for "failed".
const char* kStateNames[] = {"purchasing", "purchased", "failed", "restored", "deferred"};

std::string Trim(const std::string& text)
{
    // Once a first character is found, a last one exists too. For two spaces, "a b" and a tab,
    // start is 2 and the last is 4, so 3 characters are kept.
    const size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos)
        return "";
    return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// A text cell of the transactions file: tabs, line breaks and backslashes
// are written as backslash escapes so that a cell never splits its line.
std::string EscapeStoreCell(const std::string& text)
{
    std::string out;
    for (char c : text)
        switch (c)
        {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    return out;
}

// Reads a backslash together with the character after it, so an escaped backslash followed by n
// gives a backslash and an n, not a line break. A lone backslash at the end is kept as it is.
std::string UnescapeStoreCell(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\' || i + 1 == text.size())
        {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::string Base64(const unsigned char* data, size_t size)
{
    // Four characters for every started group of three bytes: 70 bytes make 24 groups and 96
    // characters. The encoder also writes a closing zero, which lands on the string's own
    // terminator.
    std::string out(4 * ((size + 2) / 3), '\0');
    const int written = EVP_EncodeBlock((unsigned char*)&out[0], data, (int)size);
    out.resize(written < 0 ? 0 : written);
    return out;
}

// Sixteen random hex digits, 64 bits in all, so that a new identifier is not expected to meet one
// loaded from an earlier run.
std::string NewIdentifier()
{
    static std::random_device device;
    std::uniform_int_distribution<unsigned> digit(0, 15);
    std::string id;
    for (int i = 0; i < 16; ++i)
        id.push_back("0123456789abcdef"[digit(device)]);
    return id;
}

// The receipt of a purchase, signed with the key file's private key; empty
// (and why in error) when the key cannot be used.
std::string SignedReceipt(const Transaction& t, const std::string& keyFile, std::string* error)
{
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // These exact bytes are signed and then sent in front of the signature, so a change to the
    // field order or spelling also changes what the checking side must accept.
    const std::string text = "transaction=" + t.identifier + "&product=" + t.productIdentifier +
                             "&quantity=" + std::to_string(t.quantity) + "&date=" + std::to_string(ms);
    FILE* file = keyFile.empty() ? nullptr : std::fopen(keyFile.c_str(), "rb");
    if (!file)
    {
        *error = "the store has no signing key";
        return "";
    }
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!key)
    {
        *error = "the store's signing key cannot be read";
        return "";
    }
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::vector<unsigned char> signature;
    size_t length = 0;
    // With no buffer, EVP_DigestSign only reports the largest size the signature may need; the
    // second call signs.
    bool signedOk = context && EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                    EVP_DigestSign(context, nullptr, &length, (const unsigned char*)text.data(), text.size()) == 1;
    if (signedOk)
    {
        signature.resize(length);
        signedOk =
            EVP_DigestSign(context, signature.data(), &length, (const unsigned char*)text.data(), text.size()) == 1;
        // A DER-encoded ECDSA signature varies in length, and the second call sets length to the
        // bytes really written. Without this cut, unused zero bytes would be encoded into the
        // receipt.
        signature.resize(length);
    }
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    if (!signedOk)
    {
        *error = "the store's signing key cannot sign";
        return "";
    }
    return text + "&signature=" + Base64(signature.data(), signature.size());
}
} // namespace

// Clears out first and fills it line by line, so after a false return it holds what the lines
// before the refused one gave. The error pointer must not be null, as a refusal writes through it.
bool StoreScript::Parse(const std::string& text, StoreScript& out, std::string* error)
{
    out = StoreScript();
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        // A '#' cuts the line wherever it stands, even inside a title or an error text. Blank and
        // comment lines still count towards the reported line number.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        std::istringstream words(line);
        std::string word, arg;
        words >> word >> arg;
        std::string rest;
        std::getline(words, rest);
        rest = Trim(rest);
        if (word == "product" && !arg.empty())
        {
            std::istringstream more(rest);
            Product p;
            p.identifier = arg;
            // "product gems 0.99 Bag of Gems" gives the identifier "gems", the price "0.99" and
            // the title "Bag of Gems". The price stays text and is not checked as a number; a
            // missing title is accepted.
            more >> p.price;
            std::getline(more, p.localizedTitle);
            p.localizedTitle = Trim(p.localizedTitle);
            p.localizedDescription = p.localizedTitle;
            if (p.price.empty())
            {
                *error = "line " + std::to_string(number) + ": a product needs a price: " + line;
                return false;
            }
            out.products.push_back(p);
        }
        else if (word == "purchase" && (arg == "purchased" || arg == "deferred") && rest.empty())
            out.outcomes.push_back(arg);
        else if (word == "purchase" && arg == "failed")
            out.outcomes.push_back("failed " + (rest.empty() ? std::string("the payment was declined") : rest));
        else if (word == "payments" && arg == "off" && rest.empty())
            out.canMakePayments = false;
        else
        {
            *error = "line " + std::to_string(number) + ": not a store script line: " + line;
            return false;
        }
    }
    return true;
}

struct PaymentQueue::State
{
    std::string transactionsFile, keyFile;
    StoreScript script;
    // Only moves forward, one step for each payment processed while outcomes are left.
    size_t nextOutcome = 0;
    std::vector<TransactionObserver*> observers;
    std::vector<Transaction> unfinished; // purchased or failed, not finished yet
    // Set when the loaded or still open transactions are first scheduled for an observer, and not
    // reset afterwards.
    bool redelivered = false;

    // Takes the transactions by value because an observer may finish one during the call, which
    // changes the unfinished list.
    void Deliver(std::vector<Transaction> transactions)
    {
        // Walks a copy of the observers, as a callback may add or remove some. The lookup in the
        // live list skips one that was removed meanwhile, before its pointer is used; one added
        // meanwhile waits for the next delivery.
        for (TransactionObserver* o : std::vector<TransactionObserver*>(observers))
            if (std::find(observers.begin(), observers.end(), o) != observers.end())
                o->UpdatedTransactions(transactions);
    }

    void Later(std::function<void(State&)> call)
    {
        std::weak_ptr<State> self = shared;
        RunLoop::Main().PerformOnNextTurn(
            [self, call]
            {
                // The locked pointer keeps the State alive until the call returns, even if a
                // callback destroys the queue.
                if (std::shared_ptr<State> s = self.lock())
                    call(*s);
            });
    }

    void Load()
    {
        std::ifstream in(transactionsFile);
        std::string line;
        while (std::getline(in, line))
        {
            // identifier, product, quantity, state, receipt or error; tab-separated
            std::vector<std::string> f;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, '\t');)
                f.push_back(cell);
            // Reading cells yields nothing after a final tab, so a line with an empty last cell
            // counts as four and is dropped.
            if (f.size() != 5)
            {
                SystemLog("Store: a line of %s is not a transaction; it is dropped.", transactionsFile.c_str());
                continue;
            }
            Transaction t;
            t.identifier = UnescapeStoreCell(f[0]);
            t.productIdentifier = UnescapeStoreCell(f[1]);
            t.quantity = std::atoi(f[2].c_str());
            // Every word other than "failed" loads as purchased; AddPayment keeps transactions in
            // only these two states.
            t.state = f[3] == "failed" ? TransactionState::Failed : TransactionState::Purchased;
            (t.state == TransactionState::Failed ? t.error : t.receipt) = UnescapeStoreCell(f[4]);
            unfinished.push_back(t);
        }
    }

    void Save()
    {
        // An empty path means the transactions live in memory only.
        if (transactionsFile.empty())
            return;
        const size_t slash = transactionsFile.rfind('/');
        // Creates just the last folder of the path. The result is not looked at, since an existing
        // folder also makes mkdir fail; a folder that is really absent shows up when the file is
        // written.
        if (slash != std::string::npos)
            mkdir(transactionsFile.substr(0, slash).c_str(), 0700);
        // The whole list goes to a second file that then replaces the old one, so a failed write
        // leaves the previous list in place.
        const std::string temp = transactionsFile + ".tmp";
        {
            std::ofstream out(temp, std::ios::trunc);
            for (const Transaction& t : unfinished)
                out << EscapeStoreCell(t.identifier) << '\t' << EscapeStoreCell(t.productIdentifier) << '\t'
                    << t.quantity << '\t' << kStateNames[(int)t.state] << '\t'
                    << EscapeStoreCell(t.state == TransactionState::Failed ? t.error : t.receipt) << '\n';
            // Pushes buffered data out so that a write error is seen here, before the rename. The
            // stream closes at the end of this block, also ahead of the rename.
            out.flush();
            if (!out)
            {
                SystemLog("Store: the unfinished transactions cannot be written to %s.", temp.c_str());
                return;
            }
        }
        if (std::rename(temp.c_str(), transactionsFile.c_str()) != 0)
            SystemLog("Store: the unfinished transactions cannot be kept in %s.", transactionsFile.c_str());
    }

    // Weak, because a State that owned itself would never be freed. The constructor sets it before
    // Later can be used.
    std::weak_ptr<State> shared;
};

PaymentQueue& PaymentQueue::Default()
{
    static PaymentQueue* s_Queue = []
    {
        StoreScript script;
        if (const char* path = std::getenv("KORVA_STORE_SCRIPT"))
        {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            std::string error;
            // A file that could not be opened left the stream in a failed state. An empty file
            // passes and gives a script with no products and payments on.
            if (!in)
                SystemLog("Store: the store script %s cannot be read; the store sells nothing.", path);
            else if (!StoreScript::Parse(text.str(), script, &error))
                SystemLog("Store: the store script %s is refused: %s", path, error.c_str());
        }
        std::string library = GetApplicationLibraryFolder();
        // An empty folder gets no slash, so the path stays the relative "Store/Transactions"
        // instead of starting at the root.
        if (!library.empty() && library.back() != '/')
            library += '/';
        const char* key = std::getenv("KORVA_STORE_KEY_FILE");
        // Without a key file, a payment for a listed product whose outcome is "purchased" ends as
        // failed, because no receipt can be signed.
        return new PaymentQueue(library + "Store/Transactions", script, key ? key : "");
    }();
    return *s_Queue;
}

PaymentQueue::PaymentQueue(std::string transactionsFile, StoreScript script, std::string keyFile)
    : m_State(std::make_shared<State>())
{
    m_State->shared = m_State;
    m_State->transactionsFile = std::move(transactionsFile);
    m_State->keyFile = std::move(keyFile);
    m_State->script = std::move(script);
    m_State->Load();
}

PaymentQueue::~PaymentQueue() {}

// Only informs the caller; AddPayment runs the same way whatever this answers.
bool PaymentQueue::CanMakePayments() const
{
    return m_State->script.canMakePayments;
}

void PaymentQueue::RequestProducts(
    const std::vector<std::string>& identifiers,
    std::function<void(const std::vector<Product>&, const std::vector<std::string>&)> done)
{
    // The identifiers and the callback are copied, since the caller's own may be gone by the next
    // turn.
    m_State->Later(
        [identifiers, done](State& s)
        {
            std::vector<Product> found;
            std::vector<std::string> invalid;
            for (const std::string& id : identifiers)
            {
                // Answers follow the order of the request, and a repeated identifier is answered
                // each time. If the script lists an identifier twice, the first entry wins.
                auto p = std::find_if(s.script.products.begin(), s.script.products.end(),
                                      [&](const Product& q) { return q.identifier == id; });
                if (p != s.script.products.end())
                    found.push_back(*p);
                else
                    invalid.push_back(id);
            }
            done(found, invalid);
        });
}

void PaymentQueue::AddObserver(TransactionObserver* observer)
{
    State& s = *m_State;
    if (!observer || std::find(s.observers.begin(), s.observers.end(), observer) != s.observers.end())
        return;
    s.observers.push_back(observer);
    // The flag stays false while nothing is unfinished, so a later observer can still trigger the
    // delivery. The list is read when the call runs, not here, so what was finished in between is
    // left out, and every observer registered by then hears it.
    if (!s.redelivered && !s.unfinished.empty())
    {
        s.redelivered = true;
        s.Later([](State& st) { st.Deliver(st.unfinished); });
    }
}

// Observers are held as plain pointers and not owned, so one must be removed before it is
// destroyed. Removal takes effect even in the middle of a delivery.
void PaymentQueue::RemoveObserver(TransactionObserver* observer)
{
    State& s = *m_State;
    s.observers.erase(std::remove(s.observers.begin(), s.observers.end(), observer), s.observers.end());
}

void PaymentQueue::AddPayment(const Product& product, int quantity)
{
    Transaction t;
    // Chosen before anything is queued, so each report of this payment carries the same
    // identifier.
    t.identifier = NewIdentifier();
    t.productIdentifier = product.identifier;
    // A quantity of 0 or -3 is bought as 1.
    t.quantity = quantity < 1 ? 1 : quantity;
    m_State->Later(
        [t](State& s) mutable
        {
            s.Deliver({t});
            // With the outcomes "deferred" and "failed no funds", the first payment is deferred,
            // the second fails with "no funds", and a third is purchased.
            const std::string outcome = s.nextOutcome < s.script.outcomes.size() ? s.script.outcomes[s.nextOutcome++]
                                                                                 : std::string("purchased");
            if (outcome == "deferred")
            {
                // A deferred transaction is reported but not added to the unfinished list, so it
                // is neither saved nor delivered again at the next start.
                t.state = TransactionState::Deferred;
                s.Later([t](State& st) { st.Deliver({t}); });
                return;
            }
            // Checked after the outcome is taken, so a payment for an unlisted product also uses
            // up a script line.
            const bool sold = std::any_of(s.script.products.begin(), s.script.products.end(),
                                          [&](const Product& p) { return p.identifier == t.productIdentifier; });
            if (!sold)
                t.error = "the store does not sell " + t.productIdentifier;
            else if (outcome.compare(0, 7, "failed ") == 0)
                t.error = outcome.substr(7);
            else
                t.receipt = SignedReceipt(t, s.keyFile, &t.error);
            // The error text alone decides the state: SignedReceipt fills it when signing fails,
            // which turns a scripted purchase into a failure.
            t.state = t.error.empty() ? TransactionState::Purchased : TransactionState::Failed;
            // Kept and saved before the report is queued, so the result outlasts a process that
            // ends in between, and an observer can finish it from inside its callback.
            s.unfinished.push_back(t);
            s.Save();
            s.Later([t](State& st) { st.Deliver({t}); });
        });
}

void PaymentQueue::FinishTransaction(const std::string& identifier)
{
    State& s = *m_State;
    const size_t before = s.unfinished.size();
    s.unfinished.erase(std::remove_if(s.unfinished.begin(), s.unfinished.end(),
                                      [&](const Transaction& t) { return t.identifier == identifier; }),
                       s.unfinished.end());
    // An unknown identifier leaves the file untouched. Finishing the last transaction writes an
    // empty file.
    if (s.unfinished.size() != before)
        s.Save();
}

// Returns a copy, so a caller can finish transactions while going through it.
std::vector<Transaction> PaymentQueue::UnfinishedTransactions() const
{
    return m_State->unfinished;
}
} // namespace Store
