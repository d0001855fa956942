/*
 * Decodes register writes into global voice and group records, which the accessors then read by
 * source number. A write stores its masked byte in the register image before it updates the
 * record, because a ratio split over two registers is assembled from the images. A voice reads its
 * own record and the group that record names; a fixed source gets constants in place of a voice
 * record but still reads a real group. Nothing here locks, so reads and writes from different
 * threads need ordering by the caller.
 */
#include "chipsim/voice/mix_param_table.h"

#include "chipsim/voice/register_images.h"

namespace {

// Both arrays are zero at load, which means zero volumes and ratios until reset_mix_params runs;
// constructing a mix_param_table does that.
mix_voice_record voices[mix_voice_count];
mix_group_record groups[mix_group_count];

constexpr uint32_t voice_reg_first = 12;   // volume
constexpr uint32_t voice_reg_last = 23;    // dry level
constexpr uint32_t group_reg_first = 115;  // group volume
constexpr uint32_t group_reg_last = 121;   // group routing

constexpr int32_t unity_ratio = 0x10000;
constexpr int32_t reset_volume = 25;
constexpr int32_t centre_pan = 16;

// A 5-bit level in bits 6-2 and the smoothing flag in bit 0 of a volume or pan
// register; the flag lands in bit 31.
int32_t level_and_flag(uint8_t v)
{
    // For example, 0x65 holds level 25 with the flag set and gives 0x80000019.
    const uint32_t level = (v >> 2) & 31u;
    const uint32_t flag = v & 1u;
    return static_cast<int32_t>(level | (flag << 31));
}

// 14-bit ratio in units of 1/1024 from a high and a low register image, as Q16.
int32_t ratio_of(uint8_t high, uint8_t low)
{
    // High 8 and low 0 give (8 x 128) << 6 = 0x10000, a ratio of 1.0. The largest input, 16383,
    // stays far below 2^31 after the shift.
    return static_cast<int32_t>(((static_cast<uint32_t>(high) << 7) + low) << 6);
}

int32_t level_gain(uint8_t level)
{
    return send_gain_table[send_level_table[level & 31u]];
}

bool is_voice(uint32_t s) { return s < mix_voice_count; }
bool is_fixed(uint32_t s) { return s >= mix_fixed_source_first && s <= mix_fixed_source_last; }

// The group that source s reads: its own for a voice, s - 128 for a fixed source.
const mix_group_record& group_of(uint32_t s)
{
    // Does not check s: the caller must have ruled out every other source number, or the
    // subtraction would index outside groups. The highest fixed source, 140, reads group 12.
    return is_voice(s) ? groups[voices[s].group & 0x0Fu] : groups[s - mix_fixed_source_first];
}

int32_t routing_of(const mix_group_record& g)
{
    return (static_cast<int32_t>(g.mode) << 6) + g.port;
}

// One accessor: the voice field for a mix voice, the fixed value for a fixed
// source, mix_bad_source for anything else.
template <typename VoiceField>
int32_t per_voice(uint32_t s, VoiceField field, int32_t fixed)
{
    if (is_voice(s))
        return field(voices[s]);
    return is_fixed(s) ? fixed : mix_bad_source;
}

template <typename GroupField>
int32_t per_group(uint32_t s, GroupField field)
{
    if (!is_voice(s) && !is_fixed(s))
        return mix_bad_source;
    return field(group_of(s));
}

}  // namespace

// Because the records are global, constructing a second table also resets the parameters in use
// through the first.
mix_param_table::mix_param_table(uint32_t /*rate*/) { reset_mix_params(); }

mix_param_table::~mix_param_table() = default;

int32_t mix_volume(uint32_t s)
{
    // A level with the smoothing flag is negative as an int32_t, so callers must compare with
    // mix_bad_source itself and not test for a result below 0. The same holds for pan and for the
    // group's volume and pan.
    return per_voice(s, [](const mix_voice_record& r) { return r.volume; }, 31);
}

int32_t mix_pan(uint32_t s)
{
    return per_voice(s, [](const mix_voice_record& r) { return r.pan; }, centre_pan);
}

int32_t mix_group_volume(uint32_t s)
{
    return per_group(s, [](const mix_group_record& g) { return g.volume; });
}

int32_t mix_group_pan(uint32_t s)
{
    return per_group(s, [](const mix_group_record& g) { return g.pan; });
}

int32_t mix_routing(uint32_t s)
{
    // A direct voice bypasses only its group's routing: port 2 gives 0x82 whatever the group's
    // mode, while the group's volume, pan and ratios are still read from the group. Fixed sources
    // have no such flag.
    if (is_voice(s) && voices[s].direct == 1)
        return mix_route_direct + voices[s].port;
    return per_group(s, routing_of);
}

int32_t mix_dry_gain(uint32_t s)
{
    return per_voice(s, [](const mix_voice_record& r) { return level_gain(r.dry); }, 0x8000);
}

int32_t mix_send_a_gain(uint32_t s)
{
    return per_voice(s, [](const mix_voice_record& r) { return level_gain(r.send_a); }, 0);
}

int32_t mix_send_b_gain(uint32_t s)
{
    return per_voice(s, [](const mix_voice_record& r) { return level_gain(r.send_b); }, 0);
}

int32_t mix_pitch_ratio(uint32_t s)
{
    return per_voice(s, [](const mix_voice_record& r) { return r.pitch_ratio; }, unity_ratio);
}

int32_t mix_group_ratio_a(uint32_t s)
{
    return per_group(s, [](const mix_group_record& g) { return g.ratio_a; });
}

int32_t mix_group_ratio_b(uint32_t s)
{
    return per_group(s, [](const mix_group_record& g) { return g.ratio_b; });
}

int32_t mix_cutoff_offset(uint32_t s)
{
    return per_voice(s, [](const mix_voice_record& r) { return r.cutoff; }, 64);
}

int32_t mix_resonance_offset(uint32_t s)
{
    return per_voice(s, [](const mix_voice_record& r) { return r.resonance; }, 32);
}

int32_t mix_hold(uint32_t s)
{
    return per_voice(s, [](const mix_voice_record& r) { return int32_t{r.hold}; }, 0);
}

int32_t mix_vibrato_depth(uint32_t s)
{
    // A fixed source answers depth 1 here and for tremolo, whereas a freshly reset voice answers
    // 0.
    return per_voice(s, [](const mix_voice_record& r) { return int32_t{r.vibrato}; }, 1);
}

int32_t mix_tremolo_depth(uint32_t s)
{
    return per_voice(s, [](const mix_voice_record& r) { return int32_t{r.tremolo}; }, 1);
}

void write_mix_voice_reg(uint32_t voice, uint32_t reg, uint8_t v)
{
    // This check bounds the image and mask indices below: registers 12 to 23 become 0 to 11, one
    // for each mask entry.
    if (voice >= mix_voice_count || reg < voice_reg_first || reg > voice_reg_last)
        return;
    // The mask limits only what the image keeps; the record is decoded from v itself. Registers 16
    // and 17 need all seven bits kept, since the pitch ratio is read back from the image.
    static constexpr uint8_t image_mask[] = {0x7D, 0x7D, 0x71, 0x5F, 0x7F, 0x7F,
                                             0x7E, 0x7F, 0x7F, 0x7C, 0x7C, 0x7C};
    static constexpr uint8_t tremolo_of[8] = {0, 1, 2, 2, 3, 3, 4, 4};
    static constexpr uint8_t vibrato_of[6] = {0, 1, 2, 2, 4, 4};  // 6 to 31 give 8

    uint8_t* image = mix_voice_regs(voice);
    const uint32_t i = reg - voice_reg_first;
    v &= 0x7F;
    image[i] = v & image_mask[i];

    mix_voice_record& r = voices[voice];
    switch (reg) {
    case 12: r.volume = level_and_flag(v); break;
    case 13: r.pan = level_and_flag(v); break;
    case 14:
        r.hold = v & 1;
        r.tremolo = tremolo_of[(v >> 4) & 7];
        break;
    case 15: {
        const uint8_t d = v & 0x1F;
        // With bit 6 set the depth is kept as written and marked by bit 7, so 0x45 gives 0x85;
        // without it 0x05 goes through vibrato_of and gives 4.
        if (v & 0x40)
            r.vibrato = d | 0x80;
        else
            r.vibrato = d < 6 ? vibrato_of[d] : 8;
        break;
    }
    case 16: break;  // high part of the pitch ratio: takes effect with register 17
    // Write register 16 first when both halves change. A write of 17 alone combines with whatever
    // high part the image holds, even after reset_mix_voice, which leaves the image as it was.
    case 17: r.pitch_ratio = ratio_of(image[16 - voice_reg_first], image[17 - voice_reg_first]); break;
    // Flipping the top bit turns a signed 6-bit field into an offset around 32: 0 gives 32 (none)
    // and 0x3F, which is -1, gives 31. Cutoff does the same around 64.
    case 18: r.resonance = ((v >> 1) & 0x3F) ^ 0x20; break;
    case 19: r.cutoff = v ^ 0x40; break;
    case 20:
        r.group = v & 0x0F;
        r.direct = (v >> 6) & 1;
        r.port = (v >> 4) & 3;
        break;
    case 21: r.send_a = (v >> 2) & 31; break;
    case 22: r.send_b = (v >> 2) & 31; break;
    case 23: r.dry = (v >> 2) & 31; break;
    default: break;
    }
}

void write_mix_group_reg(uint32_t group, uint32_t reg, uint8_t v)
{
    // Groups 13 to 15 therefore stay at their reset values, though a voice can still select them
    // through register 20.
    if (group >= mix_writable_groups || reg < group_reg_first || reg > group_reg_last)
        return;
    static constexpr uint8_t image_mask[] = {0x7D, 0x7D, 0x1F, 0x7F, 0x1F, 0x7F, 0x63};

    uint8_t* image = mix_group_regs(group);
    const uint32_t i = reg - group_reg_first;
    v &= 0x7F;
    image[i] = v & image_mask[i];

    mix_group_record& g = groups[group];
    switch (reg) {
    case 115: g.volume = level_and_flag(v); break;
    case 116: g.pan = level_and_flag(v); break;
    case 118: g.ratio_a = ratio_of(image[117 - group_reg_first], image[118 - group_reg_first]); break;
    case 120: g.ratio_b = ratio_of(image[119 - group_reg_first], image[120 - group_reg_first]); break;
    case 121:
        // The mode sits one bit lower here than in the routing byte: 0x41 decodes to mode 2 and
        // port 1, which routing_of turns into 0x81.
        g.mode = (v >> 5) & 3;
        g.port = v & 3;
        break;
    default: break;  // 117 and 119: high parts, take effect with 118 and 120
    }
}

void reset_mix_voice(uint32_t voice)
{
    if (voice >= mix_voice_count)
        return;
    mix_voice_record& r = voices[voice];
    r.dry = 31;
    r.group = 0;
    r.direct = 0;
    r.port = 0;
    // Volume and pan are reset with bit 31 clear, so neither carries a request for smoothing.
    r.volume = reset_volume;
    r.vibrato = 0;
    r.pan = centre_pan;
    r.hold = 0;
    r.resonance = 32;
    r.tremolo = 0;
    r.cutoff = 64;
    r.send_a = 0;
    r.send_b = 0;
    r.pitch_ratio = unity_ratio;
}

void reset_mix_group(uint32_t group)
{
    if (group >= mix_group_count)
        return;
    mix_group_record& g = groups[group];
    g.mode = 0;
    g.port = 0;
    g.volume = reset_volume;
    g.pan = centre_pan;
    g.ratio_a = unity_ratio;
    g.ratio_b = unity_ratio;
}

void reset_mix_params()
{
    for (uint32_t g = 0; g < mix_group_count; ++g)
        reset_mix_group(g);
    for (uint32_t v = 0; v < mix_voice_count; ++v)
        reset_mix_voice(v);
}
