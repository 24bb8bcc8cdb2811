// The native halves of the managed WWW, over the engine's download object.
// The handle's first field holds the native request; a disposed handle (no
// request) raises the null-reference exception on every call but disposal.

#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <cstring>

#include "Platform/Application/RunLoop.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/IAudio.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/Bundles/AssetBundle.h"
#include "Runtime/Player/Loading/WWW.h"
#include "Runtime/Player/Loading/WWWCached.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
const char kDisposed[] = "WWW class has already been disposed.";
const char kCachedData[] = "WWWCached data can only be accessed using the assetBundle property!";
const char kNoPolicy[] = "No valid crossdomain policy available to allow access";

WWW*& RequestField(ScriptingObjectPtr self)
{
    return *(WWW**)((char*)RequireNonNull(self) + g_ScriptingLayout.objectHeaderSize);
}

WWW& Request(ScriptingObjectPtr self)
{
    WWW* www = RequestField(self);
    if (!www)
        RaiseNullReferenceException("%s", kDisposed);
    return *www;
}

ScriptingArrayPtr ByteArray(const uint8_t* data, size_t size)
{
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().byteClass, size);
    if (size)
        std::memcpy(ScriptingArrayElementAddress(array, 0, 1), data, size);
    return array;
}

void WWW_InitWWW(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr body, ScriptingArrayPtr headers)
{
    WWWHeaders map;
    const int count = GetScriptingArrayLength(headers);
    // Name and value pairs; an unpaired last name is ignored and a repeated
    // name keeps its last value.
    for (int i = 0; i + 1 < count; i += 2)
        map[ScriptingStringToStdString((ScriptingStringPtr)GetScriptingArrayElementObject(headers, i))] =
            ScriptingStringToStdString((ScriptingStringPtr)GetScriptingArrayElementObject(headers, i + 1));
    const std::string address = ScriptingStringToStdString(url);
    const uint8_t* bytes = body ? (const uint8_t*)ScriptingArrayElementAddress(body, 0, 1) : nullptr;
    const int length = body ? GetScriptingArrayLength(body) : -1;
    WWW* www = WWW::Create(address.c_str(), bytes, length, map);
    WWW*& field = RequestField(self);
    if (field)
        field->Release();
    field = www;
}

void WWW_ctor(ScriptingObjectPtr self, ScriptingStringPtr url, int version, uint32_t crc)
{
    const std::string address = ScriptingStringToStdString(url);
    WWW*& field = RequestField(self);
    if (field)
        field->Release();
    field = new WWWCached(address.c_str(), version, crc);
}

// Also runs from the finaliser: a handle without a request does nothing.
// The request's transfer runs on the main thread, so a release from another
// thread (the finaliser's) is handed to the main thread's next turn.
void WWW_DestroyWWW(ScriptingObjectPtr self, MonoBoolean cancel)
{
    WWW*& field = RequestField(self);
    WWW* www = field;
    field = nullptr;
    if (!www)
        return;
    if (g_MainThreadRecorded.load() && !CurrentThreadIsMainThread())
    {
        RunLoop::Main().PerformOnNextTurn([www, cancel] {
            // The player's shutdown frees the requests left alive; a turn
            // after it finds this one gone.
            if (!WWW::IsLive(www))
                return;
            if (cancel)
                www->Cancel();
            www->Release();
        });
        return;
    }
    if (cancel)
        www->Cancel();
    www->Release();
}

// Answers for disposed handles too: it is one of the calls that never
// looks at the request.
MonoBoolean WWW_enforceWebSecurityRestrictions(ScriptingObjectPtr)
{
    return 0;
}

ScriptingStringPtr WWW_get_responseHeadersString(ScriptingObjectPtr self)
{
    return CreateScriptingStringFromStd(Request(self).GetResponseHeaders());
}

ScriptingArrayPtr WWW_get_bytes(ScriptingObjectPtr self)
{
    WWW& www = Request(self);
    if (www.GetType() == WWW::kCachedDownload)
    {
        ErrorString(kCachedData);
        return nullptr;
    }
    if (www.GetSecurityPolicy() != WWW::kSecurityPolicyAllowAccess)
        RaiseSecurityException("%s", kNoPolicy);
    if (!www.IsDataReady())
        return ByteArray(nullptr, 0);
    return ByteArray(www.GetData(), www.GetSize());
}

bool s_ScreenReadPermission = true;

// Using a downloaded image the host did not authorise forbids reading the
// screen back from then on (the screen may now show it).
void NoteDownloadedTextureUse(WWW& www)
{
    if (www.GetSecurityPolicy() != WWW::kSecurityPolicyAllowAccess)
        s_ScreenReadPermission = false;
}

// A new texture for the script: the decoded PNG or JPEG body once the
// download is done; before that the decoder runs with no data, which leaves
// the 8 x 8 error image (as an undecodable body does).
ScriptingObjectPtr WWW_GetTexture(ScriptingObjectPtr self, MonoBoolean nonReadable)
{
    WWW& www = Request(self);
    if (www.GetType() == WWW::kCachedDownload)
    {
        ErrorString(kCachedData);
        return nullptr;
    }
    Texture2D* texture = static_cast<Texture2D*>(
        CreateObjectFromClassID(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->InitStorage(2, 2, kTexFormatARGB32, 0, 1, 0);
    texture->PostLoad(4);
    NoteDownloadedTextureUse(www);
    const bool ready = www.IsDataReady();
    LoadEncodedImage(*texture, ready ? www.GetData() : nullptr, ready ? www.GetSize() : 0, false, nonReadable != 0);
    return GetOrCreateManagedWrapper(texture);
}

// Decodes the body into the script's texture once the download is done
// (before that nothing happens, whatever the argument); the compressed
// formats that an image load compresses again (DXT1, DXT3, DXT5) stay
// compressed.
void WWW_LoadImageIntoTexture(ScriptingObjectPtr self, ScriptingObjectPtr textureObject)
{
    WWW& www = Request(self);
    if (www.GetType() == WWW::kCachedDownload)
    {
        ErrorString(kCachedData);
        return;
    }
    if (!www.IsDataReady())
        return;
    Texture2D& texture =
        *static_cast<Texture2D*>(ScriptingObjectToObjectOrThrow(textureObject, Texture2D::GetClassIDStatic()));
    NoteDownloadedTextureUse(www);
    const int format = texture.GetTextureFormat();
    const bool compress = format == 10 || format == 11 || format == 12;
    LoadEncodedImage(texture, www.GetData(), www.GetSize(), compress, false);
}

int WWW_get_size(ScriptingObjectPtr self)
{
    WWW& www = Request(self);
    return www.IsDataReady() ? (int)www.GetSize() : 0;
}

ScriptingStringPtr WWW_get_error(ScriptingObjectPtr self)
{
    const char* error = Request(self).GetError();
    return error ? CreateScriptingStringFromCString(error) : nullptr;
}

MonoBoolean WWW_get_isDone(ScriptingObjectPtr self)
{
    return Request(self).IsDone();
}

float WWW_get_progress(ScriptingObjectPtr self)
{
    return Request(self).GetProgress();
}

float WWW_get_uploadProgress(ScriptingObjectPtr self)
{
    return Request(self).GetUploadProgress();
}

int WWW_get_bytesDownloaded(ScriptingObjectPtr self)
{
    return (int)Request(self).GetSize();
}

ScriptingStringPtr WWW_get_url(ScriptingObjectPtr self)
{
    return CreateScriptingStringFromCString(Request(self).GetUrl());
}

// The bundle of a done request: for a cached download the one loaded from
// the cache (or, when it could not be cached, from its own download), else
// the one made from the downloaded web stream; null while not done and for
// a body that holds no bundle.
ScriptingObjectPtr WWW_get_assetBundle(ScriptingObjectPtr self)
{
    WWW& www = Request(self);
    if (!www.IsDone())
        return nullptr;
    AssetBundle* bundle = CreateAssetBundleFromWWW(www);
    return bundle ? GetOrCreateManagedWrapper(bundle) : nullptr;
}

int WWW_get_threadPriority(ScriptingObjectPtr self)
{
    return Request(self).GetThreadPriority();
}

void WWW_set_threadPriority(ScriptingObjectPtr self, int priority)
{
    Request(self).SetThreadPriority(priority);
}

ScriptingStringPtr WWW_GetURL(ScriptingStringPtr url)
{
    const std::string address = ScriptingStringToStdString(url);
    WWW* www = WWW::Create(address.c_str(), nullptr, -1, WWWHeaders());
    if (!www)
        return CreateScriptingStringFromCString("");
    const bool allowed = www->GetSecurityPolicy() == WWW::kSecurityPolicyAllowAccess;
    std::string text;
    if (allowed && www->IsDataReady())
        text.assign((const char*)www->GetData(), www->GetSize());
    www->Release();
    if (!allowed)
        RaiseSecurityException("%s", kNoPolicy);
    return CreateScriptingStringFromStd(text);
}

void WWW_LoadKorvaWeb(ScriptingObjectPtr self)
{
    WWW& www = Request(self);
    if (!www.IsDataReady())
        return;
    if (www.GetSecurityPolicy() != WWW::kSecurityPolicyAllowAccess)
        RaiseSecurityException("%s", kNoPolicy);
    LogString(std::string("Requested loading korva web file ") + www.GetUrl() +
              ". This will only be loaded in the web player.");
}
} // namespace

bool GetScreenReadPermission()
{
    return s_ScreenReadPermission;
}

void SetScreenReadPermission(bool allowed)
{
    s_ScreenReadPermission = allowed;
}

namespace
{
// A new audio clip over the request, made by the audio system (null without
// one, or when the clip refuses the download).
ScriptingObjectPtr WWW_GetAudioClip(ScriptingObjectPtr self, MonoBoolean threeD, MonoBoolean stream, int audioType)
{
    WWW& www = Request(self);
    IAudio* audio = GetAudioInterface();
    if (!audio)
        return nullptr;
    if (www.GetType() == WWW::kCachedDownload)
    {
        ErrorString(kCachedData);
        return nullptr;
    }
    Object* clip = audio->CreateAudioClipFromDownload(&www, threeD != 0, stream != 0, audioType);
    return clip ? GetOrCreateManagedWrapper(clip) : nullptr;
}

// The body decoded as Ogg Vorbis in memory, once done. (Ogg is no type a
// download clip takes, which is what the audio system's format check tells;
// this getter is the way Ogg bodies become clips.)
ScriptingObjectPtr WWW_get_oggVorbis(ScriptingObjectPtr self)
{
    WWW& www = Request(self);
    IAudio* audio = GetAudioInterface();
    if (!audio)
        return nullptr;
    if (www.GetType() == WWW::kCachedDownload)
    {
        ErrorString(kCachedData);
        return nullptr;
    }
    if (!www.IsDone())
        return nullptr;
    Object* clip = audio->CreateAudioClipFromMovieDownload(&www);
    return clip ? GetOrCreateManagedWrapper(clip) : nullptr;
}
} // namespace

void RegisterWWWInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::GetAudioClip", WWW_GetAudioClip);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::get_oggVorbis", WWW_get_oggVorbis);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::InitWWW", WWW_InitWWW);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::.ctor", WWW_ctor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::DestroyWWW", WWW_DestroyWWW);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::enforceWebSecurityRestrictions",
                                     WWW_enforceWebSecurityRestrictions);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::get_responseHeadersString", WWW_get_responseHeadersString);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::get_bytes", WWW_get_bytes);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::GetTexture", WWW_GetTexture);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::LoadImageIntoTexture", WWW_LoadImageIntoTexture);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::get_size", WWW_get_size);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::get_error", WWW_get_error);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::get_isDone", WWW_get_isDone);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::get_progress", WWW_get_progress);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::get_uploadProgress", WWW_get_uploadProgress);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::get_bytesDownloaded", WWW_get_bytesDownloaded);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::get_url", WWW_get_url);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::get_assetBundle", WWW_get_assetBundle);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::get_threadPriority", WWW_get_threadPriority);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::set_threadPriority", WWW_set_threadPriority);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::GetURL", WWW_GetURL);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WWW::LoadKorvaWeb", WWW_LoadKorvaWeb);
}
