/*
 * Offers resampling targets as the tail of one descending table, so a list line maps back to its
 * rate from the list's length alone.
 */
#include "tvk/app/sample_type_choice.h"

const uint32_t kStandardRates[kStandardRateCount] = {44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 4000};

std::vector<uint32_t> OfferedRates(uint32_t rate)
{
    std::vector<uint32_t> rates;
    if (rate <= 4000)
        return rates;
    for (const uint32_t r : kStandardRates)
        if (r < rate)
            rates.push_back(r);
    return rates;
}

uint32_t OfferedRateAt(int count, int selection)
{
    if (count < 1 || count > kStandardRateCount || selection < 0 || selection >= count)
        return 0;
    return kStandardRates[kStandardRateCount - count + selection];
}
