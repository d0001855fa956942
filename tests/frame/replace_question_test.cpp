// When a save dialog asks before replacing a file, and the question it asks:
// whenever something other than a folder is at the path it will write, never
// for an open, in the words of GTK's chooser with the file's and the folder's
// names.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>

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
        for (const auto& [link, target] : kLinks)
            ASSERT_EQ(symlink(target, (m_folder + "/" + link).c_str()), 0);
    }
    void TearDown() override
    {
        for (const auto& [link, target] : kLinks)
            unlink((m_folder + "/" + link).c_str());
        unlink((m_folder + "/take.kvx").c_str());
        rmdir((m_folder + "/sub.kvx").c_str());
        rmdir(m_folder.c_str());
    }
    static constexpr std::pair<const char*, const char*> kLinks[] = {
        {"to_take.kvx", "take.kvx"}, {"to_sub.kvx", "sub.kvx"}, {"dangling.kvx", "gone.kvx"}};
    std::string m_folder;
};

TEST_F(ReplaceQuestion, AskedWheneverASaveWouldWriteOverSomething)
{
    struct Case {
        const char* what;
        bool save;
        const char* name;
        bool asks;
    };
    const Case cases[] = {
        {"existing file", true, "take.kvx", true},
        {"free name", true, "song.kvx", false},
        {"folder", true, "sub.kvx", false},
        {"link to a file", true, "to_take.kvx", true},
        {"link to a folder", true, "to_sub.kvx", false},
        {"dangling link, written through", true, "dangling.kvx", true},
        {"open dialog", false, "take.kvx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NeedsReplaceQuestion(c.save, m_folder + "/" + c.name), c.asks) << c.what;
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
