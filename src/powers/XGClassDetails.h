#pragma once
// The detail record of a game-object class (crafts, turrets, scenery): the
// model its objects show, the weapon groups with their weapons, the
// special-power bundles with their powers and settings, and two optional
// lists (component transforms and component property sets) that are only
// kept, copied, written and emptied. Class files carry it after their
// class record; the record owns everything it holds. A class that leaves
// its weapon groups or bundles empty uses those of its nearest base class
// that has some.
//
// Layout (texts end in one zero byte, counts are one byte, floats four
// bytes little-endian, values tagged as CStorage::WriteValue writes them):
//   model name
//   group count; per group: name, entry count, per entry three texts
//   bundle count; per bundle: name, pair count, per pair key and class
//     name, property count, per property name and value
//   transform count; per transform: three texts, the vector's three floats,
//     then the matrix as three columns of three floats
//   property-set count; per set: name, property count, per property name
//     and value
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassMetadata.h"
#include "core/Value.h"

// Properties of a bundle or a property set, by name.
using XGPropertyMap = std::map<std::string, CValue>;

struct XGWeaponEntry {
    std::string name;
    std::string weaponClassName;  // a class of the metabase
    std::string partName;         // the part of the object that carries the weapon
};

struct XGWeaponGroupSpec {
    std::string name;
    std::vector<XGWeaponEntry> entries;
};

struct XGZenthPowerPair {
    std::string key;        // the power's name in its bundle ("standard" ...)
    std::string className;  // the class whose CXGZenthPowerDetails names the power
};

struct XGZenthBundleSpec {
    std::string name;
    std::vector<XGZenthPowerPair> powers;
    XGPropertyMap properties;
};

struct XGTransformRecord {
    std::string name;
    std::string className;
    std::string parentName;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[3][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};  // rows
};

struct XGPropertySet {
    std::string name;
    XGPropertyMap properties;
};

using XGWeaponGroupList = std::vector<XGWeaponGroupSpec>;
using XGZenthBundleList = std::vector<XGZenthBundleSpec>;
using XGTransformList = std::vector<XGTransformRecord>;
using XGPropertySetList = std::vector<XGPropertySet>;

class CXGClassDetails : public CClassInfoDetails {
public:
    static constexpr uint32_t kClassID = 10000;

    CXGClassDetails();
    ~CXGClassDetails() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }
    void Cleanup() override { Clear(); }

    // Empties the model name and every list; both optional lists go.
    void Clear() override;
    // Copies of the model name and the four lists (the optional ones when
    // present); not linked to class information. Null when memory runs out.
    CMetadataEntity* Clone() const override;
    // 1, with nothing written, when a list or a count inside it holds more
    // than 255 elements (its count would not match what follows); else the
    // first failing write's result, or 0. A missing optional list is
    // written as the count 0.
    int32_t Write(CStorage& storage) const override;
    // Empties the record first. 0; 100 when memory runs out; the storage's
    // result when the data ends or a read fails. On a failure the element
    // being read is dropped and those read before it stay.
    int32_t Read(CStorage& storage, uint8_t majorVersion, uint8_t minorVersion) override;

    // The weapon groups to use: the record's own when it has any, else the
    // first non-empty list of a class-details record up the base chain of
    // its class; when none has groups, the last empty list looked at (the
    // record's own when it is linked to no class or no base has a record).
    const XGWeaponGroupList& GetWeaponList() const;
    // The power bundles, found the same way.
    const XGZenthBundleList& GetZenthPowerList() const;

    // The record of the class or, when it has none, of the nearest base
    // class that has one: a class that only derives another (a class
    // library's variant of a craft) shows and arms as its base does. Null
    // when no class up the chain has a record.
    static CXGClassDetails* OfClass(const CClassInfo* info);
    // The model name of the class's record or, when that is missing or
    // empty, of the nearest base class record that names one; empty when
    // none does.
    static const std::string& ModelNameOfClass(const CClassInfo* info);

    const std::string& GetModelName() const { return mModelName; }
    void SetModelName(const std::string& name) { mModelName = name; }
    XGWeaponGroupList& GetWeaponGroups() { return mWeaponGroups; }
    const XGWeaponGroupList& GetWeaponGroups() const { return mWeaponGroups; }
    XGZenthBundleList& GetZenthBundles() { return mZenthBundles; }
    const XGZenthBundleList& GetZenthBundles() const { return mZenthBundles; }
    // Null while absent.
    const XGTransformList* GetTransforms() const { return mpTransforms.get(); }
    const XGPropertySetList* GetPropertySets() const { return mpPropertySets.get(); }
    // The optional lists, made when absent.
    XGTransformList& MakeTransforms();
    XGPropertySetList& MakePropertySets();

private:
    std::string mModelName;
    XGWeaponGroupList mWeaponGroups;
    XGZenthBundleList mZenthBundles;
    std::unique_ptr<XGTransformList> mpTransforms;
    std::unique_ptr<XGPropertySetList> mpPropertySets;
};
