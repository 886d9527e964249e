#pragma once
// The steps every turret set-up shares: a turret text of three or four
// parts ("<suffix>|<flight information>|<AI file>[|<owner suffix>]") on an
// actor names a child craft (the actor's name followed by the suffix); the
// AI file builds the turret's brain under "<turret>ai", and a flight model
// of the information's class, "<turret>fm", flies it. What each caller
// does after that (whose brain the turret serves) and the wording of a
// missing child stay the caller's.
//
// Also the resources the AI set-ups hold while they work, and the flight
// model of an information's class, which the actor set-up needs too.
#include <cstdint>
#include <string>

#include "core/ValueList.h"

class CAbsGameObjectDB;
class CActor;
class CBrain;
class CCraft;
class CFilterManager;
class CFlightModel;
class CFlightModelInfo;
class CResource;
class CResourceManager;
class CVrmlParseTree;

// The resources a set-up holds; whatever it still holds is given back when
// it ends.
class CHeldResources {
public:
    explicit CHeldResources(CResourceManager* manager) : mpManager(manager) {}
    ~CHeldResources();
    CHeldResources(const CHeldResources&) = delete;
    CHeldResources& operator=(const CHeldResources&) = delete;

    // The named resource of that kind, held; null (nothing held) when it
    // cannot be had or is of another kind.
    CFlightModelInfo* GetInfo(const std::string& name);
    // The flight information the actor's "fm" property names ("default.flt"
    // when it is empty), held: true with info null for "none"; false after
    // the error line when it cannot be had.
    bool GetActorInfo(CActor& actor, CFlightModelInfo*& info);
    CVrmlParseTree* GetFile(const std::string& name);
    void Release(CResource*& resource);
    void ReleaseInfo() { Release(mpInfo); }
    void ReleaseFile() { Release(mpFile); }
    // The file's reference passes to its new holder.
    CResource* TakeFile();

private:
    CResource* Get(const std::string& name, bool info);

    CResourceManager* mpManager;
    CResource* mpInfo = nullptr;
    CResource* mpFile = nullptr;
};

// A flight model of the information's class, named, not yet in the
// database; null (nothing left) when the class makes no flight model.
CFlightModel* CreateFlightModel(const CFlightModelInfo& info, const std::string& name);

class CTurretAttachment {
public:
    // How the caller wants the shared steps taken.
    struct SOptions {
        // The warning for a child that is missing or no craft (child name,
        // actor name).
        const char* missingChildFormat;
        // The child gets the property "nodirector" true once found.
        bool markNoDirector = false;
        // A plain brain of the name is taken when no sub-brain is found.
        bool acceptPlainBrain = false;
        // The brain keeps the AI file; otherwise it is given back as soon
        // as the file has been applied.
        bool brainKeepsFile = true;
    };

    CTurretAttachment(CResourceManager* resources, CFilterManager* filters, CAbsGameObjectDB& database)
        : mpResources(resources), mpFilters(filters), mDatabase(database), mHeld(resources)
    {
    }

    // Splits the property, finds the child craft, gets the flight
    // information and the AI file, applies the file, finds the brain it
    // built and gives the turret its flight model, logging each failure
    // with its own line. True when the turret's brain stands ready for its
    // owner; an empty property answers false without a word.
    bool Prepare(CActor& actor, const std::string& key, const SOptions& options);

    // After Prepare: the parts of the text, the names and what was found.
    const CValueList& GetParts() const { return mParts; }
    const std::string& GetActorName() const { return mActorName; }
    const std::string& GetTurretName() const { return mTurretName; }
    const std::string& GetBrainName() const { return mBrainName; }
    CCraft* GetTurret() const { return mpTurret; }
    CBrain* GetBrain() const { return mpBrain; }

    // The property's text; empty when the actor has no such property.
    static std::string PropertyText(CActor& actor, const std::string& name);

private:
    CResourceManager* mpResources;
    CFilterManager* mpFilters;
    CAbsGameObjectDB& mDatabase;
    CHeldResources mHeld;
    CValueList mParts;
    std::string mActorName;
    std::string mTurretName;
    std::string mBrainName;
    CCraft* mpTurret = nullptr;
    CBrain* mpBrain = nullptr;
};
