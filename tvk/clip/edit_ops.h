// The edits the editor offers on a range of the clip (normalize, fades, trim) and
// the mix-down to mono. They work on 16-bit and 8-bit clips alike; for 8-bit clips
// full scale is 127 and samples are signed bytes.
//
// start and end are sample indices per channel, end inclusive. A negative end, or
// one beyond the last sample, means the last sample; a negative start means 0.
// Every operation returns 0 or -998; trim and the mix-down, which build their
// result aside, answer -1000 when memory runs out and leave the clip as it was.
#pragma once

#include "tvk/clip/wave_clip.h"

// Scales the range so that its loudest sample (over both channels) reaches full
// scale. A silent range, or one already at full scale, is left as it is.
int NormalizeClip(WaveClip* clip, int start, int end);
// Linear fade over the range: a fade in starts at silence, a fade out keeps the
// first sample and ends at 1/count of the level.
int FadeClip(WaveClip* clip, int start, int end, bool fadeIn);
int FadeInClip(WaveClip* clip, int start, int end);
int FadeOutClip(WaveClip* clip, int start, int end);
// Keeps only the range. A reversed range gives -998 and changes nothing.
int TrimClip(WaveClip* clip, int start, int end);
// mono = left / 2 + right / 2, each half truncated toward zero. The destination
// is replaced only when the mix succeeds.
int MixClipToMono(const WaveClip* source, WaveClip* destination);
