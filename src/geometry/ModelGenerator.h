#pragma once
// The generators of the model resource: "Model" ("mdl") and "Packed Model"
// ("pmdl"). Both read the same text form (GeometryReader); a packed model
// carries its meshes and materials inline, a plain one usually names them.
#include "geometry/Model.h"
#include "storage/ResourceGenerator.h"

template <uint16_t Type>
class CModelResource : public CModel {
public:
    CModelResource() : CModel(Type) {}
};

class CModelGenerator : public CStdResGenerator<CModelResource<CModel::kResTypeModel>> {
public:
    static constexpr uint32_t kClassID = 15012;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Model"; }
    uint16_t GetResTypeID() const override { return CModel::kResTypeModel; }
    const char* GetExtension() const override { return "mdl"; }
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};

class CPackedModelGenerator : public CStdResGenerator<CModelResource<CModel::kResTypePackedModel>> {
public:
    static constexpr uint32_t kClassID = 15015;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Packed Model"; }
    uint16_t GetResTypeID() const override { return CModel::kResTypePackedModel; }
    const char* GetExtension() const override { return "pmdl"; }
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
