#include "Platform/Foundation/UserDefaults.h"

#include <cerrno>
#include <cstdio>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/stat.h>

#include "Platform/Foundation/DurableWriteQueue.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Logging/LogAssert.h"

// The file: a header line, then one line per value,
//   <type code> TAB <key> TAB <value>
// type codes as in Value plus 's' for a string; keys and strings escape
// backslash, tab, line feed and carriage return as \\ \t \n \r; floats keep
// every digit ("%.9g", doubles "%.17g"). The store ends with the line
//   end <entry count> <byte count of every line before this one>
// so a file cut short anywhere (or grown) no longer matches its own end line
// and is refused instead of loading fewer keys or a shortened value. Files of
// the first format (header "KorvaUserDefaults 1", no end line) still load.
namespace
{
const char kHeader[] = "KorvaUserDefaults 2";
const char kHeaderWithoutEndLine[] = "KorvaUserDefaults 1";

// Splits the end line off a store of the current format: false, with the
// reason, when the file does not end with an end line that matches it.
bool SplitEndLine(std::string* bytes, std::string* reason)
{
    if (bytes->empty() || bytes->back() != '\n')
    {
        *reason = "its last line is incomplete";
        return false;
    }
    const size_t start = bytes->size() < 2 ? std::string::npos : bytes->rfind('\n', bytes->size() - 2);
    unsigned long long count = 0, length = 0;
    char extra = 0;
    if (start == std::string::npos ||
        std::sscanf(bytes->c_str() + start + 1, "end %llu %llu%c", &count, &length, &extra) != 3 || extra != '\n')
    {
        *reason = "its end line is missing";
        return false;
    }
    size_t lines = 0;
    for (size_t i = 0; i <= start; ++i)
        lines += (*bytes)[i] == '\n';
    if (length != start + 1 || count + 1 != lines)
    {
        *reason = "it holds " + std::to_string(start + 1) + " bytes in " + std::to_string(lines - 1) +
                  " entries where its end line gives " + std::to_string(length) + " bytes in " + std::to_string(count) +
                  " entries";
        return false;
    }
    bytes->resize(start + 1);
    return true;
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool Unescape(const std::string& text, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\')
        {
            *out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i])
        {
        case '\\':
            *out += '\\';
            break;
        case 't':
            *out += '\t';
            break;
        case 'n':
            *out += '\n';
            break;
        case 'r':
            *out += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

bool ParseValue(char code, const std::string& text, UserDefaults::Value* v)
{
    char* end = nullptr;
    errno = 0;
    v->typeCode = code;
    switch (code)
    {
    case 's':
        v->kind = UserDefaults::Value::kString;
        return Unescape(text, &v->text);
    case 'c':
    case 'i':
    case 'q':
        v->integer = std::strtoll(text.c_str(), &end, 10);
        v->real = double(v->integer);
        break;
    case 'f':
    case 'd':
        v->real = std::strtod(text.c_str(), &end);
        // Read as an integer the number saturates; not a number reads as 0.
        if (!(v->real == v->real))
            v->integer = 0;
        else if (v->real >= 9223372036854775807.0)
            v->integer = std::numeric_limits<int64_t>::max();
        else if (v->real <= -9223372036854775808.0)
            v->integer = std::numeric_limits<int64_t>::min();
        else
            v->integer = int64_t(v->real);
        break;
    default:
        return false;
    }
    return !text.empty() && *end == '\0' && errno != ERANGE;
}

// The values of a store's bytes; false, with the fault completing
// "<path>...", when they are truncated or not a defaults file.
bool ParseStore(std::string bytes, std::map<std::string, UserDefaults::Value>* values, std::string* fault)
{
    std::string truncation;
    if (bytes.compare(0, sizeof(kHeader) - 1, kHeader) == 0 && !SplitEndLine(&bytes, &truncation))
    {
        *fault = " is truncated (" + truncation + ")";
        return false;
    }
    std::istringstream lines(bytes);
    std::string line;
    int number = 0;
    bool ok = std::getline(lines, line) && (line == kHeader || line == kHeaderWithoutEndLine);
    for (++number; ok && std::getline(lines, line);)
    {
        ++number;
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        std::string key;
        UserDefaults::Value value;
        ok = tab1 == 1 && tab2 != std::string::npos && Unescape(line.substr(2, tab2 - 2), &key) &&
             ParseValue(line[0], line.substr(tab2 + 1), &value);
        if (ok)
            (*values)[key] = value;
    }
    if (!ok)
        *fault = " is not a defaults file (line " + std::to_string(number) + ")";
    return ok;
}

// Whether the bytes are a whole store as a save writes it (the current
// format, its end line matching): what a save left unrenamed must be to be
// taken.
bool WholeStore(const std::string& bytes)
{
    std::map<std::string, UserDefaults::Value> values;
    std::string fault;
    return bytes.compare(0, sizeof(kHeader) - 1, kHeader) == 0 && ParseStore(bytes, &values, &fault);
}

void MakeParentFolders(const std::string& path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        ::mkdir(path.substr(0, at).c_str(), 0755);
}
} // namespace

UserDefaults::UserDefaults(std::string path) : m_Path(std::move(path))
{
    // A write of this file still queued in this process is the newest store;
    // the last save of a run that ended before its write was done is taken
    // when it is whole.
    DurableWriteQueue::Shared().RecoverEnded(m_Path, WholeStore);
    Load();
}

std::string UserDefaults::StandardPath()
{
    return PathInLibraryFolder(GetApplicationLibraryFolder());
}

std::string UserDefaults::PathInLibraryFolder(const std::string& library)
{
    std::string folder = library;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "Preferences/KorvaPlayer.defaults";
}

UserDefaults& UserDefaults::Standard()
{
    static UserDefaults s_Standard(StandardPath());
    return s_Standard;
}

bool UserDefaults::Load()
{
    FILE* file = std::fopen(m_Path.c_str(), "rb");
    if (!file)
        return errno == ENOENT;
    std::string bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
        bytes.append(buffer, n);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);

    std::map<std::string, Value> values;
    std::string fault;
    if (readError)
        return KeepAside(" is not a defaults file (line 1)");
    if (!ParseStore(bytes, &values, &fault))
        return KeepAside(fault);
    m_Values.swap(values);
    return true;
}

bool UserDefaults::KeepAside(const std::string& fault)
{
    // The next save would replace it: the unreadable file is kept aside.
    const std::string aside = m_Path + ".bad";
    const bool kept = ::rename(m_Path.c_str(), aside.c_str()) == 0;
    ErrorString("User defaults: " + m_Path + fault + "; starting with empty defaults" +
                (kept ? ", the file is kept as " + aside : std::string()));
    return false;
}

void UserDefaults::Set(const std::string& key, const Value& value)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Values[key] = value;
}

void UserDefaults::SetInteger(const std::string& key, int64_t value)
{
    Value v;
    v.typeCode = 'q';
    v.integer = value;
    v.real = double(value);
    Set(key, v);
}

void UserDefaults::SetFloat(const std::string& key, float value)
{
    Value v;
    v.typeCode = 'f';
    v.real = value;
    Set(key, v);
}

void UserDefaults::SetDouble(const std::string& key, double value)
{
    Value v;
    v.typeCode = 'd';
    v.real = value;
    Set(key, v);
}

void UserDefaults::SetBool(const std::string& key, bool value)
{
    Value v;
    v.typeCode = 'c';
    v.integer = value ? 1 : 0;
    v.real = v.integer;
    Set(key, v);
}

void UserDefaults::SetString(const std::string& key, const std::string& value)
{
    Value v;
    v.kind = Value::kString;
    v.typeCode = 's';
    v.text = value;
    Set(key, v);
}

bool UserDefaults::ValueForKey(const std::string& key, Value* out) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto it = m_Values.find(key);
    if (it == m_Values.end())
        return false;
    *out = it->second;
    return true;
}

void UserDefaults::RemoveObject(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Values.erase(key);
}

std::vector<std::string> UserDefaults::Keys() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::vector<std::string> keys;
    for (const auto& entry : m_Values)
        keys.push_back(entry.first);
    return keys;
}

bool UserDefaults::Synchronize()
{
    // Held from the serialising to the queuing, so that two threads' saves
    // reach the queue in the order of the values they wrote.
    std::lock_guard<std::mutex> writing(m_WriteLock);
    std::string bytes = std::string(kHeader) + "\n";
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        char number[64];
        for (const auto& entry : m_Values)
        {
            const Value& v = entry.second;
            std::string text;
            switch (v.typeCode)
            {
            case 's':
                text = Escape(v.text);
                break;
            case 'f':
                std::snprintf(number, sizeof(number), "%.9g", v.real);
                text = number;
                break;
            case 'd':
                std::snprintf(number, sizeof(number), "%.17g", v.real);
                text = number;
                break;
            default:
                text = std::to_string(v.integer);
            }
            bytes += v.typeCode;
            bytes += '\t' + Escape(entry.first) + '\t' + text + '\n';
        }
        bytes += "end " + std::to_string(m_Values.size()) + " " + std::to_string(bytes.size()) + "\n";
    }
    MakeParentFolders(m_Path);
    // The sync and the rename follow on the writer thread; a late failure
    // logs the same line.
    const std::string path = m_Path;
    const auto failed = [path](int error) {
        ErrorString("User defaults: cannot write " + path + ": " + std::strerror(error));
    };
    int error = 0;
    const bool ok = DurableWriteQueue::Shared().Replace(m_Path, bytes, 0600, failed, &error);
    if (!ok)
        failed(error);
    return ok;
}
