#pragma once
// The platform's command-line reader, run as the task "CommLine". It keeps
// a store of "commline.txt" (read-only, direct) for the life of the task
// but reads no lines from it on this platform; it only remembers whether
// the game has switched it on.
#include <cstdint>

#include "core/CommandLine.h"
#include "core/Task.h"

class CStorage;

class CPS2CommandLine : public CCommandLine, public CTask {
public:
    // The store comes from the store factory; none when it gives none.
    explicit CPS2CommandLine(CCommandSource* target);
    ~CPS2CommandLine() override;

    void Enable() override { m_ucEnabled = 1; }
    void Disable() override { m_ucEnabled = 0; }
    bool IsEnabled() const override { return m_ucEnabled != 0; }

    int32_t Init(CTaskManager* taskManager) override;
    int32_t Execute(float realMs, float gameMs) override;
    // Closes the store and answers its Close result (0 without a store).
    int32_t Shutdown() override;
    // The store's Close result, 0 without a store.
    int32_t CloseStore();

    CStorage* GetStore() const { return m_pStore; }

private:
    uint8_t m_ucEnabled = 0;
    CStorage* m_pStore = nullptr;
};
