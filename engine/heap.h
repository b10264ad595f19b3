// Heap settings for the show process.
#pragma once

// Keeps freed memory in the heap instead of handing it back to the system.
// Mesa's software renderer allocates and frees large blocks on every draw;
// returning them each time costs a storm of page faults per frame.
void KeepFreedMemory();
