; What the mode switch leaves in the palette registers and the DAC, what the palette services
; set and read back, the display combination and EGA information answers, the BIOS data the
; program relies on, and the registers read back through their index ports.
%include "oplist.inc"

; Every palette register, the mode control, border and colour plane enable registers, the
; whole DAC, and the same palette through AX=1009h (17 bytes) and the DAC through AX=1017h.
%macro PALETTE_STATE 0
%assign r 0
%rep 20
        OP_ATTR r
%assign r r + 1
%endrep
        OP_DAC 0, 128
        OP_DAC 128, 128
        OP_FILLSCRATCH 0EEh, 17
        OP_INT10 1009h, 0, 0, 0, 4
        OP_LOGSCRATCH 17
        OP_FILLSCRATCH 0EEh, 48
        OP_INT10 1017h, 0, 16, 0, 4
        OP_LOGSCRATCH 48
%endmacro
; The BIOS data: mode, columns, CRT controller port, rows - 1 and font height.
%macro BIOS_DATA 0
        OP_PEEK 40h, 49h, 3
        OP_PEEK 40h, 63h, 2
        OP_PEEK 40h, 84h, 3
%endmacro

oplist:
        OP_NOTE "palette and DAC after the mode switch"
        OP_INT10 MODE, 0, 0, 0, 1
        BIOS_DATA
        PALETTE_STATE
        OP_INT10 0F00h, 0, 0, 0, 1

        OP_NOTE "the program's palette: DAC 16, palette and border, DAC 0 to 15"
        OP_INT10 1010h, 16, 0, 0, 1
%if MODE = 12h
        OP_SCRATCH 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16
%else
        OP_SCRATCH 0, 1, 2, 3, 4, 5, 14h, 7, 38h, 39h, 3Ah, 3Bh, 3Ch, 3Dh, 3Eh, 3Fh, 0
%endif
        OP_INT10 1002h, 0, 0, 0, 4
%if MODE = 12h
        OP_SCRATCH 0,0,0, 0,0,42, 0,42,0, 0,42,42, 42,0,0, 42,0,42, 42,21,0, 42,42,42, 21,21,21, 21,21,63, 21,63,21, 21,63,63, 63,21,21, 63,21,63, 63,63,21, 63,63,63
        OP_INT10 1012h, 0, 16, 0, 4
%endif
        PALETTE_STATE

        OP_NOTE "single palette registers, border and DAC registers set and read"
        OP_INT10 1000h, 2A05h, 0, 0, 0
        OP_INT10 1001h, 1100h, 0, 0, 0
        OP_INT10 1010h, 00C8h, 0102h, 3F00h, 0
        OP_INT10 1007h, 0005h, 0, 0, 1
        OP_INT10 1008h, 0, 0, 0, 1
        OP_INT10 1015h, 00C8h, 0, 0, 1
        OP_ATTR 5
        OP_ATTR 11h
        OP_DAC 0C8h, 2
        OP_NOTE "a block of DAC registers set from the scratch buffer"
        OP_SCRATCH 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 63, 62, 61
        OP_INT10 1012h, 0F0h, 5, 0, 4
        OP_DAC 0F0h, 5

        OP_NOTE "palette registers written through 3C0h: index, data, index, data"
        OP_ATTR 0
        OP_OUT 3C0h, 03h
        OP_OUT 3C0h, 11h
        OP_OUT 3C0h, 04h
        OP_OUT 3C0h, 22h
        OP_OUT 3C0h, 20h
        OP_ATTR 3
        OP_ATTR 4
        OP_NOTE "DAC registers written through 3C8h and 3C9h, 6 bits kept"
        OP_OUT 3C8h, 40h
%assign k 0
%rep 7
        OP_OUT 3C9h, (k * 29h + 7) & 0FFh
%assign k k + 1
%endrep
        OP_IN 3C8h
        OP_IN 3C7h
        OP_IN 3C6h
        OP_DAC 40h, 3
        OP_IN 3C7h
        OP_NOTE "a DAC read left in the middle of an entry, then a write"
        OP_OUT 3C7h, 40h
        OP_IN 3C9h
        OP_OUT 3C8h, 42h
        OP_OUT 3C9h, 3Fh
        OP_OUT 3C9h, 00h
        OP_OUT 3C9h, 15h
        OP_DAC 41h, 2

        OP_NOTE "the mode switch again restores the palette and the DAC"
        OP_INT10 MODE, 0, 0, 0, 1
        BIOS_DATA
        PALETTE_STATE

        OP_NOTE "display combination and EGA information"
        OP_INT10 1A00h, 0, 0, 0, 1
        OP_INT10 1200h, 0FF10h, 0FFFFh, 0, 1

        OP_NOTE "registers read back through the index ports"
        OP_NORMAL
        OP_GC 0, 5
        OP_GC 2, 0Ah
        OP_GC 3, 13h
        OP_GC 4, 2
        OP_GC 8, 3Ch
        OP_SEQ 2, 6
%assign r 0
%rep 9
        OP_INDEXED 3CEh, r
%assign r r + 1
%endrep
        OP_IN 3CEh
        OP_INDEXED 3C4h, 2
        OP_INDEXED 3C4h, 4
        OP_IN 3C4h
        OP_NORMAL
        OP_END
