#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The plug-ins' coding operations on byte data and texts: Base64 (RFC 4648,
// standard alphabet, "=" padding) written here, AES-256 ECB and triple-DES
// CBC through the system cipher library (OpenSSL's EVP).
typedef std::vector<uint8_t> CodingBytes;

// Base64 of the bytes. A non-zero line length puts "\n" after the group that
// makes a line reach or pass it (so a line holds the smallest multiple of
// four characters not below the length), the last group included.
std::string Base64Encoding(const CodingBytes& data, unsigned lineLength = 0);
// The lenient decoder: characters outside the alphabet are skipped, the
// first "=" ends the input; a text that is not pure ASCII gives no bytes.
CodingBytes Base64DecodingLenient(const std::string& text);

// True when the data begin (end) with the bytes; false for no bytes, a zero
// length or a length beyond the data.
bool HasPrefixBytes(const CodingBytes& data, const void* bytes, size_t length);
bool HasSuffixBytes(const CodingBytes& data, const void* bytes, size_t length);

// AES-256 in ECB mode without padding: the key is the key text's UTF-8 bytes
// cut or zero-filled to 32. False (nothing written) unless the input is a
// whole number of 16-byte blocks.
bool AES256Encrypt(const CodingBytes& data, const std::string& key, CodingBytes* out);
bool AES256Decrypt(const CodingBytes& data, const std::string& key, CodingBytes* out);
// The text forms: UTF-8 bytes enciphered then Base64; Base64 decoded,
// deciphered and read as UTF-8 (false when the bytes are not UTF-8).
bool AES256EncryptText(const std::string& text, const std::string& key, std::string* out);
bool AES256DecryptText(const std::string& base64, const std::string& key, std::string* out);

// Base64 of a text's bytes, and the text of decoded Base64 (up to the first
// zero byte; "" for a malformed text).
std::string Base64EncodingOfText(const std::string& text);
std::string Base64DecodingOfText(const std::string& text);

// Triple DES (a 24-byte key) in CBC mode with an 8-byte vector and PKCS#7
// padding. False when the key or vector has the wrong size or the cipher
// fails.
bool TripleDesCbcEncrypt(const std::string& plain, const std::string& key, const std::string& iv, CodingBytes* out);

extern "C"
{
    // A newly allocated (malloc) zero-terminated Base64 text of 4 * ceil(length
    // / 3) characters; returns that count, or -1 when memory runs out. The
    // caller frees the text.
    int Base64EncodeText(const uint8_t* bytes, size_t length, char** out);
    // Decodes groups of four characters into `out` (room for three quarters
    // of the text's length) until a character that starts no group; returns
    // the byte count, or -1 for a malformed group.
    int Base64DecodeText(const char* text, uint8_t* out);
}

// Whether the bytes are well-formed UTF-8.
bool IsValidUtf8(const std::string& bytes);
