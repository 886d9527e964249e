#include "storage/LogPackage.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "core/FileExists.h"
#include "core/Utilities.h"
#include "storage/PlatformStore.h"

namespace {

constexpr uint32_t kLogOpenMode = kOpenWrite | kOpenDirect;        // 17
constexpr uint32_t kLogProbeMode = kOpenMustExist;                 // 2
constexpr uint32_t kLogReadMode = kOpenMustExist | kOpenReadOnly;  // 6
constexpr int kLogVersionMajor = 1;
constexpr int kLogVersionMinor = 0;
const char* const kSharedLogTitle = "pack_access";

struct AccessLogState {
    bool logging = false;
    std::string directory;
    CStorage* sharedLog = nullptr;
    int32_t openLoggedPackages = 0;
};

AccessLogState& AccessLog()
{
    static AccessLogState state;
    return state;
}

std::string LogSuffix(uint32_t number)
{
    char text[32];
    std::snprintf(text, sizeof text, ".log_%04i", static_cast<int>(number));
    return text;
}

// The directory with a '/' at its end, or nothing for no directory.
std::string DirectoryPrefix()
{
    const std::string& directory = AccessLog().directory;
    if (directory.empty() || directory.back() == '/') return directory;
    return directory + "/";
}

}  // namespace

void SetAccessLogging(bool on) { AccessLog().logging = on; }
bool IsAccessLogging() { return AccessLog().logging; }
void SetAccessLogDirectory(const std::string& directory) { AccessLog().directory = directory; }
const std::string& GetAccessLogDirectory() { return AccessLog().directory; }
int32_t GetOpenLoggedPackageCount() { return AccessLog().openLoggedPackages; }
bool IsSharedAccessLogOpen() { return AccessLog().sharedLog != nullptr; }

CLogPackage::~CLogPackage() { DestroyLog(); }

CStorage* CLogPackage::CreateStore(const std::string& name, uint32_t openMode)
{
    return CreatePlatformStore(name, openMode);
}

bool CLogPackage::StoreExists(const std::string& name) { return FileExists(name); }

int32_t CLogPackage::DeleteStore(const std::string&)
{
    // The platform's file layer has no delete: files stay where they are.
    return kStorageNotSupported;
}

void CLogPackage::DestroyLog()
{
    delete m_log;
    m_log = nullptr;
}

std::string CLogPackage::FindFreeLogSuffix()
{
    // A number is free when its shared log cannot be opened because it is
    // not there. Some media never answer "not found" (the disc refuses the
    // mode; the host denies a missing file before trying), so a failing
    // open also counts when the file-exists test denies the file, and the
    // search ends after the last four-digit number.
    const std::string prefix = DirectoryPrefix() + kSharedLogTitle;
    for (uint32_t number = 0; number < kMaxLogNumbers; ++number) {
        const std::string suffix = LogSuffix(number);
        CStorage* probe = CreateStore(prefix + suffix, kLogProbeMode);
        if (!probe) return std::string();
        const int32_t result = probe->Open();
        delete probe;
        if (result == kStorageFileNotFound) return suffix;
        if (result != kStorageOK && !StoreExists(prefix + suffix)) return suffix;
    }
    return std::string();
}

int32_t CLogPackage::OpenAccessLog(const std::string& packageName)
{
    AccessLogState& state = AccessLog();
    if (!state.logging) return kStorageOK;
    if (packageName.empty()) return kStorageFailed;

    m_nonSequential = 0;
    m_sequential = 0;
    m_lastRetrieved.clear();
    m_itemOrder.clear();
    GetItemOrder(m_itemOrder);

    std::string logName = packageName;
    if (logName.size() > 1 && logName.back() == '/') logName.pop_back();
    if (!state.directory.empty()) {
        const size_t slash = logName.rfind('\\');
        logName = DirectoryPrefix() + (slash == std::string::npos ? logName : logName.substr(slash + 1));
    }

    const std::string suffix = FindFreeLogSuffix();
    if (suffix.empty()) return kStorageFailed;
    logName += suffix;

    DestroyLog();
    m_log = CreateStore(logName, kLogOpenMode);
    // Without a log object CloseAccessLog would never count this package
    // out again, and the shared log would stay open for good.
    if (!m_log) return kStorageOutOfMemory;

    if (!state.sharedLog) {
        CStorage* shared = CreateStore(DirectoryPrefix() + kSharedLogTitle + suffix, kLogOpenMode);
        if (shared && shared->Open() == kStorageOK) {
            shared->WriteLine("// Voskar Packfile Access Log");
            shared->PrintLine("Version %i.%i", kLogVersionMajor, kLogVersionMinor);
            state.sharedLog = shared;
        } else {
            delete shared;
        }
    }
    if (state.sharedLog) state.sharedLog->PrintLine("OPENED %s", packageName.c_str());
    ++state.openLoggedPackages;
    return m_log->Open();
}

int32_t CLogPackage::WriteLogVersion()
{
    if (!AccessLog().logging) return kStorageOK;
    if (!m_log) return kStorageFailed;
    return m_log->PrintLine("Version %i.%i", kLogVersionMajor, kLogVersionMinor);
}

int32_t CLogPackage::WriteLogText(const std::string& text)
{
    if (!AccessLog().logging) return kStorageOK;
    if (!m_log) return kStorageFailed;
    return m_log->Write(text.data(), static_cast<uint32_t>(text.size()));
}

int32_t CLogPackage::LogRetrieval(const std::string& packageName, std::string_view itemName)
{
    AccessLogState& state = AccessLog();
    if (!state.logging) return kStorageOK;
    if (!m_log || !m_log->IsOpen()) return kStorageFailed;

    const auto found = std::find(m_itemOrder.begin(), m_itemOrder.end(), itemName);
    if (found != m_itemOrder.end()) {
        const std::string predecessor = found == m_itemOrder.begin() ? std::string() : *(found - 1);
        if (predecessor == m_lastRetrieved)
            ++m_sequential;
        else
            ++m_nonSequential;
    }
    m_lastRetrieved = itemName;

    if (state.sharedLog && state.sharedLog->IsOpen())
        state.sharedLog->PrintLine("RETRIEVED %s : %.*s", packageName.c_str(), static_cast<int>(itemName.size()),
                                   itemName.data());
    return m_log->WriteLine(std::string(itemName));
}

int32_t CLogPackage::CloseAccessLog(const std::string& packageName)
{
    AccessLogState& state = AccessLog();
    if (!state.logging) return kStorageOK;
    if (!m_log) return kStorageFailed;

    --state.openLoggedPackages;
    if (state.sharedLog) {
        state.sharedLog->PrintLine("CLOSED %s", packageName.c_str());
        if (state.openLoggedPackages <= 0) {
            state.sharedLog->Close();
            delete state.sharedLog;
            state.sharedLog = nullptr;
        }
    }

    m_log->PrintLine("//     Number of Sequential Retrievals:  %i", static_cast<int>(m_sequential));
    m_log->PrintLine("// Number of Non-Sequential Retrievals:  %i", static_cast<int>(m_nonSequential));
    m_itemOrder.clear();
    const int32_t result = m_log->Close();
    DestroyLog();
    return result;
}

int32_t CLogPackage::ReadAccessLog(const std::string& fileName, std::vector<std::string>& names)
{
    CStorage* log = CreateStore(fileName, kLogReadMode);
    if (!log) return kStorageOutOfMemory;
    const int32_t opened = log->Open();
    if (opened == kStorageFileNotFound) {
        delete log;
        return kStorageFileNotFound;
    }
    if (opened == kStorageOK) {
        std::string line;
        while (!log->IsEndOfData()) {
            const uint32_t before = log->GetPosition();
            log->ReadUntil(line, '\n', true);
            // A store that cannot move on would keep this loop forever.
            if (log->GetPosition() == before) break;
            NormalizeKey(line, 0);
            if (line.empty() || line.rfind("//", 0) == 0 || line.rfind("version", 0) == 0) continue;
            if (line.size() >= 3 && line[0] == '.' && line[1] == '\\') line.erase(0, 2);
            names.push_back(line);
        }
        log->Close();
    }
    delete log;
    return kStorageOK;
}

int32_t CLogPackage::MergeAccessOrders(const std::vector<std::string>& sequence, std::vector<std::string>& order)
{
    order.clear();
    if (sequence.empty()) return kStorageOK;

    std::unordered_set<std::string> placed;
    auto place = [&](const std::string& name) {
        order.push_back(name);
        placed.insert(name);
    };
    place(sequence.front());

    for (;;) {
        const std::string last = order.back();
        // Followers of the last placed name, in the order first met.
        std::vector<std::pair<std::string, uint32_t>> candidates;
        for (size_t i = 0; i + 1 < sequence.size(); ++i) {
            if (sequence[i] != last) continue;
            const std::string& next = sequence[i + 1];
            if (placed.count(next)) continue;
            auto it = std::find_if(candidates.begin(), candidates.end(),
                                   [&](const auto& c) { return c.first == next; });
            if (it == candidates.end())
                candidates.emplace_back(next, 1);
            else
                ++it->second;
        }
        if (!candidates.empty()) {
            auto best = candidates.begin();
            for (auto it = candidates.begin(); it != candidates.end(); ++it)
                if (it->second > best->second) best = it;
            place(best->first);
            continue;
        }
        auto unplaced = std::find_if(sequence.begin(), sequence.end(),
                                     [&](const std::string& name) { return !placed.count(name); });
        if (unplaced == sequence.end()) break;
        place(*unplaced);
    }
    return kStorageOK;
}
