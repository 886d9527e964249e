#pragma once
// One selectable special power of a craft: one or more powers under keys
// (one variant per activation level, say), optionally its own power data,
// and where and with which objects its charge is shown. The bundle owns
// its powers and holds one reference to its power data.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "powers/ZenthPower.h"

class CValue;
class CZenthHost;
class CZenthPowerDataRes;

class CZenthBundle {
public:
    using Table = std::unordered_map<std::string, ZenthPowerEntry>;

    enum : uint32_t { kCoalesceAtTarget = 0, kCoalesceAtOwner = 1 };

    CZenthBundle() = default;
    // Deletes the powers and releases the power data.
    virtual ~CZenthBundle();
    CZenthBundle(const CZenthBundle&) = delete;
    CZenthBundle& operator=(const CZenthBundle&) = delete;

    // Stores the power (taken) under the key, deleting one stored there
    // before; the entry starts inactive. 0. Tells the owning host, whose
    // list of running entries may hold the one replaced.
    int32_t SetPower(const std::string& key, CZenthPower* power);
    // "zenthdata" (the power data by resource name; the load's result),
    // "coalescetype" ("target" or "owner", exact), "coalesceclass" and
    // "coalesceerrorclass" (a factory's name; none gives 0 and 1). 1 for
    // any other name or value.
    virtual int32_t SetProperty(const std::string& name, const CValue& value);

    // True when every power answers true (stops at the first false).
    bool CanActivate(CZenthHost* host);
    // Fires the entry the power data names for the level (or for the
    // charge time, scaled): 1 without power data, for an empty table or
    // without that entry; else the power's answer, the entry marked active
    // on 0. The host's meditation time is set from the data first.
    int32_t ActivateByLevel(CZenthHost* host, float level);
    int32_t ActivateByCoalesceTime(CZenthHost* host, float time);

    // Entries change only through the bundle and its owning host: the host
    // keeps a list of the running ones, renewed when either tells it.
    Table& GetTable() { return mTable; }
    // The host that owns the bundle (set when it takes the bundle), told
    // of every change of the table and every entry fired.
    void SetOwner(CZenthHost* host) { mpOwner = host; }
    CZenthPowerDataRes* GetPowerData() const { return mpPowerData; }
    // The name of the class record's bundle ("lightning"); empty for one
    // made otherwise. Only messages use it.
    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }
    uint32_t GetCoalesceType() const { return mCoalesceType; }
    uint32_t GetCoalesceClassID() const { return mCoalesceClassID; }
    uint32_t GetCoalesceErrorClassID() const { return mCoalesceErrorClassID; }

private:
    int32_t Fire(CZenthHost* host, float value, bool scaled);
    void TellOwner();

    Table mTable;
    std::string mName;
    CZenthHost* mpOwner = nullptr;
    CZenthPowerDataRes* mpPowerData = nullptr;
    uint32_t mCoalesceType = kCoalesceAtOwner;
    uint32_t mCoalesceClassID = 0;
    uint32_t mCoalesceErrorClassID = 0;
};

// Power data by resource name through "ResMgr": the reference held in
// `data` is given back first, then the named one taken (null when the
// load fails or the resource is no power data). The load's result, 1 for
// another kind of resource.
int32_t LoadZenthPowerData(CZenthPowerDataRes*& data, const std::string& name);
// Gives the reference back; the pointer becomes null.
void ReleaseZenthPowerData(CZenthPowerDataRes*& data);
// The class ID of the factory of that name; 0 when there is none.
uint32_t FindEffectClassID(const std::string& className);
