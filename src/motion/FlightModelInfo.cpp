#include "motion/FlightModelInfo.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "geometry/ResourceRefs.h"
#include "platform/host/ShownText.h"
#include "storage/FileProblem.h"
#include "storage/ResourceManager.h"
#include "storage/Storage.h"

namespace {

// What a key does with its values.
enum class EKind {
    kText,          // 1 value: the text
    kFloat,         // 1 value
    kDegrees,       // 1 value, degrees to radians
    kAbsDegrees,    // 1 value, degrees to radians, made positive
    kClamped,       // 1 value, clamped to [0, 1]
    kNotNegative,   // 1 value of 0 or more: below 0 the line is refused
    kHalf,          // 1 value, halved
    kBool,          // 1 value, its boolean view
    kFirstFloat,    // the first value, however many there are
    kFirstDegrees,  // the first value in degrees, however many there are
    kTriple,        // 3 values
    kTripleDegrees, // 3 values in degrees
    kRateAndSpeed,  // 3 or more values in degrees; with exactly 4 the fourth, as it stands, is the speed
    kExtends,
    kBoostModel,
    kBrakeModel,
};

struct SKey {
    const char* key;
    EKind kind;
    float SFlightSettings::*number = nullptr;
    CVector3 SFlightSettings::*triple = nullptr;
    bool SFlightSettings::*flag = nullptr;
    std::string SFlightSettings::*text = nullptr;
};

using S = SFlightSettings;

// The keys in the order they are tried.
const SKey kKeys[] = {
    {.key = "classname", .kind = EKind::kText, .text = &S::className},
    {.key = "extends", .kind = EKind::kExtends},
    {.key = "maxvelocity", .kind = EKind::kFloat, .number = &S::maxVelocity},
    {.key = "minvelocity", .kind = EKind::kFloat, .number = &S::minVelocity},
    {.key = "turnratemaxvelocity",
     .kind = EKind::kRateAndSpeed,
     .number = &S::turnRateMaxVelocitySpeed,
     .triple = &S::turnRateMaxVelocity},
    {.key = "turnrateminvelocity",
     .kind = EKind::kRateAndSpeed,
     .number = &S::turnRateMinVelocitySpeed,
     .triple = &S::turnRateMinVelocity},
    {.key = "minvelocityturnrate",
     .kind = EKind::kRateAndSpeed,
     .number = &S::turnRateMinVelocitySpeed,
     .triple = &S::turnRateMinVelocity},
    {.key = "turnratecornervelocity", .kind = EKind::kTripleDegrees, .triple = &S::turnRateCornerVelocity},
    {.key = "turnratezerovelocity", .kind = EKind::kTripleDegrees, .triple = &S::turnRateZeroVelocity},
    {.key = "pushmult", .kind = EKind::kFloat, .number = &S::pushMult},
    {.key = "inducedroll", .kind = EKind::kFloat, .number = &S::inducedRoll},
    // Sets the zero-speed rates, as they stand: files written for it rely on that.
    {.key = "cornervelmult", .kind = EKind::kTriple, .triple = &S::turnRateZeroVelocity},
    {.key = "bankangle", .kind = EKind::kDegrees, .number = &S::bankAngle},
    {.key = "bankrate", .kind = EKind::kDegrees, .number = &S::bankRate},
    {.key = "bankforce", .kind = EKind::kFloat, .number = &S::bankForce},
    {.key = "bankcounterforce", .kind = EKind::kFloat, .number = &S::bankCounterForce},
    {.key = "allowedaoanormalized", .kind = EKind::kClamped, .number = &S::allowedAoaNormalized},
    // A negative friction feeds the turn rates back into themselves until
    // they overflow.
    {.key = "angularfriction", .kind = EKind::kNotNegative, .number = &S::angularFriction},
    {.key = "angularfrictiondown", .kind = EKind::kNotNegative, .number = &S::angularFrictionDown},
    {.key = "friction", .kind = EKind::kFloat, .number = &S::friction},
    {.key = "throttledownfriction", .kind = EKind::kFloat, .number = &S::throttleDownFriction},
    {.key = "boostmultiplier", .kind = EKind::kFloat, .number = &S::boostMultiplier},
    {.key = "brakemultiplier", .kind = EKind::kFloat, .number = &S::brakeMultiplier},
    {.key = "autolevelpitchrate", .kind = EKind::kAbsDegrees, .number = &S::autoLevelPitchRate},
    {.key = "autolevelrollrate", .kind = EKind::kAbsDegrees, .number = &S::autoLevelRollRate},
    {.key = "overterrain", .kind = EKind::kBool, .flag = &S::overTerrain},
    {.key = "autolevel", .kind = EKind::kBool, .flag = &S::autoLevel},
    {.key = "counterrollmultiplier", .kind = EKind::kFloat, .number = &S::counterRollMultiplier},
    {.key = "counterrollspeed", .kind = EKind::kDegrees, .number = &S::counterRollSpeed},
    {.key = "maximumterrainroll", .kind = EKind::kDegrees, .number = &S::maximumTerrainRoll},
    {.key = "expertmode", .kind = EKind::kBool, .flag = &S::expertMode},
    {.key = "twojoystickweight", .kind = EKind::kHalf, .number = &S::twoJoystickWeight},
    {.key = "yawrate", .kind = EKind::kFirstDegrees, .number = &S::yawRate},
    {.key = "raiserate", .kind = EKind::kFirstFloat, .number = &S::raiseRate},
    {.key = "maxinducedroll", .kind = EKind::kFirstDegrees, .number = &S::maxInducedRoll},
    {.key = "maxinducedpitch", .kind = EKind::kFirstDegrees, .number = &S::maxInducedPitch},
    {.key = "inducedrollrate", .kind = EKind::kFirstDegrees, .number = &S::inducedRollRate},
    {.key = "inducedpitchrate", .kind = EKind::kFirstDegrees, .number = &S::inducedPitchRate},
    {.key = "heighttolerance", .kind = EKind::kFirstFloat, .number = &S::heightTolerance},
    {.key = "turretdata", .kind = EKind::kTripleDegrees, .triple = &S::turretData},
    {.key = "rotationaxis", .kind = EKind::kText, .text = &S::rotationAxis},
    {.key = "joystickaxis", .kind = EKind::kText, .text = &S::joystickAxis},
    {.key = "offsetheight", .kind = EKind::kFloat, .number = &S::offsetHeight},
    {.key = "offsetvariance", .kind = EKind::kFloat, .number = &S::offsetVariance},
    {.key = "offsetvelocity", .kind = EKind::kFloat, .number = &S::offsetVelocity},
    {.key = "allowedupangle", .kind = EKind::kDegrees, .number = &S::allowedUpAngle},
    {.key = "alloweddownangle", .kind = EKind::kDegrees, .number = &S::allowedDownAngle},
    {.key = "useterrainnormals", .kind = EKind::kBool, .flag = &S::useTerrainNormals},
    {.key = "boatminpitch", .kind = EKind::kDegrees, .number = &S::boatMinPitch},
    {.key = "boatmaxpitch", .kind = EKind::kDegrees, .number = &S::boatMaxPitch},
    {.key = "boatpitchrate", .kind = EKind::kDegrees, .number = &S::boatPitchRate},
    {.key = "processionaxis", .kind = EKind::kTriple, .triple = &S::processionAxis},
    {.key = "processionrate", .kind = EKind::kDegrees, .number = &S::processionRate},
    {.key = "rotationrate", .kind = EKind::kDegrees, .number = &S::rotationRate},
    {.key = "boostmodel", .kind = EKind::kBoostModel},
    {.key = "brakemodel", .kind = EKind::kBrakeModel},
};

// Set while a boost or a brake model is being read: such a model neither
// extends nor names models of its own.
bool gReadingBoostModel = false;
bool gReadingBrakeModel = false;

// The names of the files being read through a chain of "extends", outermost
// first, so that a chain that comes back to one of them is refused instead
// of reading without end.
std::vector<std::string>& FilesBeingRead()
{
    static std::vector<std::string> names;
    return names;
}

bool IsBeingRead(const std::string& name)
{
    const std::vector<std::string>& names = FilesBeingRead();
    return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
}

// Keeps a file's name on the list while it is read.
class CReadingFile {
public:
    explicit CReadingFile(const std::string& name) : mbListed(!name.empty())
    {
        if (mbListed) FilesBeingRead().push_back(name);
    }
    ~CReadingFile()
    {
        if (mbListed) FilesBeingRead().pop_back();
    }
    CReadingFile(const CReadingFile&) = delete;
    CReadingFile& operator=(const CReadingFile&) = delete;

private:
    bool mbListed;
};

void LogExtendsCycle(const std::string& extender, const std::string& name)
{
    Log(kLogError, "%s: \"extends\" comes back to %s, which is being read; nothing is copied.",
        host::CShownText(extender).c_str(), host::CShownText(name).c_str());
}

// The first count values as finite floats; false when one is no finite number.
bool ReadFloats(const CValueList& values, uint32_t count, float* out)
{
    for (uint32_t i = 0; i < count; ++i) {
        out[i] = values.GetAt(i).AsFloat();
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

// The flight-model information of a resource the manager handed out, or
// none (the reference is then given back).
CFlightModelInfo* TakeInfo(CResourceManager& manager, CResource* resource)
{
    auto* info = dynamic_cast<CFlightModelInfo*>(resource);
    if (!info && resource) manager.ReleaseResource(resource);
    return info;
}

void Extend(CFlightModelInfo& info, CResourceManager* manager, const std::string& name)
{
    if (gReadingBoostModel || gReadingBrakeModel) {
        Log(kLogError, "The boost or brake model (%s) is attempting to extend. Get Tavrin!",
            host::CShownText(info.GetNameText()).c_str());
        return;
    }
    if (IsBeingRead(NormalizedKey(name))) {
        LogExtendsCycle(info.GetNameText(), NormalizedKey(name));
        return;
    }
    if (!manager) return;
    CResource* found = nullptr;
    if (manager->GetResource(name, found, nullptr, nullptr) != 0) return;
    if (CFlightModelInfo* source = TakeInfo(*manager, found)) {
        info.CopySettings(*source);
        manager->ReleaseResource(found);
    }
}

void ReadModel(CFlightModelInfo*& model, bool& readingFlag, CResourceManager* manager, const std::string& name)
{
    if (gReadingBoostModel || gReadingBrakeModel || !manager) return;
    readingFlag = true;
    CResource* found = nullptr;
    const int32_t result = manager->GetResource(name, found, nullptr, nullptr);
    readingFlag = false;
    if (result != 0) return;
    if (CFlightModelInfo* read = TakeInfo(*manager, found)) {
        if (model) {
            CResource* old = model;
            manager->ReleaseResource(old);
        }
        model = read;
    }
}

// Where a line being read stands, for its messages, and what the file held.
struct SReading {
    const std::string& file;   // as DescribePackItem gives it
    uint32_t line = 0;         // 1-based
    bool content = false;      // a line other than a blank or a comment
    bool known = false;        // a line of a key the reader knows
};

void ApplyKey(CFlightModelInfo& info, CResourceManager* manager, const SKey& key, const CValueList& values,
              const SReading& reading)
{
    const uint32_t count = values.GetCount();
    float v[4] = {};
    switch (key.kind) {
    case EKind::kText:
        if (count == 1) info.*key.text = values.GetAt(0).AsString();
        break;
    case EKind::kFloat:
        if (count == 1 && ReadFloats(values, 1, v)) info.*key.number = v[0];
        break;
    case EKind::kDegrees:
        if (count == 1 && ReadFloats(values, 1, v)) info.*key.number = v[0] * kDegreesToRadians;
        break;
    case EKind::kAbsDegrees:
        if (count == 1 && ReadFloats(values, 1, v)) info.*key.number = std::fabs(v[0] * kDegreesToRadians);
        break;
    case EKind::kNotNegative:
        if (count != 1 || !ReadFloats(values, 1, v)) break;
        if (v[0] < 0.0f) {
            Log(kLogError, "Flight-model file %s, line %u: %s = %g is below 0; the line is left out.",
                host::CShownText(reading.file).c_str(), reading.line, key.key, static_cast<double>(v[0]));
            break;
        }
        info.*key.number = v[0];
        break;
    case EKind::kClamped:
        if (count == 1 && ReadFloats(values, 1, v)) info.*key.number = std::clamp(v[0], 0.0f, 1.0f);
        break;
    case EKind::kHalf:
        if (count == 1 && ReadFloats(values, 1, v)) info.*key.number = 0.5f * v[0];
        break;
    case EKind::kBool:
        if (count == 1) info.*key.flag = values.GetAt(0).AsBool();
        break;
    case EKind::kFirstFloat:
        if (ReadFloats(values, 1, v)) info.*key.number = v[0];
        break;
    case EKind::kFirstDegrees:
        if (ReadFloats(values, 1, v)) info.*key.number = v[0] * kDegreesToRadians;
        break;
    case EKind::kTriple:
        if (count == 3 && ReadFloats(values, 3, v)) info.*key.triple = CVector3(v[0], v[1], v[2]);
        break;
    case EKind::kTripleDegrees:
        if (count == 3 && ReadFloats(values, 3, v))
            info.*key.triple = CVector3(v[0], v[1], v[2]) * kDegreesToRadians;
        break;
    case EKind::kRateAndSpeed:
        if (count < 3 || !ReadFloats(values, count == 4 ? 4 : 3, v)) break;
        info.*key.triple = CVector3(v[0], v[1], v[2]) * kDegreesToRadians;
        if (count == 4) info.*key.number = v[3];
        break;
    case EKind::kExtends:
        if (count == 1) Extend(info, manager, values.GetAt(0).AsString());
        break;
    case EKind::kBoostModel:
        if (count == 1) ReadModel(info.pBoostModel, gReadingBoostModel, manager, values.GetAt(0).AsString());
        break;
    case EKind::kBrakeModel:
        if (count == 1) ReadModel(info.pBrakeModel, gReadingBrakeModel, manager, values.GetAt(0).AsString());
        break;
    }
}

void ReadLine(CFlightModelInfo& info, CResourceManager* manager, std::string& line, SReading& reading)
{
    ++reading.line;
    NormalizeKey(line);
    if (line.empty() || line.compare(0, 2, "//") == 0) return;
    reading.content = true;
    CValueList parts;
    parts.Split(line, '=', 0, 0);
    const std::string& key = parts.GetAt(0).AsString();
    const SKey* const found = std::find_if(std::begin(kKeys), std::end(kKeys),
                                           [&key](const SKey& entry) { return key == entry.key; });
    if (found == std::end(kKeys)) return;
    // A known key with a value it cannot take still says the file is one.
    reading.known = true;
    if (parts.GetCount() != 2) return;
    CValueList values;
    values.Split(parts.GetAt(1).AsString(), ',', 0, 1);
    ApplyKey(info, manager, *found, values, reading);
}

}  // namespace

CFlightModelInfo::~CFlightModelInfo() { CFlightModelInfo::Unload(); }

void CFlightModelInfo::Unload()
{
    const SFlightSettings defaults;
    maxVelocity = defaults.maxVelocity;
    turnRateMaxVelocity = defaults.turnRateMaxVelocity;
    turnRateCornerVelocity = defaults.turnRateCornerVelocity;
    turnRateZeroVelocity = defaults.turnRateZeroVelocity;
    pushMult = defaults.pushMult;
    inducedRoll = defaults.inducedRoll;
    cornerSpeedFractions = defaults.cornerSpeedFractions;
    angularFriction = defaults.angularFriction;
    friction = defaults.friction;
    GiveBack(pBoostModel);
    GiveBack(pBrakeModel);
}

void CFlightModelInfo::CopySettings(const CFlightModelInfo& source)
{
    if (&source == this) return;
    const float allowedAoa = allowedAoaNormalized;
    static_cast<SFlightSettings&>(*this) = source;
    allowedAoaNormalized = allowedAoa;
}

int32_t CFlightInfoGenerator::ReadResource(CResourceManager* manager, CResource* resource, CStorage& item,
                                           CPackage* package, uint8_t)
{
    auto* info = dynamic_cast<CFlightModelInfo*>(resource);
    if (!info) return kResourceFailed;
    const std::string& name = info->GetNameText();
    // Reached again through "extends" (also through the manager's default
    // standing in for a missing name): refused, so the chain ends here.
    if (!gReadingBoostModel && !gReadingBrakeModel && IsBeingRead(name)) {
        LogExtendsCycle(FilesBeingRead().back(), name);
        return kResourceFailed;
    }
    CReadingFile reading(gReadingBoostModel || gReadingBrakeModel ? std::string() : name);

    const std::string file = DescribePackItem(name, package);
    SReading lines{file};
    // CR, CR LF and LF all end a line.
    std::string line;
    bool afterCR = false;
    uint8_t c = 0;
    while (item.ReadByte(c) == 0) {
        if (c == '\n' && afterCR) {
            afterCR = false;
            continue;
        }
        afterCR = c == '\r';
        if (c == '\r' || c == '\n') {
            ReadLine(*info, manager, line, lines);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    if (!line.empty()) ReadLine(*info, manager, line, lines);
    // Text with not one line the reader knows is no flight model; flying
    // on the defaults it left would hide that.
    if (lines.content && !lines.known) {
        Log(kLogError, "Flight-model file %s holds no flight-model key (%u lines read): it is not a flight model.",
            host::CShownText(file).c_str(), lines.line);
        return kResourceFailed;
    }
    return 0;
}
