#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PropertySet.h"

namespace {
// A set with two built-in properties: "armour" (a number the object keeps
// in a field; writes refused below 0) and "name" (read-only), plus class
// defaults answered by the default hook. Every hook call is recorded.
class CTestObject : public CPropertySet {
public:
    ~CTestObject() override { RemoveAllProperties(); }

    uint32_t m_armour = 10;
    std::vector<std::string> m_calls;

    void OnPropertyChanged(const std::string& name, const CValue& value) override
    {
        m_calls.push_back("changed " + name + "=" + value.ToString());
    }
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override
    {
        m_calls.push_back("get " + name);
        if (name == "armour") {
            value.SetULong(m_armour);
            return kPropertyHandled;
        }
        if (name == "name") {
            value.SetString("Test");
            return kPropertyHandled;
        }
        if (name == "secret") return kPropertyRefused;
        return kPropertyPassOn;
    }
    uint8_t GetDefaultProperty(const std::string& name, CValue& value) override
    {
        m_calls.push_back("default " + name);
        if (name == "colour") {
            value.SetString("grey");
            return kPropertyHandled;
        }
        return kPropertyPassOn;
    }
    uint8_t AddBuiltinProperty(const std::string& name, const CValue&) override
    {
        m_calls.push_back("add " + name);
        if (name == "armour" || name == "name") return kPropertyRefused;
        if (name == "odd") return 7;
        return kPropertyPassOn;
    }
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override
    {
        m_calls.push_back("set " + name);
        if (name == "armour") {
            if (value.AsLong() < 0) return kPropertyRefused;
            m_armour = value.AsULong();
            return kPropertyHandled;
        }
        if (name == "name") return kPropertyRefused;
        if (name == "odd") return 7;
        return kPropertyPassOn;
    }
    void OnPropertyRemoved(const std::string& name, const CValue& oldValue) override
    {
        m_calls.push_back("removed " + name + "=" + oldValue.ToString());
    }
    void GetPropertyNames(CPropertyNameSet& names) override
    {
        names.insert("armour");
        names.insert("name");
    }
    void GetBuiltinProperties(CPropertyMap& properties) override
    {
        properties.insert_or_assign("armour", CValue(m_armour));
        properties.insert_or_assign("name", CValue("Test"));
    }
    void OnRemoveAllProperties() override { m_calls.push_back("remove all"); }
    void OnCopyProperties(const CPropertySet&, uint8_t copyAll) override
    {
        m_calls.push_back("copy " + std::to_string(copyAll));
    }
    void OnPropertiesCopied() override { m_calls.push_back("copied"); }
};
}  // namespace

TEST(PropertySet, FindsStoredPropertiesByNormalisedName)
{
    CPropertySet set;
    EXPECT_EQ(set.AddProperty("Speed", CValue(12u)), 0);
    CValue& speed = set.GetProperty(" \tspeed \r\n");
    EXPECT_EQ(speed.GetType(), kValueULong);
    EXPECT_EQ(speed.AsULong(), 12u);
    speed.SetULong(13);  // the stored value itself is handed out
    EXPECT_EQ(set.GetValue("SPEED").AsULong(), 13u);
}

TEST(PropertySet, AddingAStoredNameIsRefusedAndKeepsTheValue)
{
    CPropertySet set;
    EXPECT_EQ(set.AddProperty("speed", CValue(1u)), 0);
    EXPECT_EQ(set.AddProperty(" Speed", CValue(2u)), 1);
    EXPECT_EQ(set.GetProperty("speed").AsULong(), 1u);
}

TEST(PropertySet, StoredPropertyKeepsItsKindWhenTextIsWritten)
{
    CPropertySet set;
    set.AddProperty("count", CValue(7u));
    EXPECT_EQ(set.SetProperty("Count", CValue("42")), 0);
    EXPECT_EQ(set.GetProperty("count").GetType(), kValueULong);
    EXPECT_EQ(set.GetProperty("count").AsULong(), 42u);
    EXPECT_EQ(set.SetProperty("count", CValue(1.5f)), 0);
    EXPECT_EQ(set.GetProperty("count").GetType(), kValueFloat);
    EXPECT_FLOAT_EQ(set.GetProperty("count").AsFloat(), 1.5f);

    set.AddProperty("label", CValue("a"));
    set.SetProperty("label", CValue("b"));
    EXPECT_EQ(set.GetProperty("label").GetType(), kValueString);
    EXPECT_EQ(set.GetProperty("label").AsString(), "b");
}

TEST(PropertySet, SettingAnUnknownNameAddsIt)
{
    CPropertySet set;
    EXPECT_EQ(set.SetProperty(" New ", CValue("x")), 0);
    EXPECT_EQ(set.GetProperty("new").AsString(), "x");
    EXPECT_EQ(set.GetPropertyCount(), 1u);
}

TEST(PropertySet, UnknownNamesReadAsInvalidRingSlotsThatRecycleAfterTwenty)
{
    CPropertySet set;
    CValue* first = &set.GetProperty("missing");
    EXPECT_TRUE(first->IsInvalid());
    EXPECT_TRUE(first->IsEmpty());
    for (int i = 0; i < 19; ++i) {
        CValue* slot = &set.GetProperty("missing" + std::to_string(i));
        EXPECT_NE(slot, first);
        EXPECT_TRUE(slot->IsInvalid());
    }
    EXPECT_EQ(&set.GetProperty("again"), first);  // the 21st read
}

TEST(PropertySet, ClearingTheRingEmptiesEverySlot)
{
    std::vector<CValue*> slots;
    for (int i = 0; i < 20; ++i) {
        CValue& slot = CPropertySet::NextTempValue();
        slot.SetString("held");
        slots.push_back(&slot);
    }
    ClearPropertyValueRing();
    for (CValue* slot : slots) {
        EXPECT_EQ(slot->GetType(), kValueEmpty);
        EXPECT_EQ(slot->AsString(), "");  // the text buffer was released
    }
}

TEST(PropertySet, BuiltinHooksAnswerReadsFromTheRing)
{
    CTestObject object;
    CValue& armour = object.GetProperty(" ARMOUR ");
    EXPECT_EQ(armour.AsULong(), 10u);
    EXPECT_EQ(object.m_calls, (std::vector<std::string>{"get armour"}));

    object.m_calls.clear();
    EXPECT_EQ(object.GetProperty("Colour").AsString(), "grey");
    EXPECT_EQ(object.m_calls, (std::vector<std::string>{"get colour", "default colour"}));

    object.m_calls.clear();
    EXPECT_TRUE(object.GetProperty("secret").IsInvalid());  // refused: no default asked
    EXPECT_TRUE(object.GetProperty("nothing").IsInvalid());
    EXPECT_EQ(object.m_calls, (std::vector<std::string>{"get secret", "get nothing", "default nothing"}));
}

TEST(PropertySet, StoredValuesWinOverBuiltinLookups)
{
    CTestObject object;
    object.AddProperty("colour", CValue("red"));
    object.m_calls.clear();
    EXPECT_EQ(object.GetProperty("colour").AsString(), "red");
    EXPECT_TRUE(object.m_calls.empty());
}

TEST(PropertySet, AddAsksTheBuiltinHookFirst)
{
    CTestObject object;
    EXPECT_EQ(object.AddProperty("Armour", CValue(5u)), 1);
    EXPECT_EQ(object.AddProperty("odd", CValue(5u)), 1);  // an unknown answer refuses
    EXPECT_EQ(object.AddProperty("Fuel", CValue(5u)), 0);
    EXPECT_EQ(object.m_calls,
              (std::vector<std::string>{"add armour", "add odd", "add fuel", "changed fuel=5"}));
    EXPECT_EQ(object.m_armour, 10u);
}

TEST(PropertySet, SetAppliesBuiltinsWithoutStoringThem)
{
    CTestObject object;
    EXPECT_EQ(object.SetProperty("Armour", CValue(25u)), 0);
    EXPECT_EQ(object.m_armour, 25u);
    EXPECT_EQ(object.SetProperty("armour", CValue(-1)), 1);
    EXPECT_EQ(object.m_armour, 25u);
    EXPECT_EQ(object.SetProperty("name", CValue("x")), 1);
    EXPECT_EQ(object.SetProperty("odd", CValue("x")), 0);  // an unknown answer does nothing
    EXPECT_EQ(object.m_calls, (std::vector<std::string>{"set armour", "changed armour=25", "set armour", "set name",
                                                        "set odd"}));
    CPropertyNameSet names;
    object.GetAllPropertyNames(names);
    EXPECT_EQ(names, (CPropertyNameSet{"armour", "name"}));  // nothing was stored
}

TEST(PropertySet, StoredPropertiesAreSetWithoutAskingTheHook)
{
    CTestObject object;
    object.AddProperty("fuel", CValue(1u));
    object.m_calls.clear();
    object.SetProperty("FUEL", CValue("8"));
    EXPECT_EQ(object.m_calls, (std::vector<std::string>{"changed fuel=8"}));
    EXPECT_EQ(object.GetProperty("fuel").GetType(), kValueULong);
}

TEST(PropertySet, ListsStoredAndBuiltinPropertiesOnce)
{
    CTestObject object;
    object.AddProperty("fuel", CValue(3u));
    object.AddProperty("colour", CValue("red"));
    CPropertyNameSet names{"stale"};
    object.GetAllPropertyNames(names);
    EXPECT_EQ(names, (CPropertyNameSet{"armour", "colour", "fuel", "name"}));
    EXPECT_EQ(object.GetPropertyCount(), 4u);

    CPropertyMap properties;
    properties.emplace("stale", CValue(1u));
    object.GetProperties(properties);
    ASSERT_EQ(properties.size(), 4u);
    EXPECT_EQ(properties.at("fuel").AsULong(), 3u);
    EXPECT_EQ(properties.at("colour").AsString(), "red");
    EXPECT_EQ(properties.at("armour").AsULong(), 10u);
    EXPECT_EQ(properties.at("name").AsString(), "Test");
}

TEST(PropertySet, RemovesOnlyStoredProperties)
{
    CTestObject object;
    object.AddProperty("fuel", CValue(3u));
    object.m_calls.clear();
    EXPECT_EQ(object.RemoveProperty("unknown"), 0);
    EXPECT_EQ(object.RemoveProperty("armour"), 0);
    EXPECT_TRUE(object.m_calls.empty());
    EXPECT_EQ(object.RemoveProperty(" Fuel "), 0);
    EXPECT_EQ(object.m_calls, (std::vector<std::string>{"removed fuel=3"}));
    EXPECT_TRUE(object.GetProperty("fuel").IsInvalid());
    EXPECT_EQ(object.GetProperty("armour").AsULong(), 10u);
}

TEST(PropertySet, CopiesAllStoredPropertiesWithTheFlagSet)
{
    CTestObject source, target;
    source.AddProperty("fuel", CValue(3u));
    source.AddProperty("colour", CValue("red"));
    target.m_calls.clear();
    EXPECT_EQ(target.CopyProperties(source, 1), 0);
    EXPECT_EQ(target.GetProperty("fuel").AsULong(), 3u);
    EXPECT_EQ(target.GetProperty("colour").AsString(), "red");
    EXPECT_EQ(target.m_calls.front(), "copy 1");
    EXPECT_EQ(target.m_calls.back(), "copied");
}

TEST(PropertySet, CopiesOnlyNamesTheTargetStoresWithTheFlagClear)
{
    CPropertySet source, target, bare;
    source.AddProperty("fuel", CValue(3u));
    source.AddProperty("colour", CValue("red"));
    target.AddProperty("fuel", CValue(1u));
    EXPECT_EQ(target.CopyProperties(source, 0), 0);
    EXPECT_EQ(target.GetProperty("fuel").AsULong(), 3u);
    EXPECT_TRUE(target.GetProperty("colour").IsInvalid());

    EXPECT_EQ(bare.CopyProperties(source, 0), 0);  // no map: nothing to update
    EXPECT_EQ(bare.GetPropertyCount(), 0u);
}

TEST(PropertySet, CopyFromASetWithoutPropertiesCallsNoHook)
{
    CTestObject source, target;
    target.AddProperty("fuel", CValue(1u));
    target.m_calls.clear();
    target.CopyProperties(source, 1);
    EXPECT_TRUE(target.m_calls.empty());
}

// A store made ahead for the first property of play is no store until a
// property is stored: copies call no hook and update nothing, and the
// properties stored later read, list and copy as a set without it does.
TEST(PropertySet, AStorePreparedAheadIsAsNoneUntilAPropertyIsStored)
{
    CTestObject source, target, plain;
    source.PrepareStore(0, 64);
    target.PrepareStore(0, 64);
    target.m_calls.clear();
    target.CopyProperties(source, 1);
    EXPECT_TRUE(target.m_calls.empty());
    source.AddProperty("fuel", CValue(3u));
    EXPECT_EQ(target.CopyProperties(source, 0), 0);  // no store of its own: nothing to update
    EXPECT_TRUE(target.m_calls.empty());
    EXPECT_TRUE(target.GetProperty("fuel").IsInvalid());

    const std::string text = "a text longer than a short string holds";
    for (CTestObject* set : {&target, &plain}) {
        set->SetProperty("colour", CValue(text));
        set->SetProperty("Speed", CValue(12u));
        set->SetProperty("colour", CValue("red"));
        set->AddProperty("empty", CValue());
    }
    for (const char* name : {"colour", "speed", "empty"}) {
        EXPECT_EQ(target.GetProperty(name).GetType(), plain.GetProperty(name).GetType()) << name;
        EXPECT_EQ(target.GetProperty(name).TextInPlace(), plain.GetProperty(name).TextInPlace()) << name;
    }
    CPropertyMap prepared, made;
    target.GetProperties(prepared);
    plain.GetProperties(made);
    EXPECT_EQ(prepared.size(), made.size());
    CPropertyNameSet preparedNames, madeNames;
    target.GetAllPropertyNames(preparedNames);
    plain.GetAllPropertyNames(madeNames);
    EXPECT_EQ(preparedNames, madeNames);
    target.m_calls.clear();
    EXPECT_EQ(target.CopyProperties(source, 0), 0);
    EXPECT_EQ(target.m_calls.front(), "copy 0");
}

TEST(PropertySet, CopyOntoItselfKeepsEveryProperty)
{
    CPropertySet set;
    for (uint32_t i = 0; i < 50; ++i) set.AddProperty("p" + std::to_string(i), CValue(i));
    set.CopyProperties(set, 1);
    EXPECT_EQ(set.GetPropertyCount(), 50u);
    EXPECT_EQ(set.GetProperty("p49").AsULong(), 49u);
}

TEST(PropertySet, RemoveAllEmptiesTheSet)
{
    CTestObject object;
    object.AddProperty("fuel", CValue(3u));
    object.m_calls.clear();
    object.RemoveAllProperties();
    EXPECT_EQ(object.m_calls, (std::vector<std::string>{"remove all"}));
    EXPECT_TRUE(object.GetProperty("fuel").IsInvalid());
    EXPECT_EQ(object.AddProperty("fuel", CValue(4u)), 0);
    EXPECT_EQ(object.GetProperty("fuel").AsULong(), 4u);
}

TEST(PropertySet, HoldsManyProperties)
{
    CPropertySet set;
    for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(set.AddProperty("Name" + std::to_string(i), CValue(i)), 0);
    for (uint32_t i = 0; i < 1000; ++i) EXPECT_EQ(set.GetProperty("name" + std::to_string(i)).AsULong(), i);
}

namespace {
// A set of a class of its own with no hook overridden: it takes the general
// path, which a set of the base class itself may shortcut.
class CPlainSubclass : public CPropertySet {};

// Records what a copy hands it, in the order the source's map gives it,
// and stores nothing.
class CCopyRecorder : public CPropertySet {
public:
    std::vector<std::string> m_seen;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override
    {
        m_seen.push_back(name + " " + std::to_string(value.GetType()) + " " + value.ToString());
        return kPropertyHandled;
    }
};

struct SetSequenceCase {
    const char* label;
    std::vector<std::pair<std::string, CValue>> writes;
};
void PrintTo(const SetSequenceCase& c, std::ostream* os) { *os << c.label; }

std::vector<std::pair<std::string, CValue>> NewNames(int count, int rewrite = -1)
{
    std::vector<std::pair<std::string, CValue>> writes;
    for (int i = 0; i < count; ++i) {
        writes.emplace_back("Key" + std::to_string(i), CValue("v" + std::to_string(i)));
        // A name already stored, written again when one more new name
        // would pass the load factor.
        if (i == rewrite) writes.emplace_back("key0", CValue("again"));
    }
    return writes;
}

// Every stored property in the order of the set's map, with its kind.
std::vector<std::string> StoredInMapOrder(CPropertySet& set)
{
    CCopyRecorder recorder;
    recorder.CopyProperties(set, 1);
    return recorder.m_seen;
}

class PropertySetWrites : public ::testing::TestWithParam<SetSequenceCase> {};
}  // namespace

TEST_P(PropertySetWrites, ASetOfTheBaseClassEndsAsASubclassSetDoes)
{
    CPropertySet base;
    CPlainSubclass general;
    for (const auto& [name, value] : GetParam().writes) {
        ASSERT_EQ(base.SetProperty(name, value), 0);
        ASSERT_EQ(general.SetProperty(name, value), 0);
    }
    const std::vector<std::string> expected = StoredInMapOrder(general);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(StoredInMapOrder(base), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, PropertySetWrites,
    ::testing::Values(SetSequenceCase{"NewNamesAcrossEveryGrowth", NewNames(40)},
                      // 14 names fill the buckets a map first takes, 58 those after
                      // its first growth: the next new name grows it, a rewrite must not.
                      SetSequenceCase{"RewriteWhenTheMapIsFullDoesNotGrowIt", NewNames(14, 13)},
                      SetSequenceCase{"RewriteWhenTheGrownMapIsFull", NewNames(58, 57)},
                      SetSequenceCase{"RewriteThenMoreNewNames", NewNames(20, 13)},
                      SetSequenceCase{"TextWrittenToANumberKeepsTheKind",
                                      {{"fuel", CValue(5u)}, {"FUEL", CValue("7")}, {"rate", CValue(1.5f)},
                                       {" rate ", CValue("2.25")}}},
                      SetSequenceCase{"NumberWrittenToATextTakesTheNumberKind",
                                      {{"name", CValue("x")}, {"Name", CValue(3)}, {"flag", CValue(true)}}},
                      SetSequenceCase{"SameValueWrittenTwice", {{"a", CValue("1")}, {"a", CValue("1")}}}),
    [](const ::testing::TestParamInfo<SetSequenceCase>& info) { return std::string(info.param.label); });

TEST(PropertySet, RemovedAndAddedAgainInTurnsKeepsEveryOtherValue)
{
    CPropertySet set;
    std::vector<uint32_t> expected(20);
    for (uint32_t i = 0; i < 20; ++i) {
        expected[i] = i;
        ASSERT_EQ(set.AddProperty("p" + std::to_string(i), CValue(i)), 0);
    }
    // Each round frees some names' places and takes them again, with new values.
    for (uint32_t round = 1; round <= 50; ++round) {
        for (uint32_t i = round % 3; i < 20; i += 3) set.RemoveProperty("p" + std::to_string(i));
        for (uint32_t i = round % 3; i < 20; i += 3) {
            expected[i] = i + 100 * round;
            ASSERT_EQ(set.AddProperty("p" + std::to_string(i), CValue(expected[i])), 0);
        }
        for (uint32_t i = 0; i < 20; ++i)
            ASSERT_EQ(set.GetProperty("p" + std::to_string(i)).AsULong(), expected[i]) << "round " << round;
    }
    EXPECT_EQ(set.GetPropertyCount(), 20u);
}

// Room made ahead stores nothing, and what is stored into it is walked in
// the order storing it without the room gives: the buckets are those that
// many properties make.
TEST(PropertySet, RoomMadeAheadHoldsNothingAndKeepsTheOrderOfWhatIsStored)
{
    std::vector<std::string> names;
    for (int i = 0; i < 13; ++i) names.push_back("prop" + std::to_string(i * 7));
    for (size_t room : {size_t{2}, names.size()}) {
        CPropertySet plain;
        CPropertySet roomy;
        roomy.ReserveStored(room);
        EXPECT_EQ(roomy.GetPropertyCount(), 0u) << room;
        for (size_t i = 0; i < names.size(); ++i) {
            plain.SetProperty(names[i], CValue(static_cast<float>(i)));
            roomy.SetProperty(names[i], CValue(static_cast<float>(i)));
        }
        EXPECT_EQ(roomy.GetPropertyCount(), names.size()) << room;
        CTestObject fromPlain;
        CTestObject fromRoomy;
        fromPlain.CopyProperties(plain, 1);
        fromRoomy.CopyProperties(roomy, 1);
        EXPECT_EQ(fromRoomy.m_calls, fromPlain.m_calls) << room;
        EXPECT_FALSE(fromRoomy.m_calls.empty());
    }
}

// Removing what is stored, room kept, leaves the built-ins alone and tells
// no hook; what is stored again reads back.
TEST(PropertySet, RemovingTheStoredPropertiesKeepsTheBuiltinsAndStoresAgain)
{
    CTestObject object;
    object.SetProperty("armour", CValue(4u));
    object.SetProperty("colour", CValue("red"));
    object.SetProperty("speed", CValue(2.0f));
    EXPECT_EQ(object.GetStoredCount(), 2u);
    object.m_calls.clear();
    object.RemoveStoredKeepingRoom();
    EXPECT_TRUE(object.m_calls.empty());
    EXPECT_EQ(object.GetStoredCount(), 0u);
    EXPECT_EQ(object.m_armour, 4u);
    EXPECT_TRUE(object.GetProperty("speed").IsEmpty());
    object.SetProperty("speed", CValue(3.0f));
    EXPECT_FLOAT_EQ(object.GetProperty("speed").AsFloat(), 3.0f);
    EXPECT_EQ(object.GetStoredCount(), 1u);
}
