// Block [3] (program words 19-117 of a class-0 program), one network per
// variant: modulated delays with linear interpolation (0, 1, 2), an all-pass
// chain with a modulated coefficient (3), saturating gains with filters (4), a
// second modulated all-pass chain (5), a level-dependent gain (6), a filter
// bank on the pair and its difference (7), and a straight copy (8).
#include "chipsim/effects/effect_blocks.h"

using namespace effect_math;

namespace {

// Everything a block [3] network reads: parameters, the step's rings and the
// ring position.
struct block3_context {
    effect_core& core;
    const int32_t* P;
    // Where a scaled parameter sets a delay, bits 11 and up count whole samples and the low 11
    // bits are the fraction that fr turns into a weight.
    const int32_t* S;
    effect_step_rings& r;
    ring_view x;
    uint32_t fp; // full-rate position

    int32_t bL() const { return x(r.bL); }
    int32_t bR() const { return x(r.bR); }
    // A delay value taken as 16 bits.
    static int32_t delay_value(int64_t v) { return static_cast<int16_t>(wrap32(v)); }
    uint32_t pos(int32_t v) const { return effect_full_read(core, v); }
    // Moves the 11-bit fraction to the 15-bit scale of mul: 0x400 becomes 16384, one half, and the
    // largest weight is 32752, just below one. The mask also suits negative values, since an
    // arithmetic shift by 11 rounds down.
    static int32_t fr(int32_t v) { return (v & 0x7FF) << 4; }
    // Reads the entry at p and the next older one. With w = 16384, y[p] = 1000 and older = 2000
    // the result is 1000 + 1000 - 500 = 1500. The two products are truncated separately, so
    // folding them into one product of the difference could change the last bit.
    static int32_t lerp(const effect_line& y, uint32_t p, int32_t w)
    {
        const int32_t older = y[effect_line_back(p, 1)];
        return wrap32(y[p] + mul(w, older) - mul(w, y[p]));
    }
    // The sums arrive in 64 bits and are wrapped once here. Both are evaluated before either
    // output ring is written.
    void out(int64_t left, int64_t right) const
    {
        x(r.r3L) = wrap32(left);
        x(r.r3R) = wrap32(right);
    }
};

// One-pole and two-pole sections on rings, as the networks write them.
int32_t one_pole(const int32_t* P, int k, int32_t in, int32_t in1, int32_t out1)
{
    // Takes values instead of rings, so a caller can feed it an input that is already one step
    // late, as variant0 does for a[10].
    return wrap32(mul(P[k], in) + mul(P[k + 1], in1) + mul(P[k + 2], out1));
}

// Feedback terms are added, so their signs live in the coefficients. The function only reads the
// out ring; the caller must store the result there for the next two steps.
int32_t biquad(const int32_t* P, int k, ring_view x, const effect_ring& in, const effect_ring& out)
{
    return wrap32(mul(P[k], x(in)) + mul(P[k + 1], x(in, 1)) + mul(P[k + 2], x(in, 2)) + mul(P[k + 3], x(out, 1)) +
                  mul(P[k + 4], x(out, 2)));
}

// Builds triangle modulations from one phase, uses them to move two taps on each of two lines, and
// feeds the first tap of a line back into it. The taps are read before the lines are written.
void variant0(block3_context& c)
{
    const int32_t* P = c.P;
    const int32_t* S = c.S;
    const ring_view x = c.x;
    effect_ring* a = c.core.net.block3_v0.r;
    effect_line* Y = c.core.net.block3_v0.Y;

    // With P[820] = -32768 the product is the negated old phase, so the phase falls by P[819] per
    // step. From -8388600 with P[819] = 100 it reaches -8388700, which wrap24 folds to 8388516.
    x(a[0]) = wrap24(wrap32(-static_cast<int64_t>(P[819]) - mul(P[820], x(a[0], 1))));
    // Offsetting the phase and folding it again shifts the sawtooth in time; the absolute value
    // taken later makes it a triangle.
    x(a[1]) = wrap24(wrap32(x(a[0], 1) - shl8(P[821])));
    x(a[2]) = wrap24(wrap32(x(a[0], 1) - shl8(P[822])));
    x(a[3]) = abs32(wrap24(wrap32(mul(P[823], x(a[0], 1)))));
    x(a[4]) = sat24(wrap32(mul(abs32(x(a[1])), P[824])));
    x(a[5]) = sat24(wrap32(mul(abs32(x(a[2])), P[825])));

    const int32_t mA = wrap32(static_cast<int64_t>(x(a[3])) + S[0]);
    const int32_t mB = wrap32(static_cast<int64_t>(x(a[5])) + S[1]);
    const int32_t mC = wrap32(static_cast<int64_t>(x(a[4])) + S[2]);
    const int32_t mD = wrap32(static_cast<int64_t>(x(a[5])) + S[3]);
    // A negative S[2] switches Y[1] to a copy of Y[0], and its taps are then pushed back by this
    // fixed delay.
    const int32_t f0 = S[2] < 0 ? static_cast<int16_t>(c.core.fixed_delay_v0) : 0;
    // For mA = 21504 the delay value is 10 + 2 = 12 and the weight 16384, so lerp lands halfway
    // between that entry and the next older one.
    const uint32_t pA = c.pos(c.delay_value((mA >> 11) + 2));
    const uint32_t pB = c.pos(c.delay_value((mB >> 11) + 2));
    const uint32_t pC = c.pos(c.delay_value((mC >> 11) + 2 + f0));
    const uint32_t pD = c.pos(c.delay_value((mD >> 11) + 2 + f0));

    x(a[6]) = one_pole(P, 826, c.bL(), x(c.r.bL, 1), x(a[6], 1));
    x(a[7]) = one_pole(P, 829, c.bR(), x(c.r.bR, 1), x(a[7], 1));
    x(a[8]) = biquad(P, 832, x, a[6], a[8]);
    x(a[9]) = biquad(P, 837, x, a[7], a[9]);
    // The inputs are the biquad output of one and two steps ago, which makes this section one step
    // late.
    x(a[10]) = one_pole(P, 842, x(a[8], 1), x(a[8], 2), x(a[10], 1));
    x(a[11]) = one_pole(P, 845, x(a[9], 1), x(a[9], 2), x(a[11], 1));
    x(a[12]) = c.lerp(Y[0], pA, c.fr(mA));
    x(a[13]) = c.lerp(Y[0], pB, c.fr(mB));
    x(a[14]) = c.lerp(Y[1], pC, c.fr(mC));
    x(a[15]) = c.lerp(Y[1], pD, c.fr(mD));
    Y[0][c.fp] = wrap32(mul(P[848], x(a[10])) + mul(P[849], x(a[11])) + mul(P[850], x(a[12])));
    // Y[0] must be written first, because the copy takes the value just stored there.
    Y[1][c.fp] = S[2] < 0 ? Y[0][c.fp] : wrap32(mul(P[851], x(a[11])) + mul(P[852], x(a[14])));
    c.out(mul(P[853], x(a[10])) + mul(P[854], x(a[12])) + mul(P[855], x(a[13])),
          mul(P[856], x(a[11])) + mul(P[857], x(a[14])) + mul(P[858], x(a[15])));
}

// One leaky integrator of a rectified, offset sawtooth (variant 1, steps 2 and 3).
int32_t tracker(const int32_t* P, int32_t saw, int32_t previous, int k_offset, int k_in, int k_scale, int k_leak,
                int k_decay)
{
    // Folding after the offset keeps the shifted sawtooth continuous with its own wrap, so |e| is
    // a triangle.
    const int32_t e = wrap24(wrap32(saw - shl8(P[k_offset])));
    // The drive is proportional to how far the triangle stands above the second offset, and
    // changes sign when it falls below it.
    const int32_t drive = wrap32(mul(P[k_in], wrap32(abs32(e) - shl8(P[k_offset + 1]))));
    // Two chained products allow a very slow leak: with both factors at 1024, a previous value of
    // 1048576 loses 32768 x 1024 >> 15 = 1024, which is 1/1024 of it.
    return wrap32(previous + mul(P[k_scale], drive) - mul(P[k_leak], wrap32(mul(P[k_decay], previous))));
}

// Amplifies, cuts off what lies below P[k + 1] << 8, then recentres and multiplies by four. An
// input under the cut rests at -4 x (P[k + 2] << 8), so P[k + 2] = 0x1000 gives -0x400000.
int32_t shaped(const int32_t* P, int k, int32_t in)
{
    const int32_t clipped = clip24(wrap32(sat24(wrap32(mul(P[k], in))) - shl8(P[k + 1])));
    return sat24(wrap32(4 * static_cast<int64_t>(wrap32(clipped - shl8(P[k + 2])))));
}

// Two trackers follow one sawtooth at different offsets. Each shaped result drives both a delay
// (b[6], b[8]) and a level (b[5], b[7]), so the pitch and loudness of a tap move together.
void variant1(block3_context& c)
{
    const int32_t* P = c.P;
    const int32_t* S = c.S;
    const ring_view x = c.x;
    effect_ring* b = c.core.net.block3_v1.r;
    effect_line* Y = c.core.net.block3_v1.Y;

    x(b[0]) = wrap24(wrap32(-static_cast<int64_t>(P[859]) - P[860] - mul(P[861], x(b[0], 1))));
    // tracker(saw, previous, offset, in, scale, leak, decay): e = saw - P[offset] << 8,
    // previous + P[scale]·(P[in]·(|e| - P[offset + 1] << 8)) - P[leak]·(P[decay]·previous).
    x(b[1]) = tracker(P, x(b[0], 1), x(b[1], 1), 862, 864, 880, 881, 865);
    x(b[2]) = tracker(P, x(b[0], 1), x(b[2], 1), 866, 868, 882, 883, 869);
    x(b[3]) = shaped(P, 870, x(b[1]));
    x(b[4]) = shaped(P, 873, x(b[2]));
    x(b[5]) = sat24(wrap32(mul(P[876], x(b[3], 1))));
    x(b[6]) = sat24(wrap32(mul(P[877], x(b[3], 1))));
    x(b[7]) = sat24(wrap32(mul(P[878], x(b[4], 1))));
    x(b[8]) = sat24(wrap32(mul(P[879], x(b[4], 1))));

    const int32_t mA = wrap32(static_cast<int64_t>(x(b[6])) + S[4]);
    const int32_t mB = wrap32(static_cast<int64_t>(x(b[8])) + S[5]);
    // The sign of S[5] selects the shared-line mode: the second tap gets this extra delay, and
    // Y[0] is overwritten with the mix g below.
    const int32_t f1 = S[5] < 0 ? static_cast<int16_t>(c.core.fixed_delay_v1) : 0;
    const uint32_t pA = c.pos(c.delay_value(mA >> 11));
    const uint32_t pB = c.pos(c.delay_value((mB >> 11) + f1));

    x(b[9]) = one_pole(P, 884, c.bL(), x(c.r.bL, 1), x(b[9], 1));
    x(b[10]) = one_pole(P, 887, c.bR(), x(c.r.bR, 1), x(b[10], 1));
    x(b[11]) = one_pole(P, 890, x(b[9]), x(b[9], 1), x(b[11], 1));
    const uint32_t fp1 = effect_line_back(c.fp, 1);
    // The line doubles as the filter's memory: its previous entry is the feedback term.
    Y[0][c.fp] = wrap32(mul(P[893], x(b[10])) + mul(P[894], x(b[10], 1)) + mul(P[895], Y[0][fp1]));
    const int32_t g = wrap32(mul(P[896], x(b[11])) + mul(P[897], Y[0][c.fp]));
    Y[1][c.fp] = g;
    // This must follow the computation of g, which needs the filtered value. The next step then
    // takes g, not the filter's own output, as its feedback term.
    if (S[5] < 0)
        Y[0][c.fp] = g;
    x(b[12]) = c.lerp(Y[1], pA, c.fr(mA));
    x(b[13]) = c.lerp(Y[0], pB, c.fr(mB));
    // The tap is multiplied by 1 + b[5] / 2^23: for b[5] = -0x400000 a sample of 1000 becomes 1000
    // - 500 = 500.
    x(b[14]) = wrap32(x(b[12], 1) + q23(x(b[5]), x(b[12], 1)));
    x(b[15]) = wrap32(x(b[13], 1) + q23(x(b[7]), x(b[13], 1)));
    const int32_t y = Y[0][fp1];
    c.out(mul(P[898], x(b[11], 1)) + mul(P[899], wrap32(q23(x(b[5]), x(b[11], 1)))) + mul(P[900], x(b[14])),
          mul(P[901], y) + mul(P[902], wrap32(q23(x(b[7]), y))) + mul(P[903], x(b[15])));
}

// The wrap comes before the comparison, so a sum that overflows past 0x7FFFFFFF turns negative and
// yields 0.
int32_t positive_part(int64_t v) { return std::max<int32_t>(0, wrap32(v)); }

// Runs two independent phases, one per line. Each phase sweeps two taps of its line at an offset
// and crossfades between them, and the crossfaded signal is both output and feedback.
void variant2(block3_context& c)
{
    const int32_t* P = c.P;
    const int32_t* S = c.S;
    const ring_view x = c.x;
    effect_ring* k = c.core.net.block3_v2.r;
    effect_line* Y = c.core.net.block3_v2.Y;

    x(k[0]) = wrap24(wrap32(static_cast<int64_t>(x(k[0], 1)) - P[904]));
    x(k[2]) = wrap24(wrap32(static_cast<int64_t>(x(k[2], 1)) - P[917]));
    x(k[1]) = clip24(wrap32(mul(P[905], x(k[0])) - shl8(P[906])));
    x(k[3]) = clip24(wrap32(mul(P[907], x(k[1], 1))));
    // The second ramp starts from the same phase shifted by P[908], so its restart falls at
    // another moment than that of the ramp in k[1].
    x(k[4]) = clip24(wrap32(
        mul(P[911], positive_part(mul(P[909], wrap24(wrap32(x(k[0], 1) - shl8(P[908])))) - shl8(P[910])))));
    // Four times the absolute phase product gives the triangle from which both crossfade gains are
    // cut, each with its own threshold and slope.
    const int32_t m = wrap32(4 * static_cast<int64_t>(abs32(wrap32(mul(P[912], x(k[0], 1))))));
    x(k[7]) = sat24(wrap32(mul(P[914], positive_part(m - shl8(P[913])))));
    x(k[8]) = sat24(wrap32(mul(P[916], positive_part(m - shl8(P[915])))));
    x(k[5]) = clip24(wrap32(mul(P[920], positive_part(mul(P[918], x(k[2], 1)) - shl8(P[919])))));
    x(k[6]) = clip24(wrap32(
        mul(P[924], positive_part(mul(P[922], wrap24(wrap32(x(k[2], 1) - shl8(P[921])))) - shl8(P[923])))));
    const int32_t n = wrap32(4 * static_cast<int64_t>(abs32(wrap32(mul(P[925], x(k[2], 1))))));
    x(k[9]) = sat24(wrap32(mul(P[927], positive_part(n - shl8(P[926])))));
    x(k[10]) = sat24(wrap32(mul(P[929], positive_part(n - shl8(P[928])))));

    // Offsets are paired by line: S[6] and S[7] belong to the two taps of Y[0], S[8] and S[9] to
    // those of Y[1].
    const int32_t mA = wrap32(static_cast<int64_t>(x(k[3])) + S[6]);
    const int32_t mB = wrap32(static_cast<int64_t>(x(k[5])) + S[8]);
    const int32_t mC = wrap32(static_cast<int64_t>(x(k[4])) + S[7]);
    const int32_t mD = wrap32(static_cast<int64_t>(x(k[6])) + S[9]);
    const uint32_t pA = c.pos(c.delay_value((mA >> 11) + 2));
    const uint32_t pB = c.pos(c.delay_value((mB >> 11) + 2));
    const uint32_t pC = c.pos(c.delay_value((mC >> 11) + 2));
    const uint32_t pD = c.pos(c.delay_value((mD >> 11) + 2));

    x(k[11]) = c.lerp(Y[0], pA, c.fr(mA));
    // Computes tap1 x (1 - k[7]) + tap2 x k[8], so gains of 0x400000 give half of each tap. Both
    // taps are read one step back, which keeps them aligned although k[15] is only refreshed
    // further down.
    x(k[12]) = wrap32(x(k[11], 1) - q23(x(k[7]), x(k[11], 1)) + q23(x(k[8]), x(k[15], 1)));
    x(k[13]) = c.lerp(Y[1], pB, c.fr(mB));
    x(k[14]) = wrap32(x(k[13], 1) - q23(x(k[9]), x(k[13], 1)) + q23(x(k[10]), x(k[16], 1)));
    x(k[15]) = c.lerp(Y[0], pC, c.fr(mC));
    x(k[16]) = c.lerp(Y[1], pD, c.fr(mD));
    Y[0][c.fp] = wrap32(mul(P[930], c.bL()) + mul(P[931], c.bR()) + mul(P[932], x(k[12])));
    Y[1][c.fp] = wrap32(mul(P[933], c.bR()) + mul(P[934], x(k[14])));
    // The direct signal is taken one step late to line up with k[12] and k[14], which are made
    // from the previous step's taps.
    c.out(mul(P[935], x(c.r.bL, 1)) + mul(P[936], x(k[12])) + mul(P[937], x(k[14])),
          mul(P[938], x(c.r.bR, 1)) + mul(P[939], x(k[12])) + mul(P[940], x(k[14])));
}

// Sums the pair to one signal and sends it through six first-order stages sharing the coefficient
// w. Feedback comes from the previous step's stage outputs, so it needs no value that is not yet
// computed.
void variant3(block3_context& c)
{
    const int32_t* P = c.P;
    const ring_view x = c.x;
    effect_ring* d = c.core.net.block3_v3.r;

    x(d[0]) = wrap24(wrap32(-static_cast<int64_t>(P[941]) - mul(P[942], x(d[0], 1))));
    const int32_t u = sat24(wrap32(abs32(wrap24(wrap32(mul(P[943], x(d[0], 1))))) - shl8(P[944])));
    // Squaring twice gives the fourth power, so the sweep is fine near zero: u = 0x400000 gives v
    // = 0x200000 and w = 0x80000, a sixteenth of full scale.
    const int32_t v = wrap32(q23(u, u));
    const int32_t w = wrap32(q23(v, v));
    x(d[1]) = w;
    x(d[2]) = wrap32(mul(P[945], c.bL()) + mul(P[946], c.bR()));
    x(d[3]) = one_pole(P, 947, x(d[2]), x(d[2], 1), x(d[3], 1));
    const int32_t t = one_pole(P, 950, x(d[3], 1), x(d[3], 2), x(d[4], 1));
    x(d[4]) = t;
    x(d[5]) = wrap32(mul(P[953], x(d[10], 1)) + mul(P[954], x(d[11], 1)) + mul(P[955], x(d[12], 1)));
    x(d[6]) = wrap32(mul(P[956], x(d[11], 1)) + mul(P[957], x(d[12], 1)) + mul(P[958], x(d[13], 1)));
    x(d[7]) = wrap32(t + mul(P[959], x(d[6])));
    // The order must be ascending, because a stage reads the current output of the one before it.
    // Stage 8 uses parameters 960 and 961, stage 13 uses 970 and 971.
    for (int j = 8; j <= 13; ++j) {
        const int32_t pa = P[960 + 2 * (j - 8)];
        const int32_t pb = P[961 + 2 * (j - 8)];
        const effect_ring& in = d[j - 1];
        const int32_t prev = x(d[j], 1);
        // With pa and pb at 32768 this is prev x (1 - w) + in[-1] - in x (1 - w), a first-order
        // all-pass; w = 0x80000 makes the factor 15/16.
        x(d[j]) = wrap32(prev + mul(pa, x(in, 1)) + q23(w, x(in)) - mul(pb, x(in)) - q23(w, prev));
    }
    c.out(mul(P[972], x(c.r.bL, 1)) + mul(P[973], x(d[5])) + mul(P[974], x(d[6])),
          mul(P[975], x(c.r.bR, 1)) + mul(P[976], x(d[6])));
}

// sat24(sat24(P[k]·in + P[k + 1]·in[-1]) + P[k + 2]·out[-1])
int32_t saturating_pole(const int32_t* P, int k, ring_view x, const effect_ring& in, const effect_ring& out)
{
    // The input part is limited before the feedback is added, and that changes results: 0x900000
    // with feedback -0x100000 gives 0x6FFFFF, while a single limit at the end would give 0x7FFFFF.
    const int32_t zero = sat24(wrap32(mul(P[k], x(in)) + mul(P[k + 1], x(in, 1))));
    return sat24(wrap32(zero + mul(P[k + 2], x(out, 1))));
}

// Drives the summed pair through a ladder of saturating gains, adds up the later rungs, filters
// the sum and mixes it equally timed into both sides with the direct signal.
void variant4(block3_context& c)
{
    const int32_t* P = c.P;
    const ring_view x = c.x;
    effect_ring* e = c.core.net.block3_v4.r;

    x(e[0]) = wrap32(mul(P[977], c.bL()) + mul(P[978], c.bR()));
    x(e[1]) = saturating_pole(P, 979, x, e[0], e[1]);
    x(e[2]) = saturating_pole(P, 982, x, e[1], e[2]);
    int32_t g[10];
    // Rungs 1 to 9 use parameters 985 to 993, and the weights of rungs 4 to 9 are 994 to 999. With
    // gains of 65536 an input of 0x100000 climbs to 0x200000 and 0x400000, then stops at 0x7FFFFF,
    // so rungs saturate one after another.
    g[1] = sat24(wrap32(mul(P[985], x(e[2]))));
    for (int k = 2; k <= 9; ++k)
        g[k] = sat24(wrap32(mul(P[984 + k], g[k - 1])));
    int64_t sum = 0;
    for (int k = 4; k <= 9; ++k)
        sum += mul(P[990 + k], g[k]);
    x(e[3]) = wrap32(sum);
    x(e[4]) = wrap32(mul(P[1000], x(e[3], 1)));
    x(e[5]) = one_pole(P, 1001, x(e[4]), x(e[4], 1), x(e[5], 1));
    // The limited value is what enters the ring, so the feedback terms stay within 24 bits too.
    x(e[6]) = sat24(biquad(P, 1004, x, e[5], e[6]));
    x(e[7]) = saturating_pole(P, 1009, x, e[6], e[7]);
    x(e[8]) = wrap32(mul(P[1012], c.bL()));
    x(e[9]) = wrap32(mul(P[1013], c.bR()));
    c.out(mul(P[1014], x(e[7])) + mul(P[1015], x(e[8], 1)), mul(P[1016], x(e[7])) + mul(P[1017], x(e[9], 1)));
}

void variant5(block3_context& c)
{
    const int32_t* P = c.P;
    const ring_view x = c.x;
    effect_ring* f = c.core.net.block3_v5.r;

    // A one-pole glide towards a constant: P[1018] = 0x1000 with P[1019] = -16384 settles at
    // 0x200000, twice the 0x100000 added per step. It scales the sweep, and f[2] glides likewise
    // as its offset.
    x(f[0]) = wrap32(shl8(P[1018]) - mul(P[1019], x(f[0], 1)));
    x(f[1]) = wrap24(wrap32(static_cast<int64_t>(P[1020]) - mul(P[1021], x(f[1], 1))));
    x(f[2]) = wrap32(shl8(P[1022]) - mul(P[1023], x(f[2], 1)));
    const int32_t swept = abs32(wrap24(wrap32(q23(wrap32(mul(P[1024], x(f[0], 1))), x(f[1], 1)))));
    const int32_t u = sat24(wrap32(swept + mul(P[1025], x(f[2], 1))));
    const int32_t uu = wrap32(q23(u, u));
    const int32_t w = wrap32(q23(uu, uu));
    x(f[3]) = w;
    x(f[4]) = one_pole(P, 1026, c.bL(), x(c.r.bL, 1), x(f[4], 1));
    x(f[5]) = one_pole(P, 1029, c.bR(), x(c.r.bR, 1), x(f[5], 1));
    x(f[6]) = one_pole(P, 1032, x(f[4]), x(f[4], 1), x(f[6], 1));
    x(f[7]) = one_pole(P, 1035, x(f[5]), x(f[5], 1), x(f[7], 1));
    x(f[8]) = wrap32(mul(P[1038], x(f[6], 1)) + mul(P[1039], x(f[10], 1)) + mul(P[1040], x(f[12], 1)));
    x(f[9]) = wrap32(mul(P[1041], x(f[7], 1)) + mul(P[1042], x(f[11], 1)) + mul(P[1043], x(f[13], 1)));
    // Here w scales only the input of a pole, while its feedback coefficient stays fixed. The
    // previous f[10] and f[12] return through f[8].
    x(f[10]) = wrap32(q23(w, x(f[8])) + mul(P[1044], x(f[10], 1)));
    x(f[11]) = wrap32(q23(w, x(f[9])) + mul(P[1045], x(f[11], 1)));
    x(f[12]) = wrap32(q23(w, x(f[10])) + mul(P[1046], x(f[12], 1)));
    x(f[13]) = wrap32(q23(w, x(f[11])) + mul(P[1047], x(f[13], 1)));
    c.out(mul(P[1048], x(c.r.bL, 1)) + mul(P[1049], x(f[6], 1)) + mul(P[1050], x(f[8])) + mul(P[1051], x(f[10])) +
              mul(P[1052], x(f[12])),
          mul(P[1053], x(c.r.bR, 1)) + mul(P[1054], x(f[7], 1)) + mul(P[1055], x(f[9])) + mul(P[1056], x(f[11])) +
              mul(P[1057], x(f[13])));
}

void variant6(block3_context& c)
{
    const int32_t* P = c.P;
    const ring_view x = c.x;
    effect_ring* g = c.core.net.block3_v6.r;

    // One level for both sides, the larger magnitude, so both get the same gain and the balance is
    // kept.
    const int32_t s = std::max(abs32(c.bL()), abs32(c.bR()));
    // A peak follower: the maximum with s makes it rise at once, and without new peaks it falls by
    // the decay factors. The chained product adds a fine correction to P[1060].
    x(g[0]) = std::max(wrap32(mul(P[1059], wrap32(mul(P[1058], x(g[0], 1)))) + mul(P[1060], x(g[0], 1))), s);
    x(g[1]) = std::max(wrap32(mul(P[1062], wrap32(mul(P[1061], x(g[1], 1)))) + mul(P[1063], x(g[1], 1)) +
                              mul(P[1064], x(g[0]))),
                       s);
    const int32_t M = wrap32(mul(P[1065], x(g[1])));
    // A hinge that is zero until M exceeds -(P[k] << 8). Weighted sums of such hinges form a
    // piecewise linear curve over the level.
    auto t = [&](int k) { return positive_part(shl8(P[k]) + M); };
    const int32_t N = wrap32(mul(P[1076], t(1075)) + mul(P[1078], t(1077)) + mul(P[1080], t(1079)) +
                             mul(P[1082], t(1081)));
    const int32_t inner = wrap32(mul(P[1083], N) + shl8(P[1066]) + mul(P[1068], t(1067)) + mul(P[1070], t(1069)) +
                                 mul(P[1072], t(1071)) + mul(P[1074], t(1073)));
    // The shift goes through unsigned, so a negative value is well defined and the top eight bits
    // drop out.
    const int32_t G = static_cast<int32_t>(static_cast<uint32_t>(inner) << 8);
    x(g[2]) = G;
    x(g[3]) = wrap32(mul(P[1084], G) + mul(P[1085], x(g[2], 1)) + mul(P[1086], x(g[3], 1)));
    // The gain is smoothed before use; k = 0x800000 passes a sample unchanged, since q23 shifts by
    // 23.
    const int32_t k = wrap32(8 * mul(P[1087], x(g[3])));
    c.out(q23(k, c.bL()), q23(k, c.bR()));
}

void variant7(block3_context& c)
{
    const int32_t* P = c.P;
    const ring_view x = c.x;
    effect_ring* h = c.core.net.block3_v7.r;

    // Equal inputs give zero here, so h[2] carries only what differs between the sides.
    x(h[0]) = wrap32(static_cast<int64_t>(c.bL()) - c.bR());
    x(h[1]) = one_pole(P, 1122, x(h[0]), x(h[0], 1), x(h[1], 1));
    x(h[2]) = one_pole(P, 1125, x(h[1]), x(h[1], 1), x(h[2], 1));
    x(h[3]) = biquad(P, 1128, x, c.r.bL, h[3]);
    x(h[4]) = biquad(P, 1133, x, c.r.bL, h[4]);
    x(h[5]) = biquad(P, 1138, x, c.r.bR, h[5]);
    x(h[6]) = biquad(P, 1143, x, c.r.bR, h[6]);
    c.out(mul(P[1148], x(h[2])) + mul(P[1149], x(h[3])) + mul(P[1150], x(h[4])),
          mul(P[1151], x(h[2])) + mul(P[1152], x(h[5])) + mul(P[1153], x(h[6])));
}

} // namespace

// Builds a fresh context of references and positions for the step; lasting state stays in
// core.net. A variant outside 0 to 8 writes nothing, so r3L and r3R keep what their slots already
// held.
void effect_block3_process(effect_core& core)
{
    block3_context c{core, core.current, core.scaled_current, core.net.step, ring_view{core.net.time.i0},
                     core.net.time.full_pos};
    switch (core.committed.v[variant_block3]) {
    case 0: variant0(c); break;
    case 1: variant1(c); break;
    case 2: variant2(c); break;
    case 3: variant3(c); break;
    case 4: variant4(c); break;
    case 5: variant5(c); break;
    case 6: variant6(c); break;
    case 7: variant7(c); break;
    case 8: c.out(c.bL(), c.bR()); break;
    default: break;
    }
}
