#pragma once
// Power data ("zpdata" files): a table that turns how long the pilot
// charged a power into the variant that fires (an entry's name) and the
// wait before the next charge (its meditation time). Entries stay sorted
// by threshold, equal thresholds in the order they were added; a level
// picks the last entry whose threshold is at most the level (the first
// entry for a level below them all). Charge times are divided by the
// table's scale before the lookup.
//
// File format: lines end at a line feed; a last line without one is not
// read. Each line is trimmed and lower-cased; empty lines and "//" lines
// are skipped. "threshold, name, meditation" adds an entry; "scale, n"
// with n above 0 sets the scale. Any other line is bad: it is logged with
// the file's name and line number, the rest is read, and the file fails.
// Numbers that are not finite make their line bad.
#include <cstdint>
#include <string>
#include <vector>

#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

struct ZenthPowerDataEntry {
    float fThreshold = 0.0f;
    std::string name;  // lower case
    float fMeditationTime = 0.0f;  // seconds
};

class CZenthPowerDataRes : public CResource {
public:
    static constexpr uint16_t kResTypeID = 0x1102;

    CZenthPowerDataRes() = default;
    ~CZenthPowerDataRes() override = default;

    uint16_t GetResTypeID() const override { return kResTypeID; }
    // Empties the table and puts the scale back to 1, so that a reload
    // never mixes two readings.
    void Unload() override;
    bool IsPurgeable() const override { return true; }

    // 0 with the chosen entry's name and meditation time; 1 for an empty
    // table (nothing written).
    int32_t Lookup(float level, std::string& name, float& meditationTime) const;
    // Lookup of the time divided by the scale.
    int32_t LookupScaled(float time, std::string& name, float& meditationTime) const;
    // Goes in front of the first entry with a greater threshold.
    void AddEntry(float threshold, const std::string& name, float meditationTime);
    // The entries, each placed as `AddEntry` would place it in turn.
    void AddEntries(std::vector<ZenthPowerDataEntry>&& entries);

    const std::vector<ZenthPowerDataEntry>& GetEntries() const { return mEntries; }
    float GetScale() const { return mfScale; }
    void SetScale(float scale) { mfScale = scale; }

private:
    std::vector<ZenthPowerDataEntry> mEntries;
    float mfScale = 1.0f;
};

class CZenthPowerDataResGenerator : public CStdResGenerator<CZenthPowerDataRes> {
public:
    static constexpr uint32_t kClassID = 16161;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "Zenth Power Data Resource"; }
    uint16_t GetResTypeID() const override { return CZenthPowerDataRes::kResTypeID; }
    const char* GetExtension() const override { return "zpdata"; }

    // 0; 1 when a line was bad; the storage's code when the item cannot
    // be read.
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;
};
