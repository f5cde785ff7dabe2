; Display memory runs as string instructions and loops make them: stores (REP STOSB), reads (REP
; MOVSB out of display memory) in both read modes, a read then a write of one byte with a step,
; and a read then a write of changing bytes, under write modes 0 to 2, each function, rotate,
; set/reset, bit mask and several map masks; runs of 1, 2, a line and over 1000 bytes, runs from
; FFFFh on to 0, and the latches each run leaves. Then the monochrome status port polled for a
; change of bit 7, as a display detection does. (Write mode 3's runs are in wmode3.asm.)
%include "oplist.inc"

AREA_READ  equ 1000h            ; 20 seeded lines each: the reads,
AREA_STORE equ 2000h            ; the stores,
AREA_RW    equ 3000h            ; the read-write runs of one byte
AREA_BYTES equ 4000h            ; and those of changing bytes
AREA_LONG  equ 5000h            ; long stores with every plane, in display memory not drawn in
WRAP       equ 0FC00h           ; 26 seeded lines from here across FFFFh to 03CFh
LATCHES    equ 9000h            ; the latches each run leaves, one byte each

%assign latch 0
%macro SHOW_LATCHES 0           ; the latches the run before left, at the next byte of LATCHES
        OP_SEQ 2, 0Fh
        OP_GC 5, 1
        OP_WRITE LATCHES + latch, 0
%assign latch latch + 1
%endmacro

%macro REGS 6                   ; write mode, rotate/function, set/reset, enable s/r, bit mask, map mask
        OP_GC 5, %1
        OP_GC 3, %2
        OP_GC 0, %3
        OP_GC 1, %4
        OP_GC 8, %5
        OP_SEQ 2, %6
%endmacro
; A store of `value` after a read that loads the latches from `from`.
%macro STORE 10                 ; offset, count, value, from, then the six registers of REGS
        REGS %5, %6, %7, %8, %9, %10
        OP_READ %4
        OP_STORERUN %1, %2, %3
%endmacro
%macro RW 10                    ; offset, count, step, value, then the six registers of REGS
        REGS %5, %6, %7, %8, %9, %10
        OP_RWRUN %1, %2, %3, %4
%endmacro
%macro BYTES 10                 ; offset, count, first value, increment, then the six registers
        REGS %5, %6, %7, %8, %9, %10
        OP_RWBYTES %1, %2, %3, %4
%endmacro

; Runs of 1, 2, a line and over 1000 bytes in turn; map masks of every plane, one, two, three
; and none among them.
%define LENGTH(k) ((k) % 4 = 0 ? 1 : (k) % 4 = 1 ? 2 : (k) % 4 = 2 ? 80 : 1100 + (k))
%define MAPMASK(k) ((k) % 5 = 0 ? 0Fh : ((k) * 7) & 0Fh)
%define BITMASK(k) ((k) & 2 ? 0FFh : ((k) * 47h + 1Ch) & 0FFh)
%define WRITEMODE(k) ((k) % 3 = 0 ? 1 : (k) % 3 = 1 ? 2 : 0)

oplist:
        OP_NOTE "display memory runs"
        OP_INT10 MODE, 0, 0, 0, 0
        OP_NORMAL
        OP_SEED AREA_READ, 80, 20
        OP_SEED AREA_STORE, 80, 20
        OP_SEED AREA_RW, 80, 20
        OP_SEED AREA_BYTES, 80, 20
        OP_SEED WRAP, 80, 26

        OP_NOTE "string reads in read mode 0: each plane"
%assign p 0
%rep 4
        OP_GC 4, p
        OP_LOGRUN AREA_READ + 7 * p, 1
        SHOW_LATCHES
        OP_LOGRUN AREA_READ + 80 * p + 3, 2
        OP_LOGRUN AREA_READ + 80 * (p + 4), 80
        OP_LOGRUN AREA_READ + 37 * p, 1200 + p
        SHOW_LATCHES
        OP_LOGRUN 0FFF0h - 5 * p, 40
        SHOW_LATCHES
%assign p p + 1
%endrep
        OP_GC 4, 0
        OP_NOTE "string reads to FFFFh and across it"
        OP_LOGRUN 0FFFFh, 1
        SHOW_LATCHES
        OP_LOGRUN 0FFFFh, 2
        SHOW_LATCHES
        OP_LOGRUN WRAP + 5, 1500
        SHOW_LATCHES

        OP_NOTE "string reads in read mode 1: colour compare and don't care"
%assign k 0
%rep 8
        OP_GC 2, (k * 5 + 3) & 0Fh
        OP_GC 7, (k * 0Bh + 0Fh) & 0Fh
        OP_GC 5, 8
        OP_LOGRUN AREA_READ + k * 3, LENGTH(k)
        SHOW_LATCHES
        OP_GC 5, 8
        OP_LOGRUN 0FFFFh - k * 3, 2 + k * 4
        SHOW_LATCHES
%assign k k + 1
%endrep
        OP_NORMAL

        OP_NOTE "string stores in write mode 0: functions, rotate, set/reset, bit mask, map mask"
%assign k 0
%rep 24
        STORE AREA_STORE + k * 37, LENGTH(k), (k * 3Bh + 96h) & 0FFh, AREA_READ + k * 13, \
                0, k & 1Fh, (k * 7) & 0Fh, (k * 5) & 0Fh, BITMASK(k), MAPMASK(k)
%assign k k + 1
%endrep
        SHOW_LATCHES
        OP_NOTE "string stores in write mode 2"
%rep 8
        STORE AREA_STORE + k * 41, LENGTH(k), k * 3 + 1, AREA_READ + k * 11, \
                2, (k & 3) << 3, 0, 0, BITMASK(k), MAPMASK(k)
%assign k k + 1
%endrep
        OP_NOTE "string stores in write mode 1: the latches"
%rep 4
        STORE AREA_STORE + 1500 + k * 17, LENGTH(k), 0, AREA_READ + 81 * k, 1, 18h, 0, 0, 0FFh, MAPMASK(k + 1)
%assign k k + 1
%endrep
        OP_NOTE "string stores to FFFFh and across it"
        STORE 0FFF8h, 16, 3Ch, AREA_READ + 1, 0, 0, 0, 0, 0FFh, 0Fh
        STORE 0FFFFh, 1, 0C3h, AREA_READ + 2, 0, 18h, 5, 0Ch, 0FFh, 0Fh
        STORE 0FFFFh, 2, 5Ah, AREA_READ + 3, 0, 8, 0, 0, 3Ch, 0Fh
        STORE 0FFE0h, 64, 0A5h, AREA_READ + 4, 0, 13h, 9, 3, 0FFh, 06h
        STORE WRAP + 40, 1200, 0Bh, AREA_READ + 5, 2, 10h, 0, 0, 0E7h, 0Bh
        STORE 0FFF0h, 32, 0, AREA_READ + 6, 1, 0, 0, 0, 0FFh, 0Dh
        SHOW_LATCHES
        OP_NOTE "long stores with every plane: blocks that hold the byte already are left alone"
        STORE AREA_LONG, 3000, 55h, AREA_READ, 0, 0, 0, 0, 0FFh, 0Fh
        OP_WRITE AREA_LONG + 1500, 0AAh
        OP_STORERUN AREA_LONG, 3000, 55h
        OP_STORERUN AREA_LONG + 1000h, 4096, 0
        STORE AREA_LONG + 2000h, 2500, 0, AREA_READ, 0, 0, 0Ah, 0Fh, 0FFh, 0Fh
        OP_STORERUN AREA_LONG + 2000h, 2500, 0
        OP_NORMAL

        OP_NOTE "read-write runs in write mode 0: functions, rotate, set/reset, bit mask, map mask"
%assign k 0
%rep 24
        RW AREA_RW + k * 43, LENGTH(k), 1, (k * 5Dh + 21h) & 0FFh, \
                0, (k * 3) & 1Fh, (k * 11) & 0Fh, (k * 13) & 0Fh, BITMASK(k + 1), MAPMASK(k + 2)
%assign k k + 1
%endrep
        SHOW_LATCHES
        OP_NOTE "read-write runs with a step: a line, two lines, back a line, two bytes, none"
        RW AREA_RW + 3, 20, 80, 0C3h, 0, 08h, 0, 0, 0FFh, 0Fh
        RW AREA_RW + 4, 10, 160, 0F0h, 0, 1Bh, 6, 6, 81h, 07h
        RW AREA_RW + 19 * 80 + 6, 20, -80, 35h, 0, 10h, 9, 1, 0FFh, 0Fh
        RW AREA_RW + 9, 40, 2, 69h, 0, 0, 0, 0, 55h, 0Eh
        RW AREA_RW + 11, 30, 0, 0Fh, 0, 18h, 0, 0, 0FFh, 0Fh
        SHOW_LATCHES
        OP_NOTE "read-write runs to FFFFh and across it"
        RW 0FFF0h, 40, 1, 96h, 0, 0, 0, 0, 0FFh, 0Fh
        RW 0FFFFh, 1, 1, 69h, 0, 18h, 0, 0, 0FFh, 0Fh
        RW 0FFFFh, 2, 1, 0A5h, 0, 8, 3, 3, 0FFh, 0Dh
        RW 0FD03h, 12, 80, 3Ch, 0, 12h, 0, 0, 0FFh, 0Fh
        RW 0103h, 10, -80, 0C3h, 0, 0Ch, 0Ch, 0Ch, 0FFh, 0Fh
        RW WRAP + 80 * 2 + 7, 1300, 1, 5Ah, 0, 1Eh, 5, 5, 0DBh, 0Fh
        SHOW_LATCHES
        OP_NOTE "read-write runs in write mode 1: the latches put back"
        RW AREA_RW + 1400, 80, 1, 0, 1, 18h, 0, 0, 0FFh, 0Ah
        RW AREA_RW + 2, 20, 80, 0, 1, 0, 0, 0, 0FFh, 0Fh
        RW 0FFFEh, 4, 1, 0, 1, 8, 0, 0, 0FFh, 05h
        SHOW_LATCHES
        OP_NOTE "read-write runs in write mode 2"
%assign k 0
%rep 8
        RW AREA_RW + 900 + k * 29, LENGTH(k), 1 + (k & 4) * 20, k * 2 + 3, \
                2, (k & 3) << 3, 0, 0, BITMASK(k), MAPMASK(k + 3)
%assign k k + 1
%endrep
        RW 0FFFDh, 8, 1, 0Ah, 2, 10h, 0, 0, 0C3h, 0Fh
        SHOW_LATCHES
        OP_NORMAL

        OP_NOTE "read-write runs of changing bytes in write mode 0, function replace"
%assign k 0
%rep 16
        BYTES AREA_BYTES + k * 47, LENGTH(k), (k * 29h + 7) & 0FFh, (k * 2 + 1) & 0FFh, \
                0, (k / 4) * 3 & 7, (k * 9) & 0Fh, (k * 6) & 0Fh, BITMASK(k), MAPMASK(k)
%assign k k + 1
%endrep
        SHOW_LATCHES
        OP_NOTE "read-write runs of changing bytes under the other functions, write modes 1 and 2"
%assign k 0
%rep 12
        BYTES AREA_BYTES + 800 + k * 31, LENGTH(k), k * 11h, 0Dh, \
                WRITEMODE(k), (k / 3) << 3 | k & 5, k & 0Fh, (k * 3) & 0Fh, BITMASK(k), MAPMASK(k + 1)
%assign k k + 1
%endrep
        SHOW_LATCHES
        OP_NOTE "read-write runs of changing bytes to FFFFh and across it"
        BYTES 0FFF0h, 40, 1, 3, 0, 0, 0, 0, 0FFh, 0Fh
        BYTES 0FFF4h, 30, 80h, 5, 0, 3, 5, 1, 7Eh, 0Bh
        BYTES 0FFFFh, 1, 0C4h, 0, 0, 0, 0, 0, 0FFh, 0Fh
        BYTES 0FFFFh, 2, 0C4h, 1, 0, 0, 0, 0, 0FFh, 0Fh
        BYTES WRAP + 80 * 3 + 1, 1800, 17h, 25h, 0, 0, 0, 0, 0F0h, 0Fh
        BYTES 0FFE0h, 100, 6, 1, 2, 18h, 0, 0, 0FFh, 0Fh
        BYTES 0FFF8h, 20, 0, 0, 1, 0, 0, 0, 0FFh, 09h
        BYTES AREA_BYTES + 1300, 40, 77h, 1, 0, 0, 0, 0, 0FFh, 0
        SHOW_LATCHES
        OP_NORMAL

        OP_NOTE "rectangles whose rows cross FFFFh: stores, reads then writes, changing bytes"
        OP_RECT 0FFD8h, 80, 2, 0E1h, 0
        OP_RECT 0FFC8h, 80, 2, 1Eh, 1
        OP_GC 3, 10h
        OP_RECT 0FFB8h, 80, 2, 44h, 3
        OP_NORMAL
        OP_LOGRECT 0FFB0h, 96, 2

        OP_NOTE "the monochrome status port: bit 7 changes or it does not"
        OP_IN 3BAh
        OP_STATUS 00h, 5
        OP_STATUS 80h, 1000
        OP_STATUS 80h, 1
        OP_STATUS 80h, 0
        OP_STATUS 40h, 3
        OP_DUMP
        OP_END
