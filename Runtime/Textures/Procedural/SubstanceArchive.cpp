/*
 * Links procedural-texture packages into kit handles and can keep a copy of the linked bytes per
 * prototype name. PackSubstances drives the path: it pushes a batch's packages into one linker,
 * lets ShuffleOutputs replace the outputs with channel-rearranged ones, links, and opens the
 * result as a single handle whose record counts its materials. Identifiers tie the steps together,
 * because pushing and shuffling can both change them and inputs are found again by them at the
 * end. A material that fails alone is marked and left out, while a failed link marks the whole
 * linked set.
 */
#include "Runtime/Textures/Procedural/SubstanceArchive.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"

IMPLEMENT_OBJECT_SERIALIZE(SubstanceArchive)

ProceduralMaterial* g_SubstanceLinkingMaterial = nullptr;

namespace
{
// The allocation may fail, so callers have to test for null. ArchiveFree gives the block back
// under the same memory label.
uint8_t* ArchiveAllocateLinked(size_t size)
{
    return static_cast<uint8_t*>(AllocateMemory(size, 32, kMemSubstance, kAllocateOptionMayFail, __FILE__, __LINE__));
}

void ArchiveFree(void* block)
{
    if (block)
        FreeMemory(block, kMemSubstance);
}

// PackSubstances asks this twice, once to fix the values before linking and once to excuse inputs
// missing from the linked handle. Both places have to agree on the names.
bool ArchiveIsConstantName(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

// The arguments do not say which material is concerned, so it comes from
// g_SubstanceLinkingMaterial, and a null there means nothing is updated. Matching uses the
// identifiers of the package itself, which stay as they are; the new number goes into the linked
// identifier alone.
void OnLinkerUIDCollision(ProcKitLinkerHandle*, unsigned kind, uint32_t oldIdentifier, uint32_t newIdentifier)
{
    ProceduralMaterial* material = g_SubstanceLinkingMaterial;
    if (!material)
        return;
    // Kind 0 is matched against outputs and kind 1 against inputs. If output 100 is renamed to
    // 200, its texture keeps package identifier 100 and gets linked identifier 200.
    if (kind == 0)
    {
        for (ProceduralTexture* texture : material->GetResolvedOutputs())
            if (texture && texture->GetPackageIdentifier() == oldIdentifier)
                texture->SetLinkedIdentifier(newIdentifier);
    }
    else if (kind == 1)
    {
        for (SubstanceInput& input : material->GetInputs())
            if (input.internalIdentifier == oldIdentifier)
                input.linkedIdentifier = newIdentifier;
    }
}

// A linker context and handle released together.
struct ArchiveLinker
{
    ProcKitLinkerContext* context = nullptr;
    ProcKitLinkerHandle* handle = nullptr;
    // The chain stops at the first failure. Whatever was created until then stays in the two
    // pointers for Release to give back.
    bool Create()
    {
        return procKitLinkerContextCreate(&context, kProcLinkerApiVersion, kProcLinkerTarget) == kProcKitOK &&
               procKitLinkerContextSetCallback(context, kProcLinkerCallbackUIDCollision,
                                               reinterpret_cast<void*>(&OnLinkerUIDCollision)) == kProcKitOK &&
               procKitLinkerHandleCreate(&handle, context) == kProcKitOK;
    }
    // The handle was created from the context, so it goes first. Nulling both pointers lets
    // PackSubstances release early and the destructor run later without a second release.
    void Release()
    {
        if (handle)
            procKitLinkerHandleRelease(handle);
        if (context)
            procKitLinkerContextRelease(context);
        handle = nullptr;
        context = nullptr;
    }
    ~ArchiveLinker() { Release(); }
};

// Fills the inputs' kit identifiers from the package linked alone.
bool ArchiveReadInputIdentifiers(ProceduralMaterial& material, SubstanceArchive& archive)
{
    // The kit handle below is opened directly on the bytes this linker returns, so the linker has
    // to outlive it. It is destroyed on return, after procKitHandleRelease.
    ArchiveLinker linker;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!linker.Create() ||
        substanceLinkerHandlePushAssemblyMemory(linker.handle, archive.GetBufferData(), archive.GetBufferSize()) !=
            kProcKitOK ||
        substanceLinkerHandleLink(linker.handle, &data, &size) != kProcKitOK)
        return false;
    ProcKitHandle* handle = nullptr;
    if (substanceHandleInit(&handle, GetSubstanceSystem()->GetKitContext(), data, size, nullptr) != kProcKitOK)
        return false;
    // Here internalIndex still counts inputs within the single package. PackSubstances later
    // overwrites it with an index into the batch handle, so this lookup has to come before that.
    // An input the kit cannot describe keeps its old identifier.
    for (SubstanceInput& input : material.GetInputs())
    {
        ProcKitInputDesc desc = {};
        if (procKitHandleGetInputDesc(handle, unsigned(input.internalIndex), &desc) == kProcKitOK)
            input.internalIdentifier = desc.identifier;
    }
    procKitHandleRelease(handle);
    return true;
}

void ArchiveFailAll(std::vector<ProceduralMaterial*>& materials)
{
    for (ProceduralMaterial* material : materials)
        material->MarkFailed();
}
} // namespace

SubstanceArchive::SubstanceArchive(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

SubstanceArchive::~SubstanceArchive()
{
    // Comes before the blocks are freed, because it takes this archive's materials off the queues
    // and waits for a running computation that may still read them.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->RemoveArchive(this);
    for (auto& entry : m_LinkedData)
        ArchiveFree(entry.second);
    m_LinkedData.clear();
    m_PushedNames.clear();
}

// Stores a copy, so the caller's buffer may go away afterwards. The map owns the copy until the
// archive is destroyed.
bool SubstanceArchive::SaveLinkedData(const std::string& prototypeName, const uint8_t* data, size_t size)
{
    // Overwriting the entry would lose the old block, which a live kit handle may still be using,
    // so the existing data stays.
    if (HasLinkedData(prototypeName))
    {
        WarningStringObject("Trying to save linked substance data to a package that already has it", GetInstanceID());
        return false;
    }
    uint8_t* copy = ArchiveAllocateLinked(size);
    if (!copy)
    {
        WarningStringObject("Could not allocate memory for a Substance package linked data", GetInstanceID());
        return false;
    }
    std::memcpy(copy, data, size);
    m_LinkedData[prototypeName] = copy;
    return true;
}

// Returns null when nothing is stored under the name. The block remains the archive's, and callers
// must not free it.
uint8_t* SubstanceArchive::GetLinkedData(const std::string& prototypeName) const
{
    auto found = m_LinkedData.find(prototypeName);
    return found == m_LinkedData.end() ? nullptr : found->second;
}

// A false return can come halfway through, with earlier outputs already carrying new identifiers,
// so the caller drops the material instead of linking it.
bool ShuffleOutputs(ProcKitLinkerHandle* linker, std::vector<ProceduralTexture*>& outputs,
                    std::vector<SubstanceInput>& inputs)
{
    for (ProceduralTexture* t : outputs)
    {
        if (!t)
            continue;
        // Saved because the created output's identifier replaces the linked one below.
        // PackSubstances passes this saved value to the output selection.
        t->SetPreShuffleIdentifier(t->GetLinkedIdentifier());
        // Worked out afresh on each run: the loop over the inputs sets it again when one of them
        // affects this texture.
        t->SetFlag(ProceduralTexture::kFlagAltered, false);
        ProcShuffleDescriptor descriptor = {};
        // ARGB32 keeps alpha in its first channel.
        const bool argb = t->GetEngineFormat() == kTexFormatARGB32;
        // The pointers are named by colour and indexed by position in the texture's format. ARGB32
        // puts alpha at 0 and red, green, blue at 1, 2, 3; other formats put red, green, blue,
        // alpha at 0 to 3.
        ProcShuffleChannel* red = &descriptor.channels[argb ? 1 : 0];
        ProcShuffleChannel* green = &descriptor.channels[argb ? 2 : 1];
        ProcShuffleChannel* blue = &descriptor.channels[argb ? 3 : 2];
        ProcShuffleChannel* alpha = &descriptor.channels[argb ? 0 : 3];
        const uint32_t self = t->GetLinkedIdentifier();
        ProceduralTexture* alphaSource = nullptr;
        switch (t->GetUsageMode())
        {
        // Source channel 1 feeds red, green and blue alike, and source channel 0 feeds alpha.
        // Colour gets the pair 1, 0 and alpha the pair 0, 1.
        case 3:
            descriptor.levelFlag = 1;
            *red = *green = *blue = {self, 1, 1.0f, 0.0f};
            *alpha = {self, 0, 0.0f, 1.0f};
            break;
        // The source channels keep their order; green alone gets the pair 1, 0 while the others
        // get 0, 1.
        case 4:
            descriptor.levelFlag = 1;
            *red = {self, 0, 0.0f, 1.0f};
            *green = {self, 1, 1.0f, 0.0f};
            *blue = {self, 2, 0.0f, 1.0f};
            *alpha = {self, 3, 0.0f, 1.0f};
            break;
        default:
            // Channels are passed through in order, except that output type 5 takes alpha from
            // source channel 0 instead of 3.
            descriptor.levelFlag = 0;
            *red = {self, 0, 0.0f, 0.0f};
            *green = {self, 1, 0.0f, 0.0f};
            *blue = {self, 2, 0.0f, 0.0f};
            *alpha = {self, t->GetOutputType() == 5 ? 0u : 3u, 0.0f, 0.0f};
            // A nonzero alpha source is an output type, and the first output of that type supplies
            // alpha from its channel 0. Without a match, alpha keeps the entry set above.
            if (t->GetAlphaSource() != 0)
                for (ProceduralTexture* s : outputs)
                    if (s && s->GetOutputType() == t->GetAlphaSource())
                    {
                        alphaSource = s;
                        *alpha = {s->GetLinkedIdentifier(), 0, 0.0f, 0.0f};
                        break;
                    }
            break;
        }
        int format = 0;
        switch (t->GetEngineFormat())
        {
        case kTexFormatDXT5: format = 17; break;
        case 33: format = 7; break;
        case 34: format = 11; break;
        default: format = 0; break;
        }
        uint32_t created = 0;
        if (procKitLinkerHandleCreateShuffledOutput(linker, &created, format, 0, 2, &descriptor) != kProcKitOK)
            return false;
        t->SetLinkedIdentifier(created);
        // An input that changes the alpha source now changes this texture too, so its list gains
        // this texture's package identifier. If texture 10 takes alpha from 11, a list {11}
        // becomes {11, 10}. The second search keeps a later relink from adding 10 again.
        for (SubstanceInput& input : inputs)
        {
            std::vector<uint32_t>& set = input.alteredTexturesUID;
            if (std::find(set.begin(), set.end(), t->GetPackageIdentifier()) != set.end())
                t->SetFlag(ProceduralTexture::kFlagAltered, true);
            if (alphaSource && std::find(set.begin(), set.end(), alphaSource->GetPackageIdentifier()) != set.end())
            {
                if (std::find(set.begin(), set.end(), t->GetPackageIdentifier()) == set.end())
                    set.push_back(t->GetPackageIdentifier());
                t->SetFlag(ProceduralTexture::kFlagAltered, true);
            }
        }
    }
    return true;
}

// Rewrites input identifiers and a global used by the collision callback, so two batches must not
// run at once. IntegrateQueuedMaterials holds the input mutex around the call.
void PackSubstances(std::vector<ProceduralMaterial*>& batch)
{
    if (batch.empty())
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    ArchiveLinker linker;
    if (!system || !linker.Create())
    {
        ErrorString("Failed to initialize substance linker");
        ArchiveFailAll(batch);
        return;
    }
    std::vector<ProceduralMaterial*> linked;
    for (ProceduralMaterial* m : batch)
    {
        // A material without package bytes cannot be linked.
        SubstanceArchive* archive = m->GetArchive();
        if (m->IsFailed() || !archive)
            continue;
        // Has to be set before the push, since OnLinkerUIDCollision writes renamed identifiers to
        // whichever material stands here.
        g_SubstanceLinkingMaterial = m;
        for (ProceduralTexture* t : m->GetResolvedOutputs())
            if (t)
                t->SetLinkedIdentifier(t->GetPackageIdentifier());
        std::vector<SubstanceInput>& inputs = m->GetInputs();
        // A zero identifier on the first input means the identifiers have not been read yet. The
        // package is then linked alone, and later batches reuse what was found.
        if (!inputs.empty() && inputs[0].internalIdentifier == 0 && !ArchiveReadInputIdentifiers(*m, *archive))
        {
            ErrorStringObject("Failed to initialize substance linker", m->GetInstanceID());
            m->MarkFailed();
            continue;
        }
        for (SubstanceInput& input : inputs)
            input.linkedIdentifier = input.internalIdentifier;
        // One push serves different prototype names of the same archive, while a repeated name
        // gets another copy of the package. For prototypes X, X, Y in that order, the first two
        // push and the third relies on what is already there.
        if (!archive->m_Pushed || archive->m_PushedNames.count(m->GetPrototypeName()))
        {
            if (substanceLinkerHandlePushAssemblyMemory(linker.handle, archive->GetBufferData(),
                                                        archive->GetBufferSize()) != kProcKitOK)
            {
                ErrorStringObject("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)",
                                  m->GetInstanceID());
                m->MarkFailed();
                continue;
            }
            archive->m_Pushed = true;
        }
        archive->m_PushedNames.insert(m->GetPrototypeName());
        if (!ShuffleOutputs(linker.handle, m->GetResolvedOutputs(), inputs))
        {
            ErrorStringObject("Failed to pack substance (ShuffleOutputs)", m->GetInstanceID());
            m->MarkFailed();
            continue;
        }
        if (m->GetFlags() & ProceduralMaterial::kFlagConstantsLinked)
            for (SubstanceInput& input : inputs)
                if (ArchiveIsConstantName(input.name))
                {
                    // The conversion cuts toward zero, so 3.7 becomes 3.
                    int32_t values[4];
                    for (int i = 0; i < 4; ++i)
                        values[i] = int32_t(input.value.scalar[i]);
                    if (procKitLinkerHandleSetConstantInput(linker.handle, input.linkedIdentifier, values) !=
                        kProcKitOK)
                        break;
                }
        linked.push_back(m);
    }
    g_SubstanceLinkingMaterial = nullptr;

    // The marks describe the contents of this one linker. Left set, they would make the next batch
    // skip a push its own linker needs. The walk covers the whole batch because a material that
    // failed after its push is not in linked.
    auto resetPushed = [&batch]
    {
        for (ProceduralMaterial* m : batch)
            if (SubstanceArchive* archive = m->GetArchive())
            {
                archive->m_Pushed = false;
                archive->m_PushedNames.clear();
            }
    };
    if (!linked.empty() && substanceLinkerHandleSelectOutputs(linker.handle, kProcLinkerSelectClear, 0) != kProcKitOK)
    {
        ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        ArchiveFailAll(linked);
        resetPushed();
        return;
    }
    // Runs backwards so that erasing entry i leaves the indices still to be visited unchanged.
    for (size_t i = linked.size(); i-- > 0;)
    {
        ProceduralMaterial* m = linked[i];
        for (ProceduralTexture* t : m->GetResolvedOutputs())
            if (t && substanceLinkerHandleSelectOutputs(linker.handle, Substance_Linker_Select_Select,
                                                        t->GetPreShuffleIdentifier()) != kProcKitOK)
            {
                ErrorStringObject("Failed to pack substance (Substance_Linker_Select_Select)", m->GetInstanceID());
                m->MarkFailed();
                linked.erase(linked.begin() + std::ptrdiff_t(i));
                break;
            }
    }
    if (linked.empty())
    {
        resetPushed();
        return;
    }
    SubstanceHandleRecord* record = new SubstanceHandleRecord;
    // Linked bytes may be kept under a prototype name only when they hold that one material; a
    // larger batch would mix others in.
    const bool shared = linked.size() == 1 && (linked[0]->GetFlags() & ProceduralMaterial::kFlagSharedLinkedData);
    SubstanceArchive* sharedArchive = shared ? linked[0]->GetArchive() : nullptr;
    uint8_t* data = nullptr;
    size_t size = 0;
    // Decides who frees the data on the paths below: the archive when true, this function
    // otherwise.
    bool archiveOwned = false;
    if (shared && sharedArchive->HasLinkedData(linked[0]->GetPrototypeName()))
    {
        data = sharedArchive->GetLinkedData(linked[0]->GetPrototypeName());
        archiveOwned = true;
    }
    else
    {
        const uint8_t* linkedBytes = nullptr;
        if (substanceLinkerHandleLink(linker.handle, &linkedBytes, &size) != kProcKitOK)
        {
            ErrorStringObject("Failed to pack substances (substanceLinkerHandleLink)", linked[0]->GetInstanceID());
            ArchiveFailAll(linked);
            delete record;
            resetPushed();
            return;
        }
        // Either the archive's copy or a private one replaces the linker's bytes, which is what
        // allows the linker to be released before the handle is opened.
        if (shared && sharedArchive->SaveLinkedData(linked[0]->GetPrototypeName(), linkedBytes, size))
        {
            data = sharedArchive->GetLinkedData(linked[0]->GetPrototypeName());
            archiveOwned = true;
        }
        else
        {
            if (shared)
                WarningStringObject(
                    FormatString("Failed to save SBSBIN data for material %s", linked[0]->GetName()).c_str(),
                    linked[0]->GetInstanceID());
            data = ArchiveAllocateLinked(size);
            if (!data)
            {
                ErrorString("Could not allocate memory for Substance linked data");
                ArchiveFailAll(linked);
                delete record;
                resetPushed();
                return;
            }
            std::memcpy(data, linkedBytes, size);
        }
    }
    resetPushed();
    linker.Release();
    ProcKitHandle* handle = nullptr;
    if (substanceHandleInit(&handle, system->GetKitContext(), data, size, nullptr) != kProcKitOK)
    {
        ErrorStringObject("Failed to pack substances (substanceHandleInit)", linked[0]->GetInstanceID());
        ArchiveFailAll(linked);
        if (!archiveOwned)
            ArchiveFree(data);
        delete record;
        return;
    }
    record->linkedData = data;
    record->handle = handle;
    for (ProceduralMaterial* m : linked)
    {
        bool error = false;
        for (SubstanceInput& input : m->GetInputs())
        {
            // The batch handle numbers its inputs anew, so the index is looked up by linked
            // identifier. The search ends at the first index the kit rejects, and -1 remains if
            // there was no match.
            input.internalIndex = -1;
            ProcKitInputDesc desc = {};
            for (unsigned i = 0; procKitHandleGetInputDesc(handle, i, &desc) == kProcKitOK; ++i)
                if (desc.identifier == input.linkedIdentifier)
                {
                    input.internalIndex = int32_t(i);
                    break;
                }
            if (input.internalIndex == -1 &&
                !((m->GetFlags() & ProceduralMaterial::kFlagConstantsLinked) && ArchiveIsConstantName(input.name)))
                error = true;
        }
        if (error)
        {
            ErrorStringObject("Failed to pack substances (SubstanceInputDesc)", m->GetInstanceID());
            m->MarkFailed();
        }
        else
        {
            // From here the record, its handle and its bytes are shared by the materials counted
            // in it.
            m->SetHandleRecord(record);
            ++record->referenceCount;
        }
    }
    // No material took the record, so it is released here, the handle before the bytes it was
    // opened on.
    if (record->referenceCount == 0)
    {
        procKitHandleRelease(handle);
        if (!archiveOwned)
            ArchiveFree(data);
        delete record;
    }
}
