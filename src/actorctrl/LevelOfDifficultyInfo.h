#pragma once
// The difficulty levels and their names (1 "easy", 2 "medium", 3 "hard",
// anything else "incomplete"), the current difficulty's name, and the pick of
// one entry of a per-difficulty list such as "10, 20, 30". The object that
// the game registers as "LevelOfDifficulty" derives from this class; it is a
// plain base so that a task or any other object can carry it.
#include <cstdint>
#include <string>

class CValue;

class CLevelOfDifficultyInfo {
public:
    CLevelOfDifficultyInfo() = default;
    virtual ~CLevelOfDifficultyInfo() = default;

    // The constant name of a level; "incomplete" outside 1 to 3.
    static const char* GetDifficultyName(uint8_t level);

    // Splits the value's text at the separator (double quotes group a
    // field) and stores in `out`: the second field for "medium" when there
    // are two or more, the third for "hard" when there are three or more,
    // else the first. 0.
    static int32_t PickValueForDifficulty(CValue& out, const std::string& difficultyName, const CValue& value,
                                          char separator);
    // The same pick with this object's current difficulty name.
    int32_t PickValueForDifficulty(CValue& out, const CValue& value, char separator) const
    {
        return PickValueForDifficulty(out, mDifficultyName, value, separator);
    }

    // The current difficulty's name ("medium" until set).
    const std::string& GetLevelOfDifficulty() const { return mDifficultyName; }
    void SetLevelOfDifficulty(const std::string& name) { mDifficultyName = name; }

private:
    std::string mDifficultyName = "medium";
};
