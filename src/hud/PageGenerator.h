#pragma once
// Page files ("2-D Screen Page", extension "page", resource type 0x0F01):
// the generator reads one page and its widgets from the text of a page
// file into a new page object and hands it out inside a CPageRes. The page
// belongs to the database or to the parent object it was placed under, not
// to the resource, and outlives it. CPageCreateArgs name the parent the
// next page is placed under and the panel whose viewport scales its widget
// rectangles (page files are laid out in the 640 x 448 design space).
//
// The file, line by line (lines trimmed; blank lines and "//" comments
// skipped): entries of a header line "keyword arguments" (split at the first
// blank; arguments separated by ',', double quotes group) followed by
// property lines "property name = value". The first entry is "page [name[,
// class[, tag]]]"; "widget name, class[, x, y, width, height]" adds a
// widget. Any other first entry makes a default page named after the file.
#include <cstdint>
#include <string>

#include "god/GameObjectHandle.h"
#include "storage/Resource.h"
#include "storage/ResourceGenerator.h"

class CGameObject;
class CPage;

class CPageRes : public CResource {
public:
    static constexpr uint16_t kResTypeID = 0x0F01;
    static constexpr uint32_t kUnloadedSize = 132;

    CPageRes() = default;
    ~CPageRes() override { CPageRes::Unload(); }

    uint16_t GetResTypeID() const override { return kResTypeID; }
    // Leaves the page alone: it is not the resource's.
    void Unload() override { SetSize(kUnloadedSize); }
    bool IsPurgeable() const override { return false; }

    // The page read into the resource; null before, or once a page that was
    // in the database has been destroyed.
    CPage* GetPage() const;
    void SetPage(CPage* page);

private:
    CPage* mpPage = nullptr;
    // A page in the database is found again through it, so a cached
    // resource never hands out a destroyed page.
    CGameObjectHandle mPageHandle;
};

class CPageCreateArgs : public CResCreateArgs {
public:
    CPageCreateArgs(CGameObject* parentObject, int32_t panelIndex) : parent(parentObject), panel(panelIndex) {}
    CGameObject* parent = nullptr;
    int32_t panel = 0;
};

class CPageGenerator : public CStdResGenerator<CPageRes> {
public:
    static constexpr uint32_t kClassID = 16037;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CResourceGenerator::IsKindOf(classID);
    }
    const char* GetTypeName() const override { return "2-D Screen Page"; }
    uint16_t GetResTypeID() const override { return CPageRes::kResTypeID; }
    const char* GetExtension() const override { return "page"; }

    // Page arguments set the pending parent and panel; any others clear
    // both. 0.
    int32_t ApplyCreateArgs(CResourceManager* manager, CResource* resource, CResCreateArgs* args) override;
    // Reads the page file: 0, or 1 for a file it refuses (logged with the
    // line), or the database's refusal of the page. A page placed before a
    // failure stays where it was placed. The pending parent is used by this
    // read only.
    int32_t ReadResource(CResourceManager* manager, CResource* resource, CStorage& item, CPackage* package,
                         uint8_t flag) override;

    // Inspection.
    CGameObject* GetPendingParent() const { return mpPendingParent; }
    int32_t GetPendingPanel() const { return mPendingPanel; }

private:
    CGameObject* mpPendingParent = nullptr;
    int32_t mPendingPanel = 0;
};
