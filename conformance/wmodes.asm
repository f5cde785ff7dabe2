; Write modes 0 to 2 with the four functions, rotate, set/reset and enable set/reset, bit mask
; and map mask; latches loaded by a read, stale latches (writes with no read before them), write
; mode 1 copies; read mode 0 of each plane and read mode 1 with colour compare and don't care.
%include "oplist.inc"
oplist:
        OP_NOTE "write modes 0 to 2, latches, read modes"
        OP_INT10 MODE, 0, 0, 0, 0
        OP_NORMAL
        OP_SEED 0, 64, 16

; A read-then-write at one byte of the seeded area under the given registers.
%macro WCASE 8                  ; offset, mode, rotate/function, set/reset, enable s/r, bit mask, map mask, cpu
        OP_GC 5, %2
        OP_GC 3, %3
        OP_GC 0, %4
        OP_GC 1, %5
        OP_GC 8, %6
        OP_SEQ 2, %7
        OP_RW %1, %8
%endmacro
%define AT(k) ((k) / 64 * 80 + (k) % 64)

        OP_NOTE "write mode 0: each function with each rotate"
%assign k 0
%rep 32
        WCASE AT(k), 0, k, (k * 7) & 0Fh, (k * 5) & 0Fh, ((0FFh >> (k % 9)) ^ (k * 11h)) & 0FFh, 0Fh - (k % 3) * 5, (k * 3Bh + 96h) & 0FFh
%assign k k + 1
%endrep
        OP_NOTE "write mode 0: set/reset on all planes, map mask and bit mask"
%rep 32
        WCASE AT(k), 0, (k & 3) << 3, k & 0Fh, 0Fh, 80h >> (k % 8) | (k * 9) & 0C3h, k & 0Fh, 0
%assign k k + 1
%endrep
        OP_NOTE "write mode 2: each colour with each function"
%rep 64
        WCASE AT(k), 2, (k & 3) << 3 | (k % 5), 0, 0Fh, (k * 25h + 13h) & 0FFh, 0Fh - (k % 4), (k / 4) | 0F0h & (k * 10h)
%assign k k + 1
%endrep
        OP_NOTE "write mode 1: latches written back"
%rep 16
        WCASE AT(k), 1, (k & 3) << 3, 0Fh, 0Fh, 0, (k + 1) & 0Fh, 5Ah
%assign k k + 1
%endrep

        OP_NOTE "stale latches: writes with no read before them"
        OP_NORMAL
        OP_READ AT(200)
        OP_GC 8, 0Fh
        OP_WRITE AT(201), 0A5h
        OP_GC 5, 1
        OP_WRITE AT(202), 0
        OP_WRITE AT(203), 0
        OP_GC 5, 2
        OP_GC 8, 33h
        OP_WRITE AT(204), 6
        OP_GC 5, 0
        OP_GC 3, 18h
        OP_GC 8, 0FFh
        OP_WRITE AT(205), 0F0h
        OP_NOTE "latches stay when a write follows a write"
        OP_GC 3, 10h
        OP_WRITE AT(206), 01h
        OP_NOTE "write mode 1 copies a rectangle"
        OP_NORMAL
        OP_GC 5, 1
        OP_COPY AT(0), 20 * 80, 40, 8
        OP_NOTE "a rectangle in write mode 2 with bit mask 80h after reads"
        OP_GC 5, 2
        OP_GC 8, 80h
        OP_RECT 30 * 80, 20, 6, 9, 3
        OP_NOTE "beyond the shown lines of either mode"
        OP_GC 5, 0
        OP_GC 8, 0FFh
        OP_RECT 0FF00h, 80, 3, 0C0h, 3
        OP_NORMAL

        OP_NOTE "read mode 0: each plane"
%assign p 0
%rep 4
        OP_GC 4, p
        OP_LOGRECT AT(0), 64, 2
        OP_LOGREAD AT(300)
%assign p p + 1
%endrep
        OP_GC 4, 0
        OP_NOTE "read mode 1: colour compare and don't care"
        OP_GC 5, 8
%assign k 0
%rep 24
        OP_GC 2, k & 0Fh
        OP_GC 7, (k * 7) & 0Fh
        OP_LOGREAD AT(k * 13 % 512)
%assign k k + 1
%endrep
        OP_NOTE "read mode 1 loads the latches too"
        OP_GC 5, 9
        OP_READ AT(77)
        OP_WRITE AT(400), 0
        OP_NORMAL
        OP_INDEXED 3CEh, 5
        OP_DUMP
        OP_END
