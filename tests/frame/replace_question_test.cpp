// When a save dialog asks before replacing a file, and the question it asks:
// only for a name the extension rule changed, only over an existing file, in
// the words of GTK's chooser with the file's and the folder's names.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tvk/app/replace_question.h"

namespace {

class ReplaceQuestion : public testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/tvkreplaceXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        std::ofstream(m_folder + "/take.kvx") << "old";
        ASSERT_EQ(mkdir((m_folder + "/sub.kvx").c_str(), 0700), 0);
    }
    void TearDown() override
    {
        unlink((m_folder + "/take.kvx").c_str());
        rmdir((m_folder + "/sub.kvx").c_str());
        rmdir(m_folder.c_str());
    }
    std::string m_folder;
};

TEST_F(ReplaceQuestion, AskedOnlyWhenTheCorrectedNameLeadsToAFile)
{
    struct Case {
        const char* what;
        bool save;
        const char* chosen;
        const char* corrected;
        bool asks;
    };
    const Case cases[] = {
        {"extension added over an existing file", true, "take", "take.kvx", true},
        {"extension appended over an existing file", true, "take.txt", "take.kvx", true},
        {"name typed in full: the chooser asked", true, "take.kvx", "take.kvx", false},
        {"corrected name that is free", true, "song", "song.kvx", false},
        {"corrected name that is a folder", true, "sub", "sub.kvx", false},
        {"open dialog", false, "take", "take.kvx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NeedsReplaceQuestion(c.save, c.chosen, m_folder + "/" + c.corrected), c.asks) << c.what;
}

TEST(ReplaceQuestionText, TheChoosersWordsWithFileAndFolderNames)
{
    EXPECT_EQ(ReplaceQuestionText("/home/ann/takes/take.kvx"),
              "A file named \u201Ctake.kvx\u201D already exists.  Do you want to replace it?\n\n"
              "The file already exists in \u201Ctakes\u201D.  Replacing it will overwrite its contents.");
    EXPECT_NE(ReplaceQuestionText("/take.kvx").find("exists in \u201C/\u201D."), std::string::npos);
    // A Latin-1 byte shows as the replacement character; UTF-8 stays as it is.
    EXPECT_NE(ReplaceQuestionText("/caf\xE9/\xC3\xA9t\xE9.kvx").find("\u201C\u00E9t\uFFFD.kvx\u201D"), std::string::npos);
    EXPECT_NE(ReplaceQuestionText("/caf\xE9/x.kvx").find("\u201Ccaf\uFFFD\u201D"), std::string::npos);
    // Cut-off and overlong sequences are no UTF-8 either.
    EXPECT_NE(ReplaceQuestionText("/a/\xE2\x80.kvx").find("\u201C\uFFFD\uFFFD.kvx"), std::string::npos);
    EXPECT_NE(ReplaceQuestionText("/a/\xC0\xAF.kvx").find("\u201C\uFFFD\uFFFD.kvx"), std::string::npos);
}

}  // namespace
