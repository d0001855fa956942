// The command table's enabling rules in each state a user meets (no file, a
// file without a selection, a selection of 20 ms and more, playing), checked in
// the menus and toolbar and again in the handlers; the error messages; the
// save prompt's answers; the target kept between runs; the sample-type sheet.
#include "frame_e2e/program_fixture.h"

#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tvk/app/sample_type_choice.h"
#include "tvk/app/ui/shell_open.h"
#include "tvk/kvel/kvel_targets.h"

namespace {

using e2e::ReadBytes;
using e2e::WriteToneWav;

class CommandRules : public e2e::ProgramTest {};

// A PCM WAV file of `frames` zero frames, byte by byte, for formats the
// program refuses.
std::string PcmWav(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames)
{
    const uint32_t block = channels * ((bits + 7) / 8);
    const uint32_t data = block * frames;
    std::string w;
    auto u32 = [&w](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w += char(v >> (8 * i) & 0xFF);
    };
    auto u16 = [&w](uint16_t v) {
        w += char(v & 0xFF);
        w += char(v >> 8);
    };
    w += "RIFF";
    u32(36 + data);
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * block);
    u16(uint16_t(block));
    u16(bits);
    w += "data";
    u32(data);
    w.append(data, '\0');
    return w;
}

struct Rule {
    int id;
    const char* name;
    bool noFile, noSelection, selection, playing;
};

// Zoom In and Zoom Out follow the control's zoom limits: checked on their own.
constexpr Rule kRules[] = {
    {kCmdFileOpen, "Open", true, true, true, false},
    {kCmdFileSave, "Save", false, true, true, false},
    {kCmdFileSaveAs, "Save As", false, true, true, false},
    {kCmdExit, "Exit", true, true, true, true},
    {kCmdSelectAll, "Select All", false, true, true, false},
    {kCmdNormalize, "Normalize", false, false, true, false},
    {kCmdTrimming, "Trimming", false, false, true, false},
    {kCmdFadeIn, "Fade In", false, false, true, false},
    {kCmdFadeOut, "Fade Out", false, false, true, false},
    {kCmdSampleType, "Sample Type", false, true, true, false},
    {kCmdSpecSheet, "Spec Sheet", true, true, true, true},
    {kCmdAbout, "About", true, true, true, true},
    {kCmdPlay, "Play", false, true, true, false},
    {kCmdStop, "Stop", false, false, false, true},
    {kCmdInformation, "Information", false, true, true, false},
};

TEST_F(CommandRules, EveryRuleInEveryState)
{
    auto check = [this](const char* state, bool Rule::*column) {
        for (const Rule& r : kRules)
            EXPECT_EQ(Enabled(r.id), r.*column) << r.name << " with " << state;
    };
    check("no file", &Rule::noFile);
    EXPECT_FALSE(Enabled(kCmdZoomIn));
    EXPECT_FALSE(Enabled(kCmdZoomOut));

    WriteToneWav(Path("rules.wav"), 8000, 1, 3.0);
    ASSERT_TRUE(Drop({Path("rules.wav")}));
    check("a file and no selection", &Rule::noSelection);
    EXPECT_TRUE(Enabled(kCmdZoomIn));
    EXPECT_FALSE(Enabled(kCmdZoomOut));   // the whole clip is in view

    // 159 samples at 8 kHz are 19.9 ms: still too short for an edit.
    Wave().SetSelection(100, 258);
    EXPECT_FALSE(Enabled(kCmdNormalize));
    EXPECT_EQ(Frame().PaneText(3), "Range 00:00.019");
    Wave().SetSelection(100, 259);
    EXPECT_EQ(Frame().PaneText(3), "Range 00:00.020");
    check("a selection of 20 ms", &Rule::selection);

    // Playing: the stand-in plays to its null output.
    Command(kCmdPlay);
    ASSERT_TRUE(guitest::PumpUntil([this] { return App().IsPlaying() != 0; }));
    guitest::Pump();
    check("playing", &Rule::playing);
    EXPECT_TRUE(Enabled(kCmdZoomIn));   // zoom is not locked while playing
    EXPECT_FALSE(Frame().ToolBar()->GetControl(kTargetListId, 0)->IsEnabled());
    // Menus and accelerators cannot run a command their rule forbids.
    Command(kCmdFileOpen);
    Command(kCmdNormalize);
    Command(kCmdFileSaveAs);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(Frame().IsSaved());
    // A drop while playing opens nothing over the playing clip.
    WriteToneWav(Path("other.wav"), 16000, 1, 1.0);
    EXPECT_FALSE(Drop({Path("other.wav")}));
    EXPECT_EQ(Frame().SourcePath(), Path("rules.wav"));
    EXPECT_EQ(App().GetSampleRate(), 8000);

    Command(kCmdStop);
    ASSERT_TRUE(guitest::PumpUntil([this] { return App().IsPlaying() == 0; }));
    guitest::Pump();
    check("after the stop", &Rule::selection);
    EXPECT_TRUE(Frame().ToolBar()->GetControl(kTargetListId, 0)->IsEnabled());
}

struct OpenError {
    const char* name;
    std::function<std::string(CommandRules*)> make;   // writes the file, answers its path
    const char* message;
};

TEST_F(CommandRules, EveryOpenErrorShowsItsMessageAndKeepsTheClip)
{
    WriteToneWav(Path("good.wav"), 8000, 1, 0.5);
    ASSERT_TRUE(Drop({Path("good.wav")}));
    auto writeText = [](const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    const OpenError errors[] = {
        {"extension", [&](CommandRules* t) { return writeText(t->Path("notes.txt"), "text"); },
         "Extension is not .wav/.aif/.aiff"},
        {"empty", [&](CommandRules* t) { return writeText(t->Path("empty.wav"), ""); }, "Cannot open WAV/AIFF file"},
        {"format", [&](CommandRules* t) { return writeText(t->Path("junk.wav"), std::string(64, 'j')); },
         "Audio format not supported"},
        {"short", [](CommandRules* t) { return WriteToneWav(t->Path("short.wav"), 8000, 1, 0.015); },
         "Inadequate playback time"},
        {"rate", [](CommandRules* t) { return WriteToneWav(t->Path("slow.wav"), 3000, 1, 0.5); },
         "Sampling frequency not supported"},
        {"missing", [](CommandRules* t) { return t->Path("gone.wav"); }, "Cannot open WAV/AIFF file"},
        {"bits", [&](CommandRules* t) { return writeText(t->Path("deep.wav"), PcmWav(1, 8000, 24, 4000)); },
         "Bits per sample not supported"},
        {"channels", [&](CommandRules* t) { return writeText(t->Path("three.wav"), PcmWav(3, 8000, 16, 4000)); },
         "Channel count not supported"},
    };
    for (const OpenError& e : errors) {
        messages.clear();
        EXPECT_TRUE(Drop({e.make(this)})) << e.name;
        ASSERT_EQ(messages.size(), 1u) << e.name;
        EXPECT_EQ(messages[0].text, e.message) << e.name;
        EXPECT_TRUE(messages[0].style & wxICON_ERROR) << e.name;
        EXPECT_EQ(Frame().SourcePath(), Path("good.wav")) << e.name;
        EXPECT_EQ(Frame().GetTitle(), "TVK - good.wav") << e.name;
        EXPECT_EQ(Frame().PaneText(5), "8000Hz 16Bit Mono") << e.name;
    }
    // A dropped name over 260 bytes is refused before it is read; 260 is opened.
    messages.clear();
    std::string deep = Path("");
    while (deep.size() < 240)
        deep += "d";
    wxFileName::Mkdir(deep, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    const std::string fits = deep + "/" + std::string(260 - deep.size() - 5, 'n') + ".wav";
    ASSERT_EQ(fits.size(), 260u);
    WriteToneWav(fits, 8000, 1, 0.5);
    EXPECT_TRUE(Drop({fits + "x"}));   // 261 bytes
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Filename length exceeds limit");
    EXPECT_TRUE(Drop({fits}));
    EXPECT_EQ(Frame().SourcePath(), fits);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(CommandRules, EverySaveErrorShowsItsMessage)
{
    struct SaveError {
        const char* name;
        uint32_t rate;
        uint16_t channels;
        double seconds;
        int target;
        const char* message;
    };
    const SaveError errors[] = {
        {"channels", 8000, 2, 0.5, 0, "Channel count not supported"},
        {"rate", 11025, 1, 0.5, 0, "Sampling frequency not supported"},
        {"length", 4000, 1, 66.1, 0, "Playback time exceeds limit"},
    };
    for (const SaveError& e : errors) {
        const std::string wav = WriteToneWav(Path(std::string(e.name) + ".wav"), e.rate, e.channels, e.seconds);
        ASSERT_TRUE(Drop({wav}));
        ChooseTarget(e.target);
        EXPECT_EQ(Frame().PaneText(4), "") << e.name;   // the size pane is empty too
        messages.clear();
        chosen.push_back(Path("out.kvx"));
        Command(kCmdFileSaveAs);
        ASSERT_EQ(messages.size(), 1u) << e.name;
        EXPECT_EQ(messages[0].text, e.message) << e.name;
        EXPECT_TRUE(Frame().SavedPath().empty()) << e.name;
    }
    // A folder that cannot be written.
    WriteToneWav(Path("ok.wav"), 8000, 1, 0.5);
    ASSERT_TRUE(Drop({Path("ok.wav")}));
    messages.clear();
    chosen.push_back(Path("no/such/folder/out.kvx"));
    Command(kCmdFileSaveAs);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Cannot save KVEL file");
}

TEST_F(CommandRules, SavePromptYesNoAndCancel)
{
    WriteToneWav(Path("one.wav"), 8000, 1, 1.0);
    WriteToneWav(Path("two.wav"), 8000, 1, 1.0);
    ASSERT_TRUE(Drop({Path("one.wav")}));
    Command(kCmdSelectAll);
    Command(kCmdNormalize);
    ASSERT_FALSE(Frame().IsSaved());

    // Cancel: nothing opens.
    answers = {wxCANCEL};
    Drop({Path("two.wav")});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Save the changed data?");
    EXPECT_TRUE(messages[0].style & wxICON_EXCLAMATION);
    EXPECT_TRUE((messages[0].style & (wxYES_NO | wxCANCEL)) == (wxYES_NO | wxCANCEL));
    EXPECT_EQ(Frame().SourcePath(), Path("one.wav"));

    // Yes without an earlier save asks for a path; cancelling that cancels the open.
    answers = {wxYES};
    chosen.push_back("");
    Drop({Path("two.wav")});
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(Frame().SourcePath(), Path("one.wav"));
    // Yes with a path saves there, then opens.
    answers = {wxYES};
    chosen.push_back(Path("one.kvx"));
    Drop({Path("two.wav")});
    EXPECT_EQ(Frame().SourcePath(), Path("two.wav"));
    EXPECT_EQ(kveltest::VerifyFile(ReadBytes(Path("one.kvx")), 0), "");

    // No: the changes are dropped and the file opens.
    Command(kCmdSelectAll);
    Command(kCmdFadeOut);
    ASSERT_FALSE(Frame().IsSaved());
    answers = {wxNO};
    Drop({Path("one.wav")});
    EXPECT_EQ(Frame().SourcePath(), Path("one.wav"));
    EXPECT_TRUE(Frame().IsSaved());

    // Yes after an earlier save writes that file again, without a dialog.
    chosen.push_back(Path("again.kvx"));
    Command(kCmdFileSaveAs);
    Command(kCmdSelectAll);
    Command(kCmdFadeIn);
    ASSERT_FALSE(Frame().IsSaved());
    std::remove(Path("again.kvx").c_str());
    const size_t dialogsBefore = dialogs.size();
    answers = {wxYES};
    Drop({Path("two.wav")});
    EXPECT_EQ(dialogs.size(), dialogsBefore);
    EXPECT_EQ(kveltest::VerifyFile(ReadBytes(Path("again.kvx")), 0), "");

    // Closing with unsaved changes: Cancel keeps the window.
    Command(kCmdSelectAll);
    Command(kCmdFadeIn);
    ASSERT_FALSE(Frame().IsSaved());
    answers = {wxCANCEL};
    EXPECT_FALSE(Frame().Close(false));
    EXPECT_TRUE(Frame().IsShown());
}

TEST_F(CommandRules, TargetIsKeptBetweenRuns)
{
    ChooseTarget(2);
    StopProgram();
    std::ifstream profile(m_folder + "/config/QUORLAN/TVK.conf");
    const std::string text((std::istreambuf_iterator<char>(profile)), {});
    EXPECT_NE(text.find("Target=2"), std::string::npos) << text;

    ASSERT_TRUE(StartProgram());
    EXPECT_EQ(Frame().GetTarget(), 2);
    EXPECT_EQ(Frame().ToolBar()->GetControl(kTargetListId, 0)->GetStringSelection(), "VR-3");
    StopProgram();

    // A stored value that names no target selects VR-1 and is corrected.
    std::ofstream(m_folder + "/config/QUORLAN/TVK.conf") << "[Setting]\nTarget=9\n";
    ASSERT_TRUE(StartProgram());
    EXPECT_EQ(Frame().GetTarget(), 0);
    EXPECT_EQ(Frame().ToolBar()->GetControl(kTargetListId, 0)->GetStringSelection(), "VR-1");
    std::ifstream corrected(m_folder + "/config/QUORLAN/TVK.conf");
    const std::string fixed((std::istreambuf_iterator<char>(corrected)), {});
    EXPECT_NE(fixed.find("Target=0"), std::string::npos) << fixed;
}

TEST_F(CommandRules, SpecSheetOpensFromTheProgramsDataOrSaysItCannot)
{
    std::vector<std::string> opened;
    bool opens = true;
    SetShellOpenHook([&](ShellOpenKind kind, const std::string& target) {
        EXPECT_EQ(kind, ShellOpenKind::kDocument);
        opened.push_back(target);
        return opens;
    });
    Command(kCmdSpecSheet);
    ASSERT_EQ(opened.size(), 1u);
    // share/tvk beside the program's folder, which the build tree has as well.
    EXPECT_EQ(opened[0], ProgramDataPath("TVK_SampleTypeSpecSheet.pdf"));
    EXPECT_EQ(std::filesystem::path(opened[0]), std::filesystem::path(TVK_SPEC_SHEET_FILE).lexically_normal());
    EXPECT_TRUE(messages.empty());
    // The desktop cannot open it: the program says so.
    opens = false;
    Command(kCmdSpecSheet);
    SetShellOpenHook(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Cannot open Sample Type Spec Sheet");
    EXPECT_TRUE(messages[0].style & wxICON_ERROR);
}

// The sheet's text lines of one target: from its heading to the next one.
std::vector<std::string> SheetSection(const std::string& text, int target)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        const size_t first = line.find_first_not_of(' ');
        const std::string trimmed = first == std::string::npos ? "" : line.substr(first);
        if (trimmed.rfind("VR-", 0) == 0 && trimmed.size() == 4) {
            inside = trimmed == TargetName(target);
            continue;
        }
        if (inside && !trimmed.empty())
            lines.push_back(trimmed);
        if (inside && trimmed.rfind("Longest clip", 0) == 0)
            break;
    }
    return lines;
}

// The figures after a row's name, e.g. "Mono rates  4000 to 16000 Hz" gives
// "4000 to 16000 Hz"; empty when the section has no such row.
std::string SheetRow(const std::vector<std::string>& section, const std::string& name)
{
    for (const std::string& line : section)
        if (line.rfind(name, 0) == 0 && line.size() > name.size() && line[name.size()] == ' ') {
            const size_t value = line.find_first_not_of(' ', name.size());
            return value == std::string::npos ? "" : line.substr(value);
        }
    return {};
}

// "4000 or 8000 Hz", "4000 to 24000 Hz", "not accepted": the rates a row names.
std::vector<std::pair<uint32_t, uint32_t>> RateRuns(std::string text)
{
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    if (text == "not accepted")
        return runs;
    EXPECT_EQ(text.substr(text.size() - 3), " Hz") << text;
    text = text.substr(0, text.size() - 3);
    for (std::string part; !text.empty();) {
        size_t cut = std::min(text.find(", "), text.find(" or "));
        part = text.substr(0, cut);
        text = cut == std::string::npos ? "" : text.substr(cut + (text.compare(cut, 2, ", ") == 0 ? 2 : 4));
        const size_t to = part.find(" to ");
        const uint32_t low = uint32_t(std::stoul(part.substr(0, to)));
        runs.emplace_back(low, to == std::string::npos ? low : uint32_t(std::stoul(part.substr(to + 4))));
    }
    return runs;
}

bool InRuns(const std::vector<std::pair<uint32_t, uint32_t>>& runs, uint32_t rate)
{
    for (const auto& [low, high] : runs)
        if (rate >= low && rate <= high)
            return true;
    return false;
}

// Every figure of the four targets in the sheet the program opens is what the
// target checks accept: the rates for each channel count, the standard rates
// among them, and the longest clip to the millisecond.
TEST(SpecSheet, FiguresOfTheFourTargetsAreThoseTheChecksApply)
{
    const std::string command = std::string(TVK_PDFTOTEXT) + " -layout '" + TVK_SPEC_SHEET_FILE + "' -";
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    ASSERT_EQ(pclose(pipe), 0) << command;
    for (int target = 0; target < kKvelTargetCount; ++target) {
        const std::vector<std::string> section = SheetSection(text, target);
        ASSERT_FALSE(section.empty()) << TargetName(target) << "\n" << text;
        EXPECT_EQ(SheetRow(section, "Sample type"), "4-bit ADPCM") << TargetName(target);
        for (const uint16_t channels : {uint16_t(1), uint16_t(2)}) {
            const std::string kind = channels == 1 ? "Mono" : "Stereo";
            const std::string rates = SheetRow(section, kind + " rates");
            ASSERT_FALSE(rates.empty()) << TargetName(target) << " " << kind;
            const auto runs = RateRuns(rates);
            for (uint32_t rate = 3990; rate <= 48010; ++rate) {
                const bool accepted = CheckKvelTarget(target, KvelClipInfo{channels, rate, 1}) == 0;
                ASSERT_EQ(InRuns(runs, rate), accepted) << TargetName(target) << " " << kind << " " << rate;
            }
            std::string standard;
            for (const uint32_t rate : kStandardRates)
                if (CheckKvelTarget(target, KvelClipInfo{channels, rate, 1}) == 0)
                    standard += (standard.empty() ? "" : ", ") + std::to_string(rate);
            EXPECT_EQ(SheetRow(section, kind + " standard rates"), standard) << TargetName(target) << " " << kind;
        }
        // "N ms (M min S.mmm s)": N ms at 8000 Hz fits, one millisecond more does not.
        const std::string longest = SheetRow(section, "Longest clip");
        const uint32_t ms = uint32_t(std::stoul(longest));
        char minutes[64];
        std::snprintf(minutes, sizeof minutes, "%u ms (%u min %u.%03u s)", ms, ms / 60000, ms % 60000 / 1000, ms % 1000);
        EXPECT_EQ(longest, minutes);
        EXPECT_EQ(CheckKvelTarget(target, KvelClipInfo{1, 8000, ms * 8}), 0) << TargetName(target);
        EXPECT_EQ(CheckKvelTarget(target, KvelClipInfo{1, 8000, ms * 8 + 8}), kKvelErrTooLong) << TargetName(target);
    }
}

TEST_F(CommandRules, ErrorMessageOnScreen)
{
    // The real box, not the recorder, for a look at it.
    SetMessageBoxHook(nullptr);
    std::ofstream(Path("notes.txt")) << "text";
    guitest::WhenDialogOpens([](wxDialog* d) {
        EXPECT_FALSE(guitest::Screenshot(d, "error_message").empty());
        guitest::Press(d, wxID_OK);
    });
    Drop({Path("notes.txt")});
    EXPECT_TRUE(Frame().SourcePath().empty());
}

}  // namespace

