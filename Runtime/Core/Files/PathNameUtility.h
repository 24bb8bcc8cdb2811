#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Text operations on "/"-separated paths. None of them touches the file
// system.

// The path is not empty and begins with "/".
bool IsAbsolutePath(const std::string& path);

// a, exactly one "/", then b; either side alone when the other is empty.
std::string JoinPath(const std::string& a, const std::string& b);

// path + "." + extension, or the path when the extension is empty.
std::string AppendPathExtension(const std::string& path, const std::string& extension);

// The text after the last "." of the last component; empty when it has none.
std::string PathExtension(const std::string& path);

// The path without the last component's extension (and its ".").
std::string PathWithoutExtension(const std::string& path);

// The text before the last "/"; empty when there is no "/".
std::string DeleteLastPathComponent(const std::string& path);

// The text after the last "/"; the whole path when there is none.
std::string LastPathComponent(const std::string& path);
// Where the last component begins inside a counted buffer.
const char* LastPathComponentOfBuffer(const char* data, size_t length);

// Whether path is folder itself or lies below it, comparing ASCII case
// folded: folder must be a prefix of path that ends at a component boundary.
bool IsSamePathOrChild(const std::string& path, const std::string& folder);

// A path named by data (a file's external references, a bundle's entries)
// that must stay inside the folder it is read against: not empty, not
// absolute (no leading "/" or "\\", no drive letter) and no ".." component,
// with "\\" read as a separator too.
bool IsContainedRelativePath(const std::string& path);

// One file name inside a folder, as scripts name screenshots and crash
// reports: not empty, not "." or "..", and no "/", "\\" or NUL in it.
bool IsPlainFileName(const std::string& name);

// The pieces between the separators, in order, without empty pieces.
std::vector<std::string> SplitString(const char* text, size_t length, char separator);
inline std::vector<std::string> SplitString(const std::string& text, char separator)
{
    return SplitString(text.data(), text.size(), separator);
}

// Paths are already in the platform's form.
inline std::string ToPlatformPath(const std::string& path)
{
    return path;
}
