#pragma once
// A Game ARC is the text file that scripts the game flow: an ordered list of
// named steps, each a block of "key = value" properties between a "step
// <name>" line and an "endstep" line. CGameARC owns its steps (property
// sets) and finds them by position in file order or by lower-case name; a
// loaded ARC is never purged from the resource cache. CGameARCGenerator
// reads ".game" files into it.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/PropertySet.h"
#include "storage/ResourceGenerator.h"

class CStorage;

class CGameARC : public CResource {
public:
    static constexpr uint16_t kResTypeID = 1538;

    CGameARC();
    CGameARC(const CGameARC&) = delete;
    CGameARC& operator=(const CGameARC&) = delete;
    // Deletes every step.
    ~CGameARC() override;

    uint16_t GetResTypeID() const override { return kResTypeID; }
    bool IsPurgeable() const override { return false; }
    // Deletes every step; the ARC is empty and may be read again.
    void Unload() override;

    // Empties the ARC, then reads the whole text. 0, or 1 after logging the
    // first fault with its line number; then the ARC is left empty.
    int32_t ReadSteps(CStorage& storage);

    uint32_t GetStepCount() const { return static_cast<uint32_t>(m_steps.size()); }
    // The step at a zero-based position in file order; null past the end.
    CPropertySet* GetStep(uint32_t index) const;
    // The step of a name exactly as given (callers trim and lower-case it)
    // and its position; null, with the position untouched, when unknown.
    CPropertySet* FindStep(const std::string& name, uint32_t& index) const;
    // Takes the step over: appended under a new name, or put in the place
    // of the step of that name, which is deleted. Always 0.
    int32_t SetStep(const std::string& name, CPropertySet* step);

private:
    std::unordered_map<std::string, CPropertySet*> m_table;
    std::vector<CPropertySet*> m_steps;
};

class CGameARCGenerator : public CStdResGenerator<CGameARC> {
public:
    static constexpr uint32_t kClassID = 22008;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Game ARC"; }
    uint16_t GetResTypeID() const override { return CGameARC::kResTypeID; }
    const char* GetExtension() const override { return "game"; }

    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
