#pragma once
// What a condition does when it executes: an ordered list of actions, owned
// by the condition (deleted with it) or by the manager's mission-load list.
#include <cstdint>
#include <string>
#include <vector>

class CActionContext;

class CMissionAction {
public:
    CMissionAction() = default;
    CMissionAction(const CMissionAction&) = delete;
    CMissionAction& operator=(const CMissionAction&) = delete;
    virtual ~CMissionAction() = default;

    // Called when the owning condition starts, or at once when the action is
    // added to a running condition. 0.
    virtual int32_t Start() { return 0; }
    // Called by the owning condition's execution, in list order.
    virtual int32_t Execute() = 0;
    // Called when the owning condition stops. 0.
    virtual int32_t Stop() { return 0; }
    // Receives a context before an execution. A condition hands its context
    // down the list while this answers non-zero; the base answers 0, so only
    // the first action receives it.
    virtual int32_t SetContext(CActionContext* /*context*/) { return 0; }
};

// Runs console command lines in order through the script engine; a failing
// line is logged and the next one still runs. A context it receives is set
// around the lines and let go afterwards.
class CScriptAction : public CMissionAction {
public:
    CScriptAction() = default;
    ~CScriptAction() override;

    int32_t Execute() override;
    // Keeps the context (one reference) until the end of the next
    // execution; null lets the held one go. 0.
    int32_t SetContext(CActionContext* context) override;

    void AddCommandLine(const std::string& line) { mLines.push_back(line); }
    const std::vector<std::string>& GetCommandLines() const { return mLines; }
    CActionContext* GetContext() const { return mpContext; }

private:
    std::vector<std::string> mLines;
    CActionContext* mpContext = nullptr;
};

// Plays a catalog item through "CatalogMgr", spoken by the named game
// object when it is an actor (the name is looked up at each execution; an
// empty name, or one not found, plays the item without a speaker). Without
// a catalog manager nothing plays and the answer is 1; otherwise the
// manager's answer (1 for an unknown item).
class CDoItemAction : public CMissionAction {
public:
    int32_t Execute() override;

    // Kept as given: the filter passes it trimmed and lower-cased.
    void SetItem(const std::string& item) { mItem = item; }
    const std::string& GetItem() const { return mItem; }
    void SetSpeaker(const std::string& speaker) { mSpeaker = speaker; }
    const std::string& GetSpeaker() const { return mSpeaker; }
    // The play ID of the last execution (0 when nothing played, -1 queued).
    int32_t GetPlayID() const { return mPlayID; }

private:
    std::string mItem;
    int32_t mPlayID = 0;
    std::string mSpeaker;
};

// Destroys the registered condition of its name through the manager; a name
// that is not registered does nothing.
class CDestroyEvent : public CMissionAction {
public:
    int32_t Execute() override;  // 0

    void SetEventName(const std::string& name) { mEventName = name; }
    const std::string& GetEventName() const { return mEventName; }

private:
    std::string mEventName;
};
