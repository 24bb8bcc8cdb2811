/*
 * Walks a fixed table of file names and font paths and makes one symbolic link per row in the
 * output folder. The folder is created first; a row whose source cannot be read is passed over,
 * while a link that cannot be made ends the run and leaves the links made before it.
 */
#include "Tools/DataBuilder/SystemFontFolder.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Adjacent string literals join, so LIBERATION "Sans-Bold.ttf" becomes one path ending in
// liberation2/LiberationSans-Bold.ttf. A row must therefore continue the file name and not start
// with a slash.
#define LIBERATION "/usr/share/fonts/truetype/liberation2/Liberation"
#define ZENHEI "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"

// Several names may share one source, as Arial.ttf and Verdana.ttf do, but each name must be
// unique in the table: a later row would replace the link of an earlier one.
struct SystemFontLink
{
    const char* name;   // the device's file name
    const char* source; // the font on this machine
};

// Kept in step with Runtime/Geometry/Text/NAMES.md. One CJK name only:
// "Heiti TC" is a fallback family, and the bundle copies the files.
const SystemFontLink kSystemFontLinks[] = {
    {"Arial.ttf", LIBERATION "Sans-Regular.ttf"},
    {"ArialBold.ttf", LIBERATION "Sans-Bold.ttf"},
    {"ArialItalic.ttf", LIBERATION "Sans-Italic.ttf"},
    {"ArialBoldItalic.ttf", LIBERATION "Sans-BoldItalic.ttf"},
    {"_H_Helvetica.ttf", LIBERATION "Sans-Regular.ttf"},
    {"_H_HelveticaNeue.ttf", LIBERATION "Sans-Regular.ttf"},
    {"Verdana.ttf", LIBERATION "Sans-Regular.ttf"},
    {"VerdanaBold.ttf", LIBERATION "Sans-Bold.ttf"},
    {"VerdanaItalic.ttf", LIBERATION "Sans-Italic.ttf"},
    {"VerdanaBoldItalic.ttf", LIBERATION "Sans-BoldItalic.ttf"},
    {"TrebuchetMS.ttf", LIBERATION "Sans-Regular.ttf"},
    {"TrebuchetMSBold.ttf", LIBERATION "Sans-Bold.ttf"},
    {"TrebuchetMSItalic.ttf", LIBERATION "Sans-Italic.ttf"},
    {"TrebuchetMSBoldItalic.ttf", LIBERATION "Sans-BoldItalic.ttf"},
    {"TimesNewRoman.ttf", LIBERATION "Serif-Regular.ttf"},
    {"TimesNewRomanBold.ttf", LIBERATION "Serif-Bold.ttf"},
    {"TimesNewRomanItalic.ttf", LIBERATION "Serif-Italic.ttf"},
    {"TimesNewRomanBoldItalic.ttf", LIBERATION "Serif-BoldItalic.ttf"},
    {"Georgia.ttf", LIBERATION "Serif-Regular.ttf"},
    {"GeorgiaBold.ttf", LIBERATION "Serif-Bold.ttf"},
    {"GeorgiaItalic.ttf", LIBERATION "Serif-Italic.ttf"},
    {"GeorgiaBoldItalic.ttf", LIBERATION "Serif-BoldItalic.ttf"},
    {"CourierNew.ttf", LIBERATION "Mono-Regular.ttf"},
    {"CourierNewBold.ttf", LIBERATION "Mono-Bold.ttf"},
    {"CourierNewItalic.ttf", LIBERATION "Mono-Italic.ttf"},
    {"CourierNewBoldItalic.ttf", LIBERATION "Mono-BoldItalic.ttf"},
    {"_H_Courier.ttf", LIBERATION "Mono-Regular.ttf"},
    {"STHeiti-Light.ttc", ZENHEI},
    {"LastResort.otf", "/usr/share/fonts/opentype/unifont/unifont.otf"},
};
#undef LIBERATION
#undef ZENHEI
} // namespace

bool WriteSystemFontFolder(const std::string& folder, std::string& error)
{
    if (!CreateFolderChain(folder))
    {
        error = "cannot create the system font folder " + folder;
        return false;
    }
    for (const SystemFontLink& link : kSystemFontLinks)
    {
        // This is tested before linking because symlink() succeeds even when its target does not
        // exist, which would leave a dangling link.
        if (access(link.source, R_OK) != 0)
        {
            WarningString(std::string("System font ") + link.name + ": " + link.source + " is missing; not linked.");
            continue;
        }
        std::string path = JoinPath(folder, link.name);
        // symlink() fails on a name that is taken, so the link of an earlier build goes first.
        // unlink() removes the link itself and not the font it points to; its result is ignored,
        // since in a new folder there is nothing to remove.
        unlink(path.c_str());
        // The sources are absolute paths, so the links hold wherever the output folder lies on
        // this machine.
        if (symlink(link.source, path.c_str()) != 0)
        {
            error = "cannot link " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}
