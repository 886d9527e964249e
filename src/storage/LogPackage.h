#pragma once
// CLogPackage adds access logging to a package: while the logging switch is
// on, every package open writes a log of the items retrieved, in order, and
// counts how many retrievals followed the file order, and one shared log
// records the opens, retrievals and closes of all packages. A later build
// reads the logs back and merges them into an item order for the file.
// The switch is off at start and nothing in the program turns it on; with
// it off every logging operation answers 0 and writes nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/Package.h"

// The process-wide access-log settings.
void SetAccessLogging(bool on);
bool IsAccessLogging();
// Where log files are made; empty: beside the package (and the shared log
// under its bare name).
void SetAccessLogDirectory(const std::string& directory);
const std::string& GetAccessLogDirectory();
// How many logged packages are open, and whether the shared log exists.
int32_t GetOpenLoggedPackageCount();
bool IsSharedAccessLogOpen();

class CLogPackage : public CPackage {
public:
    // Log numbers run from 0000 to 9999.
    static constexpr uint32_t kMaxLogNumbers = 10000;

    ~CLogPackage() override;

    // Starts this package's log (and the shared log when none is open).
    virtual int32_t OpenAccessLog(const std::string& packageName);
    virtual int32_t WriteLogVersion();
    // Writes the text as it is, without a line end.
    virtual int32_t WriteLogText(const std::string& text);
    virtual int32_t LogRetrieval(const std::string& packageName, std::string_view itemName);
    virtual int32_t CloseAccessLog(const std::string& packageName);
    // The item names of a package log in retrieval order; 102 when the file
    // is missing.
    virtual int32_t ReadAccessLog(const std::string& fileName, std::vector<std::string>& names);
    // Turns concatenated retrieval sequences into one item order: each next
    // item is the unplaced one that most often followed the last placed one
    // (the first met wins a tie), else the first unplaced one.
    virtual int32_t MergeAccessOrders(const std::vector<std::string>& sequence, std::vector<std::string>& order);

    uint32_t GetSequentialRetrievals() const { return m_sequential; }
    uint32_t GetNonSequentialRetrievals() const { return m_nonSequential; }
    bool HasAccessLog() const { return m_log != nullptr; }

protected:
    CLogPackage() = default;

    // The file operations of packages and their logs. They go to the store
    // factory, the file-exists test of the current medium and the platform's
    // delete (which this platform does not offer: 2). A package that keeps
    // its files elsewhere overrides them.
    virtual CStorage* CreateStore(const std::string& name, uint32_t openMode);
    virtual bool StoreExists(const std::string& name);
    virtual int32_t DeleteStore(const std::string& name);

private:
    // The ".log_%04i" suffix of the first free log number, or empty when no
    // number is free (or the medium cannot tell).
    std::string FindFreeLogSuffix();
    void DestroyLog();

    CStorage* m_log = nullptr;  // owned
    uint32_t m_nonSequential = 0;
    uint32_t m_sequential = 0;
    std::vector<std::string> m_itemOrder;
    std::string m_lastRetrieved;
};
