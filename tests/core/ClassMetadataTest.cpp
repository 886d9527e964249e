#include <gtest/gtest.h>

#include <vector>

#include "core/ClassManager.h"
#include "core/ClassMetadata.h"
#include "core/ClassRegistration.h"
#include "core/Factory.h"
#include "storage/MemoryStore.h"

namespace {
// A details record holding one text, registered under class ID 4242.
class CTestDetails : public CClassInfoDetails {
public:
    static constexpr uint32_t kClassID = 4242;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CZOVObject::IsKindOf(id); }
    void Clear() override { model.clear(); }
    CMetadataEntity* Clone() const override
    {
        auto* copy = new CTestDetails();
        copy->model = model;
        return copy;
    }
    int32_t Write(CStorage& storage) const override
    {
        return storage.Write(model.c_str(), static_cast<uint32_t>(model.size() + 1));
    }
    int32_t Read(CStorage& storage, uint8_t major, uint8_t minor) override
    {
        versions = {major, minor};
        return storage.ReadLine(model);
    }
    std::string model;
    std::vector<uint8_t> versions;
};

std::vector<uint8_t> Contents(CMemoryStore& store)
{
    std::vector<uint8_t> bytes(store.GetSize());
    store.SeekToStart();
    uint32_t count = store.GetSize();
    store.Read(bytes.data(), count);
    return bytes;
}

std::unique_ptr<CVariableInfo> Variable(const std::string& name, const CValue& value)
{
    auto variable = std::make_unique<CVariableInfo>();
    variable->SetName(name);
    variable->SetType(1);
    variable->SetDefaultValue(value);
    return variable;
}
}  // namespace

TEST(ClassMetadata, ClassWithoutVariablesOrDetailsWritesNamesAndZeros)
{
    CClassInfo info;
    info.SetName("Ship");
    info.SetBaseClassName("Craft");
    CMemoryStore store;
    store.Open();
    EXPECT_EQ(info.Write(store), 0);
    const std::vector<uint8_t> expected = {'S', 'h', 'i', 'p', 0, 'C', 'r', 'a', 'f', 't', 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Contents(store), expected);
}

TEST(ClassMetadata, VariableRecordBytes)
{
    CVariableInfo variable;
    variable.SetName("v");
    variable.SetType(5);
    variable.SetFlags(2);
    variable.SetTypeName("  Weapon ");
    variable.SetDefaultValue(CValue(1.5f));
    EXPECT_EQ(variable.GetTypeName(), "weapon");
    CMemoryStore store;
    store.Open();
    EXPECT_EQ(variable.Write(store), 0);
    const std::vector<uint8_t> expected = {'v', 0, 5, 2, 'w', 'e', 'a', 'p', 'o', 'n', 0, 0x0A, 0x00, 0x00, 0xC0, 0x3F};
    EXPECT_EQ(Contents(store), expected);
}

TEST(ClassMetadata, RoundTripDropsReadOnlyPropsAndReadsDetails)
{
    RegisterStaticClasses();
    CStdObjectFactory<CTestDetails, CTestDetails::kClassID> factory("CTestDetails", "CClassInfoDetails");
    factory.AddCategory(CClassInfoDetails::kCategory);

    CClassInfo info;
    info.SetName("Fighter");
    info.SetBaseClassName("Craft");
    info.AddVariable(Variable("speed", CValue(12u)));
    info.AddVariable(Variable("readonlyprops", CValue("a,b")));
    info.AddVariable(Variable("ReadOnlyProps", CValue("kept")));
    info.AddVariable(Variable("label", CValue("red one")));
    auto* details = new CTestDetails();
    details->model = "fighter.mdl";
    info.SetDetails(details);
    EXPECT_EQ(details->GetClassInfo(), &info);

    CMemoryStore store;
    store.Open();
    ASSERT_EQ(info.Write(store), 0);
    store.SeekToStart();

    CClassInfo read;
    read.SetClassID(77);
    EXPECT_EQ(read.Read(store, 3, 1), 0);
    EXPECT_TRUE(store.IsEndOfData());
    EXPECT_EQ(read.GetClassID(), 77u);  // the ID is not part of the record
    EXPECT_EQ(read.GetName(), "Fighter");
    EXPECT_EQ(read.GetBaseClassName(), "Craft");
    EXPECT_EQ(read.GetVariables().size(), 3u);
    EXPECT_EQ(read.FindVariable("readonlyprops"), nullptr);
    ASSERT_NE(read.FindVariable("ReadOnlyProps"), nullptr);
    EXPECT_EQ(read.FindVariable("speed")->GetDefaultValue().AsULong(), 12u);
    EXPECT_EQ(read.FindVariable("label")->GetDefaultValue().ToString(), "red one");
    auto* readDetails = dynamic_cast<CTestDetails*>(read.GetDetails());
    ASSERT_NE(readDetails, nullptr);
    EXPECT_EQ(readDetails->model, "fighter.mdl");
    EXPECT_EQ(readDetails->GetClassInfo(), &read);
    EXPECT_EQ(readDetails->versions, (std::vector<uint8_t>{3, 1}));
}

TEST(ClassMetadata, TruncatedRecordAnswersTheFailingRead)
{
    CClassInfo info;
    info.SetName("C");
    info.AddVariable(Variable("x", CValue(5u)));
    CMemoryStore full;
    full.Open();
    info.Write(full);
    std::vector<uint8_t> bytes = Contents(full);
    for (size_t cut = 0; cut + 1 < bytes.size(); ++cut) {
        CMemoryStore store(bytes.data(), static_cast<uint32_t>(cut), true);
        CClassInfo read;
        EXPECT_NE(read.Read(store, 0, 0), 0) << cut;
    }
}

TEST(ClassMetadata, UnknownDetailsClassLeavesTheClassWithoutDetails)
{
    RegisterStaticClasses();
    const std::vector<uint8_t> bytes = {'A', 0, 0, 0, 0x39, 0x05, 0, 0};  // details class 1337
    CMemoryStore store(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), true);
    CClassInfo read;
    EXPECT_EQ(read.Read(store, 0, 0), 0);
    EXPECT_EQ(read.GetName(), "A");
    EXPECT_EQ(read.GetDetails(), nullptr);
}

// A record names the class to create for its details: only details
// factories are asked, so a file cannot make the program create anything
// else (not even a details class registered without the category).
TEST(ClassMetadata, DetailsIDOfAnotherKindCreatesNothing)
{
    RegisterStaticClasses();
    CStdObjectFactory<CTestDetails, CTestDetails::kClassID> uncategorised("CTestDetails", "CClassInfoDetails");
    struct CreationCounter : CClassMgrEventSink {
        int created = 0;
        bool HandleEvent(CClassMgrEvent& event, CClassMgrEventSource*) override
        {
            if (event.ucKind == CClassMgrEvent::kObjectCreated) ++created;
            return true;
        }
    } counter;
    GetClassManager()->AddSink(&counter);
    const std::vector<uint8_t> bytes = {'A', 0, 0, 0, 0x92, 0x10, 0, 0, 'm', 0};  // details class 4242
    CMemoryStore store(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), true);
    CClassInfo read;
    EXPECT_EQ(read.Read(store, 0, 0), 0);
    EXPECT_EQ(read.GetDetails(), nullptr);
    EXPECT_EQ(counter.created, 0);

    uncategorised.AddCategory(CClassInfoDetails::kCategory);
    store.SeekToStart();
    EXPECT_EQ(read.Read(store, 0, 0), 0);
    EXPECT_NE(dynamic_cast<CTestDetails*>(read.GetDetails()), nullptr);
    EXPECT_EQ(counter.created, 1);
    GetClassManager()->RemoveSink(&counter);
}

TEST(ClassMetadata, LookupsFollowTheBaseChain)
{
    CClassInfo native, middle, leaf;
    native.SetClassID(500);
    native.SetScripted(0);
    native.AddVariable(Variable("hull", CValue(100u)));
    middle.SetBaseClass(&native);
    middle.SetClassID(600);
    leaf.SetBaseClass(&middle);
    leaf.SetClassID(700);
    EXPECT_EQ(leaf.GetNativeClassID(), 500u);
    EXPECT_EQ(native.GetNativeClassID(), 500u);
    ASSERT_NE(leaf.FindVariable("hull"), nullptr);
    EXPECT_EQ(leaf.FindVariable("Hull"), nullptr);
    CClassInfo orphan;
    EXPECT_EQ(orphan.GetNativeClassID(), 0u);
}

TEST(ClassMetadata, CloneIsDeepAndResetKeepsTheID)
{
    CClassInfo base;
    CClassInfo info;
    info.SetClassID(9);
    info.SetName("N");
    info.SetBaseClass(&base);
    info.SetSourcePath("a/b.cls");
    info.SetOrigin(CClassInfo::kOriginClassFile);
    info.AddVariable(Variable("v", CValue("text")));
    auto* details = new CTestDetails();
    details->model = "m";
    info.SetDetails(details);

    std::unique_ptr<CMetadataEntity> entity(info.Clone());
    auto* copy = dynamic_cast<CClassInfo*>(entity.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetClassID(), 9u);
    EXPECT_EQ(copy->GetBaseClass(), &base);
    EXPECT_EQ(copy->GetSourcePath(), "a/b.cls");
    EXPECT_EQ(copy->GetOrigin(), 2);
    ASSERT_NE(copy->FindVariable("v"), nullptr);
    EXPECT_NE(copy->FindVariable("v"), info.FindVariable("v"));
    ASSERT_NE(copy->GetDetails(), nullptr);
    EXPECT_NE(copy->GetDetails(), info.GetDetails());
    EXPECT_EQ(copy->GetDetails()->GetClassInfo(), copy);

    info.Reset();
    EXPECT_EQ(info.GetClassID(), 9u);
    EXPECT_EQ(info.GetName(), "");
    EXPECT_EQ(info.GetBaseClass(), nullptr);
    EXPECT_TRUE(info.IsScripted());
    EXPECT_TRUE(info.GetVariables().empty());
    EXPECT_EQ(info.GetDetails(), nullptr);
}
