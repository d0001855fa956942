/* A host of chipsim's own, written against the installed header and library
 * only: it sounds the tone generator through the host ports, keys it off again,
 * and asks for the library's build number. It prints what it found and fails
 * when the chip stays silent while keyed or sounds after its key-off. */
#include <chipsim.h>

#include <stdio.h>
#include <stdlib.h>

enum { rate = 48000, count = 4800 };

static void on_interrupt(void) {}

/* A control register through the index/data port pair. */
static void write_control(uint8_t reg, uint8_t value)
{
    Hw_WriteReg(1, reg);
    Hw_WriteReg(2, value);
}

/* The largest magnitude of either channel over count samples. */
static int render_peak(void)
{
    static int16_t left[count], right[count];
    int peak = 0;
    Hw_Generate(left, right, count);
    for (int i = 0; i < count; ++i) {
        const int l = abs(left[i]), r = abs(right[i]);
        peak = l > peak ? l : peak;
        peak = r > peak ? r : peak;
    }
    return peak;
}

int main(void)
{
    if (Hw_Initialize(rate, 0, on_interrupt) != 0) {
        fprintf(stderr, "Hw_Initialize failed\n");
        return 1;
    }
    printf("build number %d\n", Hw_GetInfo(0, 0));

    write_control(77, 0x7C); /* oscillator 0 at level 31 */
    write_control(78, 4 << 3);
    write_control(79, 0x47); /* block 4, F-number 0x47 */
    write_control(83, 0x40); /* centre pan */
    write_control(84, 0x7C); /* generator level 31 */
    write_control(85, 0x40); /* key on */
    const int keyed = render_peak();
    write_control(85, 0x00); /* key off */
    render_peak();           /* the block that was running when the key went off */
    const int released = render_peak();
    Hw_Terminate();

    printf("peak while keyed %d, after key-off %d\n", keyed, released);
    return keyed > 1000 && released == 0 ? 0 : 1;
}
