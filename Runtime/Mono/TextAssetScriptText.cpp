/*
 * Unless invalid text is allowed, one bad UTF-8 sequence costs the text every non-ASCII character,
 * valid ones included.
 */
#include "Runtime/Mono/TextAssetScriptText.h"

#include "Runtime/Mono/ScriptingUtility.h"

std::string TextAssetScriptText(const std::string& text, bool allowInvalid)
{
    if (allowInvalid || IsValidUTF8(text.data(), text.size()))
        return text;
    std::string kept;
    kept.reserve(text.size());
    // Without the cast, bytes from 128 up would pass as negatives where char is signed.
    for (char c : text)
        if ((unsigned char)c <= 126)
            kept.push_back(c);
    return kept;
}
