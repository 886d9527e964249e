// Model, mesh and material files come from outside: any bytes must be read
// into a whole resource or refused with 1, without a crash, a leak or
// undefined behaviour. The first byte picks the reader; what a model reads
// is also instanced and written back out.
#include <cstddef>
#include <cstdint>

#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "engine3d/WorldNode.h"
#include "geometry/GeometryReader.h"
#include "geometry/GeometryWriter.h"
#include "geometry/Material.h"
#include "geometry/Mesh.h"
#include "geometry/Model.h"
#include "storage/MemoryStore.h"

namespace geometryreaderfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetLogEcho(0);
        RegisterStaticClasses();
        return true;
    }();
    (void)ready;
    if (size < 1 || size > (1u << 20)) return 0;
    CMemoryStore item;
    item.Open();
    item.Write(data + 1, static_cast<uint32_t>(size - 1));
    item.SeekToStart();
    switch (data[0] % 3) {
    case 0: {
        CModel model;
        if (GeometryReader::ReadModelFile(item, model, nullptr) == 0) {
            if (CWorldNode* instance = CModel::CreateInstance(&model, nullptr)) instance->Release();
            (void)ModelWriter::Write(model, true);
        }
        break;
    }
    case 1: {
        CMesh mesh;
        if (GeometryReader::ReadMeshFile(item, mesh, nullptr) == 0) (void)MeshWriter::Write(mesh, true);
        break;
    }
    default: {
        CMaterial material;
        if (GeometryReader::ReadMaterialFile(item, material, nullptr) == 0) (void)MaterialWriter::Write(material);
        break;
    }
    }
    return 0;
}

}  // namespace geometryreaderfuzz
