/*
 * GNU ld's x86 layout keeps code on pages of its own (-z separate-code)
 * and puts constant data on pages after it, a fourth segment that every
 * start maps and faults in. This puts constant data beside the ELF headers
 * instead, in the read-only segment before the code, which the C library
 * reads at its start anyway: code stays on pages of its own.
 */
SECTIONS
{
  .rodata : { *(.rodata .rodata.* .gnu.linkonce.r.*) }
  .eh_frame : ONLY_IF_RO { KEEP (*(.eh_frame)) *(.eh_frame.*) }
}
INSERT AFTER .relr.dyn;
