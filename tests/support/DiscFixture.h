#pragma once
// A disc laid out in a temporary directory for one test: files go under
// ZOVRNM/, the disc index is written by the discindex tool (or by hand for
// malformed indexes), and the medium is the DVD. Afterwards the index is
// forgotten and the medium is the host again, the process's default, for
// the tests that run next in the same process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StorageMedium.h"
#include "discindex/DiscIndex.h"
#include "platform/cdvd/CdFileSystem.h"
#include "storage/CDIndex.h"
#include "support/TempDir.h"

struct DiscFixture : testing::Test {
    TempDir disc{"zov-disc"};

    void SetUp() override
    {
        SetStorageMedium(kMediumDVD);
        Relayout();
    }
    void TearDown() override
    {
        UnloadCDIndex();
        SetStorageMedium(kMediumHost);
    }

    // The disc changed: lay it out afresh and forget the index read from it.
    void Relayout()
    {
        SetDiscRoot(disc.Path());
        UnloadCDIndex();
        CdClearReadLog();
    }

    void AddFile(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        disc.WriteFile("ZOVRNM/" + relative, bytes);
        Relayout();
    }

    void AddFile(const std::string& relative, const std::string& text)
    {
        disc.WriteFile("ZOVRNM/" + relative, text);
        Relayout();
    }

    // The index of every file added so far, as the tool writes it.
    void WriteIndex()
    {
        std::string error;
        ASSERT_TRUE(WriteDiscIndex(disc.Path(), &error)) << error;
        Relayout();
    }

    void WriteIndexText(const std::string& text) { AddFile("ZUDADUVE.CD", text); }
};
