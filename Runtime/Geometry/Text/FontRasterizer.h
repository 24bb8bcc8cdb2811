#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Geometry/Text/Font.h"

struct FT_LibraryRec_;

// The process-wide FreeType library, from the Font class start-up to its
// clean-up; null outside that time or when FreeType failed to start.
void InitializeFontRasterizer();
void CleanupFontRasterizer();
FT_LibraryRec_* GetFontRasterizerLibrary();

// FreeType load flags for a font rendering mode (0-3).
int FontRenderingModeToLoadFlags(int mode);

FT_FaceRec_* FindFace(FontFaceMap& faces, const FontFaceKeyRef& key, const std::vector<PPtr<Font>>& fallbacks);
FT_FaceRec_* FindFaceWithCharacter(FontFaceMap& faces, const FontFaceKeyRef& key,
                                   const std::vector<PPtr<Font>>& fallbacks, uint32_t character);
FT_FaceRec_* FindFaceForCharacter(FontFaceMap& faces, const std::vector<std::string>& families,
                                  const std::vector<PPtr<Font>>& fallbacks, unsigned style, uint32_t character);
// Engine style bits (bit 0 bold, bit 1 italic) of a face.
unsigned FaceEngineStyle(const FT_FaceRec_* face);
