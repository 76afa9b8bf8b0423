/*
 * Checks how ofxIniSettings reads settings text. A table of small INI snippets is parsed one at a
 * time, and each is read back through one typed get with a known default; together they pin down
 * sections, comments, key and value splitting, number forms and line endings. Further tests check
 * the report printed when a value is ignored, the range limits on numbers, lists and ordered
 * pairs, loading a real file with CRLF endings, and the message given for each path that yields no
 * settings file.
 */
#include "platform/ofxIniSettings.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Chooses which typed get overload read() calls for a case, and so how its expected text is
// formatted.
enum class Kind { Int, Bool, Float, Text };

// One table row: the settings text to parse, the key to look up, and the value expected from that
// lookup.
struct IniCase {
    const char* name;
    const char* text;
    const char* key;
    Kind kind;
    const char* expected; // the value read, as text
};

// gtest calls PrintTo when it shows a parameter in failure output; printing only the name keeps
// the raw text and its newlines out of the message.
void PrintTo(const IniCase& c, std::ostream* os) {
    *os << c.name;
}

// Each kind has its own default, so a result equal to the default shows that the line was missing
// or ignored. For example, "n=abc" read as Int gives "-7". Floats go through std::to_string, which
// gives six decimals, so 1.5 becomes "1.500000".
std::string read(const ofxIniSettings& ini, const IniCase& c) {
    switch (c.kind) {
    case Kind::Int:
        return std::to_string(ini.get(c.key, -7));
    case Kind::Bool:
        // The default is true, so a row expecting "false", such as "b=yes", proves that the line
        // was read and not simply missing.
        return ini.get(c.key, true) ? "true" : "false";
    case Kind::Float:
        return std::to_string(ini.get(c.key, -7.5f));
    case Kind::Text:
        return ini.get(c.key, "default");
    }
    // Reached only if kind holds a value outside the four enumerators; the empty string then fails
    // the comparison.
    return {};
}

// Defaults: int -7, bool true, float -7.5, text "default".
const IniCase cases[] = {
    {"plain key", "tick=200\n", "tick", Kind::Int, "200"},
    {"key after section is dotted", "[pan]\ncamera=1\n", "pan.camera", Kind::Bool, "true"},
    {"key after section loses plain name", "[pan]\ncamera=5\n", "camera", Kind::Int, "-7"},
    {"dotted key before sections", "pan.camera=0\n[x]\n", "pan.camera", Kind::Bool, "false"},
    {"keys before any section stay plain", "bpm=90\n[s]\nbpm=10\n", "bpm", Kind::Int, "90"},
    {"later section key", "bpm=90\n[s]\nbpm=10\n", "s.bpm", Kind::Int, "10"},
    {"hash comment", "#tick=5\n", "#tick", Kind::Int, "-7"},
    {"semicolon comment", ";tick=5\n", ";tick", Kind::Int, "-7"},
    {"split at first equals", "osc=a=b\n", "osc", Kind::Text, "a=b"},
    {"no trimming of value", "name= x \n", "name", Kind::Text, " x "},
    {"no trimming of key", "name =x\n", "name", Kind::Text, "default"},
    {"blank-named key kept apart", "name =x\n", "name ", Kind::Text, "x"},
    {"empty value takes default", "tick=\n", "tick", Kind::Int, "-7"},
    {"empty text takes default", "image=\n", "image", Kind::Text, "default"},
    {"hexadecimal", "n=0x10\n", "n", Kind::Int, "16"},
    {"octal", "n=010\n", "n", Kind::Int, "8"},
    {"bad octal digit is ignored", "n=090\n", "n", Kind::Int, "-7"},
    {"negative", "n=-12\n", "n", Kind::Int, "-12"},
    {"not a number is ignored", "n=abc\n", "n", Kind::Int, "-7"},
    {"trailing junk is ignored", "n=12abc\n", "n", Kind::Int, "-7"},
    {"out of int range is ignored", "n=99999999999\n", "n", Kind::Int, "-7"},
    {"true", "b=true\n", "b", Kind::Bool, "true"},
    {"True", "b=True\n", "b", Kind::Bool, "true"},
    {"TRUE", "b=TRUE\n", "b", Kind::Bool, "true"},
    {"one", "b=1\n", "b", Kind::Bool, "true"},
    {"yes is false", "b=yes\n", "b", Kind::Bool, "false"},
    {"tRUE is false", "b=tRUE\n", "b", Kind::Bool, "false"},
    {"float", "f=1.5\n", "f", Kind::Float, "1.500000"},
    {"float not a number", "f=1,5\n", "f", Kind::Float, "-7.500000"},
    {"CRLF line", "tick=300\r\nbpm=70\r\n", "tick", Kind::Int, "300"},
    {"CRLF text value", "image=a.jpg\r\n", "image", Kind::Text, "a.jpg"},
    {"CRLF section", "[pan]\r\ncamera=true\r\n", "pan.camera", Kind::Bool, "true"},
    {"last line without newline", "a=1\nb=2", "b", Kind::Int, "2"},
    {"later duplicate wins", "a=1\na=2\n", "a", Kind::Int, "2"},
};

// An empty fixture, so that each row of cases runs as its own named test.
class IniRules : public testing::TestWithParam<IniCase> {};

TEST_P(IniRules, ReadsValueByTheRules) {
    const IniCase& c = GetParam();
    ofxIniSettings ini;
    // Capture starts before parse, so any report printed while parsing or reading stays out of the
    // test output; this test checks only the value.
    testing::internal::CaptureStdout();
    ini.parse(c.text);
    std::string value = read(ini, c);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(value, c.expected) << c.name;
}

// Registers one test for each row of cases.
INSTANTIATE_TEST_SUITE_P(Table, IniRules, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<IniCase>& info) {
                             // gtest test names accept only letters, digits and underscores, so
                             // every other character becomes '_': "key after section is dotted"
                             // becomes "key_after_section_is_dotted".
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The report comes when the value is read, not when it is parsed: capture starts only after parse,
// and the report still names each key with its value as written.
TEST(IniSettings, ReportsIgnoredItems) {
    ofxIniSettings ini;
    ini.parse("n=090\nf=x\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(ini.get("n", 3), 3);
    EXPECT_EQ(ini.get("f", 2.f), 2.f);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ignored n=090"), std::string::npos) << out;
    EXPECT_NE(out.find("ignored f=x"), std::string::npos) << out;
}

// A whole number, a list of them and a pair of ends, each within the range asked for; what lies
// outside gives the default, with the value as written in the report.
TEST(IniSettings, RangesGiveTheDefaultOutside) {
    // Each row pairs the text to parse with one of the three readers, the value it should return,
    // and the exact stdout it should print.
    struct Case {
        const char* text;
        std::function<std::string(const ofxIniSettings&)> read;
        std::string value, report;
    };
    auto number = [](const ofxIniSettings& ini) {
        // The range 0..127 is inclusive: "n=0x7f" gives 127, while "n=128" falls back to 7.
        return std::to_string(ini.get("n", 7, {0, 127}));
    };
    // As the rows show, a list whose numbers all lie in 0..127 comes back exactly as written,
    // separators included ("l=," has no numbers and passes). A single bad entry, such as "x" or
    // 128, gives the whole default "1,2".
    auto list = [](const ofxIniSettings& ini) { return ini.getList("l", "1,2", ", ", {0, 127}); };
    auto ends = [](const ofxIniSettings& ini) {
        // Each end is read with its own default first, and keepOrdered then checks the two
        // together.
        int low = ini.get("lo", 0), high = ini.get("hi", 127);
        // An end outside 0..127 goes back to its default. If lo exceeds hi, both go back and two
        // lines are reported, so "lo=9, hi=8" gives 0..127. Equal ends such as 5..5 are kept.
        ini.keepOrdered("lo", low, 0, "hi", high, 127);
        return std::to_string(low) + ".." + std::to_string(high);
    };
    const Case cases[] = {
        {"n=0", number, "0", ""},
        {"n=0x7f", number, "127", ""},
        {"n=128", number, "7", "ignored n=128, using 7\n"},
        {"n=-1", number, "7", "ignored n=-1, using 7\n"},
        {"n=-2147483648", number, "7", "ignored n=-2147483648, using 7\n"},
        {"n=x", number, "7", "ignored n=x, using 7\n"},
        {"l=0, 127  5", list, "0, 127  5", ""},
        {"l=,", list, ",", ""},
        {"l=35 -2147483648", list, "1,2", "ignored l=35 -2147483648, using 1,2\n"},
        {"l=35,x", list, "1,2", "ignored l=35,x, using 1,2\n"},
        {"l=35,128", list, "1,2", "ignored l=35,128, using 1,2\n"},
        {"lo=5\nhi=5", ends, "5..5", ""},
        {"lo=200", ends, "0..127", "ignored lo=200, using 0\n"},
        {"hi=-1", ends, "0..127", "ignored hi=-1, using 127\n"},
        {"lo=9\nhi=8", ends, "0..127", "ignored lo=9, using 0\nignored hi=8, using 127\n"},
    };
    // A fresh ini for each row, so no key carries over from an earlier row.
    for (const Case& c : cases) {
        ofxIniSettings ini;
        ini.parse(c.text);
        testing::internal::CaptureStdout();
        std::string value = c.read(ini);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.report) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(IniSettings, LoadsFileWithCrlfAndSections) {
    // The returned folder holds config.ini with this text. The text mixes a comment, CRLF endings
    // and a section, to show that a file load follows the same rules as parse.
    std::string folder = makeTempFolder("# comment\r\ntick=150\r\n[pan]\r\ncamera=TRUE\r\n");
    std::string path = folder + "/config.ini";
    ofxIniSettings ini;
    ASSERT_TRUE(ini.load(path));
    EXPECT_EQ(ini.get("tick", 0), 150);
    EXPECT_TRUE(ini.get("pan.camera", false));
    // The file is removed first because rmdir only removes an empty folder.
    std::remove(path.c_str());
    rmdir(folder.c_str());
}

// A name that gives no settings file is reported, saying why, and loads nothing: a folder
// would read as an empty file. The files are tried by a user other than root, who reads any
// file.
TEST(IniSettings, NoSettingsFileIsReportedWithWhy) {
    std::string folder = makeTempFolder("tick=150\n");
    std::string inner = folder + "/inner", unreadable = folder + "/config.ini",
                loop = folder + "/loop.ini";
    // The folder is opened to other users so that the child, once it has dropped root, can still
    // reach the paths inside.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(inner.c_str(), 0755), 0);
    // Mode 0 leaves the file unreadable to every user but root, which is why the child gives up
    // root below.
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
    // The relative link loop.ini points at itself, so opening it fails with too many levels of
    // symbolic links.
    ASSERT_EQ(symlink("loop.ini", loop.c_str()), 0);
    const struct {
        std::string path, message;
    } cases[] = {
        {"/nonexistent-te-folder/config.ini",
         "file not found: /nonexistent-te-folder/config.ini\n"},
        {inner, "not a file: " + inner + "\n"},
        {unreadable, "cannot read " + unreadable + ": Permission denied\n"},
        {loop, "cannot read " + loop + ": Too many levels of symbolic links\n"},
    };
    for (const auto& c : cases) {
        // Each load runs in a child process, so the change of user ids never reaches the test
        // process; whatever the child prints comes back in r.output.
        ChildResult r = runInChild([&] {
            // setgid must come before setuid, because once the uid is dropped the gid can no
            // longer be changed. Exit code 9 marks a failed switch, which then fails the status
            // check.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                endChild(9);
            ofxIniSettings ini;
            bool loaded = ini.load(c.path);
            // Printing the loaded flag and key count after the message lets one output comparison
            // check both the wording and that nothing was loaded.
            std::printf("loaded=%d keys=%zu\n", loaded, ini.keys.size());
        });
        ASSERT_TRUE(r.exited) << r.output;
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, c.message + "loaded=0 keys=0\n");
    }
    std::filesystem::remove_all(folder);
}
} // namespace
