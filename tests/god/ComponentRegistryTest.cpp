#include "god/ComponentRegistry.h"

#include <gtest/gtest.h>

#include "core/Configuration.h"
#include "support/DiscFixture.h"

namespace {

const char* const kKey = "SOFTWARE\\Brennvale\\DI2 Diz Edazuzez";

#define ROOT "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brennvale\\DI2 Diz Edazuzez"

const char* const kRegistryText =
    "REGEDIT4\n" ROOT "\\Renderers]\n"
    "@=\"gl\"\n" ROOT "\\Renderers\\GL]\n"
    "\"Description\"=\"OpenGL renderer\"\n"
    "\"Playstation 2\"=\"Libs\\GL.dll, 12009\"\n" ROOT "\\Renderers\\ PS2 ]\n"
    "\"Playstation 2\"=12002\n" ROOT "\\Renderers\\Three]\n"
    "\"Description\"=\"three fields\"\n"
    "\"Playstation 2\"=\"a.dll,1,2\"\n" ROOT "\\Renderers\\PCOnly]\n"
    "\"Windows NT 5\"=\"pc.dll,12010\"\n" ROOT "\\Empty]\n" ROOT "\\NoPlatform\\A]\n"
    "\"Linux\"=\"1\"\n" ROOT "\\Twice\\First]\n"
    "\"Playstation 2\"=\"first.dll,500\"\n" ROOT "\\Twice\\Second]\n"
    "\"Playstation 2\"=500\n";

struct ComponentRegistryTest : DiscFixture {
    void SetUp() override
    {
        DiscFixture::SetUp();
        AddFile("ZOV.REG", kRegistryText);
        WriteIndex();
    }
    CConfiguration config{kKey, kKey};
};

}  // namespace

TEST_F(ComponentRegistryTest, FillsRecordsFromThePlatformValues)
{
    CComponents components;
    ASSERT_EQ(components.ReadConfiguration(config, "Renderers"), 0);
    EXPECT_EQ(components.GetRecords().size(), 2u);

    const ComponentRecord* gl = components.FindByName("gl");
    ASSERT_NE(gl, nullptr);
    EXPECT_EQ(gl->description, "OpenGL renderer");
    EXPECT_EQ(gl->library, "libs/gl.dll");
    EXPECT_EQ(gl->ulClassID, 12009u);
    EXPECT_EQ(gl->ulLibraryHandle, 0u);

    // Listed after a record with a description and a library, yet without both.
    const ComponentRecord* ps2 = components.FindByName("ps2");
    ASSERT_NE(ps2, nullptr);
    EXPECT_EQ(ps2->description, "");
    EXPECT_EQ(ps2->library, "");
    EXPECT_EQ(ps2->ulClassID, 12002u);

    // Three fields, or no value for this platform: skipped.
    EXPECT_EQ(components.FindByName("three"), nullptr);
    EXPECT_EQ(components.FindByName("pconly"), nullptr);
    // Names are compared as stored: callers normalise first.
    EXPECT_EQ(components.FindByName("GL"), nullptr);
}

TEST_F(ComponentRegistryTest, EmptyOrUnusableKeysLeaveTheRegistryEmpty)
{
    const struct {
        const char* key;
        int32_t result;
    } cases[] = {{"Empty", 1}, {"NoPlatform", 1}, {"Nowhere", 0x0F000065}};
    for (const auto& c : cases) {
        CComponents components;
        EXPECT_EQ(components.ReadConfiguration(config, c.key), c.result) << c.key;
        EXPECT_TRUE(components.GetRecords().empty()) << c.key;
    }
}

TEST_F(ComponentRegistryTest, LaterSubkeyWithTheSameClassIDWins)
{
    CComponents components;
    ASSERT_EQ(components.ReadConfiguration(config, "Twice"), 0);
    ASSERT_EQ(components.GetRecords().size(), 1u);
    EXPECT_EQ(components.FindByName("first"), nullptr);
    const ComponentRecord* second = components.FindByName("second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ulClassID, 500u);
    EXPECT_EQ(second->library, "");
}
