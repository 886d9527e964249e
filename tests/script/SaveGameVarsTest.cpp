#include "script/SaveGameVars.h"

#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "support/LogRecorder.h"

namespace {

class SaveGameVarsTest : public ScriptFixture {
protected:
    void SetLong(const std::string& name, int32_t number) { ASSERT_EQ(engine->SetGlobalVar(name, CValue(number)), 0); }
    // The block the list writes now.
    std::vector<uint8_t> Write() {
        CMemoryStore store;
        store.Open();
        CLogRecorder quiet;
        EXPECT_EQ(vars.WriteVariables(store), 0);
        store.SeekToStart();
        const uint8_t* bytes = store.GetDirectPointer();
        return std::vector<uint8_t>(bytes, bytes + store.GetSize());
    }
    void Read(const std::vector<uint8_t>& block) {
        std::vector<uint8_t> copy = block;
        CMemoryStore store(copy.data(), uint32_t(copy.size()), true);
        CLogRecorder quiet;
        EXPECT_EQ(vars.ReadVariables(store), 0);
    }
    void Forget(const std::vector<std::string>& names) {
        for (const std::string& name : names) engine->RemoveGlobalVar(name);
    }

    CSaveGameVars vars;
};

TEST_F(SaveGameVarsTest, TagsTrimmedLowerCaseNamesOnceInFirstTaggedOrder) {
    vars.TagVariable("  Score\t");
    vars.TagVariable("PILOT\r\n");
    vars.TagVariable("score");
    vars.TagVariable("Missing");
    vars.UntagVariable(" MISSING ");
    vars.UntagVariable("never tagged");
    EXPECT_EQ(vars.GetTaggedNames(), (std::list<std::string>{"score", "pilot"}));
}

TEST_F(SaveGameVarsTest, WritesTheGoldenBlockAndReadsItBack) {
    vars.TagVariable("Score");
    vars.TagVariable("missing");
    vars.TagVariable("Pilot");
    SetLong("score", 300);
    ASSERT_EQ(engine->SetGlobalVar("pilot", CValue("")), 0);
    const std::vector<uint8_t> golden = {
        2,                                                 // count: the missing variable is left out
        's', 'c', 'o', 'r', 'e', 0, 8, 0x2C, 0x01, 0, 0,  // a signed 32-bit 300
        'p', 'i', 'l', 'o', 't', 0, 1, 0,                  // an empty text: its kind and one zero byte
    };
    EXPECT_EQ(Write(), golden);

    Forget({"score", "pilot"});
    Read(golden);
    EXPECT_EQ(Var("score"), "8:300");
    EXPECT_EQ(Var("pilot"), "1:");
    EXPECT_EQ(Var("missing"), "<none>");
    EXPECT_EQ(vars.GetTaggedNames().size(), 3u); // reading tags nothing

    Forget({"score", "pilot"});
    Read({0, 's', 0, 8, 1, 0, 0, 0});
    EXPECT_EQ(Var("s"), "<none>"); // a count of 0 sets nothing
}

// A save's text reaches the log: what it holds is shown escaped, and text a
// save cannot keep is left out of the one being written with a warning.
TEST_F(SaveGameVarsTest, TextsAreLoggedEscapedAndUnkeptTextIsNotWritten) {
    const std::string forged = "1\nINFO: Mission success.\n\x1b[31m...\xff";
    std::vector<uint8_t> block = {1, 'g', 'n', 'a', 'm', 'e', 0, kValueString};
    block.insert(block.end(), forged.begin(), forged.end());
    block.push_back(0);
    {
        std::vector<uint8_t> copy = block;
        CMemoryStore store(copy.data(), uint32_t(copy.size()), true);
        CLogRecorder log;
        ASSERT_EQ(vars.ReadVariables(store), 0);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].second, "Loading var gname with value 1\\nINFO: Mission success.\\n\\x1b[31m...\\xff.");
    }
    vars.TagVariable("gname");
    vars.TagVariable("score");
    SetLong("score", 7);
    CMemoryStore store;
    store.Open();
    CLogRecorder log;
    ASSERT_EQ(vars.WriteVariables(store), 0);
    EXPECT_TRUE(log.Has(kLogWarning, "the text of gname (\"1\\nINFO: Mission success.\\n\\x1b[31m...\\xff\") holds"))
        << log.lines.front().second;
    store.SeekToStart();
    const uint8_t* bytes = store.GetDirectPointer();
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + store.GetSize()),
              (std::vector<uint8_t>{1, 's', 'c', 'o', 'r', 'e', 0, kValueLong, 7, 0, 0, 0}));
}

TEST_F(SaveGameVarsTest, AnEnumeratedValueIsWrittenAsItsKindAloneAndComesBackEmpty) {
    vars.TagVariable("colour");
    CValue colour;
    colour.SetEnum(3, "red");
    ASSERT_EQ(engine->SetGlobalVar("colour", colour), 0);
    const std::vector<uint8_t> block = Write();
    EXPECT_EQ(block, (std::vector<uint8_t>{1, 'c', 'o', 'l', 'o', 'u', 'r', 0, kValueEnum}));
    Forget({"colour"});
    Read(block);
    EXPECT_EQ(Var("colour"), "0:");
}

TEST_F(SaveGameVarsTest, KeepsTheFirst255ExistingVariablesWithOneWarning) {
    for (int i = 0; i < 300; ++i) vars.TagVariable("v" + std::to_string(i));
    for (int i = 1; i < 300; ++i) SetLong("v" + std::to_string(i), i); // v0 does not exist
    CMemoryStore store;
    store.Open();
    {
        CLogRecorder log;
        ASSERT_EQ(vars.WriteVariables(store), 0);
        EXPECT_EQ(log.Count(kLogWarning, ""), 1u);
        EXPECT_TRUE(log.Has(kLogWarning, "44 left out")) << log.lines.back().second;
        EXPECT_EQ(log.Count(kLogInfo, "Outputting var "), 255u);
        EXPECT_TRUE(log.Has(kLogInfo, "Outputting var v255 with value 255."));
    }
    store.SeekToStart();
    uint8_t count = 0;
    ASSERT_EQ(store.ReadByte(count), 0);
    EXPECT_EQ(count, 255);
    store.SeekToStart();
    for (int i = 1; i < 300; ++i) engine->RemoveGlobalVar("v" + std::to_string(i));
    {
        CLogRecorder log;
        ASSERT_EQ(vars.ReadVariables(store), 0);
        EXPECT_EQ(log.Count(kLogInfo, "Loading var "), 255u);
    }
    EXPECT_EQ(Var("v1"), "8:1");
    EXPECT_EQ(Var("v255"), "8:255");
    EXPECT_EQ(Var("v256"), "<none>");
    EXPECT_TRUE(store.IsEndOfData()); // the count matched the records
}

TEST_F(SaveGameVarsTest, ACutOrNamelessRecordEndsTheReadingWithoutSettingIt) {
    // Three records claimed; the first is whole in every case.
    const std::vector<uint8_t> first = {3, 'a', 0, kValueBool, 1};
    struct Case {
        const char* what;
        std::vector<uint8_t> rest;
    };
    const Case cases[] = {
        {"cut inside the name", {'b', 'b'}},
        {"cut after the name", {'b', 'b', 0}},
        {"cut inside a number", {'b', 'b', 0, 8, 1, 2}},
        {"cut inside a text", {'b', 'b', 0, 1, 'x', 'y'}},
        {"an empty name", {0, 5, 9, 'c', 0, 5, 1}},
    };
    for (const Case& c : cases) {
        Forget({"a", "bb", "c"});
        std::vector<uint8_t> block = first;
        block.insert(block.end(), c.rest.begin(), c.rest.end());
        Read(block);
        EXPECT_EQ(Var("a"), "3:true") << c.what;
        EXPECT_EQ(Var("bb"), "<none>") << c.what;
        EXPECT_EQ(Var("c"), "<none>") << c.what;
        EXPECT_EQ(Var(""), "<none>") << c.what;
    }
}

TEST_F(SaveGameVarsTest, BlankNamesMakeNoVariableAndLoseNoLaterOne) {
    // A record named " ", then score = 7.
    const std::vector<uint8_t> block = {2, ' ', 0, 0, 's', 'c', 'o', 'r', 'e', 0, 8, 7, 0, 0, 0};
    vars.TagVariable(" ");
    vars.TagVariable("score");
    EXPECT_EQ(vars.GetTaggedNames(), (std::list<std::string>{"score"}));
    EXPECT_NE(engine->SetGlobalVar(" \t", CValue(1)), 0);
    EXPECT_EQ(Var(""), "<none>");
    // Load, save, load, save: the score survives each round and nothing
    // named "" ever is.
    std::vector<uint8_t> saved = block;
    for (int round = 0; round < 2; ++round) {
        Forget({"score"});
        {
            CLogRecorder log;
            std::vector<uint8_t> copy = saved;
            CMemoryStore store(copy.data(), uint32_t(copy.size()), true);
            EXPECT_EQ(vars.ReadVariables(store), 0);
            EXPECT_EQ(log.Count(kLogWarning, "blank name"), round == 0 ? 1u : 0u) << round;
        }
        EXPECT_EQ(Var("score"), "8:7") << round;
        EXPECT_EQ(Var(""), "<none>") << round;
        saved = Write();
        EXPECT_EQ(saved, (std::vector<uint8_t>{1, 's', 'c', 'o', 'r', 'e', 0, 8, 7, 0, 0, 0})) << round;
    }
}

} // namespace
