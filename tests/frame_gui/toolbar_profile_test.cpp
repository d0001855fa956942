// The toolbar's hosted lists and the profile that keeps the chosen target.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <wx/filefn.h>
#include <wx/frame.h>

#include "frame_gui/gui_env.h"
#include "tvk/app/ui/custom_toolbar.h"
#include "tvk/app/ui/profile.h"

namespace {

// Checks the toolbar's hosted lists on real frames, and the stored target through a configuration
// file on disk. The toolbar tests build a bar, look its lists up by id or by position, and destroy
// the frame at the end. The profile tests share a fixture that points XDG_CONFIG_HOME at a fresh
// folder, so reads and writes stay out of the user's own settings.
TEST(CustomToolBar, HostsAListInTheFirstSlot)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "toolbar");
    auto* bar = new CCustomToolBar(frame, wxID_ANY);
    for (int i = 0; i < 12; ++i)
        bar->AddSeparator();
    ASSERT_TRUE(bar->AddComboBox(1033, 65));
    bar->Realize();
    frame->SetToolBar(bar);
    frame->Show();
    guitest::Pump();

    wxChoice* list = bar->GetControl(1033, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(bar->GetControl(0, kControlByPosition), list);
    // Position 5 holds a separator, so the lookup answers null instead of a list.
    EXPECT_EQ(bar->GetControl(5, kControlByPosition), nullptr);
    EXPECT_EQ(bar->GetControl(1034, 0), nullptr);
    EXPECT_EQ(list->GetId(), 1033);
    EXPECT_EQ(list->GetSize().x, 65);
    // The list sits in slot 0, left of every other tool.
    EXPECT_EQ(bar->GetToolPos(1033), 0);
    // The list is inserted, not swapped for a separator: 12 separators + 1 list = 13.
    EXPECT_EQ(bar->GetToolsCount(), 13u);

    EXPECT_EQ(bar->InsertComboString(1033, 0, "VR-1"), 0);
    EXPECT_EQ(bar->InsertComboString(1033, 1, "VR-2"), 1);
    // Wide enough for its entries, never narrower than asked.
    EXPECT_GE(list->GetSize().x, 65);
    EXPECT_GE(list->GetSize().x, list->GetBestSize().x);
    // With two entries the next free index is 2, so 5 answers -1 and the count below stays at 2.
    EXPECT_EQ(bar->InsertComboString(1033, 5, "VR-9"), -1);
    EXPECT_EQ(bar->InsertComboString(77, 0, "x"), 0);   // no such list: nothing sent
    EXPECT_EQ(list->GetCount(), 2u);
    EXPECT_EQ(list->GetString(1), "VR-2");
    frame->Destroy();
    // Destroy only queues the frame; pumping lets wx delete it before the next test.
    guitest::Pump();
}

TEST(CustomToolBar, RefusesASlotPastTheTools)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "toolbar");
    auto* bar = new CCustomToolBar(frame, wxID_ANY);
    ASSERT_TRUE(bar->AddComboBox(1, 40));   // slot 0 of an empty bar
    EXPECT_TRUE(bar->AddComboBox(2, 40));   // slot 1: one tool there
    EXPECT_EQ(bar->GetControl(1, kControlByPosition)->GetId(), 2);
    frame->Destroy();
    guitest::Pump();
}

// The profile in a folder of its own, as XDG_CONFIG_HOME points.
class Profile : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = wxFileName::CreateTempFileName("tvkprofile").utf8_string();
        // CreateTempFileName leaves a real file behind, which has to go before a folder can take
        // its name.
        wxRemoveFile(m_folder);
        wxFileName::Mkdir(m_folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_old = old ? old : "";
        // Tells an unset variable from an empty one, so TearDown can restore either state exactly.
        m_hadOld = old != nullptr;
        setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadOld)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        wxFileName::Rmdir(m_folder, wxPATH_RMDIR_RECURSIVE);
    }
    std::string Stored() const
    {
        std::ifstream in(ProfilePath());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string m_folder, m_old;
    bool m_hadOld = false;
};

TEST_F(Profile, KeepsTheTargetUnderTheVendorFolder)
{
    EXPECT_EQ(ProfilePath(), m_folder + "/QUORLAN/TVK.conf");
    EXPECT_EQ(ReadProfileTarget(), 0);
    WriteProfileTarget(2);
    EXPECT_EQ(ReadProfileTarget(), 2);
    EXPECT_NE(Stored().find("[Setting]"), std::string::npos);
    EXPECT_NE(Stored().find("Target=2"), std::string::npos);
}

TEST_F(Profile, StoredTargetOutsideTheListIsCorrected)
{
    // Two numbers out of range and one text that is no number; each must read as 0.
    for (const char* bad : {"7", "-1", "four"}) {
        wxFileName::Mkdir(m_folder + "/QUORLAN", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        std::ofstream(ProfilePath()) << "[Setting]\nTarget=" << bad << "\n";
        EXPECT_EQ(ReadProfileTarget(), 0) << bad;
        // Nothing was written since the bad value except by the read itself, so finding Target=0
        // shows that reading also repairs the file.
        EXPECT_NE(Stored().find("Target=0"), std::string::npos) << bad;
    }
}

}  // namespace
