#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ieee1394/Ieee1394.h"
#include "platform/ieee1394/IlinkHostPeer.h"
#include "platform/sif/IopBoot.h"
#include "support/TempDir.h"

TEST(IlinkHostPeer, KeepsNamesInsideItsRoot)
{
    TempDir dir("zov-peer");
    const std::filesystem::path& root = dir.Path();
    std::filesystem::create_directories(root / "Data" / "Sub");
    std::ofstream(root / "Data" / "Sub" / "File.TXT") << "x";
    CIlinkHostPeer peer(root.string());
    const struct {
        const char* name;
        bool refused;
    } cases[] = {
        {"../etc/passwd", true}, {"data/../../x", true}, {"/etc/passwd", true}, {"c:\\boot.ini", true},
        {"cdrom0:\\a", true},    {"", true},             {"host:", true},       {"a/..", true},
    };
    for (const auto& c : cases) EXPECT_EQ(peer.ResolvePath(c.name, false).empty(), c.refused) << c.name;
    EXPECT_EQ(peer.ResolvePath("host:data\\sub\\file.txt", false), (root / "Data" / "Sub" / "File.TXT").string());
    EXPECT_EQ(peer.ResolvePath("host0:DATA/./SUB/new.bin", true), (root / "Data" / "Sub" / "new.bin").string());
}

TEST(Ieee1394, ConsoleWritesCheckGenerationAndTheHostsWindow)
{
    struct Host : CIeee1394HostNode {
        std::vector<uint8_t> got;
        int32_t OnConsoleWrite(uint16_t, uint32_t offsetLow, const uint8_t* data, uint32_t size) override
        {
            if (offsetLow + size > 16) return SCE1394ERR_ADDRESS;
            got.insert(got.end(), data, data + size);
            return 0;
        }
        int32_t OnConsoleRead(uint16_t, uint32_t, uint8_t*, uint32_t) override { return 0; }
        void OnConsoleChanged() override {}
    } host;
    AttachIeee1394Host(&host);
    ASSERT_EQ(sce1394Initialize(nullptr), 0);
    const int32_t context = sce1394TrAlloc(kIeee1394HostNode, 2);
    ASSERT_GE(context, 0);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(sce1394TrWrite(context, 2, 0, 8, bytes, sce1394SbGenNumber()), 0);
    sce1394SbReset();
    EXPECT_EQ(sce1394TrWrite(context, 2, 0, 8, bytes, 0), SCE1394ERR_GENERATION);
    EXPECT_EQ(sce1394TrWrite(context, 2, 12, 8, bytes, sce1394SbGenNumber()), SCE1394ERR_ADDRESS);
    FailNextIeee1394ConsoleWrites(1);
    EXPECT_EQ(sce1394TrWrite(context, 2, 0, 8, bytes, sce1394SbGenNumber()), SCE1394ERR_ERROR);
    EXPECT_EQ(host.got, std::vector<uint8_t>(bytes, bytes + 8));
    // No range registered and the console not yet on the bus: refused.
    EXPECT_EQ(Ieee1394HostWrite(0, 0, bytes, 4), SCE1394ERR_NO_NODE);
    DetachIeee1394Host(&host);
    ResetIopForTests();
}
