#pragma once
// The interface of every object that owns console commands: it registers
// them with a command source when it comes into being and removes them when
// it goes, usually through the source's table operations over its own
// static command table.
#include <cstdint>

class CCommandSource;

class CImplementsCommands {
public:
    virtual int32_t RegisterCommands(CCommandSource* source) = 0;
    virtual int32_t UnregisterCommands(CCommandSource* source) = 0;

protected:
    CImplementsCommands() = default;
    CImplementsCommands(const CImplementsCommands&) = default;
    CImplementsCommands& operator=(const CImplementsCommands&) = default;
    ~CImplementsCommands() = default;
};
