#pragma once
// CComponents holds the interchangeable implementations (components) that
// the configuration offers for one role, such as the renderers: each record
// names a class ID for the class manager and, optionally, a class library
// to load first. Records are keyed by class ID; the registry owns them.
#include <cstdint>
#include <string>
#include <unordered_map>

class CConfiguration;

struct ComponentRecord {
    std::string name;          // leaf of the configuration subkey, normalised
    std::string description;   // the subkey's "Description", or empty
    std::string library;       // normalised library path, or empty
    uint32_t ulLibraryHandle = 0;  // set by whoever loads the library
    uint32_t ulClassID = 0;
};

class CComponents {
public:
    using RecordMap = std::unordered_map<uint32_t, ComponentRecord*>;

    CComponents();
    virtual ~CComponents();
    CComponents(const CComponents&) = delete;
    CComponents& operator=(const CComponents&) = delete;

    // Adds a record for every subkey of the key (read-only tree) that has a
    // well-formed value for the running platform. 0 when at least one record
    // is held afterwards, 1 when none is, the configuration's code when the
    // key cannot be listed, 100 when memory runs out.
    int32_t ReadConfiguration(CConfiguration& configuration, const std::string& key);
    // The first record whose stored (lower-case) name equals the text
    // exactly, or null: callers normalise the name first.
    ComponentRecord* FindByName(const std::string& name) const;
    // Deletes every record.
    void Clear();

    const RecordMap& GetRecords() const { return m_records; }

private:
    RecordMap m_records;
};
