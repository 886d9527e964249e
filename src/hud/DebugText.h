#pragma once
// The on-screen debug list: one line per named value, the name and a colon
// in a first column and the value in a second, in a fixed green on panel 2
// from y 37 down. The application sets its own lines, the values of the
// game objects being watched and one line per timing item; the database's
// console commands add and remove watched objects. Every operation goes
// through the font manager ("FontMgr"); without it nothing is drawn.
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/NamedObjectCache.h"
#include "core/Value.h"
#include "core/ZOVObject.h"
#include "god/GameObjectClass.h"

class CAbsGameObjectDB;
class CFontManager;
class CGameObject;
class CPerformance;
class CPerformanceItem;

// What the console commands and the application see ("DebugOut").
// Results: 0 done, 1 not possible, 100 out of memory.
class CAbsDebugText : public CZOVObject {
public:
    static constexpr uint32_t kClassID = 15028;

    bool IsKindOf(uint32_t classID) const override { return classID == kClassID; }
    void Cleanup() override = 0;
    virtual int32_t AddLine(const std::string& name, const CValue& value) = 0;
    // Adds the line when no line has the name's key.
    virtual int32_t SetLine(const std::string& name, const CValue& value) = 0;
    virtual int32_t RemoveLine(const std::string& name) = 0;
    virtual int32_t WatchObject(CGameObject* object) = 0;
    virtual int32_t UnwatchObject(CGameObject* object) = 0;
    virtual int32_t RefreshWatchedObjects() = 0;
};

class CDebugText : public CAbsDebugText, public CEventSink<CGOBLifecycleEvent> {
public:
    static constexpr uint32_t kClassID = 15002;
    static constexpr uint32_t kColour = 0xFF0FF226u;
    static constexpr uint32_t kPanel = 2;
    static constexpr float kDepth = 0.1f;
    static constexpr float kFirstLineY = 37.0f;
    static constexpr float kMinNameWidth = 80.0f;

    // Listens to the lifecycle of every game object of the installed
    // database, so a watched object that is destroyed leaves the list
    // before its values could be asked for again.
    CDebugText();
    // Cleanup, and leaves the database it listens to when that is still
    // the installed one.
    ~CDebugText() override;
    CDebugText(const CDebugText&) = delete;
    CDebugText& operator=(const CDebugText&) = delete;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CAbsDebugText::IsKindOf(classID); }

    // Takes the default font and measures five blanks in it: their height
    // is the line step, their width the gap before the value column. 0.
    int32_t Init();
    // Releases every line's items (when the font manager is there) and
    // forgets the lines.
    void Cleanup() override;

    int32_t AddLine(const std::string& name, const CValue& value) override;
    int32_t SetLine(const std::string& name, const CValue& value) override;
    // 0 whether or not a line had the name.
    int32_t RemoveLine(const std::string& name) override;
    // One line per debugging value of the object except "Name", named
    // "\"<object>\" - <value name>".
    int32_t WatchObject(CGameObject* object) override;
    int32_t UnwatchObject(CGameObject* object) override;
    int32_t RefreshWatchedObjects() override;

    // One line per timing item, top-level items and their children
    // (indented three blanks per level), figures per frame over frameCount.
    int32_t EnablePerformanceNodes(CPerformance* performance, uint32_t frameCount);
    void DisablePerformanceNodes(CPerformance* performance);

    // A destroyed object is unwatched. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    // --- Inspection ---
    size_t GetNumLines() const { return mLines.size(); }
    bool HasLine(const std::string& name) const { return FindLine(name) != nullptr; }
    bool IsWatched(const CGameObject* object) const { return mWatched.count(const_cast<CGameObject*>(object)) != 0; }
    // The line's name and value items (0 when no line has the key).
    uint32_t GetNameItem(const std::string& name) const;
    uint32_t GetValueItem(const std::string& name) const;
    float GetLineStep() const { return mLineStep; }
    float GetColumnGap() const { return mColumnGap; }

private:
    struct SLine {
        std::string name;  // as given
        std::string key;   // trimmed, lower-cased
        uint32_t nameItem = 0;
        uint32_t valueItem = 0;
    };
    using LineList = std::list<SLine>;
    // A watched object's lines as its watch made them: the object's name
    // then, and each value's name with its line's name, in the order the
    // object gave them.
    struct SWatch {
        std::string objectName;
        std::vector<std::string> valueNames;
        std::vector<std::string> lineNames;
    };

    CFontManager* FontManager() const;
    const SLine* FindLine(const std::string& name) const;
    void ReleaseItems(CFontManager& fonts, SLine& line);
    void Layout(CFontManager& fonts);
    void SetTimingLines(CPerformanceItem* item, const std::string& prefix, uint32_t frameCount);
    void RemoveTimingLines(CPerformanceItem* item, const std::string& prefix);
    static std::string WatchLineName(const CGameObject& object, const std::string& valueName);

    float mLineStep = 0.0f;
    float mColumnGap = 0.0f;
    std::string mFontKey;
    LineList mLines;
    std::unordered_map<std::string, LineList::iterator> mByKey;
    // The lines again by their names as given, so that a line set again by
    // the same name is found without making its key.
    std::unordered_map<std::string, LineList::iterator> mByName;
    std::unordered_map<CGameObject*, SWatch> mWatched;
    CAbsGameObjectDB* mpDatabase = nullptr;  // the database listened to
    mutable CNamedObjectCache<CFontManager> mFontManager{"FontMgr"};
};
