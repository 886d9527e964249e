#pragma once
// The objects of a script class are objects of its nearest native class T,
// extended by a link to the script class's information (held by the
// metabase, never owned here). Through that link they answer the script
// class's ID, its name as dispatch name and kind tests along its chain of
// class information; everything else is T's.
#include <cstdint>
#include <string>

#include "core/ClassMetadata.h"
#include "core/PropertySet.h"
#include "core/Value.h"

// The part every script object adds to its native class, so that the
// script class can link a new object without knowing T.
class CScriptObjectPart {
public:
    // A chain longer than this can only be a loop; the kind test ends there.
    static constexpr int kMaxChainDepth = 1024;

    CClassInfo* GetScriptClassInfo() const { return mpClassInfo; }
    void SetScriptClassInfo(CClassInfo* classInfo) { mpClassInfo = classInfo; }

protected:
    CScriptObjectPart() = default;
    ~CScriptObjectPart() = default;

    uint32_t ScriptClassID() const { return mpClassInfo ? mpClassInfo->GetClassID() : 0; }
    bool IsOnScriptChain(uint32_t classID) const
    {
        const CClassInfo* info = mpClassInfo;
        for (int depth = 0; info && depth < kMaxChainDepth; ++depth) {
            if (info->GetClassID() == classID) return true;
            info = info->GetBaseClass();
        }
        return false;
    }
    std::string ScriptClassName() const { return mpClassInfo ? mpClassInfo->GetName() : std::string(); }
    void AppendScriptClassName(std::string& key) const
    {
        if (mpClassInfo) key += mpClassInfo->GetName();
    }

private:
    CClassInfo* mpClassInfo = nullptr;
};

template <class T>
class CStdScriptObject : public T, public CScriptObjectPart {
public:
    CStdScriptObject() = default;
    ~CStdScriptObject() override { SetScriptClassInfo(nullptr); }

    uint32_t GetClassID() const override { return ScriptClassID(); }
    // T's own kind test is not asked: the metabase links the native classes
    // above T, and what it does not link is not part of the script class.
    bool IsKindOf(uint32_t classID) const override { return IsOnScriptChain(classID); }
    // Forgets the class information, then lets T drop what it holds, as the
    // database expects of every object it releases.
    void Cleanup() override
    {
        SetScriptClassInfo(nullptr);
        T::Cleanup();
    }
    // The class's name as the class file spells it, so script methods are
    // registered under the script class.
    void AppendDispatchName(std::string& text) override { AppendScriptClassName(text); }
    void GetDebugInfo(CPropertyMap& info) override
    {
        T::GetDebugInfo(info);
        info["ScriptClass"] = CValue(true);
    }
};
