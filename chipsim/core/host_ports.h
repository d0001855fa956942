// The 16 host ports behind Hw_WriteReg and Hw_ReadReg, and the interrupt refresh.
#pragma once

#include <cstdint>

void port_write(uint8_t port, uint8_t value);
uint8_t port_read(uint8_t port);

// Interrupt status bit 4 from the event FIFO (also run by the render driver).
void refresh_event_irq();
// The whole refresh run by the reads of ports 0, 11, 12 and 15.
void refresh_irqs();
// irq_status AND irq_enable AND request_mask.
uint16_t pending_irqs();
