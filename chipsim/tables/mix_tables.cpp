/*
 * Defines the mixer's three level tables; a 5-bit send level indexes send_level_table, whose entry
 * indexes send_gain_table.
 */
#include "chipsim/tables/mix_tables.h"

const int32_t level_table[level_table_size] = {
#include "chipsim/tables/mix_level_table.inc"
};

const int32_t send_gain_table[send_gain_table_size] = {
#include "chipsim/tables/mix_send_gain_table.inc"
};

const uint16_t send_level_table[send_level_table_size] = {
#include "chipsim/tables/mix_send_level_table.inc"
};
