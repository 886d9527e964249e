#include "particles/script/ParticleModelScript.h"

#include <new>

#include "core/Log.h"
#include "platform/host/ShownText.h"
#include "storage/Storage.h"

void CParticleModelScript::Unload()
{
    for (CParticleOpList* list : {&mInitOps, &mInitOnceOps, &mUpdateOps, &mUpdateOnceOps}) CParticleOpList().swap(*list);
    std::vector<std::string>().swap(mParticleVarNames);
    std::vector<std::string>().swap(mSingleNames);
    std::vector<SParticleVector>().swap(mSingleValues);
    std::vector<bool>().swap(mSingleIsProperty);
    std::vector<SParticleVector>().swap(mConstants);
}

void CParticleModelScript::AppendOps(CParticleOpList& destination, const CParticleOpList& source)
{
    destination.insert(destination.end(), source.begin(), source.end());
}

namespace {
int32_t FindNoCase(const std::vector<std::string>& names, const std::string& name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (CParticleParser::EqualsNoCase(names[i], name.c_str())) return static_cast<int32_t>(i);
    return -1;
}
}  // namespace

int32_t CParticleModelScript::FindParticleVariable(const std::string& name) const
{
    return FindNoCase(mParticleVarNames, name);
}

int32_t CParticleModelScript::FindSingle(const std::string& name) const { return FindNoCase(mSingleNames, name); }

int32_t ReadParticleScriptText(CStorage& item, std::string& text)
{
    const uint32_t size = item.GetSize();
    try {
        text.assign(size_t(size) + 1, '\0');
    } catch (const std::bad_alloc&) {
        return kResourceOutOfMemory;
    }
    uint32_t count = size;
    if (size != 0 && (item.Read(text.data(), count) != 0 || count != size)) return kResourceFailed;
    text[size] = '\0';
    return 0;
}

int32_t CParticleModelScriptGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item,
                                                    CPackage*, uint8_t)
{
    auto* script = dynamic_cast<CParticleModelScript*>(resource);
    if (!script) return kResourceFailed;
    std::string text;
    if (int32_t result = ReadParticleScriptText(item, text); result != 0) return result;

    const std::string savedName = GetFileName();
    CParticleModelScript* savedScript = mpScript;
    SetFileName(resource->GetNameText());
    mpScript = script;
    const bool parsed = Parse(text.c_str());
    for (CParticleOpList& list : mLists) CParticleOpList().swap(list);
    SetFileName(savedName);
    mpScript = savedScript;
    if (!parsed) return kResourceFailed;
    resource->AddSize(16 * script->GetOpCount());
    return 0;
}

void CParticleModelScriptGenerator::OnBegin()
{
    mSection = kSectionInitOnce;
    for (CParticleOpList& list : mLists) list.clear();
}

void CParticleModelScriptGenerator::OnEnd()
{
    CParticleModelScript& s = *mpScript;
    LogInfo("File: \"%s\"  Done.", host::CShownText(GetFileName()).c_str());
    LogInfo("Particle Size: %u bytes.", 16 * s.GetParticleVarCount());
    LogInfo("Single Size: %u bytes.", 16 * s.GetSingleCount());
    LogInfo("Init Once Count: %zu", mLists[kSectionInitOnce].size());
    LogInfo("Init Count: %zu", mLists[kSectionInit].size());
    LogInfo("Update Once Count: %zu", mLists[kSectionUpdateOnce].size());
    LogInfo("Update Count: %zu", mLists[kSectionUpdate].size());
    LogInfo("Compiling...");
    s.AppendOps(s.mInitOnceOps, mLists[kSectionInitOnce]);
    s.AppendOps(s.mInitOps, mLists[kSectionInit]);
    s.AppendOps(s.mUpdateOnceOps, mLists[kSectionUpdateOnce]);
    s.AppendOps(s.mUpdateOps, mLists[kSectionUpdate]);
    for (CParticleOpList& list : mLists) CParticleOpList().swap(list);
    LogInfo("Done.");
    LogInfo("%s", "");
}

void CParticleModelScriptGenerator::OnLineEnd() { mLists[mSection].push_back(mOp); }

uint32_t CParticleModelScriptGenerator::SingleIndex(const std::string& name)
{
    CParticleModelScript& s = *mpScript;
    const int32_t found = s.FindSingle(name);
    if (found >= 0) return static_cast<uint32_t>(found);
    s.mSingleNames.push_back(name);
    SParticleVector start;
    start.v[3] = 1.0f;
    s.mSingleValues.push_back(start);
    s.mSingleIsProperty.push_back(false);
    return static_cast<uint32_t>(s.mSingleNames.size() - 1);
}

uint32_t CParticleModelScriptGenerator::ParticleVarIndex(const std::string& name)
{
    CParticleModelScript& s = *mpScript;
    const int32_t found = s.FindParticleVariable(name);
    if (found >= 0) return static_cast<uint32_t>(found);
    s.mParticleVarNames.push_back(name);
    return static_cast<uint32_t>(s.mParticleVarNames.size() - 1);
}

int32_t CParticleModelScriptGenerator::HandleFirst(const char*& pos)
{
    const std::string first = ReadToken(pos);
    static const struct {
        const char* name;
        uint8_t section;
    } kSections[] = {{"init:", kSectionInit},
                     {"initonce:", kSectionInitOnce},
                     {"update:", kSectionUpdate},
                     {"updateonce:", kSectionUpdateOnce}};
    for (const auto& section : kSections) {
        if (EqualsNoCase(first, section.name)) {
            mSection = section.section;
            return kHandledNoEnd;
        }
    }
    if (EqualsNoCase(first, "inherit")) {
        std::string name = ReadToken(pos);
        bool single = false;
        if (EqualsNoCase(name, "single")) {
            single = true;
            name = ReadToken(pos);
        }
        uint32_t mask = 0;
        ParseComponentMask(name, mask);
        mOp.code = kOpInherit;
        mOp.operand = -1;
        if (single) {
            mOp.destination = SingleIndex(name);
            mOp.flags = mask | kOpDestSingle | kOpOperandSingle;
        } else {
            mOp.destination = ParticleVarIndex(name);
            mOp.flags = mask;
        }
        return kHandled;
    }
    if (EqualsNoCase(first, "global")) {
        std::string name = ReadToken(pos);
        uint32_t mask = 0;
        ParseComponentMask(name, mask);
        mOp.code = kOpGlobal;
        mOp.destination = SingleIndex(name);
        mOp.operand = -1;
        mOp.flags = mask;
        return kHandled;
    }
    const bool property = EqualsNoCase(first, "property");
    if (property || EqualsNoCase(first, "single")) {
        std::string name = ReadToken(pos);
        // The selector is read and not used: the whole literal is stored.
        uint32_t mask = 0;
        ParseComponentMask(name, mask);
        if (ReadToken(pos) != "=") return kError;
        const uint32_t index = SingleIndex(name);
        if (property) mpScript->mSingleIsProperty[index] = true;
        ParseVector(pos, mpScript->mSingleValues[index].v);
        return kHandledNoEnd;
    }

    std::string name = first;
    uint32_t mask = 0;
    ParseComponentMask(name, mask);
    if (InOnceSection()) {
        mOp.destination = SingleIndex(name);
        mOp.flags = mask | kOpDestSingle;
    } else if (const int32_t single = mpScript->FindSingle(name); single >= 0) {
        mOp.destination = static_cast<uint32_t>(single);
        mOp.flags = mask | kOpDestSingle;
    } else {
        mOp.destination = ParticleVarIndex(name);
        mOp.flags = mask;
    }
    return kNotHandled;
}

int32_t CParticleModelScriptGenerator::HandleSecond(const char*& pos)
{
    const std::string op = ReadToken(pos);
    uint32_t code = 0;
    if (op == "=") {
        code = kOpSet;
    } else if (op.size() >= 2 && op[1] == '=') {
        switch (std::tolower(static_cast<unsigned char>(op[0]))) {
        case 'v': code = kOpVariation; break;
        case 't': code = kOpTime; break;
        case 'r': code = kOpRotate; break;
        case 'n': code = kOpNormal; break;
        case 'i': code = kOpInteger; break;
        case 'c': code = kOpCone; break;
        case '/': code = kOpDiv; break;
        case '*': code = kOpMul; break;
        case '-': code = kOpSub; break;
        case '+': code = kOpAdd; break;
        default: break;
        }
    }
    if (code == 0) {
        Error("Unrecognized operator \"%s\".", host::CShownText(op).c_str());
        return kError;
    }
    mOp.code = code;
    return kNotHandled;
}

int32_t CParticleModelScriptGenerator::HandleThird(const char*& pos)
{
    if (mOp.code == kOpSet) {
        static const struct {
            const char* name;
            uint32_t code;
        } kNamed[] = {{"rot", kOpRotate},       {"rotate", kOpRotate},     {"vari", kOpVariation},
                      {"variation", kOpVariation}, {"norm", kOpNormal},   {"normal", kOpNormal},
                      {"cone", kOpCone},         {"time", kOpTime},         {"emitpos", kOpEmitPos},
                      {"emitnorm", kOpEmitNorm}, {"min", kOpMin},           {"max", kOpMax},
                      {"int", kOpInteger},       {"integer", kOpInteger}};
        const char* after = pos;
        const std::string token = ReadToken(after);
        for (const auto& named : kNamed) {
            if (EqualsNoCase(token, named.name)) {
                mOp.code = named.code;
                pos = after;
                break;
            }
        }
    }
    SParticleVector literal;  // components a literal does not give are 0
    if (ParseVector(pos, literal.v)) {
        auto& constants = mpScript->mConstants;
        size_t i = 0;
        while (i < constants.size() &&
               !(constants[i].v[0] == literal.v[0] && constants[i].v[1] == literal.v[1] &&
                 constants[i].v[2] == literal.v[2] && constants[i].v[3] == literal.v[3]))
            ++i;
        if (i == constants.size()) constants.push_back(literal);
        mOp.operand = static_cast<int32_t>(i);
        mOp.flags |= kOpOperandConstant;
        return kNotHandled;
    }
    const std::string name = ReadToken(pos);
    if (name.empty()) {
        mOp.operand = -1;
    } else if (InOnceSection()) {
        mOp.operand = static_cast<int32_t>(SingleIndex(name));
        mOp.flags |= kOpOperandSingle;
    } else if (const int32_t single = mpScript->FindSingle(name); single >= 0) {
        mOp.operand = single;
        mOp.flags |= kOpOperandSingle;
    } else {
        mOp.operand = static_cast<int32_t>(ParticleVarIndex(name));
    }
    return kNotHandled;
}
