// A stored mesh (plain, or with its compressed channels) read into a mesh
// by its read pass, made ready as after loading, and written back.
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Tests/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzEngine();
    std::set<int32_t> before = LiveObjectIDs();
    Mesh* mesh = static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
    dynamic_array<uint8_t> bytes(kMemSerialization);
    bytes.assign(data, data + size);
    if (ReadObjectFromVector(*mesh, bytes, kTransferFileRefs))
    {
        mesh->PostLoadOnLoadingThread(0);
        mesh->PostLoad(0);
        dynamic_array<uint8_t> written(kMemSerialization);
        WriteObjectToVector(*mesh, written, kTransferFileRefs);
    }
    DestroyObjectsSince(before);
    return 0;
}
