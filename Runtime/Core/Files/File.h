#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The engine's files: a File over a buffered platform stream that tracks the
// offset of its next access and reports failures to open, close or use an
// unopened file through the log. Relative paths resolve against the
// process-wide base folder.

enum FileOpenMode
{
    kFileReadMode = 0,      // "rb"
    kFileWriteMode = 1,     // "wb": create or truncate
    kFileReadWriteMode = 2, // "r+b": an existing file
    kFileAppendMode = 3     // "ab": the position starts at the end
};

enum FileOpenFlags
{
    kFileFlagNone = 0,
    kFileFlagSilent = 0x1, // no message when the file cannot be opened
    kFileFlagRetry = 0x2   // up to 4 more tries, 0.2 s apart
};

// The base folder: empty at start, the data folder while the player runs.
// Set and cleared on the main thread during start-up and clean-up; other
// threads only read it.
void SetBaseFolder(const std::string& folder);
void ClearBaseFolder();
const std::string& GetBaseFolder();

// A path beginning with "/" as it is; any other joined to the base folder.
std::string MakeAbsolutePath(const std::string& path);

// The stream of MakeAbsolutePath(path) opened with the mode's text, or null
// (also for a mode that is not one of FileOpenMode).
FILE* OpenFileWithMode(const std::string& path, int mode);

class File
{
public:
    File();
    // A stream still open is closed here, so its buffered writes reach the
    // file and its handle is not lost.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const std::string& path, int mode, int flags);
    // False when closing the stream failed (buffered data may not have been
    // written); the file is closed and forgotten either way.
    bool Close();

    bool Write(const void* data, size_t size);
    // The count read, or 0 on an error. A short read at the end of the file
    // counts.
    size_t Read(void* buffer, size_t size);
    size_t ReadAt(int position, void* buffer, size_t size);
    bool WriteAt(int position, const void* data, size_t size);

    // Offset of the next access; -1 after a failed positioned access.
    int GetPosition() const { return m_Position; }
    const std::string& GetPath() const { return m_Path; }
    bool IsOpen() const { return m_Stream != nullptr; }

private:
    bool SeekTo(int position);
    friend bool IsFileOrFolderInUse(const std::string& path);

    int m_Position;
    std::string m_Path;
    FILE* m_Stream;
};

// Whole files. Only regular files are measured and read.
size_t FileSizeAtPath(const std::string& path);
bool ReadFileToString(const std::string& path, std::string& out);
bool ReadFileToBuffer(const std::string& path, void* buffer, size_t size);
// Writes the bytes as the whole file; false (with a message when it cannot be
// opened) unless every byte reached the file.
bool StoreBytesAsFile(const void* data, size_t size, const std::string& path);
