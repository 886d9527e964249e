#pragma once
// CBinPackage is the binary pack file: it reads the index of a pack of any
// accepted version (0 to 5) and hands out items as sub-storage windows on
// the pack file, reused through a pool of 15. Items can be removed and
// renamed, not added; every change first saves the header and index to a
// recovery adjunct ("<name>.Recover") and marks the file, and a marked file
// is repaired from its adjunct when it is opened. A package built by name
// owns its file store; one built over an open storage only reads it.
// Windows handed out must come back through CloseItem before Close.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/LogPackage.h"
#include "storage/PackFile.h"

class CSubStorage;
class CWindowPool;

class CBinPackage : public CLogPackage {
public:
    // Items longer than this cannot be named (the length byte holds the NUL too).
    static constexpr size_t kMaxItemNameLength = kPackMaxNameLength;

    // A pack file opened through the store factory: read-only packages open
    // it read-only unless writableFile asks for write access (so that a
    // marked file can be repaired).
    CBinPackage(const std::string& fileName, bool readOnly, bool writableFile);
    // A read-only package over an open storage that stays the caller's;
    // without usePool every item gets a window of its own.
    CBinPackage(CStorage* storage, bool usePool);
    ~CBinPackage() override;

    int32_t Create() override;
    int32_t Delete() override;
    int32_t Open() override;
    int32_t Close() override;
    int32_t AddItem(const std::string& name, const std::string& source) override;
    int32_t AddItemFromBuffer(const std::string& name, const void* data, uint32_t length) override;
    int32_t AddItemFromStorage(const std::string& name, CStorage& source) override;
    int32_t OpenItem(const std::string& name, CStorage*& item) override;
    int32_t CloseItem(CStorage*& item) override;
    int32_t RemoveItem(const std::string& name) override;
    int32_t RenameItem(const std::string& oldName, const std::string& newName) override;
    int32_t Flush() override;
    int32_t Reserved1() override;
    int32_t GetItemNames(std::vector<std::string>& names) override;
    int32_t GetInfo(CPackageInfo& info) override;
    int32_t Reserved2() override;
    int32_t GetItemOrder(std::vector<std::string>& names) override;
    int32_t GetItemInfo(const std::string& name, CPackageItemInfo& info) override;
    // Pack files are built by the pack tool; adding items answers 2.
    int32_t DoAddItem(const std::string& name, const std::string& source) override;
    int32_t DoAddItemFromBuffer(const std::string& name, const void* data, uint32_t length) override;
    int32_t DoAddItemFromStorage(const std::string& name, CStorage& source) override;

    const std::string& GetName() const { return m_name; }
    std::string GetAdjunctName() const { return m_name + ".Recover"; }
    bool IsOpen() const { return m_open; }
    bool IsReadOnly() const { return m_readOnly; }
    bool IsIndexChanged() const { return m_indexChanged; }
    bool IsBlockAligned() const { return m_blockAligned; }
    uint32_t GetBlockSize() const { return m_blockSize; }
    uint8_t GetIndexKind() const { return m_indexKind; }
    uint32_t GetDataEnd() const { return m_dataEnd; }
    uint32_t GetHeaderPosition() const { return m_headerPosition; }
    // The header as read (widened to the 30-byte layout) and changed since.
    const CPackHeader& GetHeader() const { return m_header; }
    // Null for a package over a storage made without a pool.
    const CWindowPool* GetWindowPool() const { return m_pool.get(); }

private:
    class CIndex;

    // Open without the pool and the access log: the file (made when the
    // package owns it) and its index.
    int32_t OpenFile();
    int32_t ReadIndex();
    int32_t ReadIndexEntries(uint32_t fileSize);
    // Repairs a file marked as changing from its adjunct, then opens it again.
    int32_t Recover();
    // The adjunct's index entries as they go back to the file, checked
    // against it as an open checks an index and refused when they would be
    // written over an item; nothing for a pack without items. fileEnd: where
    // the repaired file ends.
    int32_t ReadAdjunctIndex(CStorage& adjunct, const CPackHeader& header, uint32_t fileSize,
                             std::vector<uint8_t>& entries, uint32_t& fileEnd);
    int32_t BeginChange();
    int32_t WriteIndex();
    // Writes every index entry at the storage's position.
    int32_t WriteEntries(CStorage& target);
    // The common checks of AddItem's three forms.
    int32_t CheckNewItem(const std::string& key);
    // OpenItem once the name is looked up: key is its normal form, at the
    // index entry (or none).
    int32_t OpenItemAt(std::string_view key, size_t at, CStorage*& item);
    void FillPool();
    void ReturnWindow(CSubStorage* window);
    void DestroyOwnedStorage();
    float ComputeSpaceUse() const;

    std::string m_name;
    uint32_t m_dataEnd = 0;
    uint32_t m_headerPosition = 0;
    CStorage* m_storage = nullptr;
    std::unique_ptr<CIndex> m_index;
    bool m_open = false;
    bool m_indexChanged = false;
    bool m_readOnly;
    bool m_writableFile = false;
    bool m_ownsStorage;
    bool m_blockAligned = false;
    bool m_recovering = false;  // a repaired file that is still marked must not be repaired again
    uint32_t m_blockSize = 0;
    uint8_t m_indexKind = kPackIndexPlain;
    std::unique_ptr<CWindowPool> m_pool;
    CPackHeader m_header;
};
