; The video BIOS drawing with the program's own font installed by AX=1121h: the character write
; opaque and exclusive-or (AH=09h), the cursor (AH=02h, 03h), the scroll (AH=06h), pixels
; (AH=0Ch, 0Dh), the mode and font answers (AH=0Fh, AX=1130h). The registers are put back in
; their normal state before every BIOS call, and read before a direct write after one: the BIOS
; leaves its own register values and latches behind.
%include "oplist.inc"

; A character at (row, column) in a colour, with the registers normal first.
%macro CHAR 4                   ; row, column, character, colour
        OP_NORMAL
        OP_INT10 0200h, 0, 0, (%1) << 8 | (%2), 0
        OP_INT10 0900h | (%3), %4, 1, 0, 0
%endmacro

oplist:
        OP_NOTE "BIOS characters, scroll and pixels with the program's font"
        OP_INT10 MODE, 0, 0, 0, 0
        OP_NORMAL
        OP_INT10 1121h, 0, 16, TEXT_ROWS, 2
        OP_PEEK 0, 010Ch, 4
        OP_PEEK 40h, 84h, 3
        OP_INT10 1130h, 0100h, 0, 0, 1
        OP_INT10 0F00h, 0, 0, 0, 1

        OP_NOTE "opaque characters, every code, every colour"
%assign c 0
%rep 256
        CHAR 1 + c / 64, 8 + c % 64, c, c % 15 + 1
%assign c c + 1
%endrep
        OP_NOTE "exclusive-or characters over characters and over a background"
        OP_NORMAL
        OP_RECT 16 * 80 * 8, 40, 16 * 2, 0A5h, 3
%assign c 0
%rep 48
        CHAR 1 + c / 24, 8 + c % 24, (c * 37 + 5) & 0FFh, 80h | (c % 16)
        CHAR 8 + c / 24, c % 24, c + 65, (c & 1) ? 8Eh : 0Bh
%assign c c + 1
%endrep
        OP_NOTE "opaque over a background: the cell's other pixels become 0"
%assign c 0
%rep 16
        CHAR 9, 30 + c, c + 176, c
%assign c c + 1
%endrep
        OP_NORMAL
        OP_INT10 0300h, 0, 0, 0, 1

        OP_NOTE "scroll a window up by one, two and all rows"
        OP_INT10 0601h, 0000h, 0105h, 0430h, 0
        OP_NORMAL
        OP_INT10 0602h, 0300h, 0000h, 0A20h, 0
        OP_NORMAL
        OP_INT10 0600h, 0500h, 0638h, 0A3Fh, 0
        OP_NORMAL

        OP_NOTE "pixels: write, exclusive-or, read back"
%assign k 0
%rep 40
        OP_NORMAL
        OP_INT10 0C00h | ((k * 7) & 0Fh) | ((k % 5 = 0) ? 80h : 0), 0, 300 + k * 3, 200 + k, 0
        OP_NORMAL
        OP_INT10 0D00h, 0, 300 + k * 3, 200 + k, 1
        OP_INT10 0D00h, 0, 8 + 8 * 8 + (k % 8), 16 + k, 1
%assign k k + 1
%endrep
        OP_NORMAL
        OP_READ 0
        OP_DUMP
        OP_END
