#pragma once
// What the game keeps on the memory card: one directory named "/" and the
// product code, eight slot files (slot 1 named as the directory, slots 2 to
// 8 "XGSave2" to "XGSave8"), each with its "_BU" copy, the card browser's
// "icon.sys" and the icon model "icon.icon".
//
// A save body (4096 bytes unless it outgrows them): version (2; 1 is read
// too), in-use flag, the save's name, the lowest incomplete story mission
// (version 2), the tagged save-game variables, the mission statistics. The
// readers never read past the body: a body cut short, or a text without its
// terminating zero inside it, fails the read. A body whose check word was
// made right is not trusted for that: before it is read back it is checked
// whole (CheckSaveBody), and one that fails counts as damaged.
#include <cstdint>
#include <string>
#include <vector>

class CConfiguration;
class CMissionStats;
class CResourceManager;
class CSaveGameVars;
class CStorage;

constexpr uint32_t kSaveBodySize = 4096;
constexpr uint8_t kSaveSlotCount = 8;
constexpr const char* kDefaultProductCode = "BASLUS-47719";
constexpr const char* kIconSysName = "icon.sys";
constexpr const char* kIconFileName = "icon.icon";
constexpr const char* kCardTitle = "KorvessanTaln Vandrellion";
constexpr uint16_t kCardTitleBreak = 18;

// "ProductCode" of the configuration's root (both trees), upper-cased; the
// default without a configuration or value.
std::string GetProductCode(CConfiguration* configuration);
// "/" + the product code.
std::string GetSaveDirectory(const std::string& productCode);
// The save file of a slot index 0 to 7 (slot number minus 1); empty beyond.
std::string GetSaveSlotFileName(const std::string& productCode, uint32_t slotIndex);

// The default save name, which callers replace.
std::string GetSaveGameStoreName();

// The body with the variables and statistics given (either may be null:
// none written). 0, or the variables' or statistics' non-zero result.
int32_t WriteSaveGame(const std::string& name, CStorage& storage, CSaveGameVars* variables, CMissionStats* stats);
// 1 for an unknown version, a clear in-use flag or a body whose records
// are not whole (CheckSaveBody, but for its length; nothing restored
// then); else the name, the variables and the statistics are restored and
// the statistics' result answered.
int32_t ReadSaveGame(std::string& name, CStorage& storage, CSaveGameVars* variables, CMissionStats* stats);
// Whether a body read from the card can be read back: at least the 4096
// bytes every body is written with; version 1 or 2; an in-use flag of 0 or
// 1; the name, the mission marker, every variable record (a name, a value
// of a kind the bodies hold, its payload) and every statistics record
// whole inside it; and every name and text value of printable characters
// (0x20 to 0x7E), a variable's name not empty. Else false with why ("the variable name at
// byte 40 holds the byte 0xFF").
bool CheckSaveBody(const uint8_t* body, uint32_t size, std::string& why);
uint8_t IsSaveSlotInUse(CStorage& storage);
// Version 2 bodies only; the empty text otherwise.
void GetSaveSlotName(std::string& name, CStorage& storage);
void GetSaveSlotMission(std::string& mission, CStorage& storage);
// A version 2 body with the new name (in use); other bodies are left: 0.
int32_t RenameSaveGame(CStorage& storage, const std::string& name);
// The empty-slot body with the name. 0, or the storage's error.
int32_t WriteEmptySaveGame(const std::string& name, CStorage& storage);

// The card's two-byte code (full-width Shift JIS) of an ASCII byte; 0 for
// bytes outside 0x20 to 0x7E.
uint16_t AsciiToCardCode(uint8_t ascii);
// The codes, high byte first, then a zero code.
std::vector<uint8_t> ConvertTitleToCardText(const std::string& text);

// Lays out a formatted card on the port: the save directory, icon.sys,
// icon.icon (the resource of that name) and eight empty slots. 0 (with the
// port recorded in cardPort), or 1.
int32_t CreateSaveGameData(CResourceManager& resources, const std::string& productCode, int32_t port,
                           uint8_t& cardPort);
