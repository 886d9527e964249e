#pragma once
// Packs and a registry file under a temporary host root: the fixture of the
// suites that read resources through the resource manager. The host root
// points at a fresh temporary directory for the fixture's life; WritePack
// writes a pack file there with the pack writer, WriteRegistry a "zov.reg"
// whose configuration key is kConfigKey.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "packtool/PackWriter.h"
#include "platform/host/HostFileIo.h"
#include "support/TempDir.h"

inline const char* const kConfigKey = "SOFTWARE\\Brennvale\\DI2 Diz Edazuzez";

struct PackHostFixture {
    TempDir host{"zov-res"};

    PackHostFixture() { SetHostRoot(host.Path()); }

    // A pack file under the host root holding the named items in order.
    void WritePack(const std::string& file, const std::vector<std::pair<std::string, std::string>>& items)
    {
        std::vector<PackWriterItem> packItems;
        for (const auto& [name, text] : items) {
            PackWriterItem item;
            item.name = name;
            item.data.assign(text.begin(), text.end());
            packItems.push_back(std::move(item));
        }
        std::string error;
        ASSERT_TRUE(WritePackFile(host / file, packItems, PackWriterOptions(), &error)) << error;
    }

    // zov.reg with the given value lines in the configuration key (and the
    // "Resources" key's lines, when given).
    void WriteRegistry(const std::string& rootLines, const std::string& resourceLines = "")
    {
        std::string text = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\" + std::string(kConfigKey) + "]\r\n" + rootLines;
        if (!resourceLines.empty())
            text += "[HKEY_LOCAL_MACHINE\\" + std::string(kConfigKey) + "\\Resources]\r\n" + resourceLines;
        host.WriteFile("zov.reg", text);
    }
};
