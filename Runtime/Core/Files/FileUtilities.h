#pragma once

#include <cstddef>
#include <set>
#include <string>

// Folder queries, creation, listing and recursive deletion. Relative paths
// resolve against the base folder (MakeAbsolutePath). Results only: none of
// these logs, except where a file is opened through File.

bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);

// One folder level, permissions 0755. True when the folder exists already;
// false when a regular file has the name.
bool CreateDirectory(const std::string& path);
// The folder and every missing parent.
bool CreateFolderChain(const std::string& path);

// Adds JoinPath(path, name) for every entry that is not ".", ".." or an
// ignored name to the set; false when the folder cannot be opened.
bool ListDirectory(const std::string& path, std::set<std::string>& entries);

// Empty names, names beginning with ".", "cvs" in any case, names ending with
// "~" and names ending with ".tmp" in any case.
bool IsIgnoredFileName(const char* name, size_t length);

// Deletes the file or folder tree at the path; symbolic links are removed,
// never followed. An empty path is refused: it would name the base folder.
bool RemovePathTree(const std::string& path);
// The same on an absolute path: 0 on success, else the first failing call's
// result.
int DeleteRecursive(const std::string& path);

// A regular file is in use when an exclusive lock on it is refused (or it
// cannot be opened); a folder when any file below it is in use. Linked
// folders are not descended into.
bool IsFileOrFolderInUse(const std::string& path);
