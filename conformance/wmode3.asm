; Write mode 3 (the VGA's): the rotated CPU byte ANDed with the bit mask selects the pixels
; that take the set/reset colour, under each function and the map mask.
%include "oplist.inc"
oplist:
        OP_NOTE "write mode 3"
        OP_INT10 MODE, 0, 0, 0, 0
        OP_NORMAL
        OP_SEED 0, 64, 4
%define AT(k) ((k) / 64 * 80 + (k) % 64)
%assign k 0
%rep 128
        OP_GC 5, 3
        OP_GC 3, k & 1Fh
        OP_GC 0, (k * 5 + 3) & 0Fh
        OP_GC 1, (k * 3) & 0Fh
        OP_GC 8, (k & 4) ? 0FFh : (k * 47h + 1Ch) & 0FFh
        OP_SEQ 2, (k % 7 = 0) ? 5 : 0Fh
        OP_RW AT(k), (k * 0A7h + 5Eh) & 0FFh
%assign k k + 1
%endrep
        OP_NOTE "write mode 3 over a rectangle, no reads"
        OP_GC 3, 0
        OP_GC 0, 0Ch
        OP_GC 8, 0F0h
        OP_SEQ 2, 0Fh
        OP_RECT 10 * 80, 40, 5, 81h, 2
        OP_NORMAL
        OP_DUMP
        OP_END
