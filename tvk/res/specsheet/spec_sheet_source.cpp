// Writes the groff source of the sample-type spec sheet: copies the template
// and puts in place of its LIMITS line one table per target, every figure asked
// of the target checks themselves, so the sheet cannot drift from what Save
// accepts.
//
//   tvk_spec_sheet_source TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tvk/app/sample_type_choice.h"
#include "tvk/kvel/kvel_targets.h"
#include "tvk/res/command_ids.h"

namespace {

constexpr uint32_t kLowestRate = 4000;
constexpr uint32_t kHighestRate = 48000;

bool Accepts(int target, uint16_t channels, uint32_t rate)
{
    return CheckKvelTarget(target, KvelClipInfo{channels, rate, 1}) == 0;
}

// The accepted rates as ranges and single rates: "4000 to 16000 Hz",
// "4000 or 8000 Hz"; "not accepted" when there is none.
std::string RateText(int target, uint16_t channels)
{
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (uint32_t rate = kLowestRate; rate <= kHighestRate; ++rate) {
        if (!Accepts(target, channels, rate))
            continue;
        if (!runs.empty() && runs.back().second + 1 == rate)
            runs.back().second = rate;
        else
            runs.emplace_back(rate, rate);
    }
    if (runs.empty())
        return "not accepted";
    std::string text;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i)
            text += i + 1 == runs.size() ? " or " : ", ";
        text += std::to_string(runs[i].first);
        if (runs[i].second != runs[i].first)
            text += " to " + std::to_string(runs[i].second);
    }
    return text + " Hz";
}

// The Sample Type dialog's standard rates that the target takes for the channel count.
std::string StandardRatesText(int target, uint16_t channels)
{
    std::string text;
    for (const uint32_t rate : kStandardRates)
        if (Accepts(target, channels, rate))
            text += (text.empty() ? "" : ", ") + std::to_string(rate);
    return text.empty() ? "none" : text;
}

// The longest clip in milliseconds and in minutes and seconds.
std::string LongestText(double ms)
{
    const auto whole = uint64_t(ms);
    char text[96];
    std::snprintf(text, sizeof text, "%llu ms (%llu min %llu.%03llu s)", static_cast<unsigned long long>(whole),
                  static_cast<unsigned long long>(whole / 60000), static_cast<unsigned long long>(whole % 60000 / 1000),
                  static_cast<unsigned long long>(whole % 1000));
    return text;
}

std::string LimitTables()
{
    std::ostringstream out;
    for (int target = 0; target < kKvelTargetCount; ++target) {
        const KvelTargetLimits* limits = KvelTarget(target);
        out << ".KS\n.SH 2\n" << TargetName(target) << "\n.TS\nbox tab(|);\nlb l.\n";
        out << "Sample type|4-bit ADPCM\n";
        for (const uint16_t channels : {uint16_t(1), uint16_t(2)}) {
            const char* name = channels == 1 ? "Mono" : "Stereo";
            out << name << " rates|" << RateText(target, channels) << "\n";
            if (RateText(target, channels) != "not accepted")
                out << name << " standard rates|" << StandardRatesText(target, channels) << "\n";
        }
        out << "Longest clip|" << LongestText(limits->longestMs) << "\n";
        out << ".TE\n.KE\n";
    }
    return out.str();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: tvk_spec_sheet_source TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream source;
    std::string line;
    bool placed = false;
    while (std::getline(in, line)) {
        if (line == ".\\\" LIMITS") {
            source << LimitTables();
            placed = true;
        } else {
            source << line << "\n";
        }
    }
    if (!placed) {
        std::cerr << argv[1] << " has no LIMITS line\n";
        return 1;
    }
    std::ofstream out(argv[2]);
    out << source.str();
    return out.good() ? 0 : 1;
}
