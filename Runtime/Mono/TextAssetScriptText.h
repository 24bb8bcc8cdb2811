#pragma once

#include <string>

// The text a text asset stores for a script text: the text itself when it is
// valid UTF-8 (it converts to a managed string) or when invalid text is
// allowed; otherwise only its bytes of value 126 or less, in order. The
// engine's TextAsset stores the result in m_Script.
std::string TextAssetScriptText(const std::string& text, bool allowInvalid);
