#pragma once
// Ends the game's main loop once its staged start-up is over (the task
// "InitGame" has removed itself), for the suites, benchmarks and fuzz
// targets that boot the game in their own process.
#include "game/VoskarGame.h"

class CStopAfterStartup : public CEventSink<CFramePulseEvent> {
public:
    explicit CStopAfterStartup(CVoskarGame& game) : mGame(game)
    {
        game.GetTaskManager().CFramePulseEventSource::AddSink(this);
    }
    ~CStopAfterStartup() { mGame.GetTaskManager().CFramePulseEventSource::RemoveSink(this); }
    CStopAfterStartup(const CStopAfterStartup&) = delete;
    CStopAfterStartup& operator=(const CStopAfterStartup&) = delete;
    bool HandleEvent(CFramePulseEvent&, CFramePulseEventSource*) override
    {
        if (!mGame.GetTaskManager().GetTask("InitGame")) mGame.GetTaskManager().Stop();
        return true;
    }

private:
    CVoskarGame& mGame;
};
