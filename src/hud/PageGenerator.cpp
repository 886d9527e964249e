#include "hud/PageGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/StorageMedium.h"
#include "core/TypedKey.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/Viewport.h"
#include "god/AbsGameObjectDB.h"
#include "hud/Page.h"
#include "hud/ScreenWidget.h"
#include "platform/host/ShownText.h"
#include "storage/FileProblem.h"
#include "storage/Storage.h"

namespace {

constexpr const char* kSyntaxError = "Syntax error encountered in Page file. Line = %d. Page %s";
// Positions and sizes of widgets, in page units, are kept within the GL
// library's viewport limit: beyond it nothing can be drawn right.
constexpr float kMaxPageUnits = 16384.0f;
const std::string kDepthKey = "depth";

// One entry of a page file: its header line and the property lines after it.
// Entries are read one after another into the same SPageEntry: its strings,
// values and property slots keep their storage from entry to entry. Property
// names are kept in their normal form.
//
// Every slot also keeps the text it was last typed from, when it was typed
// from that text alone (a plain line): a slot given the same text again
// already holds what typing it would give, and is left as it is. The widgets
// of a file tend to repeat their class, their sizes and their property lines
// in the same order, so most slots are given the text they already hold.
struct SPageEntry {
    // Room for a widget's six arguments and a few properties from the start.
    SPageEntry() {
        argumentSlots.reserve(6);
        propertySlots.reserve(4);
    }

    using Source = std::optional<std::string>;
    struct SArgument {
        CValue value;
        Source source;
    };
    // The names the reader acts on itself, known when a name is made.
    enum EName : uint8_t { kOtherName, kMasterDepth, kDepth, kRelativeDepth, kHidden };
    struct SProperty {
        std::string name;
        EName known = kOtherName;
        CValue value;
        Source nameSource, valueSource;
    };
    // The keyword of the header line, in any case.
    // kStray: property lines before any header, which nothing takes;
    // kOther: a line of no page syntax; kEnd: the data ended before another
    // header line.
    enum EKind { kPage, kWidget, kStray, kOther, kEnd };

    EKind kind = kOther;
    uint32_t argumentCount = 0;
    int32_t headerLine = 0;  // where the entry's header line stands

    const CValue& Argument(uint32_t index) const { return argumentSlots[index].value; }
    // The next argument slot, still holding what an earlier entry left there.
    SArgument& AddArgument() {
        if (argumentCount == argumentSlots.size()) argumentSlots.emplace_back();
        return argumentSlots[argumentCount++];
    }

    std::span<const SProperty> Properties() const { return {propertySlots.data(), propertyCount}; }
    // The next property slot, still holding what an earlier entry left there:
    // the caller overwrites name and value, or leaves what their sources say
    // they already hold.
    SProperty& AddProperty() {
        if (propertyCount == propertySlots.size()) propertySlots.emplace_back();
        return propertySlots[propertyCount++];
    }

    std::vector<SProperty> propertySlots;
    size_t propertyCount = 0;
    std::vector<SArgument> argumentSlots;
};

// Whether two texts of the same length n, sizeof(Word) <= n <= 2 *
// sizeof(Word), are the same: their first and last words, which may overlap.
template <typename Word>
inline bool SameEnds(const char* a, const char* b, size_t n) {
    Word a0, a1, b0, b1;
    std::memcpy(&a0, a, sizeof(Word));
    std::memcpy(&a1, a + n - sizeof(Word), sizeof(Word));
    std::memcpy(&b0, b, sizeof(Word));
    std::memcpy(&b1, b + n - sizeof(Word), sizeof(Word));
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Whether two texts are the same; a field is mostly a few bytes long, too
// short for a library comparison to pay for its call: up to sixteen bytes
// are compared as two words or two half-words that may overlap.
inline bool SameText(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    if (n > 16) return std::memcmp(a.data(), b.data(), n) == 0;
    if (n >= 8) return SameEnds<uint64_t>(a.data(), b.data(), n);
    if (n >= 4) return SameEnds<uint32_t>(a.data(), b.data(), n);
    unsigned differ = 0;
    for (size_t i = 0; i < n; ++i) differ |= unsigned(a[i] ^ b[i]);
    return differ == 0;
}

// Which of the names the reader acts on a normal name is.
SPageEntry::EName KnownName(std::string_view name) {
    using namespace std::string_view_literals;
    switch (name.size()) {
    case 5: return name == "depth"sv ? SPageEntry::kDepth : SPageEntry::kOtherName;
    case 6: return name == "hidden"sv ? SPageEntry::kHidden : SPageEntry::kOtherName;
    case 11: return name == "masterdepth"sv ? SPageEntry::kMasterDepth : SPageEntry::kOtherName;
    case 13: return name == "relativedepth"sv ? SPageEntry::kRelativeDepth : SPageEntry::kOtherName;
    default: return SPageEntry::kOtherName;
    }
}

// Whether a slot typed from its source still holds what typing the text
// gives; if not, the caller types it, and the text becomes its source.
inline bool KeepsSource(SPageEntry::Source& source, std::string_view text) {
    if (source && SameText(*source, text)) return true;
    if (source) source->assign(text);
    else source.emplace(text);
    return false;
}

// Whether a word is the keyword, of lower-case letters only, in any case:
// setting the case bit turns a letter of either case into its lower case,
// and no byte other than a letter's two cases gives a lower-case letter so.
inline bool IsLowerKeyword(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size()) return false;
    unsigned differ = 0;
    for (size_t i = 0; i < word.size(); ++i) differ |= unsigned(char(word[i] | 0x20) ^ keyword[i]);
    return differ == 0;
}

[[gnu::always_inline]] inline std::string_view TrimmedStart(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && name_words::IsBlank(text[start])) ++start;
    return text.substr(start);
}

[[gnu::always_inline]] inline std::string_view TrimmedEnd(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && name_words::IsBlank(text[end - 1])) --end;
    return text.substr(0, end);
}

[[gnu::always_inline]] inline std::string_view Trimmed(std::string_view text) {
    return TrimmedEnd(TrimmedStart(text));
}

// Where the first byte of the text that is a or b lies, npos when none
// (a line's pieces are a few words long, too short for a library search to
// pay for its set-up).
[[gnu::always_inline]] inline size_t FindEither(std::string_view text, char a, char b) {
    const size_t found = name_words::FindByte(
        text.data(), text.size(),
        [a, b](uint64_t word) { return name_words::BytesEqual(word, a) | name_words::BytesEqual(word, b); },
        [a, b](char c) { return c == a || c == b; });
    return found == text.size() ? std::string_view::npos : found;
}

[[gnu::always_inline]] inline size_t FindInLine(std::string_view text, char c) { return FindEither(text, c, c); }

// The two trimmed parts of a trimmed line around its first blank (a tab
// does not split); false when there is no blank. The line's own ends need
// no trimming again.
inline bool SplitAtBlank(std::string_view line, std::string_view& first, std::string_view& rest) {
    const size_t blank = FindInLine(line, ' ');
    first = TrimmedEnd(line.substr(0, blank));
    rest = blank == std::string_view::npos ? std::string_view() : TrimmedStart(line.substr(blank + 1));
    return blank != std::string_view::npos;
}

// Reads the entries of a page file one by one, keeping the header line
// that ended the previous entry. The file is taken in whole (where it
// stands when the store holds it in memory) and its lines are looked at in
// place.
class CPageFileReader {
public:
    explicit CPageFileReader(CStorage& item) {
        const uint32_t size = item.GetSize(), position = item.GetPosition();
        // A store whose bytes are in memory is read where they stand, and
        // left at its end as reading it through would leave it.
        if (const uint8_t* direct = item.GetDirectPointer()) {
            mView = std::string_view(reinterpret_cast<const char*>(direct), size > position ? size - position : 0);
            item.Seek(size);
            return;
        }
        // Room for the rest of the item as its size tells it (a size is only
        // a claim: within reason), then chunks until the storage has no more.
        constexpr uint32_t kReserveLimit = 1u << 20;
        if (size > position) mData.reserve(std::min(size - position, kReserveLimit));
        char chunk[4096];
        for (;;) {
            uint32_t count = sizeof chunk;
            const int32_t result = item.Read(chunk, count);
            mData.append(chunk, std::min<size_t>(count, sizeof chunk));
            if (result != 0 || count == 0) break;
        }
        mView = mData;
    }

    bool HasMore() const { return mbPending || mPosition < mView.size(); }
    int32_t GetLine() const { return mLine; }

    // False on a syntax error in a property line.
    bool ReadEntry(SPageEntry& entry) {
        entry.propertyCount = 0;
        std::string_view keyword, rest;
        bool hasRest;
        if (mbPending) {
            // The header line that ended the previous entry, already cut.
            mbPending = false;
            entry.headerLine = mPendingLine;
            keyword = mPendingKeyword;
            rest = mPendingRest;
            hasRest = mbPendingHasRest;
        } else if (!NextLine()) {
            // The data ended first: an empty entry.
            entry.kind = SPageEntry::kEnd;
            entry.argumentCount = 0;
            return true;
        } else {
            entry.headerLine = mLine;
            hasRest = SplitAtBlank(mText, keyword, rest);
        }
        entry.argumentCount = 0;
        if (hasRest) ReadArguments(rest, entry);
        entry.kind = IsLowerKeyword(keyword, "page")       ? SPageEntry::kPage
                     : IsLowerKeyword(keyword, "widget")   ? SPageEntry::kWidget
                     : IsLowerKeyword(keyword, "property") ? SPageEntry::kStray
                                                           : SPageEntry::kOther;
        while (NextLine()) {
            if (!StartsWithPropertyWord(mText, rest)) {
                const bool hasRest = SplitAtBlank(mText, keyword, rest);
                if (!IsLowerKeyword(keyword, "property")) {
                    // The header of the next entry.
                    mbPending = true;
                    mPendingLine = mLine;
                    mPendingKeyword = keyword;
                    mPendingRest = rest;
                    mbPendingHasRest = hasRest;
                    break;
                }
                if (!hasRest) return false;
            }
            if (!ReadProperty(rest, entry.AddProperty())) return false;
        }
        return true;
    }

private:
    // Whether a trimmed line begins with "property" in any case and a blank
    // (a space), as most lines after a header do; rest is then the trimmed
    // text after it, as SplitAtBlank would cut it: the first space of such a
    // line is the one after the keyword.
    static bool StartsWithPropertyWord(std::string_view line, std::string_view& rest) {
        constexpr size_t kLength = 8; // "property"
        if (line.size() <= kLength || line[kLength] != ' ') return false;
        uint64_t word;
        std::memcpy(&word, line.data(), kLength);
        // Setting every byte's case bit turns only a letter's two cases into
        // the lower-case letter (IsLowerKeyword's rule, eight bytes at once).
        uint64_t keyword;
        std::memcpy(&keyword, "property", kLength);
        if ((word | name_words::kEveryByte * 0x20) != keyword) return false;
        rest = TrimmedStart(line.substr(kLength + 1));
        return true;
    }

    // The name and value of a property line's text after its keyword; false
    // unless it holds exactly two fields around '='. The common line, without
    // quotes and with one '=', is cut where it stands; the fields are typed as
    // the list split types them, so both ways give the same name and value.
    bool ReadProperty(std::string_view text, SPageEntry::SProperty& property) {
        // The line is plain when its first '=' or quote is an '=' and no
        // other '=' or quote follows.
        const size_t equals = FindEither(text, '=', '"');
        if (equals != std::string_view::npos && text[equals] == '=' &&
            FindEither(text.substr(equals + 1), '=', '"') == std::string_view::npos) {
            // The text's end is the trimmed line's.
            const std::string_view value = TrimmedStart(text.substr(equals + 1));
            if (value.empty()) return false;
            const std::string_view name = text.substr(0, equals);
            if (!KeepsSource(property.nameSource, name)) {
                SetTypedKey(property.name, name);
                property.known = KnownName(property.name);
            }
            if (!KeepsSource(property.valueSource, value)) property.value.SetFromText(value.data(), value.size());
            return true;
        }
        property.nameSource.reset();
        property.valueSource.reset();
        mNameValue.Split(text, '=', 1, 1);
        if (mNameValue.GetCount() != 2) return false;
        property.name = mNameValue.GetAt(0).TextInPlace();
        property.value = mNameValue.GetAt(1);
        NormalizeKey(property.name);
        property.known = KnownName(property.name);
        return true;
    }

    // The comma-separated arguments of a header line, typed. A line without
    // quotes is cut where it stands, field by field as the list split cuts
    // it: every comma ends a field, empty ones too, and an empty last field
    // is no field.
    void ReadArguments(const std::string_view line, SPageEntry& entry) {
        // The search for each comma also looks for a quote: the first one
        // found hands the whole line to the list split, whatever fields of
        // it were cut before.
        for (std::string_view text = line;;) {
            const size_t comma = FindEither(text, ',', '"');
            if (comma != std::string_view::npos && text[comma] == '"') {
                entry.argumentCount = 0;
                break;
            }
            const std::string_view field = Trimmed(text.substr(0, comma));
            if (comma == std::string_view::npos && field.empty()) return;
            SPageEntry::SArgument& argument = entry.AddArgument();
            if (!KeepsSource(argument.source, field)) argument.value.SetFromText(field.data(), field.size());
            if (comma == std::string_view::npos) return;
            text.remove_prefix(comma + 1);
        }
        mArguments.Split(line, ',', 1, 1);
        for (uint32_t i = 0; i < mArguments.GetCount(); ++i) {
            SPageEntry::SArgument& argument = entry.AddArgument();
            argument.value = mArguments.GetAt(i);
            argument.source.reset();
        }
    }

    // The next line that is neither blank nor a comment, trimmed, in mText.
    // A line ends at a line feed, a zero byte or the end of the data.
    bool NextLine() {
        while (mPosition < mView.size()) {
            const char* const begin = mView.data() + mPosition;
            const char* const dataEnd = mView.data() + mView.size();
            const char* end = static_cast<const char*>(std::memchr(begin, '\n', size_t(dataEnd - begin)));
            if (!end) end = dataEnd;
            // The next zero byte is looked for once, not on every line.
            if (!mbZeroKnown || mZero < mPosition) {
                mbZeroKnown = true;
                const void* zero = std::memchr(begin, '\0', size_t(dataEnd - begin));
                mZero = zero ? size_t(static_cast<const char*>(zero) - mView.data()) : mView.size();
            }
            if (mView.data() + mZero < end) end = mView.data() + mZero;
            mText = Trimmed(std::string_view(begin, size_t(end - begin)));
            mPosition = size_t(end - mView.data()) + 1;
            ++mLine;
            if (mText.empty() || mText.starts_with("//")) continue;
            return true;
        }
        return false;
    }

    std::string mData;      // the item's bytes when they are not in memory
    std::string_view mView; // the bytes read
    size_t mPosition = 0;
    // Where the next zero byte at or past mPosition is (the size when there
    // is none), once looked for.
    size_t mZero = 0;
    bool mbZeroKnown = false;
    int32_t mLine = 0;
    int32_t mPendingLine = 0;
    bool mbPending = false;
    // The pending header line cut at its first blank, as SplitAtBlank cuts it.
    std::string_view mPendingKeyword, mPendingRest;
    bool mbPendingHasRest = false;
    std::string_view mText; // a line of mView
    CValueList mNameValue, mArguments;
};

// Whether a widget line's position and size can be drawn.
bool WithinPageUnits(const SPageEntry& entry) {
    for (uint32_t index = 2; index < 6; ++index) {
        const float value = entry.Argument(index).AsFloat();
        if (!(std::fabs(value) <= kMaxPageUnits)) return false;
    }
    return true;
}

void DestroyCreated(CZOVObject* object) {
    if (!object) return;
    if (CClassManager* manager = GetClassManager()) manager->DestroyObject(object);
}

// A new page of the class; null (logged) when the class makes no page.
CPage* CreatePage(const std::string& className, int32_t line) {
    CClassManager* manager = GetClassManager();
    CZOVObject* object = nullptr;
    if (manager) {
        object = className.empty() ? manager->CreateObject(CPage::kClassID, nullptr)
                                   : manager->CreateObjectByName(className, nullptr);
    }
    if (object && object->IsKindOf(CPage::kClassID)) return static_cast<CPage*>(object);
    Log(kLogError, "Could not create page object. Class = \"%s\", Line = %d",
        className.empty() ? "CPage" : host::CShownText(className).c_str(), line);
    DestroyCreated(object);
    return nullptr;
}

// The default page's name: the resource's directory and file title.
std::string DefaultPageName(const CResource& resource) {
    const std::string& name = resource.GetNameText();
    return GetPathDirectory(name, '\\') + GetPathFileTitle(name, '\\');
}

} // namespace

CPage* CPageRes::GetPage() const {
    if (mPageHandle.IsSet()) return static_cast<CPage*>(mPageHandle.Get());
    return mpPage;
}

void CPageRes::SetPage(CPage* page) {
    mpPage = page;
    mPageHandle = page && page->IsInDatabase() ? CGameObjectHandle(page) : CGameObjectHandle();
}

int32_t CPageGenerator::ApplyCreateArgs(CResourceManager*, CResource*, CResCreateArgs* args) {
    if (const auto* pageArgs = dynamic_cast<const CPageCreateArgs*>(args)) {
        mpPendingParent = pageArgs->parent;
        mPendingPanel = pageArgs->panel;
    } else {
        mpPendingParent = nullptr;
        mPendingPanel = 0;
    }
    return 0;
}

int32_t CPageGenerator::ReadResource(CResourceManager*, CResource* resource, CStorage& item, CPackage* package,
                                     uint8_t) {
    auto* pageRes = dynamic_cast<CPageRes*>(resource);
    // The parent is this read's only: a later read without arguments must
    // not place its page under an object that may be gone by then.
    CGameObject* parent = std::exchange(mpPendingParent, nullptr);
    if (!pageRes) return kResourceFailed;
    // Only a message needs it.
    const auto where = [&] { return DescribePackItem(pageRes->GetNameText(), package); };

    float horizontal = 1.0f, vertical = 1.0f;
    CAbs3DEngine* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    if (const CViewport* viewport = engine && mPendingPanel >= 0 ? engine->GetViewport(uint32_t(mPendingPanel))
                                                                 : nullptr) {
        const CVector3 scale = PanelScale(viewport->width, viewport->height);
        horizontal = scale.x;
        vertical = scale.y;
    }
    float masterDepth = 0.0f;
    CPage* page = nullptr;
    CPageFileReader reader(item);
    SPageEntry entry;
    // A file without any entry reads as one of comments only: one empty
    // entry, so a page resource always holds a page. A line that is no
    // entry's header is an entry of its own that nothing takes; a file of
    // such lines alone is no page file.
    bool first = true;
    bool pageSyntax = false;
    int32_t firstOtherLine = 0;
    while (first || reader.HasMore()) {
        first = false;
        if (!reader.ReadEntry(entry)) {
            Log(kLogError, kSyntaxError, reader.GetLine(), where().c_str());
            return kResourceFailed;
        }
        const int32_t line = reader.GetLine();
        if (entry.kind == SPageEntry::kOther && firstOtherLine == 0) firstOtherLine = entry.headerLine;
        if (entry.kind == SPageEntry::kPage || entry.kind == SPageEntry::kWidget) pageSyntax = true;
        const uint32_t argumentCount = entry.argumentCount;
        bool created = false;
        if (entry.kind == SPageEntry::kPage) {
            if (page) {
                Log(kLogError,
                    "A Page resource may only contain one page definition at it must be the first clock in the "
                    "file. Line = %d",
                    line);
                return kResourceFailed;
            }
            page = CreatePage(argumentCount >= 2 ? entry.Argument(1).ToString() : std::string(), line);
            if (!page) return kResourceFailed;
            // The database refuses an object without a name.
            page->SetName(argumentCount >= 1 ? entry.Argument(0).ToString() : DefaultPageName(*pageRes));
            if (argumentCount >= 3) page->SetTag(entry.Argument(2).ToString());
            created = true;
        } else if (!page) {
            page = CreatePage(std::string(), line);
            if (!page) return kResourceFailed;
            page->SetName(DefaultPageName(*pageRes));
            created = true;
        }

        if (created) {
            CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
            int32_t result = 0;
            if (parent && !parent->IsInDatabase()) parent->AddChild(page);
            else result = database ? database->AddObject(page, parent) : kResourceFailed;
            if (result != 0) {
                DestroyCreated(page);
                return result;
            }
            for (const SPageEntry::SProperty& property : entry.Properties()) {
                if (property.known == SPageEntry::kMasterDepth) {
                    if (!property.value.IsEmpty()) masterDepth = property.value.AsFloat();
                    if (masterDepth != 0.0f) page->SetNormalProperty(kDepthKey, CValue(masterDepth));
                } else if (property.known == SPageEntry::kDepth) {
                    page->SetNormalProperty(kDepthKey, masterDepth != 0.0f ? CValue(masterDepth) : property.value);
                } else {
                    page->SetNormalProperty(property.name, property.value);
                }
            }
        }

        if (entry.kind != SPageEntry::kWidget) continue;
        if (argumentCount != 2 && argumentCount != 6) {
            Log(kLogError, kSyntaxError, line, where().c_str());
            return kResourceFailed;
        }
        if (argumentCount == 6 && !WithinPageUnits(entry)) {
            Log(kLogError, "Widget \"%s\" left out: its position or size is not within +/-%g page units. Line = %d. Page %s",
                host::CShownText(entry.Argument(0).TextInPlace()).c_str(), static_cast<double>(kMaxPageUnits),
                    entry.headerLine,
                where().c_str());
            continue;
        }
        const std::string& widgetName = entry.Argument(0).TextInPlace();
        const std::string& className = entry.Argument(1).TextInPlace();
        CClassManager* manager = GetClassManager();
        CZOVObject* object = manager ? manager->CreateObjectByName(className, nullptr) : nullptr;
        if (!object || !object->IsKindOf(CScreenWidget::kClassID)) {
            Log(kLogError, "Could not create new widget of type \"%s\". Line = %d",
                host::CShownText(className).c_str(), line);
            LogString("Either the factory could not be found, or the factory was unable to create the object.",
                      kLogError);
            DestroyCreated(object);
            continue;
        }
        auto* widget = static_cast<CScreenWidget*>(object);
        widget->SetName(widgetName);
        bool depthSet = false, depthLine = false, hiddenSet = false;
        for (const SPageEntry::SProperty& property : entry.Properties()) {
            if (property.known == SPageEntry::kRelativeDepth && !depthLine) {
                if (!property.value.IsEmpty()) {
                    widget->SetNormalProperty(kDepthKey, CValue(masterDepth + property.value.AsFloat()));
                    depthSet = true;
                }
            } else if (property.known == SPageEntry::kDepth) {
                widget->SetNormalProperty(kDepthKey, CValue(property.value.AsFloat()));
                depthSet = depthLine = true;
            } else if (property.known == SPageEntry::kHidden && !hiddenSet) {
                if (property.value.AsBool()) {
                    widget->SetHidden(true);
                    hiddenSet = true;
                }
            } else {
                widget->SetNormalProperty(property.name, property.value);
            }
        }
        if (!depthSet && masterDepth != 0.0f) widget->SetNormalProperty(kDepthKey, CValue(masterDepth));
        if (page->AddWidget(widget) != 0) {
            Log(kLogError, "Error add screenwidget \"%s\" to page. Line = %d",
                host::CShownText(widget->GetFullName()).c_str(), line);
            // Nothing else owns a widget the page refused.
            DestroyCreated(widget);
            continue;
        }
        if (argumentCount == 6) {
            const float x = entry.Argument(2).AsFloat(), y = entry.Argument(3).AsFloat();
            const float width = entry.Argument(4).AsFloat(), height = entry.Argument(5).AsFloat();
            widget->SetPosition(x * horizontal, y * vertical);
            widget->SetSize(height * vertical, width * horizontal);
        }
    }
    if (!pageSyntax && firstOtherLine != 0) {
        Log(kLogError, kSyntaxError, firstOtherLine,
            (where() + ": no \"page\" or \"widget\" line; this is no page file").c_str());
        return kResourceFailed;
    }
    pageRes->SetPage(page);
    page->LoadGeometry();
    return 0;
}
