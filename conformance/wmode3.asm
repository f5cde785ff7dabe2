; Write mode 3 (the VGA's): the rotated CPU byte ANDed with the bit mask selects the pixels
; that take the set/reset colour, under each function and the map mask; byte by byte and in
; display memory runs (string stores, read-write runs with a step, runs of changing bytes).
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
        OP_NOTE "write mode 3 runs"
        OP_GC 3, 08h
        OP_GC 0, 0Ah
        OP_GC 8, 0FFh
        OP_READ 5
        OP_STORERUN 4 * 80, 80, 0C6h
        OP_GC 3, 13h
        OP_SEQ 2, 0Bh
        OP_RWRUN 5 * 80, 80, 1, 5Ah
        OP_GC 3, 1Dh
        OP_GC 0, 6
        OP_GC 8, 3Ch
        OP_RWRUN 6 * 80 + 3, 4, 40, 0A5h
        OP_RWRUN 6 * 80 + 50, 2, 1, 0FFh
        OP_GC 3, 2
        OP_GC 0, 9
        OP_SEQ 2, 0Fh
        OP_RWBYTES 7 * 80, 160, 11h, 3Bh
        OP_GC 3, 0Eh
        OP_GC 8, 0FFh
        OP_RWBYTES 9 * 80 + 20, 1, 0F0h, 0
        OP_RECT 9 * 80 + 40, 30, 1, 66h, 3
        OP_NORMAL
        OP_DUMP
        OP_END
