#pragma once
// AI definition files written as text in the test: ReadAIText reads one
// into an AI parse tree through the AI generator's read, and AIFileFixture
// processes such files as the game does, with a filter manager filled from
// every "VrmlFilter" factory, over the AI mover world (real crafts, the
// controllers, the AI task registered as "AITask").
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/AIVrmlGenerator.h"
#include "ai/AIVrmlParseTree.h"
#include "core/ClassManager.h"
#include "core/Factory.h"
#include "storage/FilterManager.h"
#include "storage/MemoryStore.h"
#include "support/AIMoverFixture.h"
#include "support/VrmlText.h"

// The generator's read of the text into the tree: 0 or its error.
inline int32_t ReadAIText(const std::string& text, CAIVrmlParseTree& tree, CAIVrmlGenerator& generator)
{
    CMemoryStore store;
    if (FillTextStore(store, text) != 0) return 1;
    return generator.ReadResource(nullptr, &tree, store, nullptr, 0);
}

class AIFileFixture : public AIMoverFixture {
protected:
    void SetUp() override
    {
        AIMoverFixture::SetUp();
        filters.AddRegisteredFilters();
        ASSERT_NE(filters.GetGameObjectDB(), nullptr);
    }
    void TearDown() override
    {
        AIMoverFixture::TearDown();
        trees.clear();
    }

    // Reads and processes the file: the context name goes to its top-level
    // nodes, and the object, when given, is their context.
    int32_t Load(const std::string& text, const std::string& contextName = std::string(),
                 CZOVObject* context = nullptr)
    {
        trees.push_back(std::make_unique<CAIVrmlParseTree>());
        const int32_t read = ReadAIText(text, *trees.back(), generator);
        EXPECT_EQ(read, 0) << text;
        if (read != 0) return read;
        return filters.ProcessParseTreeWithContext(*trees.back(), contextName, context, true);
    }

    template <class T = CGameObject>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(db->FindObjectByName(name));
    }

    CAIVrmlGenerator generator;
    CFilterManager filters;
    std::vector<std::unique_ptr<CAIVrmlParseTree>> trees;
};
