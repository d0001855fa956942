// The file dialogs' rules: extension lists of the program's filters, extension
// correction by append and replace, the 260-byte path rule in UTF-8 bytes.
#include <gtest/gtest.h>

#include <string>

#include "tvk/app/file_name_rules.h"

namespace {

// Labels and masks alternate, each closed by '|'. The second filter has a blank after its ';', so
// the tests below also show that blanks around masks are dropped.
const std::string kOpenFilter = "WAV Files(*.wav)|*.wav|AIFF Files(*.aif; *.aiff)|*.aif; *.aiff|";
const std::string kSaveFilter = "KVEL Files(*.kvx)|*.kvx|";

// Runs both steps, picking a filter's masks by its index counted from 1 and then turning them into
// extensions, so a failure here may lie in either.
ExtensionList ListOf(const std::string& filter, int index)
{
    return BuildExtensionList(FilterPattern(filter, index));
}

TEST(FileNameRules, ExtensionListsOfTheProgramsFilters)
{
    // The upper list closes each extension with ';', the last one too, while the default extension
    // is the first mask's in the filter's own case.
    ExtensionList l = ListOf(kOpenFilter, 1);
    EXPECT_EQ(l.upper, ".WAV;");
    EXPECT_EQ(l.defaultExt, ".wav");
    l = ListOf(kOpenFilter, 0);   // 0 counts as the first filter
    EXPECT_EQ(l.upper, ".WAV;");
    l = ListOf(kOpenFilter, 2);
    EXPECT_EQ(l.upper, ".AIF;.AIFF;");
    EXPECT_EQ(l.defaultExt, ".aif");
    l = ListOf(kSaveFilter, 1);
    EXPECT_EQ(l.upper, ".KVX;");
    EXPECT_EQ(l.defaultExt, ".kvx");
    // An index past the last filter gives an empty list, not the nearest filter.
    EXPECT_TRUE(ListOf(kSaveFilter, 2).upper.empty());
    // Masks with wildcards in the extension are no extensions.
    l = BuildExtensionList("*.*;*.w?v");
    EXPECT_TRUE(l.upper.empty());
    EXPECT_TRUE(l.defaultExt.empty());
}

TEST(FileNameRules, PlatformFilterJoinsMasksWithoutBlanks)
{
    // GTK takes " *.aiff" as a mask of its own that no file matches.
    EXPECT_EQ(PlatformFilter(kOpenFilter), "WAV Files(*.wav)|*.wav|AIFF Files(*.aif; *.aiff)|*.aif;*.aiff");
    EXPECT_EQ(PlatformFilter(kSaveFilter), "KVEL Files(*.kvx)|*.kvx");
    // Blanks separate masks just as ';' does, the empty mask between the two ';' vanishes, and the
    // closing '|' goes.
    EXPECT_EQ(PlatformFilter("All| *.a ;; *.b  *.c |"), "All|*.a;*.b;*.c");
    EXPECT_EQ(PlatformFilter(""), "");
}

TEST(FileNameRules, OpenDialogMasksTakeEitherCase)
{
    // Only the mask half of each pair is rewritten; the labels keep their text, since the user
    // reads them.
    EXPECT_EQ(CaselessPlatformFilter(kOpenFilter),
              "WAV Files(*.wav)|*.[wW][aA][vV]|AIFF Files(*.aif; *.aiff)|*.[aA][iI][fF];*.[aA][iI][fF][fF]");
    // Letters alone become a bracketed pair: the digit 4 and the wildcard '?' stay as they are.
    EXPECT_EQ(CaselessPlatformFilter("Any|*.M4a;?1|"), "Any|*.[mM]4[aA];?1");
}

struct AdjustCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    int filterIndex;
    std::string typed;
    // True swaps an unlisted extension for the default one, false appends the default after it.
    bool replace;
    std::string expected;
};

class AdjustExtensionTest : public testing::TestWithParam<AdjustCase> {};

TEST_P(AdjustExtensionTest, CorrectsTheTypedName)
{
    const AdjustCase& c = GetParam();
    std::string name = c.typed;
    const bool changed = AdjustExtension(name, ListOf(kOpenFilter, c.filterIndex), c.replace);
    EXPECT_EQ(name, c.expected);
    // The result must be true exactly when the name was altered, so it is derived from the two
    // strings instead of being a field of its own.
    EXPECT_EQ(changed, c.expected != c.typed);
}

// With filter 2, take1.wav becomes take1.aif by replacing, but notes.txt becomes notes.txt.aif by
// appending. A start of a listed extension, such as .wa, counts as listed and stays.
INSTANTIATE_TEST_SUITE_P(Names, AdjustExtensionTest,
    testing::Values(AdjustCase{"NoExtensionGetsDefault", 1, "take1", false, "take1.wav"},
                    AdjustCase{"UpperCaseKept", 1, "take1.WAV", false, "take1.WAV"},
                    AdjustCase{"LowerCaseKept", 1, "take1.wav", false, "take1.wav"},
                    AdjustCase{"PrefixOfListedExtensionKept", 1, "take1.wa", false, "take1.wa"},
                    AdjustCase{"ReplaceOnFilterChange", 2, "take1.wav", true, "take1.aif"},
                    AdjustCase{"AppendOnOk", 2, "notes.txt", false, "notes.txt.aif"},
                    AdjustCase{"LongAiffKept", 2, "x.Aiff", false, "x.Aiff"},
                    AdjustCase{"EmptyStaysEmpty", 1, "", false, ""},
                    AdjustCase{"MultibyteNameGetsDefault", 1, "\xe3\x82\xa2", false, "\xe3\x82\xa2.wav"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileNameRules, SaveDialogInitialName)
{
    std::string name = "song.kvx";
    EXPECT_FALSE(AdjustExtension(name, ListOf(kSaveFilter, 1), false));
    name = "song";
    EXPECT_TRUE(AdjustExtension(name, ListOf(kSaveFilter, 1), false));
    EXPECT_EQ(name, "song.kvx");
}

TEST(FileNameRules, PathLimitCountsUtf8Bytes)
{
    const std::string folder(250, 'f');
    EXPECT_FALSE(PathFitsLimit(folder, std::string(10, 'n')));   // 251 + 10 > 260
    // 250 for the folder, 1 for the separator and 9 for the name make 260: the limit itself still
    // fits.
    EXPECT_TRUE(PathFitsLimit(folder, std::string(9, 'n')));
    // Three characters of three bytes each count as nine.
    EXPECT_TRUE(PathFitsLimit(folder, "\xe3\x82\xa2\xe3\x82\xa2\xe3\x82\xa2"));
    // Only four characters, but 9 + 1 bytes, which makes 261 with the folder and separator.
    EXPECT_FALSE(PathFitsLimit(folder, "\xe3\x82\xa2\xe3\x82\xa2\xe3\x82\xa2n"));
}

TEST(FileNameRules, NamesOfAPath)
{
    EXPECT_EQ(FileNameOf("/clips/take1.wav"), "take1.wav");
    EXPECT_EQ(FileStem("/clips/take1.wav"), "take1");
    // A dot in a folder's name starts no extension.
    EXPECT_EQ(FileStem("/clips.d/take1"), "take1");
    // Only the last dot counts.
    EXPECT_EQ(FileStem("take.2.aiff"), "take.2");
    EXPECT_EQ(FolderOf("/clips/take1.wav"), "/clips");
    // The root keeps its slash, so that joining folder and name gives the same path back.
    EXPECT_EQ(FolderOf("/take1.wav"), "/");
    EXPECT_EQ(FolderOf("take1.wav"), "");
    EXPECT_EQ(JoinPath("/clips", "take1.wav"), "/clips/take1.wav");
    EXPECT_EQ(JoinPath("/", "take1.wav"), "/take1.wav");
    EXPECT_EQ(JoinPath("", "take1.wav"), "take1.wav");
}

}  // namespace
