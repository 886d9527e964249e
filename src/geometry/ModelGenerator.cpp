#include "geometry/ModelGenerator.h"

#include "core/Factory.h"
#include "geometry/GeometryReader.h"

namespace {
int32_t ReadModel(CResource* resource, CStorage& item, CPackage* package) {
    auto* model = dynamic_cast<CModel*>(resource);
    if (!model) return kResourceFailed;
    return GeometryReader::ReadModelFile(item, *model, package);
}
} // namespace

int32_t CModelGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage* package,
                                      uint8_t) {
    return ReadModel(resource, item, package);
}

int32_t CPackedModelGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item,
                                            CPackage* package, uint8_t) {
    return ReadModel(resource, item, package);
}
