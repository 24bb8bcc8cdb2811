/*
 * Reads and writes files through C streams, with relative paths resolved against one process-wide
 * base folder. The File class keeps a stream open and tracks its position to save seeks, while the
 * free functions open, use and close a file in one call. Failures come back as false, 0 or null;
 * some of them are logged as well.
 */
#include "Runtime/Core/Files/File.h"

#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
std::string s_BaseFolder;

const char* ModeText(int mode)
{
    switch (mode)
    {
    // Read-write mode needs an existing file and keeps its content, while write mode creates the
    // file or empties an existing one.
    case kFileReadMode:
        return "rb";
    case kFileWriteMode:
        return "wb";
    case kFileReadWriteMode:
        return "r+b";
    case kFileAppendMode:
        return "ab";
    default:
        return nullptr;
    }
}

void LogFileError(const std::string& message, int line)
{
    EmitLogMessage(message.c_str(), 0, "", line, kLogModeError, 0, 0);
}

// Five tries have four waits between them, so a failing open with the retry flag blocks the
// calling thread for about 0.8 seconds.
const int kOpenTries = 5;
const useconds_t kRetryDelayMicroseconds = 200000;

// Size of an open stream of a regular file, or -1. Anything else (a folder
// can be opened for reading here) has no meaningful end position.
long RegularFileSize(FILE* stream)
{
    struct stat status;
    if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    if (std::fseek(stream, 0, SEEK_END) != 0)
        return -1;
    long size = std::ftell(stream);
    // Back to the start, so that callers can read the content right after asking for the size.
    if (std::fseek(stream, 0, SEEK_SET) != 0)
        return -1;
    return size;
}
} // namespace

void SetBaseFolder(const std::string& folder)
{
    s_BaseFolder = folder;
}

void ClearBaseFolder()
{
    s_BaseFolder.clear();
}

const std::string& GetBaseFolder()
{
    // This is a reference to the live setting, so a later SetBaseFolder or ClearBaseFolder changes
    // what the caller sees.
    return s_BaseFolder;
}

std::string MakeAbsolutePath(const std::string& path)
{
    if (IsAbsolutePath(path))
        return path;
    return JoinPath(s_BaseFolder, path);
}

FILE* OpenFileWithMode(const std::string& path, int mode)
{
    const char* text = ModeText(mode);
    if (text == nullptr)
        return nullptr;
    return std::fopen(MakeAbsolutePath(path).c_str(), text);
}

File::File() : m_Position(0), m_Stream(nullptr) {}

File::~File()
{
    if (m_Stream != nullptr)
        Close();
}

bool File::Open(const std::string& path, int mode, int flags)
{
    // The previous file is closed even if the new one then fails to open. The result of that close
    // is not passed on.
    Close();
    m_Path = path;
    int tries = (flags & kFileFlagRetry) ? kOpenTries : 1;
    for (int attempt = 0; attempt < tries; ++attempt)
    {
        if (attempt > 0)
            usleep(kRetryDelayMicroseconds);
        m_Position = 0;
        m_Stream = OpenFileWithMode(path, mode);
        if (m_Stream == nullptr)
            continue;
        if (mode == kFileAppendMode)
        {
            // Where a stream in append mode starts is up to the platform:
            // go to the end explicitly, where every write will land.
            std::fseek(m_Stream, 0, SEEK_END);
            m_Position = static_cast<int>(std::ftell(m_Stream));
        }
        return true;
    }
    if (!(flags & kFileFlagSilent))
        LogFileError("Failed to open file at path: " + path, 293);
    return false;
}

bool File::Close()
{
    bool closed = true;
    if (m_Stream != nullptr)
    {
        if (std::fclose(m_Stream) != 0)
        {
            LogFileError("Closing file " + m_Path, 312);
            closed = false;
        }
        // fclose ends the stream even when it reports an error, so the pointer is dropped in both
        // cases. Closing a File that is not open returns true.
        m_Stream = nullptr;
    }
    m_Path.clear();
    return closed;
}

bool File::Write(const void* data, size_t size)
{
    if (m_Stream == nullptr)
    {
        LogFileError("Writing failed because the file was not opened", 422);
        return false;
    }
    size_t written = std::fwrite(data, 1, size, m_Stream);
    if (written != size)
        return false;
    m_Position += static_cast<int>(written);
    return true;
}

size_t File::Read(void* buffer, size_t size)
{
    if (m_Stream == nullptr)
    {
        LogFileError("Reading failed because the file was not opened", 348);
        return 0;
    }
    size_t count = std::fread(buffer, 1, size, m_Stream);
    // A short count without a stream error means the end of the file and is returned as it is; 0
    // can therefore mean either the end or an error.
    if (count != size && std::ferror(m_Stream))
        return 0;
    m_Position += static_cast<int>(count);
    return count;
}

bool File::SeekTo(int position)
{
    // Sequential access skips the seek: after ReadAt(0, buffer, 16) reads 16 bytes the position is
    // 16, so ReadAt(16, ...) goes straight to reading.
    if (position >= 0 && position == m_Position)
        return true;
    if (position < 0 || std::fseek(m_Stream, position, SEEK_SET) != 0)
    {
        // -1 marks the position as unknown. It matches no valid request, so the next SeekTo
        // performs a real seek.
        m_Position = -1;
        return false;
    }
    m_Position = position;
    return true;
}

size_t File::ReadAt(int position, void* buffer, size_t size)
{
    if (m_Stream == nullptr)
    {
        LogFileError("Reading failed because the file was not opened", 390);
        return 0;
    }
    if (!SeekTo(position))
        return 0;
    size_t count = std::fread(buffer, 1, size, m_Stream);
    if (count != size && std::ferror(m_Stream))
    {
        // After a failed read the stream's place is uncertain, so the next access has to seek
        // again.
        m_Position = -1;
        return 0;
    }
    m_Position += static_cast<int>(count);
    return count;
}

bool File::WriteAt(int position, const void* data, size_t size)
{
    if (m_Stream == nullptr)
    {
        LogFileError("Writing failed because the file was not opened", 464);
        return false;
    }
    if (!SeekTo(position))
        return false;
    size_t written = std::fwrite(data, 1, size, m_Stream);
    if (written != size)
    {
        m_Position = -1;
        return false;
    }
    m_Position += static_cast<int>(written);
    return true;
}

size_t FileSizeAtPath(const std::string& path)
{
    FILE* stream = OpenFileWithMode(path, kFileReadMode);
    if (stream == nullptr)
        return 0;
    long size = RegularFileSize(stream);
    std::fclose(stream);
    // A missing file, an empty file and a folder all give 0, so this cannot tell whether a file
    // exists.
    return size > 0 ? static_cast<size_t>(size) : 0;
}

bool ReadFileToString(const std::string& path, std::string& out)
{
    FILE* stream = OpenFileWithMode(path, kFileReadMode);
    if (stream == nullptr)
        return false;
    long size = RegularFileSize(stream);
    // Up to here the output is untouched; only a short read further down empties it.
    if (size < 0)
    {
        std::fclose(stream);
        return false;
    }
    out.resize(static_cast<size_t>(size));
    // An empty file skips the read and succeeds with an empty string.
    size_t count = size > 0 ? std::fread(&out[0], 1, static_cast<size_t>(size), stream) : 0;
    std::fclose(stream);
    if (count != static_cast<size_t>(size))
    {
        out.clear();
        return false;
    }
    return true;
}

bool ReadFileToBuffer(const std::string& path, void* buffer, size_t size)
{
    FILE* stream = OpenFileWithMode(path, kFileReadMode);
    if (stream == nullptr)
        return false;
    long fileSize = RegularFileSize(stream);
    // Reads the first size bytes and accepts a longer file. When the file is too short the buffer
    // is not touched, because the size test comes before the read.
    bool ok = fileSize >= 0 && static_cast<size_t>(fileSize) >= size && std::fread(buffer, 1, size, stream) == size;
    std::fclose(stream);
    return ok;
}

bool StoreBytesAsFile(const void* data, size_t size, const std::string& path)
{
    File file;
    if (!file.Open(path, kFileWriteMode, kFileFlagNone))
        return false;
    bool written = file.Write(data, size);
    // Buffered bytes reach the file only when it is closed, so a full disk
    // shows up here.
    bool closed = file.Close();
    return written && closed;
}
