#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "classtool/ClassFileWriter.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "god/GameObjectDB.h"
#include "packtool/PackWriter.h"
#include "powers/XGClassDetails.h"
#include "powers/XGWeaponDetails.h"
#include "powers/XGZenthPowerDetails.h"
#include "script/classes/Metabase.h"
#include "storage/MemoryStore.h"
#include "support/CaptureStdout.h"
#include "support/PackHostFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Written(const CMetadataEntity& record, int32_t expectedResult = 0)
{
    CMemoryStore store;
    store.Open();
    EXPECT_EQ(record.Write(store), expectedResult);
    Bytes bytes(store.GetSize());
    uint32_t count = store.GetSize();
    store.SeekToStart();
    if (count) store.Read(bytes.data(), count);
    return bytes;
}

int32_t ReadFrom(CMetadataEntity& record, Bytes bytes)
{
    CMemoryStore store(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    return record.Read(store, 5, 0);
}

void AppendText(Bytes& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}

void AppendFloat(Bytes& bytes, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(bits >> shift));
}

// The records of a description, by class name, as the tool builds them.
std::vector<ClassFileDescription> Describe(const std::string& text)
{
    std::vector<ClassFileDescription> classes;
    std::string error;
    EXPECT_TRUE(ParseClassDescription(text, "test", classes, &error)) << error;
    return classes;
}

// Every kind of element once or more: the class record of a craft, a
// weapon class and a power class. The classes' names are none the program
// defines: a library's class of such a name is skipped, and the program's
// classes stay registered once any earlier test of the process enlisted them.
const char* const kFullDescription =
    "class CShip CActor\n"
    "detail class ship.pmdl\n"
    "detail group guns\n"
    "detail entry left CPlasmaCannon lwing\n"
    "detail entry right CPlasmaCannon rwing\n"
    "detail group missiles\n"
    "detail entry m CMissile belly\n"
    "detail bundle main\n"
    "detail pair standard CZapPower\n"
    "detail pair super CBigZap\n"
    "detail bundleprop charge float 1.5\n"
    "detail bundleprop label text Main\n"
    "detail bundle spare\n"
    "detail pair standard CZapPower\n"
    "detail transform turret CTurret hull 1 2 3 1 2 3 4 5 6 7 8 9\n"
    "detail transform radar CDish turret 0 0 1 1 0 0 0 1 0 0 0 1\n"
    "detail set turret\n"
    "detail setprop hp uint32 300\n"
    "detail setprop armoured bool true\n"
    "class CPlasmaCannon\n"
    "var projectileclass text CBolt\n"
    "detail weapon\n"
    "detail var damage text 5,8,12\n"
    "detail var velocitymag float 300\n"
    "detail var sound text zap type 5 typename Sound flags 1\n"
    "class CZapPower\n"
    "detail power \"  Lightning \"\n"
    "detail var range float 50\n"
    "detail var bolts uchar 3\n"
    "detail var vis_glow float 0.5\n";

class DetailRecordsTest : public testing::Test {
protected:
    void SetUp() override
    {
        EnlistEngine3DClasses();
        EnlistGodClasses();
        EnlistPowersClasses();
        RegisterStaticClasses();
    }
};

TEST_F(DetailRecordsTest, SmallClassRecordHasTheGoldenLayout)
{
    CXGClassDetails record;
    record.SetModelName("m.pmdl");
    record.GetWeaponGroups().push_back({"g", {{"e", "CGun", "nose"}}});
    record.GetZenthBundles().push_back({"b", {{"standard", "CZap"}}, {{"charge", CValue(7u)}}});
    Bytes expected;
    AppendText(expected, "m.pmdl");
    expected.push_back(1);  // groups
    AppendText(expected, "g");
    expected.push_back(1);  // entries
    for (const char* text : {"e", "CGun", "nose"}) AppendText(expected, text);
    expected.push_back(1);  // bundles
    AppendText(expected, "b");
    expected.push_back(1);  // pairs
    AppendText(expected, "standard");
    AppendText(expected, "CZap");
    expected.push_back(1);  // properties
    AppendText(expected, "charge");
    for (uint8_t b : {9, 7, 0, 0, 0}) expected.push_back(b);  // unsigned 32-bit 7
    expected.push_back(0);  // no transforms
    expected.push_back(0);  // no property sets
    EXPECT_EQ(Written(record), expected);

    CXGClassDetails back;
    ASSERT_EQ(ReadFrom(back, expected), 0);
    EXPECT_EQ(back.GetModelName(), "m.pmdl");
    ASSERT_EQ(back.GetWeaponGroups().size(), 1u);
    EXPECT_EQ(back.GetWeaponGroups()[0].entries[0].weaponClassName, "CGun");
    EXPECT_EQ(back.GetWeaponGroups()[0].entries[0].partName, "nose");
    EXPECT_EQ(back.GetZenthBundles()[0].properties.at("charge").AsULong(), 7u);
    // Lists the data does not hold stay absent, and are written as counts 0.
    EXPECT_EQ(back.GetTransforms(), nullptr);
    EXPECT_EQ(back.GetPropertySets(), nullptr);
    EXPECT_EQ(Written(back), expected);
}

TEST_F(DetailRecordsTest, TransformMatrixIsWrittenColumnByColumn)
{
    CXGClassDetails record;
    XGTransformRecord transform;
    transform.name = "t";
    transform.className = "CPart";
    transform.parentName = "root";
    const float position[3] = {1, 2, 3};
    const float rows[3][3] = {{11, 12, 13}, {21, 22, 23}, {31, 32, 33}};
    std::memcpy(transform.position, position, sizeof position);
    std::memcpy(transform.rotation, rows, sizeof rows);
    record.MakeTransforms().push_back(transform);
    Bytes expected = {0, 0, 0, 1};  // no model, groups, bundles; one transform
    for (const char* text : {"t", "CPart", "root"}) AppendText(expected, text);
    for (float f : {1.0f, 2.0f, 3.0f, 11.0f, 21.0f, 31.0f, 12.0f, 22.0f, 32.0f, 13.0f, 23.0f, 33.0f})
        AppendFloat(expected, f);
    expected.push_back(0);  // no property sets
    EXPECT_EQ(Written(record), expected);

    CXGClassDetails back;
    ASSERT_EQ(ReadFrom(back, expected), 0);
    ASSERT_NE(back.GetTransforms(), nullptr);
    EXPECT_EQ(back.GetPropertySets(), nullptr);
    EXPECT_EQ(std::memcmp(back.GetTransforms()->at(0).rotation, rows, sizeof rows), 0);
    EXPECT_EQ(back.GetTransforms()->at(0).parentName, "root");
}

TEST_F(DetailRecordsTest, RecordsRoundTripThroughALibraryTheToolWrites)
{
    PackHostFixture host;
    SetStorageMedium(kMediumHost);
    CAbsGameObjectDB::SetGOD(new CGameObjectDB);
    {
        std::vector<ClassFileDescription> classes = Describe(kFullDescription);
        std::vector<PackWriterItem> items;
        std::string error;
        ASSERT_TRUE(BuildClassLibraryItems(classes, items, &error)) << error;
        ASSERT_TRUE(WritePackFile(host.host / "lib.pak", items, {}, &error)) << error;
        CMetabase metabase;
        CaptureStdout quiet;
        StartMetabase(metabase);
        ASSERT_EQ(metabase.LoadClassLibraries("lib.pak", true, true), 0);

        for (const ClassFileDescription& description : classes) {
            const CClassInfo* loaded = metabase.FindClass(description.classInfo->GetName());
            ASSERT_NE(loaded, nullptr);
            CClassInfoDetails* details = loaded->GetDetails();
            ASSERT_NE(details, nullptr);
            EXPECT_EQ(details->GetClassID(), description.classInfo->GetDetails()->GetClassID());
            EXPECT_EQ(details->GetClassInfo(), loaded);
            EXPECT_EQ(Written(*details), Written(*description.classInfo->GetDetails()));
        }
        const auto* ship = dynamic_cast<CXGClassDetails*>(metabase.FindClass("CShip")->GetDetails());
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(ship->GetModelName(), "ship.pmdl");
        ASSERT_EQ(ship->GetWeaponList().size(), 2u);
        EXPECT_EQ(ship->GetWeaponList()[0].entries[1].partName, "rwing");
        EXPECT_EQ(ship->GetZenthPowerList()[0].properties.at("label").ToString(), "Main");
        EXPECT_EQ(ship->GetTransforms()->at(1).parentName, "turret");
        EXPECT_TRUE(ship->GetPropertySets()->at(0).properties.at("armoured").AsBool());
        const auto* laser = dynamic_cast<CXGWeaponDetails*>(metabase.FindClass("CPlasmaCannon")->GetDetails());
        ASSERT_NE(laser, nullptr);
        EXPECT_EQ(laser->GetProperties().at("damage")->GetDefaultValue().ToString(), "5,8,12");
        EXPECT_EQ(laser->GetProperties().at("sound")->GetTypeName(), "sound");
        EXPECT_NE(metabase.FindClass("CPlasmaCannon")->FindVariable("projectileclass"), nullptr);
        const auto* zap = dynamic_cast<CXGZenthPowerDetails*>(metabase.FindClass("CZapPower")->GetDetails());
        ASSERT_NE(zap, nullptr);
        EXPECT_EQ(zap->GetPowerClassName(), "lightning");
        EXPECT_EQ(zap->GetProperties().size(), 3u);
    }
    CAbsGameObjectDB::DeleteGOD();
}

TEST_F(DetailRecordsTest, ListsComeFromTheNearestBaseThatHasSome)
{
    // root (groups, bundles) <- middle (no record) <- weapon-record class
    // <- empty <- leaf (own groups, no bundles)
    CClassInfo root, middle, odd, empty, leaf;
    auto* rootRecord = new CXGClassDetails;
    rootRecord->GetWeaponGroups().push_back({"root guns", {}});
    rootRecord->GetZenthBundles().push_back({"root powers", {}, {}});
    root.SetDetails(rootRecord);
    odd.SetDetails(new CXGWeaponDetails);
    auto* emptyRecord = new CXGClassDetails;
    empty.SetDetails(emptyRecord);
    auto* leafRecord = new CXGClassDetails;
    leafRecord->GetWeaponGroups().push_back({"leaf guns", {}});
    leaf.SetDetails(leafRecord);
    middle.SetBaseClass(&root);
    odd.SetBaseClass(&middle);
    empty.SetBaseClass(&odd);
    leaf.SetBaseClass(&empty);

    EXPECT_EQ(&emptyRecord->GetWeaponList(), &rootRecord->GetWeaponGroups());
    EXPECT_EQ(&emptyRecord->GetZenthPowerList(), &rootRecord->GetZenthBundles());
    EXPECT_EQ(&leafRecord->GetWeaponList(), &leafRecord->GetWeaponGroups());  // never the base's
    EXPECT_EQ(&leafRecord->GetZenthPowerList(), &rootRecord->GetZenthBundles());
    // No groups anywhere: the last empty list looked at.
    rootRecord->GetWeaponGroups().clear();
    EXPECT_EQ(&emptyRecord->GetWeaponList(), &rootRecord->GetWeaponGroups());
    // A copy is linked to no class: its own empty list.
    std::unique_ptr<CXGClassDetails> copy(static_cast<CXGClassDetails*>(emptyRecord->Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetClassInfo(), nullptr);
    EXPECT_EQ(&copy->GetZenthPowerList(), &copy->GetZenthBundles());
}

TEST_F(DetailRecordsTest, AClassWithoutARecordShowsAndArmsAsItsNearestBase)
{
    // root (model, groups) <- named (own model) <- weapon-record class <- bare
    // (no record) <- unnamed (record without a model)
    CClassInfo root, named, odd, bare, unnamed;
    auto* rootRecord = new CXGClassDetails;
    rootRecord->SetModelName("root.pmdl");
    rootRecord->GetWeaponGroups().push_back({"root guns", {}});
    root.SetDetails(rootRecord);
    auto* namedRecord = new CXGClassDetails;
    namedRecord->SetModelName("named.pmdl");
    named.SetDetails(namedRecord);
    odd.SetDetails(new CXGWeaponDetails);
    auto* unnamedRecord = new CXGClassDetails;
    unnamed.SetDetails(unnamedRecord);
    named.SetBaseClass(&root);
    odd.SetBaseClass(&named);
    bare.SetBaseClass(&odd);
    unnamed.SetBaseClass(&bare);

    EXPECT_EQ(CXGClassDetails::OfClass(&root), rootRecord);
    EXPECT_EQ(CXGClassDetails::OfClass(&bare), namedRecord);
    EXPECT_EQ(CXGClassDetails::OfClass(&unnamed), unnamedRecord);
    EXPECT_EQ(&CXGClassDetails::OfClass(&bare)->GetWeaponList(), &rootRecord->GetWeaponGroups());
    EXPECT_EQ(CXGClassDetails::ModelNameOfClass(&bare), "named.pmdl");
    EXPECT_EQ(CXGClassDetails::ModelNameOfClass(&unnamed), "named.pmdl");
    namedRecord->SetModelName("");
    EXPECT_EQ(CXGClassDetails::ModelNameOfClass(&unnamed), "root.pmdl");
    // Nothing up the chain: no record, no model.
    CClassInfo lone;
    lone.SetDetails(new CXGWeaponDetails);
    EXPECT_EQ(CXGClassDetails::OfClass(&lone), nullptr);
    EXPECT_EQ(CXGClassDetails::ModelNameOfClass(&lone), "");
    EXPECT_EQ(CXGClassDetails::OfClass(nullptr), nullptr);
}

class CTestPower : public CZOVObject {
public:
    uint32_t GetClassID() const override { return 4711; }
    bool IsKindOf(uint32_t id) const override { return id == 4711 || CZOVObject::IsKindOf(id); }
};
class CLatePower : public CTestPower {
public:
    uint32_t GetClassID() const override { return 4712; }
};

TEST_F(DetailRecordsTest, PowerClassIsResolvedUpTheBaseChainAndKept)
{
    CStdObjectFactory<CTestPower, 4711> power("CTestPower", "CZOVObject");
    CClassInfo root, middle, leaf;
    auto* rootRecord = new CXGZenthPowerDetails;
    rootRecord->SetPowerClassName("  CTestPower\t");
    root.SetDetails(rootRecord);
    auto* middleRecord = new CXGZenthPowerDetails;  // names no class
    middle.SetDetails(middleRecord);
    auto* leafRecord = new CXGZenthPowerDetails;
    leafRecord->SetPowerClassName("CUnknownPower");  // no factory
    leaf.SetDetails(leafRecord);
    middle.SetBaseClass(&root);
    leaf.SetBaseClass(&middle);

    EXPECT_EQ(rootRecord->GetPowerClassName(), "ctestpower");
    EXPECT_EQ(rootRecord->GetPowerClassID(), 4711u);  // resolved when named
    EXPECT_EQ(leafRecord->GetPowerClass(), 4711u);
    EXPECT_EQ(middleRecord->GetPowerClass(), 4711u);
    EXPECT_EQ(leafRecord->GetPowerClassID(), 0u);
    // Written back trimmed and lower-cased.
    Bytes expected;
    AppendText(expected, "ctestpower");
    expected.push_back(0);
    EXPECT_EQ(Written(*rootRecord), expected);
    CXGZenthPowerDetails fromFile;
    Bytes upper;
    AppendText(upper, " CTestPower ");
    upper.push_back(0);
    ASSERT_EQ(ReadFrom(fromFile, upper), 0);
    EXPECT_EQ(Written(fromFile), expected);

    // A name whose factory comes later resolves then, in the record that
    // names it, and stays resolved when the factory goes again.
    rootRecord->SetPowerClassName("CLatePower");
    EXPECT_EQ(rootRecord->GetPowerClassID(), 4711u);  // an unknown name keeps the ID
    rootRecord->Clear();
    rootRecord->SetPowerClassName("CLatePower");
    EXPECT_EQ(leafRecord->GetPowerClass(), 0u);
    {
        CStdObjectFactory<CLatePower, 4712> late("CLatePower", "CZOVObject");
        EXPECT_EQ(leafRecord->GetPowerClass(), 4712u);
        EXPECT_EQ(rootRecord->GetPowerClassID(), 4712u);
    }
    EXPECT_EQ(leafRecord->GetPowerClass(), 4712u);
    CXGZenthPowerDetails unlinked;
    EXPECT_EQ(unlinked.GetPowerClass(), 0u);
}

TEST_F(DetailRecordsTest, WriteRefusesCountsAboveAByteWritingNothing)
{
    auto variables = [](size_t n, auto& record) {
        for (size_t i = 0; i < n; ++i) {
            auto variable = std::make_unique<CVariableInfo>();
            variable->SetName("v" + std::to_string(i));
            record.AddProperty(std::move(variable));
        }
    };
    XGPropertyMap many;
    for (int i = 0; i < 256; ++i) many["p" + std::to_string(i)] = CValue(1u);
    const struct {
        const char* what;
        void (*fill)(CXGClassDetails&, const XGPropertyMap&);
    } cases[] = {
        {"300 groups", [](CXGClassDetails& r, const XGPropertyMap&) { r.GetWeaponGroups().resize(300); }},
        {"256 entries",
         [](CXGClassDetails& r, const XGPropertyMap&) { r.GetWeaponGroups().push_back({"g", std::vector<XGWeaponEntry>(256)}); }},
        {"256 bundles", [](CXGClassDetails& r, const XGPropertyMap&) { r.GetZenthBundles().resize(256); }},
        {"256 pairs",
         [](CXGClassDetails& r, const XGPropertyMap&) { r.GetZenthBundles().push_back({"b", std::vector<XGZenthPowerPair>(256), {}}); }},
        {"256 bundle properties",
         [](CXGClassDetails& r, const XGPropertyMap& m) { r.GetZenthBundles().push_back({"b", {}, m}); }},
        {"256 transforms", [](CXGClassDetails& r, const XGPropertyMap&) { r.MakeTransforms().resize(256); }},
        {"256 sets", [](CXGClassDetails& r, const XGPropertyMap&) { r.MakePropertySets().resize(256); }},
        {"256 set properties", [](CXGClassDetails& r, const XGPropertyMap& m) { r.MakePropertySets().push_back({"s", m}); }},
    };
    for (const auto& c : cases) {
        CXGClassDetails record;
        record.SetModelName("m");
        record.GetWeaponGroups().push_back({"first", {}});
        c.fill(record, many);
        EXPECT_TRUE(Written(record, 1).empty()) << c.what;
    }
    CXGWeaponDetails weapon;
    variables(255, weapon);
    EXPECT_EQ(Written(weapon)[0], 255);
    variables(256, weapon);
    EXPECT_TRUE(Written(weapon, 1).empty());
    CXGZenthPowerDetails power;
    power.SetPowerClassName("p");
    variables(256, power);
    EXPECT_TRUE(Written(power, 1).empty());
}

// Three variables, the third cut short.
template <class Record>
void ExpectThirdVariableFailureKeepsTheFirstTwo(Record& record)
{
    for (const char* name : {"a", "b", "c"}) {
        auto variable = std::make_unique<CVariableInfo>();
        variable->SetName(name);
        variable->SetDefaultValue(CValue(5u));
        record.AddProperty(std::move(variable));
    }
    const Bytes full = Written(record);
    ASSERT_EQ(ReadFrom(record, Bytes(full.begin(), full.end() - 3)), 1);
    ASSERT_EQ(record.GetProperties().size(), 2u);
    EXPECT_EQ(record.GetProperties().at("b")->GetDefaultValue().AsULong(), 5u);
    EXPECT_EQ(record.GetProperties().count("c"), 0u);
}

TEST_F(DetailRecordsTest, DamagedThirdVariableKeepsTheFirstTwoAndAnswersItsError)
{
    CXGWeaponDetails weapon;
    ExpectThirdVariableFailureKeepsTheFirstTwo(weapon);
    CXGZenthPowerDetails power;
    power.SetPowerClassName("CZap");
    ExpectThirdVariableFailureKeepsTheFirstTwo(power);  // after the name
    EXPECT_EQ(power.GetPowerClassName(), "czap");
}

class CUncloneableVariable : public CVariableInfo {
public:
    CMetadataEntity* Clone() const override { return nullptr; }
};

TEST_F(DetailRecordsTest, CloneCopiesEveryListAndClearEmptiesThem)
{
    const std::vector<ClassFileDescription> classes = Describe(kFullDescription);
    for (const ClassFileDescription& description : classes) {
        const CClassInfoDetails* record = description.classInfo->GetDetails();
        std::unique_ptr<CMetadataEntity> copy(record->Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Written(*copy), Written(*record)) << description.classInfo->GetName();
        EXPECT_EQ(dynamic_cast<CClassInfoDetails&>(*copy).GetClassInfo(), nullptr);
        copy->Clear();
        // Model, groups, bundles, transforms, sets; or the count; or the
        // name and the count.
        const Bytes empty = record->GetClassID() == CXGClassDetails::kClassID    ? Bytes{0, 0, 0, 0, 0}
                            : record->GetClassID() == CXGWeaponDetails::kClassID ? Bytes{0}
                                                                                  : Bytes{0, 0};
        EXPECT_EQ(Written(*copy), empty);
    }
    auto* ship = dynamic_cast<CXGClassDetails*>(classes[0].classInfo->GetDetails());
    ship->Clear();
    EXPECT_EQ(ship->GetTransforms(), nullptr);
    EXPECT_TRUE(ship->GetWeaponGroups().empty());
    auto* zap = dynamic_cast<CXGZenthPowerDetails*>(classes[2].classInfo->GetDetails());
    CStdObjectFactory<CTestPower, 4711> power("Lightning", "CZOVObject");
    zap->SetPowerClassName("lightning");
    std::unique_ptr<CXGZenthPowerDetails> zapCopy(static_cast<CXGZenthPowerDetails*>(zap->Clone()));
    EXPECT_EQ(zapCopy->GetPowerClassID(), 4711u);
    zapCopy->Clear();
    EXPECT_EQ(zapCopy->GetPowerClassID(), 0u);

    CXGWeaponDetails weapon;
    auto good = std::make_unique<CVariableInfo>();
    good->SetName("a");
    weapon.AddProperty(std::move(good));
    auto bad = std::make_unique<CUncloneableVariable>();
    bad->SetName("b");
    weapon.AddProperty(std::move(bad));
    EXPECT_EQ(weapon.Clone(), nullptr);
    zap->AddProperty(std::make_unique<CUncloneableVariable>());
    EXPECT_EQ(zap->Clone(), nullptr);
}

// What a cut record yields is a leading part of the whole one: never an
// element made of reads that found no data.
void ExpectLeadingPart(const CXGClassDetails& part, const CXGClassDetails& whole)
{
    ASSERT_LE(part.GetWeaponGroups().size(), whole.GetWeaponGroups().size());
    for (size_t i = 0; i < part.GetWeaponGroups().size(); ++i) {
        const XGWeaponGroupSpec& a = part.GetWeaponGroups()[i];
        const XGWeaponGroupSpec& b = whole.GetWeaponGroups()[i];
        EXPECT_EQ(a.name, b.name);
        ASSERT_EQ(a.entries.size(), b.entries.size());
        for (size_t j = 0; j < a.entries.size(); ++j) EXPECT_EQ(a.entries[j].partName, b.entries[j].partName);
    }
    ASSERT_LE(part.GetZenthBundles().size(), whole.GetZenthBundles().size());
    for (size_t i = 0; i < part.GetZenthBundles().size(); ++i) {
        EXPECT_EQ(part.GetZenthBundles()[i].powers.size(), whole.GetZenthBundles()[i].powers.size());
        EXPECT_EQ(part.GetZenthBundles()[i].properties.size(), whole.GetZenthBundles()[i].properties.size());
    }
    if (part.GetTransforms()) {
        ASSERT_NE(whole.GetTransforms(), nullptr);
        ASSERT_LE(part.GetTransforms()->size(), whole.GetTransforms()->size());
        EXPECT_FALSE(part.GetTransforms()->empty());
        for (size_t i = 0; i < part.GetTransforms()->size(); ++i)
            EXPECT_EQ(std::memcmp(part.GetTransforms()->at(i).rotation, whole.GetTransforms()->at(i).rotation,
                                  sizeof(float) * 9),
                      0);
    }
    if (part.GetPropertySets()) {
        ASSERT_NE(whole.GetPropertySets(), nullptr);
        for (size_t i = 0; i < part.GetPropertySets()->size(); ++i)
            EXPECT_EQ(part.GetPropertySets()->at(i).properties.size(),
                      whole.GetPropertySets()->at(i).properties.size());
    }
}

template <class Record>
void ExpectLeadingVariables(const Record& part, const Record& whole)
{
    for (const auto& [name, variable] : part.GetProperties()) {
        ASSERT_EQ(whole.GetProperties().count(name), 1u) << name;
        EXPECT_EQ(Written(*variable), Written(*whole.GetProperties().at(name))) << name;
    }
}

TEST_F(DetailRecordsTest, RecordsAndClassFilesCutAtEveryByteYieldOnlyWholeElements)
{
    constexpr uint32_t kRecordStart = 24;  // header text, filler and versions
    const std::vector<ClassFileDescription> classes = Describe(kFullDescription);
    for (const ClassFileDescription& description : classes) {
        const CClassInfoDetails* whole = description.classInfo->GetDetails();
        const Bytes bytes = Written(*whole);
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            std::unique_ptr<CMetadataEntity> part(whole->Clone());
            EXPECT_NE(ReadFrom(*part, Bytes(bytes.begin(), bytes.begin() + cut)), 0) << cut;
            if (auto* c = dynamic_cast<CXGClassDetails*>(part.get()))
                ExpectLeadingPart(*c, static_cast<const CXGClassDetails&>(*whole));
            else if (auto* w = dynamic_cast<CXGWeaponDetails*>(part.get()))
                ExpectLeadingVariables(*w, static_cast<const CXGWeaponDetails&>(*whole));
            else if (auto* p = dynamic_cast<CXGZenthPowerDetails*>(part.get()))
                ExpectLeadingVariables(*p, static_cast<const CXGZenthPowerDetails&>(*whole));
        }
        std::unique_ptr<CMetadataEntity> again(whole->Clone());
        EXPECT_EQ(ReadFrom(*again, bytes), 0);

        // The whole class file, cut anywhere, through the class reader.
        Bytes file;
        ASSERT_TRUE(BuildClassFile(*description.classInfo, 5, 0, file));
        for (size_t cut = 0; cut <= file.size(); ++cut) {
            Bytes head(file.begin(), file.begin() + cut);
            CMemoryStore store(head.data(), static_cast<uint32_t>(head.size()), true);
            CClassInfo info;
            store.Seek(std::min<uint32_t>(kRecordStart, store.GetSize()));
            info.Read(store, 5, 0);
            if (cut == file.size()) {
                ASSERT_NE(info.GetDetails(), nullptr);
                EXPECT_EQ(Written(*info.GetDetails()), bytes);
            }
        }
    }
}

}  // namespace
