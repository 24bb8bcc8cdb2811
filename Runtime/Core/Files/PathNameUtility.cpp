#include "Runtime/Core/Files/PathNameUtility.h"

#include <algorithm>

#include "Runtime/Core/Utilities/StringUtilities.h"

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string JoinPath(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    bool trailing = a[a.size() - 1] == '/';
    bool leading = b[0] == '/';
    std::string result;
    result.reserve(a.size() + b.size() + 1);
    result = a;
    if (trailing && leading)
        result.append(b, 1, std::string::npos);
    else if (!trailing && !leading)
        result.append(1, '/').append(b);
    else
        result.append(b);
    return result;
}

std::string AppendPathExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    return path + "." + extension;
}

std::string PathExtension(const std::string& path)
{
    for (size_t i = path.size(); i-- > 0;)
    {
        if (path[i] == '/')
            return std::string();
        if (path[i] == '.')
            return path.substr(i + 1);
    }
    return std::string();
}

std::string PathWithoutExtension(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos)
        return path;
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > dot)
        return path;
    return path.substr(0, dot);
}

std::string DeleteLastPathComponent(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash);
}

std::string LastPathComponent(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return path;
    return path.substr(slash + 1);
}

const char* LastPathComponentOfBuffer(const char* data, size_t length)
{
    for (size_t i = length; i-- > 0;)
        if (data[i] == '/')
            return data + i + 1;
    return data;
}

bool IsSamePathOrChild(const std::string& path, const std::string& folder)
{
    if (path.size() < folder.size())
        return false;
    for (size_t i = 0; i < folder.size(); ++i)
        if (ToLowerAscii(path[i]) != ToLowerAscii(folder[i]))
            return false;
    return path.size() == folder.size() || folder.empty() || path[folder.size()] == '/' ||
           folder[folder.size() - 1] == '/';
}

bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool IsContainedRelativePath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\' || (path.size() >= 2 && path[1] == ':'))
        return false;
    std::string normal = path;
    std::replace(normal.begin(), normal.end(), '\\', '/');
    for (const std::string& part : SplitString(normal, '/'))
        if (part == "..")
            return false;
    return true;
}

std::vector<std::string> SplitString(const char* text, size_t length, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.push_back(std::string(text + start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}
