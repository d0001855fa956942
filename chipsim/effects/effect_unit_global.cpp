// The one effect unit of the device and the entry points the chip core calls.
#include <new>

#include "chipsim/effects/effect_unit.h"

namespace {

// The unit's lock is a member of the unit and cannot guard this pointer, so create and free must
// not overlap with the other entry points.
effect_unit* unit = nullptr;

} // namespace

int create_effect_unit(int rate)
{
    // Frees any earlier unit first, so two never exist together; if the allocation fails, the
    // pointer is null and the other entry points do nothing.
    delete unit;
    unit = new (std::nothrow) effect_unit;
    if (!unit)
        return -1;
    effect_unit_init(*unit, rate);
    return 0;
}

void free_effect_unit()
{
    delete unit;
    unit = nullptr;
}

effect_unit* the_effect_unit() { return unit; }

void render_effect_unit(uint32_t n, mix_bus* buses, int multi)
{
    if (unit)
        effect_unit_render(*unit, n, buses, multi);
}

void set_master_gains(int32_t gain_left, int32_t gain_right)
{
    if (unit)
        effect_unit_set_master_gains(*unit, gain_left, gain_right);
}

void request_effect_clear(int a)
{
    if (unit)
        effect_unit_arm_clear(*unit, a);
}

void route_effect_unit_regs(uint32_t reg, uint8_t value)
{
    if (unit)
        effect_unit_route_reg(*unit, reg, value);
}
