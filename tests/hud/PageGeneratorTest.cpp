// Page files read through the page generator: entries, properties, depths,
// rectangles and every refusal with its line.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "god/AbsGameObjectDB.h"
#include "hud/HudFixture.h"
#include "hud/Page.h"
#include "hud/PageGenerator.h"
#include "storage/MemoryStore.h"
#include "storage/SubStorage.h"
#include "support/LogRecorder.h"

namespace {

// A property a read widget should hold: its kind and text, or kValueEmpty
// when the widget must not have it.
struct SWidgetProperty {
    const char* widget;
    const char* property;
    uint8_t kind;
    const char* text;
};

class PageFileTest : public HudFixture {
protected:
    static CGameObject* Object(const std::string& name) { return CAbsGameObjectDB::GetGOD()->FindObjectByName(name); }
    static CTestWidget* Widget(const std::string& name) { return dynamic_cast<CTestWidget*>(Object(name)); }

    static void ExpectProperties(std::initializer_list<SWidgetProperty> cases) {
        for (const SWidgetProperty& c : cases) {
            CTestWidget* widget = Widget(c.widget);
            ASSERT_NE(widget, nullptr) << c.widget;
            const CValue& value = widget->GetProperty(c.property);
            EXPECT_EQ(value.IsEmpty() ? uint8_t(kValueEmpty) : value.GetType(), c.kind) << c.widget << ' ' << c.property;
            if (!value.IsEmpty()) {
                EXPECT_EQ(value.AsString(), c.text) << c.widget << ' ' << c.property;
            }
        }
    }
};

TEST_F(PageFileTest, GeneratorAnswersItsKindAndTakesThePlacementFromPageArguments) {
    EXPECT_EQ(std::string(generator.GetTypeName()), "2-D Screen Page");
    EXPECT_EQ(std::string(generator.GetExtension()), "page");
    EXPECT_EQ(generator.GetResTypeID(), 0x0F01);
    CPageRes res;
    EXPECT_EQ(res.GetResTypeID(), 0x0F01);
    EXPECT_FALSE(res.IsPurgeable());
    res.Unload();
    EXPECT_EQ(res.GetSize(), 132u);
    CGameObject parent;
    CPageCreateArgs pageArgs(&parent, 1);
    EXPECT_EQ(generator.ApplyCreateArgs(nullptr, nullptr, &pageArgs), 0);
    EXPECT_EQ(generator.GetPendingParent(), &parent);
    EXPECT_EQ(generator.GetPendingPanel(), 1);
    CResCreateArgs other;
    generator.ApplyCreateArgs(nullptr, nullptr, &other);
    EXPECT_EQ(generator.GetPendingParent(), nullptr);
    EXPECT_EQ(generator.GetPendingPanel(), 0);
    EXPECT_NE(resources->FindGeneratorByExtension("page"), nullptr);
}

TEST_F(PageFileTest, PageEntryGivesClassNameTagAndPlacement) {
    CPage* page = Read("page cockpit, CRecordingPage, MixedTag\nproperty colour = red\n");
    ASSERT_NE(page, nullptr);
    EXPECT_NE(dynamic_cast<CRecordingPage*>(page), nullptr);
    EXPECT_EQ(page->GetFullName(), "cockpit");
    EXPECT_EQ(page->GetTag(), "mixedtag");
    EXPECT_EQ(page->GetProperty("colour").ToString(), "red");
    EXPECT_TRUE(page->IsInDatabase());

    // Without arguments the page is named as the default page would be.
    CPage* unnamed = Read("page\n", "menus\\front.page");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->GetFullName(), "menus\\front");

    // Under a parent in the database, and under one outside it.
    CGameObject* craft = MakePage("craft");
    CPage* hud = Read("page hud\n", "hud.page", craft);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->GetFullName(), "craft\\hud");
    EXPECT_EQ(generator.GetPendingParent(), nullptr);
    CGameObject loose;
    loose.SetName("loose");
    CPage* child = Read("page child\n", "child.page", &loose);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetParent(), &loose);
    EXPECT_FALSE(child->IsInDatabase());
    loose.RemoveChild(child);
    GetClassManager()->DestroyObject(child);
}

TEST_F(PageFileTest, DepthsFollowTheMasterDepth) {
    const std::string text = "page p\n"
                             "property masterdepth = 10\n"
                             "widget relative, CTestWidget\n"
                             "property relativedepth = 2\n"
                             "widget none, CTestWidget\n"
                             "widget fixed, CTestWidget\n"
                             "property depth = 3\n"
                             "property relativedepth = 2\n";
    CPage* page = Read(text);
    ASSERT_NE(page, nullptr);
    EXPECT_FLOAT_EQ(page->GetProperty("depth").AsFloat(), 10.0f);
    EXPECT_EQ(Widget("p\\relative")->depths, std::vector<float>{12});
    EXPECT_EQ(Widget("p\\none")->depths, std::vector<float>{10});
    EXPECT_EQ(Widget("p\\fixed")->depths, std::vector<float>{3});
    EXPECT_EQ(Widget("p\\fixed")->GetProperty("relativedepth").AsFloat(), 2.0f);

    // Master depth 0: no depth at all, and the page's own depth as given.
    CPage* flat = Read("page q\nproperty depth = 4\nwidget w, CTestWidget\n");
    ASSERT_NE(flat, nullptr);
    EXPECT_TRUE(Widget("q\\w")->depths.empty());
    EXPECT_FLOAT_EQ(flat->GetProperty("depth").AsFloat(), 4.0f);
}

TEST_F(PageFileTest, ParentOfAFailedReadIsNotUsedByTheNextRead) {
    CGameObject* holder = MakePage("holder");
    // (The parent may be gone by the next read: the command that made it
    // destroys it when the page fails.)
    EXPECT_EQ(Read("page p\nproperty bad\n", "bad.page", holder), nullptr);
    CMemoryStore item;
    item.Open();
    item.Write("page q\n", 7);
    item.SeekToStart();
    CResource* resource = nullptr;
    ASSERT_EQ(generator.LoadResource(resources, resource, "q.page", item, nullptr, nullptr, 0), 0);
    EXPECT_EQ(static_cast<CPageRes*>(resource)->GetPage()->GetFullName(), "q");
    generator.DestroyResource(resources, resource);
}

TEST_F(PageFileTest, HiddenFalseThenTrueHidesOnce) {
    CPage* page = Read("page p\nwidget w, CTestWidget\nproperty hidden = false\nproperty hidden = true\n"
                       "widget shown, CTestWidget\nproperty hidden = false\n");
    ASSERT_NE(page, nullptr);
    page->ShowOnPanel(0);
    EXPECT_EQ(Widget("p\\w")->GetHideCount(), 1);
    EXPECT_EQ(Widget("p\\shown")->GetHideCount(), 0);
}

TEST_F(PageFileTest, RectanglesAreScaledToThePendingPanel) {
    ASSERT_EQ(engine->SetNumPanels(2), 0);
    struct Case {
        int32_t panel;
        std::pair<float, float> position, size;
    };
    // A panel without a viewport takes the scale 1.
    const Case cases[] = {{0, {64, 50}, {20, 320}}, {2, {64, 100}, {40, 320}}, {5, {64, 100}, {40, 320}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        const std::string name = "p" + std::to_string(c.panel);
        ASSERT_NE(Read("page " + name + "\nwidget w, CTestWidget, 64, 100, 320, 40\n", name + ".page", nullptr,
                       c.panel),
                  nullptr);
        CTestWidget* widget = Widget(name + "\\w");
        EXPECT_EQ(widget->positions, (std::vector<std::pair<float, float>>{c.position}));
        EXPECT_EQ(widget->sizes, (std::vector<std::pair<float, float>>{c.size}));
    }
}

TEST_F(PageFileTest, SyntaxErrorsFailTheReadAtTheirLine) {
    struct Case {
        const char* name;
        std::string text;
        int line;
    };
    const Case cases[] = {
        {"three arguments", "page p\nwidget w, CTestWidget, 1\n", 2},
        {"four arguments, ended by the next entry", "page p\nwidget w, CTestWidget, 1, 2\n\nwidget v, CTestWidget\n", 4},
        {"five arguments", "page p\nwidget w, CTestWidget, 1, 2, 3\n// a comment\n", 3},
        {"property without a value", "page p\nwidget w, CTestWidget\nproperty a\nproperty b = 1\n", 3},
        {"property without '='", "page p\nproperty a 1\n", 2},
        {"property with two '='", "page p\nproperty a = 1 = 2\n", 2},
        {"random bytes", std::string("\x8f\x03Qz\xff\x10 k\x81", 9) + "\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLogRecorder log;
        int32_t result = 0;
        EXPECT_EQ(Read(c.text, "syntax.page", nullptr, 0, &result), nullptr);
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(log.Has(kLogError, "Syntax error encountered in Page file. Line = " + std::to_string(c.line) +
                                           ". Page \"syntax.page\""))
            << (log.lines.empty() ? "" : log.lines.back().second);
        CAbsGameObjectDB::GetGOD()->DestroyObjectByName("p");
    }
    // An '=' inside quotes belongs to the value.
    CPage* page = Read("page q\nproperty a = \"1 = 2\"\n");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetProperty("a").ToString(), "1 = 2");
}

TEST_F(PageFileTest, AWidgetBeyondWhatCanBeDrawnIsLeftOutWithItsLine) {
    CLogRecorder log;
    CPage* page = Read("page p\nwidget wide, CTestWidget, 0, 0, 4294967295, 10\nwidget far, CTestWidget, nan, 0, 1, 1\n"
                       "widget edge, CTestWidget, -16384, 16384, 16384, 1\n");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Widget("p\\wide"), nullptr);
    EXPECT_EQ(Widget("p\\far"), nullptr);
    EXPECT_NE(Widget("p\\edge"), nullptr);
    EXPECT_TRUE(log.Has(kLogError, "Widget \"wide\" left out: its position or size is not within +/-16384 page units. "
                                   "Line = 2. Page \"hud\\test.page\""));
    EXPECT_TRUE(log.Has(kLogError, "Widget \"far\" left out"));
}

TEST_F(PageFileTest, PropertyLinesAreCutAtTheirEqualsWhereverItFalls) {
    // Lines are searched eight bytes at a time: an '=' in every place of
    // the first and later words, and in the bytes past the last whole word.
    std::string text = "page p\n";
    for (size_t length = 1; length <= 20; ++length)
        text += "property " + std::string(length, char('a' + length)) + "=" + std::string(21 - length, 'v') + "\n";
    CPage* page = Read(text);
    ASSERT_NE(page, nullptr);
    for (size_t length = 1; length <= 20; ++length)
        EXPECT_EQ(page->GetProperty(std::string(length, char('a' + length))).ToString(), std::string(21 - length, 'v'))
            << length;
    CAbsGameObjectDB::GetGOD()->DestroyObjectByName("p");
    // A second '=' anywhere after the first is a syntax error.
    for (size_t gap = 0; gap <= 17; ++gap) {
        SCOPED_TRACE(gap);
        CLogRecorder log;
        EXPECT_EQ(Read("page p\nproperty n=" + std::string(gap, 'v') + "=w\n", "syntax.page"), nullptr);
        EXPECT_TRUE(log.Has(kLogError, "Syntax error encountered in Page file. Line = 2"));
        CAbsGameObjectDB::GetGOD()->DestroyObjectByName("p");
    }
}

TEST_F(PageFileTest, SecondPageAndClassesThatMakeNoPageFail) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"second page", "page a\nwidget w, CTestWidget\npage b\n",
         "A Page resource may only contain one page definition at it must be the first clock in the file. Line = 3"},
        {"page after a default page", "widget w, CTestWidget\npage b\n",
         "A Page resource may only contain one page definition at it must be the first clock in the file. Line = 2"},
        {"class that is no page", "page c, CTestWidget\n", "Could not create page object. Class = \"CTestWidget\", Line = 1"},
        {"unknown class", "page d, CNoSuchPage\n", "Could not create page object. Class = \"CNoSuchPage\", Line = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLogRecorder log;
        int32_t result = 0;
        EXPECT_EQ(Read(c.text, "two.page", nullptr, 0, &result), nullptr);
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(log.Has(kLogError, c.message)) << (log.lines.empty() ? "" : log.lines.back().second);
    }
    // The refused class's object went again; the pages placed before the
    // failure stay where they were placed.
    EXPECT_EQ(CTestWidget::live, 2);
    EXPECT_NE(Object("a"), nullptr);
}

TEST_F(PageFileTest, WidgetsThatCannotBeMadeOrAddedAreReportedAndReadingGoesOn) {
    CLogRecorder log;
    CPage* page = Read("page p\nwidget bad, CScreenWidget\nwidget twin, CTestWidget\nwidget twin, CTestWidget, "
                       "1, 2, 3, 4\nwidget good, CTestWidget\n");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(log.Has(kLogError, "Could not create new widget of type \"CScreenWidget\". Line = 3"));
    EXPECT_TRUE(log.Has(kLogError,
                        "Either the factory could not be found, or the factory was unable to create the object."));
    EXPECT_TRUE(log.Has(kLogError, "Error add screenwidget \"twin\" to page. Line = 5"));
    EXPECT_NE(Widget("p\\good"), nullptr);
    EXPECT_TRUE(Widget("p\\twin")->positions.empty());
    // The refused twin was destroyed: two widgets live, both the page's.
    EXPECT_EQ(CTestWidget::live, 2);
    EXPECT_EQ(page->GetWidgets().size(), 2u);
}

TEST_F(PageFileTest, FilesWithoutAPageEntryGiveTheDefaultPage) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {{"zero bytes", ""}, {"comments only", "// nothing\n\n   \t\n// more"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPage* page = Read(c.text, "menus\\blank.page");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetFullName(), "menus\\blank");
        EXPECT_TRUE(page->GetWidgets().empty());
        CAbsGameObjectDB::GetGOD()->DestroyObjectByName("menus\\blank");
    }

    // A first entry that is a widget: a default page that takes the
    // widget's properties too.
    CPage* second = Read("widget w, CTestWidget\nproperty font = big\n", "menus\\options.page");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetProperty("font").ToString(), "big");
    EXPECT_EQ(Widget("menus\\options\\w")->GetProperty("font").ToString(), "big");
}

TEST_F(PageFileTest, PlainPropertyLinesReadAsTheirQuotedForm) {
    // A line without quotes and with one '=' is cut in place; quoting the
    // value sends the same fields through the list split. Names and values
    // are typed alike either way: a name that reads as a number or a truth
    // value is stored under its text as that value gives it.
    const struct {
        const char* name;
        const char* value;
    } lines[] = {
        {"colour", "0xFF00FF00"}, {"Size", "12"},  {"007", "x"},    {"TRUE", "on"},   {"ratio", "-1.50"},
        {"flag", "False"},        {"", "empty name"}, {"a\tb", "tab\there"}, {"long", "a value past the short-string size"},
        // Words whose lowered hashes are those of "true" and "false".
        {"Svvy", "as true"},      {"awyyy", "as false"},
    };
    std::string plain = "page plain\n", quoted = "page quoted\n";
    for (const auto& line : lines) {
        plain += "property  " + std::string(line.name) + " =\t" + line.value + " \n";
        quoted += "property  " + std::string(line.name) + " =\t\"" + line.value + "\" \n";
    }
    auto properties = [](CPage* page) {
        std::map<std::string, std::pair<int, std::string>> typed;
        CPropertyMap all;
        if (page) page->GetProperties(all);
        for (const auto& [key, value] : all) typed[key] = {value.GetType(), value.ToString()};
        return typed;
    };
    const auto fromPlain = properties(Read(plain, "plain.page"));
    const auto fromQuoted = properties(Read(quoted, "quoted.page"));
    ASSERT_FALSE(fromPlain.empty());
    EXPECT_EQ(fromPlain, fromQuoted);
    for (const char* key : {"colour", "size", "7", "true", "false", "ratio", "flag", "", "a\tb", "long"})
        EXPECT_EQ(fromPlain.count(key), 1u) << key;
    EXPECT_EQ(fromPlain.at("size").first, kValueULong);
    EXPECT_EQ(fromPlain.at("ratio").first, kValueFloat);
}

TEST_F(PageFileTest, PlainWidgetLinesReadAsTheirQuotedForm) {
    // Header fields without quotes are cut in place; quoting every field
    // sends the same fields through the list split. Both must give the same
    // widgets, names and rectangles, empty fields and a last comma included.
    const std::vector<std::vector<std::string>> widgets = {
        {"w1", "CTestWidget", "64", "100", "320", "40"},
        {"W2 ", " ctestwidget", "-8", "  1.5 ", "\t320", "0x10"},
        {"007", "CTestWidget"},
        {"w4", "CTestWidget", "1", "", "3", "4"},
        {"w5", "CTestWidget", "1", "2", "3", "4", ""},
    };
    std::string plain = "page plain\n", quoted = "page quoted\n";
    for (const auto& fields : widgets) {
        plain += "widget ";
        quoted += "widget ";
        for (size_t i = 0; i < fields.size(); ++i) {
            plain += (i ? "," : "") + fields[i];
            quoted += (i ? ", \"" : "\"") + fields[i] + "\"";
        }
        plain += "\n";
        quoted += "\n";
    }
    ASSERT_NE(Read(plain, "plain.page"), nullptr);
    ASSERT_NE(Read(quoted, "quoted.page"), nullptr);
    for (const char* name : {"w1", "w2", "7", "w4", "w5"}) {
        CTestWidget* fromPlain = Widget(std::string("plain\\") + name);
        CTestWidget* fromQuoted = Widget(std::string("quoted\\") + name);
        ASSERT_NE(fromPlain, nullptr) << name;
        ASSERT_NE(fromQuoted, nullptr) << name;
        EXPECT_EQ(fromPlain->positions, fromQuoted->positions) << name;
        EXPECT_EQ(fromPlain->sizes, fromQuoted->sizes) << name;
    }
    using Pair = std::pair<float, float>;
    EXPECT_EQ(Widget("plain\\w1")->positions, std::vector<Pair>{Pair(64, 100)});
    EXPECT_EQ(Widget("plain\\w2")->positions, std::vector<Pair>{Pair(-8, 1.5f)});
    EXPECT_EQ(Widget("plain\\w4")->positions, std::vector<Pair>{Pair(1, 0)});
    EXPECT_EQ(Widget("plain\\w5")->sizes, std::vector<Pair>{Pair(4, 3)});
    // An empty field before the last comma is a field: five arguments.
    CLogRecorder log;
    EXPECT_EQ(Read("page p\nwidget w, CTestWidget, 1, 2, , \n", "five.page"), nullptr);
    EXPECT_TRUE(log.Has(kLogError, "Syntax error encountered in Page file. Line = 2"));
}

TEST_F(PageFileTest, StoresInMemoryAndWindowsOntoOtherStoresReadAlike) {
    // A memory store is read where its bytes stand; a window onto another
    // store (a package item) is read through in chunks. Past one chunk, with
    // zero bytes ending lines and no line feed at the end, both give the
    // same page and are left at their end.
    std::string text = std::string("page PAGE\nproperty note = before the zero\0 // after it\nproperty other = x\0y\n", 76);
    for (int w = 0; text.size() < 9000; ++w)
        text += "widget w" + std::to_string(w) + ", CTestWidget, " + std::to_string(w) + ", 2, 3, 4\nproperty n = " +
                std::to_string(w) + "\n";
    text += "widget last, CTestWidget, 5, 6, 7, 8";
    // The same length under each page name.
    const std::string inMemory = "page mmmm" + text.substr(9), inWindow = "xxpage wwww" + text.substr(9) + "yy";
    CMemoryStore memory;
    memory.Open();
    memory.Write(inMemory.data(), static_cast<uint32_t>(inMemory.size()));
    memory.Seek(0);
    CMemoryStore parent;
    parent.Open();
    parent.Write(inWindow.data(), static_cast<uint32_t>(inWindow.size()));
    CSubStorage window(&parent, 2, static_cast<uint32_t>(text.size() + 1));
    ASSERT_EQ(window.Open(), 0);
    ASSERT_EQ(window.GetDirectPointer(), nullptr);

    CPage* fromMemory = ReadFrom(memory, "memory.page");
    CPage* fromWindow = ReadFrom(window, "window.page");
    ASSERT_NE(fromMemory, nullptr);
    ASSERT_NE(fromWindow, nullptr);
    EXPECT_EQ(memory.GetPosition(), memory.GetSize());
    EXPECT_EQ(window.GetPosition(), window.GetSize());
    ASSERT_GT(fromMemory->GetWidgets().size(), 150u);
    EXPECT_EQ(fromMemory->GetWidgets().size(), fromWindow->GetWidgets().size());
    EXPECT_EQ(fromMemory->GetProperty("note").ToString(), "before the zero");
    EXPECT_EQ(fromWindow->GetProperty("note").ToString(), "before the zero");
    EXPECT_EQ(fromMemory->GetProperty("other").ToString(), "x");
    EXPECT_EQ(fromWindow->GetProperty("other").ToString(), "x");
    for (const std::string name : {"w0", "w150", "last"}) {
        CTestWidget* a = Widget("mmmm\\" + name);
        CTestWidget* b = Widget("wwww\\" + name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(a->positions, b->positions) << name;
        EXPECT_EQ(a->sizes, b->sizes) << name;
        EXPECT_EQ(a->GetProperty("n").ToString(), b->GetProperty("n").ToString()) << name;
    }
    EXPECT_EQ(Widget("wwww\\last")->positions, (std::vector<std::pair<float, float>>{{5.0f, 6.0f}}));
}

TEST_F(PageFileTest, EachWidgetGetsOnlyItsOwnPropertiesAndRectangle) {
    // Entries follow one another with fewer properties, values of other
    // kinds and no rectangle: nothing of the entry before may carry over.
    CPage* page = Read("page p\n"
                       "widget a, CTestWidget, 64, 100, 320, 40\n"
                       "property colour = a rather long colour name, past the short-string size\n"
                       "property size = 2\n"
                       "property flag = true\n"
                       "widget b, CTestWidget\n"
                       "property size = big\n"
                       "widget c, CTestWidget\n"
                       "property colour = 7\n"
                       "widget d, CTestWidget\n");
    ASSERT_NE(page, nullptr);
    ExpectProperties({
        {"p\\a", "colour", kValueString, "a rather long colour name, past the short-string size"},
        {"p\\a", "size", kValueULong, "2"},
        {"p\\a", "flag", kValueBool, "true"},
        {"p\\b", "size", kValueString, "big"},
        {"p\\b", "colour", kValueEmpty, ""},
        {"p\\b", "flag", kValueEmpty, ""},
        {"p\\c", "colour", kValueULong, "7"},
        {"p\\c", "size", kValueEmpty, ""},
        {"p\\d", "colour", kValueEmpty, ""},
        {"p\\d", "size", kValueEmpty, ""},
    });
    EXPECT_EQ(Widget("p\\a")->positions.size(), 1u);
    for (const char* name : {"p\\b", "p\\c", "p\\d"}) {
        EXPECT_TRUE(Widget(name)->positions.empty()) << name;
        EXPECT_TRUE(Widget(name)->sizes.empty()) << name;
    }
}

TEST_F(PageFileTest, EachWidgetTakesItsOwnLinesWhetherTheyRepeatChangeByAByteOrGoThroughQuotes) {
    // Widgets one after another with the same lines, lines changed in one
    // byte, and a quoted entry in between: every widget gets what its own
    // lines say, however the line before it in the same place was read.
    CPage* page = Read("page p\n"
                       "widget a, CTestWidget, 1, 2, 3, 4\n"
                       "property Size = 12\n"
                       "property colour = red\n"
                       "widget b, CTestWidget, 1, 5, 3, 4\n"
                       "property Size = 12\n"
                       "property colour = rad\n"
                       "widget c, CTestWidget, \"9\", 5, 3, 4\n"
                       "property Other = \"blue\"\n"
                       "property colour = red\n"
                       "widget d, CTestWidget, 1, 2, 3, 4\n"
                       "property Size = 12\n"
                       "property colour = red\n"
                       "widget e, CTestWidget\n"
                       "property colour = 12\n"
                       "widget f, CTestWidget\n"
                       "property relativedepth = \"2\"\n"
                       "widget g, CTestWidget\n"
                       "property relativedepth = 3\n"
                       "widget h, CTestWidget\n"
                       "property note = \"5\"\n");
    ASSERT_NE(page, nullptr);
    ExpectProperties({
        {"p\\a", "size", kValueULong, "12"},   {"p\\a", "colour", kValueString, "red"},
        {"p\\b", "size", kValueULong, "12"},   {"p\\b", "colour", kValueString, "rad"},
        {"p\\c", "other", kValueString, "blue"}, {"p\\c", "size", kValueEmpty, ""},
        {"p\\c", "colour", kValueString, "red"}, {"p\\d", "size", kValueULong, "12"},
        {"p\\d", "other", kValueEmpty, ""},      {"p\\d", "colour", kValueString, "red"},
        {"p\\e", "colour", kValueULong, "12"},   {"p\\e", "size", kValueEmpty, ""},
        {"p\\h", "note", kValueULong, "5"},
    });
    using Pair = std::pair<float, float>;
    EXPECT_EQ(Widget("p\\a")->positions, std::vector<Pair>{Pair(1, 2)});
    EXPECT_EQ(Widget("p\\b")->positions, std::vector<Pair>{Pair(1, 5)});
    EXPECT_EQ(Widget("p\\c")->positions, std::vector<Pair>{Pair(9, 5)});
    EXPECT_EQ(Widget("p\\d")->positions, std::vector<Pair>{Pair(1, 2)});
    EXPECT_EQ(Widget("p\\f")->depths, std::vector<float>{2});
    EXPECT_EQ(Widget("p\\g")->depths, std::vector<float>{3});
    EXPECT_TRUE(Widget("p\\h")->depths.empty());

    // Values one after another in the same place that differ in one byte,
    // first, middle or last, at every length from one byte to past sixteen.
    std::vector<std::string> notes;
    for (size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24}) {
        const std::string text(length, 'n');
        for (size_t at : {size_t(0), length / 2, length - 1}) {
            notes.push_back(text);
            notes.push_back(text);
            notes.back()[at] = 'm';
        }
    }
    std::string file = "page notes\n";
    for (size_t i = 0; i < notes.size(); ++i)
        file += "widget w" + std::to_string(i) + ", CTestWidget\nproperty note = " + notes[i] + "\n";
    ASSERT_NE(Read(file, "notes.page"), nullptr);
    for (size_t i = 0; i < notes.size(); ++i) {
        CTestWidget* widget = Widget("notes\\w" + std::to_string(i));
        ASSERT_NE(widget, nullptr) << i;
        EXPECT_EQ(widget->GetProperty("note").ToString(), notes[i]) << i;
    }
}

TEST_F(PageFileTest, OnlyThePropertyWordBeforeTheFirstSpaceMakesAPropertyLine) {
    // A line is cut at its first space (a tab does not cut): a line whose
    // first word is anything but "property", in any case, is the header of
    // an entry of its own, and the widget gets neither it nor the lines
    // after it.
    const struct {
        const char* line;
        bool isProperty;
    } cases[] = {
        {"property size = 1", true},     {"PrOpErTy size = 1", true},   {"property  \t size = 1", true},
        {"property\tsize = 1", false},  {"propertysize = 1", false},   {"properte size = 1", false},
        {"pro perty size = 1", false},   {"propertY\t size = 1", true}, {"propert\x19 size = 1", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string page = "line" + std::to_string(n++);
        ASSERT_NE(Read("page " + page + "\nwidget w, CTestWidget\n" + c.line + "\nproperty colour = red\n",
                       page + ".page"),
                  nullptr)
            << c.line;
        CTestWidget* widget = Widget(page + "\\w");
        ASSERT_NE(widget, nullptr) << c.line;
        EXPECT_EQ(widget->GetProperty("size").IsEmpty(), !c.isProperty) << c.line;
        EXPECT_EQ(widget->GetProperty("colour").IsEmpty(), !c.isProperty) << c.line;
    }
}

TEST_F(PageFileTest, KeywordsPropertyAndNamesWorkInCapitals) {
    CPage* page = Read("PAGE Upper, CRECORDINGPAGE\nPROPERTY MasterDepth = 4\nWIDGET W, ctestwidget\n"
                       "Property RelativeDepth = 1\nproperty Hidden = TRUE\n");
    ASSERT_NE(page, nullptr);
    EXPECT_NE(dynamic_cast<CRecordingPage*>(page), nullptr);
    CTestWidget* widget = Widget("upper\\w");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->depths, std::vector<float>{5});
    EXPECT_TRUE(widget->IsHidden());
}

} // namespace
